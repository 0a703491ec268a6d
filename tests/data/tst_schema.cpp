/*
 * Checks the schema installer on both backends. It covers how a script is split into statements,
 * the tables, views and column order each backend installs, and that reconnecting to a database
 * that already holds data upgrades it in place. It also checks the text sizes declared for
 * columns. The shape test always runs on SQLite, and on PostgreSQL only when ORVALIS_TEST_PG names
 * a server, in a database it creates and drops itself.
 */
#include "TestDb.h"
#include "data/ColumnSizes.h"
#include "data/SchemaInstaller.h"

using namespace Qt::StringLiterals;

// Both backends ship the same tables and views with the same columns in the same order:
// windows read some tables by column position.
class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void statementsSplitAtLineEnds();
    void backendsHaveTheSameShape();
    void installedDatabaseIsUpgradedNotReinstalled();
    void declaredTextSizes_data();
    void declaredTextSizes();
};

void TestSchema::statementsSplitAtLineEnds()
{
    // The semicolon in the comment line and the one inside the quoted string must not end a
    // statement, so the text yields two statements: the table and the view, still holding 'a;b'.
    const QStringList s = schema::splitStatements(
        u"-- comment;\nCREATE TABLE a (x int);\nCREATE VIEW v AS\n  SELECT 'a;b' AS t\n  FROM a;\n\n"_s);
    QCOMPARE(s.size(), 2);
    QVERIFY(s[1].contains(u"'a;b'"_s));
}

// Returns an empty list when the connection or the install fails, with the reason left in error;
// the caller tests for emptiness only.
static QStringList shapeOf(const ConnectionSettings &settings, QString *error)
{
    Database db;
    if (!db.open(settings, error) || !schema::install(db, error))
        return {};
    return schema::describe(db);
}

void TestSchema::backendsHaveTheSameShape()
{
    QTemporaryDir dir;
    ConnectionSettings lite;
    lite.driver = u"sqlite"_s;
    lite.database = dir.filePath(u"shape.db"_s);
    QString error;
    const QStringList liteShape = shapeOf(lite, &error);
    QVERIFY2(!liteShape.isEmpty(), qPrintable(error));
    // filter must find exactly one line per expected table: its name in lower case, a colon, then
    // its columns in order.
    QVERIFY(liteShape.filter(u"t_card: userid, cardcode, memname"_s).size() == 1);
    QVERIFY(liteShape.filter(u"admin: userid, username"_s).size() == 1);
    for (const QString &t : {u"s_cash"_s, u"s_dhrecord"_s, u"v_temp_memcount"_s, u"t_cardledger"_s, u"t_schemaversion"_s})
        QVERIFY2(!liteShape.filter(QRegularExpression(u"^"_s + t + u":"_s)).isEmpty(), qPrintable(t));

    if (!TestDb::pgAvailable())
        QSKIP("ORVALIS_TEST_PG does not name a PostgreSQL server");
    const ConnectionSettings admin = ConnectionSettings::fromPgConnectionText(qEnvironmentVariable("ORVALIS_TEST_PG"));
    // The process id in the name keeps runs on one server apart; a database of that name is
    // dropped before it is created.
    const QString name = u"orvalis_shape_"_s + QString::number(QCoreApplication::applicationPid());
    {
        Database a;
        QVERIFY(a.open(admin, &error));
        a.exec(u"DROP DATABASE IF EXISTS "_s + name);
        QVERIFY2(a.exec(u"CREATE DATABASE "_s + name, SqlParams{}, &error), qPrintable(error));
    }
    ConnectionSettings pg = admin;
    pg.database = name;
    const QStringList pgShape = shapeOf(pg, &error);
    {
        // Dropped before any check, so a failing QVERIFY, which returns at once, leaves no
        // database behind; WITH (FORCE) also ends sessions still open on it.
        Database a;
        a.open(admin);
        a.exec(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s);
    }
    QVERIFY2(!pgShape.isEmpty(), qPrintable(error));
    // The lists are compared entry by entry, so a column in another position fails here even when
    // the set of columns is the same.
    QCOMPARE(pgShape, liteShape);
}

void TestSchema::installedDatabaseIsUpgradedNotReinstalled()
{
    TestDb tdb;
    QString error;
    QVERIFY2(tdb.setUp(&error), qPrintable(error));
    // The row is written before the second connection: a reinstall that recreated T_Card would
    // leave a count of 0.
    QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('K1', 'keep')"_s));
    TFrm_Data again;
    QVERIFY2(again.connectWith(tdb.settings(), &error), qPrintable(error));
    QCOMPARE(again.ADOConnection1.scalar(u"select count(*) from T_Card"_s).toInt(), 1);
    QCOMPARE(again.ADOConnection1.scalar(u"select Version from T_SchemaVersion"_s).toInt(), schema::currentVersion());
}

void TestSchema::declaredTextSizes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("size");
    QTest::newRow("member name") << u"T_Card"_s << u"MemName"_s << 30;
    QTest::newRow("any case") << u"t_card"_s << u"cardcode"_s << 20;
    QTest::newRow("goods name") << u"T_Goods"_s << u"GoodsName"_s << 50;
    QTest::newRow("category code") << u"Mem_Category"_s << u"code"_s << 12;
    QTest::newRow("operator") << u"Admin"_s << u"UserName"_s << 20;
    // A text column with no declared size, a number column and an unknown table all give 0.
    QTest::newRow("text without size") << u"T_Card"_s << u"Pic"_s << 0;
    QTest::newRow("number") << u"T_Card"_s << u"Discount"_s << 0;
    QTest::newRow("unknown") << u"Nope"_s << u"x"_s << 0;
}

// Text boxes are limited to these sizes on both backends (citext declares none).
void TestSchema::declaredTextSizes()
{
    // Registers the db resource for this test executable before textSize is called.
    Q_INIT_RESOURCE(db);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, size);
    QCOMPARE(columns::textSize(table, column), size);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
