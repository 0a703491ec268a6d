#pragma once
#include <QString>

struct ConnectionSettings;

// Why the database could not be used at start-up, in the operator's terms: what is
// wrong and what to do about it. The backend's own text goes along as the detail.
namespace startup {

struct Problem
{
    enum class Kind {
        None,
        MissingFile,     // the configured SQLite file is not there
        CannotOpen,      // its folder is missing or not writable
        Locked,          // another program holds the file
        NotADatabase,    // the file is not an SQLite database (or is encrypted)
        Damaged,         // the file is an SQLite database with a damaged image
        Newer,           // written by a newer version of this program
        NotOrvalis,      // another program's database
        NotInstalled,    // an empty PostgreSQL database
        WrongLogin,      // the server refused the user name or password
        NoSuchDatabase,  // the server has no database of that name
        Unreachable,     // no server answers there
        Other,
    };
    Kind kind = Kind::None;
    QString reason;
    QString advice;
    QString detail;          // the backend's text, for whoever helps the operator
    // Whether other connection settings can help, so the reconfigure question fits.
    bool reconfigure = true;

    // Reason, advice and detail as one text for a message box or the console.
    QString message() const;
};

// A failure the backend reported, from its text and code; `what` names the step
// for failures it does not recognise ("连接数据库失败", "升级数据库失败").
Problem backendFailure(const ConnectionSettings &s, const QString &error, const QString &code, const QString &what);
Problem missingFile(const QString &path);
Problem newerDatabase(int stored, int supported);
Problem notOrvalis(const ConnectionSettings &s);
Problem notInstalled(const ConnectionSettings &s);

} // namespace startup
