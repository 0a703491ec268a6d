#include "DbFixture.h"
#include "SoakChecks.h"
#include "SoakConnection.h"
#include "data/SchemaInstaller.h"
#include "ops/Backup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <csignal>

using namespace Qt::StringLiterals;

// Backups and restores killed in the middle, as a program ended by force leaves
// them: a worker process (backup_worker) backs up or restores, and is killed with
// SIGKILL at a random moment. The size of the loops comes from the environment, so
// they run briefly in every test run and for long by hand:
//   ORVALIS_SOAK_BACKUP_ROUNDS (kill rounds of each loop, 10).
class TstBackupKill : public QObject
{
    Q_OBJECT
    DbFixture f;
    QList<int> m_strays; // processes a failed test left behind, ended in cleanup()

    static int rounds()
    {
        const int n = qEnvironmentVariableIntValue("ORVALIS_SOAK_BACKUP_ROUNDS");
        return n > 0 ? n : 10;
    }
    // Whether a process is running (a finished one that nobody reaped yet is not).
    static bool alive(int pid)
    {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
    }
    // The running processes whose command line names `text` (a tool writing our file).
    static QList<int> processesNaming(const QString &text)
    {
        QList<int> pids;
        const QByteArray needle = QFile::encodeName(text);
        for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const int pid = entry.toInt(&number);
            QFile cmdline(u"/proc/"_s + entry + u"/cmdline"_s);
            if (number && alive(pid) && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
                pids << pid;
        }
        return pids;
    }
    std::unique_ptr<QProcess> startWorker(const QStringList &what, const QStringList &pathFirst = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!pathFirst.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"PATH"_s, (pathFirst + QStringList{env.value(u"PATH"_s)}).join(u':'));
            p->setProcessEnvironment(env);
        }
        p->start(QStringLiteral(BACKUP_WORKER), soak::connectionArgs(f.settings()) + what);
        return p;
    }
    void kill(QProcess &p)
    {
        p.kill();
        QVERIFY(p.waitForFinished(10000));
    }
    // The fixture's own connection counts as another workstation, which a restore refuses.
    void letGo() { f.db().close(); }
    void connectAgain()
    {
        QString e;
        QVERIFY2(f.db().open(f.settings(), &e), qPrintable(e));
    }
    int count(const QString &sql) { return f.scalar(sql).toInt(); }

private slots:
    void init()
    {
        ORVALIS_INIT_DBFIXTURE(f);
        QString e;
        QVERIFY2(soak::seed(f.db(), 12, 4, &e), qPrintable(e));
    }
    void cleanup()
    {
        for (int pid : std::as_const(m_strays))
            if (alive(pid))
                ::kill(pid, SIGKILL);
        m_strays.clear();
        f.tearDown();
    }

    // A workstation backing up, again and again to one file, killed at random: the
    // file is there after every kill and is a whole backup, no dump tool keeps running,
    // and the next backup clears away what the killed ones left unfinished.
    void killedWhileBackingUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"soak.bak"_s);
        QRandomGenerator rng(20261213);
        int unfinishedLeft = 0;
        for (int round = 0; round < rounds(); ++round) {
            auto worker = startWorker({u"--backup"_s, path, u"--times"_s, u"1000000"_s});
            QVERIFY2(worker->waitForStarted(), qPrintable(worker->errorString()));
            if (round == 0) // a backup to keep from then on
                QTRY_VERIFY_WITH_TIMEOUT(worker->canReadLine(), 20000);
            QTest::qWait(int(rng.bounded(250)));
            QCOMPARE(worker->state(), QProcess::Running);
            kill(*worker);
            QVERIFY2(QFileInfo::exists(path), qPrintable(u"round %1: no backup left"_s.arg(round)));
            const OpResult whole = backup::inspect(f.db(), path, nullptr);
            QVERIFY2(whole.ok, qPrintable(u"round %1: %2"_s.arg(round).arg(whole.error)));
            QTRY_VERIFY_WITH_TIMEOUT(processesNaming(path).isEmpty(), 2000);
            unfinishedLeft += QFileInfo::exists(path + u".part"_s) ? 1 : 0;
        }
        const OpResult r = backup::toFile(f.db(), path);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"soak.bak"_s});
        qInfo("%d backups killed, %d left an unfinished file, cleared by the next", rounds(), unfinishedLeft);
    }

    // A workstation restoring, killed at random: the restore is either whole or the
    // database is as it was, and the rules hold either way. The first restore runs to
    // its end and sets the time within which the others are killed.
    void killedWhileRestoring()
    {
        // Rows enough for the restore to take a while.
        QVERIFY(f.exec(u"WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 100000) "
                       u"INSERT INTO Dict_Units (Name) SELECT 'u' || n FROM g"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"before.bak"_s);
        QVERIFY(backup::toFile(f.db(), path).ok);
        const int units = count(u"SELECT COUNT(*) FROM Dict_Units"_s);
        QRandomGenerator rng(20261214);
        int whole = 0, asItWas = 0;
        qint64 restoreMs = 0;
        for (int round = 0; round < rounds(); ++round) {
            if (count(u"SELECT COUNT(*) FROM Dict_Units WHERE Name = 'after'"_s) == 0)
                QVERIFY(f.exec(u"INSERT INTO Dict_Units (Name) VALUES ('after')"_s));
            letGo();
            QElapsedTimer clock;
            clock.start();
            auto worker = startWorker({u"--restore"_s, path});
            QVERIFY2(worker->waitForStarted(), qPrintable(worker->errorString()));
            if (round == 0) {
                QVERIFY(worker->waitForFinished(120000));
                restoreMs = clock.elapsed();
            } else {
                QTest::qWait(int(rng.bounded(restoreMs * 6 / 5 + 1)));
            }
            if (worker->state() == QProcess::Running)
                kill(*worker);
            else
                QCOMPARE(worker->exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(processesNaming(path).isEmpty(), 2000);
            connectAgain();
            const bool restored = count(u"SELECT COUNT(*) FROM Dict_Units WHERE Name = 'after'"_s) == 0;
            (restored ? whole : asItWas) += 1;
            QCOMPARE(count(u"SELECT COUNT(*) FROM Dict_Units"_s), units + (restored ? 0 : 1));
            QCOMPARE(count(u"SELECT Version FROM T_SchemaVersion"_s), schema::currentVersion());
            const QStringList broken = soak::violations(f.db());
            QVERIFY2(broken.isEmpty(), qPrintable(u"round %1:\n"_s.arg(round) + broken.join(u'\n')));
        }
        qInfo("%d restores (one %lld ms) killed at random or finished: %d whole, %d left the database as it was",
              rounds(), restoreMs, whole, asItWas);
    }

    // The PostgreSQL tools end with the program that started them: a dump does not
    // write on, and a restore does not replace the data with no one to report it.
    // Stand-ins for the tools wait until they are ended, so a tool that outlives the
    // program is seen for sure.
    void toolEndsWithTheProgram_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("backup") << u"pg_dump"_s;
        QTest::newRow("restore") << u"pg_restore"_s;
    }
    void toolEndsWithTheProgram()
    {
        if (!DbFixture::postgres())
            QSKIP("SQLite copies the file within the program");
        QFETCH(QString, tool);
        QTemporaryDir dir;
        const QString backupFile = dir.filePath(u"shop.bak"_s);
        QVERIFY(backup::toFile(f.db(), backupFile).ok);
        const QString real = QStandardPaths::findExecutable(tool);
        QVERIFY(!real.isEmpty());
        // The stand-in lists and reads an archive through the real tool, as the restore's
        // checks do first; the dump or the restore itself only waits.
        const QString bin = dir.filePath(u"bin"_s), pidFile = dir.filePath(u"tool.pid"_s);
        QVERIFY(QDir().mkpath(bin));
        {
            QFile script(bin + u'/' + tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\n"
                                        "case \" $* \" in *\" --list \"*|*\" --data-only \"*) exec '%1' \"$@\";; esac\n"
                                        "echo $$ > '%2'\n"
                                        "exec sleep 60\n")
                             .arg(real, pidFile)
                             .toUtf8());
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const int before = count(u"SELECT COUNT(*) FROM T_Card"_s);
        letGo();
        auto worker = startWorker(tool == u"pg_dump"_s ? QStringList{u"--backup"_s, dir.filePath(u"new.bak"_s),
                                                                     u"--times"_s, u"1"_s}
                                                       : QStringList{u"--restore"_s, backupFile},
                                  {bin});
        QVERIFY2(worker->waitForStarted(), qPrintable(worker->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 20000);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const int pid = pidText.readAll().trimmed().toInt();
        QVERIFY(pid > 0 && alive(pid));
        m_strays << pid;
        kill(*worker);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 3000);
        connectAgain();
        QCOMPARE(count(u"SELECT COUNT(*) FROM T_Card"_s), before);
    }
};

QTEST_GUILESS_MAIN(TstBackupKill)
#include "tst_backupkill.moc"
