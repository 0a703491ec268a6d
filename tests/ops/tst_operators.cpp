/*
 * Tests adding, editing and deleting operators and roles against a database fixture, along with
 * how passwords are stored. The tests cover how a role's rights rows are copied to a new operator
 * and how a tree of check states decides each row's Tag and Authority. The fixture is rebuilt by
 * init before every test slot and torn down by cleanup, so no test sees rows left by another.
 * rightsRows reads a rights table back in key order, and treeOf turns rights rows into a tree
 * where every node has the same state. Each test checks both the returned OpResult and the rows
 * left in Admin, T_Part, T_PartAuthority and T_UserAuthority.
 */
#include "DbFixture.h"
#include "ops/Operators.h"
#include "ops/Passwords.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace operators;

// Operators, roles and their rights rows, and how passwords are kept.
class TstOperators : public QObject
{
    Q_OBJECT
    DbFixture f;

    // (Code, Tag, Authority) of a table's rows for one owner, in key order.
    QList<QVariantList> rightsRows(const QString &table, const QString &ownerColumn, const QString &owner)
    {
        // T_UserAuthority is keyed by UserAuthorityID and the role table by ID. Ordering by that
        // key is what lets an operator's rows be compared with a role's rows one for one.
        const QString key = table == u"T_UserAuthority"_s ? u"UserAuthorityID"_s : u"ID"_s;
        QSqlQuery q;
        QList<QVariantList> out;
        // The owner is passed as a bound argument, and only the table and column names are spliced
        // into the text. A failed query returns an empty list, so a comparison against expected
        // rows fails instead of reading a dead query.
        if (!f.db().query(q, u"SELECT Code, Tag, Authority, FunctionName FROM "_s + table + u" WHERE "_s + ownerColumn +
                                 u" = ? ORDER BY "_s + key,
                          SqlArgs{owner}))
            return out;
        while (q.next())
            out << QVariantList{q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()};
        return out;
    }
    // A node's number is the code read as an integer, so "0105" gives node 105 and group "01"
    // gives node 1.
    QList<TreeState> treeOf(const QList<RightRow> &rows, int tag)
    {
        QList<TreeState> t;
        for (const RightRow &r : rows)
            t << TreeState{r.code.toLongLong(), tag};
        return t;
    }

private slots:
    // The macro sets up the fixture for each test slot. In the tests below, the fresh database
    // holds exactly one Admin row, the super administrator with UserID 1 and an empty password.
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void codeRoundTrip_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("number");
        QTest::newRow("0105") << u"0105"_s << qint64(105);
        QTest::newRow("1203") << u"1203"_s << qint64(1203);
        // Two-digit codes are groups and four-digit codes are their entries, so codeText must pad
        // 1 back to "01" and 105 back to "0105".
        QTest::newRow("group 01") << u"01"_s << qint64(1);
        QTest::newRow("group 12") << u"12"_s << qint64(12);
    }
    void codeRoundTrip()
    {
        QFETCH(QString, code);
        QFETCH(qint64, number);
        QCOMPARE(code.toLongLong(), number);
        QCOMPARE(codeText(number), code);
    }

    void applyTreeFollowsStates()
    {
        // The third field is the code, the fourth the tag and the fifth the authority; the other
        // fields are not checked here.
        QList<RightRow> rows = {{1, u"g"_s, u"01"_s, Cleared, false}, {2, u"a"_s, u"0101"_s, Ticked, true},
                                {3, u"b"_s, u"0102"_s, Cleared, true}, {4, u"c"_s, u"0103"_s, Ticked, true}};
        // Node 4 carries another code: its row is left as it is.
        applyTree(rows, {{1, PartlyTicked}, {101, Cleared}, {102, Ticked}, {104, Cleared}});
        // Row "01" matches node 1 and takes its PartlyTicked tag.
        QCOMPARE(rows[0].tag, int(PartlyTicked));
        QCOMPARE(rows[0].authority, false); // partly ticked leaves Authority unchanged
        // Node 101 is Cleared, so row "0101" goes from Ticked and granted to Cleared and not
        // granted.
        QCOMPARE(rows[1].authority, false);
        QCOMPARE(rows[1].tag, int(Cleared));
        QCOMPARE(rows[2].authority, true);
        // No node has number 103, so row "0103" keeps Ticked and its grant.
        QCOMPARE(rows[3].tag, int(Ticked));
        QCOMPARE(rows[3].authority, true);
    }

    void newOrdinaryUserGetsRoleRightsInCatalogueOrder()
    {
        qint64 id = 0;
        // Surrounding blanks are trimmed, so the name is stored as 收银员.
        QVERIFY(addOperator(f.db(), u"  收银员 "_s, u"secret"_s, OrdinaryRole, u"前台"_s, &id).ok);
        QCOMPARE(f.scalar(u"SELECT UserName FROM Admin WHERE UserID = ?"_s, {id}).toString(), u"收银员"_s);
        QCOMPARE(f.scalar(u"SELECT Permit FROM Admin WHERE UserID = ?"_s, {id}).toInt(), 1);
        const auto role = rightsRows(u"T_PartAuthority"_s, u"PartName"_s, OrdinaryRole);
        const auto mine = rightsRows(u"T_UserAuthority"_s, u"UserName"_s, u"收银员"_s);
        QVERIFY(!role.isEmpty());
        // The new operator's rows equal the role's rows in code, tag, authority and function name,
        // and in order.
        QCOMPARE(mine, role);
        // Key order is catalogue order: the n-th row is the n-th catalogue entry.
        QStringList codes;
        for (const auto &r : mine)
            codes << r[0].toString();
        QStringList sorted = codes;
        sorted.sort();
        QCOMPARE(codes, sorted);
        // The password is not readable.
        const QString stored = f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString();
        QVERIFY(!stored.contains(u"secret"_s));
        QVERIFY(passwords::matches(u"secret"_s, stored));
        QVERIFY(!passwords::matches(u"Secret"_s, stored));

        QVERIFY(addOperator(f.db(), u"店长"_s, QString(), SuperRole, QString(), &id).ok);
        QCOMPARE(f.scalar(u"SELECT Permit FROM Admin WHERE UserID = ?"_s, {id}).toInt(), 0);
        // An empty password is stored as an empty string, not as a hash of nothing.
        QCOMPARE(f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString(), QString());
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("message");
        // A name of blanks trims to empty, and a role of blanks counts as missing.
        QTest::newRow("empty name") << u"  "_s << OrdinaryRole << NameEmpty;
        QTest::newRow("no role") << u"新人"_s << u" "_s << RoleMissing;
        QTest::newRow("taken") << u"Admin"_s << OrdinaryRole << NameTaken;
        // Name clashes ignore case and surrounding blanks, so " admin " collides with the existing
        // Admin.
        QTest::newRow("taken, other case and blanks") << u" admin "_s << OrdinaryRole << NameTaken;
    }
    void addRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QString, message);
        const qint64 before = f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority"_s).toLongLong();
        const OpResult r = addOperator(f.db(), name, u"x"_s, role, QString());
        QVERIFY(!r);
        QCOMPARE(r.error, message);
        // Every refusal leaves the Admin table at its single fixture row and the rights table at
        // its earlier count.
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Admin"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority"_s).toLongLong(), before);
    }

    void typedRoleMatchingNoneGivesNoRights()
    {
        qint64 id = 0;
        // A role name with no rights rows is still accepted; the operator just gets no rights and
        // Permit 0.
        QVERIFY(addOperator(f.db(), u"临时工"_s, QString(), u"临时角色"_s, QString(), &id).ok);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = ?"_s, {u"临时工"_s}).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT Permit FROM Admin WHERE UserID = ?"_s, {id}).toInt(), 0);
    }

    void superAdministratorProtected()
    {
        OpResult r = deleteOperator(f.db(), SuperUserId);
        QCOMPARE(r.error, ProtectedDelete);
        r = updateOperator(f.db(), SuperUserId, u"new"_s, u"x"_s, {});
        QCOMPARE(r.error, ProtectedEdit);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Admin WHERE UserID = 1"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"SELECT Password FROM Admin WHERE UserID = 1"_s).toString(), QString());
    }

    void editSavesTreeAndKeepsPasswordWhenEmpty()
    {
        qint64 id = 0;
        QVERIFY(addOperator(f.db(), u"会计"_s, u"old"_s, OrdinaryRole, QString(), &id).ok);
        const QString hashBefore = f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString();
        QList<RightRow> rows;
        QVERIFY(readOperatorRights(f.db(), u"会计"_s, &rows).ok);
        // Everything ticked: every entry is granted and stored with Tag 2.
        QVERIFY(updateOperator(f.db(), id, QString(), u"新描述"_s, treeOf(rows, Ticked)).ok);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = ? AND (Tag <> 2 OR Authority <> 1)"_s,
                          {u"会计"_s}).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString(), hashBefore);
        QCOMPARE(f.scalar(u"SELECT Remark FROM Admin WHERE UserID = ?"_s, {id}).toString(), u"新描述"_s);
        // A tree with every node Cleared removes every grant, and a non-empty password is stored
        // hashed.
        QVERIFY(updateOperator(f.db(), id, u"neu"_s, u"新描述"_s, treeOf(rows, Cleared)).ok);
        QVERIFY(passwords::matches(u"neu"_s, f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString()));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = ? AND Authority <> 0"_s,
                          {u"会计"_s}).toInt(), 0);
    }

    void deleteTakesRightsRowsAlong()
    {
        qint64 id = 0;
        QVERIFY(addOperator(f.db(), u"离职"_s, QString(), OrdinaryRole, QString(), &id).ok);
        QVERIFY(deleteOperator(f.db(), id).ok);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Admin WHERE UserID = ?"_s, {id}).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = ?"_s, {u"离职"_s}).toInt(), 0);
        // Deleting an id that no longer exists returns a failed OpResult.
        QVERIFY(!deleteOperator(f.db(), id)); // gone already
    }

    void failingStepLeavesEverything()
    {
        // A broken rights table makes the copy fail: the operator row goes with it.
        QVERIFY(f.exec(u"ALTER TABLE T_UserAuthority RENAME TO T_UserAuthority_x"_s));
        QVERIFY(!addOperator(f.db(), u"半个"_s, QString(), OrdinaryRole, QString()));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Admin"_s).toInt(), 1);
    }

    void roles()
    {
        QList<RightRow> catalogue;
        QVERIFY(readCatalogue(f.db(), &catalogue).ok);
        QList<TreeState> tree = treeOf(catalogue, Cleared);
        // Only the second catalogue entry is ticked; every other entry is Cleared.
        tree[1].tag = Ticked; // 0101
        qint64 id = 0;
        QVERIFY(addRole(f.db(), u" 收银 "_s, u"前台收银"_s, tree, &id).ok);
        // The check for a taken role name compares names after trimming, since " 收银 " was stored
        // as 收银.
        QCOMPARE(addRole(f.db(), u"收银"_s, QString(), tree).error, RoleNameTaken);
        QCOMPARE(addRole(f.db(), u"  "_s, QString(), tree).error, RoleNameEmpty);
        auto rows = rightsRows(u"T_PartAuthority"_s, u"PartName"_s, u"收银"_s);
        QCOMPARE(rows.size(), catalogue.size());
        // A ticked entry is stored with Tag 2 and Authority 1, with the catalogue's function name.
        QCOMPARE(rows[1], (QVariantList{u"0101"_s, 2, 1, catalogue[1].functionName}));
        QCOMPARE(rows[2][2].toInt(), 0);

        // An operator created from the role gets its rights; renaming carries the operator along.
        qint64 user = 0;
        QVERIFY(addOperator(f.db(), u"小王"_s, QString(), u"收银"_s, QString(), &user).ok);
        // Renaming the role also rewrites PartName on the operators created from it.
        QVERIFY(updateRole(f.db(), id, u"前台"_s, u"改名"_s, treeOf(catalogue, Ticked)).ok);
        QCOMPARE(f.scalar(u"SELECT PartName FROM Admin WHERE UserID = ?"_s, {user}).toString(), u"前台"_s);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_PartAuthority WHERE PartName = ? AND Authority = 1"_s,
                          {u"前台"_s}).toInt(), catalogue.size());
        // The operator keeps its own rights: the role is a template.
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = ? AND Authority = 1"_s,
                          {u"小王"_s}).toInt(), 1);

        // A role still named by an operator cannot be deleted until that operator is gone.
        QCOMPARE(deleteRole(f.db(), id).error, RoleInUse);
        QVERIFY(deleteOperator(f.db(), user).ok);
        QVERIFY(deleteRole(f.db(), id).ok);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_PartAuthority WHERE PartName = ?"_s, {u"前台"_s}).toInt(), 0);

        const qint64 ordinary = f.scalar(u"SELECT PartID FROM T_Part WHERE PartName = ?"_s, {OrdinaryRole}).toLongLong();
        // Built-in roles such as OrdinaryRole refuse both delete and update.
        QCOMPARE(deleteRole(f.db(), ordinary).error, RoleBuiltIn);
        QCOMPARE(updateRole(f.db(), ordinary, u"店员"_s, QString(), {}).error, RoleBuiltIn);
    }

    void plainPasswordIsHashedAtLogin()
    {
        // A password written as plain text, bypassing addOperator.
        QVERIFY(f.exec(u"INSERT INTO Admin (UserName, Password, PartName) VALUES ('老员工', 'Plain1', '普通用户')"_s));
        const qint64 id = f.scalar(u"SELECT UserID FROM Admin WHERE UserName = '老员工'"_s).toLongLong();
        // matches accepts a stored plain password when it is equal case-sensitively, so "plain1"
        // fails.
        QVERIFY(passwords::matches(u"Plain1"_s, u"Plain1"_s));
        QVERIFY(!passwords::matches(u"plain1"_s, u"Plain1"_s));
        // After a successful login, a plain stored password is replaced by a hash of the typed
        // one.
        QVERIFY(passwords::upgradeAfterLogin(f.db(), id, u"Plain1"_s, u"Plain1"_s).ok);
        const QString stored = f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString();
        QVERIFY(passwords::isHash(stored));
        QVERIFY(!stored.contains(u"Plain1"_s));
        QVERIFY(passwords::matches(u"Plain1"_s, stored));
        // A current hash and an empty password stay as they are.
        QVERIFY(passwords::upgradeAfterLogin(f.db(), id, u"Plain1"_s, stored).ok);
        QCOMPARE(f.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString(), stored);
        QVERIFY(passwords::upgradeAfterLogin(f.db(), 1, QString(), QString()).ok);
        QCOMPARE(f.scalar(u"SELECT Password FROM Admin WHERE UserID = 1"_s).toString(), QString());
        // With the fixture's empty administrator password, only empty input matches.
        QVERIFY(passwords::matchesAdministrator(f.db(), QString()));
        QVERIFY(!passwords::matchesAdministrator(f.db(), u"x"_s));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstOperators)
#include "tst_operators.moc"
