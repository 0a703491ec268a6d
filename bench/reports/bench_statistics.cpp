// Statistics over a year of bills (1 000 000 bills of 100 000 members by default): the
// member summary of one quarter and the bill list of one month, opened the program's
// way (the stats:: statement into a DataSet) against hand-written statements read
// through sqlite3 or libpq directly, in the same process, the two sides alternating
// round by round. For the summary the raw side is the fastest of several hand-written
// forms in each round, so the ratio is against the best statement found, not against
// the program's own. Prints the median and the minimum ratio, the peak memory (VmHWM)
// of each side, and the plans of the statistics and shift statements, so one can see
// which indexes they use. SQLite, and PostgreSQL when ORVALIS_TEST_PG names a server.
//   bench_statistics [bills=1000000] [members=100000] [rounds=5]
#include "data/DataSet.h"
#include "data/Database.h"
#include "data/SchemaInstaller.h"
#include "ops/Statistics.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------- memory and time

// Time, CPU time, peak memory and the median come from the shared bench support;
// a sample here also keeps how many rows the statement gave.
using bench::median;

struct Sample : bench::Sample
{
    qint64 rows = -1; // -1: failed
};

Sample measure(const std::function<qint64()> &work)
{
    Sample s;
    bench::measure([&] { return (s.rows = work()) >= 0; }, &s);
    return s;
}

// ---------------------------------------------------------------- raw reads

// Every cell of a statement's result read as text, straight from the backend's library.
class RawReader
{
public:
    virtual ~RawReader() = default;
    // Rows read, or -1; `lines` (when given) gets the text of column `column` of every row.
    virtual qint64 read(const QString &sql, const SqlArgs &args, QStringList *lines = nullptr, int column = 0) = 0;
};

class SqliteReader : public RawReader
{
public:
    explicit SqliteReader(Database &db) : m_db(db)
    {
        const QVariant h = db.handle().driver()->handle();
        m_handle = *static_cast<sqlite3 *const *>(h.data());
    }
    qint64 read(const QString &sql, const SqlArgs &args, QStringList *lines, int column) override
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(m_handle));
            return -1;
        }
        for (int i = 0; i < args.size(); ++i) {
            const QVariant v = m_db.toSql(args[i]);
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else {
                const QByteArray b = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
        }
        qint64 rows = 0;
        static volatile qint64 touched = 0;
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                sqlite3_column_text(st, c);
                touched = touched + sqlite3_column_bytes(st, c);
            }
            if (lines)
                *lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
            ++rows;
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(m_handle));
            rows = -1;
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    Database &m_db;
    sqlite3 *m_handle = nullptr;
};

class PgReader : public RawReader
{
public:
    explicit PgReader(const ConnectionSettings &s)
    {
        QByteArray info = "dbname=" + s.database.toUtf8();
        if (!s.server.isEmpty())
            info += " host=" + s.server.toUtf8();
        if (s.port > 0)
            info += " port=" + QByteArray::number(s.port);
        if (!s.user.isEmpty())
            info += " user=" + s.user.toUtf8();
        if (!s.password.isEmpty())
            info += " password=" + s.password.toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(m_conn));
        // The program's session turns JIT off; the raw side gets the same setting, so
        // the ratio compares statements and reading, not session settings.
        PQclear(PQexec(m_conn, "SET jit = off"));
    }
    ~PgReader() override { PQfinish(m_conn); }
    qint64 read(const QString &sql, const SqlArgs &args, QStringList *lines, int column) override
    {
        // "?" placeholders become $1, $2, … (the statements here quote no "?").
        QByteArray text;
        int n = 0;
        for (const QChar ch : sql) {
            if (ch == u'?')
                text += '$' + QByteArray::number(++n);
            else
                text += QString(ch).toUtf8();
        }
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QVariant &v : args)
            values.push_back(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                             : v.typeId() == QMetaType::QDateTime
                                 ? v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8()
                                 : v.toString().toUtf8());
        for (const QByteArray &b : values)
            pointers.push_back(b.constData());
        PGresult *r = PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                                   nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
            PQclear(r);
            return -1;
        }
        static volatile qint64 touched = 0;
        const int rows = PQntuples(r), columns = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < columns; ++c)
                touched = touched + PQgetlength(r, i, c) + (PQgetvalue(r, i, c)[0] != 0);
        if (lines)
            for (int i = 0; i < rows; ++i)
                *lines << QString::fromUtf8(PQgetvalue(r, i, column));
        PQclear(r);
        return rows;
    }

private:
    PGconn *m_conn = nullptr;
};

// ---------------------------------------------------------------- the year of bills

bool fill(Database &db, int bills, int members)
{
    QString e;
    const bool lite = db.isSQLite();
    const QString m = QString::number(members);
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
    // Stored between 08:00 and 18:00 of the bill's day; every tenth kept no time.
    const QString stored = lite ? u"case when i % 10 = 0 then null else datetime("_s + day
                                      + u", '+' || (480 + i % 600) || ' minutes') end"_s
                                : u"case when i % 10 = 0 then null else ("_s + day
                                      + u") + (480 + i % 600) * interval '1 minute' end"_s;
    const QString member = u"(1 + ((i % "_s + m + u") * 7919) % "_s + m + u')';
    const QString amount = u"((i % 9973) + 1) / 100.0"_s;
    // Every tenth bill has no lines, every third has two; count-card uses keep their points on the header.
    const QStringList steps = {
        numbers(members) + u"insert into T_Card (CardCode, MemName, NewCard, state, Money, tel) select "
                           u"'M' || i, '会员' || i, "_s + kinds + u", '可用', 0, '138' || i "_s + from(members),
        numbers(bills) + u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, F_User, Percent, "
                         u"StoreTime) select "_s + member + u", 'M' || "_s + member + u", "_s + day + u", "_s
            + amount + u", 'XF-' || i, 'bench', i % 7, "_s + stored + u' ' + from(bills),
        numbers(bills) + u"insert into T_CardCashDetail (BillCode, GoodsCode, Number, CashMoney, Cent) "
                         u"select 'XF-' || i, 'G1', 1, "_s + amount + u", (i % 50) "_s + from(bills)
            + u" where i % 10 <> 0"_s,
        numbers(bills) + u"insert into T_CardCashDetail (BillCode, GoodsCode, Number, CashMoney, Cent) "
                         u"select 'XF-' || i, 'G2', 1, 0, 0.5 "_s + from(bills) + u" where i % 10 <> 0 and i % 3 = 0"_s,
        numbers(members) + u"insert into T_Money (CardCode, xfdate, xfmoney, StoreTime, UserName) select 'M' || i, "_s
            + day + u", 100, "_s + stored + u", 'bench' "_s + from(members),
        numbers(members / 2) + u"insert into T_DHRecord (UserID, CardCode, GoodsCode, DHDate, DHNum, DHCent) select "_s
            + member + u", 'M' || "_s + member + u", 'L1', "_s + day + u", 1, 10 "_s + from(members / 2),
        numbers(members) + u"insert into T_CardLedger (CardCode, UserID, Kind, Change, Balance, LogTime) select "
                           u"'M' || i, i, '开户', 0, 0, "_s + stored + u' ' + from(members),
    };
    // Random inserts into the large indexes go to disk page by page with SQLite's small
    // default cache; the fixture takes a large one and gives it back before measuring.
    if (lite)
        db.exec(u"PRAGMA cache_size = -524288"_s);
    if (!db.beginTransaction()) {
        std::fprintf(stderr, "filling failed: %s\n", qPrintable(db.lastError()));
        return false;
    }
    for (const QString &s : steps)
        if (!db.exec(s, SqlParams{}, &e)) {
            std::fprintf(stderr, "filling failed: %s\n%s\n", qPrintable(e), qPrintable(s.left(300)));
            db.rollback();
            return false;
        }
    if (!db.commit()) {
        std::fprintf(stderr, "filling failed: %s\n", qPrintable(db.lastError()));
        return false;
    }
    if (lite)
        db.exec(u"PRAGMA cache_size = -2000"_s);
    if (!schema::analyze(db, schema::businessTables(), &e)) {
        std::fprintf(stderr, "analyze failed: %s\n", qPrintable(e));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the summary by hand

// The member summary's figures written by hand in several shapes; the fastest of
// them in a round is the raw side of that round.
struct Candidate
{
    const char *name;
    stats::Statement st;
};

QList<Candidate> summaryByHand(const Database &db, const stats::Period &p)
{
    const SqlArgs period{p.from, p.to.addDays(1)};
    const QString members = u"select t.CardCode, t.CashMoney, t.Cent, 0 as F_Flag, c.MemName, c.Sex, c.tel, "
                            u"c.Mobile, c.CardLevel, c.NewCard, c.Category, c.Money from ("_s;
    const QString tail = u") t left join T_Card c on c.CardCode = t.CardCode order by t.CashMoney, t.CardCode"_s;
    const QString money = db.roundMoney(u"sum(b.CashMoney)"_s);
    const QString inPeriod = u"b.CashDate >= ? and b.CashDate <= ?"_s;
    const QString countPoints = u"case when k.NewCard = '计次卡' then coalesce(b.Percent, 0) else "_s;
    return {
        // The points of each bill by a subquery on its lines.
        {"per-bill subquery",
         {members + u"select k.CardCode as CardCode, "_s + money + u" as CashMoney, sum("_s + countPoints
              + u"coalesce((select sum(d.Cent) from T_CardCashDetail d where d.BillCode = b.BillCode), 0) end) as Cent "
                u"from T_CardCash b join T_Card k on k.UserID = b.UserID where "_s
              + inPeriod + u" group by k.CardCode"_s + tail,
          period}},
        // Bills joined to their lines, grouped per bill, then per card.
        {"grouped per bill",
         {members + u"select x.CardCode as CardCode, "_s + db.roundMoney(u"sum(x.CashMoney)"_s)
              + u" as CashMoney, sum(x.Cent) as Cent from (select k.CardCode as CardCode, b.CashMoney as CashMoney, "_s
              + countPoints
              + u"coalesce(sum(d.Cent), 0) end as Cent from T_CardCash b join T_Card k on k.UserID = b.UserID "
                u"left join T_CardCashDetail d on d.BillCode = b.BillCode where "_s
              + inPeriod + u" group by b.CashID, k.UserID) x group by x.CardCode"_s + tail,
          period}},
        // The period's lines summed per bill first, then joined to the bills.
        {"lines of the period",
         {members + u"select k.CardCode as CardCode, "_s + money + u" as CashMoney, sum("_s + countPoints
              + u"coalesce(l.Cent, 0) end) as Cent from T_CardCash b join T_Card k on k.UserID = b.UserID "
                u"left join (select d.BillCode as BillCode, sum(d.Cent) as Cent from T_CardCashDetail d "
                u"join T_CardCash p on p.BillCode = d.BillCode where p.CashDate >= ? and p.CashDate <= ? "
                u"group by d.BillCode) l on l.BillCode = b.BillCode where "_s
              + inPeriod + u" group by k.CardCode"_s + tail,
          period + period}},
        // Money from the bills and points from the lines, added per card.
        {"money and points apart",
         {members + u"select x.CardCode as CardCode, "_s + db.roundMoney(u"sum(x.m)"_s)
              + u" as CashMoney, sum(x.p) as Cent from (select k.CardCode as CardCode, b.CashMoney as m, "_s
              + countPoints
              + u"0 end as p from T_CardCash b join T_Card k on k.UserID = b.UserID where "_s + inPeriod
              + u" union all select k.CardCode, null, d.Cent from T_CardCash b join T_Card k on k.UserID = b.UserID "
                u"join T_CardCashDetail d on d.BillCode = b.BillCode where "_s
              + inPeriod + u" and (k.NewCard is null or k.NewCard <> '计次卡')) x group by x.CardCode"_s + tail,
          period + period}},
    };
}

// ---------------------------------------------------------------- comparisons

struct Result
{
    std::vector<double> ratios, programMs, rawMs, programCpu, rawCpu;
    double programPeak = 0, rawPeak = 0;
    qint64 rows = -1;
    std::vector<std::vector<double>> candidateMs;
};

// Program and raw alternate: the program first in even rounds, last in odd ones.
Result compare(Database &db, RawReader &raw, const stats::Statement &program, const QList<Candidate> &byHand,
               int rounds)
{
    Result r;
    r.candidateMs.resize(size_t(byHand.size()));
    auto runProgram = [&]() {
        const Sample s = measure([&]() -> qint64 {
            DataSet ds(&db);
            if (!ds.open(program.sql, program.args)) {
                std::fprintf(stderr, "program: %s\n", qPrintable(ds.lastError()));
                return -1;
            }
            return ds.rowCount();
        });
        r.programMs.push_back(s.ms);
        r.programCpu.push_back(s.cpuMs);
        r.programPeak = std::max(r.programPeak, s.peakMb);
        r.rows = s.rows;
        return s;
    };
    for (int round = 0; round < rounds; ++round) {
        Sample p;
        if (round % 2 == 0)
            p = runProgram();
        Sample best;
        best.ms = 1e300;
        for (qsizetype i = 0; i < byHand.size(); ++i) {
            const Sample s = measure([&] { return raw.read(byHand[i].st.sql, byHand[i].st.args); });
            if (s.rows != r.rows && r.rows >= 0 && s.rows >= 0)
                std::fprintf(stderr, "  %s: %lld rows, the program %lld\n", byHand[i].name, s.rows, r.rows);
            r.candidateMs[size_t(i)].push_back(s.ms);
            r.rawPeak = std::max(r.rawPeak, s.peakMb);
            if (s.rows >= 0 && s.ms < best.ms)
                best = s;
        }
        if (round % 2 == 1)
            p = runProgram();
        r.rawMs.push_back(best.ms);
        r.rawCpu.push_back(best.cpuMs);
        r.ratios.push_back(p.ms / best.ms);
    }
    return r;
}

// The figures for people, and the "@ key" line bench/run builds its table from.
void print(const QString &key, const char *what, const Result &r, const QList<Candidate> &byHand)
{
    if (r.ratios.empty()) {
        std::printf("  %s: FAILED\n@ %s failed=1\n", what, qPrintable(key));
        return;
    }
    std::printf("@ %s median=%.3f min=%.3f a_ms=%.3f b_ms=%.3f a_peak_mb=%.1f b_peak_mb=%.1f\n", qPrintable(key),
                median(r.ratios), *std::min_element(r.ratios.begin(), r.ratios.end()), median(r.programMs),
                median(r.rawMs), r.programPeak, r.rawPeak);
    std::printf("  %-22s %7lld rows  program %8.1f ms (cpu %7.1f, +%5.1f MB)  raw %8.1f ms (cpu %7.1f, +%5.1f MB)  "
                "ratio median %.2fx min %.2fx\n",
                what, r.rows, median(r.programMs), median(r.programCpu), r.programPeak, median(r.rawMs),
                median(r.rawCpu), r.rawPeak, median(r.ratios), *std::min_element(r.ratios.begin(), r.ratios.end()));
    if (byHand.size() > 1)
        for (qsizetype i = 0; i < byHand.size(); ++i)
            std::printf("      raw %-24s median %8.1f ms\n", byHand[i].name, median(r.candidateMs[size_t(i)]));
}

// The plan of a statement, one line per step, to see which indexes it uses.
void explain(Database &db, RawReader &raw, const char *what, const stats::Statement &st)
{
    QStringList lines;
    const QString prefix = db.isSQLite() ? u"explain query plan "_s : u"explain (costs off) "_s;
    if (raw.read(prefix + st.sql, st.args, &lines, db.isSQLite() ? 3 : 0) < 0)
        return;
    std::printf("  plan of %s:\n", what);
    for (const QString &l : std::as_const(lines))
        std::printf("    %s\n", qPrintable(l));
}

void run(const char *label, Database &db, RawReader &raw, int bills, int members, int rounds)
{
    QElapsedTimer clock;
    clock.start();
    if (!fill(db, bills, members))
        return;
    std::printf("%s: %d bills of %d members over 2026, filled and analysed in %.1f s\n", label, bills, members,
                double(clock.elapsed()) / 1000.0);
    const stats::Period quarter{QDate(2026, 4, 1), QDate(2026, 6, 30)};
    const stats::Period month{QDate(2026, 5, 1), QDate(2026, 5, 31)};
    const stats::Statement summary = stats::memberSummary(db, quarter, {});
    const stats::Statement list = stats::billDetails(db, month, {});

    const QString backend = db.isSQLite() ? u"sqlite"_s : u"pg"_s;
    print(u"statistics.summary."_s + backend, "summary, one quarter",
          compare(db, raw, summary, summaryByHand(db, quarter), rounds), summaryByHand(db, quarter));
    print(u"statistics.billlist."_s + backend, "bill list, one month",
          compare(db, raw, list, {{"the same statement", list}}, rounds), {});

    const stats::Shift shift{QDateTime(QDate(2026, 5, 10), QTime(8, 0)), QDateTime(QDate(2026, 5, 10), QTime(20, 0))};
    stats::Statement shiftBills;
    QString e;
    if (!stats::shiftBills(db, shift, &shiftBills, &e))
        std::fprintf(stderr, "shift bills: %s\n", qPrintable(e));
    explain(db, raw, "the summary", summary);
    explain(db, raw, "the bill list", list);
    explain(db, raw, "the exchanges", stats::exchangeDetails(db, month, {}));
    explain(db, raw, "the top-ups", stats::renewals(db, month, {}));
    explain(db, raw, "the shift's bills", shiftBills);
    explain(db, raw, "the shift's top-ups", stats::shiftTopUps(db, shift));
    std::printf("  peak resident size of the whole run so far: %.0f MB\n", double(bench::peakKb()) / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int bills = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int members = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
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
        SqliteReader raw(db);
        run("SQLite", db, raw, bills, members, rounds);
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
        if (!db.open(s, &e) || !schema::install(db, &e)) {
            std::fprintf(stderr, "PostgreSQL setup failed: %s\n", qPrintable(e));
        } else {
            PgReader raw(s);
            QSqlQuery q;
            db.query(q, u"select current_setting('fsync'), current_setting('jit')"_s);
            if (q.next())
                std::printf("PostgreSQL: fsync=%s, jit in the session=%s\n", qPrintable(q.value(0).toString()),
                            qPrintable(q.value(1).toString()));
            run("PostgreSQL", db, raw, bills, members, rounds);
        }
    }
    Database adm;
    if (adm.open(admin))
        adm.exec(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s);
    return 0;
}
