// Statistics over a year of bills: the member summary of one quarter and the bill
// list of one month, opened the program's way (the stats:: statement into a
// DataSet) against the same statement read raw with QSqlQuery in the same run,
// with the peak memory of each. SQLite, and PostgreSQL when ORVALIS_TEST_PG names
// a server ("host=… port=… user=… dbname=…"). Each is measured before and after
// an index on the bill date, to show what the period filter needs.
//   bench_statistics [bills=1000000] [members=100000]
#include "data/DataSet.h"
#include "data/Database.h"
#include "data/SchemaInstaller.h"
#include "ops/Statistics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Peak resident memory since the last reset, in MB (Linux).
double peakMb()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

bool fill(Database &db, int bills, int members)
{
    QString e;
    const bool lite = db.isSQLite();
    // n = 1 … count, set-based on either backend.
    auto numbers = [lite](int count) {
        return lite ? u"with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "_s.arg(count)
                    : QString();
    };
    auto from = [lite](int count) {
        return lite ? u"from n"_s : u"from generate_series(1, %1) as n(i)"_s.arg(count);
    };
    const QString kinds = u"case i % 4 when 0 then '折扣卡' when 1 then '储值卡' when 2 then '升级卡' else '计次卡' end"_s;
    const QString day = lite ? u"date('2026-01-01', '+' || (i % 365) || ' days')"_s
                             : u"date '2026-01-01' + (i % 365)"_s;
    const bool ok =
        db.beginTransaction()
        && db.exec(numbers(members) + u"insert into T_Card (CardCode, MemName, NewCard, state, Money) select "
                                      u"'M' || i, '会员' || i, "_s + kinds + u", '可用', 0 "_s + from(members),
                   SqlParams{}, &e)
        && db.exec(numbers(bills) + u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, F_User) "
                                    u"select 1 + ((i % "_s + QString::number(members) + u") * 7919) % "_s
                       + QString::number(members) + u", 'M' || (1 + ((i % "_s + QString::number(members)
                       + u") * 7919) % "_s + QString::number(members) + u"), "_s + day
                       + u", ((i % 9973) + 1) / 100.0, 'XF-' || i, 'bench' "_s + from(bills),
                   SqlParams{}, &e)
        && db.exec(numbers(bills) + u"insert into T_CardCashDetail (BillCode, GoodsCode, Number, CashMoney, Cent) "
                                    u"select 'XF-' || i, 'G1', 1, ((i % 9973) + 1) / 100.0, (i % 50) "_s + from(bills),
                   SqlParams{}, &e)
        && db.commit();
    if (!ok)
        std::fprintf(stderr, "filling failed: %s\n", qPrintable(e));
    if (!lite)
        db.exec(u"analyze"_s);
    return ok;
}

struct Timing
{
    double ms = 1e18;
    double peak = 0;
    int rows = 0;
};

Timing viaDataSet(Database &db, const stats::Statement &st)
{
    Timing t;
    for (int round = 0; round < 3; ++round) {
        resetPeak();
        const double before = peakMb();
        QElapsedTimer clock;
        clock.start();
        DataSet ds(&db);
        if (!ds.open(st.sql, st.args)) {
            std::fprintf(stderr, "%s\n", qPrintable(ds.lastError()));
            return t;
        }
        t.ms = std::min(t.ms, double(clock.nsecsElapsed()) / 1e6);
        t.peak = std::max(t.peak, peakMb() - before);
        t.rows = ds.rowCount();
    }
    return t;
}

Timing raw(Database &db, const stats::Statement &st)
{
    Timing t;
    for (int round = 0; round < 3; ++round) {
        resetPeak();
        const double before = peakMb();
        QElapsedTimer clock;
        clock.start();
        QSqlQuery q(db.handle());
        q.setForwardOnly(true);
        // Exact money, as the program reads it.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.prepare(st.sql);
        for (int i = 0; i < st.args.size(); ++i)
            q.bindValue(i, db.toSql(st.args[i]));
        if (!q.exec()) {
            std::fprintf(stderr, "raw failed\n");
            return t;
        }
        int rows = 0;
        const int columns = q.record().count();
        static volatile qint64 touched = 0; // every cell read, as a window would
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                touched = touched + (q.value(c).isNull() ? 0 : 1);
            ++rows;
        }
        t.ms = std::min(t.ms, double(clock.nsecsElapsed()) / 1e6);
        t.peak = std::max(t.peak, peakMb() - before);
        t.rows = rows;
    }
    return t;
}

void compare(const char *what, Database &db, const stats::Statement &st)
{
    const Timing r = raw(db, st);
    const Timing p = viaDataSet(db, st);
    std::printf("  %-28s %7d rows  raw %8.1f ms (+%5.1f MB)  program %8.1f ms (+%5.1f MB)  %.2fx\n", what, p.rows,
                r.ms, r.peak, p.ms, p.peak, p.ms / r.ms);
}

void measure(const char *label, Database &db, int bills, int members)
{
    QElapsedTimer clock;
    clock.start();
    if (!fill(db, bills, members))
        return;
    std::printf("%s: %d bills of %d members over 2026, filled in %.1f s\n", label, bills, members,
                double(clock.elapsed()) / 1000.0);
    const stats::Statement summary = stats::memberSummary(db, {QDate(2026, 4, 1), QDate(2026, 6, 30)}, {});
    const stats::Statement list = stats::billDetails(db, {QDate(2026, 5, 1), QDate(2026, 5, 31)}, {});
    std::printf(" without an index on the bill date:\n");
    compare("summary, one quarter", db, summary);
    compare("bill list, one month", db, list);
    db.exec(u"create index IX_Bench_CashDate on T_CardCash (CashDate)"_s);
    if (!db.isSQLite())
        db.exec(u"analyze T_CardCash"_s);
    std::printf(" with an index on T_CardCash (CashDate):\n");
    compare("summary, one quarter", db, summary);
    compare("bill list, one month", db, list);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int bills = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int members = argc > 2 ? std::atoi(argv[2]) : 100000;
    {
        QTemporaryDir dir;
        Database db;
        ConnectionSettings s;
        s.driver = u"sqlite"_s;
        s.database = dir.filePath(u"bench.db"_s);
        QString e;
        if (!db.open(s, &e) || !schema::install(db, &e)) {
            std::fprintf(stderr, "SQLite setup failed: %s\n", qPrintable(e));
            return 1;
        }
        measure("SQLite", db, bills, members);
    }
    const QString pg = qEnvironmentVariable("ORVALIS_TEST_PG");
    if (pg.isEmpty()) {
        std::printf("PostgreSQL: skipped (ORVALIS_TEST_PG not set)\n");
        return 0;
    }
    const ConnectionSettings admin = ConnectionSettings::fromPgConnectionText(pg);
    const QString name = u"orvalis_bench_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    {
        Database adm;
        QString e;
        if (!adm.open(admin, &e) || !adm.exec(u"CREATE DATABASE "_s + name, SqlParams{}, &e)) {
            std::fprintf(stderr, "PostgreSQL setup failed: %s\n", qPrintable(e));
            return 1;
        }
    }
    {
        ConnectionSettings s = admin;
        s.database = name;
        Database db;
        QString e;
        if (!db.open(s, &e) || !schema::install(db, &e))
            std::fprintf(stderr, "PostgreSQL setup failed: %s\n", qPrintable(e));
        else
            measure("PostgreSQL", db, bills, members);
    }
    Database adm;
    if (adm.open(admin))
        adm.exec(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s);
    return 0;
}
