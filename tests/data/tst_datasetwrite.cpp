/*
 * Checks how DataSet reads columns whose type the database does not declare, and how it writes
 * edited rows back. Before each test, init() builds T_TestValues with four rows and a view
 * V_TestValues of expressions over it; the fixture's T_Card is used as well, and cleanup() tears
 * the fixture down. Writing tests name the table and key with setTable, then run edit, setValue
 * and post, adding applyUpdates when cached updates are on. A second connection from connectAgain
 * changes the same row between the read and the post.
 */
#include "DbFixture.h"
#include "data/DataSet.h"
#include "data/RowWriter.h"

using namespace Qt::StringLiterals;

// How a data set reads values without a declared type, and what it writes.
class TstDataSetWrite : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Inserts a card with the given code and balance, then finds its generated UserID by looking
    // up the code, so codes must be unique within one test. The name is stored as 会员 followed by
    // the code, which later tests compare against to prove a name was not overwritten.
    qint64 addMember(const QString &code, double money)
    {
        f.exec(u"INSERT INTO T_Card (CardCode, MemName, tel, Money) VALUES (?, ?, ?, ?)"_s,
               {code, QString(u"会员"_s + code), u"111"_s, money});
        return f.scalar(u"SELECT UserID FROM T_Card WHERE CardCode = ?"_s, {code}).toLongLong();
    }

private slots:
    void init()
    {
        ORVALIS_INIT_DBFIXTURE(f);
        // The key type depends on the backend, but both accept the explicit IDs inserted below, so
        // the rows are numbered 1 to 4 either way.
        const QString key = f.db().isSQLite() ? u"INTEGER PRIMARY KEY"_s : u"SERIAL PRIMARY KEY"_s;
        QVERIFY(f.exec(u"CREATE TABLE T_TestValues (ID "_s + key
                       + u", Amount NUMERIC(19,4), Points DOUBLE PRECISION, Label VARCHAR(20))"_s));
        // Every view column is an expression, so no declared type comes with it. Mixed yields
        // integer 200 for ID 1 and 200.5 for the rest, which is exactly the case where a type
        // guessed from the first row would cut every later value to 200.
        QVERIFY(f.exec(u"CREATE VIEW V_TestValues AS SELECT ID, Amount * 1 AS AmountExpr, Points + 0 AS PointsExpr, "
                       u"CASE WHEN ID = 1 THEN 200 ELSE 200.5 END AS Mixed, Label || '' AS LabelExpr FROM T_TestValues"_s));
        // Row 4 holds 0.2 in Amount but 0.25 in Points, so the two sum cases below expect
        // different second totals.
        const QList<QVariantList> rows = {{1, 200, 200, u"007"_s}, {2, 200.5, 200.5, u"a"_s},
                                          {3, 0.1, 0.1, u"b"_s},    {4, 0.2, 0.25, u"c"_s}};
        for (const QVariantList &r : rows)
            QVERIFY(f.exec(u"INSERT INTO T_TestValues (ID, Amount, Points, Label) VALUES (?, ?, ?, ?)"_s, r));
    }
    void cleanup() { f.tearDown(); }

    // A view's expression column and sum(...) carry no declared type: 200 in the
    // first row must not make a later 200.5 come back as 200.
    void expressionColumnsExact_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("money expression") << u"SELECT AmountExpr FROM V_TestValues ORDER BY ID"_s << u"AmountExpr"_s
                                          << QStringList{u"200"_s, u"200.5"_s, u"0.1"_s, u"0.2"_s};
        QTest::newRow("points expression") << u"SELECT PointsExpr FROM V_TestValues ORDER BY ID"_s << u"PointsExpr"_s
                                           << QStringList{u"200"_s, u"200.5"_s, u"0.1"_s, u"0.25"_s};
        QTest::newRow("integer then fraction") << u"SELECT Mixed FROM V_TestValues ORDER BY ID"_s << u"Mixed"_s
                                               << QStringList{u"200"_s, u"200.5"_s, u"200.5"_s, u"200.5"_s};
        // ID / 3 is integer division, so IDs 1 and 2 form group 0 (200 + 200.5 = 400.5) and IDs 3
        // and 4 form group 1 (0.1 + 0.2 = 0.3 for Amount, 0.1 + 0.25 = 0.35 for Points).
        QTest::newRow("money sums") << u"SELECT SUM(Amount) AS S FROM T_TestValues GROUP BY ID / 3 ORDER BY ID / 3"_s
                                    << u"S"_s << QStringList{u"400.5"_s, u"0.3"_s};
        QTest::newRow("points sums") << u"SELECT SUM(Points) AS S FROM T_TestValues GROUP BY ID / 3 ORDER BY ID / 3"_s
                                     << u"S"_s << QStringList{u"400.5"_s, u"0.35"_s};
    }
    // Each row is checked twice: once through the typed money accessor, and once through the raw
    // QVariant converted via double. Both paths must carry the fraction.
    void expressionColumnsExact()
    {
        QFETCH(QString, sql);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        DataSet ds(&f.db());
        QVERIFY2(ds.open(sql), qPrintable(ds.lastError()));
        QCOMPARE(ds.rowCount(), expected.size());
        for (int r = 0; r < ds.rowCount(); ++r) {
            // Expected texts are parsed by Money::fromString, so 0.1 and 0.3 compare exactly
            // instead of as inexact doubles.
            const Money want = Money::fromString(expected[r]);
            QCOMPARE(ds.money(r, column), want);
            QVERIFY2(Money::fromDouble(ds.value(r, column).toDouble()) == want,
                     qPrintable(ds.value(r, column).toString() + u" != "_s + expected[r]));
        }
    }

    // A text expression keeps its text (a code "007" is not the number 7).
    void textExpressionStaysText()
    {
        DataSet ds(&f.db());
        QVERIFY(ds.open(u"SELECT LabelExpr FROM V_TestValues ORDER BY ID"_s));
        // Both the raw value and text() must keep the leading zeros; a column taken for a number
        // would come back as 7.
        QCOMPARE(ds.value(0, 0).toString(), u"007"_s);
        QCOMPARE(ds.text(0, 0), u"007"_s);
    }

    // An edit writes only the columns that changed: another workstation's change
    // to a column this edit did not touch survives.
    void editWritesOnlyChangedColumns_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("write-through") << false;
        QTest::newRow("cached") << true;
    }
    // The test runs twice, once writing at post() and once queuing the change until
    // applyUpdates(). The database must end in the same state in both modes.
    void editWritesOnlyChangedColumns()
    {
        QFETCH(bool, cached);
        const qint64 id = addMember(u"A1"_s, 0);
        DataSet ds(&f.db());
        ds.setTable(u"T_Card"_s, u"UserID"_s);
        ds.setCachedUpdates(cached);
        QVERIFY(ds.open(u"SELECT * FROM T_Card WHERE UserID = ?"_s, SqlArgs{id}));
        // The other connection changes address and Discount after ds has read the row, so ds still
        // holds their old values. Writing the whole row would silently put those old values back.
        auto other = f.connectAgain();
        QVERIFY(other);
        QVERIFY(other->exec(u"UPDATE T_Card SET address = ?, Discount = 0.8 WHERE UserID = ?"_s, SqlArgs{u"别处"_s, id}));
        QVERIFY(ds.edit());
        ds.setValue(u"MemName"_s, u"新名"_s);
        ds.setValue(u"tel"_s, u"222"_s);
        ds.setValue(u"Sex"_s, ds.value(u"Sex"_s)); // set to what it was: not a change
        QVERIFY2(ds.post(), qPrintable(ds.lastError()));
        // With cached updates, post() only records the change; nothing reaches T_Card until
        // applyUpdates() runs.
        if (cached)
            QVERIFY2(ds.applyUpdates(), qPrintable(ds.lastError()));
        QCOMPARE(f.scalar(u"SELECT MemName FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"新名"_s);
        QCOMPARE(f.scalar(u"SELECT tel FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"222"_s);
        // address and Discount still hold the other connection's values, which shows the UPDATE
        // named only MemName and tel.
        QCOMPARE(f.scalar(u"SELECT address FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"别处"_s);
        QCOMPARE(f.scalar(u"SELECT Discount FROM T_Card WHERE UserID = ?"_s, {id}).toDouble(), 0.8);

        // The same field changed meanwhile: the edit says so and writes nothing.
        QVERIFY(other->exec(u"UPDATE T_Card SET tel = '333' WHERE UserID = ?"_s, SqlArgs{id}));
        // tel is now 333 on the server and 222 in ds, and this edit changes tel again, so the
        // write must be refused.
        QVERIFY(ds.edit());
        ds.setValue(u"tel"_s, u"444"_s);
        ds.setValue(u"MemName"_s, u"再改"_s);
        // In write-through mode post() itself fails. In cached mode post() succeeds and
        // applyUpdates() fails. The short-circuit covers both cases with one expression.
        const bool posted = ds.post() && (!cached || ds.applyUpdates());
        QVERIFY(!posted);
        QCOMPARE(ds.lastError(), rows::ChangedMeanwhile);
        QCOMPARE(f.scalar(u"SELECT tel FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"333"_s);
        // MemName stays 新名: the refused edit wrote none of its columns, not even MemName, which
        // had no conflict.
        QCOMPARE(f.scalar(u"SELECT MemName FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"新名"_s);
        // The refused write must not leave a transaction open on the connection.
        QVERIFY(!f.db().inTransaction());
    }

    // The balance, uses, points and totals are the card account's: every editing
    // path of a data set refuses them.
    void accountColumnsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("cached");
        // Each of the four account columns is tried in both modes, which gives eight data rows.
        for (const char *c : {"Money", "Cent", "CashMoney", "time"}) {
            QTest::addRow("%s write-through", c) << QString::fromLatin1(c) << false;
            QTest::addRow("%s cached", c) << QString::fromLatin1(c) << true;
        }
    }
    void accountColumnsRefused()
    {
        QFETCH(QString, column);
        QFETCH(bool, cached);
        const qint64 id = addMember(u"M1"_s, 100);
        DataSet ds(&f.db());
        ds.setTable(u"T_Card"_s, u"UserID"_s);
        ds.setCachedUpdates(cached);
        QVERIFY(ds.open(u"SELECT * FROM T_Card ORDER BY UserID"_s));
        QVERIFY(ds.edit());
        // setValue itself does not fail; the refusal shows only at post() or at applyUpdates().
        ds.setValue(column, 5);
        const bool written = ds.post() && (!cached || ds.applyUpdates());
        QVERIFY(!written);
        QCOMPARE(ds.lastError(), rows::AccountColumnRefused);
        // Whichever column was tried, the stored balance still reads 100.
        QCOMPARE(Money::fromVariant(f.scalar(u"SELECT Money FROM T_Card WHERE UserID = ?"_s, {id})),
                 Money::fromString(u"100"_s));
        // Both discards are called whatever the mode, before the test switches to write-through
        // mode for the insert case.
        ds.cancel();
        ds.cancelUpdates();
        // A new row may not bring a balance either.
        ds.setCachedUpdates(false);
        ds.append();
        ds.setValue(u"CardCode"_s, u"M2"_s);
        ds.setValue(column, 7);
        QVERIFY(!ds.post());
        QCOMPARE(ds.lastError(), rows::AccountColumnRefused);
        // The refused insert left no row with code M2 behind.
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Card WHERE CardCode = 'M2'"_s).toInt(), 0);
    }

    // A move that cannot save the pending edit fails, and a walk over the rows ends.
    void failedMoveEndsTheWalk()
    {
        addMember(u"W1"_s, 1);
        addMember(u"W2"_s, 2);
        addMember(u"W3"_s, 3);
        DataSet ds(&f.db());
        ds.setTable(u"T_Card"_s, u"UserID"_s);
        QVERIFY(ds.open(u"SELECT * FROM T_Card ORDER BY UserID"_s));
        int steps = 0;
        // steps < 10 only bounds the loop in case eof() never turns true. With three rows, a
        // normal walk would take three steps.
        for (ds.first(); !ds.eof() && steps < 10; ds.next()) {
            ++steps;
            ds.edit();
            ds.setValue(u"Money"_s, 0); // refused: the next move cannot save it
        }
        // There is exactly one step. next() must save the pending Money edit, that save is
        // refused, and the failed move leaves eof() true rather than going on to the second row.
        QCOMPARE(steps, 1);
        QVERIFY(ds.eof());
        QCOMPARE(ds.lastError(), rows::AccountColumnRefused);
    }

    // Writes need a named table and key: nothing is guessed from the statement.
    void writesNeedNamedTableAndKey()
    {
        addMember(u"K1"_s, 1);
        DataSet ds(&f.db());
        // There is no setTable call, so table() stays empty even though the statement itself names
        // T_Card.
        QVERIFY(ds.open(u"SELECT * FROM T_Card"_s));
        QVERIFY(ds.table().isEmpty());
        QVERIFY(ds.edit());
        ds.setValue(u"MemName"_s, u"x"_s);
        // The post fails with some non-empty error text; the exact wording is not checked.
        QVERIFY(!ds.post());
        QVERIFY(!ds.lastError().isEmpty());
        // 会员K1 is the name addMember stored, so nothing was written.
        QCOMPARE(f.scalar(u"SELECT MemName FROM T_Card WHERE CardCode = 'K1'"_s).toString(), u"会员K1"_s);
    }

    // Cached updates join the caller's transaction: the caller's failure undoes them.
    void cachedUpdatesNestInCallersTransaction()
    {
        const qint64 id = addMember(u"N1"_s, 0);
        DataSet ds(&f.db());
        ds.setTable(u"T_Card"_s, u"UserID"_s);
        ds.setCachedUpdates(true);
        QVERIFY(ds.open(u"SELECT * FROM T_Card WHERE UserID = ?"_s, SqlArgs{id}));
        QVERIFY(ds.edit());
        ds.setValue(u"MemName"_s, u"改了"_s);
        QVERIFY(ds.post());
        {
            // The caller's transaction is opened first. applyUpdates must join it rather than open
            // its own, which is why the depth is still 1 afterwards.
            Transaction tx(f.db());
            QVERIFY(tx.isActive());
            QVERIFY(ds.applyUpdates());
            QCOMPARE(f.db().transactionDepth(), 1);
            // Rolling back the outer transaction must also undo the applied change, so MemName
            // goes back to 会员N1.
            tx.rollback();
        }
        QCOMPARE(f.scalar(u"SELECT MemName FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"会员N1"_s);
    }

    // Texts longer than a compact row holds (past 32 KB) come back whole, beside
    // NULLs and empty texts, whether posted, edited or read by a fetch.
    void longTextsComeBackWhole()
    {
        QVERIFY(f.exec(u"CREATE TABLE T_TestLong (ID INTEGER PRIMARY KEY, Body TEXT, Note VARCHAR(10))"_s));
        // The text is 20000 three-byte characters plus one more, which is well past 32 KB.
        const QString longText = QString(20000, QChar(u'长')) + u"尾"_s; // 60 KB of UTF-8
        // Row 1 has a NULL Note, and row 3 has a NULL Body and an empty Note. This way the long
        // text sits beside both kinds of missing value.
        const QList<QVariantList> rows = {{1, u"短"_s, QVariant()}, {2, longText, u"n"_s}, {3, QVariant(), u""_s}};
        DataSet ds(&f.db());
        ds.setTable(u"T_TestLong"_s, u"ID"_s);
        QVERIFY2(ds.open(u"SELECT ID, Body, Note FROM T_TestLong ORDER BY ID"_s), qPrintable(ds.lastError()));
        for (const QVariantList &r : rows) {
            ds.append();
            ds.setValue(u"ID"_s, r[0]);
            ds.setValue(u"Body"_s, r[1]);
            ds.setValue(u"Note"_s, r[2]);
            QVERIFY2(ds.post(), qPrintable(ds.lastError()));
        }
        // check reads cells by column index (0 ID, 1 Body, 2 Note). QString's == treats a null and
        // an empty string as equal, so the last comparison only asks for an empty text.
        const auto check = [&](const QString &wanted) {
            QCOMPARE(ds.rowCount(), 3);
            QCOMPARE(ds.value(0, 1).toString(), u"短"_s);
            QVERIFY(ds.isNull(0, 2));
            QCOMPARE(ds.value(1, 1).toString(), wanted);
            QCOMPARE(ds.value(1, 2).toString(), u"n"_s);
            QVERIFY(ds.isNull(2, 1));
            QCOMPARE(ds.text(2, 2), QString());
        };
        check(longText);
        // Here the rows are read again from the database, so the second check covers fetched
        // values rather than the ones just posted.
        QVERIFY(ds.refresh());
        check(longText);
        // moveTo(1) selects the second row. setValue and post follow there with no explicit edit()
        // call.
        QVERIFY(ds.moveTo(1));
        ds.setValue(u"Body"_s, QString(longText + u"改"_s));
        QVERIFY2(ds.post(), qPrintable(ds.lastError()));
        check(longText + u"改"_s);
        QVERIFY(ds.refresh());
        check(longText + u"改"_s);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstDataSetWrite)
#include "tst_datasetwrite.moc"
