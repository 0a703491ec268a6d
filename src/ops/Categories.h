#pragma once
#include "OpResult.h"

#include <QList>
#include <QString>

// Category codes carry their place in the hierarchy: two digits per level, at
// most six levels, the parent being the code without its last two digits. A
// category with everything below it is the prefix match like '{code}%'.

// Level of a code under a pattern of level widths: CodeLevel("222222", "0101") == 2.
// Empty pattern or code, or a length the pattern does not reach exactly: -1.
int CodeLevel(const QString &pattern, const QString &code);

// The number's decimal text, with a leading "0" when its length is odd: 105+1 → "0106".
QString PadCode(qint64 number);

// The two category tables by their proper spelling; callers spell them in any
// letter case. Anything else gives an empty text: the name goes into SQL as an
// identifier, so it is never taken on trust.
QString CategoryTableName(const QString &tableName);

// A code the trees can show: digits only, even length, one to six levels.
bool IsValidCategoryCode(const QString &code);

struct CategoryRow
{
    QString code; // trimmed
    QString name; // trimmed
};

// Rows of a category table in code order (trimmed). False with the server's text on failure.
bool ReadCategoryRows(Database &db, const QString &tableName, QList<CategoryRow> *rows, QString *error = nullptr);

// The code a new category gets, or a refusal with the message to show.
struct CodeProposal
{
    bool ok = false;
    QString code;
    QString message; // why not, when !ok
    bool firstCode = false; // the table was empty
};

// Proposes the code of a new child (asChild) or sibling of baseCode ("" or "0" = the root):
// "01" in an empty table; the first child of C is C01; otherwise the largest
// existing sibling plus one. Refused when the parent already holds 99 children,
// when a child would go below the sixth level, or when the table name is not a
// category table.
CodeProposal ProposeCode(Database &db, const QString &tableName, const QString &baseCode, bool asChild);

// Moving members or goods to another category. A category is named by its code
// (two digits per level), which is what T_Card.Category and T_Goods.GoodsType hold.
namespace categories {

enum class Items { Members, Goods };

// Moves every member (by UserID) or goods item (by GoodsID) to the category, all
// or none, in one transaction. The code is trimmed and must name a category of
// the matching table. No items: nothing to do, and that is a success.
OpResult moveItems(Database &db, Items items, const QList<qint64> &ids, const QString &code);

// The category tree's own writes. The table is one of the two category tables
// (any letter case); codes and names are trimmed.
//
// Adds a category: the code must be digits, of even length and at most six
// levels, not taken, and its parent (the code without its last two digits) must
// exist unless it is a first-level code. The checks and the insert are one unit,
// so two workstations cannot both add one code.
OpResult addCategory(Database &db, const QString &table, const QString &code, const QString &name);
// Renames the category with this code; refused when it no longer exists.
OpResult renameCategory(Database &db, const QString &table, const QString &code, const QString &name);
// Whether any category lies below this code (another workstation may have added
// one since the tree was read). Sets *error and returns false on a failure.
bool hasChildren(Database &db, const QString &table, const QString &code, QString *error);
// Deletes the category with this code; refused while anything lies below it.
OpResult removeCategory(Database &db, const QString &table, const QString &code);

// The refusals the tree window shows as they are.
QString childrenRefusal();

} // namespace categories
