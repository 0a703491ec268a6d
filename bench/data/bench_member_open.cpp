// Member list scale: the member list's data set (Qry_Card: a DataSet on T_Card)
// opened on N generated members against the same rows read raw, alternating round
// by round. On SQLite the raw side is sqlite3 reading every cell as text; on
// PostgreSQL it is `psql -At` printing every row (to /dev/null) and a plain libpq
// loop reading every cell. Every side connects, reads everything and lets go, so
// the connection is part of each. Prints time, the ratios and the peak memory.
//   bench_member_open [members=100000] [rounds=5]
#include "BenchSupport.h"
#include "data/DataSet.h"

#include <QCoreApplication>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const char *const ListSql = "select * from T_Card order by UserID";

// Set-based, so even a million members fill in seconds on either backend.
bool fill(Database &db, int n, QString *error)
{
    const bool lite = db.isSQLite();
    const QString numbers = lite ? u"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "_s.arg(n)
                                 : QString();
    const QString from = lite ? u"FROM c"_s : u"FROM generate_series(1, %1) AS c(i)"_s.arg(n);
    const QString pad8 = lite ? u"printf('%08d', i)"_s : u"lpad(i::text, 8, '0')"_s;
    const QString pad4 = lite ? u"printf('%04d', i % 10000)"_s : u"lpad((i % 10000)::text, 4, '0')"_s;
    const QString sql =
        numbers
        + u"INSERT INTO T_Card (CardCode, MemName, Sex, dw, address, Zip, tel, email, mz, Discount, BeginDate, "
          u"EndDate, NewCard, CashMoney, Cent, UserName, Birthday, Mobile, Category, StartCent, Other1, Money, "
          u"state, time, Password, CardLevel, memo) SELECT 'C' || "_s
        + pad8 + u", '会员' || i, CASE WHEN i % 2 = 0 THEN '女' ELSE '男' END, '某某贸易有限公司', "
                 u"'北京市朝阳区建国路' || (i % 500) || '号', '100020', '010-6512' || "_s
        + pad4 + u", 'm' || i || '@example.com', '汉族', 0.9, '2025-01-01', '2027-01-01', "
                 u"CASE i % 4 WHEN 0 THEN '折扣卡' WHEN 1 THEN '储值卡' WHEN 2 THEN '计次卡' ELSE '升级卡' END, "
                 u"1234.5 + i % 100, i % 1000, 'Admin', '1990-05-06', '1381234' || "_s
        + pad4 + u", '0101', 0, '备注', 100.25, '可用', 10, '123456', '金卡', '无' "_s + from;
    if (!db.exec(sql, SqlParams{}, error))
        return false;
    if (!lite)
        db.exec(u"ANALYZE T_Card"_s);
    return true;
}

bool sqliteRead(const QString &file, long long *cells)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &h) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, ListSql, -1, &st, nullptr);
    const int nc = sqlite3_column_count(st);
    size_t bytes = 0;
    *cells = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < nc; ++c) {
            if (sqlite3_column_text(st, c))
                bytes += size_t(sqlite3_column_bytes(st, c));
            ++*cells;
        }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return bytes > 0;
}

// The plainest libpq client: one query, the whole text result, every cell looked at.
bool libpqRead(const QByteArray &conninfo, long long *cells)
{
    PGconn *c = PQconnectdb(conninfo.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(c));
        PQfinish(c);
        return false;
    }
    PGresult *r = PQexec(c, ListSql);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    size_t bytes = 0;
    unsigned sum = 0;
    *cells = 0;
    if (ok) {
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < cols; ++k) {
                if (!PQgetisnull(r, i, k)) {
                    bytes += size_t(PQgetlength(r, i, k));
                    sum += static_cast<unsigned char>(*PQgetvalue(r, i, k));
                }
                ++*cells;
            }
    }
    static volatile unsigned touched = 0; // the cells are really read
    touched = touched + sum;
    PQclear(r);
    PQfinish(c);
    return ok && bytes > 0;
}

bool measure(bench::ScratchDatabase &scratch, int n, int rounds)
{
    {
        Database db;
        QString e;
        if (!scratch.open(db, true, &e) || !fill(db, n, &e)) {
            std::fprintf(stderr, "%s set-up failed: %s\n", qPrintable(scratch.label()), qPrintable(e));
            return false;
        }
        std::printf("%s: %d members\n", qPrintable(bench::describe(scratch, db)), n);
    }
    // The data set side: connect, open the list's statement, every row held as the window holds it.
    std::unique_ptr<Database> db;
    std::unique_ptr<DataSet> card;
    int rows = 0;
    const bench::Side dataSet{
        u"Qry_Card open (connect + read)"_s,
        [&] {
            db = std::make_unique<Database>();
            if (!db->open(scratch.settings()))
                return false;
            card = std::make_unique<DataSet>(db.get());
            card->setTable(u"T_Card"_s, u"UserID"_s);
            const bool ok = card->open(QString::fromLatin1(ListSql));
            rows = card->rowCount();
            return ok;
        },
        [&] {
            card.reset();
            db.reset();
            return true;
        }};
    long long cells = 0;
    bool ok = true;
    if (scratch.isSQLite()) {
        const QString file = scratch.nativeTarget();
        const bench::Side raw{u"sqlite3 read loop"_s, [&] { return sqliteRead(file, &cells); }};
        const bench::Comparison c = bench::alternate(rounds, dataSet, raw);
        bench::report(u"memberopen.sqlite"_s, u"member list open"_s, dataSet, raw, c);
        ok = c.ok;
        if (c.ok) {
            bench::reportValue(u"memberopen.us_per_member.sqlite"_s, c.aMedianMs * 1000.0 / n, u"us"_s);
            bench::reportValue(u"memberopen.peak_mb.sqlite"_s, c.aPeakMb, u"MB"_s);
        }
    } else {
        const QByteArray conninfo = scratch.nativeTarget().toUtf8();
        const bench::Side psql = bench::Side::measuredBy(u"psql -At (to /dev/null)"_s, [&](bench::Sample *s) {
            return bench::runProgram(
                u"psql"_s, {u"-X"_s, u"-At"_s, u"-c"_s, QString::fromLatin1(ListSql), QString::fromUtf8(conninfo)}, s);
        });
        const bench::Side loop{u"libpq read loop"_s, [&] { return libpqRead(conninfo, &cells); }};
        const bench::Comparison c1 = bench::alternate(rounds, dataSet, psql);
        bench::report(u"memberopen.pg.psql"_s, u"member list open vs psql"_s, dataSet, psql, c1);
        const bench::Comparison c2 = bench::alternate(rounds, dataSet, loop);
        bench::report(u"memberopen.pg.libpq"_s, u"member list open vs libpq"_s, dataSet, loop, c2);
        ok = c1.ok && c2.ok;
        if (c1.ok) {
            bench::reportValue(u"memberopen.us_per_member.pg"_s, c1.aMedianMs * 1000.0 / n, u"us"_s);
            bench::reportValue(u"memberopen.peak_mb.pg"_s, std::max(c1.aPeakMb, c2.aPeakMb), u"MB"_s);
        }
    }
    std::printf("    rows %d, cells %lld\n", rows, cells);
    return ok && rows == n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = bench::argInt(argc, argv, 1, 100000);
    const int rounds = bench::argInt(argc, argv, 2, 5);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, n, rounds); });
}
