/*
 * Turns a typed name into a text file path in the export folder and writes contact values into
 * that file, one per line. contactFilePath rejects empty names, path separators, reserved and
 * control characters, and "." or "..". WriteContacts writes trimmed, non-empty values with CRLF
 * endings through QSaveFile, so an existing file is replaced only after a successful commit.
 */
#include "ContactExport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace members {

QString exportFolder(const QString &home) { return QDir(home).filePath(u"Export"_s); }

QString contactFilePath(const QString &folder, const QString &typedName, QString *message)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty()) {
        *message = u"文件名不能为空!"_s;
        return {};
    }
    // The name is a file in the export folder, never a way out of it.
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    for (QChar c : name) {
        // Characters below 0x20 are control characters and are refused as well.
        if (forbidden.contains(c) || c.unicode() < 0x20) {
            *message = u"文件名不能包含下列字符: \\ / : * ? \" < > |"_s;
            return {};
        }
    }
    if (name == u"."_s || name == u".."_s) {
        *message = u"文件名不能是 . 或 .."_s;
        return {};
    }
    // For example, " list " in folder F becomes F/list.txt.
    return QDir(folder).filePath(name + u".txt"_s);
}

bool WriteContacts(const QString &path, int rows, const std::function<QString(int)> &valueAt,
                   const std::function<void(int, int)> &progress, int *written, QString *error)
{
    *written = 0;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = u"无法建立文件夹 "_s + folder;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = u"无法写入文件 "_s + path + u"："_s + file.errorString();
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        const QString value = valueAt(r).trimmed();
        if (!value.isEmpty()) {
            file.write(value.toUtf8());
            file.write("\r\n", 2);
            ++*written;
        }
        // Called after each row with the rows done and the lines written; for values "a", "", "b"
        // the calls are (1,1), (2,1), (3,2).
        if (progress)
            progress(r + 1, *written);
    }
    if (!file.commit()) {
        *error = u"无法写入文件 "_s + path + u"："_s + file.errorString();
        return false;
    }
    return true;
}

} // namespace members
