#pragma once
#include <QString>
#include <QStringList>

// The program's home: Config.ini, Reports/, IMG/, nopic.jpg, help/ and the
// embedded database live there.
//
// Which folder that is: --home, else ORVALIS_HOME, else the program's own folder
// when it runs from its build tree (the shipped files sit next to it), else - an
// installed program, whose folders are not writable - the user's data folder
// (QStandardPaths::AppDataLocation, ~/.local/share/orvalis).
namespace AppPaths {

void setHome(const QString &dir);
QString home();
QString file(const QString &relative); // absolute path inside the home
QString configFile();                   // home/Config.ini
// Writes a default Config.ini (embedded database) when the home has none; never overwrites one.
bool ensureDefaultConfig();
// Whether this process wrote the home's Config.ini (a new workstation, whose embedded
// database may be created without asking).
bool wroteDefaultConfig();

// The home chosen from its inputs: the --home value, ORVALIS_HOME, the program's folder.
QString resolveHome(const QString &homeOption, const QString &homeEnv, const QString &programDir);
// Where the shipped templates, pictures and help come from: share/orvalis beside bin/
// in an installation, the program's folder in the build tree.
QString shippedDir(const QString &programDir);
bool isInstalled(const QString &programDir);
QString shippedDir(); // for this process

// The shipped files a home needs: print templates, tool bar pictures, help, nopic.jpg.
QStringList shippedFiles(const QString &shipped);

struct HomeUpdate
{
    QStringList copied;  // were missing, now there
    QStringList updated; // unchanged since the last copy, replaced by a newer shipped file
    QStringList kept;    // changed in the home (a redesigned template): left alone
    QString error;       // the first file that could not be written
};
// Gives the home every shipped file it lacks. A file already there is replaced only
// when it is still exactly what an earlier start copied (the home's .shipped list
// remembers that), so an operator's redesign is never overwritten.
HomeUpdate provideShippedFiles(const QString &shipped, const QString &home);

// Everything a start needs in the home: Config.ini and the shipped files.
bool prepareHome(QString *error = nullptr);

} // namespace AppPaths
