#include "Database.h"
#include "PgWire.h"
#include "SqliteBind.h"

#include "core/Format.h"
#include "core/IniFile.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <limits>
#include <algorithm>
#include <iterator>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

QString reconnectedText() { return u"与数据库服务器的连接曾经中断, 已重新连接。"_s; }

// SQLite's "busy" in any of its extended forms (recovery, snapshot, timeout): another
// connection holds the lock this one needs.
bool isBusyCode(const QString &code)
{
    bool ok = false;
    const int rc = code.toInt(&ok);
    return ok && (rc & 0xff) == SQLITE_BUSY;
}

// Ends the wait for another workstation that a statement may have begun, however it ends.
struct LockWaitEnd
{
    Database &db;
    ~LockWaitEnd() { db.endLockWait(); }
};

} // namespace

// ---------------------------------------------------------------- settings

ConnectionSettings ConnectionSettings::fromIni(const IniFile &ini, const QString &homeDir)
{
    ConnectionSettings s;
    s.driver = ini.readString(u"DBConn"_s, u"Driver"_s).toLower();
    if (s.driver.isEmpty())
        s.driver = u"sqlite"_s;
    s.server = ini.readString(u"DBConn"_s, u"Server"_s);
    s.port = ini.readInteger(u"DBConn"_s, u"Port"_s, 5432);
    s.database = ini.readString(u"DBConn"_s, u"Database"_s);
    s.user = ini.readString(u"DBConn"_s, u"User"_s);
    s.password = ini.readString(u"DBConn"_s, u"Password"_s);
    // A relative file is the home's, never the current folder's; without a home it stays as written.
    if (!s.isPostgres() && !homeDir.isEmpty() && !s.database.isEmpty() && QDir::isRelativePath(s.database))
        s.database = QDir(homeDir).absoluteFilePath(s.database);
    return s;
}

ConnectionSettings ConnectionSettings::fromPgConnectionText(const QString &text)
{
    ConnectionSettings s;
    s.driver = u"postgres"_s;
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const int eq = p.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString k = p.left(eq).toLower();
        const QString v = p.mid(eq + 1);
        if (k == u"host")
            s.server = v;
        else if (k == u"port")
            s.port = v.toInt();
        else if (k == u"user")
            s.user = v;
        else if (k == u"password")
            s.password = v;
        else if (k == u"dbname")
            s.database = v;
    }
    return s;
}

void ConnectionSettings::writeToIni(IniFile &ini) const
{
    ini.writeString(u"DBConn"_s, u"Driver"_s, isPostgres() ? u"postgres"_s : u"sqlite"_s);
    ini.writeString(u"DBConn"_s, u"Server"_s, server);
    ini.writeInteger(u"DBConn"_s, u"Port"_s, port);
    ini.writeString(u"DBConn"_s, u"Database"_s, database);
    ini.writeString(u"DBConn"_s, u"User"_s, user);
    ini.writeString(u"DBConn"_s, u"Password"_s, password);
}

bool ConnectionSettings::isPostgres() const
{
    return driver == u"postgres" || driver == u"postgresql" || driver == u"pg";
}

// ---------------------------------------------------------------- database

Database::Database()
    : m_name(u"orvalis-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Database::~Database()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

bool Database::open(const ConnectionSettings &settings, QString *error)
{
    close();
    m_settings = settings;
    m_backend = settings.isPostgres() ? Backend::PostgreSQL : Backend::SQLite;
    QSqlDatabase db = QSqlDatabase::contains(m_name)
        ? QSqlDatabase::database(m_name, false)
        : QSqlDatabase::addDatabase(m_backend == Backend::PostgreSQL ? u"QPSQL"_s : u"QSQLITE"_s, m_name);
    if (!db.isValid()) {
        m_lastError = u"数据库驱动不可用"_s;
        if (error)
            *error = m_lastError;
        return false;
    }
    if (m_backend == Backend::PostgreSQL) {
        db.setHostName(settings.server);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(u"connect_timeout=5"_s);
    } else {
        if (settings.database.isEmpty()) {
            m_lastError = u"没有指定数据库文件"_s;
            if (error)
                *error = m_lastError;
            return false;
        }
        db.setDatabaseName(settings.database);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    }
    if (!db.open())
        return fail(db.lastError(), error);
    attachPg();
    if (m_backend == Backend::SQLite) {
        // A file another program holds locked, or one that is no database at all, is
        // found by one short read before anything waits the full busy time.
        QSqlQuery q(db);
        q.exec(u"PRAGMA busy_timeout=1000"_s);
        if (!q.exec(u"SELECT count(*) FROM sqlite_master"_s)) {
            const QSqlError e = q.lastError();
            q = QSqlQuery();
            db.close();
            return fail(e, error);
        }
        q = QSqlQuery();
        // From here on a statement waits for another workstation's lock, and says so.
        if (sqlite3 *h = sqliteHandle())
            sqlite3_busy_handler(h, &Database::onBusy, this);
    }
    m_wantOpen = true;
    configureSession();
    return true;
}

void Database::attachPg()
{
    m_pg.reset();
    if (m_backend != Backend::PostgreSQL)
        return;
    const QVariant hv = handle().driver()->handle();
    if (!hv.isValid() || (qstrcmp(hv.typeName(), "PGconn*") != 0 && qstrcmp(hv.typeName(), "pg_conn*") != 0))
        return;
    if (PGconn *conn = *static_cast<PGconn *const *>(hv.constData()))
        m_pg = std::make_unique<pg::Session>(conn);
}

void Database::configureSession()
{
    QSqlQuery q(handle());
    if (m_backend == Backend::SQLite) {
        q.exec(u"PRAGMA foreign_keys=ON"_s);
        q.exec(u"PRAGMA journal_mode=WAL"_s);
    } else {
        q.exec(u"SET client_min_messages TO warning"_s);
        // The statistics' statements look expensive enough for the server to compile
        // them to machine code first, which costs more than the whole statement does at
        // a shop's sizes. A server without JIT (before version 11) refuses the setting,
        // which changes nothing.
        q.exec(u"SET jit = off"_s);
    }
}

bool Database::fail(const QSqlError &e, QString *error) { return fail(failureOf(e), error); }

bool Database::fail(const Failure &f, QString *error)
{
    m_lastError = f.text;
    if (m_lastError.isEmpty())
        m_lastError = u"数据库语句执行失败"_s;
    m_lastCode = f.code;
    // Told by its code, whatever words the library uses: the operator reads why, in Chinese.
    m_lastBusy = m_backend == Backend::SQLite && isBusyCode(f.code);
    if (m_lastBusy)
        m_lastError = busyMessage();
    if (error)
        *error = m_lastError;
    return false;
}

Database::Failure Database::failureOf(const QSqlError &e) const
{
    Failure f{errorText(e), e.nativeErrorCode(), false};
    // The driver closes the connection itself when it finds it dead.
    f.lost = m_backend == Backend::PostgreSQL
        && ((m_wantOpen && !handle().isOpen()) || isConnectionLost(f.code, e.databaseText() + u' ' + e.driverText()));
    return f;
}

// A PostgreSQL server that restarted, or an administrator who ended the session,
// leaves the connection dead: libpq says so in words, the server by SQLSTATE.
bool Database::isConnectionLost(const QString &code, const QString &t) const
{
    if (m_backend != Backend::PostgreSQL)
        return false;
    if (code.startsWith(u"08"_s) || code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s)
        return true;
    for (const char *needle : {"server closed the connection", "no connection to the server", "terminating connection",
                               "could not receive data from server", "could not send data to server",
                               "connection not open", "SSL SYSCALL error"})
        if (t.contains(QLatin1StringView(needle), Qt::CaseInsensitive))
            return true;
    return false;
}

bool Database::reconnect(QString *error, bool tell)
{
    if (reopen()) {
        m_lost = false;
        if (tell && m_reconnectNotice)
            m_reconnectNotice(reconnectedText());
        return true;
    }
    // Still away: every later statement tries again, so the program recovers by itself
    // once the server is back.
    m_lost = true;
    fail(handle().lastError(), nullptr);
    m_lastError = u"与数据库服务器的连接已中断, 重新连接失败: "_s + m_lastError;
    if (error)
        *error = m_lastError;
    return false;
}

bool Database::reopen()
{
    m_pg.reset(); // its statements went with the old session
    forgetPrepared();
    QSqlDatabase db = handle();
    db.close();
    m_txDepth = 0;
    m_batch = false;
    if (!db.open())
        return false;
    attachPg();
    configureSession();
    return true;
}

QString Database::busyMessage()
{
    return u"另一个工作站正在使用数据库, 本机等了 %1 秒仍未轮到, 这次操作没有完成, 什么也没有改变。请稍后再试一次。"_s.arg(
        DefaultLockWaitMs / 1000);
}

void Database::setLockWaitMs(int ms) { m_lockWaitMs = std::max(ms, 0); }

// SQLite calls this while another connection holds the lock a statement needs; a
// nonzero return makes it try again. Waits in short steps at first, as SQLite's own
// timeout does, since most writes are over in a few milliseconds.
int Database::onBusy(void *self, int count)
{
    auto *db = static_cast<Database *>(self);
    if (db->m_lockWaitMs <= 0)
        return 0;
    if (count == 0 && !db->m_waitClock.isValid()) {
        db->m_waitClock.start();
        if (db->m_lockWaitNotice)
            db->m_lockWaitNotice(true);
    }
    const qint64 left = db->m_lockWaitMs - db->m_waitClock.elapsed();
    if (left <= 0)
        return 0;
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = steps[std::min(count, int(std::size(steps)) - 1)];
    sqlite3_sleep(int(std::min<qint64>(step, left)));
    return 1;
}

void Database::endLockWait()
{
    if (!m_waitClock.isValid())
        return;
    m_waitClock.invalidate();
    if (m_lockWaitNotice)
        m_lockWaitNotice(false);
}

bool Database::sqliteFailure(int resultCode, QString *error)
{
    sqlite3 *h = sqliteHandle();
    return fail(Failure{h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString(), QString::number(resultCode), false},
                error);
}

QString Database::controlCharsMessage()
{
    return u"输入的文字中含有控制字符(例如 NUL), 不能保存。请删除这些看不见的字符后再试。"_s;
}

QString Database::notFiniteMessage() { return u"金额或数值超出范围，没有保存。"_s; }

void Database::close()
{
    finishSchemaProbe();
    m_reusable.clear();
    m_pg.reset();
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    m_txDepth = 0;
    m_txFailed = false;
    m_batch = false;
    m_lost = false;
    m_wantOpen = false;
}

bool Database::isOpen() const
{
    // A lost server connection still counts: the next statement opens it again.
    return m_lost || (QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen());
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(m_name, false); }

QVariant Database::toSql(const QVariant &v) const
{
    if (!v.isValid())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDate:
        if (v.isNull() || !v.toDate().isValid())
            return QVariant(QMetaType::fromType<QString>());
        return m_backend == Backend::SQLite ? QVariant(sqlDate(v.toDate())) : v;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return m_backend == Backend::SQLite ? QVariant(dt.toString(u"yyyy-MM-dd HH:mm:ss"_s)) : v;
    }
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

QVariant Database::money(const Money &m) const
{
    if (!m.isValid())
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    // SQLite compares a bound text with a number as text; PostgreSQL's numeric
    // takes the exact decimal text.
    if (m_backend == Backend::SQLite)
        return QVariant(m.toDouble());
    return QVariant(m.toPlainString());
}

QString Database::roundMoney(const QString &expr) const
{
    if (m_backend == Backend::SQLite)
        return QString(u"ROUND("_s + expr + u", 4)"_s);
    return expr;
}

QString Database::monthOf(const QString &e) const
{
    if (m_backend == Backend::SQLite)
        return QString(u"CAST(strftime('%m', "_s + e + u") AS INTEGER)"_s);
    return QString(u"CAST(EXTRACT(MONTH FROM "_s + e + u") AS INTEGER)"_s);
}

QString Database::dayOf(const QString &e) const
{
    if (m_backend == Backend::SQLite)
        return QString(u"CAST(strftime('%d', "_s + e + u") AS INTEGER)"_s);
    return QString(u"CAST(EXTRACT(DAY FROM "_s + e + u") AS INTEGER)"_s);
}

QString Database::yearOf(const QString &e) const
{
    if (m_backend == Backend::SQLite)
        return QString(u"CAST(strftime('%Y', "_s + e + u") AS INTEGER)"_s);
    return QString(u"CAST(EXTRACT(YEAR FROM "_s + e + u") AS INTEGER)"_s);
}

QString Database::lengthOf(const QString &e) const { return u"LENGTH("_s + e + u')'; }

QString Database::likeCI(const QString &expr, const QString &param) const
{
    if (m_backend == Backend::SQLite)
        return QString(expr + u" LIKE "_s + param + u" ESCAPE '\\'"_s);
    return QString(u"CAST("_s + expr + u" AS TEXT) ILIKE "_s + param + u" ESCAPE '\\'"_s);
}

QString Database::asText(const QString &expr) const
{
    return QString(u"CAST("_s + expr + u" AS TEXT)"_s);
}

std::shared_ptr<Database::Reusable> Database::reusable(const QString &sql)
{
    auto it = m_reusable.find(sql);
    if (it != m_reusable.end())
        return it.value();
    // Statements built from changing column lists would grow the set without end.
    if (m_reusable.size() >= 256)
        m_reusable.clear();
    return m_reusable.insert(sql, std::make_shared<Reusable>()).value();
}

void Database::forgetPrepared()
{
    // In place, without changing the set: a statement being run keeps its entry.
    for (const std::shared_ptr<Reusable> &r : std::as_const(m_reusable)) {
        r->query = QSqlQuery();
        r->prepared = false;
    }
    if (m_pg)
        m_pg->forget(true);
}

static bool changesSchema(const QString &sql)
{
    const QString head = sql.trimmed().left(6);
    for (const char16_t *verb : {u"create", u"alter ", u"drop t", u"drop v", u"drop i"})
        if (head.startsWith(QStringView(verb), Qt::CaseInsensitive))
            return true;
    return false;
}

bool Database::run(QSqlQuery &q, const QString &sql, const SqlParams *named, const SqlArgs *args, Reusable *reuse)
{
    const bool hasParams = (named && !named->isEmpty()) || (args && !args->isEmpty());
    if (m_backend == Backend::SQLite && sqliteSchemaChanged())
        forgetPrepared();
    if (!(reuse && reuse->prepared)) {
        q = QSqlQuery(handle());
        // QtSql reads a forward-only PostgreSQL result row by row and keeps the
        // connection busy meanwhile: another statement run while a caller walks the
        // rows would drop the rest. Read whole, the rows stay whatever runs next.
        q.setForwardOnly(m_backend == Backend::SQLite);
        if (m_backend == Backend::PostgreSQL)
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!hasParams) {
            // A prepared statement may not outlive the shape of the tables it reads.
            if (changesSchema(sql))
                forgetPrepared();
            return q.exec(sql);
        }
        if (!q.prepare(sql))
            return false;
        if (reuse)
            reuse->prepared = true;
    }
    if (named) {
        for (auto it = named->cbegin(); it != named->cend(); ++it) {
            const QString key = it.key().startsWith(u':') ? it.key() : u':' + it.key();
            q.bindValue(key, toSql(it.value()));
        }
    } else {
        for (int i = 0; i < args->size(); ++i)
            q.bindValue(i, toSql(args->at(i)));
    }
    return q.exec();
}

// SQLite prepares a statement again by itself when another connection changed a
// table's shape, but QtSql's driver then reads more columns than it made room for
// and corrupts memory; a statement prepared fresh on a connection that has not yet
// seen the change fares the same. The schema's version, read before every statement,
// says when to read the new shape and prepare the kept statements anew.
bool Database::sqliteSchemaChanged()
{
    sqlite3 *h = sqliteHandle();
    if (!h)
        return true;
    if (!m_schemaProbe && sqlite3_prepare_v2(h, "PRAGMA schema_version", -1, &m_schemaProbe, nullptr) != SQLITE_OK) {
        finishSchemaProbe();
        return true;
    }
    int version = -1;
    if (sqlite3_step(m_schemaProbe) == SQLITE_ROW)
        version = sqlite3_column_int(m_schemaProbe, 0);
    sqlite3_reset(m_schemaProbe); // holds no read lock between statements
    const bool changed = version < 0 || version != m_schemaSeen;
    m_schemaSeen = version;
    // The connection still knows the old shape until a statement that reads the
    // tables finds it out of date: read the schema now, before anything is prepared.
    if (changed)
        sqlite3_exec(h, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    return changed;
}

void Database::finishSchemaProbe()
{
    finishDirect();
    sqlite3_finalize(m_schemaProbe); // before the connection closes, which it would keep busy
    m_schemaProbe = nullptr;
    m_schemaSeen = -1;
}

static bool hasControlChars(const QVariant &v)
{
    return v.typeId() == QMetaType::QString && fmt::hasControlChars(v.toString());
}

// SQLite would store NaN as NULL and ±inf as a number no sum survives; PostgreSQL
// takes both into a double column and refuses them raw in a numeric one.
static bool notFinite(const QVariant &v)
{
    const int t = v.typeId();
    return (t == QMetaType::Double || t == QMetaType::Float) && !v.isNull() && !std::isfinite(v.toDouble());
}

bool Database::prepareAndBind(QSqlQuery &q, const QString &sql, const SqlParams *named,
                              const SqlArgs *args, QString *error, Reusable *reuse)
{
    return guarded(sql, named, args, error, [&](Failure *f) {
        if (run(q, sql, named, args, reuse))
            return true;
        *f = failureOf(q.lastError());
        if (f->lost)
            q = QSqlQuery(); // let go of the dead connection's statement before it is opened again
        return false;
    });
}

bool Database::guarded(const QString &sql, const SqlParams *named, const SqlArgs *args, QString *error,
                       const Attempt &attempt)
{
    const LockWaitEnd waitEnds{*this};
    // PostgreSQL refuses a NUL with a raw error and SQLite would cut the text at it on
    // reading; a number that is not finite has no stored form on either backend:
    // every value is checked here, where every statement passes.
    bool bad = false;
    bool infinite = false;
    if (named)
        for (const QVariant &v : *named) {
            bad = bad || hasControlChars(v);
            infinite = infinite || notFinite(v);
        }
    if (args)
        for (const QVariant &v : *args) {
            bad = bad || hasControlChars(v);
            infinite = infinite || notFinite(v);
        }
    if (bad || infinite) {
        m_lastError = bad ? controlCharsMessage() : notFiniteMessage();
        m_lastCode.clear();
        m_lastBusy = false;
        if (error)
            *error = m_lastError;
        return false;
    }
    // The server was away at the last try: try again before this statement.
    if (m_lost && !reconnect(error, true))
        return false;
    Failure f;
    if (attempt(&f))
        return true;
    if (!f.lost)
        return fail(f, error);
    // Inside a transaction the work done so far is gone with the connection: the
    // transaction fails as a whole and the caller rolls back; the next statement reconnects.
    if (m_txDepth > 0) {
        fail(f, nullptr);
        m_lastError = u"与数据库服务器的连接已中断, 这次操作没有完成, 什么也没有保存。请重试。"_s;
        if (error)
            *error = m_lastError;
        return false;
    }
    // A read runs again on the new connection. A write is not repeated: the server
    // may have done it just before the connection broke.
    const bool read = sql.trimmed().startsWith(u"select"_s, Qt::CaseInsensitive);
    if (!reconnect(error, read))
        return false;
    if (!read) {
        m_lastError = reconnectedText() + u"这次操作没有完成, 请再做一次。"_s;
        m_lastCode.clear();
        if (error)
            *error = m_lastError;
        return false;
    }
    Failure again;
    if (attempt(&again))
        return true;
    return fail(again, error);
}

pg::Result Database::pgQuery(const QString &sql, const SqlParams *named, const SqlArgs *args, QString *error)
{
    pg::Result result;
    const bool hasValues = (named && !named->isEmpty()) || (args && !args->isEmpty());
    guarded(sql, named, args, error, [&](Failure *f) {
        if (!m_pg)
            attachPg();
        if (!m_pg) {
            *f = Failure{u"数据库没有连接"_s, {}, false};
            return false;
        }
        // A prepared statement may not outlive the shape of the tables it reads.
        if (!hasValues && changesSchema(sql))
            m_pg->forget(true);
        result = m_pg->run(sql, named, args);
        if (pg::succeeded(result.get()))
            return true;
        PGconn *conn = m_pg->connection();
        *f = Failure{pg::errorText(conn, result.get()).trimmed(), pg::sqlState(result.get()), false};
        f->lost = PQstatus(conn) == CONNECTION_BAD || isConnectionLost(f->code, f->text);
        result.reset();
        return false;
    });
    return result;
}

bool Database::query(QSqlQuery &q, const QString &sql, const SqlParams &params, QString *error)
{
    return prepareAndBind(q, sql, &params, nullptr, error);
}

bool Database::query(QSqlQuery &q, const QString &sql, const SqlArgs &args, QString *error)
{
    return prepareAndBind(q, sql, nullptr, &args, error);
}

bool Database::runOnce(const QString &sql, const SqlParams *named, const SqlArgs *args, QString *error,
                       const std::function<void(QSqlQuery &)> &read)
{
    const bool hasParams = (named && !named->isEmpty()) || (args && !args->isEmpty());
    if (!hasParams) {
        QSqlQuery q;
        if (!prepareAndBind(q, sql, named, args, error))
            return false;
        if (read)
            read(q);
        return true;
    }
    // Held here, so the entry lives on even if the set is cleared meanwhile.
    const std::shared_ptr<Reusable> r = reusable(sql);
    const bool ok = prepareAndBind(r->query, sql, named, args, error, r.get());
    if (ok && read)
        read(r->query);
    // Finished at once: no statement stays open across a commit, and SQLite keeps no read lock.
    r->query.finish();
    if (!ok) {
        r->query = QSqlQuery();
        r->prepared = false;
    }
    return ok;
}

bool Database::exec(const QString &sql, const SqlParams &params, QString *error)
{
    if (m_backend == Backend::PostgreSQL)
        return pgQuery(sql, &params, nullptr, error) != nullptr;
    return runOnce(sql, &params, nullptr, error, nullptr);
}

bool Database::exec(const QString &sql, const SqlArgs &args, QString *error)
{
    if (m_backend == Backend::PostgreSQL)
        return pgQuery(sql, nullptr, &args, error) != nullptr;
    if (sqlite3 *h = args.isEmpty() ? nullptr : sqliteHandle())
        return guarded(sql, nullptr, &args, error, [&](Failure *f) { return execSqlite(h, sql, args, f); });
    return runOnce(sql, nullptr, &args, error, nullptr);
}

sqlite3 *Database::sqliteHandle() const
{
    if (m_backend != Backend::SQLite)
        return nullptr;
    const QVariant hv = handle().driver()->handle();
    return hv.isValid() && qstrcmp(hv.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(hv.constData())
                                                                   : nullptr;
}

bool Database::execSqlite(sqlite3 *h, const QString &sql, const SqlArgs &args, Failure *f)
{
    sqlite3_stmt *st = m_direct.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            *f = {QString::fromUtf8(sqlite3_errmsg(h)), QString::number(sqlite3_errcode(h)), false};
            sqlite3_finalize(st);
            return false;
        }
        if (m_direct.size() >= 256)
            finishDirect();
        m_direct.insert(sql, st);
    }
    const int np = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= np; ++i)
        sqlitebind::bind(st, i, i - 1 < args.size() ? toSql(args.at(i - 1)) : QVariant());
    int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW) // "… RETURNING" run for its effect only
        rc = sqlite3_step(st);
    const int reset = sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE)
        return true;
    *f = {QString::fromUtf8(sqlite3_errmsg(h)), QString::number(reset != SQLITE_OK ? reset : rc), false};
    return false;
}

void Database::finishDirect()
{
    for (sqlite3_stmt *st : std::as_const(m_direct))
        sqlite3_finalize(st); // before the connection closes, which they would keep busy
    m_direct.clear();
}

static void firstRow(QSqlQuery &q, QVariantList *row, QStringList *names)
{
    if (q.next()) {
        const QSqlRecord r = q.record();
        const int n = r.count();
        for (int i = 0; i < n; ++i) {
            *row << q.value(i);
            if (names)
                *names << r.fieldName(i);
        }
    }
}

bool Database::readFirstRow(const QString &sql, const SqlParams *named, const SqlArgs *args, QVariantList *row,
                            QString *error, QStringList *names)
{
    row->clear();
    if (names)
        names->clear();
    if (m_backend == Backend::PostgreSQL) {
        const pg::Result r = pgQuery(sql, named, args, error);
        if (!r)
            return false;
        if (PQntuples(r.get()) > 0) {
            const int n = PQnfields(r.get());
            row->reserve(n);
            for (int c = 0; c < n; ++c) {
                *row << pg::value(r.get(), 0, c);
                if (names)
                    *names << QString::fromUtf8(PQfname(r.get(), c));
            }
        }
        return true;
    }
    return runOnce(sql, named, args, error, [row, names](QSqlQuery &q) { firstRow(q, row, names); });
}

bool Database::fetchRow(const QString &sql, const SqlArgs &args, QVariantList *row, QString *error)
{
    return readFirstRow(sql, nullptr, &args, row, error);
}

bool Database::fetchRecord(const QString &sql, const SqlArgs &args, QVariantMap *record, QString *error)
{
    QVariantList row;
    QStringList names;
    record->clear();
    if (!readFirstRow(sql, nullptr, &args, &row, error, &names))
        return false;
    for (qsizetype i = 0; i < row.size(); ++i)
        record->insert(names.at(i), row.at(i));
    return true;
}

QVariant Database::scalar(const QString &sql, const SqlParams &params, bool *ok, QString *error)
{
    QVariantList row;
    const bool ran = readFirstRow(sql, &params, nullptr, &row, error);
    if (ok)
        *ok = ran && !row.isEmpty();
    return row.isEmpty() ? QVariant() : row.first();
}

QVariant Database::scalar(const QString &sql, const SqlArgs &args, bool *ok, QString *error)
{
    QVariantList row;
    const bool ran = readFirstRow(sql, nullptr, &args, &row, error);
    if (ok)
        *ok = ran && !row.isEmpty();
    return row.isEmpty() ? QVariant() : row.first();
}

namespace {
QString savepointName(int depth) { return u"orvalis_sp"_s + QString::number(depth); }
} // namespace

bool Database::beginTransaction()
{
    if (m_txDepth > 0) {
        QString e;
        if (!exec(u"SAVEPOINT "_s + savepointName(m_txDepth + 1), SqlParams{}, &e)) {
            m_lastError = e;
            return false;
        }
        ++m_txDepth;
        return true;
    }
    if (m_lost && !reconnect(nullptr, true))
        return false;
    if (m_backend == Backend::SQLite) {
        if (!beginSqliteWrite())
            return false;
    } else if (!handle().transaction()) {
        const QSqlError e = handle().lastError();
        // Nothing has run yet: a broken connection is opened again and the transaction begun there.
        if (!failureOf(e).lost) {
            fail(e, nullptr);
            return false;
        }
        if (!reconnect(nullptr, true))
            return false;
        if (!handle().transaction()) {
            fail(handle().lastError(), nullptr);
            return false;
        }
    }
    m_txDepth = 1;
    m_txFailed = false;
    m_batch = false;
    return true;
}

bool Database::beginSqliteWrite()
{
    const LockWaitEnd waitEnds{*this};
    sqlite3 *h = sqliteHandle();
    if (!h)
        return fail(Failure{u"数据库没有连接"_s, {}, false}, nullptr);
    const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || sqliteFailure(rc);
}

bool Database::beginBatch()
{
    if (m_txDepth > 0) {
        m_lastError = u"批量事务只能在没有打开的事务时开始"_s;
        m_lastBusy = false;
        return false;
    }
    if (!beginTransaction())
        return false;
    m_batch = true;
    return true;
}

bool Database::commit()
{
    if (m_txDepth <= 0)
        return false;
    if (m_txDepth > 1) {
        if (m_txFailed) {
            // Work under a failed level is not kept either: the outer commit refuses anyway.
            rollback();
            return false;
        }
        QString e;
        if (!exec(u"RELEASE SAVEPOINT "_s + savepointName(m_txDepth), SqlParams{}, &e)) {
            m_lastError = e;
            rollback();
            return false;
        }
        --m_txDepth;
        return true;
    }
    if (m_txFailed) {
        const QString why = m_lastError;
        rollback();
        m_lastError = why.isEmpty() ? u"操作中的一步失败，全部修改已撤销"_s : why;
        return false;
    }
    m_txDepth = 0;
    m_batch = false;
    if (sqlite3 *h = sqliteHandle()) {
        // Without a write-ahead log the commit waits for readers to let go: told by its code.
        const LockWaitEnd waitEnds{*this};
        if (const int rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            sqliteFailure(rc);
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }
    if (!handle().commit()) {
        m_lastError = errorText(handle().lastError());
        handle().rollback();
        return false;
    }
    return true;
}

bool Database::rollback()
{
    if (m_txDepth <= 0)
        return false;
    if (m_txDepth > 1) {
        const QString name = savepointName(m_txDepth);
        const QString why = m_lastError;
        // The level's own work is undone; the transaction as a whole can no longer commit.
        const bool ok = exec(u"ROLLBACK TO SAVEPOINT "_s + name) && exec(u"RELEASE SAVEPOINT "_s + name);
        m_lastError = why;
        --m_txDepth;
        // A unit of a batch is undone whole (everything that failed was inside it), so
        // the batch can still commit; any other level fails the transaction.
        m_txFailed = !(ok && m_batch && m_txDepth == 1);
        return ok;
    }
    m_txDepth = 0;
    m_txFailed = false;
    m_batch = false;
    return handle().rollback();
}

Transaction::Transaction(Database &db) : m_db(db) { m_active = m_db.beginTransaction(); }

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commit();
}

void Transaction::rollback()
{
    if (m_active) {
        m_active = false;
        m_db.rollback();
    }
}

void sqlitebind::bind(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString t = v.toString();
        sqlite3_bind_text16(st, index, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    }
}
