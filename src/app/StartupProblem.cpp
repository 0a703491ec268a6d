/*
 * Turns a backend's error text and code into a Problem with a kind, a reason and advice the
 * operator can act on. backendFailure picks the SQLite or the PostgreSQL matcher, falls back to
 * Other named by `what`, and attaches the raw error as the detail. The other factories build fixed
 * problems for states found before or after connecting. Matching is by case-insensitive substring
 * of the backend's English text, and the first rule that matches wins.
 */
#include "StartupProblem.h"

#include "data/Database.h"

using namespace Qt::StringLiterals;

namespace startup {

namespace {

Problem make(Problem::Kind kind, const QString &reason, const QString &advice, bool reconfigure = true)
{
    Problem p;
    p.kind = kind;
    p.reason = reason;
    p.advice = advice;
    p.reconfigure = reconfigure;
    return p;
}

// True when any needle occurs in the text, ignoring case.
bool mentions(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *n : needles)
        if (text.contains(QLatin1StringView(n), Qt::CaseInsensitive))
            return true;
    return false;
}

QString serverName(const ConnectionSettings &s)
{
    // For example, an empty server with port 5432 reads "本机:5432", and server "db1" reads
    // "db1:5432".
    const QString host = s.server.isEmpty() ? u"本机"_s : s.server;
    return host + u':' + QString::number(s.port);
}

Problem sqliteFailure(const ConnectionSettings &s, const QString &error, const QString &code)
{
    // Every SQLite reason names this file as configured. Locked is the only SQLite case made with
    // reconfigure false, since other settings cannot free a busy file.
    const QString &f = s.database;
    // SQLite's result codes: 5 busy, 6 locked, 11 corrupt, 14 cannot open, 26 not a database, 8 read-only.
    if (code == u"5"_s || code == u"6"_s || mentions(error, {"database is locked", "database table is locked"}))
        return make(Problem::Kind::Locked, u"数据库文件正被其他程序使用 (已锁定):\n"_s + f,
                    u"请关闭正在使用它的程序 (例如另一个正在运行的会员管理系统或数据库工具), 然后重新启动本程序。"_s,
                    false);
    // Checked before Damaged and CannotOpen, so when several texts match, the earlier kind wins;
    // an encrypted file also counts as not a database.
    if (code == u"26"_s || mentions(error, {"file is not a database", "file is encrypted"}))
        return make(Problem::Kind::NotADatabase, u"这个文件不是数据库文件, 或者已经加密:\n"_s + f,
                    u"请重新配置, 选择正确的数据库文件。"_s);
    if (code == u"11"_s || mentions(error, {"malformed", "corrupt"}))
        return make(Problem::Kind::Damaged, u"数据库文件已损坏:\n"_s + f,
                    u"请用最近的备份恢复数据库, 或者重新配置, 选择另一个数据库文件。"_s);
    if (code == u"14"_s || code == u"8"_s || mentions(error, {"unable to open", "readonly", "read-only"}))
        return make(Problem::Kind::CannotOpen, u"无法打开或写入数据库文件:\n"_s + f,
                    u"请检查文件所在的文件夹是否存在, 以及是否有读写权限; 或者重新配置数据库。"_s);
    // An unrecognised failure returns kind None, so backendFailure turns it into Other.
    return {};
}

Problem postgresFailure(const ConnectionSettings &s, const QString &error)
{
    // "role "x" does not exist" also counts as a wrong login. It is checked before the database
    // rule, so such text never becomes NoSuchDatabase.
    if (mentions(error, {"password authentication failed", "no password supplied", "authentication failed"})
        || (mentions(error, {"role \""}) && mentions(error, {"does not exist"})))
        return make(Problem::Kind::WrongLogin, u"数据库服务器拒绝登录: 用户名或密码不正确。"_s,
                    u"请重新配置, 检查用户名和密码。"_s);
    if (mentions(error, {"database \""}) && mentions(error, {"does not exist"}))
        return make(Problem::Kind::NoSuchDatabase, u"数据库服务器 %1 上没有名为 %2 的数据库。"_s.arg(serverName(s), s.database),
                    u"请检查数据库名称, 或者先在服务器上建立这个数据库。"_s);
    if (mentions(error, {"could not connect", "connection refused", "timeout expired", "could not translate host",
                         "no such file or directory", "server closed the connection", "connection to server"}))
        return make(Problem::Kind::Unreachable, u"无法连接数据库服务器 %1。"_s.arg(serverName(s)),
                    u"请检查服务器是否已经启动、网络是否通畅, 以及服务器地址和端口是否正确。"_s);
    return {};
}

} // namespace

QString Problem::message() const
{
    QString t = reason;
    if (!advice.isEmpty())
        t += u'\n' + advice;
    // The detail is left out when it is empty or repeats the reason.
    if (!detail.isEmpty() && detail != reason)
        t += u"\n\n详细信息: "_s + detail;
    return t;
}

Problem backendFailure(const ConnectionSettings &s, const QString &error, const QString &code, const QString &what)
{
    // Only the SQLite matcher uses the code; PostgreSQL is judged by its text alone.
    Problem p = s.isPostgres() ? postgresFailure(s, error) : sqliteFailure(s, error, code);
    if (p.kind == Problem::Kind::None)
        p = make(Problem::Kind::Other, what.isEmpty() ? u"连接数据库失败。"_s : what, u"请检查数据库设置。"_s);
    // The raw text is attached to recognised problems as well, so the message can always show it.
    p.detail = error;
    return p;
}

Problem missingFile(const QString &path)
{
    return make(Problem::Kind::MissingFile, u"找不到数据库文件:\n"_s + path,
                u"可以在这里新建一个空数据库, 或者选择另一个数据库文件。"_s);
}

Problem newerDatabase(int stored, int supported)
{
    // reconfigure is false here: other settings would not make an older program read this
    // database.
    return make(Problem::Kind::Newer,
                u"这个数据库由更新版本的程序建立 (数据库版本 %1, 本程序只认识到版本 %2)。"_s.arg(stored).arg(supported),
                u"请把本程序升级到最新版本后再使用这个数据库。"_s, false);
}

Problem notOrvalis(const ConnectionSettings &s)
{
    return make(Problem::Kind::NotOrvalis,
                u"%1 不是本系统的数据库: 里面已经有其他程序的数据表。为了不破坏这些数据, 本程序没有修改它。"_s.arg(s.database),
                u"请重新配置, 选择本系统的数据库, 或者指定一个新的数据库文件。"_s);
}

Problem notInstalled(const ConnectionSettings &s)
{
    return make(Problem::Kind::NotInstalled, u"数据库 %1 中还没有本系统的数据表。"_s.arg(s.database),
                u"请先运行 orvalis --init-db 建立数据表, 或者重新配置, 选择另一个数据库。"_s);
}

} // namespace startup
