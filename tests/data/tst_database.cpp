#include "TestDb.h"
#include "data/SchemaInstaller.h"

#include <QUuid>
#include <limits>

using namespace Qt::StringLiterals;

// The connection's own guards: control characters never reach a column, a
// PostgreSQL connection that broke is opened again (or the transaction fails
// cleanly), and another program's database is never changed.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { tdb.tearDown(); }
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void lineBreaksAndTabsAreText();
    void notFiniteNumbersAreRefused_data();
    void notFiniteNumbersAreRefused();
    void brokenConnectionIsOpenedAgain();
    void brokenConnectionFailsTheTransaction();
    void anotherProgramsDatabaseIsNotChanged();

private:
    void terminateBackend();
    TestDb tdb;
};

void TestDatabase::init() { ORVALIS_INIT_DB(tdb); }

void TestDatabase::controlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("NUL") << QString(u"张\0三"_s);
    QTest::newRow("NUL at the end") << QString(u"A01\0"_s);
    QTest::newRow("escape") << u"A\x1b[2J"_s;
    QTest::newRow("bell") << u"\x07"_s;
    QTest::newRow("form feed") << u"a\x0c b"_s;
}

void TestDatabase::controlCharactersAreRefused()
{
    QFETCH(QString, text);
    Database &db = tdb.db();
    QString error;
    QVERIFY(!db.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES (?, ?)"_s, SqlArgs{u"C1"_s, text}, &error));
    QCOMPARE(error, Database::controlCharsMessage());
    QVERIFY(!db.exec(u"UPDATE T_Card SET MemName = :n"_s, SqlParams{{u"n"_s, text}}, &error));
    QCOMPARE(error, Database::controlCharsMessage());
    // Through a data set, as the windows write.
    DataSet *card = tdb.data()->Qry_Card;
    QVERIFY(card->open(u"select * from T_Card where 1=0"_s));
    card->append();
    card->setValue(u"CardCode"_s, u"C2"_s);
    card->setValue(u"MemName"_s, text);
    QVERIFY(!card->post());
    QVERIFY2(card->lastError().contains(Database::controlCharsMessage()), qPrintable(card->lastError()));
    card->cancel();
    QCOMPARE(tdb.scalar(u"select count(*) from T_Card"_s).toInt(), 0);
    // The connection is still fine afterwards.
    QVERIFY(db.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES (?, ?)"_s, SqlArgs{u"C3"_s, u"李四"_s}));
}

void TestDatabase::lineBreaksAndTabsAreText()
{
    const QString memo = u"第一行\r\n第二行\t完"_s;
    QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, memo) VALUES (?, ?)"_s, {u"C1"_s, memo}));
    QCOMPARE(tdb.scalar(u"select memo from T_Card where CardCode = ?"_s, {u"C1"_s}).toString(), memo);
}

// A number that is not finite, and an amount beyond what Money holds, is never
// stored: SQLite kept NaN as NULL, PostgreSQL took it into a double column and
// refused it raw in a numeric one.
void TestDatabase::notFiniteNumbersAreRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("column");
    QTest::newRow("NaN discount") << u"nan"_s << u"Discount"_s;
    QTest::newRow("inf points") << u"inf"_s << u"StartCent"_s;
    QTest::newRow("-inf points") << u"-inf"_s << u"StartCent"_s;
    QTest::newRow("amount past Money") << u"past"_s << u"Money"_s;
    QTest::newRow("amount from an overflowing product") << u"product"_s << u"CashMoney"_s;
}

void TestDatabase::notFiniteNumbersAreRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, column);
    Database &db = tdb.db();
    const QHash<QString, QVariant> values = {
        {u"nan"_s, QVariant(std::numeric_limits<double>::quiet_NaN())},
        {u"inf"_s, QVariant(std::numeric_limits<double>::infinity())},
        {u"-inf"_s, QVariant(-std::numeric_limits<double>::infinity())},
        {u"past"_s, db.money(Money::max() + Money::fromUnits(1))},
        {u"product"_s, db.money(Money::fromString(u"10"_s).times(1e308))}};
    const QVariant value = values.value(what);
    QString error;
    QVERIFY(!db.exec(u"INSERT INTO T_Card (CardCode, "_s + column + u") VALUES (?, ?)"_s, SqlArgs{u"C1"_s, value},
                     &error));
    QCOMPARE(error, Database::notFiniteMessage());
    QVERIFY(!db.exec(u"UPDATE T_Card SET "_s + column + u" = :v"_s, SqlParams{{u"v"_s, value}}, &error));
    QCOMPARE(error, Database::notFiniteMessage());
    QVariantList row;
    QVERIFY(!db.fetchRow(u"INSERT INTO T_Card (CardCode, "_s + column + u") VALUES (?, ?) RETURNING UserID"_s,
                         SqlArgs{u"C2"_s, value}, &row, &error));
    QCOMPARE(error, Database::notFiniteMessage());
    QCOMPARE(tdb.scalar(u"select count(*) from T_Card"_s).toInt(), 0);
    // A null number is no number, and is stored as NULL.
    QVERIFY(db.exec(u"INSERT INTO T_Card (CardCode, Discount) VALUES (?, ?)"_s,
                    SqlArgs{u"C3"_s, QVariant(QMetaType::fromType<double>())}, &error));
    QVERIFY(tdb.scalar(u"select Discount from T_Card where CardCode = 'C3'"_s).isNull());
}

// Ends this connection's server process from another connection, as a server
// restart or an administrator would.
void TestDatabase::terminateBackend()
{
    const qint64 pid = tdb.scalar(u"select pg_backend_pid()"_s).toLongLong();
    QVERIFY(pid > 0);
    Database admin;
    QVERIFY(admin.open(tdb.settings()));
    QVERIFY(admin.scalar(u"select pg_terminate_backend(?)"_s, SqlArgs{pid}).toBool());
    // The server ends the process shortly after it answers.
    for (int i = 0; i < 100; ++i) {
        if (!admin.scalar(u"select count(*) from pg_stat_activity where pid = ?"_s, SqlArgs{pid}).toBool())
            return;
        QTest::qWait(20);
    }
    QFAIL("the server process did not end");
}

void TestDatabase::brokenConnectionIsOpenedAgain()
{
    if (!TestDb::postgres())
        QSKIP("an embedded database has no server connection to lose");
    Database &db = tdb.db();
    QStringList notices;
    db.setReconnectNotice([&](const QString &t) { notices << t; });
    terminateBackend();
    // A read runs again on the new connection, and the operator is told.
    bool ok = false;
    QString error;
    QCOMPARE(db.scalar(u"select count(*) from T_Card"_s, SqlParams{}, &ok, &error).toInt(), 0);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().contains(u"已重新连接"_s));
    // A write is not repeated (it may have run before the break): the operator is asked to do it again.
    terminateBackend();
    QVERIFY(!db.exec(u"INSERT INTO T_Card (CardCode) VALUES ('W1')"_s, SqlParams{}, &error));
    QVERIFY2(error.contains(u"已重新连接"_s) && error.contains(u"请再做一次"_s), qPrintable(error));
    QVERIFY(db.exec(u"INSERT INTO T_Card (CardCode) VALUES ('W1')"_s));
    QCOMPARE(tdb.scalar(u"select count(*) from T_Card"_s).toInt(), 1);
    // A transaction begun on a broken connection begins on a new one.
    terminateBackend();
    {
        Transaction tx(db);
        QVERIFY(tx.isActive());
        QVERIFY(db.exec(u"INSERT INTO T_Card (CardCode) VALUES ('W2')"_s));
        QVERIFY(tx.commit());
    }
    QCOMPARE(tdb.scalar(u"select count(*) from T_Card"_s).toInt(), 2);
}

void TestDatabase::brokenConnectionFailsTheTransaction()
{
    if (!TestDb::postgres())
        QSKIP("an embedded database has no server connection to lose");
    Database &db = tdb.db();
    QStringList notices;
    db.setReconnectNotice([&](const QString &t) { notices << t; });
    {
        Transaction tx(db);
        QVERIFY(db.exec(u"INSERT INTO T_Card (CardCode) VALUES ('T1')"_s));
        terminateBackend();
        QString error;
        QVERIFY(!db.exec(u"INSERT INTO T_Card (CardCode) VALUES ('T2')"_s, SqlParams{}, &error));
        QVERIFY2(error.contains(u"连接已中断"_s) && error.contains(u"什么也没有保存"_s), qPrintable(error));
        QVERIFY(notices.isEmpty()); // nothing was opened again inside the transaction
        QVERIFY(!tx.commit());
    }
    QVERIFY(!db.inTransaction());
    // The next statement works on a new connection, and nothing of the transaction is there.
    QCOMPARE(tdb.scalar(u"select count(*) from T_Card"_s).toInt(), 0);
    QCOMPARE(notices.size(), 1);
}

void TestDatabase::anotherProgramsDatabaseIsNotChanged()
{
    ConnectionSettings s = tdb.settings();
    QString adminDb;
    if (TestDb::postgres()) {
        adminDb = u"orvalis_foreign_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Database admin;
        QVERIFY(admin.open(ConnectionSettings::fromPgConnectionText(qEnvironmentVariable("ORVALIS_TEST_PG"))));
        QVERIFY(admin.exec(u"CREATE DATABASE "_s + adminDb));
        s.database = adminDb;
    } else {
        s.database = tdb.home() + u"/other-program.db"_s;
    }
    {
        Database other;
        QVERIFY(other.open(s));
        QVERIFY(other.exec(u"CREATE TABLE customers (id integer primary key, name varchar(40))"_s));
        QVERIFY(other.exec(u"INSERT INTO customers (id, name) VALUES (1, 'x')"_s));
    }
    TFrm_Data data;
    QString error;
    QVERIFY(!data.connectWith(s, &error, true));
    QCOMPARE(data.connectProblem().kind, startup::Problem::Kind::NotOrvalis);
    QVERIFY2(error.contains(u"不是本系统的数据库"_s), qPrintable(error));
    {
        Database other;
        QVERIFY(other.open(s));
        QCOMPARE(schema::describe(other), QStringList{u"customers: id, name"_s});
    }
    if (!adminDb.isEmpty()) {
        Database admin;
        QVERIFY(admin.open(ConnectionSettings::fromPgConnectionText(qEnvironmentVariable("ORVALIS_TEST_PG"))));
        admin.exec(u"DROP DATABASE IF EXISTS "_s + adminDb + u" WITH (FORCE)"_s);
    }
}

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
