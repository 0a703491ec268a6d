#pragma once
#include "OpResult.h"

#include <QList>
#include <QString>

// Operators (Admin), roles (T_Part) and their rights rows. An operator's rights
// rows are copied from a role's template when the operator is created and from
// then on alone decide what the operator may do: the n-th row in key order is
// right number n, so the rows are always written in catalogue (Code) order.
namespace operators {

// Check states of a rights row, as stored in Tag.
enum Tag : int { Cleared = 1, Ticked = 2, PartlyTicked = 3 };

// The two roles the program itself relies on: the rights editor previews the
// super administrator's rights for that role and the ordinary user's for any
// other, and Permit marks ordinary users.
inline const QString SuperRole = QStringLiteral("超级管理员");
inline const QString OrdinaryRole = QStringLiteral("普通用户");
// The protected super administrator.
constexpr qint64 SuperUserId = 1;

inline const QString ProtectedEdit = QStringLiteral("系统超级管理员，不允许修改！");
inline const QString ProtectedDelete = QStringLiteral("这是系统管理员帐号，不能删除");
inline const QString NameEmpty = QStringLiteral("用户名不得为空!");
inline const QString RoleMissing = QStringLiteral("请给用户指定权限!");
inline const QString NameTaken = QStringLiteral("用户名重复,请换一个用户名!");
inline const QString RoleNameEmpty = QStringLiteral("角色名称不得为空!");
inline const QString RoleNameTaken = QStringLiteral("角色名称重复,请换一个角色名称!");
inline const QString RoleBuiltIn = QStringLiteral("系统角色不能改名或删除!");
inline const QString RoleInUse = QStringLiteral("该角色已有操作员使用，不能删除!");

struct RightRow
{
    qint64 id = 0;
    QString functionName; // trimmed
    QString code;         // trimmed: "01" a group, "0101" its first entry
    int tag = Cleared;
    bool authority = false;
};

// A node of the rights tree: the number of its row's code (105 for "0105") and its check state.
struct TreeState
{
    qint64 code = 0;
    int tag = Cleared;
};

// The code text a node's number stands for: a "0" in front of an odd number of digits (105 → "0105").
QString codeText(qint64 number);
// Writes the tree's states into the rows, row i with node i: where the node's code is the
// row's, Tag takes the node's state and Authority follows it (cleared → no, ticked → yes,
// partly ticked → unchanged). Rows whose node differs, or that have no node, stay as they are.
void applyTree(QList<RightRow> &rows, const QList<TreeState> &tree);

// Rights rows in Code order: an operator's (T_UserAuthority by UserName) or a role's
// (T_PartAuthority by PartName). An empty list when there are none.
OpResult readOperatorRights(Database &db, const QString &userName, QList<RightRow> *rows);
OpResult readRoleRights(Database &db, const QString &roleName, QList<RightRow> *rows);
// The catalogue itself (T_System), every entry cleared.
OpResult readCatalogue(Database &db, QList<RightRow> *rows);

struct Operator
{
    qint64 id = 0;
    QString name;
    QString role;
    QString remark;
    int permit = 0;
    bool isUser = true;
};
OpResult readOperator(Database &db, qint64 userId, Operator *op);

// Creates an operator with the rights of the chosen role, in one transaction: the name
// is trimmed and must be new; the password is stored hashed; Permit is 1 for the
// ordinary user's role; a role that does not exist gives no rights rows.
OpResult addOperator(Database &db, const QString &name, const QString &password, const QString &role,
                     const QString &remark, qint64 *newId = nullptr);
// Saves an existing operator: the remark, the password when one is given (empty = unchanged)
// and the rights from the tree. The super administrator is refused.
OpResult updateOperator(Database &db, qint64 userId, const QString &newPassword, const QString &remark,
                        const QList<TreeState> &tree);
// Deletes the operator and its rights rows together. The super administrator is refused.
OpResult deleteOperator(Database &db, qint64 userId);

struct Role
{
    qint64 id = 0;
    QString name;
    QString remark;
};
OpResult readRole(Database &db, qint64 partId, Role *role);
bool isBuiltInRole(const QString &name);
// A new role: its template is the catalogue with the tree's states.
OpResult addRole(Database &db, const QString &name, const QString &remark, const QList<TreeState> &tree,
                 qint64 *newId = nullptr);
// Saves a role's template from the tree; renames it (operators of the role follow) unless
// it is one of the built-in roles, and stores the remark. Operators keep their own rights.
OpResult updateRole(Database &db, qint64 partId, const QString &name, const QString &remark,
                    const QList<TreeState> &tree);
// Deletes a role and its template; refused for the built-in roles and for a role in use.
OpResult deleteRole(Database &db, qint64 partId);

} // namespace operators
