/*
 * Checks the statement path of Database on both backends. It covers how pg::rewrite turns ? and
 * :name placeholders into numbered $n parameters, and whether bound values read back unchanged. It
 * also checks that result cells carry the types QtSql's own PostgreSQL driver gives them, and how
 * the server-side set of prepared statements is kept and bounded. The rest covers error texts with
 * their codes, and how DataSet reads cells. init() creates an empty T_Wire table with one column
 * per kind of value, and cleanup() tears down the fixture. Tests that need the server's catalogue
 * or QtSql's driver as a reference skip on SQLite through pg().
 */
#include "DbFixture.h"
#include "core/Format.h"
#include "core/Money.h"
#include "data/DataSet.h"
#include "data/PgWire.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

// The statement path of Database: values bound as real parameters (on PostgreSQL
// through libpq on Qt's own connection), statements prepared once and reused,
// results read as the program always read them.
class TstPgWire : public QObject
{
    Q_OBJECT
    DbFixture f;

    // True on PostgreSQL; the fixture runs the same tests on either backend.
    bool pg() const { return !f.db().isSQLite(); }
    // Counts entries in pg_prepared_statements, which lists only the current session's prepared
    // statements, whose name matches a LIKE pattern. The pattern is pasted into the text, and the
    // callers pass only the fixed pattern orvalis_%.
    int preparedOnServer(const QString &like)
    {
        return f.db().scalar(u"select count(*) from pg_prepared_statements where name like '"_s + like + u"'"_s).toInt();
    }

private slots:
    void init()
    {
        ORVALIS_INIT_DBFIXTURE(f);
        QVERIFY(f.exec(u"CREATE TABLE T_Wire (ID integer, Big bigint, Amount numeric(19,4), Points double precision, "
                       u"Day date, Stamp timestamp, Label varchar(60))"_s));
    }
    void cleanup() { f.tearDown(); }

    // Each row gives input SQL, the expected rewritten text, and names. names has one entry per
    // $n, with a null string for a positional parameter. Placeholder-like marks inside literals,
    // quoted names, comments and dollar quotes are left as they are, and :: casts are not taken as
    // names.
    void placeholdersRewritten_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        // Two positional parameters give two null names.
        const QStringList two{QString(), QString()};
        QTest::newRow("positional") << u"select * from t where a = ? and b = ?"_s
                                    << u"select * from t where a = $1 and b = $2"_s << two;
        // Names match regardless of case and reuse the number given at first sight. :Code and
        // :code both become $1, and names keeps the first spelling, Code.
        QTest::newRow("named, one used twice, any case")
            << u"update t set a = :Code where b = :n or c = :code"_s
            << u"update t set a = $1 where b = $2 or c = $1"_s << QStringList{u"Code"_s, u"n"_s};
        QTest::newRow("string literal") << u"select 'a?b :x', ? from t"_s << u"select 'a?b :x', $1 from t"_s
                                        << QStringList{QString()};
        QTest::newRow("doubled quote in literal") << u"select 'it''s ?' || ?"_s << u"select 'it''s ?' || $1"_s
                                                  << QStringList{QString()};
        // In an E'' string a backslash escapes the quote, so \' does not end the literal; the ?
        // inside it stays text, and only the last one becomes $1.
        QTest::newRow("escape string") << u"select E'\\' ?' , ?"_s << u"select E'\\' ?' , $1"_s
                                       << QStringList{QString()};
        QTest::newRow("quoted name") << u"select \"a?\"\"b:c\" from t where x = :v"_s
                                     << u"select \"a?\"\"b:c\" from t where x = $1"_s << QStringList{u"v"_s};
        // The ? before ::numeric becomes $1, and :d before ::date becomes the named $2. x::text is
        // a cast, not a parameter.
        QTest::newRow("casts") << u"select ?::numeric(19,4), x::text from t where d = :d::date"_s
                               << u"select $1::numeric(19,4), x::text from t where d = $2::date"_s
                               << QStringList{QString(), u"d"_s};
        QTest::newRow("line comment") << u"select 1 -- why? :because\n, ?"_s
                                      << u"select 1 -- why? :because\n, $1"_s << QStringList{QString()};
        QTest::newRow("nested block comment") << u"select /* a /* ? */ :b */ ?"_s << u"select /* a /* ? */ :b */ $1"_s
                                              << QStringList{QString()};
        // Both $$ and tagged $f$ quotes hide everything inside them, including a lone single
        // quote.
        QTest::newRow("dollar quote") << u"select $$ ? :x $$, $f$ ' ? $f$, ?"_s
                                      << u"select $$ ? :x $$, $f$ ' ? $f$, $1"_s << QStringList{QString()};
        // A colon after a name or inside brackets is no parameter, so the text is unchanged and
        // names is empty.
        QTest::newRow("colon after a name is no parameter") << u"select a[1:2], b:c from t"_s
                                                            << u"select a[1:2], b:c from t"_s << QStringList{};
        QTest::newRow("unicode text and names") << u"select '张三?' where 名 = :名字"_s
                                                << u"select '张三?' where 名 = $1"_s << QStringList{u"名字"_s};
        // An unterminated literal runs to the end of the text, so its ? is kept as text and no
        // parameter is found.
        QTest::newRow("unterminated literal kept") << u"select 'abc ?"_s << u"select 'abc ?"_s << QStringList{};
    }
    void placeholdersRewritten()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        // st.text holds UTF-8 bytes, which is why it goes through fromUtf8 before the comparison.
        const pg::Statement st = pg::rewrite(sql);
        QCOMPARE(QString::fromUtf8(st.text), expected);
        QCOMPARE(st.names, names);
    }

    // Every kind of value the program binds comes back as it went in, on both backends.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // expected is a normalized text, not the raw value, so each backend's own return types
        // compare alike. <null> marks a NULL read back.
        QTest::addColumn<QString>("expected"); // as the program reads it back
        QTest::newRow("integer") << u"ID"_s << QVariant(42) << u"42"_s;
        QTest::newRow("negative") << u"ID"_s << QVariant(-7) << u"-7"_s;
        // The value is one above 2^53, so any trip through a double would round it off.
        QTest::newRow("beyond a double") << u"Big"_s << QVariant(qlonglong(9007199254740993LL)) << u"9007199254740993"_s;
        // The amount is bound as text, so its four decimals reach the numeric column without
        // passing through a double.
        QTest::newRow("money exact") << u"Amount"_s << QVariant(u"98765432.1234"_s) << u"98765432.1234"_s;
        QTest::newRow("double") << u"Points"_s << QVariant(0.1) << u"0.1"_s;
        // FloatingPointShortest prints 0.00001 as 1e-05; this is the read-back formatting, not the
        // stored form.
        QTest::newRow("small double") << u"Points"_s << QVariant(0.00001) << u"1e-05"_s;
        // A bool bound into an integer column reads back as 1.
        QTest::newRow("bool") << u"ID"_s << QVariant(true) << u"1"_s;
        QTest::newRow("date") << u"Day"_s << QVariant(QDate(2026, 2, 28)) << u"2026-02-28"_s;
        QTest::newRow("date-time") << u"Stamp"_s << QVariant(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58)))
                                   << u"2026-12-13 23:59:58"_s;
        QTest::newRow("text with quotes, marks and Chinese")
            << u"Label"_s << QVariant(u"O'Brien \\ 张三 ? :x $1 --"_s) << u"O'Brien \\ 张三 ? :x $1 --"_s;
        QTest::newRow("empty text") << u"Label"_s << QVariant(u""_s) << u""_s;
        QTest::newRow("null") << u"Label"_s << QVariant() << u"<null>"_s;
        // A null QString and a null QDate bind as SQL NULL. That is unlike the empty text in the
        // row above, which stays an empty string.
        QTest::newRow("null text") << u"Label"_s << QVariant(QString()) << u"<null>"_s;
        QTest::newRow("null date") << u"Day"_s << QVariant(QDate()) << u"<null>"_s;
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        Database &db = f.db();
        QString error;
        // When the column is ID itself the value goes into ID. Otherwise ID gets 1 and the value
        // goes into its own column through :v.
        const QString insert = column == u"ID" ? u"INSERT INTO T_Wire (ID) VALUES (:v)"_s
                                               : u"INSERT INTO T_Wire (ID, "_s + column + u") VALUES (:id, :v)"_s;
        QVERIFY2(db.exec(insert, SqlParams{{u"id"_s, 1}, {u"v"_s, value}}, &error), qPrintable(error));
        const QVariant back = db.scalar(u"select "_s + column + u" from T_Wire"_s, SqlArgs{});
        QString got;
        // Each column is normalized the way the program reads it. Amount goes through Money,
        // Points through the shortest double form, Day and Stamp through fmt's date conversions,
        // and everything else through toString.
        if (back.isNull())
            got = u"<null>"_s;
        else if (column == u"Amount")
            got = Money::fromVariant(back).toPlainString();
        else if (column == u"Points")
            got = QString::number(back.toDouble(), 'g', QLocale::FloatingPointShortest);
        else if (column == u"Day")
            got = fmt::toDate(back).toString(u"yyyy-MM-dd"_s);
        else if (column == u"Stamp")
            got = fmt::toDateTime(back).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        else
            got = back.toString();
        QCOMPARE(got, expected);
        // Found again by the same value, bound in a condition.
        bool ok = false;
        // The same value bound in a WHERE condition must find the row again. NULL equals nothing
        // in SQL, so the null rows expect a count of 0.
        const int found = db.scalar(u"select count(*) from T_Wire where "_s + column + u" = ?"_s, SqlArgs{value}, &ok,
                                    &error).toInt();
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(found, expected == u"<null>" ? 0 : 1);
    }

    // Cells arrive with the types QtSql's driver gave them, so no caller notices the change.
    void resultsTypedAsQtReadThem_data()
    {
        QTest::addColumn<QString>("expr");
        // The expressions cover counts, each integer width, numeric and sums of it, floats
        // including NaN, dates, times with and without a zone, booleans, text, bytea and typed
        // nulls.
        for (const char *e : {"count(*)", "-5::int8", "3::int4", "2::int2", "1.50::numeric(19,4)", "sum(1.25::numeric)",
                              "0.1::float8 + 0.2::float8", "0.5::float4", "date '2026-01-02'",
                              "timestamp '2026-01-02 03:04:05.678'", "timestamptz '2026-01-02 03:04:05+08'", "true",
                              "1 = 0", "'x'::text", "'大'::varchar", "null::numeric", "null::date", "null::int8",
                              "null::text", "'\\x4142'::bytea", "time '10:11:12'", "'NaN'::float8"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }
    void resultsTypedAsQtReadThem()
    {
        if (!pg())
            QSKIP("QtSql's PostgreSQL driver is the reference here");
        QFETCH(QString, expr);
        const QString sql = u"select "_s + expr + u" from (select 1) x"_s;
        QSqlQuery q(f.db().handle());
        // HighPrecision stops QtSql from turning numeric values into doubles, so the reference
        // keeps every digit.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(q.exec(sql) && q.next());
        const QVariant qt = q.value(0);
        // QtSql's result is released before the same connection runs the statements under test.
        q.finish();
        // Both by the prepared path (with a value) and by a plain statement.
        for (const SqlArgs &args : {SqlArgs{}, SqlArgs{1}}) {
            bool ok = false;
            QString error;
            // The appended where ? = 1 holds for the bound 1, so the same single row comes back,
            // this time through the prepared path.
            const QVariant ours = f.db().scalar(args.isEmpty() ? sql : sql + u" where ? = 1"_s, args, &ok, &error);
            QVERIFY2(ok, qPrintable(error));
            // Counts: QtSql gives qulonglong for a positive bigint, qlonglong else; both read alike.
            const int qtType = qt.typeId() == QMetaType::ULongLong ? QMetaType::LongLong : qt.typeId();
            QCOMPARE(ours.typeId(), qtType);
            QCOMPARE(ours.isNull(), qt.isNull());
            // NaN never equals itself, so for that row the test checks only that NaN came back.
            if (expr == u"'NaN'::float8")
                QVERIFY(qIsNaN(ours.toDouble()));
            else
                QCOMPARE(ours, qt);
        }
    }

    void preparedOnceAndReused()
    {
        if (!pg())
            QSKIP("the server's own list of prepared statements");
        Database &db = f.db();
        // Five runs of one statement text must leave a single prepared statement on the server.
        for (int i = 0; i < 5; ++i)
            QVERIFY(db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{i, u"x"_s}));
        QCOMPARE(db.scalar(u"select count(*) from pg_prepared_statements where statement like 'INSERT INTO T_Wire%'"_s)
                     .toInt(),
                 1);
        // Inside a transaction and after a failed statement it is still the same one.
        {
            Transaction tx(db);
            QVERIFY(db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{9, u"y"_s}));
            QVERIFY(tx.commit());
        }
        // A text in the number column fails on the server. The next insert succeeds and the count
        // stays 1, so the failure neither broke the connection nor caused the statement to be
        // prepared again.
        QVERIFY(!db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{u"not a number"_s, u"y"_s}));
        QVERIFY(db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{10, u"z"_s}));
        QCOMPARE(preparedOnServer(u"orvalis_%"_s), 1);
        // The count is 5 + 1 inside the transaction + 1 after the failure = 7; the failed insert
        // added no row.
        QCOMPARE(f.scalar(u"select count(*) from T_Wire"_s).toInt(), 7);
        // Bounded: statements built from changing texts do not pile up on the server.
        for (int i = 0; i < pg::Session::MaxPrepared + 20; ++i)
            QVERIFY(db.exec(u"UPDATE T_Wire SET Points = ? WHERE ID = "_s + QString::number(i), SqlArgs{1.5}));
        // Each of the MaxPrepared + 20 UPDATE texts differs by its ID. Yet only MaxPrepared remain
        // on the server at the end, so older ones were released as new ones came.
        QCOMPARE(preparedOnServer(u"orvalis_%"_s), pg::Session::MaxPrepared);
        // A change of a table's shape forgets them all.
        QVERIFY(db.exec(u"CREATE TABLE T_Wire2 (ID integer)"_s));
        // CREATE TABLE changes the schema, after which the session keeps none of its named
        // statements.
        QCOMPARE(preparedOnServer(u"orvalis_%"_s), 0);
    }

    // Another workstation adds a column: the statement kept prepared reads the new shape.
    void preparedAgainAfterTheTableChanged()
    {
        Database &db = f.db();
        QVERIFY(db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{1, u"a"_s}));
        QVariantList row;
        QString error;
        // The first fetch prepares the statement and the second runs it as kept, so the fetch
        // after the ALTER goes through a statement prepared for the old shape.
        for (int i = 0; i < 2; ++i) // prepared, then run again as kept
            QVERIFY2(db.fetchRow(u"select * from T_Wire where ID = ?"_s, SqlArgs{1}, &row, &error), qPrintable(error));
        const int before = int(row.size());
        // The column is added from a second connection, so db's own session makes no schema change
        // that it could notice itself.
        const std::unique_ptr<Database> other = f.connectAgain(&error);
        QVERIFY2(other, qPrintable(error));
        QVERIFY(other->exec(u"ALTER TABLE T_Wire ADD COLUMN Extra integer"_s));
        QVERIFY2(db.fetchRow(u"select * from T_Wire where ID = ?"_s, SqlArgs{1}, &row, &error), qPrintable(error));
        // The kept statement now returns the Extra column as well.
        QCOMPARE(int(row.size()), before + 1);
    }

    // A caller walking a query's rows may run other statements meanwhile: no row is lost.
    void statementsWhileRowsAreRead()
    {
        Database &db = f.db();
        for (int i = 1; i <= 4; ++i)
            QVERIFY(db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{i, u"r"_s}));
        QSqlQuery q;
        QString error;
        QVERIFY2(db.query(q, u"select ID from T_Wire where Label = ? order by ID"_s, SqlArgs{u"r"_s}, &error),
                 qPrintable(error));
        QList<int> seen;
        // Between rows, the same connection runs an insert and a count. After each row the w rows
        // number exactly seen.size(), and the walk still yields IDs 1 to 4 in order.
        while (q.next()) {
            seen << q.value(0).toInt();
            QVERIFY(db.exec(u"INSERT INTO T_Wire (ID, Label) VALUES (?, ?)"_s, SqlArgs{100 + seen.last(), u"w"_s}));
            QCOMPARE(db.scalar(u"select count(*) from T_Wire where Label = ?"_s, SqlArgs{u"w"_s}).toInt(),
                     int(seen.size()));
        }
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4}));
    }

    void failuresKeepTheServersWordsAndCode_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("pgCode");
        QTest::addColumn<QString>("words");
        // The words column is a fragment of the server's message; PostgreSQL folds unquoted names
        // to lower case, hence t_nowhere.
        QTest::addColumn<bool>("serverOnly"); // SQLite takes any text in a number column
        QTest::newRow("unknown table, with values") << u"select * from T_Nowhere where ID = ?"_s << QVariantList{1}
                                                    << u"42P01"_s << u"t_nowhere"_s << false;
        QTest::newRow("unknown table, plain") << u"select * from T_Nowhere"_s << QVariantList{} << u"42P01"_s
                                              << u"t_nowhere"_s << false;
        QTest::newRow("bad number") << u"INSERT INTO T_Wire (ID) VALUES (?)"_s << QVariantList{u"abc"_s}
                                    << u"22P02"_s << u"abc"_s << true;
    }
    void failuresKeepTheServersWordsAndCode()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, args);
        QFETCH(QString, pgCode);
        QFETCH(QString, words);
        QFETCH(bool, serverOnly);
        if (serverOnly && !pg())
            QSKIP("a server's check");
        Database &db = f.db();
        QString error;
        // The text returned through the out parameter must be the same as lastError().
        QVERIFY(!db.exec(sql, args, &error));
        QCOMPARE(db.lastError(), error);
        if (pg()) {
            QVERIFY2(error.contains(words, Qt::CaseInsensitive), qPrintable(error));
            // On PostgreSQL the message ends with the SQLSTATE in parentheses, and lastErrorCode()
            // gives that code alone: 42P01 for an unknown table, 22P02 for text that is not a
            // number.
            QVERIFY2(error.endsWith(u'(' + pgCode + u')'), qPrintable(error));
            QCOMPARE(db.lastErrorCode(), pgCode);
        } else {
            // SQLite has no SQLSTATE codes, so only the words of the message are checked.
            QVERIFY2(error.contains(words, Qt::CaseInsensitive), qPrintable(error));
        }
        // The connection goes on.
        QVERIFY(db.exec(u"INSERT INTO T_Wire (ID) VALUES (?)"_s, SqlArgs{1}));
    }

    // The data set keeps the server's text; where that text differs from what QtSql's
    // values used to be stored as, the value read is the same or more exact.
    void dataSetCells_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("value");
        // value is what ds.value() must return for the cell, and text is what ds.text() must
        // return for it.
        QTest::addColumn<QString>("text");
        // Booleans read as qlonglong 1 and 0, not as bool.
        QTest::newRow("bool") << u"1 = 1"_s << QVariant(qlonglong(1)) << u"1"_s;
        QTest::newRow("bool false") << u"1 = 0"_s << QVariant(qlonglong(0)) << u"0"_s;
        QTest::newRow("numeric") << u"1.5::numeric(19,4)"_s << QVariant(1.5) << u"1.5"_s;
        QTest::newRow("float exact, not cut to 15 digits") << u"0.1::float8 + 0.2::float8"_s << QVariant(0.1 + 0.2)
                                                           << u"0.3"_s;
        // The value compares equal to the time without its .678 milliseconds, and the text shows
        // whole seconds.
        QTest::newRow("timestamp with fraction")
            << u"timestamp '2026-01-02 03:04:05.678'"_s << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
            << u"2026-01-02 03:04:05"_s;
        // A zoned timestamp is read in local time, so the expected value and text depend on the
        // machine's zone and are computed here.
        const QDateTime zoned = QDateTime::fromString(u"2026-01-02T03:04:05+08:00"_s, Qt::ISODate).toLocalTime();
        QTest::newRow("timestamp with zone, local")
            << u"timestamptz '2026-01-02 03:04:05+08'"_s << QVariant(zoned)
            << zoned.toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QTest::newRow("date") << u"date '2026-02-28'"_s << QVariant(QDate(2026, 2, 28)) << u"2026-02-28"_s;
        QTest::newRow("big integer") << u"9007199254740993::int8"_s << QVariant(qlonglong(9007199254740993LL))
                                     << u"9007199254740993"_s;
        // A NULL cell gives an invalid QVariant and a null text.
        QTest::newRow("null") << u"null::int4"_s << QVariant() << QString();
        QTest::newRow("text") << u"'张三'::varchar"_s << QVariant(u"张三"_s) << u"张三"_s;
    }
    void dataSetCells()
    {
        if (!pg())
            QSKIP("server types");
        QFETCH(QString, expr);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        DataSet ds(&f.db());
        // The ? makes the open take the prepared path, and column 1 checks that the bound text
        // comes back as well.
        QVERIFY2(ds.open(u"select "_s + expr + u" as v, ?::text as k"_s, SqlArgs{u"k"_s}), qPrintable(ds.lastError()));
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.value(0, 0), value);
        QCOMPARE(ds.text(0, 0), text);
        QCOMPARE(ds.value(0, 1).toString(), u"k"_s);
    }

    // Money read by a data set on PostgreSQL is exact to the last digit.
    void dataSetMoneyExact()
    {
        // Beyond what a double holds on the server; SQLite stores money as a double.
        const Money amount = Money::fromUnits(pg() ? 123456789012345678LL : 123456789012LL);
        QVERIFY(f.exec(u"INSERT INTO T_Wire (ID, Amount) VALUES (?, ?)"_s, {1, f.db().money(amount)}));
        DataSet ds(&f.db());
        // sum() over () yields a computed column with no declared type, which must still read
        // exact. :id shows that named parameters work in a data set too.
        QVERIFY2(ds.open(u"select Amount, sum(Amount) over () as Total from T_Wire where ID = :id"_s,
                         SqlParams{{u"id"_s, 1}}),
                 qPrintable(ds.lastError()));
        QCOMPARE(ds.money(0, u"Amount"_s), amount);
        QCOMPARE(ds.money(0, u"Total"_s), amount);
    }
};

// QTEST_MAIN chooses the application object from the Qt modules linked into the test.
QTEST_MAIN(TstPgWire)
#include "tst_pgwire.moc"
