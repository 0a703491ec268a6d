/*
 * Drives the goods catalogue window and the goods editor dialog on a real test database, through
 * their own controls and through the main window's goods commands. init seeds four nested
 * categories and five items, registers the commands in the Actions registry and installs the goods
 * module on them; cleanup undoes this in reverse order, so every test starts from the same rows.
 * Catalogue tests read the shared Qry_Goods dataset, the status text and the prompts recorded by
 * ScriptedPrompt. Editor tests go through withEditor, which queues a zero-delay timer before the
 * modal editor opens, so the callback runs inside the editor's own event loop.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "goods/GoodsActions.h"
#include "ops/GoodsRules.h"
#include "goods/U_Addgoods.h"
#include "goods/U_Goods.h"
#include "grid/CategoryTree.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "grid/U_tree.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using namespace Qt::StringLiterals;

// The goods catalogue and the goods editor, driven through their controls and the
// main window's goods commands on a real database.
class TestGoods : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); } // the shipped schema lives in the static data library
    void init();
    void cleanup();

    // Each *_data slot fills a table that QTest runs the same-named test against, once per row,
    // with init and cleanup around every row.
    void categoryFilter_data();
    void categoryFilter();
    void searchEmptyKeyListsEveryRow();
    void searchContainsTrimmedKey_data();
    void searchContainsTrimmedKey();
    void deleteOnEmptyList();
    void deleteSingle_data();
    void deleteSingle();
    void batchDeleteGoesOnAfterAFailure();
    void windowRights_data();
    void windowRights();
    void popupEntriesRunTheirCommands();
    void saveAsWorkbook();
    void printListsWhatTheCatalogueShows();

    // The editor group covers proposing automatic codes, checking input before saving, and
    // carrying a code change to bill lines.
    void autoCodeProposedAndAdvanced();
    void exitKeepsEditedProposal();
    void firstCodesOnANewCatalogue();
    void proposalSkipsCodesInUse();
    void codeWithoutCounterProposesNothing();
    void tickingAutoWritesSetting();
    void categoryPickedInEditor();
    void refusals_data();
    void refusals();
    void codeWithBlanksIsTheSameCode();
    void codeChangeCarriedToBillLines();
    void failedCarryKeepsOldCode();
    void editWithoutCodeChangeLeavesBillLines();

    void screenshot();

private:
    // What withEditor saw: whether the editor came up at all, and whether it was still open after
    // the callback had acted on it.
    struct ModalRun
    {
        // Set only when the active modal widget is a TFrm_Addgoods; it stays false if the command
        // showed a message or nothing at all.
        bool seen = false;
        // True when the button the callback clicked did not close the dialog, as happens when
        // input is refused. withEditor then rejects the dialog itself so that open() returns.
        bool stayedOpen = false;
    };
    // Runs `open` (which shows the editor modally) and acts on the editor once it is up.
    ModalRun withEditor(const std::function<void()> &open, const std::function<void(TFrm_Addgoods *)> &act);
    // The caller owns the window, and it is destroyed when the returned pointer goes out of scope.
    std::unique_ptr<TFrm_Goods> openGoods();
    // The name is used for the trigger and, outside SQLite, also for its PL/pgSQL function. The
    // condition is spliced in as SQL text and may refer to OLD or NEW.
    void refuse(const QString &name, const QString &op, const QString &table, const QString &condition);
    // A negative result means the code is not in the dataset; tests assert absence with < 0.
    int rowOf(const QString &code) const;
    // Codes come in the dataset's own order, so callers sort them when order is not under test.
    QStringList shownCodes() const;
    // Reads T_Goods directly, bypassing the dataset, so it shows what was actually committed. The
    // column name is spliced into the SQL.
    QVariant goodsValue(const QString &code, const QString &column);
    // Selects grid rows by their index in Qry_Goods, so it relies on view rows matching dataset
    // rows.
    void selectRows(TFrm_Goods *w, const QStringList &codes);

    // The test database and its data module; Qry_Goods on it is the dataset the catalogue
    // displays.
    TestDb tdb;
    // Recreated per test, so recorded messages and queued answers never carry over between tests.
    std::unique_ptr<ScriptedPrompt> sp;
    // Parent of every registered QAction; resetting it deletes them.
    std::unique_ptr<QWidget> mainWindow;
};

// Command name and caption, as the main window registers them.
static const QList<QPair<QString, QString>> kGoodsActions = {
    {u"M_Goods"_s, u"商品资料"_s},       {u"AddGoods"_s, u"新增&A"_s},       {u"EditGoods"_s, u"编辑&E"_s},
    {u"DelGoods"_s, u"删除&D"_s},        {u"CancelGoods"_s, u"取消&C"_s},    {u"Addgoods_Add"_s, u"添加商品"_s},
    {u"Addgoods_Edit"_s, u"编辑商品"_s}, {u"Addgoods_del"_s, u"删除商品"_s}, {u"Exp_goods"_s, u"Excel"_s},
    {u"Q_goods"_s, u"打印&P"_s},         {u"Select_addgoods"_s, u"新增"_s}};

void TestGoods::init()
{
    // Has to come first: every statement below runs on this connection.
    ORVALIS_INIT_DB(tdb);
    sp = std::make_unique<ScriptedPrompt>();
    // Starts with every right granted; windowRights revokes one right at a time.
    loginWithAllRights(QString());
    // Automatic codes start off; tests that need them switch T_SoftInfo.autogoodscode on directly.
    goods::setAutoGoodsCode(false);

    // The main window's goods commands, as the main window registers them.
    mainWindow = std::make_unique<QWidget>();
    WindowHost::setMainWindow(mainWindow.get());
    // Empties the registry before this test's commands are added, so no name is registered twice.
    Actions::clear();
    for (const auto &[name, caption] : kGoodsActions) {
        auto *a = new QAction(caption, mainWindow.get());
        a->setObjectName(name);
        Actions::add(a);
    }
    // Runs after the loop, so the goods module is installed onto commands that already exist.
    goods::installActions(mainWindow.get());

    // The goods, categories and bill lines are rebuilt for each test, so the exact counts checked
    // later hold.
    QVERIFY(tdb.exec(u"DELETE FROM T_Goods"_s));
    QVERIFY(tdb.exec(u"DELETE FROM Goods_Category"_s));
    // The bill lines start empty because the code-change tests count them by code.
    QVERIFY(tdb.exec(u"DELETE FROM T_CardCashDetail"_s));
    // Category codes nest by prefix: 0102 lies under 01 and 010203 under 0102, while 02 stands
    // apart.
    const QList<QStringList> cats = {
        {u"01"_s, u"饮料"_s}, {u"0102"_s, u"果汁"_s}, {u"010203"_s, u"鲜榨果汁"_s}, {u"02"_s, u"食品"_s}};
    for (const QStringList &c : cats)
        QVERIFY(tdb.exec(u"INSERT INTO Goods_Category (code, name) VALUES (?, ?)"_s, {c[0], c[1]}));
    struct G { const char16_t *type, *code, *name, *price, *bar; };
    // G5 has an empty category, so only the root lists it. Its null barcode lets the empty-key
    // search prove that rows with an empty searched column come back, and its name holds the % the
    // escape tests search for.
    const G rows[] = {
        {u"01", u"G1", u"矿泉水", u"2", u"6901"},
        {u"0102", u"G2", u"橙汁", u"5.5", u"6902"},
        {u"010203", u"G3", u"鲜榨苹果汁", u"12", u"6903"},
        {u"02", u"G4", u"面包", u"6", u"6904"},
        {u"", u"G5", u"100%纯棉毛巾", u"15", nullptr},
    };
    // InPrice is stored as zero Money for every item, which refusals relies on when it checks that
    // nothing changed. BarCode is stored as NULL when bar is null.
    for (const G &g : rows)
        QVERIFY(tdb.exec(u"INSERT INTO T_Goods (GoodsType, GoodsCode, GoodsName, SalePrice, InPrice, Units, BarCode) "
                         u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                         {QString::fromUtf16(g.type), QString::fromUtf16(g.code), QString::fromUtf16(g.name),
                          tdb.db().money(Money::fromString(QString::fromUtf16(g.price))), tdb.db().money(Money()),
                          u"个"_s, g.bar ? QVariant(QString::fromUtf16(g.bar)) : QVariant()}));
}

void TestGoods::cleanup()
{
    // The prompt goes first, the registry is cleared before the window that owns the actions is
    // deleted, and the host is detached before that window is destroyed, so none of them outlives
    // what it refers to. The database is torn down last.
    sp.reset();
    Actions::clear();
    WindowHost::setMainWindow(nullptr);
    mainWindow.reset();
    tdb.tearDown();
}

TestGoods::ModalRun TestGoods::withEditor(const std::function<void()> &open,
                                          const std::function<void(TFrm_Addgoods *)> &act)
{
    // The lambda captures run by reference. It fires while open() is still blocked in the editor's
    // modal loop, so run is filled in before it is returned.
    ModalRun run;
    // A zero-delay timer fires only once an event loop runs. Here that is the loop of the dialog
    // open() shows, so the callback sees the editor already up.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TFrm_Addgoods *>(QApplication::activeModalWidget());
        // If anything other than the editor is modal, nothing is done and seen stays false.
        if (!d)
            return;
        run.seen = true;
        act(d);
        // Still visible means the click did not close the dialog. Rejecting it ends the modal loop
        // so open() can return.
        if (d->isVisible()) {
            run.stayedOpen = true;
            d->reject();
        }
    });
    open();
    return run;
}

std::unique_ptr<TFrm_Goods> TestGoods::openGoods()
{
    auto w = std::make_unique<TFrm_Goods>();
    // The window is shown so that visibility, focus and key clicks behave as they do for a user.
    w->show();
    return w;
}

// Makes the database refuse a statement, the way a constraint or another program's rule would.
void TestGoods::refuse(const QString &name, const QString &op, const QString &table, const QString &condition)
{
    // SQLite allows a WHEN clause and RAISE inside the trigger itself. The other path uses
    // PostgreSQL syntax, where a trigger has to call a separate PL/pgSQL function.
    if (tdb.db().isSQLite()) {
        QVERIFY(tdb.exec(u"CREATE TRIGGER "_s + name + u" BEFORE "_s + op + u" ON "_s + table + u" FOR EACH ROW WHEN "_s
                         + condition + u" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s));
    } else {
        // RETURN COALESCE(NEW, OLD) lets rows outside the condition through for both UPDATE, where
        // NEW is set, and DELETE, where NEW is null and OLD is returned.
        QVERIFY(tdb.exec(u"CREATE FUNCTION "_s + name + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "_s
                         + condition + u" THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                                       u"RETURN COALESCE(NEW, OLD); END $$"_s));
        // BEFORE ... FOR EACH ROW checks every row on its own. In a batch, only the matching rows
        // fail.
        QVERIFY(tdb.exec(u"CREATE TRIGGER "_s + name + u" BEFORE "_s + op + u" ON "_s + table
                         + u" FOR EACH ROW EXECUTE FUNCTION "_s + name + u"()"_s));
    }
}

int TestGoods::rowOf(const QString &code) const { return tdb.data()->Qry_Goods->find(u"GoodsCode"_s, code); }

QStringList TestGoods::shownCodes() const
{
    QStringList codes;
    // Reads the dataset the catalogue displays, not the view, so the result is the same however
    // the grid is drawn.
    DataSet *g = tdb.data()->Qry_Goods;
    for (int r = 0; r < g->rowCount(); ++r)
        codes << g->text(r, g->fieldIndex(u"GoodsCode"_s));
    return codes;
}

QVariant TestGoods::goodsValue(const QString &code, const QString &column)
{
    // Only called with fixed column names from this file.
    return tdb.scalar(u"select "_s + column + u" from T_Goods where GoodsCode = ?"_s, {code});
}

void TestGoods::selectRows(TFrm_Goods *w, const QStringList &codes)
{
    QTableView *view = w->grid()->view();
    QItemSelectionModel *sel = view->selectionModel();
    // Clears any earlier selection, so only the given codes end up selected.
    sel->clearSelection();
    for (const QString &c : codes) {
        const int row = rowOf(c);
        // An unknown code fails the test and names that code.
        QVERIFY2(row >= 0, qPrintable(c));
        // Column 0 combined with the Rows flag selects the whole row, which is what the grid's
        // selectedRows counts.
        sel->select(view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// ---------------------------------------------------------------- catalogue

void TestGoods::categoryFilter_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("listed");
    // A category lists the items whose type starts with its code: 01 takes G1, G2 (0102) and G3
    // (010203), but not G4 (02).
    QTest::newRow("01 and below") << u"01"_s << QStringList{u"G1"_s, u"G2"_s, u"G3"_s};
    QTest::newRow("0102 and below") << u"0102"_s << QStringList{u"G2"_s, u"G3"_s};
    QTest::newRow("leaf") << u"010203"_s << QStringList{u"G3"_s};
    QTest::newRow("02") << u"02"_s << QStringList{u"G4"_s};
    // The root lists every item in GoodsID order, which is insertion order G1 to G5, including G5
    // with its empty type.
    QTest::newRow("root lists all by GoodsID") << QString()
                                               << QStringList{u"G1"_s, u"G2"_s, u"G3"_s, u"G4"_s, u"G5"_s};
}

void TestGoods::categoryFilter()
{
    QFETCH(QString, code);
    QFETCH(QStringList, listed);
    auto w = openGoods();
    auto *tree = w->findChild<QTreeWidget *>(u"TreeView1"_s);
    QVERIFY(tree);
    // The tree's first top-level item is the root caption; category items sit under it.
    QCOMPARE(tree->topLevelItem(0)->text(0), u"商品分类"_s);
    QTreeWidgetItem *item = FindCategoryItem(tree, code);
    QVERIFY(item);
    tree->setCurrentItem(item);
    // Calls the double-click handler directly, which filters the list by the current tree item.
    w->TreeView1DblClick();
    QCOMPARE(shownCodes(), listed);
    // After a tree filter the status reads " 共有 N 条记录" with a leading space, unlike the initial
    // "当前共有" text. For 02 it is " 共有 1 条记录".
    QCOMPARE(w->statusText(), u" 共有 "_s + QString::number(listed.size()) + u" 条记录"_s);
}

void TestGoods::searchEmptyKeyListsEveryRow()
{
    auto w = openGoods();
    // The first load uses the "当前共有" form of the status text.
    QCOMPARE(w->statusText(), u"当前共有 5 条记录"_s);
    // Narrow the list first, then an empty (blank) key brings every row back,
    // also the one whose searched column is empty.
    auto *tree = w->findChild<QTreeWidget *>(u"TreeView1"_s);
    tree->setCurrentItem(FindCategoryItem(tree, u"02"_s));
    w->TreeView1DblClick();
    // 02 holds only G4, so the list is narrowed before the empty-key search.
    QCOMPARE(shownCodes().size(), 1);
    auto *combo = w->findChild<QComboBox *>(u"Combo_Field"_s);
    // The field combo lists captions from T_FieldShow, so the barcode caption is looked up to
    // select that column.
    const QString barCaption = tdb.scalar(u"select name from T_FieldShow where tablename = 'goods' and Field = ?"_s,
                                          {u"BarCode"_s}).toString();
    // If BarCode has no caption, the combo stays on its default column.
    if (!barCaption.isEmpty())
        combo->setCurrentText(barCaption);
    // Three blanks count as an empty key once trimmed.
    w->findChild<QLineEdit *>(u"Edit_key"_s)->setText(u"   "_s);
    w->Btn_OKClick();
    QStringList codes = shownCodes();
    codes.sort();
    QCOMPARE(codes, (QStringList{u"G1"_s, u"G2"_s, u"G3"_s, u"G4"_s, u"G5"_s}));
    // The search path sets the leading-space status form, here with all 5 rows.
    QCOMPARE(w->statusText(), u" 共有 5 条记录"_s);
    // The query button is still enabled after the search.
    QVERIFY(w->findChild<QPushButton *>(u"Btn_OK"_s)->isEnabled());
    // An empty key is not refused with a message.
    QVERIFY(sp->messages.isEmpty());
}

void TestGoods::searchContainsTrimmedKey_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("listed");
    // The key is trimmed to 果汁 and matched anywhere: 鲜榨苹果汁 contains it, while 橙汁 does not.
    QTest::newRow("name, trimmed, anywhere") << u"GoodsName"_s << u" 果汁 "_s << QStringList{u"G3"_s};
    // Matching ignores case, so g4 finds G4.
    QTest::newRow("code, any case") << u"GoodsCode"_s << u"g4"_s << QStringList{u"G4"_s};
    QTest::newRow("percent is plain data") << u"GoodsName"_s << u"100%"_s << QStringList{u"G5"_s};
    // Were % a wildcard, a lone % would match all five names. Only G5's name contains it
    // literally.
    QTest::newRow("lone percent") << u"GoodsName"_s << u"%"_s << QStringList{u"G5"_s};
    // A quote inside the key matches nothing and raises no error message.
    QTest::newRow("quote is plain data") << u"GoodsName"_s << u"x' or '1'='1"_s << QStringList{};
    // As a LIKE wildcard, 69_1 would match 6901. As plain text, no barcode contains it.
    QTest::newRow("underscore is plain data") << u"BarCode"_s << u"69_1"_s << QStringList{};
}

void TestGoods::searchContainsTrimmedKey()
{
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(QStringList, listed);
    const QString caption = tdb.scalar(u"select name from T_FieldShow where tablename = 'goods' and Field = ?"_s,
                                       {field}).toString();
    // A column missing from the grid configuration cannot be chosen in the combo, so that row is
    // skipped.
    if (caption.isEmpty())
        QSKIP("the shipped goods grid configuration has no such column");
    auto w = openGoods();
    w->findChild<QComboBox *>(u"Combo_Field"_s)->setCurrentText(caption);
    auto *edit = w->findChild<QLineEdit *>(u"Edit_key"_s);
    edit->setText(key);
    // Enter in the key box searches.
    edit->setFocus();
    // Return in the key box runs the same search as the query button.
    QTest::keyClick(edit, Qt::Key_Return);
    QStringList codes = shownCodes();
    codes.sort();
    QCOMPARE(codes, listed);
    // A failed query would show a prompt. Its text is printed if one appears.
    QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'|')));
}

void TestGoods::deleteOnEmptyList()
{
    auto w = openGoods();
    // Empties the shared dataset with a query that matches no code while the window stays open.
    QVERIFY(tdb.data()->OpenSQL(tdb.data()->Qry_Goods, u"select * from T_Goods where GoodsCode = ?"_s,
                                SqlArgs{u"none"_s}));
    QVERIFY(Actions::trigger(Cmd::DelGoods));
    QCOMPARE(sp->texts(), QStringList{u"没有删除的记录！"_s});
    // Not reloaded.
    QCOMPARE(tdb.data()->Qry_Goods->rowCount(), 0);
}

void TestGoods::deleteSingle_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer"); // NoButton: a stray Enter
    // DelGoods and Addgoods_del run the same single-item delete.
    QTest::newRow("DelGoods yes") << u"DelGoods"_s << int(QMessageBox::Yes);
    QTest::newRow("Addgoods_del yes") << u"Addgoods_del"_s << int(QMessageBox::Yes);
    QTest::newRow("no") << u"DelGoods"_s << int(QMessageBox::No);
    // With no answer queued, the prompt falls back on its default button. That is No, so nothing
    // is deleted.
    QTest::newRow("Enter") << u"DelGoods"_s << int(QMessageBox::NoButton);
}

void TestGoods::deleteSingle()
{
    QFETCH(QString, action);
    QFETCH(int, answer);
    const bool yes = answer == QMessageBox::Yes;
    auto w = openGoods();
    DataSet *g = tdb.data()->Qry_Goods;
    // Both the current record and the grid selection point at G2, because a single delete names
    // the current item in its question.
    QVERIFY(g->moveTo(rowOf(u"G2"_s)));
    selectRows(w.get(), {u"G2"_s});
    if (answer != QMessageBox::NoButton)
        sp->answer(QMessageBox::StandardButton(answer));
    QVERIFY(Actions::trigger(CommandName(action)));
    QCOMPARE(sp->messages.size(), 1);
    // The question names the item, here G2's name, taken from the current record.
    QCOMPARE(sp->messages[0].text, u"确定要删除这条商品记录吗！\n商品“橙汁”的资料将被删除，不能恢复。"_s);
    QCOMPARE(sp->messages[0].defaultButton, QMessageBox::No);
    QCOMPARE(sp->messages[0].caption, u"警告"_s);
    QCOMPARE(sp->messages[0].icon, Prompt::Icon::Information);
    // Only a Yes removes G2; every other answer keeps all 5 rows.
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods where GoodsCode = 'G2'"_s).toInt(), yes ? 0 : 1);
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods"_s).toInt(), yes ? 4 : 5);
    // Reloaded in code order either way.
    QCOMPARE(w->statusText(), u"当前共有 "_s + QString::number(yes ? 4 : 5) + u" 条记录"_s);
}

void TestGoods::batchDeleteGoesOnAfterAFailure()
{
    // Every DELETE of G2 fails at the database, while G1 and G3 can still be deleted.
    refuse(u"refuse_g2_delete"_s, u"DELETE"_s, u"T_Goods"_s, u"OLD.GoodsCode = 'G2'"_s);
    auto w = openGoods();
    selectRows(w.get(), {u"G1"_s, u"G2"_s, u"G3"_s});
    // Three selected rows make the command take the batch path with its own question.
    QCOMPARE(w->grid()->selectedRows().size(), 3);
    // One queued Yes answers the batch question.
    sp->answer(QMessageBox::Yes);
    QVERIFY(Actions::trigger(Cmd::DelGoods));
    // Exactly two prompts appear: the batch question, then a single failure message rather than
    // one per row.
    QCOMPARE(sp->texts(), (QStringList{u"确定要删除这批商品记录吗！\n选中的 3 条商品资料将被删除，不能恢复。"_s,
                                       u"批量删除商品记录失败,请与软件开发商联系!"_s}));
    // A closed dataset yields an empty list, so the comparison below fails instead of reading from
    // it.
    QStringList left = tdb.data()->Qry_Goods->isOpen() ? shownCodes() : QStringList();
    // G1 and G3 are gone even though G2 failed between them, so each row's delete stands on its
    // own.
    QCOMPARE(left, (QStringList{u"G2"_s, u"G4"_s, u"G5"_s}));
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods"_s).toInt(), 3);
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods where GoodsCode in ('G1', 'G3')"_s).toInt(), 0);
    // The failure leaves no transaction open.
    QVERIFY(!tdb.db().inTransaction());
}

void TestGoods::windowRights_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("control");
    // Each row pairs a right number with the control that right governs.
    QTest::newRow("12 query") << 12 << u"Btn_OK"_s;
    QTest::newRow("14 batch category") << 14 << u"N6"_s;
    QTest::newRow("15 export") << 15 << u"N11"_s;
    QTest::newRow("62 field chooser") << 62 << u"N8_goods"_s;
    QTest::newRow("63 categories") << 63 << u"N2"_s;
}

void TestGoods::windowRights()
{
    QFETCH(int, right);
    QFETCH(QString, control);
    // The control may be a button, a submenu or an action, tried in that order; anything not found
    // counts as disabled.
    auto enabled = [&](TFrm_Goods *w) {
        if (auto *b = w->findChild<QPushButton *>(control))
            return b->isEnabled();
        if (auto *m = w->findChild<QMenu *>(control))
            return m->menuAction()->isEnabled();
        auto *a = w->findChild<QAction *>(control);
        return a && a->isEnabled();
    };
    {
        auto w = openGoods();
        QVERIFY(enabled(w.get()));
    }
    // The new window is built after the right is revoked, so it sees the changed session.
    Session::instance().setRight(right, false);
    auto w = openGoods();
    QVERIFY(!enabled(w.get()));
}

// The grid's popup entries carry their own names and run the main window's commands.
void TestGoods::popupEntriesRunTheirCommands()
{
    auto w = openGoods();
    auto *menu = w->findChild<QMenu *>(u"PopupMenu2"_s);
    QVERIFY(menu);
    // Each entry: the popup entry's name, the command it runs and the caption it must show.
    const struct { const char16_t *entry, *command, *caption; } entries[] = {
        {u"N3", u"Addgoods_Add", u"添加商品"}, {u"N13", u"Addgoods_Edit", u"编辑商品"}, {u"N14", u"Addgoods_del", u"删除商品"}};
    for (const auto &e : entries) {
        QAction *entry = w->findChild<QAction *>(QString::fromUtf16(e.entry));
        QVERIFY2(entry && menu->actions().contains(entry), qPrintable(QString::fromUtf16(e.entry)));
        QCOMPARE(entry->text(), QString::fromUtf16(e.caption));
        QAction *command = Actions::find(CommandName(QStringView(e.command)));
        // The entry follows the enabled state of its command both ways.
        command->setEnabled(false);
        QVERIFY(!entry->isEnabled());
        command->setEnabled(true);
        QVERIFY(entry->isEnabled());
        // Only count that the command runs: its own window is tested elsewhere.
        disconnect(command, &QAction::triggered, nullptr, nullptr);
        int runs = 0;
        connect(command, &QAction::triggered, this, [&] { ++runs; });
        entry->trigger();
        QCOMPARE(runs, 1);
        // Drops the counter again, so the lambda holding the local runs is not left connected.
        disconnect(command, &QAction::triggered, nullptr, nullptr);
    }
}

void TestGoods::saveAsWorkbook()
{
    auto w = openGoods();
    // The typed name has no extension; ExportFileName gives the file actually written.
    const QString typed = QDir(tdb.home()).filePath(u"商品"_s);
    // Queues the name the file dialog returns.
    sp->chooseFile(typed);
    w->Excel2Click();
    QCOMPARE(sp->texts(), QStringList{u"文件"_s + ExportFileName(typed) + u"已保存。"_s});
    QFile f(ExportFileName(typed));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    QCOMPARE(f.read(2), QByteArray("PK")); // a real workbook (a zip package)

    // An empty list asks for no file.
    sp->clear();
    // Empties the dataset with a query that matches nothing, as in deleteOnEmptyList.
    QVERIFY(tdb.data()->OpenSQL(tdb.data()->Qry_Goods, u"select * from T_Goods where GoodsCode = ?"_s,
                                SqlArgs{u"none"_s}));
    w->Excel2Click();
    QCOMPARE(sp->texts(), QStringList{u"当前没有记录"_s});
    // No file dialog is shown for an empty list.
    QVERIFY(sp->fileCaptions.isEmpty());
}

void TestGoods::printListsWhatTheCatalogueShows()
{
    Report *report = tdb.data()->report(u"frx_goods"_s);
    QVERIFY(report);
    // The report layout is loaded from the test resources before the print command runs.
    QVERIFY(report->loadFromFile(TestDb::resourcesDir() + u"/Reports/frx_goods.fr3"_s));
    auto w = openGoods();
    auto *tree = w->findChild<QTreeWidget *>(u"TreeView1"_s);
    // 0102 narrows the list to G2 and G3, so the report can be checked against the filtered
    // catalogue.
    tree->setCurrentItem(FindCategoryItem(tree, u"0102"_s));
    w->TreeView1DblClick();

    QStringList printed;
    // The hook collects every text item from the laid-out preview pages instead of displaying
    // them.
    ReportPreview::setTestHook([&](ReportPreview *p) {
        for (const LayoutPage &page : p->pages())
            for (const LayoutItem &item : page.items)
                if (item.kind == LayoutItem::Text)
                    printed << item.text;
    });
    const bool ran = Actions::trigger(Cmd::Q_goods);
    // The hook is cleared before any check, so a failed check cannot leave it set for later tests.
    ReportPreview::setTestHook({});
    QVERIFY(ran);
    QVERIFY2(printed.contains(u"橙汁"_s), qPrintable(printed.join(u'|')));
    QVERIFY(printed.contains(u"鲜榨苹果汁"_s));
    // G1 belongs to 01, outside 0102, so it must not be printed.
    QVERIFY(!printed.contains(u"矿泉水"_s));
}

// ---------------------------------------------------------------- editor

void TestGoods::autoCodeProposedAndAdvanced()
{
    // Automatic codes on, with SP0041 stored as the next code.
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 1"_s));
    tdb.data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, u"SP0041"_s);
    auto w = openGoods();
    QCOMPARE(w->statusText(), u"当前共有 5 条记录"_s);
    const ModalRun run = withEditor([] { Actions::trigger(Cmd::AddGoods); }, [](TFrm_Addgoods *d) {
        QCOMPARE(d->windowTitle(), u"新增商品信息"_s);
        QVERIFY(d->findChild<QCheckBox *>(u"cb_Auto"_s)->isChecked());
        QCOMPARE(d->findChild<QLineEdit *>(u"Edit_Code"_s)->text(), u"SP0041"_s);
        // The navigator is hidden when adding, and the sale price starts at 0.
        QVERIFY(!d->findChild<QWidget *>(u"DBNavigator1"_s)->isVisible());
        QCOMPARE(d->findChild<QLineEdit *>(u"Edit_SalePrice"_s)->text(), u"0"_s);
        // The blanks around the name are trimmed before saving, as the check on GoodsName below
        // shows.
        d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u" 柠檬茶 "_s);
        d->findChild<QLineEdit *>(u"Edit_SalePrice"_s)->setText(u"4.5"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen);
    QVERIFY(!run.stayedOpen);
    QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'|')));
    QCOMPARE(goodsValue(u"SP0041"_s, u"GoodsName"_s).toString(), u"柠檬茶"_s);
    QCOMPARE(Money::fromVariant(goodsValue(u"SP0041"_s, u"SalePrice"_s)), Money::fromString(u"4.5"_s));
    // After saving, the stored code moves to the next one: SP0041 becomes SP0042, with the digits
    // incremented and their width kept.
    QCOMPARE(tdb.data()->Ini.readString(u"Other"_s, u"goodsCode"_s), u"SP0042"_s);
    // The catalogue shows the shared query, so the new item is there at once, and counted.
    QVERIFY(rowOf(u"SP0041"_s) >= 0);
    QCOMPARE(w->statusText(), u"当前共有 6 条记录"_s);

    // The next editor proposes the advanced code.
    const ModalRun again = withEditor([] { Actions::trigger(Cmd::Addgoods_Add); }, [](TFrm_Addgoods *d) {
        QCOMPARE(d->findChild<QLineEdit *>(u"Edit_Code"_s)->text(), u"SP0042"_s);
        // The callback closes the dialog itself, so stayedOpen stays false.
        d->reject();
    });
    QVERIFY(again.seen);
}

// A new database: "自动" is ticked, nothing is stored yet. The first item gets a
// real code and the second the next one.
void TestGoods::firstCodesOnANewCatalogue()
{
    QVERIFY(tdb.exec(u"DELETE FROM T_Goods"_s));
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 1"_s));
    // With no stored code, the first proposal is SP0001 and saving it stores SP0002 for the next
    // editor.
    tdb.data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, QString());
    for (const QString &expected : {u"SP0001"_s, u"SP0002"_s}) {
        const ModalRun run = withEditor([] { goods::openGoodsEditor(1); }, [&](TFrm_Addgoods *d) {
            QCOMPARE(d->findChild<QLineEdit *>(u"Edit_Code"_s)->text(), expected);
            d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"商品"_s + expected);
            QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
        });
        QVERIFY(run.seen && !run.stayedOpen);
        QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'|')));
        QCOMPARE(goodsValue(expected, u"GoodsName"_s).toString(), u"商品"_s + expected);
    }
    // No item is saved with an empty code.
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods where GoodsCode = ''"_s).toInt(), 0);
}

// The stored proposal was taken meanwhile (an item renamed to it): the editor
// proposes the first code no item has.
void TestGoods::proposalSkipsCodesInUse()
{
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 1"_s));
    tdb.data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, u"SP0042"_s);
    // Code comparison ignores case, so sp0042 already takes SP0042, and G2 takes SP0043. The
    // proposal skips both and lands on SP0044.
    QVERIFY(tdb.exec(u"update T_Goods set GoodsCode = 'sp0042' where GoodsCode = 'G1'"_s));
    QVERIFY(tdb.exec(u"update T_Goods set GoodsCode = 'SP0043' where GoodsCode = 'G2'"_s));
    const ModalRun run = withEditor([] { goods::openGoodsEditor(1); }, [](TFrm_Addgoods *d) {
        QCOMPARE(d->findChild<QLineEdit *>(u"Edit_Code"_s)->text(), u"SP0044"_s);
        d->reject();
    });
    QVERIFY(run.seen);
}

void TestGoods::exitKeepsEditedProposal()
{
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 1"_s));
    tdb.data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, u"SP0041"_s);
    const ModalRun run = withEditor([] { goods::openGoodsEditor(1); }, [](TFrm_Addgoods *d) {
        // Btn_Exit closes without saving, yet the edited code is stored as the next proposal.
        d->findChild<QLineEdit *>(u"Edit_Code"_s)->setText(u"TEA0100"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_Exit"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen && !run.stayedOpen);
    QCOMPARE(tdb.data()->Ini.readString(u"Other"_s, u"goodsCode"_s), u"TEA0100"_s);
    // Still 5 items: nothing was added.
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods"_s).toInt(), 5);
}

void TestGoods::codeWithoutCounterProposesNothing()
{
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 1"_s));
    // TEA-X has no trailing digits to advance.
    tdb.data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, u"TEA-X"_s);
    const ModalRun run = withEditor([] { goods::openGoodsEditor(1); }, [](TFrm_Addgoods *d) {
        d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"散茶"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen && !run.stayedOpen);
    QVERIFY(sp->messages.isEmpty());
    // It is still proposed and saved as it stands.
    QCOMPARE(goodsValue(u"TEA-X"_s, u"GoodsName"_s).toString(), u"散茶"_s);
    // With no next code to derive, the stored setting is left empty.
    QCOMPARE(tdb.data()->Ini.readString(u"Other"_s, u"goodsCode"_s), QString());
}

void TestGoods::tickingAutoWritesSetting()
{
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 0"_s));
    tdb.data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, u"SP0007"_s);
    const ModalRun run = withEditor([] { goods::openGoodsEditor(1); }, [this](TFrm_Addgoods *d) {
        auto *box = d->findChild<QCheckBox *>(u"cb_Auto"_s);
        auto *code = d->findChild<QLineEdit *>(u"Edit_Code"_s);
        QVERIFY(!box->isChecked());
        QCOMPARE(code->text(), QString());
        // Ticking writes T_SoftInfo at once, while the editor is still open, and fills the code
        // from the stored value.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(tdb.scalar(u"select autogoodscode from T_SoftInfo"_s).toInt(), 1);
        QVERIFY(goods::autoGoodsCode());
        QCOMPARE(code->text(), u"SP0007"_s);
        // Unticking writes 0 and empties the code box again.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(tdb.scalar(u"select autogoodscode from T_SoftInfo"_s).toInt(), 0);
        QVERIFY(!goods::autoGoodsCode());
        QCOMPARE(code->text(), QString());
        d->reject();
    });
    QVERIFY(run.seen);
}

void TestGoods::categoryPickedInEditor()
{
    QVERIFY(tdb.exec(u"update T_SoftInfo set autogoodscode = 0"_s));
    // Filled in from the picker dialog, so the table and target it was opened with can be checked
    // after the editor closes.
    QString pickerTable;
    int pickerTarget = -1;
    const ModalRun run = withEditor([] { goods::openGoodsEditor(1); }, [&](TFrm_Addgoods *d) {
        // The category tree opens over the editor; pick 0102 there.
        QTimer::singleShot(0, this, [&] {
            auto *tree = qobject_cast<TFrm_Tree *>(QApplication::activeModalWidget());
            if (!tree)
                return;
            pickerTable = tree->TableName;
            pickerTarget = tree->PickTarget;
            auto *view = tree->findChild<QTreeWidget *>(u"TreeView1"_s);
            view->setCurrentItem(FindCategoryItem(view, u"0102"_s));
            tree->TreeView1DblClick();
            // If the double click did not close the picker, it is rejected so the editor can
            // continue.
            if (tree->isVisible())
                tree->reject();
        });
        QTest::mouseClick(d->findChild<QToolButton *>(u"combo_typeButton"_s), Qt::LeftButton);
        // The editor keeps the category code while showing its name in the line edit.
        QCOMPARE(d->CategoryCode, u"0102"_s);
        QCOMPARE(d->findChild<QLineEdit *>(u"combo_type"_s)->text(), u"果汁"_s);
        d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"芒果汁"_s);
        d->findChild<QLineEdit *>(u"Edit_Code"_s)->setText(u"M01"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen && !run.stayedOpen);
    QCOMPARE(pickerTable.toLower(), u"goods_category"_s);
    QCOMPARE(pickerTarget, 3);
    // The code is stored, not the name shown.
    QCOMPARE(goodsValue(u"M01"_s, u"GoodsType"_s).toString(), u"0102"_s);
    // Units: the fourth unit of the dictionary is the default, when there are four.
    const int units = tdb.scalar(u"select count(*) from Dict_Units"_s).toInt();
    // The default unit is only checked when the dictionary holds at least four units.
    if (units >= 4)
        QVERIFY(!goodsValue(u"M01"_s, u"Units"_s).toString().isEmpty());
}

void TestGoods::refusals_data()
{
    QTest::addColumn<int>("addMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sale");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("message");
    // Both duplicate messages are the same text, whether adding or editing.
    const QString dup = u"商品编码有重复,请换一个名称!"_s;
    // addMode 1 runs AddGoods; 0 runs EditGoods on G1, the current record.
    QTest::newRow("add: empty name") << 1 << u"  "_s << u"N1"_s << u"1"_s << u"0"_s << u"商品名称不能为空!"_s;
    QTest::newRow("add: duplicate") << 1 << u"新品"_s << u"G3"_s << u"1"_s << u"0"_s << dup;
    // Trimmed and case-folded, " g3 " is G3's code.
    QTest::newRow("add: duplicate other case, blanks") << 1 << u"新品"_s << u" g3 "_s << u"1"_s << u"0"_s << dup;
    // Editing G1 to G3's code is refused; only keeping its own code would pass.
    QTest::newRow("edit: another item's code") << 0 << u"矿泉水"_s << u"G3"_s << u"2"_s << u"0"_s << dup;
    QTest::newRow("add: sale price text") << 1 << u"新品"_s << u"N1"_s << u"三元"_s << u"0"_s
                                          << u"销售单价必须是数字!"_s;
    QTest::newRow("edit: in price text") << 0 << u"矿泉水"_s << u"G1"_s << u"2"_s << u"1..5"_s
                                         << u"进货单价必须是数字!"_s;
    QTest::newRow("add: negative sale price") << 1 << u"新品"_s << u"N1"_s << u"-1"_s << u"0"_s << u"销售单价不能为负数!"_s;
    QTest::newRow("edit: negative in price") << 0 << u"矿泉水"_s << u"G1"_s << u"2"_s << u"-0.5"_s
                                             << u"进货单价不能为负数!"_s;
    QTest::newRow("add: empty code") << 1 << u"新品"_s << u"  "_s << u"1"_s << u"0"_s << u"商品编码不能为空!"_s;
    // A null QString leaves the code box empty in edit mode.
    QTest::newRow("edit: code emptied") << 0 << u"矿泉水"_s << QString() << u"2"_s << u"0"_s << u"商品编码不能为空!"_s;
    // An empty price is refused as not a number instead of being read as zero.
    QTest::newRow("add: empty price") << 1 << u"新品"_s << u"N1"_s << QString() << u"0"_s << u"销售单价必须是数字!"_s;
    // 1e308 parses as a number but lies outside Money's range, so the range message is shown, not
    // the number one.
    QTest::newRow("add: sale price 1e308") << 1 << u"新品"_s << u"N1"_s << u"1e308"_s << u"0"_s
                                           << u"销售单价超出范围!"_s;
    QTest::newRow("edit: in price past Money") << 0 << u"矿泉水"_s << u"G1"_s << u"2"_s << u"922337203685477.5808"_s
                                               << u"进货单价超出范围!"_s;
    // inf is not accepted as a number.
    QTest::newRow("add: sale price inf") << 1 << u"新品"_s << u"N1"_s << u"inf"_s << u"0"_s << u"销售单价必须是数字!"_s;
}

void TestGoods::refusals()
{
    QFETCH(int, addMode);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, sale);
    QFETCH(QString, in);
    QFETCH(QString, message);
    auto w = openGoods();
    // G1 becomes the current record, so EditGoods opens it for the edit rows.
    QVERIFY(tdb.data()->Qry_Goods->moveTo(rowOf(u"G1"_s)));
    const ModalRun run = withEditor([&] { Actions::trigger(addMode ? Cmd::AddGoods : Cmd::EditGoods); },
                                    [&](TFrm_Addgoods *d) {
        d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(name);
        d->findChild<QLineEdit *>(u"Edit_Code"_s)->setText(code);
        d->findChild<QLineEdit *>(u"Edit_SalePrice"_s)->setText(sale);
        d->findChild<QLineEdit *>(u"Edit_InPrice"_s)->setText(in);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen);
    // A refusal keeps the editor open; withEditor then rejects it.
    QVERIFY(run.stayedOpen);
    // Exactly one prompt, carrying the row's message.
    QCOMPARE(sp->texts(), QStringList{message});
    // Nothing written.
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods"_s).toInt(), 5);
    QCOMPARE(goodsValue(u"G1"_s, u"GoodsName"_s).toString(), u"矿泉水"_s);
    QCOMPARE(Money::fromVariant(goodsValue(u"G1"_s, u"InPrice"_s)), Money());
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods where GoodsCode = 'G3'"_s).toInt(), 1);
}

// A code stored with blanks around it (written before codes were trimmed) is the
// same code as the one typed without them.
void TestGoods::codeWithBlanksIsTheSameCode()
{
    // Inserted directly, so the stored code keeps a trailing blank.
    QVERIFY(tdb.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName) VALUES ('G9 ', '旧商品')"_s));
    for (const QString &typed : {u"G9"_s, u"g9"_s, u" G9 "_s}) {
        bool taken = false;
        QString error;
        // The return value says whether the check ran, with error filled when it did not; the
        // answer itself comes back through taken.
        QVERIFY2(goods::goodsCodeTaken(tdb.db(), typed, {}, &taken, &error), qPrintable(error));
        QVERIFY2(taken, qPrintable(typed));
    }
}

void TestGoods::codeChangeCarriedToBillLines()
{
    // Two bill lines for G1 and one for G4.
    for (const QString &c : {u"G1"_s, u"G1"_s, u"G4"_s})
        QVERIFY(tdb.exec(u"INSERT INTO T_CardCashDetail (GoodsCode, GoodsName, BillCode) VALUES (?, ?, ?)"_s,
                         {c, u"x"_s, u"XF-2026-01-01-0001"_s}));
    auto w = openGoods();
    QVERIFY(tdb.data()->Qry_Goods->moveTo(rowOf(u"G1"_s)));
    const ModalRun run = withEditor([] { Actions::trigger(Cmd::EditGoods); }, [](TFrm_Addgoods *d) {
        QCOMPARE(d->windowTitle(), u"编辑商品信息"_s);
        // The editor keeps the code the item had before editing, so the code change can be applied
        // to the bill lines.
        QCOMPARE(d->OldCode, u"G1"_s);
        // The category is shown by name (饮料 for 01), not by its code.
        QCOMPARE(d->findChild<QLineEdit *>(u"combo_type"_s)->text(), u"饮料"_s);
        QCOMPARE(d->findChild<QLineEdit *>(u"Edit_SalePrice"_s)->text(), u"2"_s);
        // The blanks are trimmed, so the saved code is W01.
        d->findChild<QLineEdit *>(u"Edit_Code"_s)->setText(u" W01 "_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen && !run.stayedOpen);
    QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'|')));
    QCOMPARE(goodsValue(u"W01"_s, u"GoodsName"_s).toString(), u"矿泉水"_s);
    // Both G1 lines now carry W01, while the G4 line is untouched.
    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCashDetail where GoodsCode = 'W01'"_s).toInt(), 2);
    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCashDetail where GoodsCode = 'G1'"_s).toInt(), 0);
    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCashDetail where GoodsCode = 'G4'"_s).toInt(), 1);
    // The catalogue shows the new code without being reopened.
    QVERIFY(rowOf(u"W01"_s) >= 0);
}

void TestGoods::failedCarryKeepsOldCode()
{
    QVERIFY(tdb.exec(u"INSERT INTO T_CardCashDetail (GoodsCode, GoodsName, BillCode) VALUES ('G1', 'x', 'b')"_s));
    // Every update of a bill line fails, so carrying the new code over fails.
    refuse(u"refuse_line_update"_s, u"UPDATE"_s, u"T_CardCashDetail"_s, u"1 = 1"_s);
    auto w = openGoods();
    QVERIFY(tdb.data()->Qry_Goods->moveTo(rowOf(u"G1"_s)));
    const ModalRun run = withEditor([] { Actions::trigger(Cmd::EditGoods); }, [](TFrm_Addgoods *d) {
        d->findChild<QLineEdit *>(u"Edit_Code"_s)->setText(u"W01"_s);
        d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"改名"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen && !run.stayedOpen); // closes in both outcomes
    // The only message is the save failure.
    QCOMPARE(sp->texts(), QStringList{u"保存数据失败"_s});
    // One transaction: the goods row kept its code and name along with the bill line.
    QCOMPARE(goodsValue(u"G1"_s, u"GoodsName"_s).toString(), u"矿泉水"_s);
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods where GoodsCode = 'W01'"_s).toInt(), 0);
    QCOMPARE(tdb.scalar(u"select count(*) from T_CardCashDetail where GoodsCode = 'G1'"_s).toInt(), 1);
    // And the catalogue shows what the database holds.
    QVERIFY(rowOf(u"G1"_s) >= 0);
    QVERIFY(rowOf(u"W01"_s) < 0);
    // The rollback leaves no transaction open.
    QVERIFY(!tdb.db().inTransaction());
}

void TestGoods::editWithoutCodeChangeLeavesBillLines()
{
    // Any statement on the bill lines would fail: editing without a code change runs none.
    refuse(u"refuse_line_update"_s, u"UPDATE"_s, u"T_CardCashDetail"_s, u"1 = 1"_s);
    auto w = openGoods();
    QVERIFY(tdb.data()->Qry_Goods->moveTo(rowOf(u"G2"_s)));
    const ModalRun run = withEditor([] { Actions::trigger(Cmd::Addgoods_Edit); }, [](TFrm_Addgoods *d) {
        d->findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"鲜橙汁"_s);
        // The unit is taken from the combo box.
        d->findChild<QComboBox *>(u"Combo_Units"_s)->setCurrentText(u"瓶"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(run.seen && !run.stayedOpen);
    QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'|')));
    QCOMPARE(goodsValue(u"G2"_s, u"GoodsName"_s).toString(), u"鲜橙汁"_s);
    QCOMPARE(goodsValue(u"G2"_s, u"Units"_s).toString(), u"瓶"_s);
    // The category stays 0102, although the editor was saved with it untouched.
    QCOMPARE(goodsValue(u"G2"_s, u"GoodsType"_s).toString(), u"0102"_s);
}

void TestGoods::screenshot()
{
    // Only runs when GOODS_SHOT_DIR names an output folder.
    const QString dir = qEnvironmentVariable("GOODS_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set GOODS_SHOT_DIR to write the screenshot");
    auto w = openGoods();
    w->resize(1000, 560);
    auto *tree = w->findChild<QTreeWidget *>(u"TreeView1"_s);
    tree->expandAll();
    // Lets layout and painting finish before grabbing the window.
    QTest::qWait(200);
    QVERIFY(w->grab().save(dir + u"/goods.png"_s));
    const ModalRun run = withEditor([] { goods::openGoodsEditor(0); }, [&](TFrm_Addgoods *d) {
        // Lets the editor paint before it is grabbed.
        QTest::qWait(100);
        d->grab().save(dir + u"/addgoods.png"_s);
        d->reject();
    });
    QVERIFY(run.seen);
}

// QTEST_MAIN creates the QApplication that the widgets and modal loops need.
QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
