/*
 * Checks, adds, reads, changes and deletes members in T_Card, and provides the count-card
 * arithmetic and the captions used in messages. checkMember checks the texts typed into the editor
 * or read from a sheet. checkColumns checks a finished column map, and both AddMember and
 * UpdateMember run it before they write anything. Balances and totals are never written as plain
 * columns: AddMember removes them and leaves them to the card account, which opens the balance and
 * recomputes the totals in the same transaction. UpdateMember compares against the map readMember
 * returns (keys in lower case) and writes only the columns that differ.
 */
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

// Writes the text to error when a pointer was given and returns false, so a caller can end with
// `return fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Column names come from the program, never from input; refuse anything else.
bool isColumnName(const QString &name)
{
    // Names are joined into the statement text, so only identifier-shaped names pass: "MemName"
    // does, while "Mem Name" or "a;b" do not.
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

// The server's error text is matched without case, so a failed insert or update on the CardCode
// key becomes the "card code taken" message instead of a database failure.
bool isUniqueViolation(const QString &serverText)
{
    return serverText.contains(u"unique"_s, Qt::CaseInsensitive) || serverText.contains(u"duplicate"_s, Qt::CaseInsensitive);
}

QString cardCodeTakenText(const QString &code) { return u"会员卡号"_s + code + u"已经存在，请您换一个"_s; }

} // namespace

// Only the first MemName key found, in any case, is used, and its NameKey is the pinyin initials
// of the trimmed name. The return right after the insert keeps the loop from going on with
// iterators the insert may have moved. A map without MemName is left as it was.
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

// A discount card carries no balance, so it gets no opening balance, no top-up row and no
// account::open.
bool kindHasBalance(const QString &kind) { return kind == KindStored || kind == KindCount || kind == KindUpgrade; }

// Money holds ten-thousandths and a use costs 10 yuan, which is 100000 units. For example,
// "125.50" is 1,255,000 units, and 1,255,000 / 100000 gives 12 uses. When the text does not parse,
// the function returns false and *uses is not touched.
bool CountCardUses(const QString &amountText, qint64 *uses)
{
    Money amount;
    if (!Money::parse(amountText.trimmed(), &amount))
        return false;
    // Whole part of amount ÷ 10, in exact ten-thousandths (truncated toward zero).
    *uses = amount.units() / (10 * 10000);
    return true;
}

// Integer division and remainder on the units. For example, 125.50 gives 12 uses with 5.50 left
// over, and −25 gives −2 uses with −5 left over, because C++ division truncates toward zero.
CountCardPurchase countCardPurchase(const Money &amount)
{
    // Ten yuan a use, in exact ten-thousandths (truncated toward zero, as CountCardUses).
    constexpr qint64 perUse = 10 * 10000;
    return {amount.units() / perUse, Money::fromUnits(amount.units() % perUse)};
}

// Returns empty when nothing is left over, so the caller only asks when money would be lost. Signs
// are dropped for display: −25 shows as 25.00, 2 uses and 5.00 left over.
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

QString columnCaption(const QString &column)
{
    static const QHash<QString, QString> captions = {
        {u"cardcode"_s, u"会员卡号"_s},  {u"memname"_s, u"会员姓名"_s},  {u"sex"_s, u"性别"_s},
        {u"newcard"_s, u"卡类型"_s},     {u"cardlevel"_s, u"会员级别"_s}, {u"discount"_s, u"折扣"_s},
        {u"money"_s, u"卡中余额"_s},     {u"state"_s, u"会员状态"_s},     {u"begindate"_s, u"办卡日期"_s},
        {u"enddate"_s, u"到期日期"_s},   {u"tel"_s, u"联系电话"_s},       {u"mobile"_s, u"手机"_s},
        {u"username"_s, u"记录员"_s},    {u"dw"_s, u"工作单位"_s},        {u"address"_s, u"联系地址"_s},
        {u"zip"_s, u"邮编"_s},           {u"email"_s, u"电子邮件"_s},     {u"mz"_s, u"民族"_s},
        {u"birthday"_s, u"出生日期"_s},  {u"category"_s, u"会员分组"_s},  {u"startcent"_s, u"初始积分"_s},
        {u"other1"_s, u"自定义1"_s},     {u"other2"_s, u"自定义2"_s},     {u"other3"_s, u"自定义3"_s},
        {u"other4"_s, u"自定义4"_s},     {u"other5"_s, u"自定义5"_s},     {u"other6"_s, u"自定义6"_s},
        {u"pic"_s, u"照片"_s},           {u"password"_s, u"卡密码"_s},    {u"memo"_s, u"备注"_s}};
    // The lookup is made in lower case. A column with no caption is shown under the name it was
    // given.
    return captions.value(column.toLower(), column);
}

namespace {

fields::Fault kindFault(const QString &kind)
{
    // The kind must match exactly: there is no trimming and no case folding.
    if (cardKinds().contains(kind))
        return {};
    return {u"NewCard"_s, u"不正确，应为折扣卡、储值卡、计次卡或升级卡"_s};
}

fields::Fault stateFault(const QString &state)
{
    if (state == StateUsable || state == StateLost)
        return {};
    return {u"state"_s, u"不正确，应为可用或不可用"_s};
}

// The opening balance as it is written: money, or a count card's uses, which are whole.
fields::Fault openingFault(const Money &opening, bool uses)
{
    // The general amount range check comes first. For uses, the value must also be whole: 12.5 is
    // 125000 units, and 125000 % 10000 = 5000, so it is refused.
    if (fields::Fault f = fields::amountValue(u"Money"_s, opening))
        return f;
    if (uses && opening.units() % 10000 != 0)
        return {u"Money"_s, u"必须是整数(计次卡的卡中余额是可用次数)"_s};
    return {};
}

fields::Fault textFits(const QString &column, const QString &text)
{
    // Checks that the text fits the T_Card column of that name.
    return fields::fitsColumn(u"T_Card"_s, column, text);
}

} // namespace

// The checks run in a fixed order and the first fault is returned. *out is written only when every
// check passes. CardCode and MemName are checked trimmed, while in.texts values are checked as
// given.
fields::Fault checkMember(const MemberInput &in, MemberValues *out)
{
    using namespace fields;
    if (Fault f = required(u"CardCode"_s, in.cardCode, RequiredRule))
        return f;
    if (Fault f = required(u"MemName"_s, in.name, RequiredRule))
        return f;
    if (Fault f = kindFault(in.kind))
        return f;
    if (Fault f = stateFault(in.state))
        return f;
    MemberValues v;
    // A blank StartCent counts as 0 points.
    if (Fault f = count(u"StartCent"_s, in.startCent.trimmed().isEmpty() ? u"0"_s : in.startCent, &v.startCent))
        return f;
    // A null double means "no discount given". Callers such as the importer write Discount only
    // when the text was not blank.
    v.discount = QVariant(QMetaType::fromType<double>());
    if (!in.discount.trimmed().isEmpty()) {
        double d = 0;
        if (Fault f = discount(u"Discount"_s, in.discount, &d))
            return f;
        v.discount = d;
    }
    // A blank opening leaves v.opening at its default and skips both amount checks.
    if (!in.opening.trimmed().isEmpty()) {
        if (Fault f = amount(u"Money"_s, in.opening, &v.opening))
            return f;
        if (Fault f = openingFault(v.opening, in.openingIsUses))
            return f;
    }
    if (Fault f = textFits(u"CardCode"_s, in.cardCode.trimmed()))
        return f;
    if (Fault f = textFits(u"MemName"_s, in.name.trimmed()))
        return f;
    for (auto it = in.texts.cbegin(); it != in.texts.cend(); ++it)
        if (Fault f = textFits(it.key(), it.value().toString()))
            return f;
    *out = v;
    return {};
}

// With adding set, CardCode and MemName must be present. Without it, a column is checked only when
// the map holds it, so a partial update passes on the columns it leaves out.
fields::Fault checkColumns(const QVariantMap &columns, bool adding)
{
    using namespace fields;
    // Names come in any case ("memname" from a read row); the first spelling found counts.
    const auto valueOf = [&columns](const QString &name) {
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    // A number given as text is read as the editor reads it; "abc" is no number, not 0.
    const auto numberOf = [](const QVariant &v, double *out) {
        if (v.typeId() == QMetaType::QString)
            return fmt::parseNumber(v.toString(), out);
        bool ok = false;
        *out = v.toDouble(&ok);
        return ok;
    };
    if (adding)
        for (const QString &c : {u"CardCode"_s, u"MemName"_s})
            if (Fault f = required(c, valueOf(c).toString(), RequiredRule))
                return f;
    // The kind comes from the same map. An update that does not name NewCard gets an empty kind,
    // so a Money value there is not held to whole uses.
    const QString kind = valueOf(u"NewCard"_s).toString();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString column = it.key().toLower();
        const QVariant &v = it.value();
        const bool text = v.typeId() == QMetaType::QString;
        double d = 0;
        Money m;
        Fault f;
        if (column == u"cardcode"_s || column == u"memname"_s)
            f = required(it.key(), v.toString(), RequiredRule);
        else if (column == u"newcard"_s)
            f = kindFault(v.toString());
        else if (column == u"state"_s)
            f = stateFault(v.toString());
        else if (column == u"discount"_s && !v.isNull())
            f = numberOf(v, &d) ? discountValue(it.key(), d) : Fault{it.key(), MustBeNumber};
        else if (column == u"startcent"_s && !v.isNull())
            f = numberOf(v, &d) ? countValue(it.key(), d) : Fault{it.key(), MustBeNumber};
        else if (column == u"money"_s) {
            // PostgreSQL's money values come as their exact text.
            if (text)
                f = amount(it.key(), v.toString(), &m);
            else
                m = Money::fromVariant(v);
            if (!f)
                f = openingFault(m, kind == KindCount);
        }
        // Every string value, including those checked above, must also fit its column once
        // trimmed.
        if (!f && text)
            f = textFits(it.key(), v.toString().trimmed());
        if (f)
            return f;
    }
    return {};
}

// Backslash, % and _ are escaped with a backslash before % is put on both ends. For example, "a_b"
// becomes "%a\_b%", so a LIKE using backslash as its escape matches the keyword literally.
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

// Returns true only when the query ran and found a row. *ok tells whether the query ran, so a
// false result with ok false means "unknown", not "free".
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
    // The column map is checked first, then the opening amount given for the top-up row, and
    // nothing is written if either fails.
    if (fields::Fault f = checkColumns(m.columns, true))
        return fail(error, fields::windowText(f, columnCaption(f.column)));
    if (fields::Fault f = fields::amountValue(u"Money"_s, m.openingAmount))
        return fail(error, fields::windowText(f, u"开户金额"_s));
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
        // Every name is checked before the transaction starts, so a bad name refuses the whole
        // member.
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
        // UserID comes back from the insert itself. A unique violation here is the race the
        // earlier check could not see.
        if (!db.fetchRow(u"insert into T_Card ("_s + names.join(u", "_s) + u") values ("_s + marks.join(u", "_s)
                             + u") returning UserID"_s,
                         args, &row, &e))
            return isUniqueViolation(e) ? OpResult::fail(cardCodeTakenText(cardCode)) : ops::dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(u"新会员没有写入"_s);
        id = row.value(0).toLongLong();
        // Only balance kinds open an account, but every new member has its totals recomputed, so
        // the points start from StartCent.
        if (kindHasBalance(kind))
            if (OpResult o = account::open(db, id, opening, m.recorder); !o)
                return o;
        return account::RecomputeMemberTotals(db, id);
    });
    if (!r)
        return fail(error, r.error);
    // The new id is handed out only after the transaction succeeded.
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
    // Keys are lower-cased because UpdateMember looks up the values as read by the lower-cased
    // column name.
    for (int i = 0; i < r.count(); ++i)
        row->insert(r.fieldName(i).toLower(), q.value(i));
    return true;
}

// Only the columns whose value differs from asRead are written. An unchanged account column
// passes, but a changed one refuses the whole update before anything is written.
bool UpdateMember(Database &db, qint64 userId, const QVariantMap &asRead, const QVariantMap &named, QString *error)
{
    if (fields::Fault f = checkColumns(named, false))
        return fail(error, fields::windowText(f, columnCaption(f.column)));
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
        // With nothing to write, the member's existence is still checked, so an edit of a deleted
        // member reports ChangedMeanwhile rather than success.
        if (changes.isEmpty()) {
            // Nothing to write; still say so when the member is gone.
            bool ok = false;
            const bool there = db.scalar(u"select count(*) from T_Card where UserID = ?"_s, SqlArgs{userId}, &ok, &e)
                                   .toLongLong() > 0;
            if (!ok)
                return ops::dbFailure(e);
            return there ? OpResult::done() : OpResult::fail(rows::ChangedMeanwhile);
        }
        // The before values go to rows::update. ChangedMeanwhile and unique violations become
        // messages for the user, and any other error becomes a database failure.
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
    // The card is locked first, so the account close and the deletes below see a balance no other
    // writer can change meanwhile.
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        account::Card card;
        if (OpResult o = account::lockCard(db, userId); !o)
            return o;
        // The card is loaded for its card number, which the older rows and the top-ups are matched
        // by.
        if (OpResult o = account::load(db, userId, &card); !o)
            return o;
        // The account is closed against the balance the caller saw. If it fails, the transaction
        // is undone and nothing is deleted.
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
    // Writes the state as given, in a single statement outside any transaction, without the
    // stateFault check that edits through UpdateMember get.
    return db.exec(u"update T_Card set state = ? where UserID = ?"_s, SqlArgs{state, userId}, error);
}

} // namespace members
