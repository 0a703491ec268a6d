#include "DbFixture.h"
#include "data/Ledger.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"
#include "ops/CardMoney.h"
#include "ops/Gifts.h"
#include "ops/MemberRules.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// Deleting a member: what is left on the card leaves it through the journal, and
// a delete meeting another workstation's work on the same member leaves nothing
// behind that a later holder of the card number would inherit.
class TstMemberDelete : public QObject
{
    Q_OBJECT
    DbFixture f;

    static Money M(const char *text) { return Money::fromString(QString::fromLatin1(text)); }
    qint64 member(const QString &code, const QString &kind, const QString &opening)
    {
        members::NewMember m;
        m.columns = {{u"CardCode"_s, code}, {u"MemName"_s, QString(u"会员"_s + code)}, {u"NewCard"_s, kind},
                     {u"StartCent"_s, QVariant(50)}, {u"Money"_s, f.db().money(Money::fromString(opening))}};
        m.openingAmount = Money::fromString(opening);
        m.recorder = u"Admin"_s;
        qint64 id = 0;
        QString e;
        if (!members::AddMember(f.db(), m, &id, &e))
            qWarning("%s", qPrintable(e));
        return id;
    }
    Money balance(qint64 id) { return Money::fromVariant(f.scalar(u"SELECT Money FROM T_Card WHERE UserID = ?"_s, {id})); }
    int rowsOf(qint64 id, const QStringList &codes)
    {
        int n = f.scalar(u"SELECT count(*) FROM T_Card WHERE UserID = ?"_s, {id}).toInt()
                + f.scalar(u"SELECT count(*) FROM T_CardCash WHERE UserID = ?"_s, {id}).toInt()
                + f.scalar(u"SELECT count(*) FROM T_DHRecord WHERE UserID = ?"_s, {id}).toInt();
        for (const QString &code : codes)
            n += f.scalar(u"SELECT count(*) FROM T_CardCash WHERE CardCode = ?"_s, {code}).toInt()
                 + f.scalar(u"SELECT count(*) FROM T_CardCashDetail WHERE CardCode = ?"_s, {code}).toInt()
                 + f.scalar(u"SELECT count(*) FROM T_Money WHERE CardCode = ?"_s, {code}).toInt()
                 + f.scalar(u"SELECT count(*) FROM T_DHRecord WHERE CardCode = ?"_s, {code}).toInt();
        return n;
    }
    bool ledgerAgrees()
    {
        QString e;
        const QList<ledger::Mismatch> bad = ledger::mismatches(f.db(), &e);
        for (const ledger::Mismatch &m : bad)
            qWarning("journal of %s: %s against %s", qPrintable(m.cardCode), qPrintable(m.journal.toString()),
                     qPrintable(m.balance.toString()));
        return bad.isEmpty() && e.isEmpty();
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    // What is left on the card leaves it with a "删除会员" row, so the journal of the
    // deleted card adds up to 0; a balance changed since the operator confirmed it
    // refuses the delete.
    void balanceLeavesThroughTheJournal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opening");
        QTest::newRow("stored value") << members::KindStored << u"120.50"_s;
        QTest::newRow("upgrade card") << members::KindUpgrade << u"30"_s;
        QTest::newRow("count card uses") << members::KindCount << u"5"_s;
        QTest::newRow("nothing left") << members::KindStored << u"0"_s;
        QTest::newRow("discount card") << members::KindDiscount << u"0"_s;
    }
    void balanceLeavesThroughTheJournal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, opening);
        const qint64 id = member(u"D1"_s, kind, opening);
        const Money left = Money::fromString(opening);
        QString e;
        QVERIFY(!members::DeleteMember(f.db(), id, left + M("1"), u"Admin"_s, &e));
        QCOMPARE(e, u"记录已被其他用户删除或修改"_s);
        QCOMPARE(balance(id), left);
        QVERIFY2(members::DeleteMember(f.db(), id, left, u"小李"_s, &e), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Card WHERE UserID = ?"_s, {id}).toInt(), 0);
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT COALESCE(SUM(Change), 0) FROM T_CardLedger WHERE UserID = ?"_s, {id})),
                 Money());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardLedger WHERE UserID = ? AND Kind = ? AND UserName = '小李'"_s,
                          {id, ledger::MemberDeleted})
                     .toInt(),
                 left.isZero() ? 0 : 1);
        QVERIFY(ledgerAgrees());
    }

    // The check sees a member deleted without its journal row.
    void checkSeesBalanceLeftWithoutRow()
    {
        const qint64 id = member(u"D2"_s, members::KindStored, u"80"_s);
        QVERIFY(f.exec(u"DELETE FROM T_Card WHERE UserID = ?"_s, {id}));
        const QList<ledger::Mismatch> bad = ledger::mismatches(f.db());
        QCOMPARE(bad.size(), 1);
        QVERIFY(bad[0].deleted);
        QCOMPARE(bad[0].cardCode, u"D2"_s);
        QCOMPARE(bad[0].journal, M("80"));
    }

    // The member's rows go by its key; a row that names another member stays even
    // when it carries the card number (left by an old card change), and a row from
    // before rows carried a member key goes by the number.
    void deleteGoesByKey()
    {
        const qint64 a = member(u"K1"_s, members::KindDiscount, u"0"_s);
        const qint64 b = member(u"K2"_s, members::KindDiscount, u"0"_s);
        const auto bill = [&](const QVariant &userId, const QString &code) {
            return f.exec(u"INSERT INTO T_CardCash (UserID, CashDate, CashMoney, BillCode, CardCode) VALUES (?, ?, 10, ?, 'K1')"_s,
                          {userId, QDate::currentDate(), code})
                   && f.exec(u"INSERT INTO T_CardCashDetail (BillCode, CardCode, CashMoney) VALUES (?, 'K1', 10)"_s, {code})
                   && f.exec(u"INSERT INTO T_DHRecord (UserID, CardCode, DHCent, DHNum, DHDate) VALUES (?, 'K1', 1, 1, ?)"_s,
                             {userId, QDate::currentDate()});
        };
        QVERIFY(bill(a, u"XF-A"_s));
        QVERIFY(bill(QVariant(QMetaType::fromType<qlonglong>()), u"XF-OLD"_s));
        QVERIFY(bill(b, u"XF-B"_s));
        QString e;
        QVERIFY2(members::DeleteMember(f.db(), a, Money(), u"Admin"_s, &e), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardCash"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT UserID FROM T_CardCash"_s).toLongLong(), b);
        QCOMPARE(f.scalar(u"SELECT BillCode FROM T_CardCashDetail"_s).toString(), u"XF-B"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_DHRecord"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT UserID FROM T_DHRecord"_s).toLongLong(), b);
        QVERIFY(ledgerAgrees());
    }

    // Another workstation works on the member while it is deleted: whichever comes
    // second sees what the first stored. Either the member is gone with every row of
    // it, under its old and its new card number, or it is refused and kept whole.
    void deleteMeetsAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("cash checkout") << members::KindDiscount << u"checkout"_s << true;
        QTest::newRow("card change") << members::KindStored << u"card change"_s << true;
        QTest::newRow("exchange") << members::KindStored << u"exchange"_s << true;
        // The balance the operator confirmed is no longer what would vanish.
        QTest::newRow("stored-value checkout") << members::KindStored << u"checkout"_s << false;
        QTest::newRow("renewal") << members::KindStored << u"renewal"_s << false;
    }
    void deleteMeetsAnotherWorkstation()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        QFETCH(bool, deleted);
        const QString opening = kind == members::KindDiscount ? u"0"_s : u"100"_s;
        const qint64 id = member(u"L1"_s, kind, opening);
        if (what == u"card change"_s)
            QVERIFY(ops::RenewCard(f.db(), {id, M("10"), u"Admin"_s})); // a top-up row to carry along
        const Money shown = balance(id);
        qint64 giftId = 0;
        QVERIFY(gifts::saveGift(f.db(), 0, {u"G1"_s, u"毛巾"_s, u"5"_s, u"10"_s, {}}, {}, &giftId));
        std::unique_ptr<Database> other = f.connectAgain();
        QVERIFY(other);

        // The other workstation is in the middle of its work on the member. The embedded
        // file lets one workstation write at a time: there the other's work is stored
        // before the delete starts, from a list read before it.
        const bool atOnce = DbFixture::postgres();
        if (atOnce)
            QVERIFY(other->beginTransaction());
        if (what == u"checkout"_s) {
            ops::BillDraft d;
            d.userId = id;
            d.cashDate = QDate::currentDate();
            d.ratioText = u"1"_s;
            d.recorder = d.operatorName = u"Other"_s;
            d.lines = {{u"G01"_s, u"洗发"_s, u"次"_s, 1, M("30"), 1}};
            QVERIFY(ops::StoreBill(*other, d));
        } else if (what == u"renewal"_s) {
            QVERIFY(ops::RenewCard(*other, {id, M("50"), u"Other"_s}));
        } else if (what == u"card change"_s) {
            QVERIFY(account::changeCardCode(*other, id, u"L2"_s, u"Other"_s));
        } else {
            QVERIFY(gifts::storeExchanges(*other, id, {{giftId, u"G1"_s, u"毛巾"_s, 5, 1, QDate::currentDate()}}));
        }

        std::atomic<bool> done{false};
        bool ok = false;
        QString error;
        const ConnectionSettings settings = f.settings();
        std::thread deleter([&] {
            Database db;
            if (db.open(settings, &error)) {
                ok = members::DeleteMember(db, id, shown, u"Admin"_s, &error);
                db.close();
            }
            done = true;
        });
        if (atOnce) {
            // The delete waits for the member's row until the other workstation is done.
            for (int i = 0; i < 30 && !done; ++i)
                QThread::msleep(10);
            QVERIFY2(other->commit(), qPrintable(other->lastError()));
        }
        deleter.join();

        QCOMPARE(ok, deleted);
        if (deleted)
            QCOMPARE(rowsOf(id, {u"L1"_s, u"L2"_s}), 0);
        else {
            QCOMPARE(error, u"记录已被其他用户删除或修改"_s);
            QVERIFY(rowsOf(id, {u"L1"_s}) > 1);
        }
        QVERIFY(ledgerAgrees());
    }
};

QTEST_GUILESS_MAIN(TstMemberDelete)
#include "tst_memberdelete.moc"
