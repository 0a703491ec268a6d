#include "DbFixture.h"
#include "data/SchemaInstaller.h"

using namespace Qt::StringLiterals;

// Card numbers and goods codes are unique keys; a database that already holds
// duplicates keeps every row and is told which numbers are held twice.
class TstUniqueKeys : public QObject
{
    Q_OBJECT
    DbFixture f;

    // The database as an older version left it: no unique keys, version 1.
    void makeOld()
    {
        QVERIFY(f.exec(u"DROP INDEX UX_Card_CardCode"_s));
        QVERIFY(f.exec(u"DROP INDEX UX_Goods_GoodsCode"_s));
        QVERIFY(f.exec(u"UPDATE T_SchemaVersion SET Version = 1"_s));
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void freshDatabaseRefusesDuplicates_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::newRow("card number") << u"INSERT INTO T_Card (CardCode) VALUES (?)"_s;
        QTest::newRow("goods code") << u"INSERT INTO T_Goods (GoodsCode) VALUES (?)"_s;
        QTest::newRow("member group") << u"INSERT INTO Mem_Category (code, name) VALUES (?, 'x')"_s;
        QTest::newRow("goods category") << u"INSERT INTO Goods_Category (code, name) VALUES (?, 'x')"_s;
    }
    void freshDatabaseRefusesDuplicates()
    {
        QFETCH(QString, insert);
        QVERIFY(f.exec(insert, {u"K001"_s}));
        QString e;
        QVERIFY(!f.db().exec(insert, SqlArgs{u"k001"_s}, &e)); // compared without case
        QVERIFY(!e.isEmpty());
        QVERIFY(f.exec(insert, {u"K002"_s}));
    }

    void upgradeReportsDuplicatesAndKeepsThem()
    {
        makeOld();
        for (const char *code : {"A1", "a1", "B2", "C3", "C3", "C3"})
            QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES (?, ?)"_s,
                           {QString::fromLatin1(code), u"会员"_s}));
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode) VALUES ('G1')"_s));
        QString e;
        QVERIFY2(schema::upgrade(f.db(), &e), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT Version FROM T_SchemaVersion"_s).toInt(), schema::currentVersion());
        const QStringList dup = schema::ensureUniqueKeys(f.db(), &e);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QCOMPARE(dup.size(), 2);
        QVERIFY(dup[0].startsWith(u"会员卡号 A1 (2 条)"_s, Qt::CaseInsensitive));
        QCOMPARE(dup[1], u"会员卡号 C3 (3 条)"_s);
        // Nothing dropped; the goods key, free of duplicates, is in place.
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Card"_s).toInt(), 6);
        QVERIFY(!f.db().exec(u"INSERT INTO T_Goods (GoodsCode) VALUES ('g1')"_s));
        // Once the operator has resolved them, the next connection makes the key.
        QVERIFY(f.exec(u"UPDATE T_Card SET CardCode = CardCode || '-' || CAST(UserID AS VARCHAR(10)) "
                       u"WHERE CardCode IN ('a1', 'C3')"_s));
        QVERIFY(schema::ensureUniqueKeys(f.db(), &e).isEmpty());
        QVERIFY(e.isEmpty());
        QVERIFY(!f.db().exec(u"INSERT INTO T_Card (CardCode) VALUES ('B2')"_s));
    }

    // Category codes are the key of their trees. A database of version 4 guarded them
    // with a plain index only; its duplicates are reported, never dropped, and the key
    // follows once they are resolved.
    void categoryCodesBecomeUniqueDuplicatesReported()
    {
        QVERIFY(f.exec(u"DROP INDEX UX_MemCategory_code"_s));
        QVERIFY(f.exec(u"DROP INDEX UX_GoodsCategory_code"_s));
        QVERIFY(f.exec(u"CREATE INDEX IX_MemCategory_code ON Mem_Category (code)"_s));
        QVERIFY(f.exec(u"CREATE INDEX IX_GoodsCategory_code ON Goods_Category (code)"_s));
        QVERIFY(f.exec(u"UPDATE T_SchemaVersion SET Version = 4"_s));
        QVERIFY(f.exec(u"DELETE FROM Goods_Category"_s));
        for (const auto &[code, name] : {std::pair{u"01"_s, u"饮料"_s}, std::pair{u"01"_s, u"酒水"_s},
                                         std::pair{u"02"_s, u"食品"_s}})
            QVERIFY(f.exec(u"INSERT INTO Goods_Category (code, name) VALUES (?, ?)"_s, {code, name}));

        QString e;
        QVERIFY2(schema::upgrade(f.db(), &e), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT Version FROM T_SchemaVersion"_s).toInt(), schema::currentVersion());
        QCOMPARE(schema::ensureUniqueKeys(f.db(), &e), QStringList{u"商品分类编码 01 (2 条)"_s});
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Goods_Category"_s).toInt(), 3); // nothing dropped
        // The member groups had none: their key is in place already.
        QVERIFY(!f.db().exec(u"INSERT INTO Mem_Category (code, name) VALUES ('99', 'a'), ('99', 'b')"_s));

        QVERIFY(f.exec(u"UPDATE Goods_Category SET code = '03' WHERE name = '酒水'"_s));
        QVERIFY(schema::ensureUniqueKeys(f.db(), &e).isEmpty());
        // Two workstations can no longer store one code.
        QVERIFY(!f.db().exec(u"INSERT INTO Goods_Category (code, name) VALUES ('02', '又一个')"_s));
    }
};

QTEST_GUILESS_MAIN(TstUniqueKeys)
#include "tst_uniquekeys.moc"
