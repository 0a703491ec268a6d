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
};

QTEST_GUILESS_MAIN(TstUniqueKeys)
#include "tst_uniquekeys.moc"
