/*
 * Reads and writes operators (Admin rows), roles (T_Part rows) and their lists of rights:
 * T_UserAuthority per operator, T_PartAuthority per role, with T_System as the catalogue of
 * rights. Each write runs as one unit through ops::inTransaction and reports through OpResult.
 * Within that unit it first reads the row it changes, so a row deleted meanwhile fails with a
 * message. Rights are edited by laying the editor's TreeState list, position by position, over
 * rows read in Code, ID order, then writing Tag and Authority back one row at a time. A new
 * operator copies its role's rights rows, while a new role builds its rows from the catalogue.
 */
#include "Operators.h"

#include "Passwords.h"

using namespace Qt::StringLiterals;
using ops::dbFailure;
using ops::inTransaction;

namespace operators {

// Pads an odd count of digits with a leading zero, so the number compares with the Code text of a
// rights row: 101 gives "0101", 12 stays "12".
QString codeText(qint64 number)
{
    const QString digits = QString::number(number);
    return digits.size() % 2 ? u"0"_s + digits : digits;
}

// Entry i of the tree is paired with row i, and only while both lists have an entry; a pair whose
// codes differ is left as read. Cleared forces the authority off and Ticked forces it on; any
// other tag keeps the stored authority.
void applyTree(QList<RightRow> &rows, const QList<TreeState> &tree)
{
    for (qsizetype i = 0; i < rows.size() && i < tree.size(); ++i) {
        RightRow &row = rows[i];
        if (codeText(tree[i].code) != row.code)
            continue;
        row.tag = tree[i].tag;
        if (row.tag == Cleared)
            row.authority = false;
        else if (row.tag == Ticked)
            row.authority = true;
    }
}

namespace {

// The statement must select the key, function name, code, tag and authority in that order. Texts
// are trimmed, and any nonzero authority counts as granted. The list is emptied first, so a failed
// query leaves it empty.
OpResult readRights(Database &db, const QString &sql, const SqlArgs &args, QList<RightRow> *rows)
{
    rows->clear();
    QSqlQuery q;
    QString e;
    if (!db.query(q, sql, args, &e))
        return dbFailure(e);
    while (q.next())
        rows->append(RightRow{q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                              q.value(2).toString().trimmed(), q.value(3).toInt(), q.value(4).toInt() != 0});
    return OpResult::done();
}

// Whether another row of the table carries this name (trimmed, without regard to case).
OpResult nameTaken(Database &db, const QString &table, const QString &nameColumn, const QString &keyColumn,
                   const QString &name, qint64 exceptKey, bool *taken)
{
    // The stored name is trimmed and lowered but the given one only lowered, so callers pass it
    // trimmed. exceptKey keeps the row being renamed from matching itself. A failure is recognised
    // by a non-empty error text, because the result of scalar is not checked.
    bool found = false;
    QString e;
    db.scalar(u"SELECT 1 FROM "_s + table + u" WHERE lower(trim("_s + nameColumn + u")) = lower(?) AND "_s +
                  keyColumn + u" <> ?"_s,
              SqlArgs{name, exceptKey}, &found, &e);
    if (!e.isEmpty())
        return dbFailure(e);
    *taken = found;
    return OpResult::done();
}

// One UPDATE per row, stopping at the first failure; the enclosing transaction then undoes the
// rows already written.
OpResult writeRows(Database &db, const QString &table, const QString &keyColumn, const QList<RightRow> &rows)
{
    for (const RightRow &r : rows) {
        QString e;
        if (!db.exec(u"UPDATE "_s + table + u" SET Tag = ?, Authority = ? WHERE "_s + keyColumn + u" = ?"_s,
                     SqlArgs{r.tag, r.authority ? 1 : 0, r.id}, &e))
            return dbFailure(e);
    }
    return OpResult::done();
}

} // namespace

// Ordered by Code, then key, the same order as readCatalogue and the role's rights, so applyTree's
// positions line up.
OpResult readOperatorRights(Database &db, const QString &userName, QList<RightRow> *rows)
{
    return readRights(db,
                      u"SELECT UserAuthorityID, FunctionName, Code, Tag, Authority FROM T_UserAuthority "
                      u"WHERE UserName = ? ORDER BY Code, UserAuthorityID"_s,
                      SqlArgs{userName}, rows);
}

OpResult readRoleRights(Database &db, const QString &roleName, QList<RightRow> *rows)
{
    return readRights(db,
                      u"SELECT ID, FunctionName, Code, Tag, Authority FROM T_PartAuthority "
                      u"WHERE PartName = ? ORDER BY Code, ID"_s,
                      SqlArgs{roleName}, rows);
}

// Catalogue rows carry tag 1 and no authority until a tree is applied to them.
OpResult readCatalogue(Database &db, QList<RightRow> *rows)
{
    if (OpResult r = readRights(db, u"SELECT ID, FunctionName, Code, 1, 0 FROM T_System ORDER BY Code, ID"_s,
                                SqlArgs{}, rows);
        !r)
        return r;
    return OpResult::done();
}

OpResult readOperator(Database &db, qint64 userId, Operator *op)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"SELECT UserID, UserName, PartName, Remark, Permit, IsUser FROM Admin WHERE UserID = ?"_s,
                     SqlArgs{userId}, &row, &e))
        return dbFailure(e);
    // An empty row means the operator was deleted meanwhile; the operations use this as their
    // check that the row is still there.
    if (row.isEmpty())
        return OpResult::fail(u"该操作员已不存在"_s);
    *op = Operator{row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toString(), row[4].toInt(),
                   row[5].toInt() != 0};
    return OpResult::done();
}

OpResult addOperator(Database &db, const QString &name, const QString &password, const QString &role,
                     const QString &remark, qint64 *newId)
{
    // Name and role are trimmed and checked before the password is hashed. The hash is made once,
    // outside the transaction, so a run of the work that is repeated after a conflict reuses it.
    const QString user = name.trimmed();
    const QString part = role.trimmed();
    if (user.isEmpty())
        return OpResult::fail(NameEmpty);
    if (part.isEmpty())
        return OpResult::fail(RoleMissing);
    QString stored;
    if (OpResult r = passwords::hash(password, &stored); !r)
        return r;
    return inTransaction(db, [&]() -> OpResult {
        bool taken = false;
        // The name check and the insert run in the same transaction, with -1 as the excepted key.
        if (OpResult r = nameTaken(db, u"Admin"_s, u"UserName"_s, u"UserID"_s, user, -1, &taken); !r)
            return r;
        if (taken)
            return OpResult::fail(NameTaken);
        QVariantList row;
        QString e;
        // Permit is 1 only when the trimmed role equals OrdinaryRole exactly, with case counted.
        if (!db.fetchRow(u"INSERT INTO Admin (UserName, Password, PartName, Remark, Permit) VALUES (?, ?, ?, ?, ?) "
                         u"RETURNING UserID"_s,
                         SqlArgs{user, stored, part, remark, part == OrdinaryRole ? 1 : 0}, &row, &e))
            return dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(u"添加操作员失败"_s);
        if (newId)
            *newId = row[0].toLongLong();
        // The role's template in catalogue order: the n-th row becomes right n.
        if (!db.exec(u"INSERT INTO T_UserAuthority (UserName, FunctionName, Authority, Tag, Code) "
                     u"SELECT ?, FunctionName, Authority, Tag, Code FROM T_PartAuthority WHERE PartName = ? "
                     u"ORDER BY Code, ID"_s,
                     SqlArgs{user, part}, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

OpResult updateOperator(Database &db, qint64 userId, const QString &newPassword, const QString &remark,
                        const QList<TreeState> &tree)
{
    // The operator with SuperUserId is refused before any database work.
    if (userId == SuperUserId)
        return OpResult::fail(ProtectedEdit);
    QString stored;
    if (!newPassword.isEmpty())
        if (OpResult r = passwords::hash(newPassword, &stored); !r)
            return r;
    return inTransaction(db, [&]() -> OpResult {
        Operator op;
        if (OpResult r = readOperator(db, userId, &op); !r)
            return r;
        QString e;
        if (!db.exec(u"UPDATE Admin SET Remark = ? WHERE UserID = ?"_s, SqlArgs{remark, userId}, &e))
            return dbFailure(e);
        // An empty new password keeps the stored one; only the remark and the rights are always
        // written.
        if (!newPassword.isEmpty()
            && !db.exec(u"UPDATE Admin SET Password = ? WHERE UserID = ?"_s, SqlArgs{stored, userId}, &e))
            return dbFailure(e);
        QList<RightRow> rows;
        // Rights are found by the name read from the current row, not by a name the caller gives.
        if (OpResult r = readOperatorRights(db, op.name, &rows); !r)
            return r;
        applyTree(rows, tree);
        return writeRows(db, u"T_UserAuthority"_s, u"UserAuthorityID"_s, rows);
    });
}

OpResult deleteOperator(Database &db, qint64 userId)
{
    // The operator with SuperUserId can never be deleted.
    if (userId == SuperUserId)
        return OpResult::fail(ProtectedDelete);
    return inTransaction(db, [&]() -> OpResult {
        Operator op;
        if (OpResult r = readOperator(db, userId, &op); !r)
            return r;
        QString e;
        // The name read beforehand is what finds the rights rows, which go after the operator's
        // own row is deleted.
        if (!db.exec(u"DELETE FROM Admin WHERE UserID = ?"_s, SqlArgs{userId}, &e))
            return dbFailure(e);
        // Another operator of the same name cannot exist: names are unique without regard to case.
        if (!db.exec(u"DELETE FROM T_UserAuthority WHERE UserName = ?"_s, SqlArgs{op.name}, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

OpResult readRole(Database &db, qint64 partId, Role *role)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"SELECT PartID, PartName, Remark FROM T_Part WHERE PartID = ?"_s, SqlArgs{partId}, &row, &e))
        return dbFailure(e);
    if (row.isEmpty())
        return OpResult::fail(u"该角色已不存在"_s);
    *role = Role{row[0].toLongLong(), row[1].toString().trimmed(), row[2].toString()};
    return OpResult::done();
}

bool isBuiltInRole(const QString &name)
{
    const QString n = name.trimmed();
    // Both built-in names are matched after trimming and without regard to case.
    return n.compare(SuperRole, Qt::CaseInsensitive) == 0 || n.compare(OrdinaryRole, Qt::CaseInsensitive) == 0;
}

OpResult addRole(Database &db, const QString &name, const QString &remark, const QList<TreeState> &tree,
                 qint64 *newId)
{
    // An empty name is refused before a transaction is opened.
    const QString part = name.trimmed();
    if (part.isEmpty())
        return OpResult::fail(RoleNameEmpty);
    return inTransaction(db, [&]() -> OpResult {
        bool taken = false;
        if (OpResult r = nameTaken(db, u"T_Part"_s, u"PartName"_s, u"PartID"_s, part, -1, &taken); !r)
            return r;
        if (taken)
            return OpResult::fail(RoleNameTaken);
        QVariantList row;
        QString e;
        if (!db.fetchRow(u"INSERT INTO T_Part (PartName, Remark) VALUES (?, ?) RETURNING PartID"_s,
                         SqlArgs{part, remark}, &row, &e))
            return dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(u"添加角色失败"_s);
        if (newId)
            *newId = row[0].toLongLong();
        // The role's rights are the whole catalogue with the editor's ticks applied, one
        // T_PartAuthority row per catalogue row.
        QList<RightRow> rows;
        if (OpResult r = readCatalogue(db, &rows); !r)
            return r;
        applyTree(rows, tree);
        for (const RightRow &c : rows)
            if (!db.exec(u"INSERT INTO T_PartAuthority (PartName, FunctionName, Authority, Tag, Code) "
                         u"VALUES (?, ?, ?, ?, ?)"_s,
                         SqlArgs{part, c.functionName, c.authority ? 1 : 0, c.tag, c.code}, &e))
                return dbFailure(e);
        return OpResult::done();
    });
}

OpResult updateRole(Database &db, qint64 partId, const QString &name, const QString &remark,
                    const QList<TreeState> &tree)
{
    const QString newName = name.trimmed();
    return inTransaction(db, [&]() -> OpResult {
        Role role;
        if (OpResult r = readRole(db, partId, &role); !r)
            return r;
        QString e;
        // The comparison counts case, so changing only the case of letters is a rename too. An
        // empty name is refused only when it differs from the stored one.
        const bool renamed = newName.compare(role.name, Qt::CaseSensitive) != 0;
        if (renamed) {
            if (newName.isEmpty())
                return OpResult::fail(RoleNameEmpty);
            // A built-in role keeps its name, and no other role may take a built-in name.
            if (isBuiltInRole(role.name))
                return OpResult::fail(RoleBuiltIn);
            bool taken = false;
            // The role's own key is excepted, so a role being renamed does not block itself.
            if (OpResult r = nameTaken(db, u"T_Part"_s, u"PartName"_s, u"PartID"_s, newName, partId, &taken); !r)
                return r;
            if (taken || isBuiltInRole(newName))
                return OpResult::fail(RoleNameTaken);
            // The rows that refer to the role by name, its rights and its operators, take the new
            // name before T_Part does, all in the same transaction.
            for (const QString &sql : {u"UPDATE T_PartAuthority SET PartName = ? WHERE PartName = ?"_s,
                                       u"UPDATE Admin SET PartName = ? WHERE PartName = ?"_s})
                if (!db.exec(sql, SqlArgs{newName, role.name}, &e))
                    return dbFailure(e);
        }
        if (!db.exec(u"UPDATE T_Part SET PartName = ?, Remark = ? WHERE PartID = ?"_s,
                     SqlArgs{renamed ? newName : role.name, remark, partId}, &e))
            return dbFailure(e);
        QList<RightRow> rows;
        // Rights are re-read under the name just written, so the rows of a renamed role are found.
        if (OpResult r = readRoleRights(db, renamed ? newName : role.name, &rows); !r)
            return r;
        applyTree(rows, tree);
        return writeRows(db, u"T_PartAuthority"_s, u"ID"_s, rows);
    });
}

OpResult deleteRole(Database &db, qint64 partId)
{
    return inTransaction(db, [&]() -> OpResult {
        Role role;
        if (OpResult r = readRole(db, partId, &role); !r)
            return r;
        // Built-in roles are refused before the in-use check.
        if (isBuiltInRole(role.name))
            return OpResult::fail(RoleBuiltIn);
        bool inUse = false;
        QString e;
        // A role is in use while any operator's PartName matches it after trimming and without
        // regard to case; a role in use is not deleted.
        db.scalar(u"SELECT 1 FROM Admin WHERE lower(trim(PartName)) = lower(?)"_s, SqlArgs{role.name}, &inUse, &e);
        if (!e.isEmpty())
            return dbFailure(e);
        if (inUse)
            return OpResult::fail(RoleInUse);
        // The rights are deleted by name and the role row by key; the arguments are chosen by
        // whether the statement mentions PartID.
        for (const QString &sql : {u"DELETE FROM T_PartAuthority WHERE PartName = ?"_s,
                                   u"DELETE FROM T_Part WHERE PartID = ?"_s})
            if (!db.exec(sql, sql.contains(u"PartID"_s) ? SqlArgs{partId} : SqlArgs{role.name}, &e))
                return dbFailure(e);
        return OpResult::done();
    });
}

} // namespace operators
