/*
 * Implements DataSet's edit buffer and its write path. append or edit fills m_buffer with a blank
 * row or a copy of the current row, and setValue changes the buffer, starting an edit if needed.
 * post then either writes at once through the rows:: functions or, with cached updates on, stores
 * the row locally marked Inserted or Modified. In cached mode, first-read values are kept in
 * m_originals by row seq and deleted keys in m_pendingDeletes. applyUpdates writes all of it
 * inside one Transaction and marks the rows Clean only after the commit. The table's column list
 * is read once and cached in m_tableCols.
 */
#include "DataSet.h"

#include "RowWriter.h"

#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

// Editing: the edit buffer, writing through the row writer, and cached updates.

// ---------------------------------------------------------------- editing

QVariantList DataSet::rowValues(int row) const
{
    QVariantList l;
    // Only the first m_realFields fields are copied; later columns are never part of the buffer.
    l.reserve(m_realFields);
    for (int c = 0; c < m_realFields; ++c)
        l << value(row, c);
    return l;
}

void DataSet::append()
{
    if (isEditing())
        post();
    m_buffer = QVariantList();
    for (int c = 0; c < m_realFields; ++c)
        m_buffer << QVariant();
    m_changed.assign(size_t(m_realFields), false);
    m_editRow = -1;
    m_state = State::Insert;
}

bool DataSet::edit()
{
    // An edit already in progress is kept as it is, so values already set are not overwritten by a
    // fresh read.
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_current < 0)
        return false;
    m_buffer = rowValues(m_current);
    m_changed.assign(size_t(m_realFields), false);
    m_editRow = m_current;
    m_state = State::Edit;
    return true;
}

void DataSet::setValue(const QString &name, const QVariant &v)
{
    const int c = fieldIndex(name);
    // Names that are unknown, or that belong to fields past the real ones, are ignored without an
    // error.
    if (c < 0 || c >= m_realFields)
        return;
    // Setting a value starts an edit of the current row; with no current row the value is dropped.
    if (!isEditing() && !edit())
        return;
    m_buffer[c] = v;
    m_changed[size_t(c)] = true;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_changed.clear();
    m_editRow = -1;
    m_state = State::Browse;
}

bool DataSet::tableColumns(QStringList *cols)
{
    if (m_table.isEmpty() || m_key.isEmpty()) {
        m_error = u"没有指定要写入的表和主键"_s;
        return false;
    }
    // The WHERE 1=0 query returns no rows, but its record still gives the column names; they are
    // read once and reused.
    if (m_tableCols.isEmpty()) {
        if (!m_db)
            return false;
        QSqlQuery q;
        if (!m_db->query(q, u"SELECT * FROM "_s + m_table + u" WHERE 1=0"_s, SqlParams{}, &m_error))
            return false;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            m_tableCols << r.fieldName(i);
    }
    *cols = m_tableCols;
    // A table whose record has no columns counts as failure.
    return !cols->isEmpty();
}

void DataSet::takeStored(const QVariantMap &stored, QVariantList &values) const
{
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const int c = fieldIndex(it.key());
        // Values the database reports as stored (for example a generated key) replace the row's
        // values by field name; names outside the real fields are skipped.
        if (c >= 0 && c < m_realFields)
            values[c] = it.value();
    }
}

bool DataSet::writeInsert(QVariantList &values, QString *error)
{
    QStringList cols;
    if (!tableColumns(&cols)) {
        *error = m_error;
        return false;
    }
    QList<QPair<QString, QVariant>> named;
    for (int c = 0; c < m_realFields; ++c) {
        const QString &n = m_fields[size_t(c)].name;
        if (!cols.contains(n, Qt::CaseInsensitive))
            continue;
        const QVariant &v = values[c];
        // A null key is left out so the database can supply one. For example, after append and
        // setValue("name", "x"), only name is sent.
        if (!v.isValid() || (v.isNull() && n.compare(m_key, Qt::CaseInsensitive) == 0))
            continue;
        named.append({n, v});
    }
    QVariantMap stored;
    if (!rows::insert(*m_db, {m_table, m_key}, named, &stored, error))
        return false;
    takeStored(stored, values);
    return true;
}

bool DataSet::writeUpdate(const QVariantList &oldValues, QVariantList &values, QString *error)
{
    QStringList cols;
    if (!tableColumns(&cols)) {
        *error = m_error;
        return false;
    }
    const int ki = fieldIndex(m_key);
    if (ki < 0 || ki >= m_realFields) {
        *error = u"无法确定记录的主键"_s;
        return false;
    }
    // Only what differs from the row as read is written, guarded by what was read.
    QList<rows::Change> changes;
    for (int c = 0; c < m_realFields; ++c) {
        const QString &n = m_fields[size_t(c)].name;
        if (c == ki || !cols.contains(n, Qt::CaseInsensitive) || rows::sameValue(oldValues[c], values[c]))
            continue;
        changes.append({n, oldValues[c], values[c]});
    }
    // With nothing different, nothing is written and the post still succeeds.
    if (changes.isEmpty())
        return true;
    QVariantMap stored;
    if (!rows::update(*m_db, {m_table, m_key}, oldValues[ki], changes, &stored, error))
        return false;
    takeStored(stored, values);
    return true;
}

bool DataSet::writeDelete(const QVariant &key, QString *error)
{
    return rows::remove(*m_db, {m_table, m_key}, key, error);
}

bool DataSet::post()
{
    if (!isEditing())
        return true;
    // Writes work on a copy, so a failed write leaves m_buffer and the Insert or Edit state in
    // place for another post.
    QVariantList values = m_buffer;
    if (m_state == State::Insert) {
        if (!m_cached) {
            if (!writeInsert(values, &m_error))
                return false;
        }
        RowStore::Ref at;
        if (!storeRow(values, &at))
            return false;
        // Signalled before push_back, so beginInsertRows sees the old count and the new row's
        // index equals it.
        emit rowAboutToBeInserted(rowCount());
        // m_nextSeq gives each row its own seq, which keys m_originals.
        m_rows.push_back({at, m_nextSeq++, quint8(m_cached ? Inserted : Clean)});
        m_state = State::Browse;
        m_buffer.clear();
        const int row = rowCount() - 1;
        emit rowInserted(row);
        m_eof = m_bof = false;
        setCurrent(row, true);
    } else {
        const int row = m_editRow;
        // rowValues(row) still reads the old stored row here, because ref.at is replaced only
        // further down.
        if (!m_cached && !writeUpdate(rowValues(row), values, &m_error))
            return false;
        RowStore::Ref at;
        if (!storeRow(values, &at))
            return false;
        RowRef &ref = m_rows[size_t(row)];
        // The original is saved only on a clean row's first edit and before ref.at changes, so it
        // holds the values as read even after several edits.
        if (m_cached && ref.status == Clean)
            m_originals[ref.seq] = rowValues(row);
        ref.at = at;
        // An Inserted row stays Inserted, so applyUpdates still writes it as an insert.
        if (m_cached && ref.status == Clean)
            ref.status = Modified;
        m_state = State::Browse;
        m_buffer.clear();
        m_editRow = -1;
        emit rowChanged(row);
    }
    emit afterPost();
    return true;
}

bool DataSet::remove()
{
    // A new row not yet posted is simply discarded.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    cancel();
    const int row = m_current;
    if (row < 0)
        return false;
    const RowRef ref = m_rows[size_t(row)];
    // An Inserted row was never written, so there is nothing to delete in the database.
    if (ref.status != Inserted) {
        QStringList cols;
        if (!tableColumns(&cols) || fieldIndex(m_key) < 0) {
            if (m_error.isEmpty())
                m_error = u"无法确定记录的主键"_s;
            return false;
        }
        const QVariant key = value(row, m_key);
        if (m_cached)
            m_pendingDeletes << key;
        else if (!writeDelete(key, &m_error))
            return false;
    }
    emit rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    emit rowRemoved(row);
    if (m_rows.empty()) {
        m_current = -1;
        m_eof = m_bof = true;
    } else {
        // The current row keeps its index, or moves to the new last row when the last one was
        // removed.
        m_current = std::min(row, rowCount() - 1);
    }
    emitScroll();
    return true;
}

void DataSet::setCachedUpdates(bool on) { m_cached = on; }

bool DataSet::hasPendingUpdates() const
{
    if (!m_pendingDeletes.isEmpty())
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(), [](const RowRef &r) { return r.status != Clean; });
}

bool DataSet::applyUpdates()
{
    // An unfinished edit is posted first; if that fails, nothing is written.
    if (isEditing() && !post())
        return false;
    if (!hasPendingUpdates())
        return true;
    QStringList cols;
    if (!tableColumns(&cols))
        return false;
    // Inside the caller's transaction this is a savepoint: a failure here fails the caller's work too.
    Transaction tx(*m_db);
    if (!tx.isActive()) {
        m_error = m_db->lastError();
        return false;
    }
    // Deletes go first, then inserts and updates in row order.
    for (const QVariant &key : std::as_const(m_pendingDeletes))
        if (!writeDelete(key, &m_error))
            return false;
    std::vector<std::pair<int, QVariantList>> stored;
    // An early return drops tx, whose destructor rolls back; statuses and pending deletes stay as
    // they were, so applyUpdates can run again.
    for (int r = 0; r < rowCount(); ++r) {
        const RowRef &ref = m_rows[size_t(r)];
        if (ref.status == Clean)
            continue;
        QVariantList values = rowValues(r);
        if (ref.status == Inserted) {
            if (!writeInsert(values, &m_error))
                return false;
        } else {
            const auto original = m_originals.find(ref.seq);
            if (original != m_originals.end() && !writeUpdate(original->second, values, &m_error))
                return false;
        }
        // The values after the write, including stored ones such as keys, are applied only once
        // the commit succeeds.
        stored.emplace_back(r, values);
    }
    if (!tx.commit()) {
        m_error = m_db->lastError();
        return false;
    }
    // Written: nothing may be written twice, even when a row cannot be kept as
    // stored (out of memory); that row then shows what it showed before.
    bool kept = true;
    for (auto &[r, values] : stored) {
        RowStore::Ref at;
        if (storeRow(values, &at))
            m_rows[size_t(r)].at = at;
        else
            kept = false;
        m_rows[size_t(r)].status = Clean;
        m_originals.erase(m_rows[size_t(r)].seq);
        emit rowChanged(r);
    }
    m_pendingDeletes.clear();
    return kept;
}

void DataSet::cancelUpdates()
{
    cancel();
    // Cached changes are undone only by reading the rows again through refresh, which runs only
    // when the data set has SQL.
    if (!m_sql.isEmpty())
        refresh();
}

