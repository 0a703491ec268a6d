#include "DbFixture.h"
#include "data/SchemaInstaller.h"

#include <QSqlQuery>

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

    // Codes are looked up as lower(trim(code)) so blanks and case never make another
    // code; that look-up reads its own index, not the whole table (a card read at the
    // till, every row of an import).
    void codeLookUpsReadTheirIndex_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("index");
        QTest::newRow("card number") << u"T_Card"_s << u"CardCode"_s << u"IX_Card_CodeKey"_s;
        QTest::newRow("goods code") << u"T_Goods"_s << u"GoodsCode"_s << u"IX_Goods_CodeKey"_s;
    }
    void codeLookUpsReadTheirIndex()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, index);
        QVERIFY(f.db().beginTransaction());
        for (int i = 0; i < 3000; ++i)
            QVERIFY(f.exec(u"insert into "_s + table + u" ("_s + column + u") values (?)"_s,
                           {u"K%1"_s.arg(i, 5, 10, QChar(u'0'))}));
        QVERIFY(f.db().commit());
        QString e;
        QVERIFY2(schema::analyze(f.db(), {table}, &e), qPrintable(e));
        const QString lookUp = u"select count(*) from "_s + table + u" where lower(trim("_s + column + u")) = lower(?)"_s;
        QSqlQuery q;
        // The value is written into the plan's statement: PostgreSQL cannot prepare EXPLAIN.
        QString constant = lookUp;
        constant.replace(u"lower(?)"_s, u"lower('k00042')"_s);
        QVERIFY2(f.db().query(q, (f.db().isSQLite() ? u"explain query plan "_s : u"explain "_s) + constant,
                              SqlParams{}, &e),
                 qPrintable(e));
        QStringList plan;
        while (q.next())
            plan << q.value(f.db().isSQLite() ? 3 : 0).toString();
        QVERIFY2(plan.join(u'\n').contains(index, Qt::CaseInsensitive), qPrintable(plan.join(u'\n')));
        QCOMPARE(f.scalar(lookUp, {u"k00042"_s}).toInt(), 1);
    }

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
