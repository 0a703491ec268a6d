/*
 * Lets QtSql-style SQL run over libpq with real parameters. rewrite turns `?` and `:name`
 * placeholders into $n, skipping literals, quoted names, comments, dollar-quoted bodies and casts.
 * encode and bind turn QVariants into libpq's parallel parameter arrays, and value turns text
 * result cells back into QVariants. Session::run clears any unread result, then prepares the text
 * (or reuses its cached statement), binds and executes it. The cache holds at most MaxPrepared
 * statements, evicts the least recently used, and re-prepares once after SQLSTATE 0A000.
 */
#include "PgWire.h"

#include <QDateTime>
#include <QLocale>
#include <QtGlobal>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pg {

namespace {

// Type OIDs of the server's built-in types that are read as something other than text.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
    Float4Oid = 700, Float8Oid = 701, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
    TimestampTzOid = 1184, TimeTzOid = 1266, NumericOid = 1700,
};

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// End (one past) of the quoted text starting at `from` (the opening quote).
qsizetype quotedEnd(const QString &s, qsizetype from, QChar quote, bool backslashEscapes)
{
    const qsizetype n = s.size();
    // Scanning starts after the opening quote. An unterminated literal runs to the end of the
    // text, and the whole remainder is copied as is.
    qsizetype j = from + 1;
    while (j < n) {
        // An escaped character is skipped whole, so in E'a\'b' the escaped quote does not close
        // the literal.
        if (backslashEscapes && s[j] == u'\\') {
            j += 2;
            continue;
        }
        if (s[j] == quote) {
            if (j + 1 < n && s[j + 1] == quote) { // doubled: the quote itself
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

qsizetype blockCommentEnd(const QString &s, qsizetype from)
{
    const qsizetype n = s.size();
    int depth = 0;
    qsizetype j = from;
    while (j + 1 < n) {
        if (s[j] == u'/' && s[j + 1] == u'*') {
            ++depth;
            j += 2;
        } else if (s[j] == u'*' && s[j + 1] == u'/') {
            j += 2;
            if (--depth == 0)
                return j;
        } else {
            ++j;
        }
    }
    return n;
}

// "$tag$" at `from`, or an empty view when none starts there ($1 is a parameter, not a tag).
QStringView dollarTag(const QString &s, qsizetype from)
{
    // A `$` inside a name such as a$b$ does not start a tag.
    if (from > 0 && isNameChar(s[from - 1]))
        return {};
    qsizetype j = from + 1;
    if (j < s.size() && s[j].isDigit())
        return {};
    while (j < s.size() && isNameChar(s[j]) && s[j] != u'$')
        ++j;
    // The tag includes both dollars: "$$" gives a two-character tag and "$body$" a six-character
    // one.
    if (j < s.size() && s[j] == u'$')
        return QStringView(s).mid(from, j - from + 1);
    return {};
}

QMetaType metaTypeOf(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case Int8Oid:
        return QMetaType::fromType<qlonglong>();
    case Int2Oid: case Int4Oid:
        return QMetaType::fromType<int>();
    case Float4Oid: case Float8Oid: case NumericOid:
        return QMetaType::fromType<double>();
    case DateOid:
        return QMetaType::fromType<QDate>();
    case TimeOid: case TimeTzOid:
        return QMetaType::fromType<QTime>();
    case TimestampOid: case TimestampTzOid:
        return QMetaType::fromType<QDateTime>();
    case ByteaOid:
        return QMetaType::fromType<QByteArray>();
    default:
        // Types not listed here, including numeric text handled specially in value(), default to
        // QString.
        return QMetaType::fromType<QString>();
    }
}

QVariant toDouble(const char *p, int len)
{
    const QByteArray b = QByteArray::fromRawData(p, len);
    // These are the server's spellings of the special floats. Any other text that does not parse
    // gives an invalid QVariant.
    if (b == "NaN")
        return qQNaN();
    if (b == "Infinity")
        return qInf();
    if (b == "-Infinity")
        return -qInf();
    bool ok = false;
    const double d = b.toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

} // namespace

Statement rewrite(const QString &sql)
{
    Statement st;
    QString out;
    out.reserve(sql.size() + 16);
    // Keys are lowercased, so :Id and :id share one number.
    QHash<QString, int> numberOf; // a name used twice is one parameter
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Copies the input verbatim from i up to `end` and moves i there.
    auto copyTo = [&](qsizetype end) {
        out += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'') {
            // E'…' strings take backslash escapes; plain ones only doubled quotes.
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') && (i < 2 || !isNameChar(sql[i - 2]));
            copyTo(quotedEnd(sql, i, u'\'', escapes));
        } else if (c == u'"') {
            copyTo(quotedEnd(sql, i, u'"', false));
        } else if (c == u'-' && next == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            // The newline itself is handled by the next pass of the loop.
            copyTo(eol < 0 ? n : eol);
        } else if (c == u'/' && next == u'*') {
            copyTo(blockCommentEnd(sql, i));
        } else if (c == u'$' && !dollarTag(sql, i).isEmpty()) {
            const QStringView tag = dollarTag(sql, i);
            const qsizetype close = sql.indexOf(tag, i + tag.size());
            // An unclosed dollar-quoted body copies the rest of the text.
            copyTo(close < 0 ? n : close + tag.size());
        } else if (c == u':' && next == u':') {
            // Copying both colons keeps x::text from being read as the parameter :text.
            copyTo(i + 2); // a cast
        } else if (c == u':' && (next.isLetter() || next == u'_') && (i == 0 || !isNameChar(sql[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int &number = numberOf[name.toLower()];
            // Zero means the name is new. It gets the next number and keeps its first spelling: "a
            // = :id or b = :ID" becomes $1 twice, with names ["id"].
            if (number == 0) {
                st.names << name;
                number = int(st.names.size());
            }
            out += u'$' + QString::number(number);
            i = j;
        } else if (c == u'?') {
            // Each `?` takes a fresh number, so "? :x ?" becomes $1 $2 $3.
            st.names << QString();
            out += u'$' + QString::number(st.names.size());
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    st.text = out.toUtf8();
    return st;
}

bool encode(const QVariant &v, QByteArray *text, bool *binary)
{
    *binary = false;
    // A false return tells Params::add to send NULL.
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        *text = v.toBool() ? "1" : "0";
        return true;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: case QMetaType::Char:
    case QMetaType::Long: case QMetaType::LongLong:
        *text = QByteArray::number(v.toLongLong());
        return true;
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::ULong:
    case QMetaType::ULongLong:
        *text = QByteArray::number(v.toULongLong());
        return true;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            *text = "NaN";
        else if (std::isinf(d))
            *text = d < 0 ? "-Infinity" : "Infinity";
        else
            *text = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return false;
        *text = d.toString(u"yyyy-MM-dd"_s).toLatin1();
        return true;
    }
    case QMetaType::QDateTime: {
        // The wall time of this workstation, as SQLite stores it: a timestamp column
        // holds what the operator saw, whatever zone the server runs in.
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return false;
        *text = dt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s).toLatin1();
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return false;
        *text = t.toString(u"HH:mm:ss.zzz"_s).toLatin1();
        return true;
    }
    case QMetaType::QByteArray:
        *text = v.toByteArray();
        *binary = true;
        // A null byte array is NULL, while an empty one is an empty binary value.
        return !text->isNull();
    case QMetaType::QString: {
        // A null text is NULL and an empty one '', as QtSql binds them.
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull())
            return false;
        *text = s.toUtf8();
        return true;
    }
    default:
        *text = v.toString().toUtf8();
        return true;
    }
}

void Params::add(const QVariant &v)
{
    QByteArray text;
    bool binary = false;
    const bool present = encode(v, &text, &binary);
    data.push_back(present ? text : QByteArray());
    // Pointers are filled in by bind once data has stopped growing, so growth of data cannot leave
    // them stale.
    values.push_back(nullptr); // pointed at data once every value is in
    lengths.push_back(int(text.size()));
    formats.push_back(binary ? 1 : 0);
    // A length of -1 marks NULL, and bind then gives this slot a null pointer.
    if (!present)
        lengths.back() = -1;
}

static QVariant namedValue(const QVariantMap &named, const QString &name)
{
    // An exact key wins. Otherwise the first key in map order that matches without case, once a
    // leading colon is removed, is used: "id" finds ":ID". No match yields an invalid value, sent
    // as NULL.
    const auto exact = named.constFind(name);
    if (exact != named.cend())
        return exact.value();
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        QStringView k = it.key();
        if (k.startsWith(u':'))
            k = k.mid(1);
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

Params bind(const Statement &st, const QVariantMap *named, const QVariantList *args)
{
    Params p;
    const int n = st.count();
    p.data.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QString &name = st.names.at(i);
        // A named placeholder reads the map when one is given. A `?`, or any placeholder when
        // there is no map, reads args at its own position i. Anything missing is NULL.
        if (named && !name.isEmpty())
            p.add(namedValue(*named, name));
        else if (args && i < args->size())
            p.add(args->at(i));
        else
            p.add(QVariant());
    }
    for (size_t i = 0; i < p.data.size(); ++i)
        p.values[i] = p.lengths[i] < 0 ? nullptr : p.data[i].constData();
    return p;
}

QVariant value(const PGresult *r, int row, int column)
{
    const Oid type = PQftype(r, column);
    const QMetaType mt = metaTypeOf(type);
    // A NULL keeps the column's type, as a null QVariant of that metatype.
    if (PQgetisnull(r, row, column))
        return QVariant(mt, nullptr);
    const char *p = PQgetvalue(r, row, column);
    const int len = PQgetlength(r, row, column);
    switch (mt.id()) {
    case QMetaType::Bool:
        return QVariant(p[0] == 't');
    case QMetaType::LongLong:
        return QByteArray::fromRawData(p, len).toLongLong();
    case QMetaType::Int:
        return QByteArray::fromRawData(p, len).toInt();
    case QMetaType::Double:
        // Money and other exact numbers stay exact: their text, never a double.
        if (type == NumericOid)
            return QString::fromLatin1(p, len);
        return toDouble(p, len);
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(p, len), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(p, len), Qt::ISODate);
    case QMetaType::QDateTime:
        return QDateTime::fromString(QString::fromLatin1(p, len), Qt::ISODate).toLocalTime();
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &size);
        // The bytes are copied before PQfreemem releases libpq's buffer.
        const QByteArray bytes(reinterpret_cast<const char *>(raw), qsizetype(size));
        PQfreemem(raw);
        return bytes;
    }
    default:
        return QString::fromUtf8(p, len);
    }
}

bool succeeded(const PGresult *r)
{
    if (!r)
        return false;
    const ExecStatusType s = PQresultStatus(r);
    // A null result is a failure, and an empty query counts as success.
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

QString sqlState(const PGresult *r)
{
    const char *code = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return code ? QString::fromLatin1(code) : QString();
}

QString errorText(PGconn *conn, const PGresult *r)
{
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : "");
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn));
    const QString code = sqlState(r);
    if (!code.isEmpty())
        text += u'(' + code + u')';
    return text;
}

// ---------------------------------------------------------------- session

void Session::finishPending()
{
    // A forward-only QtSql query reads its rows one by one, and a command sent
    // meanwhile would drop the rest unseen. Database's own queries are read whole,
    // so this is a query made elsewhere; QtSql drops its rows the same way when
    // another statement runs, but say so.
    if (PQtransactionStatus(m_conn) != PQTRANS_ACTIVE)
        return;
    qWarning("A forward-only query was still being read when another statement ran; its remaining rows are dropped.");
    // Reads and clears every pending result until libpq returns null, which leaves the connection
    // free for the next command.
    while (PGresult *r = PQgetResult(m_conn))
        PQclear(r);
}

Result Session::run(const QString &sql, const QVariantMap *named, const QVariantList *args)
{
    finishPending();
    const bool hasValues = (named && !named->isEmpty()) || (args && !args->isEmpty());
    // Without values the text goes as one simple query, so it may hold several statements.
    if (!hasValues)
        return Result(PQexec(m_conn, sql.toUtf8().constData()));
    // At most two attempts are made. Only a failure with SQLSTATE 0A000 on the first one leads to
    // a second.
    for (int attempt = 0;; ++attempt) {
        Result failure;
        const Prepared *p = prepare(sql, &failure);
        if (!p)
            return failure;
        const Params v = bind(p->statement, named, args);
        Result r(PQexecPrepared(m_conn, p->name.constData(), int(v.values.size()), v.values.data(),
                                v.lengths.data(), v.formats.data(), 0));
        if (succeeded(r.get()) || attempt > 0 || sqlState(r.get()) != u"0A000")
            return r;
        // "cached plan must not change result type": another workstation changed a
        // table this statement reads. Prepared again it reads the new shape; inside a
        // transaction the server takes nothing more, so the next run prepares afresh.
        drop(sql);
        // In an aborted transaction the server refuses further commands, so the first failure is
        // returned instead.
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            return r;
    }
}

const Session::Prepared *Session::prepare(const QString &sql, Result *failure)
{
    const auto found = m_prepared.find(sql);
    if (found != m_prepared.end()) {
        // A cache hit only refreshes its use counter.
        found->lastUse = ++m_uses;
        return &*found;
    }
    Prepared p;
    p.statement = rewrite(sql);
    // Names are never used twice, so one whose DEALLOCATE failed can never be mistaken.
    p.name = "orvalis_" + QByteArray::number(++m_serial);
    Result r(PQprepare(m_conn, p.name.constData(), p.statement.text.constData(), 0, nullptr));
    if (!succeeded(r.get())) {
        *failure = std::move(r);
        return nullptr;
    }
    // Statements built from changing column lists would grow the set without end:
    // the one unused longest goes.
    if (m_prepared.size() >= MaxPrepared) {
        auto oldest = m_prepared.begin();
        for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        drop(oldest.key());
    }
    p.lastUse = ++m_uses;
    // The pointer into m_prepared is used by run before anything else changes the hash.
    return &*m_prepared.insert(sql, std::move(p));
}

void Session::drop(const QString &sql)
{
    const auto it = m_prepared.find(sql);
    if (it == m_prepared.end())
        return;
    // In a failed transaction the server refuses this; the name is then never used again.
    PQclear(PQexec(m_conn, QByteArray("DEALLOCATE " + it->name).constData()));
    m_prepared.erase(it);
}

void Session::forget(bool onServer)
{
    if (onServer && !m_prepared.isEmpty()) {
        QByteArray all;
        for (const Prepared &p : std::as_const(m_prepared))
            all += "DEALLOCATE " + p.name + ';';
        // All names go in one simple query with several statements. The local cache is cleared
        // whether or not this runs.
        PQclear(PQexec(m_conn, all.constData()));
    }
    m_prepared.clear();
}

} // namespace pg
