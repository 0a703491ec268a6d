#include "DbFixture.h"
#include "SoakChecks.h"
#include "SoakConnection.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

// Several workstations hammering one database, and workstations killed in the
// middle of a save. Sizes come from the environment so the same test runs
// briefly in CI and for long by hand:
//   ORVALIS_SOAK_PROCESSES (8), ORVALIS_SOAK_OPS (operations per process, 40),
//   ORVALIS_SOAK_ROUNDS (kill rounds, 20), ORVALIS_SOAK_PAUSE_MS (the longest pause
//   between two operations of a workstation on one SQLite file, 500).
class TstSoak : public QObject
{
    Q_OBJECT
    DbFixture f;

    static int setting(const char *name, int fallback)
    {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue(name, &ok);
        return ok && v > 0 ? v : fallback;
    }
    QStringList workerArgs(quint32 seed, int ops, int pauseMs) const
    {
        return soak::connectionArgs(f.settings()) << u"--seed"_s << QString::number(seed) << u"--ops"_s
                                                  << QString::number(ops) << u"--pause-ms"_s << QString::number(pauseMs);
    }
    // What the workers of one run did, from the last line each printed.
    struct Tally
    {
        int operations = 0;
        int waitedOut = 0;
    };
    // Starts `processes` workers at once and waits for all of them; each must end well.
    void runWorkers(int processes, int ops, int pauseMs, Tally *tally)
    {
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(SOAK_WORKER), workerArgs(quint32(i + 1), ops, pauseMs));
            QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
            workers.push_back(std::move(p));
        }
        for (auto &p : workers) {
            QVERIFY(p->waitForFinished(540000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            const QStringList words = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(u' ');
            QCOMPARE(words.size(), 4);
            tally->operations += words.at(1).toInt();
            tally->waitedOut += words.at(3).toInt();
        }
    }
    void expectNoViolations()
    {
        const QStringList broken = soak::violations(f.db());
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
    }

private slots:
    void init()
    {
        ORVALIS_INIT_DBFIXTURE(f);
        QString e;
        QVERIFY2(soak::seed(f.db(), 12, 4, &e), qPrintable(e));
    }
    void cleanup() { f.tearDown(); }

    // Eight workstations at once: bills, bill edits and deletes from lists out of
    // date, transfers both ways, count-card uses past the uses left, renewals,
    // exchanges and their deletes, card changes, and members added and deleted, on
    // the same few cards and one gift.
    void manyWorkstations()
    {
        if (!DbFixture::postgres())
            QSKIP("several workstations share a PostgreSQL server");
        const int processes = setting("ORVALIS_SOAK_PROCESSES", 8), ops = setting("ORVALIS_SOAK_OPS", 40);
        Tally tally;
        runWorkers(processes, ops, 20, &tally);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.scalar(u"select count(*) from T_CardCash"_s).toInt() > 0);
        QVERIFY(f.scalar(u"select count(*) from T_CardLedger where Kind = '续费'"_s).toInt() > 0);
        expectNoViolations();
    }

    // Eight workstations on one SQLite file at an operator's pace (a random pause of up
    // to ORVALIS_SOAK_PAUSE_MS between operations): a workstation waits while another
    // writes, so at least 99.9 % of the operations go through, and no rule breaks.
    void manyWorkstationsOnOneFile()
    {
        if (DbFixture::postgres())
            QSKIP("the workstations of a PostgreSQL server are soaked by manyWorkstations");
        const int processes = setting("ORVALIS_SOAK_PROCESSES", 8), ops = setting("ORVALIS_SOAK_OPS", 40);
        const int pauseMs = qEnvironmentVariableIsSet("ORVALIS_SOAK_PAUSE_MS")
            ? qEnvironmentVariableIntValue("ORVALIS_SOAK_PAUSE_MS")
            : 500;
        QElapsedTimer clock;
        clock.start();
        Tally tally;
        runWorkers(processes, ops, pauseMs, &tally);
        if (QTest::currentTestFailed())
            return;
        const double done = tally.operations ? 1.0 - double(tally.waitedOut) / tally.operations : 0;
        qInfo("%d workstations, pauses up to %d ms: %d operations, %d gave up waiting, %.2f %% done, %.1f s",
              processes, pauseMs, tally.operations, tally.waitedOut, done * 100, clock.elapsed() / 1000.0);
        QVERIFY(tally.operations >= processes * ops / 2);
        QVERIFY2(done >= 0.999, qPrintable(u"%1 of %2 operations gave up"_s.arg(tally.waitedOut).arg(tally.operations)));
        QVERIFY(f.scalar(u"select count(*) from T_CardCash"_s).toInt() > 0);
        expectNoViolations();
    }

    // A workstation killed at a random moment while it saves: whatever it was
    // doing is either stored whole or not at all.
    void killedMidSave()
    {
        const int rounds = setting("ORVALIS_SOAK_ROUNDS", 20);
        QRandomGenerator rng(20261212);
        for (int round = 0; round < rounds; ++round) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral(SOAK_WORKER), workerArgs(quint32(1000 + round), 100000, 0));
            QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
            QTest::qWait(int(150 + rng.bounded(400)));
            QCOMPARE(p.state(), QProcess::Running); // it must still be busy when it dies
            p.kill();
            QVERIFY(p.waitForFinished(10000));
            const QStringList broken = soak::violations(f.db());
            QVERIFY2(broken.isEmpty(), qPrintable(u"round %1:\n"_s.arg(round) + broken.join(u'\n')));
        }
        QVERIFY(f.scalar(u"select count(*) from T_CardCash"_s).toInt() > 0);
    }
};

QTEST_GUILESS_MAIN(TstSoak)
#include "tst_soak.moc"
