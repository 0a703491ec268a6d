/*
 * Picks the workstation's home folder and fills it from the shipped folder. home() uses the
 * setHome override, or else resolveHome on an environment variable and the program folder.
 * prepareHome creates the home, writes a default Config.ini if none exists and runs
 * provideShippedFiles. That copy is guided by a .shipped list of SHA-1 hashes from the last copy:
 * a home file is replaced only while it still matches its recorded hash, and files changed by the
 * user are reported as kept.
 */
#include "AppPaths.h"

#include "core/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
QString g_home;
// The Config.ini this process wrote because the home had none: a new workstation.
QString g_configWritten;

// The home's record of what the last start copied: "<sha1> <relative path>" per line.
const QString kShippedList = u".shipped"_s;

// Returns the hex SHA-1, or an empty array when the file cannot be opened.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result().toHex();
}

QHash<QString, QByteArray> readShippedList(const QString &home)
{
    QHash<QString, QByteArray> list;
    QFile f(QDir(home).filePath(kShippedList));
    if (!f.open(QIODevice::ReadOnly))
        return list;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // Splits at the first blank, with the hash before it and the path after, so paths
        // containing spaces survive; lines with no blank or a leading blank are dropped.
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            list.insert(QString::fromUtf8(line.mid(blank + 1)), line.left(blank));
    }
    return list;
}

bool writeShippedList(const QString &home, const QHash<QString, QByteArray> &list)
{
    // Sorted names keep the file's order stable between runs.
    QStringList names = list.keys();
    names.sort();
    // QSaveFile replaces the list only on commit, so a failed write leaves the old list in place.
    QSaveFile f(QDir(home).filePath(kShippedList));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString &name : names)
        f.write(list.value(name) + ' ' + name.toUtf8() + '\n');
    return f.commit();
}

// Written afresh rather than QFile::copy: the copy belongs to the user and can be
// saved over even when the shipped file is read-only.
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    // Creates the target's folder first, which nested shipped files need.
    if (!in.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(in.readAll());
    return out.commit();
}
} // namespace

namespace AppPaths {

// An empty dir clears the override, so home() falls back to resolution.
void setHome(const QString &dir) { g_home = dir.isEmpty() ? QString() : QDir(dir).absolutePath(); }

// Order is the option, then the environment, then the per-user data folder for an installed
// layout, then the program folder itself.
QString resolveHome(const QString &homeOption, const QString &homeEnv, const QString &programDir)
{
    if (!homeOption.isEmpty())
        return QDir(homeOption).absolutePath();
    if (!homeEnv.isEmpty())
        return QDir(homeEnv).absolutePath();
    if (isInstalled(programDir)) {
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!perUser.isEmpty())
            return perUser;
    }
    return programDir;
}

QString home()
{
    if (!g_home.isEmpty())
        return g_home;
    // Resolved anew on every call while no override is set.
    return resolveHome(QString(), qEnvironmentVariable("ORVALIS_HOME"), QCoreApplication::applicationDirPath());
}

QString file(const QString &relative) { return QDir(home()).absoluteFilePath(relative); }

QString configFile() { return file(u"Config.ini"_s); }

bool ensureDefaultConfig()
{
    // An existing config is left untouched, whatever it holds.
    if (QFile::exists(configFile()))
        return true;
    QDir().mkpath(home());
    IniFile ini(configFile());
    const bool ok = ini.writeString(u"DBConn"_s, u"Driver"_s, u"sqlite"_s)
                    && ini.writeString(u"DBConn"_s, u"Database"_s, u"orvalis.db"_s);
    // Remembered only on success, so wroteDefaultConfig reports a start that had no config.
    if (ok)
        g_configWritten = configFile();
    return ok;
}

// Compared against the current path, so moving the home afterwards makes this false.
bool wroteDefaultConfig() { return !g_configWritten.isEmpty() && g_configWritten == configFile(); }

static QString installedShare(const QString &programDir)
{
    return QDir::cleanPath(programDir + u"/../share/orvalis"_s);
}

bool isInstalled(const QString &programDir)
{
    // Installed means a Reports folder exists under the share path one level above the program
    // folder.
    return !programDir.isEmpty() && QFileInfo(installedShare(programDir) + u"/Reports"_s).isDir();
}

QString shippedDir(const QString &programDir)
{
    return isInstalled(programDir) ? installedShare(programDir) : programDir;
}

QString shippedDir() { return shippedDir(QCoreApplication::applicationDirPath()); }

QStringList shippedFiles(const QString &shipped)
{
    QStringList files;
    const QDir root(shipped);
    // Takes only the top-level nopic.jpg plus every file under Reports, IMG and help, recursively,
    // as paths relative to the root.
    if (QFileInfo(root.filePath(u"nopic.jpg"_s)).isFile())
        files << u"nopic.jpg"_s;
    for (const QString &folder : {u"Reports"_s, u"IMG"_s, u"help"_s}) {
        QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << root.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

HomeUpdate provideShippedFiles(const QString &shipped, const QString &home)
{
    HomeUpdate result;
    // Started from the build tree without --home: the files are already where they belong.
    if (shipped.isEmpty() || QFileInfo(shipped).canonicalFilePath() == QFileInfo(home).canonicalFilePath())
        return result;
    const QDir from(shipped);
    const QDir to(home);
    QHash<QString, QByteArray> list = readShippedList(home);
    const QHash<QString, QByteArray> before = list;
    for (const QString &name : shippedFiles(shipped)) {
        const QString source = from.filePath(name);
        const QString target = to.filePath(name);
        const QByteArray shippedHash = fileHash(source);
        // An existing target differing from the shipped file is overwritten only if its hash
        // equals the recorded one; for example, with A recorded and shipped B, a present A is
        // updated to B while a present C is kept.
        if (QFileInfo::exists(target)) {
            const QByteArray present = fileHash(target);
            if (present == shippedHash) {
                list.insert(name, shippedHash);
                continue;
            }
            if (present != list.value(name)) { // changed here, or never copied by us
                result.kept << name;
                continue;
            }
        }
        const bool existed = QFileInfo::exists(target);
        // A failed copy leaves the list entry as it was, so the next start tries again; only the
        // first error is reported.
        if (!copyFile(source, target)) {
            if (result.error.isEmpty())
                result.error = u"无法写入文件: "_s + QDir::toNativeSeparators(target);
            continue;
        }
        list.insert(name, shippedHash);
        (existed ? result.updated : result.copied) << name;
    }
    // The list is rewritten only when an entry changed.
    if (list != before && !writeShippedList(home, list) && result.error.isEmpty())
        result.error = u"无法写入文件: "_s + QDir::toNativeSeparators(to.filePath(kShippedList));
    return result;
}

bool prepareHome(QString *error)
{
    QString e;
    // The steps stop at the first failure; shipped files are copied only once the home and the
    // config exist.
    if (!QDir().mkpath(home()))
        e = u"无法建立程序主目录: "_s + QDir::toNativeSeparators(home());
    else if (!ensureDefaultConfig())
        e = u"无法写入文件: "_s + QDir::toNativeSeparators(configFile());
    else
        e = provideShippedFiles(shippedDir(), home()).error;
    if (error)
        *error = e;
    return e.isEmpty();
}

} // namespace AppPaths
