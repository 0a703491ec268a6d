/*
 * Builds and runs single-row INSERT, UPDATE and DELETE statements for a table and key that the
 * caller names, and hands back the stored row through RETURNING *. Table and column names are
 * checked against an identifier pattern before they are pasted into SQL, and values always go as
 * bound arguments. update writes only the columns whose value differs from what was read, skips
 * the key, and adds a condition per written column so the UPDATE matches only while that column
 * still holds the read value. The card-account columns of T_Card are refused by update, and insert
 * accepts them only as zero or empty.
 */
#include "RowWriter.h"

#include "core/Format.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace rows {

namespace {

// Table and column names come from the program, never from input; refuse anything else.
bool isName(const QString &name)
{
    // Compiled once per process; a name must start with a letter or underscore, then letters,
    // digits or underscores only, so "T_Card" passes while "a b" or "1x" fail.
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

// Sets the message only when the caller asked for one, and always returns false so a caller can
// write `return fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool isEmptyValue(const QVariant &v)
{
    // An invalid variant, a null one and an empty QString count as empty; this is what lets NULL
    // and "" compare equal.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool isNumberType(int t)
{
    switch (t) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isDateType(int t) { return t == QMetaType::QDate || t == QMetaType::QDateTime; }

// A condition that holds while the column still has the value read: NULL-safe,
// numbers to the money scale (a double read back as text may differ in the last
// binary digit), date-times not compared (no editor writes them).
QString stillHolds(Database &db, const QString &column, const QVariant &before, SqlArgs &args)
{
    if (isEmptyValue(before)) // a bound empty text can arrive as NULL, and nothing equals NULL
        return u"("_s + column + u" IS NULL OR "_s + db.asText(column) + u" = '')"_s;
    const int t = before.typeId();
    // A date-time gives no condition, so that column is written without a check; every other value
    // is bound into args in the same order its "?" appears.
    if (t == QMetaType::QDateTime)
        return {};
    args << before;
    // With before = 12.3 the condition still holds for a stored 12.30000000001, so a value that
    // lost its last binary digit on the way back still matches.
    if (t == QMetaType::Double || t == QMetaType::Float)
        return u"ABS("_s + column + u" - ?) < 0.00005"_s;
    return column + u" = ?"_s;
}

} // namespace

// An empty table or key fails, since the pattern needs at least one character.
bool Target::isValid() const { return isName(table) && isName(key); }

bool isAccountColumn(const QString &table, const QString &column)
{
    // Only T_Card, compared without case, so "t_card" with "money" counts too.
    if (table.compare(u"T_Card"_s, Qt::CaseInsensitive) != 0)
        return false;
    for (const char16_t *c : {u"Money", u"Cent", u"CashMoney", u"time"})
        if (column.compare(QStringView(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // NULL against "" is equal, while NULL against 0 is not, because 0 is a valid non-null number.
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) && isEmptyValue(b);
    const int ta = a.typeId(), tb = b.typeId();
    // A date-time on either side compares as date-times; otherwise both sides go through
    // fmt::toDate and compare by day.
    if (isDateType(ta) || isDateType(tb)) {
        if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime)
            return fmt::toDateTime(a) == fmt::toDateTime(b);
        return fmt::toDate(a) == fmt::toDate(b);
    }
    // If either side is numeric and both convert, 1.00001 equals 1; when one side does not
    // convert, such as "abc", the code falls through to the text compare.
    if (isNumberType(ta) || isNumberType(tb)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB)
            return std::abs(x - y) < 0.00005;
    }
    return a.toString() == b.toString();
}

bool insert(Database &db, const Target &t, const QList<QPair<QString, QVariant>> &values, QVariantMap *stored,
            QString *error)
{
    if (!t.isValid())
        return fail(error, u"没有指定要写入的表和主键"_s);
    QStringList names, marks;
    SqlArgs args;
    for (const auto &[column, value] : values) {
        if (!isName(column))
            return fail(error, u"无效的列名 "_s + column);
        // A zero or empty account value is accepted but then left out of the column list, so the
        // database default fills the column.
        if (isAccountColumn(t.table, column) && !isEmptyValue(value) && !sameValue(value, 0))
            return fail(error, AccountColumnRefused);
        if (isAccountColumn(t.table, column))
            continue; // a new card starts at zero; the card account opens its balance
        names << column;
        marks << u"?"_s;
        args << value;
    }
    // With no columns left (for example only T_Card.Money = 0 was given), DEFAULT VALUES still
    // creates the row.
    const QString sql = names.isEmpty()
        ? QString(u"INSERT INTO "_s + t.table + u" DEFAULT VALUES RETURNING *"_s)
        : QString(u"INSERT INTO "_s + t.table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s)
                  + u") RETURNING *"_s);
    QVariantMap row;
    if (!db.fetchRecord(sql, args, &row, error))
        return false;
    if (stored)
        *stored = std::move(row);
    return true;
}

bool update(Database &db, const Target &t, const QVariant &key, const QList<Change> &changes, QVariantMap *stored,
            QString *error)
{
    // Cleared first, so a refused update, a failed update, or one with nothing to write leaves
    // *stored empty.
    if (stored)
        stored->clear();
    if (!t.isValid())
        return fail(error, u"没有指定要写入的表和主键"_s);
    QStringList sets, guards;
    SqlArgs setArgs, guardArgs;
    for (const Change &c : changes) {
        if (!isName(c.column))
            return fail(error, u"无效的列名 "_s + c.column);
        // Unchanged columns are skipped before the account check, so an unchanged account column
        // passes while a changed one is refused.
        if (c.column.compare(t.key, Qt::CaseInsensitive) == 0 || sameValue(c.before, c.after))
            continue;
        if (isAccountColumn(t.table, c.column))
            return fail(error, AccountColumnRefused);
        sets << c.column + u" = ?"_s;
        setArgs << c.after;
        const QString g = stillHolds(db, c.column, c.before, guardArgs);
        if (!g.isEmpty())
            guards << g;
    }
    // Nothing differs: success without any query.
    if (sets.isEmpty())
        return true;
    // Arguments follow the placeholders: SET values, then the key, then the guard values; two
    // changes give [after1, after2, key, before1, before2].
    SqlArgs args = setArgs;
    args << key;
    args += guardArgs;
    QString sql = u"UPDATE "_s + t.table + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s + t.key + u" = ?"_s;
    if (!guards.isEmpty())
        sql += u" AND "_s + guards.join(u" AND "_s);
    sql += u" RETURNING *"_s;
    QVariantMap row;
    if (!db.fetchRecord(sql, args, &row, error))
        return false;
    // No row returned means the key matched nothing or a guard no longer held.
    if (row.isEmpty())
        return fail(error, ChangedMeanwhile);
    if (stored)
        *stored = std::move(row);
    return true;
}

bool remove(Database &db, const Target &t, const QVariant &key, QString *error)
{
    if (!t.isValid())
        return fail(error, u"没有指定要写入的表和主键"_s);
    return db.exec(u"DELETE FROM "_s + t.table + u" WHERE "_s + t.key + u" = ?"_s, SqlArgs{key}, error);
}

} // namespace rows
