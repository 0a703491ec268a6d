// Cost of writing one row, on SQLite and on the benchmarks' PostgreSQL server when
// there is one (see BenchSupport.h), alternating round by round, each round N rows in
// one transaction so the statement's own cost shows, not the commit's:
//  - a journal row through Database::exec against the same statement prepared once
//    through the database library itself (sqlite3 / libpq) and only bound and run per row;
//  - a member added through DataSet::append/setValue/post (the way windows and the
//    import add rows) against the same insert prepared once, raw.
//   bench_write [rows=2000] [rounds=7]
#include "BenchSupport.h"
#include "data/DataSet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Both sides of journalRows run this text: Database::exec takes it as is, and RawStatement
// prepares it once per round set. On PostgreSQL it first goes through bench::dollarParams before
// PQprepare. Its eight placeholders line up with the eight values each side passes per row.
const char *const JournalSql = "INSERT INTO T_CardLedger (CardCode, UserID, Kind, Change, Balance, BillCode, UserName, "
                               "LogTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// The member columns a window fills when it adds a member (the card account's columns
// are never written through a data set).
const QStringList MemberColumns = {u"CardCode"_s, u"MemName"_s, u"Sex"_s,       u"tel"_s,       u"Mobile"_s,
                                   u"address"_s,  u"email"_s,   u"dw"_s,        u"mz"_s,        u"NewCard"_s,
                                   u"CardLevel"_s, u"Discount"_s, u"BeginDate"_s, u"EndDate"_s, u"state"_s,
                                   u"UserName"_s};

// Returns 16 texts in the order of MemberColumns, so v[k] in postRows belongs to MemberColumns[k],
// and the raw insert binds them by the same position. For example, i = 7 gives "会员7", "男" (7 % 2
// is 1), "010-65120007", "13812340007" and "北京市朝阳区建国路7号". None of the texts is empty, so no column
// goes out as NULL on either side.
QStringList memberTexts(const QString &code, int i)
{
    return {code,
            u"会员%1"_s.arg(i),
            i % 2 ? u"男"_s : u"女"_s,
            u"010-6512%1"_s.arg(i % 10000, 4, 10, QChar(u'0')),
            u"1381234%1"_s.arg(i % 10000, 4, 10, QChar(u'0')),
            u"北京市朝阳区建国路%1号"_s.arg(i % 500),
            u"m%1@example.com"_s.arg(i),
            u"某某贸易有限公司"_s,
            u"汉族"_s,
            u"储值卡"_s,
            u"金卡"_s,
            u"0.9"_s,
            u"2025-01-01"_s,
            u"2027-01-01"_s,
            u"可用"_s,
            u"bench"_s};
}

// Builds one "?" per entry of MemberColumns, so the column list and the placeholders cannot drift
// apart. The current 16 columns give 16 marks. The result is UTF-8 bytes because RawStatement
// takes the SQL as a byte array.
QByteArray insertMemberSql()
{
    QStringList marks;
    for (int i = 0; i < MemberColumns.size(); ++i)
        marks << u"?"_s;
    return (u"INSERT INTO T_Card ("_s + MemberColumns.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')')
        .toUtf8();
}

// One statement prepared once through the database library itself; run() binds texts
// (NULL for an empty one) and executes. Every value goes as text, as libpq's text
// protocol takes it; SQLite converts by the column's affinity the same way.
class RawStatement
{
public:
    // Opens a second connection to the same scratch target, apart from the Database the other side
    // uses, and prepares the statement there once. The preparation stays out of every timed round.
    // If it fails, m_ok stays false and every later run() returns false without touching the
    // handles.
    RawStatement(const bench::ScratchDatabase &db, const QByteArray &sql)
        : m_lite(db.isSQLite())
    {
        const QByteArray target = db.nativeTarget().toUtf8();
        if (m_lite) {
            sqlite3_open(target.constData(), &m_sqlite);
            // The Database connection in the same process may still hold the file's write lock.
            // With this timeout SQLite keeps retrying for up to 5000 ms instead of failing at once
            // with SQLITE_BUSY.
            sqlite3_busy_timeout(m_sqlite, 5000);
            m_ok = sqlite3_prepare_v2(m_sqlite, sql.constData(), -1, &m_stmt, nullptr) == SQLITE_OK;
        } else {
            m_pg = PQconnectdb(target.constData());
            // The name "w" is what run() executes by, so each connection holds exactly this one
            // prepared statement. Passing no parameter types lets the server infer them from the
            // columns.
            PGresult *r = PQprepare(m_pg, "w", bench::dollarParams(QString::fromUtf8(sql)).constData(), 0, nullptr);
            m_ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        if (!m_ok)
            std::fprintf(stderr, "raw prepare failed: %s\n",
                         m_lite ? sqlite3_errmsg(m_sqlite) : PQerrorMessage(m_pg));
    }
    // The statement is finalized before the connection is closed, because sqlite3_close refuses to
    // close while prepared statements remain.
    ~RawStatement()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_pg)
            PQfinish(m_pg);
    }
    // Runs a statement with no parameters and no result rows. On PostgreSQL only PGRES_COMMAND_OK
    // counts as success, so a statement that returns rows would report false here.
    bool command(const char *sql)
    {
        if (m_lite)
            return sqlite3_exec(m_sqlite, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        PGresult *r = PQexec(m_pg, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    // Runs the statement for rows 0 … n-1 in one transaction, `values(i)` giving each row.
    bool runRows(int n, const std::function<QStringList(int)> &values)
    {
        // BEGIN, the rows and COMMIT all go over this object's own connection, so the transaction
        // covers exactly the raw side's rows.
        if (!command("BEGIN"))
            return false;
        // values(i) and the UTF-8 conversion run for every row inside the timed work, just as the
        // other side builds its arguments per row.
        for (int i = 0; i < n; ++i)
            if (!run(utf8(values(i)))) {
                // The first failing row stops the round. The rollback keeps the connection from
                // carrying an open transaction into the next round, and its own result is ignored.
                command("ROLLBACK");
                return false;
            }
        return command("COMMIT");
    }

private:
    // The returned byte arrays must outlive run(). Both sqlite3_bind_text with SQLITE_STATIC and
    // PQexecPrepared read straight from these buffers without copying them first.
    static std::vector<QByteArray> utf8(const QStringList &texts)
    {
        std::vector<QByteArray> out;
        for (const QString &t : texts)
            out.push_back(t.toUtf8());
        return out;
    }
    bool run(const std::vector<QByteArray> &values)
    {
        if (!m_ok)
            return false;
        if (m_lite) {
            // Parameters are numbered from 1. Each call rebinds every parameter before stepping,
            // so no binding from an earlier row's buffers is still read.
            for (int i = 0; i < int(values.size()); ++i)
                sqlite3_bind_text(m_stmt, i + 1, values[size_t(i)].constData(), int(values[size_t(i)].size()),
                                  SQLITE_STATIC);
            const bool ok = sqlite3_step(m_stmt) == SQLITE_DONE;
            // Resetting lets the same prepared statement run again for the next row without
            // preparing it anew.
            sqlite3_reset(m_stmt);
            return ok;
        }
        // libpq sends a null pointer as SQL NULL, so an empty text reaches PostgreSQL as NULL
        // rather than as an empty string.
        std::vector<const char *> p;
        for (const QByteArray &v : values)
            p.push_back(v.isEmpty() ? nullptr : v.constData());
        // Null lengths and formats make every parameter text, and the final 0 asks for a text
        // result.
        PGresult *r = PQexecPrepared(m_pg, "w", int(p.size()), p.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            std::fprintf(stderr, "raw insert failed: %s", PQerrorMessage(m_pg));
        PQclear(r);
        return ok;
    }

    // m_lite chooses which handles are used: m_sqlite and m_stmt for SQLite, m_pg for PostgreSQL.
    // The other set stays null, which is why the destructor tests each one.
    bool m_lite;
    bool m_ok = false;
    sqlite3 *m_sqlite = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    PGconn *m_pg = nullptr;
};

bool journalRows(bench::ScratchDatabase &scratch, Database &db, int n, int rounds)
{
    // The raw statement is prepared once for all rounds; only binding and stepping are timed.
    RawStatement raw(scratch, JournalSql);
    const QString sql = QString::fromLatin1(JournalSql);
    // Both sides take the time once: reading the clock and the zone costs more than
    // the insert, and it is the caller's work either way.
    const QDateTime stamp = QDateTime::currentDateTime();
    // The raw side receives this text, while Database::exec is given the QDateTime itself. Both
    // come from the same single clock reading.
    const QString now = stamp.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // The per-side round counters keep every BillCode distinct across sides and rounds. Round 2,
    // row 15 on the exec side gives "E2-15", and the raw side writes "R2-15".
    int roundA = 0, roundB = 0;
    const bench::Side viaExec{u"Database::exec"_s, [&] {
                                  const QString bill = u"E%1-"_s.arg(roundA++);
                                  if (!db.beginTransaction())
                                      return false;
                                  for (int i = 0; i < n; ++i)
                                      if (!db.exec(sql, SqlArgs{u"C00000001"_s, 1, u"消费"_s, db.money(Money::fromUnits(-1234)),
                                                                db.money(Money::fromUnits(98765)), QString(bill + QString::number(i)),
                                                                u"bench"_s, stamp})) {
                                          // The rollback runs before returning false so a failed
                                          // round does not leave the shared connection inside a
                                          // transaction.
                                          db.rollback();
                                          return false;
                                      }
                                  return db.commit();
                              }};
    const bench::Side prepared{u"raw prepared statement"_s, [&] {
                                   const QString bill = u"R%1-"_s.arg(roundB++);
                                   return raw.runRows(n, [&](int i) {
                                       return QStringList{u"C00000001"_s, u"1"_s,     u"消费"_s,
                                                          u"-0.1234"_s,   u"9.8765"_s, bill + QString::number(i),
                                                          u"bench"_s,     now};
                                   });
                               }};
    // Runs the two sides alternately for the given number of rounds. aMedianMs belongs to viaExec
    // and bMedianMs to prepared.
    const bench::Comparison c = bench::alternate(rounds, viaExec, prepared);
    bench::report(u"write.exec."_s + scratch.tag(), u"one journal row, %1 per transaction"_s.arg(n), viaExec,
                  prepared, c);
    if (!c.ok)
        return false;
    // A per-row figure is the median round time in microseconds divided by n. For example, 50 ms
    // for 2000 rows prints 25.0 us.
    std::printf("    per row: %.1f us Database::exec, %.1f us raw\n", c.aMedianMs * 1000 / n, c.bMedianMs * 1000 / n);
    bench::reportValue(u"write.exec_us."_s + scratch.tag(), c.aMedianMs * 1000 / n, u"us"_s);
    bench::reportValue(u"write.raw_us."_s + scratch.tag(), c.bMedianMs * 1000 / n, u"us"_s);
    return true;
}

bool postRows(bench::ScratchDatabase &scratch, Database &db, int n, int rounds)
{
    // The raw insert names the same 16 columns the data set fills, so both sides write the same
    // fields.
    RawStatement raw(scratch, insertMemberSql());
    int roundA = 0, roundB = 0;
    const bench::Side viaPost{u"DataSet::post"_s, [&] {
                                  // A new data set is built and opened each round, so setTable and
                                  // open are part of the timed work.
                                  DataSet ds(&db);
                                  ds.setTable(u"T_Card"_s, u"UserID"_s);
                                  // The condition 1 = 0 opens with the table's columns but no
                                  // rows, so the appended rows are the only ones the data set
                                  // holds.
                                  if (!ds.open(u"select * from T_Card where 1 = 0"_s))
                                      return false;
                                  // The prefixes "P" here and "Q" on the raw side keep card
                                  // numbers distinct across sides and rounds. Round 0, row 3 gives
                                  // "P0-3".
                                  const QString prefix = u"P%1-"_s.arg(roundA++);
                                  Transaction tx(db);
                                  for (int i = 0; i < n; ++i) {
                                      const QStringList v = memberTexts(prefix + QString::number(i), i);
                                      ds.append();
                                      // Fills fields by column name in MemberColumns order. This
                                      // relies on memberTexts returning its texts in that same
                                      // order.
                                      for (int k = 0; k < MemberColumns.size(); ++k)
                                          ds.setValue(MemberColumns[k], v[k]);
                                      if (!ds.post()) {
                                          std::fprintf(stderr, "post failed: %s\n", qPrintable(ds.lastError()));
                                          return false;
                                      }
                                  }
                                  return tx.commit();
                              }};
    const bench::Side prepared{u"raw prepared insert"_s, [&] {
                                   const QString prefix = u"Q%1-"_s.arg(roundB++);
                                   return raw.runRows(n, [&](int i) {
                                       return memberTexts(prefix + QString::number(i), i);
                                   });
                               }};
    const bench::Comparison c = bench::alternate(rounds, viaPost, prepared);
    bench::report(u"write.post."_s + scratch.tag(), u"one member added, %1 per transaction"_s.arg(n), viaPost,
                  prepared, c);
    if (!c.ok)
        return false;
    // Both per-row times are printed, but only the DataSet::post figure is reported as a value.
    std::printf("    per row: %.1f us DataSet::post, %.1f us raw\n", c.aMedianMs * 1000 / n, c.bMedianMs * 1000 / n);
    bench::reportValue(u"write.post_us."_s + scratch.tag(), c.aMedianMs * 1000 / n, u"us"_s);
    return true;
}

bool measure(bench::ScratchDatabase &scratch, int n, int rounds)
{
    Database db;
    QString e;
    if (!scratch.open(db, true, &e)) {
        std::fprintf(stderr, "%s set-up failed: %s\n", qPrintable(scratch.label()), qPrintable(e));
        return false;
    }
    std::printf("%s: %d rows per round\n", qPrintable(bench::describe(scratch, db)), n);
    // The single & evaluates both calls, so the member benchmark still runs and reports even when
    // the journal benchmark fails.
    return journalRows(scratch, db, n, rounds) & postRows(scratch, db, n, rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument sets the rows per transaction (default 2000), and the second sets the
    // rounds (default 7).
    const int n = bench::argInt(argc, argv, 1, 2000);
    const int rounds = bench::argInt(argc, argv, 2, 7);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, n, rounds); });
}
