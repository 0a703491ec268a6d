#include "DbFixture.h"
#include "data/Ledger.h"
#include "data/SchemaInstaller.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"
#include "ops/MemberRules.h"

#include <QSqlQuery>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// Bills found by their key and numbered by the day's counter, the points of an
// edited ratio, and the order in which bill operations take rows, without windows.
class TstBills : public QObject
{
    Q_OBJECT
    DbFixture f;
    const QString prefix = bills::BillCodePrefix(QDate::currentDate());

    static Money M(const char *text) { return Money::fromString(QString::fromLatin1(text)); }
    qint64 member(const QString &code, const QString &opening = u"500"_s)
    {
        members::NewMember m;
        m.columns = {{u"CardCode"_s, code}, {u"MemName"_s, QString(u"会员"_s + code)}, {u"NewCard"_s, members::KindStored},
                     {u"StartCent"_s, QVariant(5)}, {u"Money"_s, f.db().money(Money::fromString(opening))}};
        m.openingAmount = Money::fromString(opening);
        m.recorder = u"Admin"_s;
        qint64 id = 0;
        QString e;
        if (!members::AddMember(f.db(), m, &id, &e))
            qWarning("%s", qPrintable(e));
        return id;
    }
    static ops::BillDraft draft(qint64 userId, const QString &ratio = u"10"_s, const QString &remark = {})
    {
        ops::BillDraft d;
        d.userId = userId;
        d.cashDate = QDate::currentDate();
        d.ratioText = ratio;
        d.recorder = d.operatorName = u"Admin"_s;
        d.remark = remark;
        d.lines = {{u"G01"_s, u"洗发"_s, u"次"_s, 1, Money::fromString(u"44"_s), 1},
                   {u"G02"_s, u"剪发"_s, u"次"_s, 2, Money::fromString(u"30"_s), 1}};
        return d;
    }
    // Stores a bill of 104 and gives it as a list would show it.
    ops::BillRef store(Database &db, qint64 userId, const QString &remark = {})
    {
        ops::StoredBill s;
        if (const OpResult r = ops::StoreBill(db, draft(userId, u"10"_s, remark), &s); !r)
            qWarning("%s", qPrintable(r.error));
        return {f.scalar(u"SELECT CashID FROM T_CardCash WHERE BillCode = ?"_s, {s.billCode}).toLongLong(), s.billCode};
    }
    ops::BillHeader header(const ops::BillRef &b)
    {
        QVariantList row;
        f.db().fetchRow(u"SELECT Remark, CashDate, Percent, F_User FROM T_CardCash WHERE CashID = ?"_s, {b.cashId}, &row);
        return row.isEmpty() ? ops::BillHeader{}
                             : ops::BillHeader{row[0].toString(), row[1].toDate(), row[2].toDouble(), row[3].toString()};
    }
    QString proposal()
    {
        QString code;
        if (const OpResult r = ops::NextBillCode(f.db(), QDate::currentDate(), &code); !r)
            qWarning("%s", qPrintable(r.error));
        return code;
    }
    double points(qint64 id) { return f.scalar(u"SELECT Cent FROM T_Card WHERE UserID = ?"_s, {id}).toDouble(); }
    Money balance(qint64 id) { return Money::fromVariant(f.scalar(u"SELECT Money FROM T_Card WHERE UserID = ?"_s, {id})); }
    bool ledgerAgrees()
    {
        QString e;
        return ledger::mismatches(f.db(), &e).isEmpty() && e.isEmpty();
    }
    // Whether the other session of this server waits for a lock now.
    bool someoneWaitsForALock()
    {
        return f.scalar(u"SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                        u"AND wait_event_type = 'Lock'"_s)
                   .toInt()
               > 0;
    }
    bool waitUntil(const std::function<bool()> &condition)
    {
        for (int i = 0; i < 500; ++i) {
            if (condition())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    // A number, once given, is never given again that day: not after its bill was
    // deleted, and not when rows were stored without the counter.
    void numbersNeverGivenTwice()
    {
        const qint64 a = member(u"A1"_s), b = member(u"B1"_s);
        QCOMPARE(proposal(), prefix + u"-0001"_s);
        const ops::BillRef first = store(f.db(), a);
        QCOMPARE(first.billCode, prefix + u"-0001"_s);
        QVERIFY(ops::DeleteBill(f.db(), first, u"Admin"_s));
        QCOMPARE(proposal(), prefix + u"-0002"_s);
        const ops::BillRef second = store(f.db(), b);
        QCOMPARE(second.billCode, prefix + u"-0002"_s);
        // A refused checkout gives its number back.
        ops::BillDraft tooMuch = draft(a);
        tooMuch.lines[0].number = 100;
        QCOMPARE(ops::StoreBill(f.db(), tooMuch).error, account::NotEnoughMoney);
        // A number typed in elsewhere is passed over, not refused.
        QVERIFY(f.exec(u"INSERT INTO T_CardCash (UserID, CashDate, BillCode, CardCode) VALUES (?, ?, ?, 'B1')"_s,
                       {b, QDate::currentDate(), QString(prefix + u"-0003"_s)}));
        QCOMPARE(store(f.db(), a).billCode, prefix + u"-0004"_s);
        QVERIFY(ledgerAgrees());
    }

    // The first bill of a day starts after the highest number stored that day, also
    // past 9999 and whatever the order of the numbers as text.
    void counterStartsAfterStoredNumbers()
    {
        const qint64 a = member(u"A1"_s);
        for (const QString &seq : {u"9999"_s, u"10000"_s, u"0007"_s})
            QVERIFY(f.exec(u"INSERT INTO T_CardCash (UserID, CashDate, BillCode, CardCode, StoreTime) "
                           u"VALUES (?, ?, ?, 'A1', ?)"_s,
                           {a, QDate::currentDate(), QString(prefix + u'-' + seq), QDateTime::currentDateTime()}));
        // Another day's numbers do not count.
        QVERIFY(f.exec(u"INSERT INTO T_CardCash (UserID, CashDate, BillCode, CardCode) VALUES (?, ?, ?, 'A1')"_s,
                       {a, QDate::currentDate().addDays(-1),
                        QString(bills::BillCodePrefix(QDate::currentDate().addDays(-1)) + u"-0500"_s)}));
        QCOMPARE(proposal(), prefix + u"-10001"_s);
        QCOMPARE(store(f.db(), a).billCode, prefix + u"-10001"_s);
        QCOMPARE(proposal(), prefix + u"-10002"_s);
    }

    // Edit and delete act on the bill the list showed, by its key; a list read before
    // that bill was deleted, or that shows a number its key no longer holds, is refused.
    void staleBillRefused_data()
    {
        QTest::addColumn<bool>("deleted"); // else: the key holds another number
        QTest::newRow("deleted meanwhile") << true;
        QTest::newRow("other number") << false;
    }
    void staleBillRefused()
    {
        QFETCH(bool, deleted);
        const qint64 a = member(u"A1"_s), b = member(u"B1"_s);
        ops::BillRef shown = store(f.db(), a);
        const ops::BillHeader asRead = header(shown);
        std::unique_ptr<Database> other = f.connectAgain();
        QVERIFY(other);
        if (deleted)
            QVERIFY(ops::DeleteBill(*other, shown, u"Other"_s));
        else
            shown.billCode = prefix + u"-0009"_s;
        const ops::BillRef bBill = store(*other, b, u"B的单"_s);
        QVERIFY(bBill.billCode != shown.billCode);
        ops::BillHeader now = asRead;
        now.remark = u"改过"_s;
        now.ratio = 1;
        QCOMPARE(ops::EditBill(f.db(), {shown, asRead, now}).error, u"记录已被其他用户删除或修改"_s);
        QCOMPARE(ops::DeleteBill(f.db(), shown, u"Admin"_s).error, u"记录已被其他用户删除或修改"_s);
        QCOMPARE(header(bBill).remark, u"B的单"_s);
        QCOMPARE(balance(b), M("396"));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardCashDetail WHERE BillCode = ?"_s, {bBill.billCode}).toInt(), 2);
        QCOMPARE(balance(a), deleted ? M("500") : M("396"));
        QVERIFY(ledgerAgrees());
    }

    // A header edited elsewhere since this window read it is not overwritten.
    void editOfChangedHeaderRefused()
    {
        const qint64 a = member(u"A1"_s);
        const ops::BillRef bill = store(f.db(), a, u"原来"_s);
        const ops::BillHeader asRead = header(bill);
        ops::BillHeader elsewhere = asRead;
        elsewhere.remark = u"别处改的"_s;
        QVERIFY(ops::EditBill(f.db(), {bill, asRead, elsewhere}));
        ops::BillHeader mine = asRead;
        mine.remark = u"我改的"_s;
        QCOMPARE(ops::EditBill(f.db(), {bill, asRead, mine}).error, u"记录已被其他用户删除或修改"_s);
        QCOMPARE(header(bill).remark, u"别处改的"_s);
        // Only the recorder changed: the other's remark stays.
        mine = asRead;
        mine.recorder = u"小王"_s;
        QVERIFY(ops::EditBill(f.db(), {bill, asRead, mine}));
        QCOMPARE(header(bill).remark, u"别处改的"_s);
        QCOMPARE(header(bill).recorder, u"小王"_s);
    }

    // A new points ratio gives the lines their points at that ratio, and the member's
    // points follow, in the same transaction; amounts and balance stay.
    void editedRatioRepointsBill_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("line1");
        QTest::addColumn<double>("line2");
        QTest::newRow("10 to 4") << 4.0 << 11.0 << 15.0;
        QTest::newRow("10 to 0.5") << 0.5 << 88.0 << 120.0;
        QTest::newRow("unchanged") << 10.0 << 4.4 << 6.0;
    }
    void editedRatioRepointsBill()
    {
        QFETCH(double, ratio);
        QFETCH(double, line1);
        QFETCH(double, line2);
        const qint64 a = member(u"A1"_s);
        const ops::BillRef bill = store(f.db(), a);
        // 5 to start with, less 3 exchanged, plus the bill's points.
        QVERIFY(f.exec(u"INSERT INTO T_DHRecord (UserID, CardCode, DHCent, DHNum, DHDate) VALUES (?, 'A1', 3, 1, ?)"_s,
                       {a, QDate::currentDate()}));
        QVERIFY(account::RecomputeMemberTotals(f.db(), a));
        QVERIFY(qAbs(points(a) - 12.4) < 1e-9);
        const ops::BillHeader asRead = header(bill);
        ops::BillHeader now = asRead;
        now.ratio = ratio;
        QVERIFY(ops::EditBill(f.db(), {bill, asRead, now}));
        QSqlQuery q;
        QVERIFY(f.db().query(q, u"SELECT Cent, CashMoney FROM T_CardCashDetail WHERE BillCode = ? ORDER BY ID"_s,
                             SqlArgs{bill.billCode}));
        QVERIFY(q.next());
        QVERIFY(qAbs(q.value(0).toDouble() - line1) < 1e-9);
        QCOMPARE(Money::fromVariant(q.value(1)), M("44"));
        QVERIFY(q.next());
        QVERIFY(qAbs(q.value(0).toDouble() - line2) < 1e-9);
        q.finish();
        QCOMPARE(header(bill).ratio, ratio);
        QVERIFY(qAbs(points(a) - (2 + line1 + line2)) < 1e-9);
        QCOMPARE(balance(a), M("396"));
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT CashMoney FROM T_Card WHERE UserID = ?"_s, {a})), M("104"));
        // A ratio that is no number above 0 changes nothing.
        now.ratio = 0;
        QCOMPARE(ops::EditBill(f.db(), {bill, header(bill), now}).error, ops::BadPointsRatio);
    }

    // A bill edit takes the member's row before the bill's, as a card change and
    // every other operation on the member do: while another workstation holds the
    // member (here mid card change) the edit waits instead of taking the bill and
    // meeting the card change the other way round (a deadlock).
    void editWaitsForTheMember()
    {
        if (!DbFixture::postgres())
            QSKIP("row locks are PostgreSQL's; the embedded file takes one writer at a time");
        const qint64 a = member(u"A1"_s);
        const ops::BillRef bill = store(f.db(), a);
        const ops::BillHeader asRead = header(bill);
        std::unique_ptr<Database> other = f.connectAgain();
        QVERIFY(other);
        QVERIFY(other->beginTransaction());
        QVERIFY(account::lockCard(*other, a));
        std::atomic<bool> done{false};
        OpResult edited;
        const ConnectionSettings settings = f.settings();
        std::thread editor([&] {
            Database db;
            if (db.open(settings)) {
                ops::BillHeader now = asRead;
                now.remark = u"改过"_s;
                edited = ops::EditBill(db, {bill, asRead, now});
                db.close();
            } else {
                edited = OpResult::fail(u"no connection"_s);
            }
            done = true;
        });
        const bool waited = waitUntil([&] { return someoneWaitsForALock() || done; }) && !done;
        // The other workstation's card change goes on and ends.
        QVERIFY(account::changeCardCode(*other, a, u"A2"_s, u"Other"_s));
        QVERIFY(other->commit());
        editor.join();
        QVERIFY2(edited, qPrintable(edited.error));
        QVERIFY2(waited, "the edit took the bill before the member");
        QCOMPARE(header(bill).remark, u"改过"_s);
        QCOMPARE(f.scalar(u"SELECT CardCode FROM T_CardCash WHERE CashID = ?"_s, {bill.cashId}).toString(), u"A2"_s);
    }

    // A deadlock the server breaks off runs the operation again; here another
    // workstation holds a bill and then wants the member the edit holds.
    void deadlockRunsAgain()
    {
        if (!DbFixture::postgres())
            QSKIP("deadlocks between sessions are PostgreSQL's");
        const qint64 a = member(u"A1"_s);
        const ops::BillRef bill = store(f.db(), a);
        const ops::BillHeader asRead = header(bill);
        std::unique_ptr<Database> other = f.connectAgain();
        QVERIFY(other);
        // The other side waits long before it looks for a deadlock, so the edit finds it.
        QVERIFY(other->exec(u"SET deadlock_timeout = '10s'"_s));
        QVERIFY(other->beginTransaction());
        QVERIFY(other->exec(u"UPDATE T_CardCash SET Remark = '别处' WHERE CashID = ?"_s, SqlArgs{bill.cashId}));
        OpResult edited;
        const ConnectionSettings settings = f.settings();
        std::thread editor([&] {
            Database db;
            if (!db.open(settings) || !db.exec(u"SET deadlock_timeout = '300ms'"_s)) {
                edited = OpResult::fail(u"no connection"_s);
                return;
            }
            ops::BillHeader now = asRead;
            now.recorder = u"小王"_s;
            edited = ops::EditBill(db, {bill, asRead, now});
            db.close();
        });
        QVERIFY(waitUntil([&] { return someoneWaitsForALock(); }));
        // Now the other side wants the member the edit holds: a deadlock, the edit is broken off.
        QVERIFY(account::lockCard(*other, a));
        QVERIFY2(other->commit(), qPrintable(other->lastError()));
        editor.join();
        QVERIFY2(edited, qPrintable(edited.error));
        QCOMPARE(header(bill).remark, u"别处"_s);
        QCOMPARE(header(bill).recorder, u"小王"_s);
    }

    // Several workstations check out and delete bills at once: every bill gets a
    // number of its own, none is given twice (the journal keeps the numbers of deleted
    // bills), no checkout fails for a number, and the numbers run without gaps.
    void numbersUnderLoad()
    {
        if (!DbFixture::postgres())
            QSKIP("several workstations at once share a PostgreSQL server");
        constexpr int Workstations = 4, Rounds = 20;
        QList<qint64> ids;
        for (int w = 0; w < Workstations; ++w)
            ids << member(u"W%1"_s.arg(w), u"100000"_s);
        const ConnectionSettings settings = f.settings();
        std::vector<QStringList> errors(Workstations);
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int w = 0; w < Workstations; ++w)
            threads.emplace_back([&, w] {
                Database db;
                QString e;
                if (!db.open(settings, &e)) {
                    errors[size_t(w)] << e;
                    return;
                }
                ++ready;
                while (ready.load() < Workstations)
                    std::this_thread::yield();
                for (int i = 0; i < Rounds; ++i) {
                    ops::StoredBill s;
                    if (const OpResult r = ops::StoreBill(db, draft(ids[(w + i) % Workstations]), &s); !r) {
                        errors[size_t(w)] << r.error;
                        continue;
                    }
                    if (i % 2 == 0)
                        continue;
                    QVariantList row;
                    db.fetchRow(u"SELECT CashID FROM T_CardCash WHERE BillCode = ?"_s, {s.billCode}, &row);
                    if (const OpResult r = ops::DeleteBill(db, {row.value(0).toLongLong(), s.billCode}, u"W"_s); !r)
                        errors[size_t(w)] << r.error;
                }
                db.close();
            });
        for (std::thread &t : threads)
            t.join();
        for (const QStringList &e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e.join(u" | "_s)));
        const int given = Workstations * Rounds;
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardLedger WHERE Kind = ?"_s, {ledger::Bill}).toInt(), given);
        QCOMPARE(f.scalar(u"SELECT count(DISTINCT BillCode) FROM T_CardLedger WHERE Kind = ?"_s, {ledger::Bill}).toInt(),
                 given);
        QCOMPARE(f.scalar(u"SELECT max(BillCode) FROM T_CardLedger WHERE Kind = ?"_s, {ledger::Bill}).toString(),
                 bills::BillCode(prefix, given));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardCash"_s).toInt(), given / 2);
        QVERIFY(ledgerAgrees());
    }

    // An older database gets the day's counter, which starts after the numbers it
    // already holds, and the journals of members deleted before are closed.
    void upgradeToCounter()
    {
        const qint64 a = member(u"A1"_s);
        QVERIFY(f.exec(u"DROP TABLE T_BillCounter"_s));
        QVERIFY(f.exec(u"UPDATE T_SchemaVersion SET Version = 8"_s));
        QVERIFY(f.exec(u"INSERT INTO T_CardCash (UserID, CashDate, BillCode, CardCode, StoreTime) VALUES (?, ?, ?, 'A1', ?)"_s,
                       {a, QDate::currentDate(), QString(prefix + u"-0005"_s), QDateTime::currentDateTime()}));
        // A member deleted with 80 on the card, as deletes left it before.
        QVERIFY(ledger::record(f.db(), {u"GONE"_s, 9999, ledger::Opening, M("80"), M("80"), {}, u"Admin"_s}));
        QCOMPARE(ledger::mismatches(f.db()).size(), 1);
        QVERIFY(ledger::mismatches(f.db()).first().deleted);
        QString e;
        QVERIFY2(schema::upgrade(f.db(), &e), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT Version FROM T_SchemaVersion"_s).toInt(), schema::currentVersion());
        QVERIFY(ledgerAgrees());
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT Change FROM T_CardLedger WHERE UserID = 9999 AND Kind = ?"_s,
                                             {ledger::MemberDeleted})),
                 M("-80"));
        QCOMPARE(proposal(), prefix + u"-0006"_s);
        QCOMPARE(store(f.db(), a).billCode, prefix + u"-0006"_s);
    }
};

QTEST_GUILESS_MAIN(TstBills)
#include "tst_bills.moc"
