#include "Bills.h"

#include "CardAccount.h"
#include "MemberRules.h"

#include <QDateTime>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ops {

namespace {

const QString LostNoNewBill = QStringLiteral("会员卡不可用，不能新增消费！");
const QString LostNoEdit = QStringLiteral("会员卡不可用，不能编辑消费！");
const QString LostNoDelete = QStringLiteral("会员卡不可用，不能删除消费！");
const QString BillGone = QStringLiteral("记录已被其他用户删除或修改");

OpResult codesOfDay(Database &db, const QString &prefix, QStringList *codes)
{
    QSqlQuery q;
    QString e;
    if (!db.query(q, u"SELECT BillCode FROM T_CardCash WHERE BillCode LIKE ? ORDER BY BillCode"_s,
                  SqlArgs{QString(prefix + u"-%"_s)}, &e))
        return dbFailure(e);
    while (q.next())
        *codes << q.value(0).toString();
    return OpResult::done();
}

OpResult billCodeTaken(Database &db, const QString &code, bool *taken)
{
    bool ok = false;
    QString e;
    const qint64 n =
        db.scalar(u"SELECT COUNT(*) FROM T_CardCash WHERE BillCode = ?"_s, SqlArgs{code.trimmed()}, &ok, &e).toLongLong();
    if (!ok)
        return dbFailure(e);
    *taken = n > 0;
    return OpResult::done();
}

// The number the bill is stored under: the one shown, or the next free one of the
// same day when another workstation stored it first.
OpResult freeBillCode(Database &db, const QString &shown, const QDate &today, QString *code)
{
    const QString proposal = shown.trimmed();
    QString prefix = bills::BillCodePrefix(today);
    if (proposal.size() > prefix.size() && bills::BillSequence(proposal.left(prefix.size()), proposal) > 0)
        prefix = proposal.left(prefix.size());
    bool taken = true;
    if (bills::BillSequence(prefix, proposal) > 0)
        if (OpResult r = billCodeTaken(db, proposal, &taken); !r)
            return r;
    if (!taken) {
        *code = proposal;
        return OpResult::done();
    }
    QStringList codes;
    if (OpResult r = codesOfDay(db, prefix, &codes); !r)
        return r;
    *code = bills::NextBillCode(prefix, codes);
    return OpResult::done();
}

struct MemberRow
{
    QString cardCode;
    QString kind;
    QString state;
    double discount = 1;
    QString level;
    Money consumption;
};

OpResult readMember(Database &db, qint64 userId, MemberRow *m)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"SELECT CardCode, NewCard, state, Discount, CardLevel, CashMoney FROM T_Card WHERE UserID = ?"_s,
                     SqlArgs{userId}, &row, &e))
        return dbFailure(e);
    if (row.isEmpty())
        return OpResult::fail(u"没有这个会员"_s);
    m->cardCode = row.at(0).toString();
    m->kind = row.at(1).toString();
    m->state = row.at(2).toString();
    m->discount = row.at(3).isNull() ? 1.0 : row.at(3).toDouble();
    m->level = row.at(4).toString();
    m->consumption = Money::fromVariant(row.at(5));
    return OpResult::done();
}

OpResult storeOnce(Database &db, const BillDraft &d, double ratio, const QString &shown, QString &billCode,
                   StoredBill *out)
{
    return inTransaction(db, [&]() -> OpResult {
        if (OpResult r = account::lockCard(db, d.userId); !r)
            return r;
        // The number is looked up once the member is ours: a checkout that waited
        // for another of the same member sees the number that one took.
        if (OpResult r = freeBillCode(db, shown, QDate::currentDate(), &billCode); !r)
            return r;
        MemberRow m;
        if (OpResult r = readMember(db, d.userId, &m); !r)
            return r;
        if (m.state == members::StateLost)
            return OpResult::fail(LostNoNewBill);
        const bool moneyCard = m.kind == members::KindStored || m.kind == members::KindUpgrade;
        if (!moneyCard && m.kind != members::KindDiscount)
            return OpResult::fail(m.kind + u"不能新增消费！"_s);

        const QList<bills::LineResult> amounts = bills::ApplyLineAmounts(d.lines, ratio);
        Money total;
        for (const bills::LineResult &l : amounts)
            total += l.amount;

        Money balance;
        Money received;
        Money shortfall;
        Money headerMoney;
        if (moneyCard) {
            if (OpResult r = account::charge(db, d.userId, total, billCode, d.operatorName, &balance); !r)
                return r;
            headerMoney = balance;
        } else {
            if (OpResult r = account::zeroForCashCheckout(db, d.userId, billCode, d.operatorName); !r)
                return r;
            const bills::CashPayment p = bills::DiscountCardPayment(total, d.cashRest);
            received = p.received;
            shortfall = p.shortfall;
            // The balance after the bill is the card's, 0 after a cash checkout: the
            // change given or the debt left is no balance (the debt is ykMoney).
            headerMoney = Money();
        }

        QString e;
        if (!db.exec(u"INSERT INTO T_CardCash (CashDate, Percent, F_User, CardCode, UserID, CashMoney, Money, Remark, "
                     u"BillCode, ssMoney, ykMoney, StoreTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     SqlArgs{d.cashDate, ratio, d.recorder.trimmed(), m.cardCode, d.userId, db.money(total),
                             headerMoney.toDouble(), d.remark.trimmed(), billCode, db.money(received),
                             db.money(shortfall), QDateTime::currentDateTime()},
                     &e))
            return dbFailure(e);
        for (int i = 0; i < d.lines.size(); ++i) {
            const bills::BillLine &l = d.lines[i];
            if (!db.exec(u"INSERT INTO T_CardCashDetail (GoodsCode, GoodsName, Units, Number, Price, Discount, "
                         u"BillCode, CardCode, CashMoney, Cent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                         SqlArgs{l.goodsCode.trimmed(), l.goodsName.trimmed(), l.units, l.number, l.price.toDouble(),
                                 l.discount, billCode, m.cardCode, db.money(amounts[i].amount), amounts[i].cent},
                         &e))
                return dbFailure(e);
        }
        if (OpResult r = account::RecomputeMemberTotals(db, d.userId); !r)
            return r;

        QList<bills::UpgradeStep> steps;
        if (m.kind == members::KindUpgrade) {
            if (OpResult r = readMember(db, d.userId, &m); !r)
                return r;
            steps = bills::UpgradeSteps(m.consumption, m.discount, m.level);
            if (!steps.isEmpty()
                && !db.exec(u"UPDATE T_Card SET Discount = ?, CardLevel = ? WHERE UserID = ?"_s,
                            SqlArgs{steps.last().discount, steps.last().level, d.userId}, &e))
                return dbFailure(e);
        }
        if (out) {
            out->billCode = billCode;
            out->total = total;
            out->balance = balance;
            out->upgrades = steps;
        }
        return OpResult::done();
    });
}

// Bill numbers are not reserved: when another workstation stores the same number
// between our look-up and our insert, the unique index refuses ours and the whole
// store runs again with the next free number. Inside a caller's transaction there
// is no second try. `store` gets the number shown and sets the number it used.
OpResult withFreeBillCode(Database &db, const QString &shownFirst,
                          const std::function<OpResult(const QString &shown, QString &code)> &store)
{
    const bool retry = !db.inTransaction();
    QString shown = shownFirst;
    OpResult last;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QString code;
        last = store(shown, code);
        if (last || !retry || code.isEmpty())
            return last;
        bool taken = false;
        if (OpResult r = billCodeTaken(db, code, &taken); !r || !taken)
            return last;
        shown = code;
    }
    return last;
}

} // namespace

OpResult NextBillCode(Database &db, const QDate &day, QString *code)
{
    const QString prefix = bills::BillCodePrefix(day);
    QStringList codes;
    if (OpResult r = codesOfDay(db, prefix, &codes); !r)
        return r;
    *code = bills::NextBillCode(prefix, codes);
    return OpResult::done();
}

OpResult StoreBill(Database &db, const BillDraft &draft, StoredBill *stored)
{
    double ratio = 0;
    if (!bills::ParsePointsRatio(draft.ratioText, &ratio))
        return OpResult::fail(BadPointsRatio);
    return withFreeBillCode(db, draft.billCode, [&](const QString &shown, QString &code) {
        return storeOnce(db, draft, ratio, shown, code, stored);
    });
}

OpResult StoreCountUse(Database &db, const CountUse &use, StoredCountUse *stored)
{
    if (use.uses <= 0)
        return OpResult::fail(u"消费次数必须是大于0的整数!"_s);
    double perUse = 0;
    if (!bills::ParsePointsRatio(use.pointsText, &perUse))
        return OpResult::fail(BadPointsRatio);
    const double points = double(use.uses) * perUse;
    return withFreeBillCode(db, use.billCode, [&](const QString &shown, QString &billCode) {
        return inTransaction(db, [&]() -> OpResult {
            if (OpResult r = account::lockCard(db, use.userId); !r)
                return r;
            if (OpResult r = freeBillCode(db, shown, QDate::currentDate(), &billCode); !r)
                return r;
            MemberRow m;
            if (OpResult r = readMember(db, use.userId, &m); !r)
                return r;
            if (m.state == members::StateLost)
                return OpResult::fail(LostNoNewBill);
            if (m.kind != members::KindCount)
                return OpResult::fail(m.kind + u"不能计次消费！"_s);
            // The guarded update decides: uses left before it, whatever this window showed.
            qint64 remaining = 0;
            if (OpResult r = account::useCount(db, use.userId, use.uses, billCode, use.operatorName, &remaining); !r)
                return r;
            const qint64 before = remaining + use.uses;
            const QVariant usesAsAmount = db.money(Money::fromUnits(use.uses * 10000));
            QString e;
            if (!db.exec(u"INSERT INTO T_CardCash (CashDate, Percent, Time, F_User, CardCode, UserID, CashMoney, Money, "
                         u"Remark, BillCode, StoreTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                         SqlArgs{QDate::currentDate(), points, double(use.uses), use.recorder.trimmed(), m.cardCode,
                                 use.userId, usesAsAmount, double(before), use.remark.trimmed(), billCode,
                                 QDateTime::currentDateTime()},
                         &e)
                || !db.exec(u"INSERT INTO T_CardCashDetail (CardCode, BillCode, Cent) VALUES (?, ?, ?)"_s,
                            SqlArgs{m.cardCode, billCode, points}, &e))
                return dbFailure(e);
            if (OpResult r = account::RecomputeMemberTotals(db, use.userId); !r)
                return r;
            if (stored) {
                stored->billCode = billCode;
                stored->remaining = remaining;
                stored->points = points;
            }
            return OpResult::done();
        });
    });
}

OpResult EditBill(Database &db, const BillHeader &h)
{
    double ratio = 0;
    if (!bills::ParsePointsRatio(h.ratioText, &ratio))
        return OpResult::fail(BadPointsRatio);
    const QString code = h.billCode.trimmed();
    return inTransaction(db, [&]() -> OpResult {
        bool ok = false;
        QString e;
        const QVariant userId =
            db.scalar(u"SELECT UserID FROM T_CardCash WHERE BillCode = ?"_s, SqlArgs{code}, &ok, &e);
        if (!ok)
            return e.isEmpty() ? OpResult::fail(BillGone) : dbFailure(e);
        MemberRow m;
        if (OpResult r = readMember(db, userId.toLongLong(), &m); !r)
            return r;
        if (m.state == members::StateLost)
            return OpResult::fail(LostNoEdit);
        const QString remark = h.remark.trimmed();
        if (!db.exec(u"UPDATE T_CardCash SET Remark = ?, CashDate = ?, Percent = ?, F_User = ? WHERE BillCode = ?"_s,
                     SqlArgs{remark, h.cashDate, ratio, h.recorder.trimmed(), code}, &e)
            || !db.exec(u"UPDATE T_CardCashDetail SET Remark = ? WHERE BillCode = ?"_s, SqlArgs{remark, code}, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

OpResult DeleteBill(Database &db, const QString &billCode, const QString &operatorName)
{
    const QString code = billCode.trimmed();
    return inTransaction(db, [&]() -> OpResult {
        QVariantList bill;
        QString e;
        if (!db.fetchRow(u"SELECT UserID, CashMoney FROM T_CardCash WHERE BillCode = ?"_s, SqlArgs{code}, &bill, &e))
            return dbFailure(e);
        if (bill.isEmpty())
            return OpResult::fail(BillGone);
        const qint64 userId = bill.at(0).toLongLong();
        const Money amount = Money::fromVariant(bill.at(1));
        if (OpResult r = account::lockCard(db, userId); !r)
            return r;
        MemberRow m;
        if (OpResult r = readMember(db, userId, &m); !r)
            return r;
        if (m.state == members::StateLost)
            return OpResult::fail(LostNoDelete);
        if (m.kind == members::KindCount)
            return OpResult::fail(u"计次卡不能删除消费！"_s);
        // Money cards get the amount back. A discount card paid its bill in cash and
        // holds no stored value: its balance stays as it is.
        if (m.kind == members::KindStored || m.kind == members::KindUpgrade)
            if (OpResult r = account::refund(db, userId, amount, code, operatorName); !r)
                return r;
        QVariantList deleted;
        if (!db.exec(u"DELETE FROM T_CardCashDetail WHERE BillCode = ?"_s, SqlArgs{code}, &e)
            || !db.fetchRow(u"DELETE FROM T_CardCash WHERE BillCode = ? RETURNING CashID"_s, SqlArgs{code}, &deleted, &e))
            return dbFailure(e);
        if (deleted.isEmpty())
            return OpResult::fail(BillGone);
        return account::RecomputeMemberTotals(db, userId);
    });
}

} // namespace ops
