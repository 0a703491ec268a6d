#include "Bills.h"

#include "CardAccount.h"
#include "MemberRules.h"
#include "data/RowWriter.h"

#include <QDateTime>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ops {

namespace {

const QString LostNoNewBill = QStringLiteral("会员卡不可用，不能新增消费！");
const QString LostNoEdit = QStringLiteral("会员卡不可用，不能编辑消费！");
const QString LostNoDelete = QStringLiteral("会员卡不可用，不能删除消费！");
const QString BillGone = QStringLiteral("记录已被其他用户删除或修改");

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

// The highest sequence stored under a day's prefix, for a counter that does not
// exist yet. The bills are found by the day they were stored on or are dated
// (both indexed), not by the text of their number: on PostgreSQL the number is
// citext, whose LIKE reads the whole table, and a text range would follow the
// server's collation.
OpResult highestStoredSequence(Database &db, const QDate &day, qint64 *highest)
{
    QSqlQuery q;
    QString e;
    if (!db.query(q, u"SELECT BillCode FROM T_CardCash WHERE (StoreTime >= ? AND StoreTime < ?) OR CashDate = ?"_s,
                  SqlArgs{QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), day}, &e))
        return dbFailure(e);
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    *highest = bills::HighestBillSequence(bills::BillCodePrefix(day), codes);
    return OpResult::done();
}

// Takes the next number of the day from its counter, in the caller's transaction:
// the counter's row stays locked until that commits, and a rollback gives the number
// back. The first bill of a day starts the counter after the highest number stored.
OpResult takeBillCode(Database &db, const QDate &day, QString *code)
{
    const QString prefix = bills::BillCodePrefix(day);
    for (int passed = 0; passed < 100000; ++passed) {
        QVariantList row;
        QString e;
        if (!db.fetchRow(u"UPDATE T_BillCounter SET LastNumber = LastNumber + 1 WHERE Prefix = ? RETURNING LastNumber"_s,
                         SqlArgs{prefix}, &row, &e))
            return dbFailure(e);
        if (row.isEmpty()) {
            qint64 highest = 0;
            if (OpResult r = highestStoredSequence(db, day, &highest); !r)
                return r;
            // Two first bills of a day at once: the second waits for the first's row
            // and counts on from it.
            if (!db.fetchRow(u"INSERT INTO T_BillCounter (Prefix, LastNumber) VALUES (?, ?) ON CONFLICT (Prefix) "
                             u"DO UPDATE SET LastNumber = T_BillCounter.LastNumber + 1 RETURNING LastNumber"_s,
                             SqlArgs{prefix, highest + 1}, &row, &e))
                return dbFailure(e);
            if (row.isEmpty())
                return OpResult::fail(u"单号计数没有写入"_s);
        }
        *code = bills::BillCode(prefix, row.at(0).toLongLong());
        // A number stored without the counter (by hand, or by a day's bills that its
        // start missed) is passed over rather than refused by the unique index.
        bool taken = false;
        if (OpResult r = billCodeTaken(db, *code, &taken); !r || !taken)
            return r;
    }
    return OpResult::fail(u"找不到可用的单号"_s);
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

} // namespace

OpResult NextBillCode(Database &db, const QDate &day, QString *code)
{
    bool found = false;
    QString e;
    const QVariant last =
        db.scalar(u"SELECT LastNumber FROM T_BillCounter WHERE Prefix = ?"_s, SqlArgs{bills::BillCodePrefix(day)}, &found, &e);
    if (!found && !e.isEmpty())
        return dbFailure(e);
    qint64 highest = last.toLongLong();
    if (!found)
        if (OpResult r = highestStoredSequence(db, day, &highest); !r)
            return r;
    *code = bills::BillCode(bills::BillCodePrefix(day), highest + 1);
    return OpResult::done();
}

OpResult StoreBill(Database &db, const BillDraft &d, StoredBill *out)
{
    double ratio = 0;
    if (!bills::ParsePointsRatio(d.ratioText, &ratio))
        return OpResult::fail(BadPointsRatio);
    return inTransaction(db, [&]() -> OpResult {
        // The member's row first, as every operation on a member takes it; the day's
        // bill number once the checks passed, so that its counter is held no longer than needed.
        if (OpResult r = account::lockCard(db, d.userId); !r)
            return r;
        MemberRow m;
        if (OpResult r = readMember(db, d.userId, &m); !r)
            return r;
        if (m.state == members::StateLost)
            return OpResult::fail(LostNoNewBill);
        const bool moneyCard = m.kind == members::KindStored || m.kind == members::KindUpgrade;
        if (!moneyCard && m.kind != members::KindDiscount)
            return OpResult::fail(m.kind + u"不能新增消费！"_s);
        QString billCode;
        if (OpResult r = takeBillCode(db, QDate::currentDate(), &billCode); !r)
            return r;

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

OpResult StoreCountUse(Database &db, const CountUse &use, StoredCountUse *stored)
{
    if (use.uses <= 0)
        return OpResult::fail(u"消费次数必须是大于0的整数!"_s);
    double perUse = 0;
    if (!bills::ParsePointsRatio(use.pointsText, &perUse))
        return OpResult::fail(BadPointsRatio);
    const double points = double(use.uses) * perUse;
    return inTransaction(db, [&]() -> OpResult {
        if (OpResult r = account::lockCard(db, use.userId); !r)
            return r;
        MemberRow m;
        if (OpResult r = readMember(db, use.userId, &m); !r)
            return r;
        if (m.state == members::StateLost)
            return OpResult::fail(LostNoNewBill);
        if (m.kind != members::KindCount)
            return OpResult::fail(m.kind + u"不能计次消费！"_s);
        QString billCode;
        if (OpResult r = takeBillCode(db, QDate::currentDate(), &billCode); !r)
            return r;
        // The guarded update decides: the uses left as it finds them, whatever this window showed.
        qint64 remaining = 0;
        if (OpResult r = account::useCount(db, use.userId, use.uses, billCode, use.operatorName, &remaining); !r)
            return r;
        const QVariant usesAsAmount = db.money(Money::fromUnits(use.uses * 10000));
        QString e;
        if (!db.exec(u"INSERT INTO T_CardCash (CashDate, Percent, Time, F_User, CardCode, UserID, CashMoney, Money, "
                     u"Remark, BillCode, StoreTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     SqlArgs{QDate::currentDate(), points, double(use.uses), use.recorder.trimmed(), m.cardCode,
                             use.userId, usesAsAmount, double(remaining), use.remark.trimmed(), billCode,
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
}

namespace {

// The bill the list showed, taken for this transaction: its member's row first (the
// order of every operation on a member), then the bill read again by its key under
// that lock. Refused when the key is gone or holds another number.
OpResult takeBill(Database &db, const BillRef &ref, qint64 *userId, Money *amount)
{
    const QString code = ref.billCode.trimmed();
    for (int pass = 0; pass < 2; ++pass) {
        QVariantList bill;
        QString e;
        if (!db.fetchRow(u"SELECT UserID, BillCode, CashMoney FROM T_CardCash WHERE CashID = ?"_s, SqlArgs{ref.cashId},
                         &bill, &e))
            return dbFailure(e);
        if (bill.isEmpty() || bill.at(1).toString().trimmed().compare(code, Qt::CaseInsensitive) != 0)
            return OpResult::fail(BillGone);
        if (pass == 1) {
            if (bill.at(0).toLongLong() != *userId)
                return OpResult::fail(BillGone);
            *amount = Money::fromVariant(bill.at(2));
            return OpResult::done();
        }
        *userId = bill.at(0).toLongLong();
        if (OpResult r = account::lockCard(db, *userId); !r)
            return r;
    }
    return OpResult::fail(BillGone);
}

// Every line of the bill gets the points of its amount at the new ratio.
OpResult repointLines(Database &db, const QString &billCode, double ratio)
{
    QSqlQuery q;
    QString e;
    if (!db.query(q, u"SELECT ID, CashMoney FROM T_CardCashDetail WHERE BillCode = ? ORDER BY ID"_s, SqlArgs{billCode}, &e))
        return dbFailure(e);
    QList<QPair<qint64, double>> points;
    while (q.next())
        points.append({q.value(0).toLongLong(), bills::LinePoints(Money::fromVariant(q.value(1)), ratio)});
    q.finish();
    for (const auto &[id, cent] : std::as_const(points))
        if (!db.exec(u"UPDATE T_CardCashDetail SET Cent = ? WHERE ID = ?"_s, SqlArgs{cent, id}, &e))
            return dbFailure(e);
    return OpResult::done();
}

} // namespace

OpResult EditBill(Database &db, const BillEdit &edit)
{
    if (!std::isfinite(edit.now.ratio) || edit.now.ratio <= 0)
        return OpResult::fail(BadPointsRatio);
    const BillHeader &was = edit.asRead;
    const BillHeader &now = edit.now;
    const QString remark = now.remark.trimmed();
    const QList<rows::Change> changes = {
        {u"Remark"_s, was.remark, remark},
        {u"CashDate"_s, was.cashDate, now.cashDate},
        {u"Percent"_s, was.ratio, now.ratio},
        {u"F_User"_s, was.recorder, now.recorder.trimmed()},
    };
    const bool remarkChanged = !rows::sameValue(was.remark, remark);
    const bool ratioChanged = !rows::sameValue(was.ratio, now.ratio);
    return inTransaction(db, [&]() -> OpResult {
        qint64 userId = 0;
        Money amount;
        if (OpResult r = takeBill(db, edit.bill, &userId, &amount); !r)
            return r;
        MemberRow m;
        if (OpResult r = readMember(db, userId, &m); !r)
            return r;
        if (m.state == members::StateLost)
            return OpResult::fail(LostNoEdit);
        if (m.kind == members::KindCount)
            return OpResult::fail(u"计次卡不能编辑消费！"_s);
        QString e;
        if (!rows::update(db, {u"T_CardCash"_s, u"CashID"_s}, edit.bill.cashId, changes, nullptr, &e))
            return e == rows::ChangedMeanwhile ? OpResult::fail(BillGone) : dbFailure(e);
        const QString code = edit.bill.billCode.trimmed();
        if (remarkChanged
            && !db.exec(u"UPDATE T_CardCashDetail SET Remark = ? WHERE BillCode = ?"_s, SqlArgs{remark, code}, &e))
            return dbFailure(e);
        if (!ratioChanged)
            return OpResult::done();
        if (OpResult r = repointLines(db, code, now.ratio); !r)
            return r;
        return account::RecomputeMemberTotals(db, userId);
    });
}

OpResult DeleteBill(Database &db, const BillRef &bill, const QString &operatorName)
{
    const QString code = bill.billCode.trimmed();
    return inTransaction(db, [&]() -> OpResult {
        qint64 userId = 0;
        Money amount;
        if (OpResult r = takeBill(db, bill, &userId, &amount); !r)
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
        QString e;
        if (!db.exec(u"DELETE FROM T_CardCashDetail WHERE BillCode = ?"_s, SqlArgs{code}, &e)
            || !db.fetchRow(u"DELETE FROM T_CardCash WHERE CashID = ? RETURNING CashID"_s, SqlArgs{bill.cashId}, &deleted,
                            &e))
            return dbFailure(e);
        if (deleted.isEmpty())
            return OpResult::fail(BillGone);
        return account::RecomputeMemberTotals(db, userId);
    });
}

} // namespace ops
