/*
 * Writes files so that the file at a target path is replaced whole. It can create an empty file
 * readable only by its owner, move a finished partial file over its target after flushing it to
 * disk, and pick a file name not yet taken in a folder. Failures leave operator-facing text in
 * *error, which must not be null, with the path in native separators.
 */
#include "SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace safefiles {

namespace {

// Reads errno, so it must run right after the failing call.
QString systemText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Flushes a file or a folder to the disk.
bool flush(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool createPrivate(const QString &path, QString *error)
{
    // O_TRUNC empties a file that already exists; the mode argument applies only to a new file and
    // is reduced by the umask, so fchmod sets 0600 in every case.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        *error = u"无法创建文件 %1: %2"_s.arg(shown(path), systemText());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool replace(const QString &partial, const QString &target, QString *error)
{
    // Flushing the partial file first puts its contents on the disk before the target name points
    // at them.
    if (!flush(partial, O_RDONLY)) {
        *error = u"无法把文件 %1 写到磁盘上: %2"_s.arg(shown(partial), systemText());
        return false;
    }
    // On POSIX, rename replaces an existing target in one step, so readers see the old file or the
    // new one.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = u"无法写出文件 %1: %2"_s.arg(shown(target), systemText());
        return false;
    }
    // The file is in place; a folder that cannot be flushed (some network folders)
    // still holds it.
    flush(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

QString unusedName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    // completeBaseName keeps every suffix but the last: "bill.csv" becomes "bill(2).csv", then
    // "bill(3).csv", and "a.tar.gz" becomes "a.tar(2).gz".
    const QFileInfo fi(name);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = base + u'(' + QString::number(n) + u')' + suffix;
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

} // namespace safefiles
