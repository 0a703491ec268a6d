/*
 * Works with hierarchical category codes and the two category tables. The helpers measure a code's
 * level, pad numbers to even length, restrict table names to the two known spellings and validate
 * codes. Every SQL statement here takes its table name from CategoryTableName, so only those two
 * identifiers reach the query text. ProposeCode and ReadCategoryRows read the tables. The writes
 * in categories, except hasChildren, run through onCategory, which fixes the table's spelling,
 * trims the code and wraps the work in a transaction.
 */
#include "Categories.h"

#include <QSqlQuery>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Six levels of two digits each.
const QString kPattern = u"222222"_s;
// Six levels times two digits.
constexpr int kMaxCodeLength = 12;

// Only ASCII 0–9 count. An empty string passes.
bool allDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// The loop adds up the level widths until the sum equals the code's length. For "0101" under
// "222222": the sum is 2 after index 0 and 4 after index 1, so the result is 2. A 3-character code
// is never hit exactly, so the result is -1.
int CodeLevel(const QString &pattern, const QString &code)
{
    if (pattern.isEmpty() || code.isEmpty())
        return -1;
    int sum = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const int width = pattern.at(i).digitValue();
        if (width < 0)
            return -1;
        sum += width;
        if (sum == code.size())
            return i + 1;
    }
    return -1;
}

// 106 gives "106", which becomes "0106". 12 stays "12".
QString PadCode(qint64 number)
{
    QString text = QString::number(number);
    if (text.size() % 2 != 0)
        text.prepend(u'0');
    return text;
}

QString CategoryTableName(const QString &tableName)
{
    const QString t = tableName.trimmed();
    // The canonical spelling is returned, not the caller's, so SQL always sees one of these two
    // names.
    for (const QString &known : {u"Mem_Category"_s, u"Goods_Category"_s})
        if (t.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    return {};
}

bool IsValidCategoryCode(const QString &code)
{
    // CodeLevel rejects odd and overlong lengths; allDigits rejects anything but digits.
    return CodeLevel(kPattern, code) >= 1 && allDigits(code);
}

bool ReadCategoryRows(Database &db, const QString &tableName, QList<CategoryRow> *rows, QString *error)
{
    rows->clear();
    const QString table = CategoryTableName(tableName);
    if (table.isEmpty()) {
        if (error)
            *error = u"不是分类表: "_s + tableName;
        return false;
    }
    QSqlQuery q(db.handle());
    // The table name was checked against the two category tables above.
    if (!db.query(q, u"select code, name from "_s + table + u" order by code"_s, SqlArgs{}, error))
        return false;
    while (q.next())
        rows->append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    // Trimmed codes in plain text order, whatever the server's collation: a
    // parent then always comes before its children.
    std::stable_sort(rows->begin(), rows->end(),
                     [](const CategoryRow &a, const CategoryRow &b) { return a.code < b.code; });
    // stable_sort keeps the server's order for equal codes.
    return true;
}

CodeProposal ProposeCode(Database &db, const QString &tableName, const QString &baseCode, bool asChild)
{
    CodeProposal result;
    const QString table = CategoryTableName(tableName);
    if (table.isEmpty()) {
        result.message = u"不是分类表: "_s + tableName;
        return result;
    }
    // An empty base is treated as the root, "0".
    QString base = baseCode.trimmed();
    if (base.isEmpty())
        base = u"0"_s;
    const bool atRoot = base == u"0"_s;

    QString error;
    bool ok = false;
    const QVariant count = db.scalar(u"select count(*) from "_s + table, SqlArgs{}, &ok, &error);
    if (!ok) {
        result.message = u"数据库操作失败:\n"_s + error;
        return result;
    }
    // An empty table gives "01" whatever baseCode and asChild say. The base is not validated in
    // this case.
    if (count.toLongLong() == 0) {
        result.ok = true;
        result.firstCode = true;
        result.code = u"01"_s;
        return result;
    }

    if (!atRoot && !IsValidCategoryCode(base)) {
        result.message = u"编码规则出错!"_s;
        return result;
    }
    // Only a child is refused at full depth. A sibling of a 12-digit code is still proposed.
    if (!atRoot && asChild && base.size() >= kMaxCodeLength) {
        result.message = u"分类最多六级,不能再新增下级分类!"_s;
        return result;
    }

    // The new code is one more than the largest code among its future siblings.
    const QString parent = atRoot ? QString() : (asChild ? base : base.left(base.size() - 2));
    // For base "0103": as a child the parent is "0103" and the width is 6; as a sibling the parent
    // is "01" and the width is 4.
    const int width = int(parent.size()) + 2;
    QSqlQuery q(db.handle());
    // LIKE also returns deeper descendants, and the root reads every row. The loop below keeps
    // only codes of exactly this width.
    const bool read = parent.isEmpty()
                          ? db.query(q, u"select code from "_s + table, SqlArgs{}, &error)
                          : db.query(q, u"select code from "_s + table + u" where code like ?"_s,
                                     SqlArgs{QString(parent + u'%')}, &error);
    if (!read) {
        result.message = u"数据库操作失败:\n"_s + error;
        return result;
    }
    int largest = 0;
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        // Children "010301" and "010307" give largest = 7, so "010308" is proposed. Gaps are never
        // reused.
        if (code.size() == width && code.startsWith(parent) && allDigits(code))
            largest = std::max(largest, int(QStringView(code).right(2).toInt()));
    }
    if (largest >= 99) {
        result.message = parent.isEmpty()
                             ? u"一级分类已有99个,编码已用完,不能再新增!"_s
                             : QString(u"分类"_s + parent + u"下已有99个下级分类,编码已用完,不能再新增!"_s);
        return result;
    }
    result.ok = true;
    result.code = parent + QString::number(largest + 1).rightJustified(2, u'0');
    return result;
}


namespace categories {

// The code must exist in the matching category table, checked in the same transaction as the
// updates. With no ids, only that check runs.
OpResult moveItems(Database &db, Items items, const QList<qint64> &ids, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return OpResult::fail(u"类别名称不能为空!"_s);
    const bool members = items == Items::Members;
    const QString categoryTable = members ? u"Mem_Category"_s : u"Goods_Category"_s;
    const QString update = members ? u"update T_Card set Category = ? where UserID = ?"_s
                                   : u"update T_Goods set GoodsType = ? where GoodsID = ?"_s;
    return ops::inTransaction(db, [&]() -> OpResult {
        // Items put under a code that names no category would drop out of every tree.
        QString e;
        bool ok = false;
        const qint64 found =
            db.scalar(u"select count(*) from "_s + categoryTable + u" where code = ?"_s, SqlArgs{c}, &ok, &e)
                .toLongLong();
        if (!ok)
            return ops::dbFailure(e);
        if (found == 0)
            return OpResult::fail(u"没有编码为 "_s + c + u" 的类别!"_s);
        // The first failing update ends the transaction with its error. An id that matches no row
        // is not reported.
        for (qint64 id : ids)
            if (!db.exec(update, SqlArgs{c, id}, &e))
                return ops::dbFailure(e);
        return OpResult::done();
    });
}

namespace {

// Whether a row with this code exists; false (with the server's text) when the read failed.
bool codeExists(Database &db, const QString &table, const QString &code, bool *exists, QString *error)
{
    bool ok = false;
    const QVariant n = db.scalar(u"select count(*) from "_s + table + u" where code = ?"_s, SqlArgs{code}, &ok, error);
    *exists = ok && n.toLongLong() > 0;
    return ok;
}

// Runs work with the table's proper name and the trimmed code, as one unit.
OpResult onCategory(Database &db, const QString &tableName, const QString &code,
                    const std::function<OpResult(const QString &table, const QString &code)> &work)
{
    // An unknown table name is refused before any transaction starts.
    const QString t = CategoryTableName(tableName);
    if (t.isEmpty())
        return OpResult::fail(u"不是分类表: "_s + tableName);
    const QString c = code.trimmed();
    return ops::inTransaction(db, [&] { return work(t, c); });
}

} // namespace

QString childrenRefusal() { return u"不能删除有子目录的目录，请先删除子目录！"_s; }

OpResult addCategory(Database &db, const QString &tableName, const QString &code, const QString &name)
{
    return onCategory(db, tableName, code, [&](const QString &t, const QString &c) -> OpResult {
        if (!allDigits(c))
            return OpResult::fail(u"编码必须是数字!"_s);
        // Longer than six levels would be stored but never shown.
        if (c.size() % 2 != 0 || c.size() > kMaxCodeLength)
            return OpResult::fail(u"编码规则出错!"_s);
        QString e;
        bool taken = false;
        if (!codeExists(db, t, c, &taken, &e))
            return ops::dbFailure(e);
        if (taken)
            return OpResult::fail(u"编码重复!,不能保存!"_s);
        // Only a first-level code hangs under the root; an empty code has no parent.
        if (c.size() != 2) {
            bool parent = false;
            if (!codeExists(db, t, c.left(c.size() - 2), &parent, &e))
                return ops::dbFailure(e);
            if (!parent)
                return OpResult::fail(u"编码错误,父节点不存在!"_s);
        }
        if (!db.exec(u"insert into "_s + t + u" (code, name) values (?, ?)"_s, SqlArgs{c, name.trimmed()}, &e))
            return ops::dbFailure(e);
        return OpResult::done();
    });
}

OpResult renameCategory(Database &db, const QString &tableName, const QString &code, const QString &name)
{
    return onCategory(db, tableName, code, [&](const QString &t, const QString &c) -> OpResult {
        QString e;
        bool exists = false;
        if (!codeExists(db, t, c, &exists, &e))
            return ops::dbFailure(e);
        if (!exists)
            return OpResult::fail(u"您选择的节点不存在,请点击取消按钮再重新选择一个节点进行编辑!"_s);
        if (!db.exec(u"update "_s + t + u" set name = ? where code = ?"_s, SqlArgs{name.trimmed(), c}, &e))
            return ops::dbFailure(e);
        return OpResult::done();
    });
}

// Gives false both for "no children" and for a failed read. Only *error tells them apart, so a
// caller passing null cannot see failures.
bool hasChildren(Database &db, const QString &tableName, const QString &code, QString *error)
{
    const QString t = CategoryTableName(tableName);
    const QString c = code.trimmed();
    if (t.isEmpty() || c.isEmpty())
        return false;
    QSqlQuery q(db.handle());
    if (!db.query(q, u"select code from "_s + t + u" where code like ?"_s, SqlArgs{QString(c + u'%')}, error))
        return false;
    while (q.next()) {
        const QString other = q.value(0).toString().trimmed();
        // LIKE also returns the code itself; the length test leaves it out. Rows with codes the
        // trees cannot show are ignored.
        if (other.size() > c.size() && other.startsWith(c) && IsValidCategoryCode(other))
            return true;
    }
    return false;
}

OpResult removeCategory(Database &db, const QString &tableName, const QString &code)
{
    return onCategory(db, tableName, code, [&](const QString &t, const QString &c) -> OpResult {
        QString e;
        const bool below = hasChildren(db, t, c, &e);
        // This step assumes a failed read leaves e non-empty.
        if (!e.isEmpty())
            return ops::dbFailure(e);
        if (below)
            return OpResult::fail(childrenRefusal());
        // Deleting a code that matches no row still succeeds.
        if (!db.exec(u"delete from "_s + t + u" where code = ?"_s, SqlArgs{c}, &e))
            return ops::dbFailure(e);
        return OpResult::done();
    });
}

} // namespace categories
