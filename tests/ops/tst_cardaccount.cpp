/*
 * Exercises the card-account operations against a fresh fixture database: charges, top-ups and
 * refunds, transfers, count-card uses, the cash-checkout zeroing, recomputed totals and a change
 * of card code. Each test builds members through the member helper, which inserts a T_Card row and
 * opens kinds that carry a balance through account::open, so the journal starts in step with the
 * balance. After each operation the tests read T_Card and T_CardLedger directly rather than
 * through the code under test. Most tests end with ledgerAgrees, and init and cleanup give every
 * test function its own database.
 */
#include "DbFixture.h"
#include "data/Ledger.h"
#include "ops/CardAccount.h"
#include "ops/MemberRules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
// Shorthand that parses a Latin-1 literal into Money, so M("3.3") gives the same value as
// Money::fromString on "3.3".
Money M(const char *text) { return Money::fromString(QString::fromLatin1(text)); }
} // namespace

// The card account: guarded relative updates of the balance, each with its journal row.
class TstCardAccount : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Inserts a card and returns the UserID that the INSERT hands back through RETURNING. If the
    // insert or the fetch of that row fails, it warns and returns 0, which tests catch with id > 0
    // where it matters. MemName is the fixed prefix followed by the code.
    qint64 member(const QString &code, const QString &kind, const Money &opening, const QString &state = members::StateUsable)
    {
        QSqlQuery q;
        QString e;
        if (!f.db().query(q, u"INSERT INTO T_Card (CardCode, MemName, NewCard, state) VALUES (?, ?, ?, ?) RETURNING UserID"_s,
                          SqlArgs{code, QString(u"会员"_s + code), kind, state}, &e)
            || !q.next()) {
            qWarning("%s", qPrintable(e));
            return 0;
        }
        const qint64 id = q.value(0).toLongLong();
        // Releases the INSERT's result set before account::open runs its own statements on the
        // same connection.
        q.finish();
        // Only kinds with a balance are opened. A count or discount card keeps what the insert
        // gave its Money column, and the opening passed in is ignored for it.
        if (members::kindHasBalance(kind)) {
            // Opening through account::open rather than writing Money directly writes the matching
            // journal row, so ledgerAgrees holds from the first check.
            const OpResult r = account::open(f.db(), id, opening, u"Admin"_s);
            if (!r)
                qWarning("%s", qPrintable(r.error));
        }
        return id;
    }
    // Reads the stored balance straight from T_Card, bypassing the account code under test.
    Money balance(qint64 id) { return Money::fromVariant(f.scalar(u"SELECT Money FROM T_Card WHERE UserID = ?"_s, {id})); }
    // Counts this member's journal rows. Tests use it to prove that a refused operation wrote none
    // and that an accepted charge wrote exactly one.
    qint64 journalRows(qint64 id) { return f.scalar(u"SELECT COUNT(*) FROM T_CardLedger WHERE UserID = ?"_s, {id}).toLongLong(); }
    // True only when the mismatch query itself reported no error and found no member whose balance
    // disagrees with its journal.
    bool ledgerAgrees()
    {
        QString e;
        const auto bad = ledger::mismatches(f.db(), &e);
        return e.isEmpty() && bad.isEmpty();
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    // Each row gives the card kind and state, the opening and charged amounts, the balance
    // expected afterwards and the expected error. "covered" traces 100.10 − 30.05 = 70.05.
    // "exactly all" shows that charging the whole 20 is allowed and leaves 0, while "too little"
    // refuses 20.01 against 20. A zero charge is accepted and leaves the balance at 5.
    void charge_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("after"); // empty: refused
        QTest::addColumn<QString>("error");
        const QString usable = members::StateUsable;
        QTest::newRow("covered") << members::KindStored << usable << u"100.10"_s << u"30.05"_s << u"70.05"_s << QString();
        QTest::newRow("exactly all") << members::KindUpgrade << usable << u"20"_s << u"20"_s << u"0"_s << QString();
        QTest::newRow("zero") << members::KindStored << usable << u"5"_s << u"0"_s << u"5"_s << QString();
        QTest::newRow("too little") << members::KindStored << usable << u"20"_s << u"20.01"_s << QString()
                                    << account::NotEnoughMoney;
        QTest::newRow("lost card") << members::KindStored << members::StateLost << u"50"_s << u"1"_s << QString()
                                   << u"会员卡不可用"_s;
        QTest::newRow("count card") << members::KindCount << usable << u"5"_s << u"1"_s << QString()
                                    << u"计次卡不能从卡中收付金额"_s;
        QTest::newRow("negative") << members::KindStored << usable << u"5"_s << u"-1"_s << QString()
                                  << u"扣款金额不能为负数"_s;
    }
    // For a refused row, the balance and the journal row count must be unchanged. For an accepted
    // row, the left value returned, the stored balance and exactly one new journal row of kind
    // ledger::Bill under XF-1 must all agree.
    void charge()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, opening);
        QFETCH(QString, amount);
        QFETCH(QString, after);
        QFETCH(QString, error);
        const qint64 id = member(u"C1"_s, kind, Money::fromString(opening), state);
        QVERIFY(id > 0);
        const qint64 rowsBefore = journalRows(id);
        Money left;
        const OpResult r = account::charge(f.db(), id, Money::fromString(amount), u"XF-1"_s, u"Admin"_s, &left);
        if (after.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(r.error, error);
            QCOMPARE(balance(id), Money::fromString(opening));
            QCOMPARE(journalRows(id), rowsBefore);
        } else {
            QVERIFY2(r, qPrintable(r.error));
            QCOMPARE(left, Money::fromString(after));
            QCOMPARE(balance(id), Money::fromString(after));
            QCOMPARE(journalRows(id), rowsBefore + 1);
            QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE UserID = ? AND BillCode = ?"_s, {id, u"XF-1"_s})
                         .toString(),
                     ledger::Bill);
        }
        QVERIFY(ledgerAgrees());
        // In both branches the connection must not be left inside an open transaction after the
        // call.
        QVERIFY(!f.db().inTransaction());
    }

    // 4242 is an id no test inserts, so the charge is refused with the no-member error.
    void noSuchMember()
    {
        const OpResult r = account::charge(f.db(), 4242, M("1"), u"XF-1"_s, u"Admin"_s);
        QVERIFY(!r);
        QCOMPARE(r.error, u"没有这个会员"_s);
    }

    // Each member opens with 20. A negative amount is a correction: −20 reaches exactly 0 and is
    // allowed, while −20.01 would go below 0 and is refused. A discount card is refused any
    // top-up.
    void topUpAndRefund_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("after"); // empty: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("renewal") << members::KindStored << u"100"_s << u"120"_s << QString();
        QTest::newRow("upgrade card") << members::KindUpgrade << u"0.5"_s << u"20.5"_s << QString();
        QTest::newRow("zero") << members::KindStored << u"0"_s << u"20"_s << QString();
        QTest::newRow("correction") << members::KindStored << u"-20"_s << u"0"_s << QString();
        QTest::newRow("below zero") << members::KindStored << u"-20.01"_s << QString() << u"冲减后卡中余额不能小于0"_s;
        QTest::newRow("discount card") << members::KindDiscount << u"10"_s << QString() << u"折扣卡不能续费！"_s;
    }
    // On success the test also refunds 3.3 under XF-9 and expects left to rise by that amount. For
    // example, the renewal row gives 120 + 3.3 = 123.3.
    void topUpAndRefund()
    {
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(QString, after);
        QFETCH(QString, error);
        const qint64 id = member(u"T1"_s, kind, M("20"));
        const Money before = balance(id);
        Money left;
        // The empty braces pass a default value for the parameter between the operator name and
        // the left pointer.
        const OpResult r = account::topUp(f.db(), id, Money::fromString(amount), u"Admin"_s, {}, &left);
        if (after.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(r.error, error);
            QCOMPARE(balance(id), before);
        } else {
            QVERIFY2(r, qPrintable(r.error));
            QCOMPARE(left, Money::fromString(after));
            // A deleted bill gives its amount back.
            QVERIFY(account::refund(f.db(), id, M("3.3"), u"XF-9"_s, u"Admin"_s, &left));
            QCOMPARE(left, Money::fromString(after) + M("3.3"));
        }
        QVERIFY(ledgerAgrees());
    }

    // The source is a stored-value card with 100 and the target opens with 20. Only stored-value
    // and upgrade targets are accepted. All 100 can move, but 100.01 cannot, and zero, negative
    // and same-card transfers are refused.
    void transfer_data()
    {
        QTest::addColumn<QString>("targetKind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("sameCard");
        QTest::addColumn<QString>("error"); // empty: done
        QTest::newRow("stored to stored") << members::KindStored << u"30"_s << false << QString();
        QTest::newRow("to upgrade card") << members::KindUpgrade << u"100"_s << false << QString();
        QTest::newRow("more than the balance") << members::KindStored << u"100.01"_s << false << account::NotEnoughMoney;
        QTest::newRow("to a discount card") << members::KindDiscount << u"1"_s << false
                                            << u"不是同一类型的卡，不能转账!"_s;
        QTest::newRow("to a count card") << members::KindCount << u"1"_s << false << u"不是同一类型的卡，不能转账!"_s;
        QTest::newRow("zero") << members::KindStored << u"0"_s << false << u"转出金额必须大于0"_s;
        QTest::newRow("negative") << members::KindStored << u"-5"_s << false << u"转出金额必须大于0"_s;
        QTest::newRow("same card") << members::KindStored << u"5"_s << true << u"两个卡号不能相同!"_s;
    }
    // Success means the source fell and the target rose by the amount, and each card's newest
    // journal row is of the transfer-out or transfer-in kind respectively.
    void transfer()
    {
        QFETCH(QString, targetKind);
        QFETCH(QString, amount);
        QFETCH(bool, sameCard);
        QFETCH(QString, error);
        const qint64 from = member(u"S1"_s, members::KindStored, M("100"));
        // With sameCard set, the target is the source itself, so no second member is created.
        const qint64 to = sameCard ? from : member(u"S2"_s, targetKind, M("20"));
        const Money toBefore = balance(to);
        const OpResult r = account::transfer(f.db(), from, to, Money::fromString(amount), u"Admin"_s);
        if (error.isEmpty()) {
            QVERIFY2(r, qPrintable(r.error));
            QCOMPARE(balance(from), M("100") - Money::fromString(amount));
            QCOMPARE(balance(to), toBefore + Money::fromString(amount));
            QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE UserID = ? ORDER BY ID DESC"_s, {from}).toString(),
                     ledger::TransferOut);
            QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE UserID = ? ORDER BY ID DESC"_s, {to}).toString(),
                     ledger::TransferIn);
        } else {
            QVERIFY(!r);
            QCOMPARE(r.error, error);
            // Nothing moved: the source's half is undone with the refused target.
            QCOMPARE(balance(from), M("100"));
            QCOMPARE(balance(to), toBefore);
        }
        QVERIFY(ledgerAgrees());
        QVERIFY(!f.db().inTransaction());
    }

    // remaining is the count of uses before the call, uses is how many are taken, and after is the
    // count expected afterwards, with −99 marking a refusal. A negative remaining stands for uses
    // already owed, which must be refused like an empty card.
    void countCard_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("uses");
        QTest::addColumn<int>("after"); // -99: refused
        QTest::addColumn<QString>("error");
        const QString cannot = u"对不起，尊敬的会员，您的计次卡已经不能消费了，请及时续费！"_s;
        QTest::newRow("one of five") << 5 << 1 << 4 << QString();
        QTest::newRow("all that is left") << 3 << 3 << 0 << QString();
        QTest::newRow("one more than left") << 9 << 10 << -99 << u"次数不足，卡中只剩 9 次！"_s;
        QTest::newRow("none left") << 0 << 1 << -99 << cannot;
        QTest::newRow("owing from before") << -2 << 1 << -99 << cannot;
        QTest::newRow("zero uses") << 5 << 0 << -99 << u"消费次数必须大于0"_s;
    }
    // A count card keeps its uses in the Money column as whole amounts of 10000 ten-thousandths
    // each. So 4 uses left reads back as Money::fromUnits(40000).
    void countCard()
    {
        QFETCH(int, remaining);
        QFETCH(int, uses);
        QFETCH(int, after);
        QFETCH(QString, error);
        // Count cards get no opening; their uses are added below through account::addUses.
        const qint64 id = member(u"K1"_s, members::KindCount, Money());
        if (remaining >= 0)
            QVERIFY(account::addUses(f.db(), id, remaining, u"Admin"_s));
        else {
            // Uses owed, as an earlier rule let a card go below 0, journalled as it was then.
            QVERIFY(f.exec(u"UPDATE T_Card SET Money = ? WHERE UserID = ?"_s, {remaining, id}));
            // The owed state goes into both the card row and a CountUse journal row whose change
            // and balance are equal, so the journal agrees with the negative start.
            QVERIFY(ledger::record(f.db(), {u"K1"_s, id, ledger::CountUse, Money::fromUnits(qint64(remaining) * 10000),
                                            Money::fromUnits(qint64(remaining) * 10000), u"XF-0"_s, u"Admin"_s}));
        }
        qint64 left = 0;
        // left receives the number of uses remaining after the call.
        const OpResult r = account::useCount(f.db(), id, uses, u"XF-1"_s, u"Admin"_s, &left);
        if (after == -99) {
            QVERIFY(!r);
            QCOMPARE(r.error, error);
            QCOMPARE(balance(id), Money::fromUnits(qint64(remaining) * 10000));
        } else {
            QVERIFY2(r, qPrintable(r.error));
            QCOMPARE(left, qint64(after));
            QCOMPARE(balance(id), Money::fromUnits(qint64(after) * 10000));
        }
        // A correction never takes the uses below zero.
        if (remaining >= 0 && after >= 0)
            QCOMPARE(account::addUses(f.db(), id, -(after + 1), u"Admin"_s).error, u"冲减后剩余次数不能小于0"_s);
        QVERIFY(ledgerAgrees());
    }

    void cashCheckoutZeroes()
    {
        // A discount card is not opened by the helper. The test gives it 12.5 directly, with a
        // matching Opening journal row, so the journal agrees before the checkout.
        const qint64 id = member(u"D1"_s, members::KindDiscount, Money());
        // A discount card that carries a balance (the kind was changed) is cleared by its checkout.
        QVERIFY(f.exec(u"UPDATE T_Card SET Money = 12.5 WHERE UserID = ?"_s, {id}));
        QVERIFY(ledger::record(f.db(), {u"D1"_s, id, ledger::Opening, M("12.5"), M("12.5"), {}, u"Admin"_s}));
        QVERIFY(account::zeroForCashCheckout(f.db(), id, u"XF-1"_s, u"Admin"_s));
        QCOMPARE(balance(id), Money());
        QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE UserID = ? ORDER BY ID DESC"_s, {id}).toString(),
                 ledger::CashCheckout);
        const qint64 rows = journalRows(id);
        // A second checkout on a card already at zero still succeeds.
        QVERIFY(account::zeroForCashCheckout(f.db(), id, u"XF-2"_s, u"Admin"_s));
        QCOMPARE(journalRows(id), rows); // already 0: nothing to journal
        const qint64 stored = member(u"D2"_s, members::KindStored, M("5"));
        // A stored-value card is refused the cash-checkout zeroing and keeps its 5.
        QVERIFY(!account::zeroForCashCheckout(f.db(), stored, u"XF-3"_s, u"Admin"_s));
        QCOMPARE(balance(stored), M("5"));
        QVERIFY(ledgerAgrees());
    }

    // Inside the caller's transaction the change commits or rolls back with the caller's work.
    void joinsCallersTransaction()
    {
        // The charge of 10 succeeds inside ops::inTransaction, but the lambda then fails. The
        // whole transaction rolls back, so the balance is back at 50 and its journal row is gone.
        const qint64 id = member(u"J1"_s, members::KindStored, M("50"));
        const OpResult r = ops::inTransaction(f.db(), [&]() -> OpResult {
            if (OpResult c = account::charge(f.db(), id, M("10"), u"XF-1"_s, u"Admin"_s); !c)
                return c;
            return OpResult::fail(u"小票保存失败"_s);
        });
        QCOMPARE(r.error, u"小票保存失败"_s);
        QCOMPARE(balance(id), M("50"));
        QVERIFY(ledgerAgrees());
        // A refused charge inside an operation fails the whole operation.
        const OpResult r2 = ops::inTransaction(f.db(), [&]() -> OpResult {
            (void)account::charge(f.db(), id, M("1"), u"XF-2"_s, u"Admin"_s);
            (void)account::charge(f.db(), id, M("500"), u"XF-3"_s, u"Admin"_s); // refused, result ignored
            return OpResult::done();
        });
        // Although the lambda returns done and ignores the refused 500 charge, the operation
        // reports failure. The accepted charge of 1 is undone too, leaving 50.
        QVERIFY(!r2);
        QCOMPARE(balance(id), M("50"));
        QVERIFY(ledgerAgrees());
    }

    // Consumption is the sum of the member's T_CardCash amounts: 10.25 + 0.5 = 10.75. Points come
    // out as StartCent 5 plus the detail row's 7 minus the 3 exchanged in T_DHRecord, which is 9.
    void recomputeTotals()
    {
        const qint64 id = member(u"R1"_s, members::KindStored, M("100"));
        QVERIFY(f.exec(u"UPDATE T_Card SET StartCent = 5 WHERE UserID = ?"_s, {id}));
        QVERIFY(f.exec(u"INSERT INTO T_CardCash (CardCode, UserID, BillCode, CashMoney, CashDate) VALUES (?, ?, ?, ?, ?)"_s,
                       {u"R1"_s, id, u"XF-A"_s, 10.25, QDate(2026, 1, 2)}));
        QVERIFY(f.exec(u"INSERT INTO T_CardCash (CardCode, UserID, BillCode, CashMoney, CashDate) VALUES (?, ?, ?, ?, ?)"_s,
                       {u"R1"_s, id, u"XF-B"_s, 0.5, QDate(2026, 1, 3)}));
        QVERIFY(f.exec(u"INSERT INTO T_CardCashDetail (CardCode, BillCode, cent) VALUES (?, ?, ?)"_s, {u"R1"_s, u"XF-A"_s, 7}));
        QVERIFY(f.exec(u"INSERT INTO T_DHRecord (CardCode, UserID, DHCent) VALUES (?, ?, ?)"_s, {u"R1"_s, id, 3}));
        QVERIFY(account::RecomputeMemberTotals(f.db(), id));
        account::Card c;
        QVERIFY(account::load(f.db(), id, &c));
        QCOMPARE(c.consumption, M("10.75"));
        QCOMPARE(c.points, 9.0);
        QCOMPARE(c.balance, M("100")); // totals leave the balance alone
        // Recomputing for an id with no card row reports the no-member error.
        QCOMPARE(account::RecomputeMemberTotals(f.db(), 4242).error, u"没有这个会员"_s);
    }

    // The new code is trimmed, and the existence check matches TAKEN even though it was typed as "
    // taken ". Input of blanks only is refused as empty. On success, each listed table carries
    // NEW1 in place of OLD1, and the journal gains a CardChange row.
    void changeCardCode()
    {
        const qint64 id = member(u"OLD1"_s, members::KindStored, M("30"));
        // A second card that holds the code the first change attempt will try to take.
        member(u"TAKEN"_s, members::KindStored, M("1"));
        QVERIFY(f.exec(u"INSERT INTO T_CardCash (CardCode, UserID, BillCode, CashMoney) VALUES (?, ?, ?, ?)"_s,
                       {u"OLD1"_s, id, u"XF-A"_s, 1}));
        QVERIFY(f.exec(u"INSERT INTO T_CardCashDetail (CardCode, BillCode) VALUES (?, ?)"_s, {u"OLD1"_s, u"XF-A"_s}));
        QVERIFY(f.exec(u"INSERT INTO T_Money (CardCode, xfmoney) VALUES (?, ?)"_s, {u"OLD1"_s, 30}));
        QCOMPARE(account::changeCardCode(f.db(), id, u" taken "_s, u"Admin"_s).error,
                 u"卡号taken已经存在，请您换一个新会员卡号："_s);
        QCOMPARE(account::changeCardCode(f.db(), id, u"  "_s, u"Admin"_s).error, u"新会员卡号不能为空!"_s);
        QVERIFY(account::changeCardCode(f.db(), id, u" NEW1 "_s, u"Admin"_s));
        // Each of the four tables held exactly one OLD1 row, so after the change each must hold no
        // OLD1 row and exactly one NEW1 row.
        for (const char *table : {"T_Card", "T_CardCash", "T_CardCashDetail", "T_Money"}) {
            QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM "_s + QLatin1StringView(table) + u" WHERE CardCode = 'OLD1'"_s).toInt(), 0);
            QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM "_s + QLatin1StringView(table) + u" WHERE CardCode = 'NEW1'"_s).toInt(), 1);
        }
        QCOMPARE(f.scalar(u"SELECT Kind FROM T_CardLedger WHERE UserID = ? ORDER BY ID DESC"_s, {id}).toString(),
                 ledger::CardChange);
        QVERIFY(ledgerAgrees());
    }
};

// Runs the slots without a GUI application. The moc include supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCardAccount)
#include "tst_cardaccount.moc"
