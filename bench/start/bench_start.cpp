// Start to login: from starting the program until its login window shows (splash,
// main window built hidden, data module, connection and schema check, login dialog),
// against a minimal Qt widget program starting until its one window shows, each a new
// process started alternately round by round, offscreen. On SQLite and on the
// benchmarks' PostgreSQL server when there is one (see BenchSupport.h).
//
// The program's side is this executable with --login: it runs the program's own
// start-up sequence exactly as main.cpp does and ends the moment the login window is
// shown, so the time from starting the process to its exit is the time to the login.
// It sits next to the program (build/bin) so it finds the shipped files the way the
// program does.
//   bench_start [rounds=11]
#include "BenchSupport.h"
#include "app/Startup.h"
#include "app/U_Login.h"
#include "core/IniFile.h"
#include "main/U_Main.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Ends the process when the login window shows; a start that stops elsewhere (an error
// dialog) ends after a minute with a failure instead of waiting for a click.
class LoginShown : public QObject
{
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TFrm_Login *>(o)) {
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

int runLoginChild(int argc, char **argv)
{
    if (startup::isConsoleRun(argc, argv))
        return 2;
    QApplication app(argc, argv);
    LoginShown watch;
    app.installEventFilter(&watch);
    QTimer::singleShot(60000, [] { _exit(3); });
    startup::setUpApplication(app);
    startup::Options opt;
    if (int rc = startup::parse(app, &opt); rc >= 0)
        return rc;
    if (int rc = startup::runTools(opt); rc >= 0)
        return rc;
    startup::run(app, [] { return static_cast<QMainWindow *>(new TFrm_Main); });
    return 4; // the login window never showed
}

bool measure(bench::ScratchDatabase &scratch, int rounds)
{
    QString e;
    {
        Database db;
        if (!scratch.open(db, true, &e)) {
            std::fprintf(stderr, "%s set-up failed: %s\n", qPrintable(scratch.label()), qPrintable(e));
            return false;
        }
        std::printf("%s\n", qPrintable(bench::describe(scratch, db)));
    }
    const QString home = scratch.folder() + u"/home"_s;
    QDir().mkpath(home);
    IniFile ini(home + u"/Config.ini"_s);
    scratch.settings().writeToIni(ini);

    const QString self = QCoreApplication::applicationFilePath();
    const QString minimal = QCoreApplication::applicationDirPath() + u"/bench_start_minimal"_s;
    const bench::Side program = bench::Side::measuredBy(u"program start to login"_s, [&](bench::Sample *s) {
        return bench::runProgram(self, {u"--login"_s, u"--home"_s, home}, s);
    });
    const bench::Side plain = bench::Side::measuredBy(
        u"minimal Qt widget program"_s, [&](bench::Sample *s) { return bench::runProgram(minimal, {}, s); });
    // One untimed start of each first: the first start fills the home and the caches.
    bench::Sample warm;
    if (!bench::runProgram(self, {u"--login"_s, u"--home"_s, home}, &warm, &e)
        || !bench::runProgram(minimal, {}, &warm, &e)) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(e));
        return false;
    }
    const bench::Comparison c = bench::alternate(rounds, program, plain);
    bench::report(u"start."_s + scratch.tag(), u"start to login"_s, program, plain, c);
    if (c.ok)
        bench::reportValue(u"start.ms."_s + scratch.tag(), c.aMedianMs, u"ms"_s);
    return c.ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--login") == 0) {
        // The program's own command line without the switch.
        std::vector<char *> args{argv[0]};
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        int n = int(args.size());
        args.push_back(nullptr);
        return runLoginChild(n, args.data());
    }
    QCoreApplication app(argc, argv);
    const int rounds = bench::argInt(argc, argv, 1, 11);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, rounds); });
}
