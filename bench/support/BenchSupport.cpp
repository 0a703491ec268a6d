/*
 * Provides the helpers the benchmarks share: readers of this process's memory and clocks, the
 * round-by-round alternation of two sides with its medians and printed report, throw-away SQLite
 * and PostgreSQL databases, and a launcher that times another program. A side's Sample comes
 * either from measure(), which wraps in-process work in a peak reset and clock readings, or from
 * runProgram(), which reads the child's own resource use after it ends. alternate() sends both
 * kinds through runSide() and hands the Comparison to report(). A ScratchDatabase owns its folder
 * and, on PostgreSQL, its server database, so both go away when forEachBackend drops it.
 */
#include "BenchSupport.h"

#include "data/SchemaInstaller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp in runProgram so the child inherits this process's environment, including
// the QT_QPA_PLATFORM a benchmark's main may have set.
extern char **environ;

using namespace Qt::StringLiterals;

namespace bench {

// ---------------------------------------------------------------- memory and time

static long statusKb(const char *key)
{
    QFile f(u"/proc/self/status"_s);
    // An unreadable status file gives 0, so callers see zero memory rather than an error.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray k(key);
    // The first number after the key is taken: a line "VmRSS:    51234 kB" gives 51234, and a key
    // that never appears gives 0.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').first().toLong();
    return 0;
}

long rssKb() { return statusKb("VmRSS:"); }
long peakKb() { return statusKb("VmHWM:"); }

void resetPeak()
{
    // Without a writable clear_refs nothing is reset, so later peakKb() readings still include use
    // from before.
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds and nanoseconds combined into milliseconds: 2 s and 500000 ns give 2000.5.
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool measure(const std::function<bool()> &work, Sample *out)
{
    // The peak reset and the resident-size read happen before the clocks start, so they fall
    // outside the timed span.
    resetPeak();
    const long before = rssKb();
    const double cpu0 = threadCpuMs();
    const double t0 = nowMs();
    const bool ok = work();
    out->ms = nowMs() - t0;
    out->cpuMs = threadCpuMs() - cpu0;
    // The peak's rise above the starting resident size, clamped at zero: 50000 KB before and a
    // 60240 KB peak give 10 MB.
    out->peakMb = double(std::max(0L, peakKb() - before)) / 1024.0;
    return ok;
}

// ---------------------------------------------------------------- alternation

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // Odd counts take the middle value and even counts average the two middle ones, so {4, 1, 3,
    // 2} gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static bool runSide(const Side &s, Sample *out)
{
    // prepare runs before the side's clocks start, and its failure fails the round just like a
    // failed run.
    if (s.prepare && !s.prepare())
        return false;
    // runMeasured takes precedence over run, so sides made by measuredBy skip the in-process peak
    // reset and clocks.
    return s.runMeasured ? s.runMeasured(out) : measure(s.run, out);
}

Comparison alternate(int rounds, const Side &a, const Side &b)
{
    Comparison c;
    std::vector<double> ratios, cpuRatios, aMs, bMs;
    // At least one round runs even when rounds is zero or negative.
    for (int r = 0; r < std::max(1, rounds); ++r) {
        Sample sa, sb;
        // Even rounds start with a and odd ones with b; because of &&, the second side is skipped
        // when the first fails.
        const bool aFirst = r % 2 == 0;
        const bool ok = aFirst ? runSide(a, &sa) && runSide(b, &sb) : runSide(b, &sb) && runSide(a, &sa);
        if (!ok) {
            std::fprintf(stderr, "round %d failed (%s / %s)\n", r + 1, qPrintable(a.name), qPrintable(b.name));
            // The first failed round ends the comparison with ok still false and only the earlier
            // rounds' samples kept, which report() prints as FAILED.
            return c;
        }
        c.a.push_back(sa);
        c.b.push_back(sb);
        // Denominators are held at 1e-6 or above so a zero time cannot divide by zero; 30 ms
        // against 10 ms gives a ratio of 3.
        ratios.push_back(sa.ms / std::max(sb.ms, 1e-6));
        cpuRatios.push_back(sa.cpuMs / std::max(sb.cpuMs, 1e-6));
        aMs.push_back(sa.ms);
        bMs.push_back(sb.ms);
        c.aPeakMb = std::max(c.aPeakMb, sa.peakMb);
        c.bPeakMb = std::max(c.bPeakMb, sb.peakMb);
    }
    c.medianRatio = median(ratios);
    // Both reads are on a non-empty list, because reaching here means every round, and at least
    // one, succeeded.
    c.minRatio = *std::min_element(ratios.begin(), ratios.end());
    c.maxRatio = *std::max_element(ratios.begin(), ratios.end());
    c.cpuMedianRatio = median(cpuRatios);
    c.aMedianMs = median(aMs);
    c.bMedianMs = median(bMs);
    c.ok = true;
    return c;
}

void report(const QString &key, const QString &what, const Side &a, const Side &b, const Comparison &c)
{
    if (!c.ok) {
        std::printf("  %s: FAILED\n", qPrintable(what));
        std::printf("@ %s failed=1\n", qPrintable(key));
        std::fflush(stdout);
        return;
    }
    std::printf("  %s, %d rounds alternating\n", qPrintable(what), int(c.a.size()));
    // In-process sides report how far the peak rose; another program its whole peak.
    const auto peak = [](const std::vector<Sample> &s) { return s.front().wholeProcess ? " " : "+"; };
    std::printf("    %-40s median %9.2f ms  peak %s%6.1f MB\n", qPrintable(a.name), c.aMedianMs, peak(c.a), c.aPeakMb);
    std::printf("    %-40s median %9.2f ms  peak %s%6.1f MB\n", qPrintable(b.name), c.bMedianMs, peak(c.b), c.bPeakMb);
    std::printf("    ratio %.2fx median, %.2fx min, %.2fx max (thread CPU %.2fx median)\n", c.medianRatio, c.minRatio,
                c.maxRatio, c.cpuMedianRatio);
    // The machine-readable line repeats the figures under fixed names; flushing sends it to a
    // piped stdout before anything printed later.
    std::printf("@ %s median=%.3f min=%.3f max=%.3f cpu=%.3f a_ms=%.3f b_ms=%.3f a_peak_mb=%.1f b_peak_mb=%.1f\n",
                qPrintable(key), c.medianRatio, c.minRatio, c.maxRatio, c.cpuMedianRatio, c.aMedianMs, c.bMedianMs,
                c.aPeakMb, c.bPeakMb);
    std::fflush(stdout);
}

void reportValue(const QString &key, double value, const QString &unit)
{
    std::printf("@ %s value=%.3f unit=%s\n", qPrintable(key), value, qPrintable(unit));
    std::fflush(stdout);
}

// ---------------------------------------------------------------- throw-away databases

QString pgConnectionText()
{
    // The benchmark server takes precedence over the test server, and trimming makes a value of
    // only spaces count as no server.
    QString t = qEnvironmentVariable("ORVALIS_BENCH_PG");
    if (t.isEmpty())
        t = qEnvironmentVariable("ORVALIS_TEST_PG");
    return t.trimmed();
}

QString pgDurability(Database &db)
{
    if (db.isSQLite())
        return QString();
    return u"fsync=%1 synchronous_commit=%2"_s.arg(db.scalar(u"SHOW fsync"_s).toString(),
                                                    db.scalar(u"SHOW synchronous_commit"_s).toString());
}

QString describe(const ScratchDatabase &scratch, Database &db)
{
    return scratch.isSQLite() ? scratch.label() : scratch.label() + u" ("_s + pgDurability(db) + u')';
}

std::unique_ptr<ScratchDatabase> ScratchDatabase::sqlite(QString *error)
{
    std::unique_ptr<ScratchDatabase> s(new ScratchDatabase);
    // error is written without a null check, so callers must pass a string.
    QTemporaryDir dir(QDir::tempPath() + u"/orvalis-bench-XXXXXX"_s);
    if (!dir.isValid()) {
        *error = u"no temporary folder: "_s + dir.errorString();
        return nullptr;
    }
    // The folder is kept after dir goes out of scope at return; the ScratchDatabase destructor
    // removes it instead.
    dir.setAutoRemove(false);
    s->m_folder = dir.path();
    s->m_settings.driver = u"sqlite"_s;
    s->m_settings.database = dir.filePath(u"bench.db"_s);
    return s;
}

std::unique_ptr<ScratchDatabase> ScratchDatabase::postgres(const QString &connectionText, QString *error)
{
    std::unique_ptr<ScratchDatabase> s(new ScratchDatabase);
    s->m_admin = ConnectionSettings::fromPgConnectionText(connectionText);
    // A connection text that names no database connects the admin session to the postgres
    // database, from which CREATE DATABASE is run.
    if (s->m_admin.database.isEmpty())
        s->m_admin.database = u"postgres"_s;
    // Twelve characters of a fresh UUID give each run its own database name.
    const QString name = u"orvalis_bench_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    {
        Database adm;
        if (!adm.open(s->m_admin, error) || !adm.exec(u"CREATE DATABASE "_s + name, SqlParams{}, error))
            return nullptr;
    }
    s->m_settings = s->m_admin;
    s->m_settings.database = name;
    QTemporaryDir dir(QDir::tempPath() + u"/orvalis-bench-XXXXXX"_s);
    // The folder is optional here: when it cannot be made, m_folder stays empty, folder() returns
    // empty and the destructor removes no folder.
    if (dir.isValid()) {
        dir.setAutoRemove(false);
        s->m_folder = dir.path();
    }
    return s;
}

ScratchDatabase::~ScratchDatabase()
{
    // FORCE ends any connections still open on the database so the drop can proceed; a failed
    // connect or drop is ignored.
    if (!isSQLite()) {
        Database adm;
        if (adm.open(m_admin))
            adm.exec(u"DROP DATABASE IF EXISTS "_s + m_settings.database + u" WITH (FORCE)"_s);
    }
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

QString ScratchDatabase::nativeTarget() const { return isSQLite() ? m_settings.database : pgConnInfo(m_settings); }

QString ScratchDatabase::folder() const { return m_folder; }

bool ScratchDatabase::open(Database &db, bool install, QString *error)
{
    if (!db.open(m_settings, error))
        return false;
    // The schema is laid out once per object; a failed install leaves m_installed false, so a
    // later call tries again.
    if (install && !m_installed) {
        if (!schema::install(db, error))
            return false;
        m_installed = true;
    }
    return true;
}

int forEachBackend(const std::function<bool(ScratchDatabase &)> &body)
{
    int rc = 0;
    QString error;
    // SQLite always runs first; its failure sets rc but does not keep PostgreSQL from running.
    if (auto lite = ScratchDatabase::sqlite(&error)) {
        if (!body(*lite))
            rc = 1;
    } else {
        std::fprintf(stderr, "SQLite set-up failed: %s\n", qPrintable(error));
        rc = 1;
    }
    const QString pg = pgConnectionText();
    if (pg.isEmpty()) {
        std::printf("PostgreSQL: skipped (neither ORVALIS_BENCH_PG nor ORVALIS_TEST_PG names a server)\n");
        return rc;
    }
    if (auto db = ScratchDatabase::postgres(pg, &error)) {
        if (!body(*db))
            rc = 1;
    } else {
        std::fprintf(stderr, "PostgreSQL set-up failed: %s\n", qPrintable(error));
        rc = 1;
    }
    return rc;
}

QString pgConnInfo(const ConnectionSettings &s)
{
    // Server localhost, port 5432, user bench and database x give "host=localhost port=5432
    // user=bench dbname=x"; a password is appended only when set.
    QString t = u"host=%1 port=%2 user=%3 dbname=%4"_s.arg(s.server).arg(s.port).arg(s.user, s.database);
    if (!s.password.isEmpty())
        t += u" password="_s + s.password;
    return t;
}

QByteArray dollarParams(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    bool quoted = false;
    int n = 0;
    // Each single quote flips the quoted state, so "a = ? AND b = '?' AND c = ?" becomes "a = $1
    // AND b = '?' AND c = $2"; a doubled quote flips twice and leaves the state as it was.
    for (const QChar ch : sql) {
        if (ch == u'\'')
            quoted = !quoted;
        if (ch == u'?' && !quoted)
            out += u'$' + QString::number(++n);
        else
            out += ch;
    }
    return out.toUtf8();
}

bool runProgram(const QString &program, const QStringList &args, Sample *out, QString *error)
{
    // keep owns the encoded bytes for the whole call, so the pointers in argv stay valid while the
    // spawn uses them.
    std::vector<QByteArray> keep;
    keep.push_back(program.toLocal8Bit());
    for (const QString &a : args)
        keep.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &k : keep)
        argv.push_back(k.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only the child's standard output goes to /dev/null; its standard error is inherited, so its
    // messages still show.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The clock starts before the spawn, so the time covers creating the process as well as its
    // whole run.
    const double t0 = nowMs();
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        if (error)
            *error = u"cannot start "_s + program;
        return false;
    }
    int status = 0;
    rusage ru{};
    // wait4 blocks until the child ends and fills ru with that child's resource use; a failed wait
    // returns false with no error text.
    if (wait4(pid, &status, 0, &ru) != pid)
        return false;
    out->ms = nowMs() - t0;
    out->cpuMs = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3
                 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB; this is the child's whole
    // peak, not a rise.
    out->peakMb = double(ru.ru_maxrss) / 1024.0;
    out->wholeProcess = true;
    // out is filled before this check, so a failed run still leaves its timings; a crash or any
    // non-zero exit code counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error)
            *error = program + u" failed"_s;
        return false;
    }
    return true;
}

int argInt(int argc, char **argv, int index, int fallback)
{
    if (index < argc) {
        // atoi gives 0 for text that is not a number, so "abc", "0" and negative values all take
        // the fallback.
        const int v = std::atoi(argv[index]);
        if (v > 0)
            return v;
    }
    return fallback;
}

} // namespace bench
