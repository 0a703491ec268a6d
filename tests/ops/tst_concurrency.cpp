#include "DbFixture.h"
#include "data/DataSet.h"
#include "data/Ledger.h"
#include "data/RowWriter.h"
#include "ops/CardAccount.h"
#include "ops/GoodsRules.h"
#include "ops/MemberRules.h"
#include "ops/OpResult.h"

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Another workstation, in a thread of its own, that writes to the file and keeps its
// transaction open for `holdMs` before it commits.
class WriterElsewhere
{
public:
    WriterElsewhere(const ConnectionSettings &settings, int holdMs)
        : m_thread([this, settings, holdMs] {
              Database db;
              if (db.open(settings)) {
                  Transaction tx(db);
                  m_holding = tx.isActive() && db.exec(u"INSERT INTO Dict_Units (Name) VALUES ('别处')"_s, SqlArgs{});
                  m_started = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                  tx.commit();
              }
              m_started = true;
          })
    {
        while (!m_started)
            std::this_thread::yield();
    }
    ~WriterElsewhere() { m_thread.join(); }
    bool holding() const { return m_holding; }

private:
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_holding{false};
    std::thread m_thread;
};

} // namespace

// Two workstations on one database: each gets its own connection.
class TstConcurrency : public QObject
{
    Q_OBJECT
    DbFixture f;
    std::unique_ptr<Database> other;

    qint64 newMember(Database &db, const QString &code, const QString &kind, const QString &money)
    {
        members::NewMember m;
        m.columns = {{u"CardCode"_s, code}, {u"MemName"_s, u"张三"_s}, {u"tel"_s, u"111"_s}, {u"NewCard"_s, kind},
                     {u"Money"_s, db.money(Money::fromString(money))}};
        m.openingAmount = Money::fromString(money);
        m.recorder = u"Admin"_s;
        qint64 id = 0;
        QString e;
        if (!members::AddMember(db, m, &id, &e))
            qWarning("%s", qPrintable(e));
        return id;
    }
    QVariant cardValue(qint64 id, const QString &column)
    {
        return f.scalar(u"SELECT "_s + column + u" FROM T_Card WHERE UserID = ?"_s, {id});
    }
    bool ledgerAgrees()
    {
        QString e;
        return ledger::mismatches(f.db(), &e).isEmpty() && e.isEmpty();
    }

private slots:
    void init()
    {
        ORVALIS_INIT_DBFIXTURE(f);
        QString e;
        other = f.connectAgain(&e);
        QVERIFY2(other, qPrintable(e));
    }
    void cleanup()
    {
        other.reset();
        f.tearDown();
    }

    // One workstation edits a member's name and phone while another charges the
    // card: both changes survive and the balance agrees with its journal.
    void editAndChargeBothSurvive_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("member editor") << u"editor"_s;
        QTest::newRow("cached data set") << u"cached"_s;
        QTest::newRow("write-through data set") << u"direct"_s;
    }
    void editAndChargeBothSurvive()
    {
        QFETCH(QString, path);
        const qint64 id = newMember(f.db(), u"L1"_s, members::KindStored, u"100"_s);
        QVERIFY(id > 0);
        // Workstation 1 reads the member.
        QVariantMap asRead;
        QVERIFY(members::readMember(f.db(), id, &asRead));
        DataSet ds(&f.db());
        ds.setTable(u"T_Card"_s, u"UserID"_s);
        ds.setCachedUpdates(path == u"cached"_s);
        QVERIFY(ds.open(u"SELECT * FROM T_Card WHERE UserID = ?"_s, SqlArgs{id}));
        // Workstation 2 takes 30 off the balance.
        QVERIFY(account::charge(*other, id, Money::fromString(u"30"_s), u"XF-1"_s, u"Admin"_s));
        // Workstation 1 saves the name and the phone.
        if (path == u"editor"_s) {
            QString e;
            QVERIFY2(members::UpdateMember(f.db(), id, asRead, {{u"MemName"_s, u"李四"_s}, {u"tel"_s, u"222"_s}}, &e),
                     qPrintable(e));
        } else {
            QVERIFY(ds.edit());
            ds.setValue(u"MemName"_s, u"李四"_s);
            ds.setValue(u"tel"_s, u"222"_s);
            QVERIFY2(ds.post(), qPrintable(ds.lastError()));
            if (path == u"cached"_s)
                QVERIFY2(ds.applyUpdates(), qPrintable(ds.lastError()));
        }
        QCOMPARE(cardValue(id, u"MemName"_s).toString(), u"李四"_s);
        QCOMPARE(cardValue(id, u"tel"_s).toString(), u"222"_s);
        QCOMPARE(Money::fromVariant(cardValue(id, u"Money"_s)), Money::fromString(u"70"_s));
        QVERIFY(ledgerAgrees());
    }

    // The same field changed, or the member deleted, by the other workstation since
    // the editor read it: the save says so and writes nothing.
    void memberEditorConflicts_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("phone changed") << u"UPDATE T_Card SET tel = '999' WHERE UserID = ?"_s;
        QTest::newRow("member deleted") << u"DELETE FROM T_Card WHERE UserID = ?"_s;
    }
    void memberEditorConflicts()
    {
        QFETCH(QString, meanwhile);
        const qint64 id = newMember(f.db(), u"C1"_s, members::KindDiscount, u"0"_s);
        QVariantMap asRead;
        QVERIFY(members::readMember(f.db(), id, &asRead));
        QVERIFY(other->exec(meanwhile, SqlArgs{id}));
        QString e;
        QVERIFY(!members::UpdateMember(f.db(), id, asRead, {{u"MemName"_s, u"王五"_s}, {u"tel"_s, u"222"_s}}, &e));
        QCOMPARE(e, u"记录已被其他用户删除或修改"_s);
        QVERIFY(cardValue(id, u"MemName"_s).toString() != u"王五"_s);
        QVERIFY(!f.db().inTransaction());
        // Saving with nothing changed still notices a deleted member.
        if (meanwhile.startsWith(u"DELETE"_s)) {
            QVERIFY(!members::UpdateMember(f.db(), id, asRead, {{u"MemName"_s, u"张三"_s}}, &e));
            QCOMPARE(e, u"记录已被其他用户删除或修改"_s);
        }
    }

    // Two workstations register the same card number: the second is refused, and
    // each new member's journal row carries its own UserID (from RETURNING).
    void sameCardNumberTwice()
    {
        const qint64 first = newMember(f.db(), u"D1"_s, members::KindStored, u"50"_s);
        QVERIFY(first > 0);
        members::NewMember m;
        m.columns = {{u"CardCode"_s, u" d1 "_s}, {u"MemName"_s, u"重复"_s}, {u"NewCard"_s, members::KindStored},
                     {u"Money"_s, other->money(Money::fromString(u"20"_s))}};
        m.openingAmount = Money::fromString(u"20"_s);
        qint64 id = 0;
        QString e;
        QVERIFY(!members::AddMember(*other, m, &id, &e));
        QVERIFY2(e.contains(u"已经存在"_s), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Card"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Money"_s).toInt(), 1);
        // The database itself refuses a second row with the number, whatever writes it.
        QVERIFY(!other->exec(u"INSERT INTO T_Card (CardCode) VALUES ('D1')"_s));
        const qint64 second = newMember(*other, u"D2"_s, members::KindStored, u"20"_s);
        QVERIFY(second > first);
        QCOMPARE(f.scalar(u"SELECT UserID FROM T_CardLedger WHERE CardCode = 'D2'"_s).toLongLong(), second);
        QVERIFY(ledgerAgrees());
    }

    void goodsEditorConflicts()
    {
        goods::GoodsFields g;
        g.code = u"G1"_s;
        g.name = u"矿泉水"_s;
        g.salePrice = u"2"_s;
        g.inPrice = u"1"_s;
        qint64 id = 0;
        QString e;
        QVERIFY2(goods::saveGoods(f.db(), 0, g, {}, &id, &e), qPrintable(e));
        QVERIFY(id > 0);
        goods::GoodsFields asRead;
        QVERIFY(goods::readGoods(f.db(), id, &asRead, &e));
        // The other workstation changes the price; this one the name: both survive.
        QVERIFY(other->exec(u"UPDATE T_Goods SET SalePrice = 3 WHERE GoodsID = ?"_s, SqlArgs{id}));
        goods::GoodsFields edited = asRead;
        edited.name = u"纯净水"_s;
        QVERIFY2(goods::saveGoods(f.db(), id, edited, asRead, nullptr, &e), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT GoodsName FROM T_Goods WHERE GoodsID = ?"_s, {id}).toString(), u"纯净水"_s);
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT SalePrice FROM T_Goods WHERE GoodsID = ?"_s, {id})),
                 Money::fromString(u"3"_s));
        // Both change the price: the later save says so and writes nothing.
        QVERIFY(goods::readGoods(f.db(), id, &asRead, &e));
        QVERIFY(other->exec(u"UPDATE T_Goods SET SalePrice = 4 WHERE GoodsID = ?"_s, SqlArgs{id}));
        edited = asRead;
        edited.salePrice = u"5"_s;
        edited.remark = u"备注"_s;
        QVERIFY(!goods::saveGoods(f.db(), id, edited, asRead, nullptr, &e));
        QCOMPARE(e, rows::ChangedMeanwhile);
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT SalePrice FROM T_Goods WHERE GoodsID = ?"_s, {id})),
                 Money::fromString(u"4"_s));
        QVERIFY(f.scalar(u"SELECT Remark FROM T_Goods WHERE GoodsID = ?"_s, {id}).toString().isEmpty());
        // Deleted meanwhile.
        QVERIFY(other->exec(u"DELETE FROM T_Goods WHERE GoodsID = ?"_s, SqlArgs{id}));
        QVERIFY(!goods::saveGoods(f.db(), id, edited, asRead, nullptr, &e));
        QCOMPARE(e, rows::ChangedMeanwhile);
        // A code another item holds is refused, by the check and by the unique key.
        QVERIFY(goods::saveGoods(f.db(), 0, g, {}, &id, &e));
        goods::GoodsFields same = g;
        same.code = u" g1 "_s;
        QVERIFY(!goods::saveGoods(*other, 0, same, {}, nullptr, &e));
        QCOMPARE(e, u"商品编码有重复,请换一个名称!"_s);
        QVERIFY(!other->exec(u"INSERT INTO T_Goods (GoodsCode) VALUES ('G1')"_s));
    }

    // Two workstations on one SQLite file: while one writes, the other's operation,
    // which reads before it writes as most do, waits for its turn instead of failing at
    // once, and is told to show that it waits. Held past the wait, it fails with the
    // reason in Chinese and writes nothing.
    void writeWaitsForAnotherWorkstation_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("stored");
        QTest::newRow("its turn comes") << 400 << Database::DefaultLockWaitMs << true;
        QTest::newRow("held past the wait") << 1500 << 300 << false;
    }
    void writeWaitsForAnotherWorkstation()
    {
        if (DbFixture::postgres())
            QSKIP("the server orders the workstations' writes itself");
        QFETCH(int, holdMs);
        QFETCH(int, waitMs);
        QFETCH(bool, stored);
        other.reset();
        QList<bool> told;
        f.db().setLockWaitNotice([&told](bool waiting) { told << waiting; });
        f.db().setLockWaitMs(waitMs);
        auto countUnits = [this] { return f.scalar(u"SELECT COUNT(*) FROM Dict_Units WHERE Name = '这里'"_s).toInt(); };
        OpResult r;
        {
            WriterElsewhere writer(f.settings(), holdMs);
            QVERIFY(writer.holding());
            r = ops::inTransaction(f.db(), [this]() -> OpResult {
                bool ok = false;
                QString e;
                f.db().scalar(u"SELECT COUNT(*) FROM Dict_Units"_s, SqlArgs{}, &ok, &e);
                if (!ok || !f.db().exec(u"INSERT INTO Dict_Units (Name) VALUES ('这里')"_s, SqlArgs{}, &e))
                    return ops::dbFailure(e);
                return OpResult::done();
            });
        }
        QCOMPARE(told, (QList<bool>{true, false}));
        QVERIFY(!f.db().inTransaction());
        if (stored) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(countUnits(), 1);
        } else {
            QCOMPARE(r.error, Database::busyMessage());
            QVERIFY(f.db().lastErrorIsBusy());
            QCOMPARE(countUnits(), 0);
        }
        // The other workstation's row is there either way, and this one works on.
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Dict_Units WHERE Name = '别处'"_s).toInt(), 1);
        QVERIFY(f.exec(u"INSERT INTO Dict_Units (Name) VALUES ('之后')"_s));
        f.db().setLockWaitNotice({});
    }
};

QTEST_GUILESS_MAIN(TstConcurrency)
#include "tst_concurrency.moc"
