#include "MemberRules.h"

#include "CardAccount.h"
#include "core/Format.h"
#include "data/RowWriter.h"
#include "core/Pinyin.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace members {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Column names come from the program, never from input; refuse anything else.
bool isColumnName(const QString &name)
{
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

bool isUniqueViolation(const QString &serverText)
{
    return serverText.contains(u"unique"_s, Qt::CaseInsensitive) || serverText.contains(u"duplicate"_s, Qt::CaseInsensitive);
}

QString cardCodeTakenText(const QString &code) { return u"会员卡号"_s + code + u"已经存在，请您换一个"_s; }

} // namespace

void withNameKey(QVariantMap *columns)
{
    for (auto it = columns->cbegin(); it != columns->cend(); ++it) {
        if (it.key().compare(u"MemName"_s, Qt::CaseInsensitive) == 0) {
            const QString key = pinyin::initials(it.value().toString().trimmed());
            columns->insert(u"NameKey"_s, key);
            return;
        }
    }
}

bool isAccountColumn(const QString &column) { return rows::isAccountColumn(u"T_Card"_s, column); }

QStringList cardKinds() { return {KindDiscount, KindStored, KindCount, KindUpgrade}; }

bool kindHasBalance(const QString &kind) { return kind == KindStored || kind == KindCount || kind == KindUpgrade; }

bool CountCardUses(const QString &amountText, qint64 *uses)
{
    Money amount;
    if (!Money::parse(amountText.trimmed(), &amount))
        return false;
    // Whole part of amount ÷ 10, in exact ten-thousandths (truncated toward zero).
    *uses = amount.units() / (10 * 10000);
    return true;
}

CountCardPurchase countCardPurchase(const Money &amount)
{
    // Ten yuan a use, in exact ten-thousandths (truncated toward zero, as CountCardUses).
    constexpr qint64 perUse = 10 * 10000;
    return {amount.units() / perUse, Money::fromUnits(amount.units() % perUse)};
}

QString countCardLeftOverQuestion(const Money &amount)
{
    const CountCardPurchase p = countCardPurchase(amount);
    if (p.leftOver.isZero())
        return {};
    const Money left = p.leftOver.isNegative() ? -p.leftOver : p.leftOver;
    return u"计次卡每10元1次：%1元可折算%2次，余下的%3元不能折算成次数，也不会存入卡中。\n确定按%2次保存吗？"_s.arg(
        (amount.isNegative() ? -amount : amount).toString(2), QString::number(p.uses < 0 ? -p.uses : p.uses),
        left.toString(2));
}

QString containsPattern(const QString &keyword)
{
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    for (const QChar c : keyword) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return QString(u'%' + escaped + u'%');
}

// Codes and names that are written trimmed: "D0001 " and "D0001" are one card.
static void trimCodesAndNames(QVariantMap &columns)
{
    for (const QString &c : {u"CardCode"_s, u"MemName"_s, u"Category"_s, u"UserName"_s})
        if (columns.contains(c))
            columns[c] = columns.value(c).toString().trimmed();
}

bool CardCodeTaken(Database &db, const QString &cardCode, bool *ok)
{
    bool found = false;
    // Rows written before codes were trimmed still count: blanks around a code
    // never make it another card.
    const QVariant v = db.scalar(u"select count(*) from T_Card where lower(trim(CardCode)) = lower(?)"_s,
                                 SqlArgs{cardCode.trimmed()}, &found);
    if (ok)
        *ok = found;
    return found && v.toLongLong() > 0;
}

bool AddMember(Database &db, const NewMember &m, qint64 *userId, QString *error)
{
    QVariantMap columns = m.columns;
    trimCodesAndNames(columns);
    withNameKey(&columns);
    const QString cardCode = columns.value(u"CardCode"_s).toString();
    const QString kind = columns.value(u"NewCard"_s).toString();
    // The balance and the totals are the card account's: the opening balance goes
    // in through it, with its journal row; the points start from StartCent.
    const Money opening = Money::fromVariant(columns.take(u"Money"_s));
    columns.remove(u"Cent"_s);
    columns.remove(u"CashMoney"_s);
    QStringList names;
    QStringList marks;
    SqlArgs args;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (!isColumnName(it.key()))
            return fail(error, u"invalid column name "_s + it.key());
        names << it.key();
        marks << u"?"_s;
        args << it.value();
    }

    qint64 id = 0;
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        // Checked again inside the transaction; the unique key on CardCode settles a race.
        bool ok = false;
        if (CardCodeTaken(db, cardCode, &ok))
            return OpResult::fail(cardCodeTakenText(cardCode));
        if (!ok)
            return ops::dbFailure(db.lastError());
        QString e;
        // The top-up list and the card come in together or not at all.
        if (kindHasBalance(kind) && !m.openingAmount.isZero()) {
            if (!db.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
                         u"values (?, ?, ?, ?, ?, ?, ?)"_s,
                         SqlArgs{cardCode, columns.value(u"MemName"_s), QDate::currentDate(),
                                 db.money(m.openingAmount), m.recorder, kind, QDateTime::currentDateTime()},
                         &e))
                return ops::dbFailure(e);
        }
        QVariantList row;
        if (!db.fetchRow(u"insert into T_Card ("_s + names.join(u", "_s) + u") values ("_s + marks.join(u", "_s)
                             + u") returning UserID"_s,
                         args, &row, &e))
            return isUniqueViolation(e) ? OpResult::fail(cardCodeTakenText(cardCode)) : ops::dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(u"新会员没有写入"_s);
        id = row.value(0).toLongLong();
        if (kindHasBalance(kind))
            if (OpResult o = account::open(db, id, opening, m.recorder); !o)
                return o;
        return account::RecomputeMemberTotals(db, id);
    });
    if (!r)
        return fail(error, r.error);
    if (userId)
        *userId = id;
    return true;
}

bool readMember(Database &db, qint64 userId, QVariantMap *row, QString *error)
{
    row->clear();
    QSqlQuery q;
    if (!db.query(q, u"select * from T_Card where UserID = ?"_s, SqlArgs{userId}, error))
        return false;
    if (!q.next())
        return fail(error, rows::ChangedMeanwhile);
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        row->insert(r.fieldName(i).toLower(), q.value(i));
    return true;
}

bool UpdateMember(Database &db, qint64 userId, const QVariantMap &asRead, const QVariantMap &named, QString *error)
{
    QVariantMap columns = named;
    trimCodesAndNames(columns);
    withNameKey(&columns);
    QList<rows::Change> changes;
    bool startCentChanged = false;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (!isColumnName(it.key()))
            return fail(error, u"invalid column name "_s + it.key());
        const QVariant before = asRead.value(it.key().toLower());
        if (rows::sameValue(before, it.value()))
            continue;
        if (isAccountColumn(it.key()))
            return fail(error, rows::AccountColumnRefused);
        QVariant after = it.value();
        if (it.key().compare(u"CardCode"_s, Qt::CaseInsensitive) == 0
            || it.key().compare(u"MemName"_s, Qt::CaseInsensitive) == 0)
            after = after.toString().trimmed();
        changes.append({it.key(), before, after});
        startCentChanged = startCentChanged || it.key().compare(u"StartCent"_s, Qt::CaseInsensitive) == 0;
    }
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        QString e;
        if (changes.isEmpty()) {
            // Nothing to write; still say so when the member is gone.
            bool ok = false;
            const bool there = db.scalar(u"select count(*) from T_Card where UserID = ?"_s, SqlArgs{userId}, &ok, &e)
                                   .toLongLong() > 0;
            if (!ok)
                return ops::dbFailure(e);
            return there ? OpResult::done() : OpResult::fail(rows::ChangedMeanwhile);
        }
        if (!rows::update(db, {u"T_Card"_s, u"UserID"_s}, userId, changes, nullptr, &e))
            return e == rows::ChangedMeanwhile ? OpResult::fail(e)
                                               : (isUniqueViolation(e) ? OpResult::fail(u"会员卡号已经存在，请您换一个"_s)
                                                                        : ops::dbFailure(e));
        // The initial points changed: the balance follows the points rule, not the initial points.
        return startCentChanged ? account::RecomputeMemberTotals(db, userId) : OpResult::done();
    });
    return r ? true : fail(error, r.error);
}

bool DeleteMember(Database &db, qint64 userId, const Money &balanceAsRead, const QString &operatorName, QString *error)
{
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        account::Card card;
        if (OpResult o = account::lockCard(db, userId); !o)
            return o;
        if (OpResult o = account::load(db, userId, &card); !o)
            return o;
        if (OpResult o = account::closeForDeletion(db, userId, balanceAsRead, operatorName); !o)
            return o;
        // The member's rows by its key; rows from before bills and exchanges carried
        // it go by the card number, but never a row that names another member. Bill
        // lines go first: they find their bills by number.
        const QStringList statements = {
            u"delete from T_CardCashDetail where BillCode in "
            u"(select BillCode from T_CardCash where UserID = ? or (UserID is null and CardCode = ?))"_s,
            u"delete from T_CardCash where UserID = ? or (UserID is null and CardCode = ?)"_s,
            u"delete from T_DHRecord where UserID = ? or (UserID is null and CardCode = ?)"_s,
        };
        QString e;
        for (const QString &sql : statements)
            if (!db.exec(sql, SqlArgs{userId, card.cardCode}, &e))
                return ops::dbFailure(e);
        // Top-ups carry only the card number, which every writer reads under this lock.
        if (!db.exec(u"delete from T_Money where CardCode = ?"_s, SqlArgs{card.cardCode}, &e)
            || !db.exec(u"delete from T_Card where UserID = ?"_s, SqlArgs{userId}, &e))
            return ops::dbFailure(e);
        return OpResult::done();
    });
    return r ? true : fail(error, r.error);
}

bool SetCardState(Database &db, qint64 userId, const QString &state, QString *error)
{
    return db.exec(u"update T_Card set state = ? where UserID = ?"_s, SqlArgs{state, userId}, error);
}

} // namespace members
