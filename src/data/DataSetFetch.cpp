#include "DataSet.h"

#include "PgWire.h"
#include "SqliteBind.h"

#include <QSqlField>
#include <QSqlRecord>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Reading a statement's result into the row store, one function per backend.

namespace {

DataSet::FieldKind kindFromDecl(const char *decl)
{
    using K = DataSet::FieldKind;
    if (!decl)
        return K::Text;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("INT"))
        return K::Integer;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return K::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"))
        return K::Float;
    if (d.contains("NUMERIC") || d.contains("DECIMAL") || d.contains("MONEY"))
        return K::Money;
    if (d.contains("DATETIME") || d.contains("TIMESTAMP"))
        return K::DateTime;
    if (d.contains("DATE"))
        return K::Date;
    return K::Text;
}

// Field kinds of the server's built-in type OIDs; everything else is text.
DataSet::FieldKind kindFromPgType(Oid type)
{
    using K = DataSet::FieldKind;
    switch (type) {
    case 16: case 20: case 21: case 23: case 26: // bool, int8, int2, int4, oid
        return K::Integer;
    case 700: case 701:
        return K::Float;
    case 1700: case 790: // numeric, money
        return K::Money;
    case 1082:
        return K::Date;
    case 1114: case 1184:
        return K::DateTime;
    default:
        return K::Text;
    }
}

DataSet::FieldKind kindFromPg(const QSqlField &f)
{
    using K = DataSet::FieldKind;
    if (const K byOid = kindFromPgType(Oid(f.typeID())); byOid != K::Text)
        return byOid;
    switch (f.metaType().id()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Bool:
        return K::Integer;
    case QMetaType::Double:
        return K::Float;
    case QMetaType::QDate:
        return K::Date;
    case QMetaType::QDateTime:
        return K::DateTime;
    default:
        return K::Text;
    }
}

} // namespace

QVariant DataSet::paramValue(const SqlParams &params, const QString &name)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString k = it.key();
        if (k.startsWith(u':'))
            k.remove(0, 1);
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QVariant();
}

bool DataSet::fetchSqlite(const QString &sql, const SqlParams *named, const SqlArgs *args)
{
    sqlite3 *h = m_db->sqliteHandle();
    if (!h)
        return fetchGeneric(sql, named, args);
    // A read waits for another workstation only in rare moments (a log being recovered),
    // but the wait ends with the read and its failure reads as the others do.
    struct WaitEnds
    {
        Database *db;
        ~WaitEnds() { db->endLockWait(); }
    } waitEnds{m_db};

    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr); rc != SQLITE_OK) {
        m_db->sqliteFailure(rc, &m_error);
        sqlite3_finalize(st);
        return false;
    }
    const int np = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= np; ++i) {
        QVariant v;
        if (named) {
            const char *pn = sqlite3_bind_parameter_name(st, i);
            v = pn ? paramValue(*named, QString::fromUtf8(pn + 1)) : QVariant();
        } else if (args && i - 1 < args->size()) {
            v = args->at(i - 1);
        }
        sqlitebind::bind(st, i, m_db->toSql(v));
    }

    const int nc = sqlite3_column_count(st);
    // Expression columns of views carry no declared type: each of their values keeps
    // its own (the store's tag). Tables declare every column, so the member list
    // takes the plain loop.
    std::vector<Field> fields;
    std::vector<char> untyped(size_t(nc), 0);
    bool anyUntyped = false;
    for (int c = 0; c < nc; ++c) {
        const char *decl = sqlite3_column_decltype(st, c);
        fields.push_back({QString::fromUtf8(sqlite3_column_name(st, c)),
                          decl ? kindFromDecl(decl) : FieldKind::Variant, false});
        untyped[size_t(c)] = decl == nullptr;
        anyUntyped = anyUntyped || decl == nullptr;
    }
    setFetchedFields(std::move(fields));

    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        m_store.beginRow();
        for (int c = 0; c < nc; ++c) {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            if (!p) {
                m_store.nullCell();
                continue;
            }
            const char tag = !anyUntyped || !untyped[size_t(c)] ? 0
                : sqlite3_column_type(st, c) == SQLITE_INTEGER ? 'i'
                : sqlite3_column_type(st, c) == SQLITE_FLOAT   ? 'f'
                                                                : 't';
            m_store.cell(p, sqlite3_column_bytes(st, c), tag);
        }
        if (!keepFetchedRow()) {
            sqlite3_finalize(st);
            return false;
        }
    }
    if (rc != SQLITE_DONE) {
        m_db->sqliteFailure(rc, &m_error);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

bool DataSet::fetchGeneric(const QString &sql, const SqlParams *named, const SqlArgs *args)
{
    QSqlQuery q;
    const bool ok = named ? m_db->query(q, sql, *named, &m_error) : m_db->query(q, sql, *args, &m_error);
    if (!ok)
        return false;
    const QSqlRecord rec = q.record();
    const int nc = rec.count();
    std::vector<Field> fields;
    for (int c = 0; c < nc; ++c)
        fields.push_back({rec.fieldName(c), kindFromPg(rec.field(c)), false});
    setFetchedFields(std::move(fields));
    while (q.next()) {
        m_store.beginRow();
        for (int c = 0; c < nc; ++c)
            storeValue(c, q.value(c));
        if (!keepFetchedRow())
            return false;
    }
    return true;
}

// libpq's text result is copied straight into the row store, as fetchSqlite copies
// sqlite3's: the server's text is what the store keeps (exact numbers, ISO dates),
// so no cell goes through a QVariant. The few types whose text the store reads
// differently (booleans, bytea, times, time zones) go through the value QtSql gave.
bool DataSet::fetchPostgres(const QString &sql, const SqlParams *named, const SqlArgs *args)
{
    const pg::Result result = m_db->pgQuery(sql, named, args, &m_error);
    if (!result)
        return false;
    const PGresult *r = result.get();
    const int nc = PQnfields(r);
    const int nr = PQntuples(r);
    std::vector<Field> fields;
    std::vector<char> viaValue(size_t(nc), 0);
    for (int c = 0; c < nc; ++c) {
        const Oid t = PQftype(r, c);
        viaValue[size_t(c)] = t == 16 || t == 17 || t == 1083 || t == 1184 || t == 1266;
        fields.push_back({QString::fromUtf8(PQfname(r, c)), kindFromPgType(t), false});
    }
    setFetchedFields(std::move(fields));
    for (int row = 0; row < nr; ++row) {
        m_store.beginRow();
        for (int c = 0; c < nc; ++c) {
            if (PQgetisnull(r, row, c))
                m_store.nullCell();
            else if (viaValue[size_t(c)])
                storeValue(c, pg::value(r, row, c));
            else
                m_store.cell(PQgetvalue(r, row, c), PQgetlength(r, row, c));
        }
        if (!keepFetchedRow())
            return false;
    }
    return true;
}

void DataSet::setFetchedFields(std::vector<Field> fields)
{
    std::vector<bool> tagged;
    for (const Field &f : fields)
        tagged.push_back(f.kind == FieldKind::Variant);
    m_store.reset(int(fields.size()), std::move(tagged));
    m_fields = std::move(fields);
    m_calcs.clear();
    m_realFields = int(m_fields.size());
}

bool DataSet::keepFetchedRow()
{
    RowStore::Ref at;
    if (!m_store.endRow(&at)) {
        m_error = m_store.error();
        return false;
    }
    m_rows.push_back({at, m_nextSeq++, Clean});
    return true;
}
