#pragma once
#include "data/Database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// What every benchmark needs besides the thing it measures: a throw-away database
// on each backend, the memory and processor-time readers, and a fair comparison of
// two ways of doing the same work.
//
// PostgreSQL benchmarks run on the server named by ORVALIS_BENCH_PG (bench/run starts
// one with durable commits through `scripts/pg start --durable`), else on the one named
// by ORVALIS_TEST_PG; without either they run on SQLite only. Each result is printed for
// people and once more as a line starting with "@ " that bench/run collects into its table:
//   @ <key> median=<x> min=<x> a_ms=<x> b_ms=<x> a_peak_mb=<x> b_peak_mb=<x>
//   @ <key> value=<x> unit=<text>
namespace bench {

// ---------------------------------------------------------------- memory and time

// Resident memory now (VmRSS) and its peak since start or the last resetPeak() (VmHWM), in KB.
long rssKb();
long peakKb();
// Lets the next peakKb() report the peak of what follows only (Linux clear_refs).
void resetPeak();
// Processor time of the calling thread: on a busy machine far steadier than the wall clock.
double threadCpuMs();
double nowMs(); // monotonic wall clock

// One measured piece of work: wall time, thread CPU time and how far the peak rose above
// the resident memory at its start.
struct Sample
{
    double ms = 0;
    double cpuMs = 0;
    double peakMb = 0;
    bool wholeProcess = false; // another program's: its whole peak and processor time
};
// Runs `work` once and measures it; `work` returns false when it failed.
bool measure(const std::function<bool()> &work, Sample *out);

// ---------------------------------------------------------------- alternation

// One side of a comparison. `prepare` (optional) runs untimed before each round, `run`
// is timed and returns false when the work failed. A side that measures itself (another
// program: its own peak memory and processor time) sets `runMeasured` instead of `run`.
struct Side
{
    Side(QString n, std::function<bool()> r, std::function<bool()> p = {})
        : name(std::move(n)), run(std::move(r)), prepare(std::move(p))
    {
    }
    static Side measuredBy(QString n, std::function<bool(Sample *)> r)
    {
        Side s(std::move(n), {});
        s.runMeasured = std::move(r);
        return s;
    }
    QString name;
    std::function<bool()> run;
    std::function<bool()> prepare;
    std::function<bool(Sample *)> runMeasured;
};

struct Comparison
{
    bool ok = false;
    std::vector<Sample> a, b;          // per round
    double medianRatio = 0, minRatio = 0, maxRatio = 0; // a / b, round by round
    double cpuMedianRatio = 0;
    double aMedianMs = 0, bMedianMs = 0;
    double aPeakMb = 0, bPeakMb = 0;   // the highest of the rounds
};

// Runs the two sides alternately, `rounds` times each, the order swapped every round
// so neither always runs on a warm cache or in the other's wake; a busy machine hurts
// both alike. Ratios are a over b per round; the median and the minimum are reported.
Comparison alternate(int rounds, const Side &a, const Side &b);

// Prints the comparison for people and the "@ key" line for bench/run.
void report(const QString &key, const QString &what, const Side &a, const Side &b, const Comparison &c);
// A single figure ("@ key value=… unit=…").
void reportValue(const QString &key, double value, const QString &unit);

double median(std::vector<double> v);

// ---------------------------------------------------------------- throw-away databases

// The PostgreSQL server for benchmarks (see above); empty when there is none.
QString pgConnectionText();
// "fsync=on synchronous_commit=on" as the server reports them, so a figure says what it
// was measured on.
QString pgDurability(Database &db);

// A fresh database that disappears with the object: an SQLite file in a temporary folder,
// or a database of its own on the PostgreSQL server (dropped, connections and all, at the end).
class ScratchDatabase
{
public:
    static std::unique_ptr<ScratchDatabase> sqlite(QString *error);
    static std::unique_ptr<ScratchDatabase> postgres(const QString &connectionText, QString *error);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    bool isSQLite() const { return !m_settings.isPostgres(); }
    QString label() const { return isSQLite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }
    // "sqlite" / "pg": the backend part of a result key.
    QString tag() const { return isSQLite() ? QStringLiteral("sqlite") : QStringLiteral("pg"); }
    const ConnectionSettings &settings() const { return m_settings; }
    // The SQLite file, or the libpq connection text of the PostgreSQL database.
    QString nativeTarget() const;
    QString folder() const; // a temporary folder that lives as long as the database
    // Opens `db` on it; the first call with `install` lays out the program's schema.
    bool open(Database &db, bool install, QString *error);

private:
    ScratchDatabase() = default;
    ConnectionSettings m_settings;
    ConnectionSettings m_admin;
    QString m_folder;
    bool m_installed = false;
};

// "SQLite", or "PostgreSQL (fsync=on synchronous_commit=on)": what a figure was measured on.
QString describe(const ScratchDatabase &scratch, Database &db);

// SQLite, then PostgreSQL when a server is named: runs `body` on a fresh database of each
// and prints a line for a backend that is skipped. Returns 0, or 1 when a set-up or a
// body failed.
int forEachBackend(const std::function<bool(ScratchDatabase &)> &body);

// Libpq connection text for settings ("host=… port=… user=… dbname=…").
QString pgConnInfo(const ConnectionSettings &s);
// A statement with "?" placeholders written for libpq ("$1", "$2", …); quoted text is left alone.
QByteArray dollarParams(const QString &sql);

// Runs a program to its end, its output thrown away; gives wall time and its peak memory.
bool runProgram(const QString &program, const QStringList &args, Sample *out, QString *error = nullptr);

// The first command-line argument as a number, or `fallback`.
int argInt(int argc, char **argv, int index, int fallback);

} // namespace bench
