#pragma once
#include <QString>
#include <functional>

// Members' e-mail addresses or mobile numbers as a plain text file for mailing
// and text-message tools: one value per line.
namespace members {

// The folder exports go to: "Export" in the program's home.
QString exportFolder(const QString &home);

// "{folder}/{name}.txt" for a file name as typed (trimmed). Empty, with the
// message to show, when the name is blank or would leave the folder.
QString contactFilePath(const QString &folder, const QString &typedName, QString *message);

// Writes the trimmed non-empty values of rows 0 … rows−1, in that order, each
// followed by CR LF, as UTF-8; nothing else. The folder is created when missing
// and an existing file is replaced, only once everything is written. `progress`
// hears after every row: the row's number (1-based) and the values written so far.
// False with the reason on failure (the old file, if any, is left as it was).
bool WriteContacts(const QString &path, int rows, const std::function<QString(int row)> &valueAt,
                   const std::function<void(int rowNumber, int written)> &progress, int *written,
                   QString *error);

} // namespace members
