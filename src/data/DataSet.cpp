/*
 * Runs a statement into a compact row store and serves its rows through a current-row cursor, a
 * client-side sort and master-following detail reruns. Both open() overloads keep their parameters
 * and go through runOpen, which resets the store, fills detail parameters from the master, hands
 * off to the backend fetch, appends calculated fields after the stored ones and applies the saved
 * sort. Cells stay UTF-8 text in m_store: fromCell turns a cell into a QVariant by field kind on
 * each read, and storeValue does the reverse. m_rows holds references into the store with their
 * load sequence, which the sort permutes and uses to keep the current row. Moves go through
 * moveTo, which posts a pending edit first, and afterScroll stays silent while disableControls is
 * counted above zero.
 */
#include "DataSet.h"

#include "core/Format.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Each ":name" in the statement, once, in order of first use, with names compared without case:
// ":Id ... :id" gives ["Id"]. The lookbehind skips a colon that follows a word character or
// another colon, so "a::int" and "x:y" yield nothing.
QStringList namedParameters(const QString &sql)
{
    static const QRegularExpression re(u"(?<![:\\w]):([A-Za-z_]\\w*)"_s);
    QStringList names;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (!names.contains(n, Qt::CaseInsensitive))
            names << n;
    }
    return names;
}

} // namespace

DataSet::DataSet(Database *db, QObject *parent) : QObject(parent), m_db(db) {}

DataSet::~DataSet() = default;

void DataSet::setTable(const QString &table, const QString &keyField)
{
    m_table = table;
    m_key = keyField;
    // Clears the column list gathered for the previous table, so writes do not reuse it.
    m_tableCols.clear();
}

// ---------------------------------------------------------------- open / close

bool DataSet::open(const QString &sql, const SqlParams &params)
{
    // Remembers which overload ran, so refresh() and masterScrolled() rerun with the same kind of
    // parameters; the other kind is cleared.
    m_usesNamed = true;
    m_named = params;
    m_args.clear();
    return runOpen(sql, &m_named, nullptr);
}

bool DataSet::open(const QString &sql, const SqlArgs &args)
{
    m_usesNamed = false;
    m_args = args;
    m_named.clear();
    return runOpen(sql, nullptr, &m_args);
}

// Empties rows, edit buffer and cached updates and puts the cursor before any row. Fields and
// state are left to the callers; shrink_to_fit gives back the deque's blocks.
void DataSet::resetStore()
{
    m_store.clear();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_nextSeq = 0;
    m_current = -1;
    m_eof = m_bof = true;
    m_buffer.clear();
    m_changed.clear();
    m_editRow = -1;
    m_pendingDeletes.clear();
    m_originals.clear();
}

bool DataSet::runOpen(const QString &sql, const SqlParams *named, const SqlArgs *args)
{
    emit layoutAboutToChange();
    // Read before the reset, so a failed reopen still sends afterClose for the result that is
    // gone.
    const bool wasOpen = isOpen();
    resetStore();
    m_state = State::Inactive;
    m_sql = sql;
    m_error.clear();

    // A detail takes its parameters from the master's current row.
    SqlParams filled;
    if (named) {
        filled = *named;
        if (m_master) {
            for (const QString &p : namedParameters(sql)) {
                // A value the caller passed wins. A missing one comes from the master's column of
                // the same name, or is a null string when the master is closed or has no current
                // row.
                if (!paramValue(filled, p).isValid())
                    filled.insert(p, m_master->isOpen() && m_master->currentRow() >= 0
                                         ? m_master->value(p) : QVariant(QMetaType::fromType<QString>()));
            }
        }
        // filled is a local copy, so m_named keeps only the caller's own values between runs.
        named = &filled;
    }

    bool ok = false;
    if (!m_db || !m_db->isOpen()) {
        m_error = u"数据库没有连接"_s;
    } else if (m_db->isSQLite()) {
        ok = fetchSqlite(sql, named, args);
    } else {
        ok = fetchPostgres(sql, named, args);
    }
    // Calculated fields are cleared here, but m_calcDefs survives, so the next successful open
    // adds them back.
    if (!ok) {
        // Nothing half-loaded stays behind a failed open.
        resetStore();
        m_fields.clear();
        m_calcs.clear();
        m_realFields = 0;
        emit layoutChanged();
        if (wasOpen)
            emit afterClose();
        return false;
    }
    // Calculated fields follow the stored ones.
    for (const PendingCalc &c : m_calcDefs) {
        m_fields.push_back({c.name, c.kind, true});
        m_calcs.push_back(c.calc);
    }
    m_state = State::Browse;
    // m_current is still -1 here, so the sort only reorders and relocates no row.
    if (!m_sortText.isEmpty())
        applySort();
    // An empty result leaves m_current at -1 and both eof and bof true.
    if (!m_rows.empty()) {
        m_current = 0;
        m_eof = false;
        m_bof = true;
    }
    emit layoutChanged();
    emit afterOpen();
    emitScroll();
    return true;
}

void DataSet::close()
{
    // A closed set does nothing, so afterClose is sent once per result.
    if (!isOpen())
        return;
    emit layoutAboutToChange();
    resetStore();
    m_store.release();
    m_fields.clear();
    m_calcs.clear();
    m_realFields = 0;
    m_state = State::Inactive;
    emit layoutChanged();
    emit afterClose();
    emitScroll();
}

bool DataSet::refresh()
{
    if (m_sql.isEmpty())
        return false;
    QVariant key;
    // The current row's key is taken before the rerun, because runOpen throws the old rows away.
    const int ki = m_key.isEmpty() ? -1 : fieldIndex(m_key);
    if (ki >= 0 && m_current >= 0)
        key = value(m_current, ki);
    const int oldRow = m_current;
    // Keeps runOpen and setCurrent from sending afterScroll; one is sent at the end instead, on
    // success or failure.
    disableControls();
    const bool ok = m_usesNamed ? runOpen(m_sql, &m_named, nullptr) : runOpen(m_sql, nullptr, &m_args);
    if (ok) {
        int row = key.isValid() ? find(m_key, key) : -1;
        // When the key is gone, the same position is kept, clamped: old row 7 in a result of 5
        // rows becomes row 4. An empty result gives -1, and no row is set.
        if (row < 0 && oldRow >= 0)
            row = std::min(oldRow, rowCount() - 1);
        if (row >= 0)
            setCurrent(row, true);
    }
    enableControls();
    emitScroll();
    return ok;
}

// ---------------------------------------------------------------- fields and values

int DataSet::fieldIndex(const QString &name) const
{
    // Linear, and the first match wins, so with two columns of one name (a join) the later one
    // cannot be reached by name.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList DataSet::fieldNames() const
{
    QStringList l;
    for (const Field &f : m_fields)
        l << f.name;
    return l;
}

void DataSet::addCalculatedField(const QString &name, FieldKind kind, Calculation calc)
{
    // The definition is kept, so every later open re-adds the field. An open set gets it at once,
    // at index fieldCount().
    m_calcDefs.push_back({name, kind, calc});
    if (isOpen()) {
        m_fields.push_back({name, kind, true});
        m_calcs.push_back(std::move(calc));
    }
}

void DataSet::setCalculation(const QString &name, Calculation calc)
{
    // Updates the stored definition for future opens as well as the live calculation.
    for (PendingCalc &c : m_calcDefs)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            c.calc = calc;
    const int i = fieldIndex(name);
    if (i >= m_realFields)
        m_calcs[size_t(i - m_realFields)] = std::move(calc);
}

QVariant DataSet::fromCell(int column, const RowStore::Cell &cell) const
{
    const char *data = cell.data;
    const int len = int(cell.size);
    switch (m_fields[size_t(column)].kind) {
    case FieldKind::Text:
        return QString::fromUtf8(data, len);
    // Integer cells try a whole number first: "12" gives 12, "12.5" gives 12.5, and text that
    // parses as neither comes back as the string.
    case FieldKind::Integer: {
        bool ok = false;
        const QByteArray b = QByteArray::fromRawData(data, len);
        const qlonglong v = b.toLongLong(&ok);
        if (ok)
            return v;
        // A fraction stored in an integer column is shown as it is, never cut.
        const double d = b.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromUtf8(data, len));
    }
    case FieldKind::Variant: {
        // Each value by its own type, kept in the cell's tag.
        const QByteArray b = QByteArray::fromRawData(data, len);
        bool ok = false;
        // Tag 'i' tries an integer, then falls through to a double; 'f' tries only a double. Any
        // other tag, or a failed parse, gives text.
        if (cell.tag == 'i') {
            const qlonglong v = b.toLongLong(&ok);
            if (ok)
                return v;
        }
        if (cell.tag == 'i' || cell.tag == 'f') {
            const double d = b.toDouble(&ok);
            if (ok)
                return d;
        }
        return QString::fromUtf8(data, len);
    }
    case FieldKind::Float:
    case FieldKind::Money: {
        bool ok = false;
        const double d = QByteArray::fromRawData(data, len).toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromUtf8(data, len));
    }
    case FieldKind::Date:
        return fmt::toDate(QString::fromUtf8(data, len));
    case FieldKind::DateTime:
        return fmt::toDateTime(QString::fromUtf8(data, len));
    }
    return {};
}

void DataSet::storeValue(int column, const QVariant &v)
{
    // Invalid and null values both become a null cell.
    if (!v.isValid() || v.isNull()) {
        m_store.nullCell();
        return;
    }
    char tag = 0;
    QByteArray text;
    // Untyped columns record the QVariant's own type in the tag, so fromCell can give it back. For
    // example, int 200 is stored as "200" with 'i', and 200.5 as "200.5" with 'f'.
    if (m_fields[size_t(column)].kind == FieldKind::Variant) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            tag = 'i';
            text = QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            tag = 'f';
            text = QByteArray::number(v.toDouble(), 'g', 15);
            break;
        default:
            tag = 't';
            text = v.toString().toUtf8();
        }
    } else {
        // These formats match what fromCell and text() read back. Doubles keep 15 significant
        // digits, so 0.1 is stored as "0.1".
        switch (v.typeId()) {
        case QMetaType::QDate:
            text = v.toDate().toString(u"yyyy-MM-dd"_s).toUtf8();
            break;
        case QMetaType::QDateTime:
            text = v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            text = QByteArray::number(v.toDouble(), 'g', 15);
            break;
        case QMetaType::Bool:
            // Stored as "1"/"0", so an Integer column reads a boolean back as 1 or 0.
            text = v.toBool() ? "1" : "0";
            break;
        default:
            text = v.toString().toUtf8();
        }
    }
    m_store.cell(text.constData(), text.size(), tag);
}

bool DataSet::storeRow(const QVariantList &values, RowStore::Ref *ref)
{
    m_store.beginRow();
    // Only stored fields are written. A list shorter than m_realFields gives null cells for the
    // rest.
    for (int c = 0; c < m_realFields; ++c)
        storeValue(c, values.value(c));
    if (m_store.endRow(ref))
        return true;
    m_error = m_store.error();
    return false;
}

bool DataSet::isNull(int row, int column) const
{
    // Out-of-range rows or columns count as null. A calculated column is evaluated to find out.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_realFields)
        return column >= m_realFields && column < fieldCount() ? value(row, column).isNull() : true;
    return m_store.at(m_rows[size_t(row)].at, column).null;
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        return {};
    if (column >= m_realFields) {
        const Calculation &calc = m_calcs[size_t(column - m_realFields)];
        // A calculated field with no function set reads as null.
        return calc ? calc(*this, row) : QVariant();
    }
    const RowStore::Cell cell = m_store.at(m_rows[size_t(row)].at, column);
    return cell.null ? QVariant() : fromCell(column, cell);
}

QVariant DataSet::value(int row, const QString &name) const { return value(row, fieldIndex(name)); }

QVariant DataSet::value(const QString &name) const
{
    const int c = fieldIndex(name);
    // While editing, the buffer is read: for any row during an insert, and only for the edited row
    // during an edit.
    if (isEditing() && c >= 0 && c < m_realFields && (m_state == State::Insert || m_editRow == m_current))
        return m_buffer.value(c);
    return value(m_current, c);
}

QString DataSet::text(int row, int column) const
{
    const QVariant v = value(row, column);
    // Double goes through fmt::general, and dates use the same fixed formats storeValue writes.
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return fmt::general(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    default:
        return v.toString();
    }
}

QString DataSet::text(const QString &name) const
{
    const int c = fieldIndex(name);
    // While editing, the value comes from the buffer, so a typed but unposted entry shows.
    if (isEditing() && c >= 0 && c < m_realFields) {
        const QVariant v = value(name);
        return v.typeId() == QMetaType::Double ? fmt::general(v.toDouble()) : v.toString();
    }
    return text(m_current, c);
}

double DataSet::number(const QString &name) const { return value(name).toDouble(); }

Money DataSet::money(const QString &name) const
{
    // While editing, reads the buffer through value(name) rather than the stored row.
    if (isEditing())
        return Money::fromVariant(value(name));
    return money(m_current, name);
}

Money DataSet::money(int row, const QString &name) const
{
    const int c = fieldIndex(name);
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    if (c >= m_realFields)
        return Money::fromVariant(value(row, c));
    const RowStore::Cell cell = m_store.at(m_rows[size_t(row)].at, c);
    if (cell.null)
        return {};
    // Hands the stored text straight to Money, so no double conversion stands between the cell and
    // the amount.
    return Money::fromVariant(QString::fromUtf8(cell.data, int(cell.size)));
}

int DataSet::find(const QString &name, const QVariant &v) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        return -1;
    const QString wanted = v.toString();
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant cur = value(r, c);
        // A null value matches only null cells, and a null cell never matches a non-null value.
        if (cur.isNull() != v.isNull())
            continue;
        // Numeric cells compare as doubles, so "5" finds 5 and 5.0. Other cells compare by their
        // text() form without case, e.g. a date as "yyyy-MM-dd".
        if (cur.typeId() == QMetaType::Double || cur.typeId() == QMetaType::LongLong) {
            if (cur.toDouble() == v.toDouble())
                return r;
        } else if (text(r, c).compare(wanted, Qt::CaseInsensitive) == 0) {
            return r;
        }
    }
    return -1;
}

bool DataSet::locate(const QString &name, const QVariant &v)
{
    const int r = find(name, v);
    // moveTo can still fail when a pending edit cannot be posted.
    return r >= 0 && moveTo(r);
}

// ---------------------------------------------------------------- navigation

void DataSet::emitScroll()
{
    if (m_controlsDisabled == 0)
        emit afterScroll();
}

void DataSet::enableControls()
{
    // Never goes below zero. It sends nothing itself, so callers emit afterScroll when they want
    // one.
    if (m_controlsDisabled > 0)
        --m_controlsDisabled;
}

void DataSet::setCurrent(int row, bool force)
{
    // force re-announces the same row, for example after a refresh that lands back on it.
    if (row == m_current && !force)
        return;
    m_current = row;
    emitScroll();
}

bool DataSet::moveTo(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // A pending edit is posted before leaving the row; if the post fails, the cursor stays where
    // it is.
    if (isEditing() && !post())
        return false;
    m_eof = m_bof = false;
    setCurrent(row);
    // Only row 0 sets bof. eof is set only by next() trying to go past the end.
    if (row == 0)
        m_bof = true;
    return true;
}

bool DataSet::next()
{
    // At the last row the cursor stays put and eof becomes true.
    if (m_current + 1 >= rowCount() || !moveTo(m_current + 1)) {
        m_eof = true;
        return false;
    }
    m_bof = false;
    return true;
}

bool DataSet::prior()
{
    if (m_current <= 0 || !moveTo(m_current - 1)) {
        m_bof = true;
        return false;
    }
    m_eof = false;
    return true;
}

// ---------------------------------------------------------------- sort

bool DataSet::setSortText(const QString &sortText)
{
    // Kept even while closed, so runOpen applies it after the next load.
    m_sortText = sortText.trimmed();
    if (!isOpen())
        return true;
    emit layoutAboutToChange();
    applySort();
    emit layoutChanged();
    emitScroll();
    return true;
}

void DataSet::applySort()
{
    struct Key { int col; bool desc; };
    std::vector<Key> keys;
    // Each comma-separated part is a field name, optionally followed by ASC or DESC. Unknown names
    // are skipped. For example, "CardCode desc, Mem Name" gives CardCode descending, then "Mem
    // Name" ascending if that field exists.
    for (const QString &part : m_sortText.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ');
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (words.size() > 1 && words.last().compare(u"DESC"_s, Qt::CaseInsensitive) == 0) {
            desc = true;
            words.removeLast();
        } else if (words.size() > 1 && words.last().compare(u"ASC"_s, Qt::CaseInsensitive) == 0) {
            words.removeLast();
        }
        const int c = fieldIndex(words.join(u' '));
        if (c >= 0)
            keys.push_back({c, desc});
    }
    // The current row is remembered by load sequence, because its position changes.
    const quint32 currentSeq = m_current >= 0 ? m_rows[size_t(m_current)].seq : 0;
    // No usable key restores load order.
    if (keys.empty()) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const RowRef &a, const RowRef &b) { return a.seq < b.seq; });
    } else {
        // Sort keys are read once per row, not once per comparison.
        const size_t n = m_rows.size();
        // vals[k][r] holds key k of row r. A calculated field is thus evaluated n times, not once
        // per comparison.
        std::vector<std::vector<QVariant>> vals(keys.size(), std::vector<QVariant>(n));
        for (size_t k = 0; k < keys.size(); ++k)
            for (size_t r = 0; r < n; ++r)
                vals[k][r] = value(int(r), keys[k].col);
        std::vector<quint32> idx(n);
        for (size_t i = 0; i < n; ++i)
            idx[i] = quint32(i);
        auto cmp = [&](const QVariant &a, const QVariant &b) -> int {
            // Nulls sort before every value when ascending. The type of the left value decides how
            // both are compared.
            if (a.isNull() || b.isNull())
                return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
            switch (a.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Double: {
                const double x = a.toDouble(), y = b.toDouble();
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case QMetaType::QDate:
                return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
            case QMetaType::QDateTime:
                return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
            default:
                return a.toString().compare(b.toString(), Qt::CaseInsensitive);
            }
        };
        std::stable_sort(idx.begin(), idx.end(), [&](quint32 x, quint32 y) {
            for (size_t k = 0; k < keys.size(); ++k) {
                int c = cmp(vals[k][x], vals[k][y]);
                if (c != 0)
                    return keys[k].desc ? c > 0 : c < 0;
            }
            // Ties fall back to load order, so equal keys keep the order they were loaded in.
            return m_rows[x].seq < m_rows[y].seq;
        });
        // The sorted indexes are copied into a new deque and swapped in; rows are never moved in
        // place.
        std::deque<RowRef> sorted;
        for (quint32 i : idx)
            sorted.push_back(m_rows[i]);
        m_rows.swap(sorted);
    }
    // Linear scan to find the remembered current row again.
    if (m_current >= 0) {
        for (int r = 0; r < rowCount(); ++r)
            if (m_rows[size_t(r)].seq == currentSeq) {
                m_current = r;
                break;
            }
    }
}

// ---------------------------------------------------------------- master-detail

void DataSet::setMaster(DataSet *master)
{
    // Drops every connection from the old master to this set, not only the two made below.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    if (m_master) {
        // Nothing runs at once; the detail first reruns when the master next scrolls or closes.
        connect(m_master, &DataSet::afterScroll, this, &DataSet::masterScrolled);
        // A closed master also reruns the detail, with its master-filled parameters then null.
        connect(m_master, &DataSet::afterClose, this, &DataSet::masterScrolled);
    }
}

void DataSet::masterScrolled()
{
    // Statements with positional arguments are not rerun when the master moves.
    if (m_sql.isEmpty() || !m_usesNamed)
        return;
    // Parameters come from the master again, not from the last run.
    SqlParams own;
    const QStringList fromMaster = namedParameters(m_sql);
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
        QString k = it.key();
        if (k.startsWith(u':'))
            k.remove(0, 1);
        // Caller values for names the statement uses are dropped, so runOpen fills them from the
        // master again. For example, {":MemId": 7, "Limit": 10} with only :MemId in the statement
        // keeps {"Limit": 10}.
        if (!fromMaster.contains(k, Qt::CaseInsensitive) || !m_master)
            own.insert(it.key(), it.value());
    }
    m_named = own;
    runOpen(m_sql, &m_named, nullptr);
}
