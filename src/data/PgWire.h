#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <libpq-fe.h>
#include <memory>
#include <vector>

// PostgreSQL through libpq on the connection Qt's driver opened: values travel as
// real parameters of the extended protocol (never spelled into the statement
// text), statements are prepared once per connection and reused, and results are
// read as the server's text. Transactions, savepoints and session settings stay
// one session with QtSql because it is the same PGconn.
namespace pg {

struct ResultFree
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A statement as the server takes it: `?` and `:name` placeholders become $1…$n;
// string literals, quoted names, comments and `::` casts are left alone.
struct Statement
{
    QByteArray text;   // UTF-8
    QStringList names; // name of each $n for `:name` ($n of a `?` has an empty name)
    int count() const { return int(names.size()); }
};
Statement rewrite(const QString &sql);

// The values of one execution, kept alive until it has run.
struct Params
{
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    void add(const QVariant &v);
};
// A value's text for a parameter, as the program stores it on either backend:
// integers, shortest exact doubles, dates "yyyy-MM-dd", date-times as local wall
// time, booleans 1/0. False for NULL (also a null text, an invalid date). *binary for raw bytes.
bool encode(const QVariant &v, QByteArray *text, bool *binary);
// Fills the parameters of `st` from positional or named values (names without case,
// with or without the colon); a placeholder without a value is NULL.
Params bind(const Statement &st, const QVariantMap *named, const QVariantList *args);

// A cell as QtSql's PostgreSQL driver gave it (with exact numbers): int, qlonglong,
// bool, double, numeric as its exact text, QDate, QTime, local QDateTime, QByteArray
// for bytea, QString for the rest; a NULL is a null value of the column's type.
QVariant value(const PGresult *r, int row, int column);

bool succeeded(const PGresult *r);
QString sqlState(const PGresult *r);
// The server's message with its SQLSTATE, worded as QtSql words it.
QString errorText(PGconn *conn, const PGresult *r);

class Session
{
public:
    explicit Session(PGconn *conn) : m_conn(conn) {}
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    PGconn *connection() const { return m_conn; }
    // Without values one simple query (a script may hold several statements); with
    // values the statement prepared for this text, prepared now if it is not yet.
    // Never null unless libpq ran out of memory; check succeeded().
    Result run(const QString &sql, const QVariantMap *named, const QVariantList *args);
    // Drops the prepared statements (deallocated on the server when `onServer`;
    // after a reconnect they are gone with the old session).
    void forget(bool onServer);
    int preparedCount() const { return int(m_prepared.size()); }

    static constexpr int MaxPrepared = 256;

private:
    struct Prepared
    {
        QByteArray name;
        Statement statement;
        quint64 lastUse = 0;
    };
    const Prepared *prepare(const QString &sql, Result *failure);
    void drop(const QString &sql);
    void finishPending();

    PGconn *m_conn;
    QHash<QString, Prepared> m_prepared;
    quint64 m_uses = 0;
    quint64 m_serial = 0;
};

} // namespace pg
