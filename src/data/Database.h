#pragma once
#include "core/Money.h"

#include <QHash>
#include <QSqlDatabase>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class IniFile;
struct pg_result;
struct sqlite3;
struct sqlite3_stmt;
namespace pg {
class Session;
struct ResultFree;
} // namespace pg

// What section DBConn of Config.ini says about the database.
struct ConnectionSettings
{
    QString driver;   // "sqlite" (default) or "postgres"
    QString server;   // PostgreSQL host or socket folder
    int port = 5432;
    QString database; // SQLite: file (relative to the program home); PostgreSQL: database name
    QString user;
    QString password;

    static ConnectionSettings fromIni(const IniFile &ini, const QString &homeDir);
    static ConnectionSettings fromPgConnectionText(const QString &text); // "host=… port=… user=… dbname=…"
    void writeToIni(IniFile &ini) const;
    bool isPostgres() const;
};

// Bound values of one statement: positional ("?") or named (":CardCode").
using SqlParams = QVariantMap;
using SqlArgs = QVariantList;

// The one shared connection. Every value goes in as a bound parameter; the few
// differences between SQLite and PostgreSQL live in the dialect helpers here.
class Database
{
public:
    enum class Backend { SQLite, PostgreSQL };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const ConnectionSettings &settings, QString *error = nullptr);
    void close();
    bool isOpen() const;
    Backend backend() const { return m_backend; }
    bool isSQLite() const { return m_backend == Backend::SQLite; }
    QSqlDatabase handle() const;
    // SQLite: the connection's own sqlite3 handle, for reading and writing past QtSql;
    // null on PostgreSQL.
    sqlite3 *sqliteHandle() const;
    QString connectionName() const { return m_name; }
    const ConnectionSettings &settings() const { return m_settings; }

    // Runs one statement. On failure returns false and gives the server's text.
    bool exec(const QString &sql, const SqlParams &params = {}, QString *error = nullptr);
    bool exec(const QString &sql, const SqlArgs &args, QString *error = nullptr);
    // Prepares, binds and runs; the query is ready to read. False with the error text on failure.
    bool query(QSqlQuery &q, const QString &sql, const SqlParams &params = {}, QString *error = nullptr);
    bool query(QSqlQuery &q, const QString &sql, const SqlArgs &args, QString *error = nullptr);
    // The first row of a statement (e.g. "UPDATE … RETURNING …"), read and the
    // statement finished at once, so no statement stays open across a commit.
    // *row is empty when there is no row. False with the error text on failure.
    bool fetchRow(const QString &sql, const SqlArgs &args, QVariantList *row, QString *error = nullptr);
    // The same, with the first row's values by column name as the backend names them
    // ("INSERT … RETURNING *"); *record is empty when there is no row.
    bool fetchRecord(const QString &sql, const SqlArgs &args, QVariantMap *record, QString *error = nullptr);
    // First column of the first row, or an invalid QVariant (and *ok=false) when there is none.
    QVariant scalar(const QString &sql, const SqlParams &params = {}, bool *ok = nullptr, QString *error = nullptr);
    QVariant scalar(const QString &sql, const SqlArgs &args, bool *ok = nullptr, QString *error = nullptr);
    // PostgreSQL only: runs a statement with the same guards and prepared statements
    // as exec() and hands over the server's result; null (with the error text) on failure.
    std::unique_ptr<pg_result, pg::ResultFree> pgQuery(const QString &sql, const SqlParams *named,
                                                        const SqlArgs *args, QString *error = nullptr);

    // Transactions nest: the outermost level is BEGIN … COMMIT, every inner level a
    // SAVEPOINT. Every transaction here writes, so on SQLite the outermost level takes
    // the write lock as it begins (BEGIN IMMEDIATE) and waits there for another
    // workstation: a transaction that read first could not wait later, SQLite refuses
    // the upgrade of a reader at once. An inner level that rolls back undoes its own work and marks the
    // whole transaction failed, so the outermost commit refuses and rolls back:
    // an operation is never half applied because a step inside it failed.
    // beginTransaction() returns false (and nothing is open) when BEGIN fails.
    bool beginTransaction();
    // An outermost transaction of independent units (a bulk import's rows): a level
    // directly inside it that rolls back undoes only its own work, and the batch
    // still commits the others. Deeper levels fail their unit as usual. False when a
    // transaction is already open or BEGIN failed.
    bool beginBatch();
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    int transactionDepth() const { return m_txDepth; }
    // Whether an inner level of the open transaction has rolled back.
    bool transactionFailed() const { return m_txFailed; }

    // ---- dialect ----
    // A value ready to bind for the backend (dates as the backend stores them, money exact).
    QVariant toSql(const QVariant &v) const;
    // The invalid amount (beyond Money's range) becomes NaN, which no statement stores.
    QVariant money(const Money &m) const;
    // Wraps a money expression so SQLite keeps exactly four decimals after arithmetic.
    QString roundMoney(const QString &expr) const;
    QString monthOf(const QString &dateExpr) const;
    QString dayOf(const QString &dateExpr) const;
    QString yearOf(const QString &dateExpr) const;
    QString lengthOf(const QString &textExpr) const;
    // Case-insensitive LIKE for columns that are not already case-insensitive.
    QString likeCI(const QString &expr, const QString &param) const;
    // Text of a column for LIKE on any column type.
    QString asText(const QString &expr) const;

    QString lastError() const { return m_lastError; }
    // The backend's own code of the last failure (SQLite result code, PostgreSQL SQLSTATE), if any.
    QString lastErrorCode() const { return m_lastCode; }
    // Forgets that code, so that lastErrorCode() afterwards names only what failed since.
    void clearLastErrorCode() { m_lastCode.clear(); }

    // Called after a broken PostgreSQL connection was opened again, with a text for the operator.
    void setReconnectNotice(std::function<void(const QString &)> notice) { m_reconnectNotice = std::move(notice); }

    // SQLite: another workstation's write holds the file. A statement waits for it up to
    // lockWaitMs() (5 s), then fails with busyMessage() and lastErrorIsBusy().
    static constexpr int DefaultLockWaitMs = 5000;
    int lockWaitMs() const { return m_lockWaitMs; }
    void setLockWaitMs(int ms);
    // Told true when a statement starts to wait for another workstation and false when
    // the wait is over (the lock was had, or the time ran out): the program shows a wait
    // cursor meanwhile.
    void setLockWaitNotice(std::function<void(bool waiting)> notice) { m_lockWaitNotice = std::move(notice); }
    const std::function<void(bool waiting)> &lockWaitNotice() const { return m_lockWaitNotice; }
    // Ends a wait that a statement run past this class (straight on sqliteHandle()) began.
    void endLockWait();
    // A failure of a statement run straight on sqliteHandle(): recorded as lastError()
    // and lastErrorCode() the way this class's own statements are; false.
    bool sqliteFailure(int resultCode, QString *error = nullptr);
    static QString busyMessage();
    bool lastErrorIsBusy() const { return m_lastBusy; }
    // The text given when a value holds control characters (NUL …) that no column may store.
    static QString controlCharsMessage();
    // The text given when a number to store is not finite (NaN, ±inf): what an amount
    // beyond Money's range, or a value computed from one, becomes.
    static QString notFiniteMessage();

    static QString sqlDate(const QDate &d) { return d.toString(u"yyyy-MM-dd"); }

private:
    // What a statement that did not run left behind.
    struct Failure
    {
        QString text;
        QString code;
        bool lost = false; // the server connection broke under it
    };
    using Attempt = std::function<bool(Failure *)>;

    // A statement with values that exec(), scalar() and fetchRow() keep prepared
    // for the life of the connection on SQLite: run again it is only bound and
    // executed. PostgreSQL keeps its own in m_pg.
    struct Reusable
    {
        QSqlQuery query;
        bool prepared = false;
    };
    std::shared_ptr<Reusable> reusable(const QString &sql);
    void forgetPrepared();
    // Runs a one-shot statement (through the reusable one when it has values) and
    // gives it to `read` before it is finished.
    bool runOnce(const QString &sql, const SqlParams *named, const SqlArgs *args, QString *error,
                 const std::function<void(QSqlQuery &)> &read);

    bool prepareAndBind(QSqlQuery &q, const QString &sql, const SqlParams *named, const SqlArgs *args,
                        QString *error, Reusable *reuse = nullptr);
    // Refuses control characters, opens a lost connection again, runs `attempt`
    // and, when the connection broke under it, reconnects and repeats a read once.
    bool guarded(const QString &sql, const SqlParams *named, const SqlArgs *args, QString *error,
                 const Attempt &attempt);
    bool run(QSqlQuery &q, const QString &sql, const SqlParams *named, const SqlArgs *args, Reusable *reuse);
    bool readFirstRow(const QString &sql, const SqlParams *named, const SqlArgs *args, QVariantList *row,
                      QString *error, QStringList *names = nullptr);
    bool fail(const QSqlError &e, QString *error);
    bool fail(const Failure &f, QString *error);
    Failure failureOf(const QSqlError &e) const;
    bool isConnectionLost(const QString &code, const QString &text) const;
    void attachPg();
    bool sqliteSchemaChanged();
    void finishSchemaProbe();
    static int onBusy(void *self, int count);
    bool beginSqliteWrite();
    // SQLite: a write with values runs on sqlite3 itself, its statement kept prepared
    // by its text (QtSql's binding cost more than the statement). sqlite3 prepares a
    // kept statement again by itself when a table's shape changed, and nothing here
    // reads columns, so the schema probe is not needed on this path.
    bool execSqlite(sqlite3 *h, const QString &sql, const SqlArgs &args, Failure *f);
    void finishDirect();
    bool reopen();
    bool reconnect(QString *error, bool tell);
    void configureSession();

    QString m_name;
    Backend m_backend = Backend::SQLite;
    ConnectionSettings m_settings;
    int m_txDepth = 0;
    bool m_txFailed = false;
    bool m_batch = false; // the outermost level is a batch of independent units
    QString m_lastError;
    QString m_lastCode;
    bool m_lost = false;     // the server connection broke and could not be opened again yet
    bool m_wantOpen = false; // opened by open() and not closed by close()
    std::function<void(const QString &)> m_reconnectNotice;
    std::function<void(bool)> m_lockWaitNotice;
    int m_lockWaitMs = DefaultLockWaitMs;
    QElapsedTimer m_waitClock; // runs while a statement waits for another workstation
    bool m_lastBusy = false;
    QHash<QString, std::shared_ptr<Reusable>> m_reusable;
    std::unique_ptr<pg::Session> m_pg; // libpq on the connection Qt's driver opened
    sqlite3_stmt *m_schemaProbe = nullptr;
    QHash<QString, sqlite3_stmt *> m_direct;
    int m_schemaSeen = -1;
};

// Begins in the constructor (a savepoint inside an open transaction), rolls back
// in the destructor unless commit() ran. Check isActive() before doing any work:
// when BEGIN failed nothing is open and the work must not run.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    Database &m_db;
    bool m_active = false;
};
