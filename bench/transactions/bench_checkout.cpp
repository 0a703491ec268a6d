// Checkout cost: ops::StoreBill (header, 5 lines, guarded balance change with its
// journal row, member totals) against the same statements prepared once and run
// raw in one transaction per checkout, alternating round by round, on SQLite and
// on the benchmarks' PostgreSQL server when there is one (see BenchSupport.h).
//   bench_checkout [checkouts=400] [rounds=5]
#include "BenchSupport.h"
#include "data/Database.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Builds the same five lines for both sides: codes G01 to G05, quantities 1 to 5, each at price
// 12.35 and discount 0.9, so a checkout does the same work on either side.
QList<bills::BillLine> fiveLines()
{
    QList<bills::BillLine> lines;
    for (int i = 0; i < 5; ++i) {
        bills::BillLine l;
        l.goodsCode = u"G%1"_s.arg(i + 1, 2, 10, QChar(u'0'));
        l.goodsName = u"商品%1"_s.arg(i + 1);
        l.units = u"个"_s;
        l.number = 1 + i;
        l.price = Money::fromString(u"12.35"_s);
        l.discount = 0.9;
        lines << l;
    }
    return lines;
}

qint64 addCard(Database &db, const QString &code)
{
    // The new card's UserID is read back by its code, then a large opening balance is booked
    // through account::open so the guarded charge has room for many checkouts; a failed opening is
    // only reported and the id is still returned.
    db.exec(u"INSERT INTO T_Card (CardCode, MemName, NewCard, state, Discount) VALUES (?, ?, '储值卡', '可用', 1)"_s,
            SqlArgs{code, code});
    const qint64 id = db.scalar(u"SELECT UserID FROM T_Card WHERE CardCode = ?"_s, SqlArgs{code}).toLongLong();
    if (!account::open(db, id, Money::fromString(u"100000000"_s), u"bench"_s))
        std::fprintf(stderr, "opening balance failed\n");
    return id;
}

// The program's way: one operation per checkout.
double runOps(Database &db, qint64 userId, int n, int round)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        ops::BillDraft d;
        d.userId = userId;
        // Codes carry the round and the index, so round 0, checkout 0 gives "XF-2000-01-01-0001";
        // the ops side puts 01 in the third part and the raw side 02, so the two never share a
        // bill code.
        d.billCode = u"XF-2000-01-%1-%2"_s.arg(round + 1, 2, 10, QChar(u'0')).arg(i + 1, 4, 10, QChar(u'0'));
        d.cashDate = QDate::currentDate();
        d.ratioText = u"10"_s;
        d.recorder = u"bench"_s;
        d.operatorName = u"bench"_s;
        d.lines = fiveLines();
        // The first failed checkout ends the round with -1, which the side's lambda turns into a
        // failed round.
        if (const OpResult r = ops::StoreBill(db, d); !r) {
            std::fprintf(stderr, "StoreBill failed: %s\n", qPrintable(r.error));
            return -1;
        }
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// The same statements, prepared once, bound and run in one transaction per checkout.
double runRaw(Database &db, qint64 userId, int n, int round)
{
    QSqlDatabase h = db.handle();
    // All statements are prepared before the timer starts, so only binding and running them is
    // timed.
    QSqlQuery lock(h), member(h), taken(h), charge(h), journal(h), header(h), line(h), totals(h);
    // Updates the card row without changing it, so the transaction writes to that row before its
    // reads.
    lock.prepare(u"UPDATE T_Card SET UserID = UserID WHERE UserID = ? RETURNING UserID"_s);
    member.prepare(u"SELECT CardCode, NewCard, state, Discount, CardLevel, CashMoney FROM T_Card WHERE UserID = ?"_s);
    taken.prepare(u"SELECT COUNT(*) FROM T_CardCash WHERE BillCode = ?"_s);
    charge.prepare(u"UPDATE T_Card SET Money = "_s + db.roundMoney(u"COALESCE(Money, 0) + ?"_s)
                   + u" WHERE UserID = ? AND NewCard IN (?, ?) AND COALESCE(state, '') <> ? AND COALESCE(Money, 0) >= ?"
                     u" RETURNING Money, CardCode"_s);
    journal.prepare(u"INSERT INTO T_CardLedger (CardCode, UserID, Kind, Change, Balance, BillCode, UserName, LogTime) "
                    u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    header.prepare(u"INSERT INTO T_CardCash (CashDate, Percent, F_User, CardCode, UserID, CashMoney, Money, Remark, "
                   u"BillCode, ssMoney, ykMoney, StoreTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    line.prepare(u"INSERT INTO T_CardCashDetail (GoodsCode, GoodsName, Units, Number, Price, Discount, BillCode, "
                 u"CardCode, CashMoney, Cent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    totals.prepare(u"UPDATE T_Card SET CashMoney = "_s
                   + db.roundMoney(u"(SELECT COALESCE(SUM(CashMoney), 0) FROM T_CardCash WHERE UserID = ?)"_s)
                   + u", Cent = COALESCE(StartCent, 0)"
                     u" + (SELECT COALESCE(SUM(Cent), 0) FROM S_Cash WHERE UserID = ?)"
                     u" - (SELECT COALESCE(SUM(DHCent), 0) FROM S_DHRecord WHERE UserID = ?)"
                     u" WHERE UserID = ? RETURNING UserID"_s);
    const QList<bills::BillLine> lines = fiveLines();
    // Binds the values by position and reads out any result rows; it returns only whether the
    // statement ran, not how many rows it touched.
    auto run = [](QSqlQuery &q, const QVariantList &v) {
        for (int k = 0; k < v.size(); ++k)
            q.bindValue(k, v[k]);
        const bool ok = q.exec();
        while (q.isSelect() && q.next()) {
        }
        return ok;
    };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QString code = u"XF-2000-02-%1-%2"_s.arg(round + 1, 2, 10, QChar(u'0')).arg(i + 1, 4, 10, QChar(u'0'));
        // Line amounts and the total are worked out inside the timed loop, once per checkout.
        const QList<bills::LineResult> amounts = bills::ApplyLineAmounts(lines, 10);
        Money total;
        for (const auto &a : amounts)
            total += a.amount;
        if (!h.transaction())
            return -1;
        // Each step runs only if all earlier ones succeeded; the charge subtracts the total only
        // when the card's type and state match and the balance covers it.
        bool ok = run(lock, {userId}) && run(member, {userId}) && run(taken, {code})
                  && run(charge, {db.money(-total), userId, u"储值卡"_s, u"升级卡"_s, u"不可用"_s, db.money(total)})
                  && run(journal, {u"B"_s, userId, u"消费"_s, db.money(-total), db.money(total), code, u"bench"_s,
                                   db.toSql(QDateTime::currentDateTime())})
                  && run(header, {db.toSql(QDate::currentDate()), 10.0, u"bench"_s, u"B"_s, userId, db.money(total), 0.0,
                                  QString(), code, db.money(Money()), db.money(Money()),
                                  db.toSql(QDateTime::currentDateTime())});
        // One insert per line; the loop stops at the first failure.
        for (int k = 0; ok && k < lines.size(); ++k)
            ok = run(line, {lines[k].goodsCode, lines[k].goodsName, lines[k].units, lines[k].number,
                            lines[k].price.toDouble(), lines[k].discount, code, u"B"_s, db.money(amounts[k].amount),
                            amounts[k].cent});
        // The user id is bound four times, once for each of the three subqueries and once for the
        // WHERE.
        ok = ok && run(totals, {userId, userId, userId, userId}) && h.commit();
        if (!ok) {
            std::fprintf(stderr, "raw checkout failed\n");
            // Any failure rolls back the open transaction and ends the round with -1.
            h.rollback();
            return -1;
        }
    }
    return double(t.nsecsElapsed()) / 1e6;
}

bool measure(bench::ScratchDatabase &scratch, int n, int rounds)
{
    Database db;
    QString e;
    if (!scratch.open(db, true, &e)) {
        std::fprintf(stderr, "%s set-up failed: %s\n", qPrintable(scratch.label()), qPrintable(e));
        return false;
    }
    // Each side gets its own card, so one side's bills never add to the sums that the other side's
    // totals update recomputes.
    const qint64 a = addCard(db, u"BENCH-A"_s);
    const qint64 b = addCard(db, u"BENCH-B"_s);
    // The round counters are captured by reference and advance on every call, so bill codes stay
    // unique across rounds.
    int opsRound = 0, rawRound = 0;
    const bench::Side ops{u"ops::StoreBill"_s, [&] { return runOps(db, a, n, opsRound++) >= 0; }};
    const bench::Side raw{u"raw statements, one transaction each"_s, [&] { return runRaw(db, b, n, rawRound++) >= 0; }};
    std::printf("%s: %d checkouts of 5 lines per round\n", qPrintable(bench::describe(scratch, db)), n);
    const bench::Comparison c = bench::alternate(rounds, ops, raw);
    bench::report(u"checkout."_s + scratch.tag(), u"checkout"_s, ops, raw, c);
    if (c.ok)
        std::printf("    per checkout: %.3f ms ops, %.3f ms raw\n", c.aMedianMs / n, c.bMedianMs / n);
    return c.ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument sets the checkouts per round and the second the number of rounds; a
    // missing or non-positive value takes the default.
    const int n = bench::argInt(argc, argv, 1, 400);
    const int rounds = bench::argInt(argc, argv, 2, 5);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, n, rounds); });
}
