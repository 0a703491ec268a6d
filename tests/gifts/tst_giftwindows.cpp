/*
 * Drives the exchange-goods window, the exchange records and the exchange entry dialog through
 * their named controls and the main window's commands, then checks both the widgets and the rows
 * in a real database. Before each test, init() fills a fresh database with three gifts and a
 * member VIP1 holding 130 points. It also makes a scripted prompt that records every message and
 * gives the prepared answer. Last it builds a bare main window whose actions are registered by
 * name before gifts::installActions is called. cleanup() takes these down again, so no test sees
 * another's windows, actions or rows.
 */
#include "Modal.h"
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "gifts/GiftActions.h"
#include "gifts/U_AddDHRecord.h"
#include "gifts/U_DHGoods.h"
#include "gifts/U_DHRecord.h"
#include "grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>

using namespace Qt::StringLiterals;

// The exchange-goods window, the exchange records and the exchange entry, driven
// through their controls and the main window's commands on a real database.
class TestGiftWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); }
    void init();
    void cleanup();

    void addStartsAtZeroAndNeedsCodeAndName();
    void duplicateCodeRefused_data();
    void duplicateCodeRefused();
    void recordCommandsFollowRightsAfterSave_data();
    void recordCommandsFollowRightsAfterSave();
    void deleteActsOnPickedRows_data();
    void deleteActsOnPickedRows();
    void deleteOnEmptyList();
    void cellClickLoadsBoxes();

    void recordsWithoutMember();
    void recordsShowMember();
    void deleteRecord();
    void entryCollectsAndStores();
    void entryRefusals();
    void entryRefusesMoreThanTheStock();
    void nameFilterNarrowsOnEveryKey();

    void screenshots();

private:
    // Finds a control by object name; when none is found it warns with the name and returns null,
    // which the helpers below use without a check.
    template <class T> T *box(QWidget *w, const char *name)
    {
        T *b = w->findChild<T *>(QString::fromLatin1(name));
        if (!b)
            qWarning("no control %s", name);
        return b;
    }
    QString label(QWidget *w, const char *name) { return box<QLabel>(w, name)->text(); }
    void type(QWidget *w, const char *name, const QString &text) { box<QLineEdit>(w, name)->setText(text); }
    void click(QWidget *w, const char *name) { box<QPushButton>(w, name)->click(); }
    // Both look commands up by the object names set in init(); enabled uses find's result
    // directly, so the name must be one of kCommands.
    bool trigger(const QString &name) { return Actions::trigger(CommandName(name)); }
    bool enabled(const QString &name) { return Actions::find(CommandName(name))->isEnabled(); }
    void selectRows(DataGrid *grid, const QList<int> &rows);
    void openMember(const QString &code);
    // These read the database directly, not the windows' datasets, so they show what was stored.
    qint64 giftId(const QString &code) { return tdb.scalar(u"select ID from T_DHGoods where GoodsCode = ?"_s, {code}).toLongLong(); }
    double stock(const QString &code) { return tdb.scalar(u"select DepotNum from T_DHGoods where GoodsCode = ?"_s, {code}).toDouble(); }
    double points() { return tdb.scalar(u"select Cent from T_Card where CardCode = 'VIP1'"_s).toDouble(); }

    TestDb tdb;
    // Holds the messages shown and the answers to give; a test sets an answer before the click
    // that asks.
    std::unique_ptr<ScriptedPrompt> sp;
    std::unique_ptr<QWidget> mainWindow;
    // VIP1's UserID, read in init() after its insert.
    qint64 memberId = 0;
};

// Object names and captions of the commands the gift windows use; init() makes one QAction for
// each pair, owned by the main window.
static const QList<QPair<QString, QString>> kCommands = {
    {u"M_DHGoods"_s, u"兑换商品资料"_s}, {u"AddDHGoods"_s, u"新增&A"_s}, {u"EditDHGoods"_s, u"编辑&E"_s},
    {u"DelDHGoods"_s, u"删除&D"_s},      {u"SaveDHGoods"_s, u"保存&S"_s}, {u"CancelDHGoods"_s, u"取消&C"_s},
    {u"Q_DHGoods"_s, u"打印&P"_s},       {u"Exp_DHGoods"_s, u"Excel"_s},  {u"M_DHRecord"_s, u"兑换记录"_s}};

void TestGiftWindows::init()
{
    ORVALIS_INIT_DB(tdb);
    sp = std::make_unique<ScriptedPrompt>();
    // Every right is granted; a test that needs one withdrawn clears it later through
    // Session::setRight.
    loginWithAllRights(QString());
    mainWindow = std::make_unique<QWidget>();
    WindowHost::setMainWindow(mainWindow.get());
    // Emptied before the new actions are added, so each test's lookups find only actions of its
    // own main window.
    Actions::clear();
    for (const auto &[name, caption] : kCommands) {
        auto *a = new QAction(caption, mainWindow.get());
        a->setObjectName(name);
        Actions::add(a);
    }
    // Save and Cancel start disabled, as they are when no gift is being added or edited.
    Actions::find(Cmd::SaveDHGoods)->setEnabled(false);
    Actions::find(Cmd::CancelDHGoods)->setEnabled(false);
    gifts::installActions(mainWindow.get());

    // G50 with stock 10 is the first row the windows open on, G5 has 3, and G20 has none, which
    // the stock refusals rely on.
    const struct { const char16_t *code, *name; double cent, stock; } rows[] = {
        {u"G50", u"保温杯", 50, 10}, {u"G5", u"圆珠笔", 5, 3}, {u"G20", u"保鲜盒", 20, 0}};
    for (const auto &r : rows)
        QVERIFY(tdb.exec(u"insert into T_DHGoods (GoodsCode, GoodsName, Cent, DepotNum, Remark) values (?, ?, ?, ?, '')"_s,
                         {QString::fromUtf16(r.code), QString::fromUtf16(r.name), r.cent, r.stock}));
    // StartCent and Cent both start at 130, the balance the entry tests take points from.
    QVERIFY(tdb.exec(u"insert into T_Card (CardCode, MemName, CardLevel, NewCard, state, StartCent, Cent, CashMoney) "
                     u"values ('VIP1', '李四', '金卡', '折扣卡', '可用', 130, 130, 88.5)"_s));
    memberId = tdb.scalar(u"select UserID from T_Card where CardCode = 'VIP1'"_s).toLongLong();
}

void TestGiftWindows::cleanup()
{
    // The main window and its actions go first, then the registry, the prompt and the database.
    mainWindow.reset();
    Actions::clear();
    sp.reset();
    tdb.tearDown();
}

void TestGiftWindows::selectRows(DataGrid *grid, const QList<int> &rows)
{
    // Only the view's selection is set; a caller that needs the dataset's current row on the pick
    // moves it separately.
    QItemSelectionModel *sel = grid->view()->selectionModel();
    sel->clearSelection();
    for (int row : rows)
        sel->select(grid->view()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestGiftWindows::openMember(const QString &code)
{
    // Opens the shared Qry_Card on every card and moves to the given one, the member the record
    // windows then show.
    TFrm_Data *dm = tdb.data();
    QVERIFY(dm->OpenSQL(dm->Qry_Card, u"select * from T_Card order by UserID"_s));
    QVERIFY(dm->Qry_Card->locate(u"CardCode"_s, code));
}

// ---------------------------------------------------------------- exchange goods

void TestGiftWindows::addStartsAtZeroAndNeedsCodeAndName()
{
    TFrm_DHGoods w;
    w.show();
    QCOMPARE(w.windowTitle(), u"兑换商品管理"_s);
    // Three rows from init().
    QCOMPARE(w.statusText(), u"当前一共有 3 条记录"_s);
    QVERIFY(!enabled(u"SaveDHGoods"_s));
    QVERIFY(trigger(u"AddDHGoods"_s));
    QCOMPARE(box<QLineEdit>(&w, "Edit_Cent")->text(), u"0"_s);
    QCOMPARE(box<QLineEdit>(&w, "Edit_DepotNum")->text(), u"0"_s);
    QVERIFY(box<QLineEdit>(&w, "Edit_Code")->text().isEmpty());
    QVERIFY(!enabled(u"AddDHGoods"_s) && !enabled(u"EditDHGoods"_s) && !enabled(u"DelDHGoods"_s));
    QVERIFY(enabled(u"SaveDHGoods"_s) && enabled(u"CancelDHGoods"_s));

    // With no code, Save is refused with a question icon and the window stays in add mode, Save
    // still enabled.
    QVERIFY(trigger(u"SaveDHGoods"_s));
    QCOMPARE(sp->last().text, u"商品编码不能为空!"_s);
    QCOMPARE(sp->last().icon, Prompt::Icon::Question);
    // The blanks around the code are trimmed: the gift is found afterwards as 'T1'.
    type(&w, "Edit_Code", u" T1 "_s);
    QVERIFY(trigger(u"SaveDHGoods"_s));
    QCOMPARE(sp->last().text, u"商品名称不能为空!"_s);
    QVERIFY(enabled(u"SaveDHGoods"_s));
    type(&w, "Edit_Name", u"雨伞"_s);
    type(&w, "Edit_Cent", u"12.5"_s);
    QVERIFY(trigger(u"SaveDHGoods"_s));
    // Only the two refusals were shown; the successful save raised no message.
    QCOMPARE(sp->messages.size(), 2);
    QCOMPARE(tdb.scalar(u"select Cent from T_DHGoods where GoodsCode = 'T1'"_s).toDouble(), 12.5);
    QCOMPARE(stock(u"T1"_s), 0.0);
    QCOMPARE(w.statusText(), u"当前一共有 4 条记录"_s);
    QVERIFY(!enabled(u"SaveDHGoods"_s));
    QVERIFY(enabled(u"AddDHGoods"_s));
}

void TestGiftWindows::duplicateCodeRefused_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("add") << true;
    QTest::newRow("edit to another gift's code") << false;
}

void TestGiftWindows::duplicateCodeRefused()
{
    QFETCH(bool, adding);
    TFrm_DHGoods w;
    w.show();
    QVERIFY(trigger(adding ? u"AddDHGoods"_s : u"EditDHGoods"_s)); // edits the first gift, G50
    // Lower-case g5 still collides with G5, since codes are compared without case.
    type(&w, "Edit_Code", u"g5"_s);
    type(&w, "Edit_Name", u"另一个"_s);
    QVERIFY(trigger(u"SaveDHGoods"_s));
    QCOMPARE(sp->last().text, u"编码重复,请换一个编码"_s);
    QVERIFY(enabled(u"SaveDHGoods"_s)); // still adding or editing
    // Nothing was written: G5 is still alone, the count is still 3 and, when editing, G50 kept its
    // stock of 10.
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHGoods where GoodsCode = 'G5'"_s).toInt(), 1);
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHGoods"_s).toInt(), 3);
    QCOMPARE(stock(u"G50"_s), 10.0);
}

void TestGiftWindows::recordCommandsFollowRightsAfterSave_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("command");
    QTest::newRow("22 add") << 22 << u"AddDHGoods"_s;
    QTest::newRow("23 edit") << 23 << u"EditDHGoods"_s;
    QTest::newRow("24 delete") << 24 << u"DelDHGoods"_s;
}

void TestGiftWindows::recordCommandsFollowRightsAfterSave()
{
    QFETCH(int, right);
    QFETCH(QString, command);
    TFrm_DHGoods w;
    w.show();
    QVERIFY(trigger(u"EditDHGoods"_s));
    // The right is withdrawn while the window is editing; after the save, Add, Edit and Delete are
    // enabled anew from the current rights, so only the command tied to that right stays off.
    Session::instance().setRight(right, false);
    type(&w, "Edit_Remark", u"热卖"_s);
    QVERIFY(trigger(u"SaveDHGoods"_s));
    QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'|')));
    QCOMPARE(tdb.scalar(u"select Remark from T_DHGoods where GoodsCode = 'G50'"_s).toString(), u"热卖"_s);
    for (const QString &c : {u"AddDHGoods"_s, u"EditDHGoods"_s, u"DelDHGoods"_s})
        QCOMPARE(enabled(c), c != command);
}

void TestGiftWindows::deleteActsOnPickedRows_data()
{
    QTest::addColumn<QList<int>>("picked");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    // Indexes count from 0 in the list ordered by ID: G50, G5, G20, K1, K2, K3. Picking 1 deletes
    // G5; picking 1 and 4 deletes G5 and K2, and the question then counts the rows picked.
    QTest::newRow("one row") << QList<int>{1} << u"确定要删除这条商品记录吗！\n这条兑换商品资料将被删除，不能恢复。"_s
                             << QStringList{u"G50"_s, u"G20"_s, u"K1"_s, u"K2"_s, u"K3"_s};
    QTest::newRow("rows 2 and 5") << QList<int>{1, 4} << u"确定要删除这批商品记录吗！\n选中的 2 条兑换商品资料将被删除，不能恢复。"_s
                                  << QStringList{u"G50"_s, u"G20"_s, u"K1"_s, u"K3"_s};
}

void TestGiftWindows::deleteActsOnPickedRows()
{
    QFETCH(QList<int>, picked);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    for (const QString &c : {u"K1"_s, u"K2"_s, u"K3"_s})
        QVERIFY(tdb.exec(u"insert into T_DHGoods (GoodsCode, GoodsName) values (?, ?)"_s, {c, c}));
    TFrm_DHGoods w;
    w.show();
    DataSet *ds = tdb.data()->Qry_DHGoods;
    // The dataset's current row is moved to the first pick as well as the view's selection.
    ds->moveTo(picked.first());
    selectRows(w.grid(), picked);
    sp->answer(QMessageBox::Yes);
    QVERIFY(trigger(u"DelDHGoods"_s));
    QCOMPARE(sp->last().text, question);
    QCOMPARE(sp->last().caption, u"警告"_s);
    QStringList codes;
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select GoodsCode from T_DHGoods order by ID"_s));
    while (q.next())
        codes << q.value(0).toString();
    QCOMPARE(codes, left);
    // The window's dataset shows the remaining rows too, not only the table.
    QCOMPARE(ds->rowCount(), int(left.size()));
}

void TestGiftWindows::deleteOnEmptyList()
{
    QVERIFY(tdb.exec(u"delete from T_DHGoods"_s));
    TFrm_DHGoods w;
    w.show();
    sp->answer(QMessageBox::Yes);
    QVERIFY(trigger(u"DelDHGoods"_s));
    // With no rows, a confirmed delete ends in the failure message.
    QCOMPARE(sp->last().text, u"删除商品记录失败,请与软件开发商联系!"_s);
}

void TestGiftWindows::cellClickLoadsBoxes()
{
    TFrm_DHGoods w;
    w.show();
    QCOMPARE(box<QLineEdit>(&w, "Edit_Code")->text(), u"G50"_s); // the first row at opening
    QTableView *view = w.grid()->view();
    // Hidden columns have no rectangle to click, so the first visible column is used.
    int column = 0;
    while (view->isColumnHidden(column))
        ++column;
    const QModelIndex cell = view->model()->index(1, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QCOMPARE(box<QLineEdit>(&w, "Edit_Code")->text(), u"G5"_s);
    QCOMPARE(box<QLineEdit>(&w, "Edit_Name")->text(), u"圆珠笔"_s);
    QCOMPARE(box<QLineEdit>(&w, "Edit_Cent")->text(), u"5"_s);
    QCOMPARE(box<QLineEdit>(&w, "Edit_DepotNum")->text(), u"3"_s);
}

// ---------------------------------------------------------------- exchange records

void TestGiftWindows::recordsWithoutMember()
{
    // No card was opened with openMember, so the command refuses to open the records.
    QVERIFY(trigger(u"M_DHRecord"_s));
    QCOMPARE(sp->last().text, u"对不起，你的操作有误，请先选择一个会员！"_s);
}

void TestGiftWindows::recordsShowMember()
{
    // One T_CardCash row for VIP1 is written before the window opens, so the window's counts
    // include it.
    QVERIFY(tdb.exec(u"insert into T_CardCash (BillCode, UserID, CardCode, CashMoney) values ('XF-1', ?, 'VIP1', 88.5)"_s,
                     {memberId}));
    openMember(u"VIP1"_s);
    // With right 29 withdrawn, the window is expected to keep BitBtn1 enabled and disable BitBtn3.
    Session::instance().setRight(29, false);
    TFrm_DHRecord w;
    w.show();
    QCOMPARE(w.windowTitle(), u"兑换记录"_s);
    QCOMPARE(label(&w, "lbl_Code"), u"VIP1"_s);
    QCOMPARE(label(&w, "lbl_Name"), u"李四"_s);
    QCOMPARE(label(&w, "lbl_CardLevel"), u"金卡"_s);
    QCOMPARE(label(&w, "lbl_cent"), u"130"_s);
    QCOMPARE(label(&w, "lbl_Money"), u"88.50"_s);
    QCOMPARE(label(&w, "lbl_Count"), u"1"_s);
    QVERIFY(box<QPushButton>(&w, "BitBtn1")->isEnabled());
    QVERIFY(!box<QPushButton>(&w, "BitBtn3")->isEnabled());
}

void TestGiftWindows::deleteRecord()
{
    openMember(u"VIP1"_s);
    TFrm_DHRecord w;
    w.show();
    // Before any exchange exists, delete only reports there is nothing to delete.
    click(&w, "BitBtn3");
    QCOMPARE(sp->last().text, u"   没有删除的记录！"_s);

    // Two of G50 are stored directly, taking its stock from 10 to 8; the shared Qry_DHRecord is
    // refreshed so the open window lists the record.
    gifts::ExchangeLine l{giftId(u"G50"_s), u"G50"_s, u"保温杯"_s, 50, 2, QDate::currentDate()};
    QVERIFY(gifts::storeExchanges(tdb.db(), memberId, {l}));
    tdb.data()->Qry_DHRecord->refresh();
    QCOMPARE(stock(u"G50"_s), 8.0);
    // Answering No keeps the record; the next click checks that the prompt's default button is No
    // as well.
    sp->answer(QMessageBox::No);
    click(&w, "BitBtn3");
    QVERIFY(sp->last().text.startsWith(u"您要删除这条记录吗?\n这条兑换记录将被删除"_s));
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 1);
    click(&w, "BitBtn3"); // Enter: No
    QCOMPARE(sp->last().defaultButton, QMessageBox::No);
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 1);
    // Yes deletes the record and gives back its stock (8 back to 10) and points; the label and the
    // dataset follow.
    sp->answer(QMessageBox::Yes);
    click(&w, "BitBtn3");
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
    QCOMPARE(stock(u"G50"_s), 10.0);
    QCOMPARE(points(), 130.0);
    QCOMPARE(label(&w, "lbl_cent"), u"130"_s);
    QCOMPARE(tdb.data()->Qry_DHRecord->rowCount(), 0);
}

void TestGiftWindows::entryCollectsAndStores()
{
    openMember(u"VIP1"_s);
    TFrm_DHRecord w;
    w.show();
    // The first function opens the dialog through BitBtn1 and the second checks and drives it
    // while it is shown; seen tells that the dialog appeared.
    const bool seen = withModal<TFrm_AddDHRecord>([&] { click(&w, "BitBtn1"); }, [&](TFrm_AddDHRecord *d) {
        QCOMPARE(d->windowTitle(), u"选择兑换商品"_s);
        QCOMPARE(box<QLineEdit>(d, "Edit_Num")->text(), u"1"_s);
        QCOMPARE(d->Qry_Goods->rowCount(), 3);
        // Two of the gift worth 50, then one of the pen.
        d->Qry_Goods->locate(u"GoodsCode"_s, u"G50"_s);
        type(d, "Edit_Num", u"2"_s);
        click(d, "BitBtn1");
        d->Qry_Goods->locate(u"GoodsCode"_s, u"G5"_s);
        type(d, "Edit_Num", u"1"_s);
        click(d, "BitBtn1");
        QCOMPARE(d->Qry_Select->rowCount(), 2);
        // A row's DHCent is points times count: 50 × 2 = 100.
        QCOMPARE(d->Qry_Select->value(0, u"DHCent"_s).toDouble(), 100.0);
        // The balance after the exchange is shown before anything is stored.
        QCOMPARE(label(d, "lbl_Cent"), u"130"_s);
        // 100 + 5 = 105 taken, leaving 130 - 105 = 25.
        QCOMPARE(label(d, "lbl_DHCent"), u"105"_s);
        QCOMPARE(label(d, "lbl_After"), u"25"_s);
        QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
        // More that takes the balance below 0 is allowed, and shown.
        d->Qry_Goods->locate(u"GoodsCode"_s, u"G50"_s);
        type(d, "Edit_Num", u"3"_s);
        click(d, "BitBtn1");
        // Three more of G50 add 150: 130 - 255 = -125.
        QCOMPARE(label(d, "lbl_After"), u"-125"_s);
        click(d, "BitBtn2"); // removes the current (last added) row
        QCOMPARE(label(d, "lbl_After"), u"25"_s);
        // BitBtn3 saves and closes the dialog.
        click(d, "BitBtn3");
        QVERIFY(!d->isVisible());
        QVERIFY(d->Saved);
    });
    QVERIFY(seen);
    QVERIFY(sp->messages.isEmpty());
    // Two lines are stored for VIP1. Stocks drop by their counts (G50 from 10 to 8, G5 from 3 to
    // 2), G20 is untouched, and the 25 points appear in the table, the label and the shared
    // Qry_Card.
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord where UserID = ? and CardCode = 'VIP1'"_s, {memberId}).toInt(), 2);
    QCOMPARE(stock(u"G50"_s), 8.0);
    QCOMPARE(stock(u"G5"_s), 2.0);
    QCOMPARE(stock(u"G20"_s), 0.0);
    QCOMPARE(points(), 25.0);
    QCOMPARE(label(&w, "lbl_cent"), u"25"_s);
    QCOMPARE(tdb.data()->Qry_DHRecord->rowCount(), 2);
    QCOMPARE(tdb.data()->Qry_Card->value(u"Cent"_s).toDouble(), 25.0);
    // The grid's footer sums DHCent over the stored lines: 100 + 5.
    QCOMPARE(w.grid()->footerText(u"DHCent"_s).toDouble(), 105.0);
}

void TestGiftWindows::entryRefusals()
{
    openMember(u"VIP1"_s);
    TFrm_AddDHRecord d;
    d.UserID = memberId;
    d.show();
    // With an empty list, BitBtn2 answers that there is nothing to delete.
    click(&d, "BitBtn2");
    QCOMPARE(sp->last().text, u"              没有删除的记录！"_s);
    // Zero, a fraction, a negative, a non-digit and an empty box all get the same refusal and add
    // nothing.
    for (const QString &bad : {u"0"_s, u"1.5"_s, u"-1"_s, u"两"_s, u""_s}) {
        type(&d, "Edit_Num", bad);
        click(&d, "BitBtn1");
        QCOMPARE(sp->last().text, u"兑换数量必须是大于0的整数!"_s);
    }
    QCOMPARE(d.Qry_Select->rowCount(), 0);
    // Blanks alone refuse the save too, even though the list is empty, and the dialog stays open.
    type(&d, "Edit_Num", u"  "_s);
    click(&d, "BitBtn3");
    QCOMPARE(sp->last().text, u"数量不能为空"_s);
    QVERIFY(d.isVisible());
    // Saving an empty list stores nothing and only brings the points back to the rule.
    QVERIFY(tdb.exec(u"update T_Card set Cent = 7 where UserID = ?"_s, {memberId}));
    type(&d, "Edit_Num", u"1"_s);
    click(&d, "BitBtn3");
    QVERIFY(d.Saved);
    QCOMPARE(d.NewPoints, 130.0);
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
}

// No more than the stock goes into the list, and a stock taken meanwhile by another
// workstation refuses the save: nothing stored, the list kept, the stock shown anew.
void TestGiftWindows::entryRefusesMoreThanTheStock()
{
    openMember(u"VIP1"_s);
    TFrm_AddDHRecord d;
    d.UserID = memberId;
    d.show();
    d.Qry_Goods->locate(u"GoodsCode"_s, u"G5"_s); // 3 in stock
    type(&d, "Edit_Num", u"2"_s);
    // 2 of the 3 in stock are accepted.
    click(&d, "BitBtn1");
    QCOMPARE(d.Qry_Select->rowCount(), 1);
    // Cleared so texts() holds only the messages that follow.
    sp->clear();
    d.Qry_Goods->locate(u"GoodsCode"_s, u"G5"_s);
    // Edit_Num still reads 2: the 2 listed plus 2 more make 4, over the stock of 3, and the
    // message names that total.
    click(&d, "BitBtn1"); // 2 more of 3
    QCOMPARE(sp->texts(), QStringList{u"圆珠笔（G5）库存不足：库存3，兑换4"_s});
    d.Qry_Goods->locate(u"GoodsCode"_s, u"G20"_s); // none in stock
    type(&d, "Edit_Num", u"1"_s);
    click(&d, "BitBtn1");
    QVERIFY(sp->last().text.contains(u"库存不足"_s));
    QCOMPARE(d.Qry_Select->rowCount(), 1);

    QVERIFY(tdb.exec(u"update T_DHGoods set DepotNum = 1 where GoodsCode = 'G5'"_s)); // taken elsewhere
    sp->clear();
    // The save checks the stock again: 2 listed against the 1 now stored, so nothing is written
    // and the goods list is reloaded to show 1.
    click(&d, "BitBtn3");
    QCOMPARE(sp->texts(), QStringList{u"圆珠笔（G5）库存不足：库存1，兑换2"_s});
    QVERIFY(d.isVisible());
    QVERIFY(!d.Saved);
    QCOMPARE(d.Qry_Select->rowCount(), 1);
    QVERIFY(d.Qry_Goods->locate(u"GoodsCode"_s, u"G5"_s));
    QCOMPARE(d.Qry_Goods->value(u"DepotNum"_s).toDouble(), 1.0);
    QCOMPARE(tdb.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
    QCOMPARE(stock(u"G5"_s), 1.0);
    QCOMPARE(points(), 130.0);
}

void TestGiftWindows::nameFilterNarrowsOnEveryKey()
{
    openMember(u"VIP1"_s);
    TFrm_AddDHRecord d;
    d.UserID = memberId;
    d.show();
    QLineEdit *name = box<QLineEdit>(&d, "Edit_Name");
    name->setFocus();
    // Each insert edits the text as a key press would and the list narrows at once: 保 matches 保温杯
    // and 保鲜盒, 保温 only the cup.
    name->insert(u"保"_s);
    QCOMPARE(d.Qry_Goods->rowCount(), 2);
    name->insert(u"温"_s);
    QCOMPARE(d.Qry_Goods->rowCount(), 1);
    name->clear();
    QCOMPARE(d.Qry_Goods->rowCount(), 3);
    // % is a character like any other.
    name->insert(u"%"_s);
    // No name contains a literal %, so nothing matches, where a LIKE wildcard would have kept all
    // three.
    QCOMPARE(d.Qry_Goods->rowCount(), 0);
}

void TestGiftWindows::screenshots()
{
    // Skipped unless GIFTS_SHOT_DIR is set; the three images are written there.
    const QString dir = qEnvironmentVariable("GIFTS_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set GIFTS_SHOT_DIR to write the screenshots");
    {
        TFrm_DHGoods w;
        w.show();
        // The wait lets the window paint before it is grabbed.
        QTest::qWait(100);
        QVERIFY(w.grab().save(dir + u"/dhgoods.png"_s));
    }
    openMember(u"VIP1"_s);
    gifts::ExchangeLine l{giftId(u"G50"_s), u"G50"_s, u"保温杯"_s, 50, 2, QDate::currentDate()};
    QVERIFY(gifts::storeExchanges(tdb.db(), memberId, {l}));
    TFrm_DHRecord w;
    w.show();
    QTest::qWait(100);
    QVERIFY(w.grab().save(dir + u"/dhrecord.png"_s));
    // The dialog is opened from the record window and two of its current goods row are listed
    // before it is grabbed.
    QVERIFY(withModal<TFrm_AddDHRecord>([&] { click(&w, "BitBtn1"); }, [&](TFrm_AddDHRecord *d) {
        type(d, "Edit_Num", u"2"_s);
        click(d, "BitBtn1");
        QTest::qWait(100);
        d->grab().save(dir + u"/adddhrecord.png"_s);
    }));
}

QTEST_MAIN(TestGiftWindows)
#include "tst_giftwindows.moc"
