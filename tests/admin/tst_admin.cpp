/*
 * Drives the administration windows as an operator would: each test builds a window, finds its
 * controls by object name, sets text or clicks, then checks both the messages shown and the rows
 * left in the test database. init gives every test a fresh database through the TestDb member and
 * resets the session; cleanup tears it down, so no test sees another's rows or settings. A
 * ScriptedPrompt made in a test records each message shown and returns the answer set with
 * answer(), so both paths of a confirmation can be followed. Backup tests write DirectoryList
 * before FormShow, where the backup window reads it.
 */
#include "TestDb.h"
#include "admin/AdminActions.h"
#include "admin/RightsTree.h"
#include "admin/U_ClearData.h"
#include "admin/U_NewBackup.h"
#include "admin/U_Softinfo.h"
#include "admin/U_UserList.h"
#include "admin/U_UserRight.h"
#include "admin/U_optionsetup.h"
#include "admin/U_timer.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "data/Ledger.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/Operators.h"
#include "ops/Backup.h"
#include "ops/Passwords.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The administration windows driven through their controls by object name.
class TstAdmin : public QObject
{
    Q_OBJECT
    TestDb tdb;

    template <class T>
    static T *child(QObject *w, const QString &name)
    {
        // findChild searches all descendants, so controls inside tabs and layouts are found as
        // well.
        T *c = w->findChild<T *>(name);
        if (!c)
            qWarning("no control %s", qPrintable(name));
        // Returns null after the warning, which names the object name that matched nothing.
        return c;
    }
    // Looked up as QAbstractButton, so push buttons and tool buttons are both clicked the same
    // way.
    static void click(QObject *w, const QString &name) { child<QAbstractButton>(w, name)->click(); }
    // Column 0 of each top-level row holds the record key as text; null when no row has that key.
    static QTreeWidgetItem *itemWithKey(QTreeWidget *list, qint64 key)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toLongLong() == key)
                return list->topLevelItem(i);
        return nullptr;
    }
    qint64 scalarInt(const QString &sql, const QVariantList &args = {}) { return tdb.scalar(sql, args).toLongLong(); }

private slots:
    void init()
    {
        ORVALIS_INIT_DB(tdb);
        // The session singleton outlives each test, and tests such as the options one change its
        // title, so it is reset here.
        Session::instance().reset();
    }
    void cleanup() { tdb.tearDown(); }

    // User 1 is the built-in administrator: editing is refused outright, and deleting is asked
    // first and then refused.
    void superAdministratorIsProtected()
    {
        ScriptedPrompt prompt;
        TFrm_UserList list;
        list.FormShow();
        QCOMPARE(list.windowTitle(), u"操作员管理"_s);
        auto *users = child<QTreeWidget>(&list, u"ListView1"_s);
        users->setCurrentItem(itemWithKey(users, 1));
        click(&list, u"Btn_Edit"_s);
        QCOMPARE(prompt.texts(), QStringList{u"系统超级管理员，不允许修改！"_s});
        prompt.clear();
        // Yes is answered so that the refusal behind the confirmation is reached.
        prompt.answer(QMessageBox::Yes);
        click(&list, u"Btn_Del"_s);
        QCOMPARE(prompt.texts(), (QStringList{u"您确认要删除该用户吗？\n操作员“Admin”和他的权限设置将被删除，不能恢复。"_s,
                                              u"这是系统管理员帐号，不能删除"_s}));
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM Admin WHERE UserID = 1"_s), 1);
    }

    void newOrdinaryUserThroughEditor()
    {
        ScriptedPrompt prompt;
        TFrm_UserRight dlg;
        dlg.NewRecord = true;
        dlg.Subject = u"User"_s;
        dlg.FormShow();
        QCOMPARE(dlg.windowTitle(), u"新增操作员"_s);
        auto *tree = child<QTreeWidget>(&dlg, u"RzCheckTree1"_s);
        // Before a role is picked the built-in catalogue shows, all cleared.
        QCOMPARE(tree->topLevelItemCount(), 12);
        QCOMPARE(tree->topLevelItem(0)->text(0), u"会员资料操作"_s);
        QCOMPARE(tree->topLevelItem(11)->text(0), u"刷卡消费"_s);
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"收银员"_s);
        child<QLineEdit>(&dlg, u"Edit_Pass"_s)->setText(u"pw"_s);
        child<QComboBox>(&dlg, u"Combo_User"_s)->setCurrentText(operators::OrdinaryRole);
        // Whatever is ticked in the tree, the role's rows are what the operator gets.
        tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        click(&dlg, u"btSave"_s);
        QCOMPARE(prompt.texts(), QStringList{u"添加操作员成功"_s});
        // Permit is stored as 1 for the ordinary role.
        QCOMPARE(scalarInt(u"SELECT Permit FROM Admin WHERE UserName = '收银员'"_s), 1);
        // Row counts match and the join finds no row whose Authority or Tag differs, so the
        // operator's rights are a copy of the role's.
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = '收银员'"_s),
                 scalarInt(u"SELECT COUNT(*) FROM T_PartAuthority WHERE PartName = '普通用户'"_s));
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_UserAuthority u JOIN T_PartAuthority p ON p.Code = u.Code "
                           u"AND p.PartName = '普通用户' WHERE u.UserName = '收银员' "
                           u"AND (u.Authority <> p.Authority OR u.Tag <> p.Tag)"_s),
                 0);
        // The password column does not hold the typed text.
        QVERIFY(tdb.scalar(u"SELECT Password FROM Admin WHERE UserName = '收银员'"_s).toString() != u"pw"_s);

        // The same name again, in another case, is refused with the exact message.
        prompt.clear();
        // Surrounding blanks are trimmed before the name check, so this counts as the same name;
        // only the administrator and the first operator remain.
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u" 收银员 "_s);
        click(&dlg, u"btSave"_s);
        QCOMPARE(prompt.texts(), QStringList{u"用户名重复,请换一个用户名!"_s});
        QCOMPARE(prompt.last().caption, u"警告"_s);
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM Admin"_s), 2);
    }

    void rolePreviewAndTypedRole()
    {
        ScriptedPrompt prompt;
        TFrm_UserRight dlg;
        dlg.FormShow();
        auto *tree = child<QTreeWidget>(&dlg, u"RzCheckTree1"_s);
        auto *combo = child<QComboBox>(&dlg, u"Combo_User"_s);
        combo->setCurrentText(operators::SuperRole);
        // With the super role chosen, the ticked entries in the preview equal that role's
        // T_PartAuthority rows.
        const int nodes = int(scalarInt(u"SELECT COUNT(*) FROM T_PartAuthority WHERE PartName = '超级管理员'"_s));
        int shown = 0;
        for (const auto &s : RightsTreeStates(tree))
            shown += s.tag == operators::Ticked;
        QCOMPARE(shown, nodes);
        // A typed name that is no role previews what it gives: nothing.
        combo->setCurrentText(u"随便写的角色"_s);
        for (const auto &s : RightsTreeStates(tree))
            QCOMPARE(s.tag, int(operators::Cleared));
        // The preview still has one state per T_System entry; only the ticks go.
        QCOMPARE(RightsTreeStates(tree).size(), qsizetype(scalarInt(u"SELECT COUNT(*) FROM T_System"_s)));
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"临时工"_s);
        click(&dlg, u"btSave"_s);
        // Saving under a name that is no role stores no rights rows.
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = '临时工'"_s), 0);
    }
    // A role of the shop's own: the new operator's preview is that role's rights, and
    // the rows stored are exactly the ones shown.
    void rolePreviewIsTheChosenRole()
    {
        QVERIFY(tdb.exec(u"INSERT INTO T_Part (PartName, Remark) VALUES ('Cashier', '收银')"_s));
        // Cashier grants only 0104 and 0301 (Authority 1, Tag 2); groups 01 and 03 get Tag 3;
        // every other code gets Authority 0 and Tag 1.
        QVERIFY(tdb.exec(u"INSERT INTO T_PartAuthority (PartName, FunctionName, Authority, Tag, Code) "
                         u"SELECT 'Cashier', FunctionName, CASE WHEN Code IN ('0301', '0104') THEN 1 ELSE 0 END, "
                         u"CASE WHEN Code IN ('0301', '0104') THEN 2 WHEN Code IN ('01', '03') THEN 3 ELSE 1 END, Code "
                         u"FROM T_System ORDER BY Code"_s));
        ScriptedPrompt prompt;
        TFrm_UserRight dlg;
        dlg.NewRecord = true;
        dlg.Subject = u"User"_s;
        dlg.FormShow();
        auto *tree = child<QTreeWidget>(&dlg, u"RzCheckTree1"_s);
        child<QComboBox>(&dlg, u"Combo_User"_s)->setCurrentText(operators::OrdinaryRole);
        // The ordinary role is picked first, so the Cashier preview must replace its ticks rather
        // than add to them.
        child<QComboBox>(&dlg, u"Combo_User"_s)->setCurrentText(u"Cashier"_s);
        QStringList shown;
        for (const auto &s : RightsTreeStates(tree))
            if (s.tag == operators::Ticked)
                shown << operators::codeText(s.code);
        // RightsTreeStates yields entries in code order, so 0104 comes before 0301.
        QCOMPARE(shown, (QStringList{u"0104"_s, u"0301"_s}));
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"tom"_s);
        click(&dlg, u"btSave"_s);
        QCOMPARE(prompt.texts(), QStringList{u"添加操作员成功"_s});
        QSqlQuery q;
        QVERIFY(tdb.db().query(q, u"SELECT Code FROM T_UserAuthority WHERE UserName = 'tom' AND Authority <> 0 ORDER BY Code"_s));
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString();
        // The granted codes stored match the preview exactly, order included.
        QCOMPARE(stored, shown);
    }

    void groupTickGrantsEveryEntry()
    {
        qint64 id = 0;
        QVERIFY(operators::addOperator(tdb.db(), u"会计"_s, QString(), operators::OrdinaryRole, QString(), &id).ok);
        ScriptedPrompt prompt;
        TFrm_UserRight dlg;
        dlg.NewRecord = false;
        dlg.RecordID = id;
        // RecordID with NewRecord false opens the stored operator for editing.
        dlg.FormShow();
        QCOMPARE(dlg.windowTitle(), u"编辑操作员"_s);
        // The name cannot be changed and the password box starts empty.
        QVERIFY(!child<QLineEdit>(&dlg, u"Edit_Name"_s)->isEnabled());
        QVERIFY(child<QLineEdit>(&dlg, u"Edit_Pass"_s)->text().isEmpty());
        auto *tree = child<QTreeWidget>(&dlg, u"RzCheckTree1"_s);
        // The nodes keep their codes as numbers: "0105" is 105, a group "12" is 12.
        QTreeWidgetItem *members = tree->topLevelItem(0);
        QCOMPARE(members->data(0, Qt::UserRole).toLongLong(), 1);
        QCOMPARE(members->child(4)->data(0, Qt::UserRole).toLongLong(), 105);
        QCOMPARE(members->checkState(0), Qt::PartiallyChecked); // 0103 is not granted to ordinary users
        // Ticking the group cascades to each child, including 0103 which the role left out.
        members->setCheckState(0, Qt::Checked);
        for (int i = 0; i < members->childCount(); ++i)
            QCOMPARE(members->child(i)->checkState(0), Qt::Checked);
        click(&dlg, u"btSave"_s);
        QCOMPARE(prompt.texts(), QStringList{u"保存成功"_s});
        // LIKE '01__' takes every four-character code under group 01; none of them, nor the group,
        // may lack Tag 2 or Authority 1.
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = '会计' "
                           u"AND (Code = '01' OR Code LIKE '01__') AND (Tag <> 2 OR Authority <> 1)"_s),
                 0);
        // 0103, partial before, is now granted.
        QCOMPARE(scalarInt(u"SELECT Authority FROM T_UserAuthority WHERE UserName = '会计' AND Code = '0103'"_s), 1);
        // Codes come back unchanged ("0105", "1203").
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = '会计' AND Code IN ('0105', '1203')"_s),
                 scalarInt(u"SELECT COUNT(*) FROM T_System WHERE Code IN ('0105', '1203')"_s));
        // The empty password box kept the (empty) password.
        QCOMPARE(tdb.scalar(u"SELECT Password FROM Admin WHERE UserID = ?"_s, {id}).toString(), QString());
    }

    void deleteOperatorFromList()
    {
        qint64 id = 0;
        QVERIFY(operators::addOperator(tdb.db(), u"离职"_s, QString(), operators::OrdinaryRole, QString(), &id).ok);
        ScriptedPrompt prompt;
        TFrm_UserList list;
        list.FormShow();
        auto *users = child<QTreeWidget>(&list, u"ListView1"_s);
        // The administrator plus the new operator.
        QCOMPARE(users->topLevelItemCount(), 2);
        users->setCurrentItem(itemWithKey(users, id));
        // Yes on the confirmation reaches the deletion and its success message.
        prompt.answer(QMessageBox::Yes);
        click(&list, u"Btn_Del"_s);
        QCOMPARE(prompt.texts(), (QStringList{u"您确认要删除该用户吗？\n操作员“离职”和他的权限设置将被删除，不能恢复。"_s,
                                              u"删除用户成功!"_s}));
        QCOMPARE(users->topLevelItemCount(), 1);
        // Deleting the operator removes that operator's rights rows too.
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_UserAuthority WHERE UserName = '离职'"_s), 0);
        // The roles tab hides the operator buttons and lists the roles.
        child<QTabWidget>(&list, u"PageControl1"_s)->setCurrentIndex(1);
        QVERIFY(child<QPushButton>(&list, u"Btn_Add"_s)->isHidden());
        QVERIFY(!child<QPushButton>(&list, u"Btn_AddPart"_s)->isHidden());
        // Two roles are listed.
        QCOMPARE(child<QTreeWidget>(&list, u"ListView2"_s)->topLevelItemCount(), 2);
    }

    void optionsShowInNextGrid()
    {
        QVERIFY(tdb.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName, SalePrice, DepotNum) VALUES ('G1', '水', 12.5, 7.25)"_s));
        ScriptedPrompt prompt;
        Tfrm_optionsetup dlg;
        dlg.FormShow();
        // SpinEdit1 starts at 2.
        QCOMPARE(child<QSpinBox>(&dlg, u"SpinEdit1"_s)->value(), 2);
        child<QLineEdit>(&dlg, u"edit_programname"_s)->setText(u"  小店会员  "_s);
        child<QSpinBox>(&dlg, u"SpinEdit1"_s)->setValue(3);
        child<QSpinBox>(&dlg, u"SpinEdit2"_s)->setValue(0);
        child<QSpinBox>(&dlg, u"SpinEdit3"_s)->setValue(2);
        click(&dlg, u"Button1"_s);
        QCOMPARE(prompt.texts(), QStringList{u"单价、数量、金额修改成功"_s});
        // The three settings are packed as digits: 3*100 + 0*10 + 2 = 302.
        QCOMPARE(scalarInt(u"SELECT INI1 * 100 + INI2 * 10 + INI3 FROM T_SoftInfo"_s), 302);
        // The program name is trimmed before it reaches the session title.
        QCOMPARE(Session::instance().ProgramTitle, u"小店会员"_s);
        DataSet goods(&tdb.db());
        QVERIFY(goods.open(u"select * from T_Goods order by GoodsID"_s));
        DataGrid grid;
        grid.setDataSet(&goods);
        QVERIFY(BuildGridColumns(&grid, &goods, u"goods"_s));
        // SalePrice 12.5 shown with three decimals and DepotNum 7.25 with none confirm that
        // SpinEdit1 sets price decimals and SpinEdit2 quantity decimals.
        QCOMPARE(grid.displayText(0, u"SalePrice"_s), u"12.500"_s);
        QCOMPARE(grid.displayText(0, u"DepotNum"_s), u"7"_s);
    }

    void companyDialog()
    {
        ScriptedPrompt prompt;
        QWidget host;
        auto *entry = new QAction(&host);
        entry->setObjectName(u"Sys_Company"_s);
        Actions::add(entry);
        // The menu entry registered under Sys_Company is wired to the company window here.
        admin::installActions(&host);
        {
            TFrm_Softinfo dlg;
            QCOMPARE(dlg.windowTitle(), u"公司信息"_s);
            QCOMPARE(child<QLineEdit>(&dlg, u"Edit_name"_s)->text(), u"奥维利斯示范店"_s);
            // While it is open the menu entry opens no second one.
            entry->trigger();
            const QWidgetList windows = QApplication::topLevelWidgets();
            // After the trigger there is still just the one company window.
            QCOMPARE(std::count_if(windows.begin(), windows.end(),
                                   [](QWidget *w) { return qobject_cast<TFrm_Softinfo *>(w) != nullptr; }),
                     1);
            // Both values are trimmed before storing, as the Info checks below show.
            child<QLineEdit>(&dlg, u"Edit_name"_s)->setText(u"  新店  "_s);
            child<QLineEdit>(&dlg, u"Edit_tel"_s)->setText(u" 010-1 "_s);
            click(&dlg, u"btn_ok"_s);
            QCOMPARE(prompt.texts(), QStringList{u"修改成功!"_s});
        }
        QCOMPARE(tdb.scalar(u"SELECT Company FROM Info"_s).toString(), u"新店"_s);
        QCOMPARE(tdb.scalar(u"SELECT tel FROM Info"_s).toString(), u"010-1"_s);
        // Once the dialog is destroyed no instance is tracked, so the menu could open a new one.
        QVERIFY(!TFrm_Softinfo::instance());
        // Clears the registered action so later tests start without it.
        Actions::clear();
    }

    void unitsWindow()
    {
        QVERIFY(tdb.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName, Units) VALUES ('G1', '水', '瓶')"_s));
        ScriptedPrompt prompt;
        Tfrm_timer dlg;
        dlg.FormShow();
        QCOMPARE(dlg.windowTitle(), u"计量单位管理"_s);
        DataSet *q = tdb.data()->Qry_Other;
        const int before = q->rowCount();
        // Save is disabled until Add starts an entry.
        QVERIFY(!child<QToolButton>(&dlg, u"ToolButton5"_s)->isEnabled());
        click(&dlg, u"ToolButton1"_s);
        QVERIFY(child<QToolButton>(&dlg, u"ToolButton5"_s)->isEnabled());
        child<QLineEdit>(&dlg, u"Edit_personnel"_s)->setText(u" 桶 "_s);
        click(&dlg, u"ToolButton5"_s);
        QVERIFY(prompt.texts().isEmpty());
        // A trimmed name is saved with no message, and the new row becomes current.
        QCOMPARE(q->rowCount(), before + 1);
        QCOMPARE(q->text(u"Name"_s), u"桶"_s);
        // The same name again is refused, and a name of blanks too.
        for (const QString &typed : {u"桶"_s, u"   "_s}) {
            prompt.clear();
            click(&dlg, u"ToolButton1"_s);
            child<QLineEdit>(&dlg, u"Edit_personnel"_s)->setText(typed);
            click(&dlg, u"ToolButton5"_s);
            // A blank name gets the empty-content message, a repeat gets the duplicate message.
            QCOMPARE(prompt.texts(), QStringList{typed.trimmed().isEmpty() ? u"新增内容不能为空！"_s
                                                                           : u"新增名称重复，请换一个名称"_s});
            // ToolButton8 cancels the entry, so each round starts from browsing again.
            click(&dlg, u"ToolButton8"_s);
        }
        QCOMPARE(q->rowCount(), before + 1);
        // Renaming onto another entry is refused as well.
        QVERIFY(q->locate(u"Name"_s, u"个"_s));
        prompt.clear();
        // ToolButton2 edits the current row; renaming 个 to an existing 瓶 is refused like a new
        // duplicate.
        click(&dlg, u"ToolButton2"_s);
        child<QLineEdit>(&dlg, u"Edit_personnel"_s)->setText(u"瓶"_s);
        click(&dlg, u"ToolButton5"_s);
        QCOMPARE(prompt.texts(), QStringList{u"新增名称重复，请换一个名称"_s});
        click(&dlg, u"ToolButton8"_s);
        // Deleting a unit leaves the goods that use it as they are.
        QVERIFY(q->locate(u"Name"_s, u"瓶"_s));
        prompt.clear();
        prompt.answer(QMessageBox::Yes);
        // Delete asks first; Yes is set just above.
        click(&dlg, u"ToolButton3"_s);
        QCOMPARE(prompt.texts(), QStringList{u"您确定要删除这条记录吗？\n删除后不能恢复。"_s});
        QCOMPARE(q->rowCount(), before);
        QCOMPARE(q->find(u"Name"_s, u"瓶"_s), -1);
        // The goods row keeps its unit text after the unit is deleted.
        QCOMPARE(tdb.scalar(u"SELECT Units FROM T_Goods WHERE GoodsCode = 'G1'"_s).toString(), u"瓶"_s);
    }

    void backupAndRestoreWindow()
    {
        QTemporaryDir dir;
        ScriptedPrompt prompt;
        TFrm_NewBackup dlg;
        tdb.data()->Ini.writeString(u"config"_s, u"DirectoryList"_s, dir.path());
        // DirectoryList was written after the dialog was built but before FormShow, where it is
        // read.
        dlg.FormShow();
        QCOMPARE(dlg.windowTitle(), u"数据库备份"_s);
        QVERIFY(child<QLineEdit>(&dlg, u"Edit_Name"_s)->text().endsWith(QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".bak"_s));
        // The directory is reported in cleaned form.
        QCOMPARE(dlg.directory(), QDir::cleanPath(dir.path()));

        // A blank name is refused before anything is written.
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"   "_s);
        click(&dlg, u"Btn_Start"_s);
        QCOMPARE(prompt.texts(), QStringList{u"文件名不得为空！"_s});
        QCOMPARE(prompt.last().caption, u"错误"_s);
        // The folder is still empty after the refusal.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        prompt.clear();
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"shop.bak"_s);
        click(&dlg, u"Btn_Start"_s);
        const QString path = QDir(dir.path()).filePath(u"shop.bak"_s);
        // The success message gives the path in native separators.
        QCOMPARE(prompt.texts(), QStringList{u"数据库备份成功！文件备份在"_s + QDir::toNativeSeparators(path)});
        auto *files = child<QListWidget>(&dlg, u"FileListBox1"_s);
        // The list shows the one backup just written.
        QCOMPARE(files->count(), 1);

        // The card row is deleted after the backup, so only a restore can bring it back.
        QVERIFY(tdb.exec(u"DELETE FROM T_Card"_s));
        files->setCurrentRow(0);
        prompt.clear();
        prompt.answer(QMessageBox::Yes);
        click(&dlg, u"Btn_Restore"_s);
        // The restore question and the success message.
        QCOMPARE(prompt.texts().size(), 2);
        QCOMPARE(prompt.texts().last(), u"数据库恢复成功！请重新登录。"_s);
        // restored() reports that a restore happened.
        QVERIFY(dlg.restored());
        QCOMPARE(tdb.scalar(u"SELECT MemName FROM T_Card WHERE CardCode = 'A1'"_s).toString(), u"张三"_s);
    }

    // A backup never takes the place of an earlier one unasked: today's second backup
    // is proposed under a free name, and a name that is taken asks first, No being the
    // answer Enter gives.
    void backupNeverReplacesUnasked()
    {
        QTemporaryDir dir;
        ScriptedPrompt prompt;
        tdb.data()->Ini.writeString(u"config"_s, u"DirectoryList"_s, dir.path());
        // The file is created under the name the window would propose today, so that name is
        // already taken when the window opens.
        const QString today = backup::proposedName(tdb.settings().database, QDate::currentDate());
        const QString taken = QDir(dir.path()).filePath(today);
        {
            QFile file(taken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this morning's backup");
        }
        TFrm_NewBackup dlg;
        dlg.FormShow();
        auto *name = child<QLineEdit>(&dlg, u"Edit_Name"_s);
        const QString second = QFileInfo(today).completeBaseName() + u"(2).bak"_s;
        // A free name is proposed by adding (2) before .bak.
        QCOMPARE(name->text(), second);
        click(&dlg, u"Btn_Start"_s);
        // A free name writes without asking: the only message is the success one.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY(QFileInfo(QDir(dir.path()).filePath(second)).size() > 0);
        // After it, the next free name is proposed.
        QCOMPARE(name->text(), QFileInfo(today).completeBaseName() + u"(3).bak"_s);

        // The taken name typed again: asked, and left alone on No (the default).
        prompt.clear();
        name->setText(today);
        click(&dlg, u"Btn_Start"_s);
        // Asked once, and the prompt answers as Enter does, with No.
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.last().defaultButton, QMessageBox::No);
        QVERIFY(prompt.last().text.contains(QDir::toNativeSeparators(taken)));
        auto contents = [&taken] {
            QFile file(taken);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The earlier backup is unchanged after the No.
        QCOMPARE(contents(), QByteArray("this morning's backup"));
        // Yes replaces it.
        prompt.clear();
        prompt.answer(QMessageBox::Yes);
        click(&dlg, u"Btn_Start"_s);
        // The question and the success message.
        QCOMPARE(prompt.texts().size(), 2);
        QCOMPARE(prompt.texts().last(), u"数据库备份成功！文件备份在"_s + QDir::toNativeSeparators(taken));
        // Now a real backup: the check accepts either an SQLite file header or a PostgreSQL custom
        // dump header.
        QVERIFY(contents().startsWith("SQLite format 3") || contents().startsWith("PGDMP"));
    }

    void clearDataWindow()
    {
        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        ScriptedPrompt prompt;
        TFrm_ClearData dlg;
        dlg.FormShow();
        QCOMPARE(dlg.windowTitle(), u"数据初始化"_s);
        auto *items = child<QListWidget>(&dlg, u"CLB_Data"_s);
        // One list row per Dict_ClearData entry whose F_Flag is 1, each ticked when the window
        // opens.
        QCOMPARE(qint64(items->count()), scalarInt(u"SELECT COUNT(*) FROM Dict_ClearData WHERE F_Flag = 1"_s));
        for (int i = 0; i < items->count(); ++i) {
            QCOMPARE(items->item(i)->checkState(), Qt::Checked);
            items->item(i)->setCheckState(Qt::Unchecked);
        }
        // Nothing ticked: nothing to ask, nothing changed.
        click(&dlg, u"Btn_OK"_s);
        // With nothing ticked the window says so and asks nothing.
        QCOMPARE(prompt.texts(), QStringList{u"没有勾选要清除的数据。"_s});
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_Card"_s), 1);
        // The question names what goes; No on it: nothing runs.
        items->item(0)->setCheckState(Qt::Checked);
        items->item(2)->setCheckState(Qt::Checked);
        prompt.clear();
        prompt.answer(QMessageBox::No);
        click(&dlg, u"Btn_OK"_s);
        // The question lists each ticked item on its own line between fixed text; No leaves the
        // card row.
        QCOMPARE(prompt.texts(), QStringList{u"数据初始化将永久删除下列数据，删除后不能恢复：\n\n"_s + items->item(0)->text()
                                             + u'\n' + items->item(2)->text() + u"\n\n建议先备份数据库。您确定要数据初始化吗?"_s});
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_Card"_s), 1);
        // The same ticks with Yes clears T_Card.
        prompt.answer(QMessageBox::Yes);
        click(&dlg, u"Btn_OK"_s);
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_Card"_s), 0);
        QString e;
        // Clearing leaves no ledger mismatches.
        QVERIFY(ledger::mismatches(tdb.db(), &e).isEmpty());
    }

    // Two presses of Enter, wherever the focus is, clear nothing: 清除 is never the
    // default button and the question's default answer is No.
    void strayEnterInDataInitialisationClearsNothing()
    {
        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        QVERIFY(tdb.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName) VALUES ('G1', '洗发水')"_s));
        // Each question is answered with its default button.
        ScriptedPrompt prompt; // answers each question as Enter would
        for (const QString &focus : {u"CLB_Data"_s, u"Btn_OK"_s}) {
            TFrm_ClearData dlg;
            dlg.show();
            // Shown for real so key presses go through normal focus and default-button handling.
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            auto *clear = child<QPushButton>(&dlg, u"Btn_OK"_s);
            QVERIFY(!clear->isDefault());
            // Neither default nor auto-default, so Enter never presses 清除.
            QVERIFY(!clear->autoDefault());
            QWidget *w = child<QWidget>(&dlg, focus);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            // A second Return covers one taken by the focused control; together they must close
            // the dialog.
            if (dlg.isVisible())
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Return);
            QVERIFY2(!dlg.isVisible(), qPrintable(focus)); // Enter closed the dialog
        }
        // 清除 pressed on purpose, then Enter on the question: No.
        TFrm_ClearData dlg;
        dlg.FormShow();
        prompt.clear();
        click(&dlg, u"Btn_OK"_s);
        QCOMPARE(prompt.messages.size(), 1);
        // Pressing 清除 on purpose asks one question whose default is No, so Enter there keeps the
        // data.
        QCOMPARE(prompt.last().defaultButton, QMessageBox::No);
        QVERIFY(prompt.last().text.contains(u"清除会员资料"_s));
        // Both tables still hold their rows.
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_Card"_s), 1);
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_Goods"_s), 1);
    }

    // Restoring, writing a backup over an older one and deleting an operator each ask
    // a question that Enter answers with No.
    void destructiveQuestionsDefaultToNo()
    {
        QTemporaryDir dir;
        tdb.data()->Ini.writeString(u"config"_s, u"DirectoryList"_s, dir.path());
        ScriptedPrompt prompt;
        TFrm_NewBackup dlg;
        dlg.FormShow();
        // Restore is not auto-default, so Enter cannot start it.
        QVERIFY(!child<QPushButton>(&dlg, u"Btn_Restore"_s)->autoDefault());
        child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"shop.bak"_s);
        click(&dlg, u"Btn_Start"_s);
        const QString path = QDir(dir.path()).filePath(u"shop.bak"_s);
        const QByteArray first = [&] { QFile f(path); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
        // The first backup wrote a non-empty file.
        QVERIFY(!first.isEmpty());

        // The same name again: the older backup stays.
        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        // A card row added since makes a new backup differ, so an unchanged file shows nothing was
        // written.
        prompt.clear();
        click(&dlg, u"Btn_Start"_s);
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.last().defaultButton, QMessageBox::No);
        // The overwrite question warns that the old content will be lost, with No as default.
        QVERIFY(prompt.last().text.contains(u"原来的内容将丢失"_s));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), first);
        f.close();

        // Restore: the question says what goes, and Enter keeps the data.
        child<QListWidget>(&dlg, u"FileListBox1"_s)->setCurrentRow(0);
        prompt.clear();
        click(&dlg, u"Btn_Restore"_s);
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.last().defaultButton, QMessageBox::No);
        QVERIFY(prompt.last().text.contains(u"都将丢失"_s));
        // Enter on the restore question leaves restored() false and the card row added after the
        // backup still present.
        QVERIFY(!dlg.restored());
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM T_Card"_s), 1);

        // An operator.
        qint64 id = 0;
        QVERIFY(operators::addOperator(tdb.db(), u"离职"_s, QString(), operators::OrdinaryRole, QString(), &id).ok);
        TFrm_UserList list;
        list.FormShow();
        auto *users = child<QTreeWidget>(&list, u"ListView1"_s);
        users->setCurrentItem(itemWithKey(users, id));
        prompt.clear();
        click(&list, u"Btn_Del"_s);
        // The delete question also defaults to No, and the operator's row remains.
        QCOMPARE(prompt.last().defaultButton, QMessageBox::No);
        QCOMPARE(scalarInt(u"SELECT COUNT(*) FROM Admin WHERE UserID = ?"_s, {id}), 1);
    }
};

// QTEST_MAIN makes the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TstAdmin)
#include "tst_admin.moc"
