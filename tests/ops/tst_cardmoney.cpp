/*
 * Tests the operations behind the card-money work without windows: renewals and reversals,
 * count-card uses stored as bills, transfers addressed by a typed card code, the points-ratio
 * list, and bills whose amounts do not fit in Money. Members come from a helper that also sets
 * StartCent 10, a star level and a discount of 0.9, so later checks can build on those points and
 * prove the level and discount survive. Balances are opened through account::open, so the journal
 * starts consistent, and each test reads the tables directly and usually ends with ledgerAgrees.
 * The last test runs four threads, each on its own PostgreSQL connection, and checks that money is
 * conserved across concurrent transfers and bills.
 */
#include "DbFixture.h"
#include "data/Ledger.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"
#include "ops/CardMoney.h"
#include "ops/MemberRules.h"
#include "ops/PointsRatios.h"

#include <QSqlQuery>
#include <atomic>
#include <limits>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// The shorthand here takes a QString and parses it into Money.
Money M(const QString &text) { return Money::fromString(text); }
} // namespace

// Money onto and between cards, count-card uses and the points ratios, without windows.
class TstCardMoney : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Inserts a card and reads the RETURNING row through fetchRow, returning 0 with a warning on
    // failure. StartCent 10 is the starting points total that later checks build on, such as 10 +
    // 2 = 12 after one use at ratio 2.
    qint64 member(const QString &code, const QString &kind, const QString &opening,
                  const QString &state = members::StateUsable)
    {
        QVariantList row;
        QString e;
        if (!f.db().fetchRow(u"INSERT INTO T_Card (CardCode, MemName, NewCard, state, StartCent, CardLevel, Discount) "
                             u"VALUES (?, ?, ?, ?, 10, ?, 0.9) RETURNING UserID"_s,
                             SqlArgs{code, QString(u"会员"_s + code), kind, state, QString(u"二星级"_s)}, &row, &e)) {
            qWarning("%s", qPrintable(e));
            return 0;
        }
        const qint64 id = row.value(0).toLongLong();
        // A zero opening skips account::open entirely, so such a card has no opening journal row,
        // and neither does a kind without a balance.
        if (members::kindHasBalance(kind) && !M(opening).isZero())
            if (const OpResult r = account::open(f.db(), id, M(opening), u"Admin"_s); !r)
                qWarning("%s", qPrintable(r.error));
        return id;
    }
    Money balance(qint64 id) { return Money::fromVariant(f.scalar(u"SELECT Money FROM T_Card WHERE UserID = ?"_s, {id})); }
    // Reads Cent, the member's stored points total.
    double points(qint64 id) { return f.scalar(u"SELECT Cent FROM T_Card WHERE UserID = ?"_s, {id}).toDouble(); }
    bool ledgerAgrees()
    {
        QString e;
        return ledger::mismatches(f.db(), &e).isEmpty() && e.isEmpty();
    }
    // Builds a count-use request with the per-use points ratio text (default "2") and fixed
    // recorder, remark and operator. billCode is left empty. countUse fills it only for the first
    // call, and later calls still get the next number of the day.
    ops::CountUse use(qint64 id, qint64 uses, const QString &perUse = u"2"_s)
    {
        ops::CountUse u;
        u.userId = id;
        u.uses = uses;
        u.pointsText = perUse;
        u.recorder = u"Admin"_s;
        u.remark = u"剪发"_s;
        u.operatorName = u"Admin"_s;
        return u;
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    // ---- renewal ----

    void renewal_data()
    {
        // For count cards, 10 of money buys one use. 100 buys 10, so 3 uses become 13. 95 buys 9
        // with 5 left over, and 9.5 buys none and is refused. A count reversal of 25 takes 2 uses
        // (3 → 1) and reports −5 left over, while 40 would take 4 and go below 0. A stored-value
        // reversal of 15.5 from 20 leaves 4.5 with a change of −15.5.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("after");  // empty: refused
        QTest::addColumn<QString>("change"); // the journal row's change
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("reversal");
        QTest::addColumn<QString>("leftOver"); // count cards: the money that bought no use
        QTest::newRow("stored 20 + 100") << members::KindStored << u"20"_s << u"100"_s << u"120"_s << u"100"_s << QString()
                                         << false << u"0"_s;
        QTest::newRow("upgrade 20 + 100") << members::KindUpgrade << u"20"_s << u"100"_s << u"120"_s << u"100"_s
                                          << QString() << false << u"0"_s;
        QTest::newRow("zero refused") << members::KindStored << u"20"_s << u"0"_s << QString() << QString()
                                      << ops::RenewalNotPositive << false << u"0"_s;
        QTest::newRow("below 0 is no top-up") << members::KindStored << u"20"_s << u"-15.5"_s << QString() << QString()
                                              << ops::RenewalNotPositive << false << u"0"_s;
        QTest::newRow("reversal") << members::KindStored << u"20"_s << u"15.5"_s << u"4.5"_s << u"-15.5"_s << QString()
                                  << true << u"0"_s;
        QTest::newRow("reversal below 0") << members::KindStored << u"20"_s << u"20.01"_s << QString() << QString()
                                          << u"冲减后卡中余额不能小于0"_s << true << u"0"_s;
        QTest::newRow("reversal of nothing") << members::KindStored << u"20"_s << u"0"_s << QString() << QString()
                                             << ops::ReversalNotPositive << true << u"0"_s;
        QTest::newRow("count 100 buys 10") << members::KindCount << u"3"_s << u"100"_s << u"13"_s << u"10"_s << QString()
                                           << false << u"0"_s;
        QTest::newRow("count 95 buys 9, 5 left") << members::KindCount << u"3"_s << u"95"_s << u"12"_s << u"9"_s
                                                 << QString() << false << u"5"_s;
        QTest::newRow("count 9.5 buys nothing") << members::KindCount << u"3"_s << u"9.5"_s << QString() << QString()
                                                << ops::CountAmountBuysNothing << false << u"0"_s;
        QTest::newRow("count reversal") << members::KindCount << u"3"_s << u"25"_s << u"1"_s << u"-2"_s << QString()
                                        << true << u"-5"_s;
        QTest::newRow("count reversal below 0") << members::KindCount << u"3"_s << u"40"_s << QString() << QString()
                                                << u"冲减后剩余次数不能小于0"_s << true << u"0"_s;
        QTest::newRow("discount card") << members::KindDiscount << u"0"_s << u"100"_s << QString() << QString()
                                       << ops::RenewalDiscountCard << false << u"0"_s;
    }
    // A refused row must leave the balance and T_Money untouched. An accepted row writes one
    // T_Money row, found through stored.moneyId, plus exactly one new journal row of kind Renewal
    // or Reversal.
    void renewal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, opening);
        QFETCH(QString, amount);
        QFETCH(QString, after);
        QFETCH(QString, change);
        QFETCH(QString, error);
        QFETCH(bool, reversal);
        QFETCH(QString, leftOver);
        const qint64 id = member(u"R1"_s, kind, opening);
        const qint64 rowsBefore = f.scalar(u"SELECT COUNT(*) FROM T_CardLedger WHERE UserID = ?"_s, {id}).toLongLong();
        ops::StoredRenewal stored;
        // The request is given as member id, amount, operator name and the reversal flag.
        const OpResult r = ops::RenewCard(f.db(), {id, M(amount), u"Admin"_s, reversal}, &stored);
        if (after.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(r.error, error);
            QCOMPARE(balance(id), M(opening));
            QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Money"_s).toInt(), 0);
        } else {
            QVERIFY2(r, qPrintable(r.error));
            QCOMPARE(balance(id), M(after));
            QSqlQuery q;
            QVERIFY(f.db().query(q, u"SELECT CardCode, MemName, xfmoney, UserName, CardType, xfdate, StoreTime FROM T_Money "
                                    u"WHERE ID = ?"_s, SqlArgs{stored.moneyId}));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), u"R1"_s);
            QCOMPARE(q.value(1).toString(), u"会员R1"_s);
            // A reversal is listed below 0: the top-ups sum to what was paid in.
            QCOMPARE(Money::fromVariant(q.value(2)), reversal ? -M(amount) : M(amount));
            QCOMPARE(q.value(3).toString(), u"Admin"_s);
            QCOMPARE(q.value(4).toString(), kind);
            QCOMPARE(q.value(5).toDate(), QDate::currentDate());
            // The T_Money row must carry a store time as well as today's date.
            QVERIFY(!q.value(6).isNull());
            QCOMPARE(Money::fromVariant(f.scalar(u"SELECT Change FROM T_CardLedger WHERE UserID = ? ORDER BY ID DESC"_s,
                                                 {id})),
                     M(change));
            QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE UserID = ? ORDER BY ID DESC"_s, {id}).toString(),
                     reversal ? ledger::Reversal : ledger::Renewal);
            // leftOver is the money that bought no use; it is zero for every kind except count
            // cards.
            QCOMPARE(stored.leftOver, M(leftOver));
            QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardLedger WHERE UserID = ?"_s, {id}).toLongLong(), rowsBefore + 1);
        }
        // A renewal never touches the star level.
        QCOMPARE(f.scalar(u"SELECT CardLevel FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"二星级"_s);
        // The discount set by the helper also stays at 0.9 after any renewal or refusal.
        QCOMPARE(f.scalar(u"SELECT Discount FROM T_Card WHERE UserID = ?"_s, {id}).toDouble(), 0.9);
        QVERIFY(ledgerAgrees());
    }

    // A line whose amount no int64 of ten-thousandths holds (a discount of 1e308 left
    // in a member's row by an earlier import, a price at the top of the range) makes
    // no bill: before, SQLite stored −922 337 203 685 477 yuan and PostgreSQL failed
    // with the server's text. Nothing is stored and the balance stays.
    void billsBeyondMoneyAreRefused_data()
    {
        // The first three rows push a price of 10 past Money through the discount factor. The last
        // row reaches past it by selling two of an item priced at Money::max.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("number");
        QTest::addColumn<double>("discount");
        QTest::newRow("discount card, discount 1e308") << members::KindDiscount << u"10"_s << 1.0 << 1e308;
        QTest::newRow("stored-value card, discount 1e308") << members::KindStored << u"10"_s << 1.0 << 1e308;
        QTest::newRow("discount card, discount inf")
            << members::KindDiscount << u"10"_s << 1.0 << std::numeric_limits<double>::infinity();
        QTest::newRow("stored-value card, price at the top twice")
            << members::KindStored << Money::max().toPlainString() << 2.0 << 1.0;
    }
    // Builds a one-line bill draft for the member and takes a real bill code for it. StoreBill
    // must refuse with a message that contains Database::notFiniteMessage. No T_CardCash or
    // T_CardCashDetail row may appear, and the card keeps 100, or zero for a kind without a
    // balance.
    void billsBeyondMoneyAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, price);
        QFETCH(double, number);
        QFETCH(double, discount);
        const qint64 id = member(u"H1"_s, kind, u"100"_s);
        ops::BillDraft d;
        d.userId = id;
        d.cashDate = QDate::currentDate();
        d.ratioText = u"10"_s;
        d.recorder = d.operatorName = u"Admin"_s;
        bills::BillLine line;
        line.goodsCode = u"G01"_s;
        line.goodsName = u"洗发"_s;
        line.price = Money::fromString(price);
        line.number = number;
        line.discount = discount;
        d.lines = {line};
        // The bill code must be obtained first; the refusal has to come from StoreBill itself.
        QVERIFY(ops::NextBillCode(f.db(), QDate::currentDate(), &d.billCode));
        const OpResult r = ops::StoreBill(f.db(), d);
        QVERIFY(!r);
        QVERIFY2(r.error.contains(Database::notFiniteMessage()), qPrintable(r.error));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardCash"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardCashDetail"_s).toInt(), 0);
        QCOMPARE(balance(id), members::kindHasBalance(kind) ? M(u"100"_s) : Money());
        QVERIFY(ledgerAgrees());
    }

    // A lost card is refused before anything is written: the balance stays at 20 and no T_Money
    // row appears. The three-value request leaves the reversal flag at its default.
    void renewalOfLostCardRefused()
    {
        const qint64 id = member(u"R2"_s, members::KindStored, u"20"_s, members::StateLost);
        const OpResult r = ops::RenewCard(f.db(), {id, M(u"100"_s), u"Admin"_s});
        QCOMPARE(r.error, ops::RenewalLostCard);
        QCOMPARE(balance(id), M(u"20"_s));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Money"_s).toInt(), 0);
    }

    // ---- count-card use ----

    void countUse()
    {
        // Traces one count card from 5 uses through bills, an exchange of points and a refusal.
        // Each StoreCountUse both takes uses and stores a bill with one detail row.
        const qint64 id = member(u"T1"_s, members::KindCount, u"5"_s);
        ops::StoredCountUse s;
        ops::CountUse u = use(id, 1);
        QVERIFY(ops::NextBillCode(f.db(), QDate::currentDate(), &u.billCode));
        QVERIFY2(ops::StoreCountUse(f.db(), u, &s), "first use");
        // The first bill of the day is today's BillCodePrefix followed by -0001.
        QCOMPARE(s.billCode, bills::BillCodePrefix(QDate::currentDate()) + u"-0001"_s);
        QCOMPARE(s.remaining, 4);
        QSqlQuery q;
        QVERIFY(f.db().query(q, u"SELECT CashMoney, Time, Percent, Money, CashDate, F_User, Remark, CardCode, UserID "
                                u"FROM T_CardCash WHERE BillCode = ?"_s, SqlArgs{s.billCode}));
        QVERIFY(q.next());
        // CashMoney and Time both hold the single use, and Percent holds the ratio 2 given in the
        // request.
        QCOMPARE(Money::fromVariant(q.value(0)), M(u"1"_s));
        QCOMPARE(q.value(1).toDouble(), 1.0);
        QCOMPARE(q.value(2).toDouble(), 2.0);
        QCOMPARE(q.value(3).toDouble(), 4.0); // 单后余额: the uses left after the bill
        QCOMPARE(q.value(4).toDate(), QDate::currentDate());
        QCOMPARE(q.value(5).toString(), u"Admin"_s);
        QCOMPARE(q.value(6).toString(), u"剪发"_s);
        QCOMPARE(q.value(7).toString(), u"T1"_s);
        QCOMPARE(q.value(8).toLongLong(), id);
        q.finish();
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardCashDetail WHERE BillCode = ?"_s, {s.billCode}).toInt(), 1);
        // The detail row carries the points earned by this bill: 1 use × 2 = 2.
        QCOMPARE(f.scalar(u"SELECT Cent FROM T_CardCashDetail WHERE BillCode = ?"_s, {s.billCode}).toDouble(), 2.0);
        QCOMPARE(balance(id), M(u"4"_s));
        QCOMPARE(points(id), 12.0); // StartCent 10 + 2
        // The journal holds the use in uses, under the bill's number.
        QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE BillCode = ?"_s, {s.billCode}).toString(), ledger::CountUse);
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT Change FROM T_CardLedger WHERE BillCode = ?"_s, {s.billCode})),
                 M(u"-1"_s));

        // An exchange of 7 points is not undone by the next use: the one points rule holds.
        QVERIFY(f.exec(u"INSERT INTO T_DHRecord (UserID, CardCode, DHCent, DHNum, DHDate) VALUES (?, 'T1', 7, 1, ?)"_s,
                       {id, QDate::currentDate()}));
        // Recomputing after the exchange row brings the points to 12 − 7 = 5.
        QVERIFY(account::RecomputeMemberTotals(f.db(), id));
        QCOMPARE(points(id), 5.0);
        // A card with 4 left refuses 5 and stores nothing; it takes all 4, and the next
        // number of the day follows.
        QCOMPARE(ops::StoreCountUse(f.db(), use(id, 5, u"1.5"_s)).error, u"次数不足，卡中只剩 4 次！"_s);
        // The refused request for 5 uses wrote no bill, so only the first bill remains.
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardCash"_s).toInt(), 1);
        QCOMPARE(balance(id), M(u"4"_s));
        // Taking all four uses is allowed. The bill gets -0002, the next number today, although
        // this draft carried no bill code.
        QVERIFY(ops::StoreCountUse(f.db(), use(id, 4, u"1.5"_s), &s));
        QCOMPARE(s.billCode, bills::BillCodePrefix(QDate::currentDate()) + u"-0002"_s);
        QCOMPARE(s.remaining, 0);
        QCOMPARE(f.scalar(u"SELECT Money FROM T_CardCash WHERE BillCode = ?"_s, {s.billCode}).toDouble(), 0.0);
        QCOMPARE(balance(id), M(u"0"_s));
        QCOMPARE(points(id), 11.0); // 10 + 2 + 6 − 7
        // The card's CashMoney totals the uses billed so far: 1 + 4 = 5.
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT CashMoney FROM T_Card WHERE UserID = ?"_s, {id})), M(u"5"_s));
        // At 0: refused, nothing written.
        const OpResult r = ops::StoreCountUse(f.db(), use(id, 1));
        // At zero uses the card is refused with the renew-your-card message, and the bill count
        // stays at 2.
        QCOMPARE(r.error, u"对不起，尊敬的会员，您的计次卡已经不能消费了，请及时续费！"_s);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardCash"_s).toInt(), 2);
        QVERIFY(ledgerAgrees());
    }

    void countUseRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("uses");
        QTest::addColumn<QString>("perUse");
        QTest::addColumn<QString>("error");
        const QString usable = members::StateUsable;
        // Zero and negative use counts give the same refusal.
        QTest::newRow("no uses") << members::KindCount << usable << qint64(0) << u"2"_s << u"消费次数必须是大于0的整数!"_s;
        QTest::newRow("negative uses") << members::KindCount << usable << qint64(-1) << u"2"_s
                                       << u"消费次数必须是大于0的整数!"_s;
        // A ratio of 0 is refused through the points-ratio check. A stored-value card cannot
        // record count uses.
        QTest::newRow("ratio 0") << members::KindCount << usable << qint64(1) << u"0"_s << ops::BadPointsRatio;
        QTest::newRow("lost card") << members::KindCount << members::StateLost << qint64(1) << u"2"_s
                                   << u"会员卡不可用，不能新增消费！"_s;
        QTest::newRow("stored-value card") << members::KindStored << usable << qint64(1) << u"2"_s
                                           << u"储值卡不能计次消费！"_s;
    }
    // Whatever the refusal, the card keeps its 5 and neither bill table gains a row.
    void countUseRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(qint64, uses);
        QFETCH(QString, perUse);
        QFETCH(QString, error);
        const qint64 id = member(u"T2"_s, kind, u"5"_s, state);
        QCOMPARE(ops::StoreCountUse(f.db(), use(id, uses, perUse)).error, error);
        QCOMPARE(balance(id), M(u"5"_s));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardCash"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardCashDetail"_s).toInt(), 0);
    }

    // A use recorded at another workstation since this one read the card is not overwritten.
    void countUseFromTwoWorkstations()
    {
        // The second connection takes 2 uses first, then the fixture's connection takes 1. The
        // card must end at 5 − 2 − 1 = 2, and the last bill's Money column must show that 2, not a
        // result worked out from the 5 read earlier.
        const qint64 id = member(u"T3"_s, members::KindCount, u"5"_s);
        QString e;
        std::unique_ptr<Database> other = f.connectAgain(&e);
        QVERIFY2(other, qPrintable(e));
        QVERIFY(ops::StoreCountUse(*other, use(id, 2)));
        QVERIFY(ops::StoreCountUse(f.db(), use(id, 1)));
        QCOMPARE(balance(id), M(u"2"_s));
        QCOMPARE(f.scalar(u"SELECT Money FROM T_CardCash ORDER BY CashID DESC"_s).toDouble(), 2.0);
        QVERIFY(ledgerAgrees());
    }

    // ---- transfer ----

    void transfer_data()
    {
        // The source A1 has 100, and the target B1 opens with 20 where its kind has a balance. "
        // b1 " still finds B1 and " a1 " is recognised as the source itself, so typed codes are
        // trimmed and match regardless of case. An unknown code gets the same refusal as a wrong
        // kind.
        QTest::addColumn<QString>("targetKind");
        QTest::addColumn<QString>("target"); // as typed
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("error");  // empty: done, source 70 and target 50
        QTest::newRow("stored to stored") << members::KindStored << u"B1"_s << u"30"_s << QString();
        QTest::newRow("to upgrade, typed loosely") << members::KindUpgrade << u" b1 "_s << u"30"_s << QString();
        QTest::newRow("to discount") << members::KindDiscount << u"B1"_s << u"30"_s << ops::TransferKindRefused;
        QTest::newRow("to count") << members::KindCount << u"B1"_s << u"30"_s << ops::TransferKindRefused;
        QTest::newRow("no such card") << members::KindStored << u"B9"_s << u"30"_s << ops::TransferKindRefused;
        QTest::newRow("same card with blanks") << members::KindStored << u" a1 "_s << u"30"_s << ops::TransferSameCard;
        QTest::newRow("more than the balance") << members::KindStored << u"B1"_s << u"100.01"_s << account::NotEnoughMoney;
        QTest::newRow("negative") << members::KindStored << u"B1"_s << u"-30"_s << u"转出金额必须大于0"_s;
        QTest::newRow("zero") << members::KindStored << u"B1"_s << u"0"_s << u"转出金额必须大于0"_s;
    }
    // A discount target got no opening, so it reads 0 whatever happens. Otherwise a completed
    // transfer moves 30, leaving 70 and 50, and writes exactly one transfer-out and one
    // transfer-in row. A refused transfer writes neither.
    void transfer()
    {
        QFETCH(QString, targetKind);
        QFETCH(QString, target);
        QFETCH(QString, amount);
        QFETCH(QString, error);
        const qint64 a = member(u"A1"_s, members::KindStored, u"100"_s);
        const qint64 b = member(u"B1"_s, targetKind, u"20"_s);
        const OpResult r = ops::TransferToCard(f.db(), {a, target, M(amount), u"Admin"_s});
        QCOMPARE(r.error, error);
        const bool done = error.isEmpty();
        QCOMPARE(balance(a), M(done ? u"70"_s : u"100"_s));
        QCOMPARE(balance(b), M(targetKind == members::KindDiscount ? u"0"_s : done ? u"50"_s : u"20"_s));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardLedger WHERE Kind IN (?, ?)"_s,
                          {ledger::TransferOut, ledger::TransferIn}).toInt(),
                 done ? 2 : 0);
        QVERIFY(ledgerAgrees());
    }

    // A lost source is refused with the unusable-card error. Once the source is made usable, the
    // same transfer into the still-lost B1 goes through: 20 + 30 = 50.
    void transferFromLostCardRefusedToLostCardAllowed()
    {
        const qint64 a = member(u"A1"_s, members::KindStored, u"100"_s, members::StateLost);
        const qint64 b = member(u"B1"_s, members::KindStored, u"20"_s, members::StateLost);
        QCOMPARE(ops::TransferToCard(f.db(), {a, u"B1"_s, M(u"30"_s), u"Admin"_s}).error, u"会员卡不可用"_s);
        QVERIFY(f.exec(u"UPDATE T_Card SET state = ? WHERE UserID = ?"_s, {members::StateUsable, a}));
        QVERIFY(ops::TransferToCard(f.db(), {a, u"B1"_s, M(u"30"_s), u"Admin"_s}));
        QCOMPARE(balance(b), M(u"50"_s));
        QVERIFY(ledgerAgrees());
    }

    // ---- points ratios ----

    void ratios()
    {
        // readRatios lists 1, 10 and 100 at first. Saving with id 0 inserts 2.5 and returns the
        // new id. Saving with that id replaces the value with 5, which is listed last. Zero and
        // negative ratios are refused. After the row is deleted, a save by its id reports the
        // record as deleted or changed by another user, and three ratios remain.
        QList<double> list;
        QVERIFY(ratios::readRatios(f.db(), &list));
        QCOMPARE(list, (QList<double>{1, 10, 100}));
        qint64 id = 0;
        QVERIFY(ratios::saveRatio(f.db(), 0, 2.5, &id));
        QVERIFY(ratios::saveRatio(f.db(), id, 5, nullptr));
        QVERIFY(ratios::readRatios(f.db(), &list));
        QCOMPARE(list, (QList<double>{1, 10, 100, 5}));
        for (double bad : {0.0, -1.0})
            QCOMPARE(ratios::saveRatio(f.db(), id, bad).error, ratios::BadRatio);
        QVERIFY(ratios::deleteRatio(f.db(), id));
        QCOMPARE(ratios::saveRatio(f.db(), id, 3).error, u"记录已被其他用户删除或修改"_s);
        QVERIFY(ratios::readRatios(f.db(), &list));
        QCOMPARE(list.size(), 3);
    }

    // Only a positive number parses, with surrounding blanks allowed. Zero, a negative value,
    // non-numeric text and empty text all fail.
    void parseRatio_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whole") << u"10"_s << true;
        QTest::newRow("fraction") << u" 0.5 "_s << true;
        QTest::newRow("zero") << u"0"_s << false;
        QTest::newRow("negative") << u"-2"_s << false;
        QTest::newRow("text") << u"十"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void parseRatio()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        double v = 0;
        QCOMPARE(ratios::parseRatio(text, &v), ok);
    }

    // ---- several workstations ----

    void transfersAndBillsFromSeveralWorkstations();
};

namespace {
// Per-thread tally. Each thread writes only its own element of outcomes, and the main thread reads
// them only after every join. billed sums the stored bill totals, and errors collects any failure
// other than lack of money.
struct Outcome
{
    int transfers = 0;
    int bills = 0;
    int refused = 0;
    Money billed;
    QStringList errors;
};
} // namespace

// Transfers in both directions between a few cards and bills on the same cards, from
// several connections at once: no money appears or vanishes, no balance goes below
// 0, and every balance agrees with its journal.
void TstCardMoney::transfersAndBillsFromSeveralWorkstations()
{
    if (!DbFixture::postgres())
        QSKIP("several workstations at once are a PostgreSQL setting; the embedded file serves one");
    // Four workstations run 60 rounds each, so 240 operations must each end as a transfer, a bill
    // or a refusal. P4 is an upgrade card, so some transfers cross kinds. The four cards open with
    // 300 each, which gives the 1200 total.
    constexpr int Workstations = 4;
    constexpr int Rounds = 60;
    const QStringList codes = {u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s};
    QList<qint64> ids;
    for (const QString &c : codes)
        ids << member(c, c == u"P4"_s ? members::KindUpgrade : members::KindStored, u"300"_s);
    const Money total = M(u"1200"_s);

    // The settings are read once on the main thread. Each thread opens its own Database with them,
    // because a Qt SQL connection is used only from the thread that created it.
    const ConnectionSettings settings = f.settings();
    std::vector<Outcome> outcomes(Workstations);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < Workstations; ++w) {
        threads.emplace_back([&, w] {
            Outcome &out = outcomes[size_t(w)];
            Database db;
            QString error;
            if (!db.open(settings, &error)) {
                out.errors << error;
                return;
            }
            // Seeding with 1000 + w gives each thread a different sequence that repeats from run
            // to run.
            std::mt19937 rnd(quint32(1000 + w));
            // The ready counter acts as a spin barrier: no thread starts its rounds until all four
            // have connected, so the operations overlap.
            ++ready;
            while (ready.load() < Workstations)
                std::this_thread::yield();
            for (int i = 0; i < Rounds; ++i) {
                const int from = int(rnd() % 4);
                // to is from plus 1 to 3, modulo 4, so a transfer never targets its own source.
                const int to = (from + 1 + int(rnd() % 3)) % 4;
                // Every fourth round (i = 3, 7, …) stores a bill instead. Its price is 10000 to
                // 409999 ten-thousandths, that is from 1 up to just under 41.
                if (i % 4 == 3) {
                    ops::BillDraft d;
                    d.userId = ids[from];
                    d.cashDate = QDate::currentDate();
                    d.ratioText = u"10"_s;
                    d.recorder = d.operatorName = u"W%1"_s.arg(w);
                    bills::BillLine line;
                    line.goodsCode = u"G01"_s;
                    line.goodsName = u"洗发"_s;
                    line.price = Money::fromUnits(qint64(10000 + rnd() % 400000));
                    line.number = 1;
                    line.discount = 1;
                    d.lines = {line};
                    if (const OpResult r = ops::NextBillCode(db, QDate::currentDate(), &d.billCode); !r) {
                        out.errors << r.error;
                        // Failing to get a bill code counts as an error, which fails the test when
                        // the tallies are summed.
                        continue;
                    }
                    ops::StoredBill stored;
                    const OpResult r = ops::StoreBill(db, d, &stored);
                    if (r) {
                        ++out.bills;
                        out.billed += stored.total;
                    } else if (r.error == account::NotEnoughMoney) {
                        ++out.refused;
                    } else {
                        out.errors << r.error;
                    }
                    continue;
                }
                // Transfer amounts run from 1 up to just under 91, so some exceed a source's
                // balance and are refused.
                const Money amount = Money::fromUnits(qint64(10000 + rnd() % 900000));
                const OpResult r = ops::TransferToCard(db, {ids[from], codes[to], amount, u"W%1"_s.arg(w)});
                if (r)
                    ++out.transfers;
                else if (r.error == account::NotEnoughMoney)
                    ++out.refused;
                else
                    out.errors << r.error;
            }
            db.close();
        });
    }
    for (std::thread &t : threads)
        t.join();

    Outcome sum;
    for (const Outcome &o : outcomes) {
        // Any thread error fails the test here, with all of that thread's messages joined.
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join(u" | "_s)));
        sum.transfers += o.transfers;
        sum.bills += o.bills;
        sum.refused += o.refused;
        sum.billed += o.billed;
    }
    qInfo("%d transfers, %d bills, %d refused for want of money", sum.transfers, sum.bills, sum.refused);
    // Every round ended as exactly one transfer, bill or refusal.
    QCOMPARE(sum.transfers + sum.bills + sum.refused, Workstations * Rounds);
    QVERIFY(sum.transfers > 0);
    QVERIFY(sum.bills > 0);
    Money balances;
    for (qint64 id : ids) {
        QVERIFY(!balance(id).isNegative());
        balances += balance(id);
    }
    // Transfers move money, bills take it: nothing else changed the total.
    QCOMPARE(balances, total - sum.billed);
    // The bill totals stored in T_CardCash must equal the billed sum the threads reported, and the
    // transfer-out and transfer-in changes must cancel out to zero.
    QCOMPARE(Money::fromVariant(f.scalar(u"SELECT COALESCE(SUM(CashMoney), 0) FROM T_CardCash"_s)), sum.billed);
    QCOMPARE(Money::fromVariant(f.scalar(u"SELECT COALESCE(SUM(Change), 0) FROM T_CardLedger WHERE Kind IN (?, ?)"_s,
                                         {ledger::TransferOut, ledger::TransferIn})),
             Money());
    // There must be exactly one transfer-out row for each successful transfer.
    QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_CardLedger WHERE Kind = ?"_s, {ledger::TransferOut}).toInt(),
             sum.transfers);
    // No journal row records a negative balance, including the intermediate rows between
    // operations.
    QVERIFY(Money::fromVariant(f.scalar(u"SELECT MIN(Balance) FROM T_CardLedger"_s)) >= Money());
    QVERIFY(ledgerAgrees());
}

QTEST_GUILESS_MAIN(TstCardMoney)
#include "tst_cardmoney.moc"
