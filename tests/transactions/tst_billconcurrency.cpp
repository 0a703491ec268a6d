/*
 * Checks that storing bills stays consistent when several PostgreSQL connections store them at
 * once. Four threads each open their own Database with the fixture's settings, wait until all are
 * connected, and store thirty bills each. Two rounds in every three charge one shared stored-value
 * card, and every third round charges the thread's own card. Each thread counts only into its own
 * Outcome, and the main thread sums the outcomes after join. The checks then compare bill rows,
 * bill numbers, detail lines, and the shared card's balance and ledger against those sums.
 */
#include "TestDb.h"
#include "data/Ledger.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"

#include <QSqlQuery>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// Several workstations check out at the same moment: one stored-value card shared
// by all of them, and a discount card of each, so bill numbers collide across
// cards while the shared balance is charged from every side.
class TestBillConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); }
    void init() { ORVALIS_INIT_DB(tdb); }
    void cleanup() { tdb.tearDown(); }
    void workstationsCheckOutTogether();

private:
    TestDb tdb;
};

namespace {

// The tally for one thread: bills stored, bills refused for lack of money, the texts of any other
// errors, and the total charged to the shared card.
struct Outcome
{
    int stored = 0;
    int refused = 0;
    QStringList errors;
    Money charged;
};

} // namespace

void TestBillConcurrency::workstationsCheckOutTogether()
{
    if (!TestDb::postgres())
        QSKIP("several workstations at once are a PostgreSQL setting; the embedded file serves one");
    constexpr int Workstations = 4;
    constexpr int Rounds = 30;
    // Of the 30 rounds, 20 per thread (80 in all) charge the shared card. The refused check below
    // needs these 1500 to run out before all of them are stored.
    const Money opening = Money::fromString(u"1500"_s);

    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state, Discount) values ('SHARED', '共用', '储值卡', '可用', 1)"_s);
    // The UserID is read back because the database assigns it on insert.
    const qint64 shared = tdb.scalar(u"select UserID from T_Card where CardCode = 'SHARED'"_s).toLongLong();
    QVERIFY(account::open(tdb.db(), shared, opening, u"Admin"_s));
    QList<qint64> own;
    for (int w = 0; w < Workstations; ++w) {
        const QString code = u"D%1"_s.arg(w);
        tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state, Discount) values (?, ?, '折扣卡', '可用', 1)"_s,
                 {code, code});
        // own[w] is the discount card that only workstation w uses.
        own << tdb.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
    }

    // The settings are taken once, before any thread starts, and every thread reads this one const
    // value.
    const ConnectionSettings settings = tdb.settings();
    // The vector is sized up front, so it never reallocates while the threads hold references into
    // it.
    std::vector<Outcome> outcomes(Workstations);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < Workstations; ++w) {
        threads.emplace_back([&, w] {
            Outcome &out = outcomes[size_t(w)];
            // Each thread opens its own Database from the same settings, as a separate workstation
            // would.
            Database db;
            QString error;
            if (!db.open(settings, &error)) {
                out.errors << error;
                return;
            }
            // Start together, so the checkouts overlap from the first one.
            ++ready;
            while (ready.load() < Workstations)
                std::this_thread::yield();
            for (int i = 0; i < Rounds; ++i) {
                ops::BillDraft d;
                // Rounds 2, 5, …, 29 use the workstation's own card, and the other 20 use the
                // shared one.
                d.userId = (i % 3 == 2) ? own[w] : shared;
                d.cashDate = QDate::currentDate();
                d.ratioText = u"10"_s;
                d.recorder = u"W%1"_s.arg(w);
                d.operatorName = d.recorder;
                bills::BillLine line;
                line.goodsCode = u"G01"_s;
                line.goodsName = u"洗发"_s;
                line.price = Money::fromString(u"7.35"_s);
                // Quantities cycle from 1 to 5, offset by workstation, so concurrent bills differ
                // in amount. For example, w=1 and i=4 give 1 + 5 % 5 = 1.
                line.number = 1 + (i + w) % 5;
                line.discount = 0.9;
                d.lines = {line, line};
                // The number shown when the window opened: every workstation sees the same.
                if (const OpResult r = ops::NextBillCode(db, QDate::currentDate(), &d.billCode); !r) {
                    out.errors << r.error;
                    // A round skipped here counts as neither stored nor refused, so the total
                    // check fails as well as the error check.
                    continue;
                }
                ops::StoredBill stored;
                // All threads may have drawn the same number. The distinct-code check below
                // therefore needs StoreBill to give each stored bill its own code.
                const OpResult r = ops::StoreBill(db, d, &stored);
                if (r) {
                    ++out.stored;
                    if (d.userId == shared)
                        out.charged += stored.total;
                } else if (r.error == account::NotEnoughMoney) {
                    ++out.refused;
                } else {
                    out.errors << r.error;
                }
            }
            db.close();
        });
    }
    for (std::thread &t : threads)
        t.join();

    int stored = 0;
    int refused = 0;
    Money charged;
    for (const Outcome &o : outcomes) {
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(u" | "_s)));
        stored += o.stored;
        refused += o.refused;
        charged += o.charged;
    }
    // Every round ends in exactly one of the two outcomes: 4 × 30 = 120.
    QCOMPARE(stored + refused, Workstations * Rounds);
    QVERIFY2(refused > 0, "the shared card should run dry before the end");

    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCash"_s).toInt(), stored);
    // One bill row per stored bill, each under a different BillCode.
    QCOMPARE(tdb.scalar(u"select count(distinct BillCode) from T_CardCash"_s).toInt(), stored);
    // Every stored bill has its lines, under its own number.
    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCashDetail"_s).toInt(), 2 * stored);
    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCashDetail d where not exists "
                        u"(select 1 from T_CardCash c where c.BillCode = d.BillCode)"_s)
                 .toInt(),
             0);
    // coalesce turns the empty sum into 0 if no shared-card bill was stored.
    const Money sumOfBills = Money::fromVariant(
        tdb.scalar(u"select coalesce(sum(CashMoney), 0) from T_CardCash where UserID = ?"_s, {shared}));
    QCOMPARE(sumOfBills, charged);
    const Money balance = Money::fromVariant(tdb.scalar(u"select Money from T_Card where UserID = ?"_s, {shared}));
    // The card's Money is the opening balance minus exactly the bills charged. It must not be
    // below zero at the end, nor at any ledger entry.
    QCOMPARE(balance, opening - sumOfBills);
    QVERIFY(!balance.isNegative());
    QVERIFY(!Money::fromVariant(tdb.scalar(u"select min(Balance) from T_CardLedger where UserID = ?"_s, {shared}))
                 .isNegative());
    // The card's CashMoney column holds the total spent on it, which equals the sum of its bills.
    QCOMPARE(Money::fromVariant(tdb.scalar(u"select CashMoney from T_Card where UserID = ?"_s, {shared})), sumOfBills);
    QVERIFY(ledger::mismatches(tdb.db()).isEmpty());
}

QTEST_MAIN(TestBillConcurrency)
#include "tst_billconcurrency.moc"
