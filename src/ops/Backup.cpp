#include "Backup.h"

#include "core/SafeFiles.h"
#include "data/SchemaInstaller.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace backup {

QString proposedName(const QString &databaseName, const QDate &day)
{
    return QFileInfo(databaseName).completeBaseName() + u"-"_s + day.toString(u"yyyy-MM-dd"_s) + u".bak"_s;
}

namespace {

QString sqliteText(sqlite3 *h) { return h ? QString::fromUtf8(sqlite3_errmsg(h)) : u"内存不足"_s; }

// Copies every page of `from` into `to` in one step.
OpResult copyPages(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        return OpResult::fail(sqliteText(to));
    const int step = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (step != SQLITE_DONE)
        return OpResult::fail(step == SQLITE_BUSY || step == SQLITE_LOCKED ? OthersConnected : sqliteText(to));
    return OpResult::done();
}

struct SqliteFile
{
    sqlite3 *h = nullptr;
    ~SqliteFile() { sqlite3_close(h); }
    bool open(const QString &path, int flags) { return sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr) == SQLITE_OK; }
};

// The environment that tells pg_dump and pg_restore where the database is.
QProcessEnvironment pgEnvironment(const ConnectionSettings &s)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGHOST"_s, s.server);
    env.insert(u"PGPORT"_s, QString::number(s.port));
    env.insert(u"PGDATABASE"_s, s.database);
    env.insert(u"PGUSER"_s, s.user);
    if (!s.password.isEmpty())
        env.insert(u"PGPASSWORD"_s, s.password);
    env.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    return env;
}

// Runs a PostgreSQL tool to its end; *out gets what it printed.
OpResult runTool(const Database &db, const QString &tool, const QStringList &args, QByteArray *out = nullptr)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return OpResult::fail(u"找不到程序 %1，请安装 PostgreSQL 客户端 (postgresql-client)。"_s.arg(tool));
    QProcess p;
    p.setProcessEnvironment(pgEnvironment(db.settings()));
    // The tool ends with the program. Left running, a dump would go on writing a file
    // nobody finishes, and a restore would replace the data with no one to report it:
    // killed, its single transaction is rolled back by the server and the database
    // stays as it was. (The signal follows the thread that starts the tool, here the
    // one that waits for it.)
    const pid_t program = ::getpid();
    p.setChildProcessModifier([program] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != program) // the program ended before the line above
            ::_exit(1);
    });
    p.start(exe, args);
    if (!p.waitForStarted())
        return OpResult::fail(u"无法启动程序 %1"_s.arg(tool));
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray err = p.readAllStandardError();
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return OpResult::fail(QString::fromLocal8Bit(err).trimmed().isEmpty()
                                  ? u"%1 执行失败"_s.arg(tool)
                                  : QString::fromLocal8Bit(err).trimmed());
    return OpResult::done();
}

// A file next to the target, moved over it once complete.
QString partialName(const QString &path) { return path + u".part"_s; }

void removePartial(const QString &partial)
{
    QFile::remove(partial);
    QFile::remove(partial + u"-journal"_s); // SQLite's, when the copy was cut off
}

// Whether a ".part" file is an unfinished backup: it begins as an SQLite file or a
// pg_dump archive does. Other programs leave ".part" files too (downloads), and
// those are not ours to delete.
bool isUnfinishedBackup(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    return head.startsWith(QByteArrayView("SQLite format 3", 16)) || head.startsWith("PGDMP");
}

// Unfinished backups in the folder of `path`, left by a program killed while it
// wrote them, go before the next one is written: the one of this name whatever it
// holds, the others when they are recognisably backups.
void removeLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString own = partialName(target.fileName());
    for (const QString &name : folder.entryList({u"*.part"_s}, QDir::Files | QDir::Hidden)) {
        const QString file = folder.filePath(name);
        if (name == own || isUnfinishedBackup(file))
            removePartial(file);
    }
}

OpResult finishFile(const QString &partial, const QString &path)
{
    if (QFileInfo(partial).size() <= 0) {
        removePartial(partial);
        return OpResult::fail(u"备份文件没有写出"_s);
    }
    QString error;
    if (!safefiles::replace(partial, path, &error)) {
        removePartial(partial);
        return OpResult::fail(error);
    }
    return OpResult::done();
}

int versionFromCopyData(const QByteArray &sqlText, bool *found)
{
    // pg_restore prints the table's rows after its COPY line, one per line, ended by "\.".
    const QList<QByteArray> lines = sqlText.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith("COPY ") && lines[i].toLower().contains("t_schemaversion")) {
            bool ok = false;
            const int v = lines[i + 1].trimmed().toInt(&ok);
            *found = ok;
            return v;
        }
    *found = false;
    return 0;
}

} // namespace

OpResult toFile(Database &db, const QString &path)
{
    if (QFileInfo(path).fileName().trimmed().isEmpty())
        return OpResult::fail(NameEmpty);
    removeLeftovers(path);
    const QString partial = partialName(path);
    // Made here first, for its owner only: the tools write into it and keep its mode.
    if (QString error; !safefiles::createPrivate(partial, &error))
        return OpResult::fail(error);
    if (db.isSQLite()) {
        SqliteFile out;
        if (!out.open(partial, SQLITE_OPEN_READWRITE)) {
            removePartial(partial);
            return OpResult::fail(u"无法创建文件 %1"_s.arg(QDir::toNativeSeparators(path)));
        }
        OpResult r = copyPages(out.h, db.sqliteHandle());
        sqlite3_close(out.h);
        out.h = nullptr;
        if (!r) {
            removePartial(partial);
            return r;
        }
        QFile::remove(partial + u"-journal"_s);
    } else if (OpResult r = runTool(db, u"pg_dump"_s, {u"--format=custom"_s, u"--file"_s, partial}); !r) {
        removePartial(partial);
        return r;
    }
    return finishFile(partial, path);
}

OpResult checkAlone(Database &db)
{
    if (db.isSQLite()) {
        // Every connection keeps its share of the write-ahead log while it is open, so the
        // database leaves that mode only when no other connection has it open.
        QString e;
        const int wait = db.lockWaitMs();
        db.setLockWaitMs(0);
        bool ok = false;
        const QString mode = db.scalar(u"PRAGMA journal_mode = DELETE"_s, SqlArgs{}, &ok, &e).toString();
        db.exec(u"PRAGMA journal_mode = WAL"_s, SqlArgs{}, &e);
        db.setLockWaitMs(wait);
        return ok && mode.compare(u"delete"_s, Qt::CaseInsensitive) == 0 ? OpResult::done()
                                                                           : OpResult::fail(OthersConnected);
    }
    bool ok = false;
    QString e;
    const int others = db.scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 u"AND pid <> pg_backend_pid() AND backend_type = 'client backend'"_s,
                                 SqlArgs{}, &ok, &e)
                           .toInt();
    if (!ok)
        return ops::dbFailure(e);
    return others > 0 ? OpResult::fail(OthersConnected) : OpResult::done();
}

OpResult inspect(Database &db, const QString &path, int *version)
{
    if (!QFileInfo(path).isFile())
        return OpResult::fail(u"找不到文件 %1"_s.arg(QDir::toNativeSeparators(path)));
    int v = 0;
    if (db.isSQLite()) {
        // Read from a copy: opening a database may write beside it, and the backup stays as it was.
        QTemporaryDir tmp;
        const QString copy = tmp.filePath(u"check.db"_s);
        SqliteFile f;
        if (!QFile::copy(path, copy) || !f.open(copy, SQLITE_OPEN_READWRITE))
            return OpResult::fail(NotOurs);
        sqlite3_stmt *st = nullptr;
        bool good = sqlite3_prepare_v2(f.h, "SELECT Version FROM T_SchemaVersion", -1, &st, nullptr) == SQLITE_OK
                    && sqlite3_step(st) == SQLITE_ROW;
        if (good)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        good = good && sqlite3_exec(f.h, "SELECT COUNT(*) FROM Admin; SELECT COUNT(*) FROM T_Card", nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
        if (!good)
            return OpResult::fail(NotOurs);
    } else {
        QByteArray listing;
        if (!runTool(db, u"pg_restore"_s, {u"--list"_s, path}, &listing)
            || !listing.toLower().contains(" table public admin ") || !listing.toLower().contains(" t_card "))
            return OpResult::fail(NotOurs);
        QByteArray data;
        if (OpResult r = runTool(db, u"pg_restore"_s, {u"--data-only"_s, u"--table=t_schemaversion"_s, u"--file=-"_s, path},
                                 &data);
            !r)
            return OpResult::fail(NotOurs);
        bool found = false;
        v = versionFromCopyData(data, &found);
        if (!found)
            return OpResult::fail(NotOurs);
    }
    if (v > schema::currentVersion())
        return OpResult::fail(u"备份文件的数据库版本 %1 比本程序新，请先升级程序。"_s.arg(v));
    if (version)
        *version = v;
    return OpResult::done();
}

OpResult restoreFromFile(Database &db, const QString &path)
{
    if (db.inTransaction())
        return OpResult::fail(u"数据库正在保存其他修改，请稍后再恢复。"_s);
    if (OpResult r = inspect(db, path, nullptr); !r)
        return r;
    if (OpResult r = checkAlone(db); !r)
        return r;
    if (db.isSQLite()) {
        QTemporaryDir tmp;
        const QString copy = tmp.filePath(u"restore.db"_s);
        SqliteFile from;
        if (!QFile::copy(path, copy) || !from.open(copy, SQLITE_OPEN_READWRITE))
            return OpResult::fail(NotOurs);
        const int wait = db.lockWaitMs();
        db.setLockWaitMs(0);
        OpResult r = copyPages(db.sqliteHandle(), from.h);
        db.setLockWaitMs(wait);
        if (!r)
            return r;
    } else if (OpResult r = runTool(db, u"pg_restore"_s,
                                    {u"--clean"_s, u"--if-exists"_s, u"--no-owner"_s, u"--no-privileges"_s,
                                     u"--single-transaction"_s, u"--exit-on-error"_s,
                                     u"--dbname"_s, db.settings().database, path});
               !r) {
        return r;
    }
    QString error;
    if (!schema::upgrade(db, &error))
        return OpResult::fail(error);
    return OpResult::done();
}

} // namespace backup
