/*
 * The member list page: a category tree, a member grid on the shared Qry_Card, and grids for cash
 * bills and bill details. It has a swipe box where a card reader's input runs a quick search and
 * selects the exact card, and the swiped member is kept in m_swipedMember until the cursor moves
 * to another member. The context menus mostly forward to the main window's commands through
 * Actions. They take their captions and shortcuts from those commands and copy their enabled state
 * each time a menu opens, and applyRights then narrows that further by the session's rights.
 * Reporting a card lost and cancelling the loss are handled here for discount cards; other kinds
 * are passed on to commands.
 */
#include "U_Card.h"
#include "ui_U_Card.h"

#include "MemberSearch.h"
#include "ops/MemberRules.h"
#include "app/Actions.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "core/Format.h"
#include "grid/CategoryTree.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "grid/U_FieldShow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The field combo's caption is compared with this to decide whether to strip track sentinels from
// a swipe.
const QString FieldCardCode = u"会员卡号"_s;

// Restores the cursor when it goes out of scope, including on early returns.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFrm_Card::TFrm_Card(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TFrm_Card>())
{
    ui->setupUi(this);
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    // The category tree keeps its width and the member area takes any resize.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({180, 900});
    ui->Splitter2->setSizes({520, 300});
    ui->Splitter2->setStretchFactor(0, 3);
    ui->Splitter2->setStretchFactor(1, 2);
    ui->Splitter3->setStretchFactor(0, 3);
    ui->Splitter3->setStretchFactor(1, 2);

    // Only the member grid allows multiple selection; the detail grids show totals in their
    // footers.
    ui->DBGridEh1->setMultiSelect(true);
    ui->DBGridEh1->setReadOnly(true);
    ui->DBGridEh2->setReadOnly(true);
    ui->DBGridEh4->setReadOnly(true);
    ui->DBGridEh2->setFooterVisible(true);
    ui->DBGridEh4->setFooterVisible(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    // Started by the first keystroke and cleared on timeout, so a swipe box only keeps text long
    // enough for a reader's burst ending in Enter.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFrm_Card::Timer1Timer);

    buildMenus();

    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_Card::Btn_OKClick);
    connect(ui->Button1, &QPushButton::clicked, this, [] { Actions::trigger(Cmd::Card_XF); });
    connect(ui->Btn_huancard, &QPushButton::clicked, this,
            [this] { PopupMenu5->popup(ui->Btn_huancard->mapToGlobal(QPoint(0, ui->Btn_huancard->height()))); });
    // A card reader types the whole number and Enter well within the 100 ms;
    // anything typed by hand into this box is cleared.
    connect(ui->Edit_key, &QLineEdit::textChanged, this, [this] {
        // Not restarted while running, so the 100 ms count starts at the first character, not the
        // last.
        if (!Timer1->isActive())
            Timer1->start();
    });
    connect(ui->Edit_key, &QLineEdit::returnPressed, this, &TFrm_Card::Edit_keyKeyPress);
    // The swipe box has the focus whenever the list opens: the main commands' keys still work.
    Actions::letCommandKeysThrough(ui->Edit_key);
    Actions::letCommandKeysThrough(ui->Edit_key1);
    connect(ui->Edit_key1, &QLineEdit::returnPressed, this, [this] {
        // The second search box only searches while the OK button is enabled, i.e. while the query
        // right is held.
        if (ui->Btn_OK->isEnabled())
            Btn_OKClick();
    });
    connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    connect(ui->TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu4->popup(ui->TreeView1->viewport()->mapToGlobal(p)); });
    connect(ui->DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(ui->DBGridEh1->mapToGlobal(p)); });
    connect(ui->DBGridEh2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(ui->DBGridEh2->mapToGlobal(p)); });
    connect(ui->DBGridEh1, &DataGrid::rowDoubleClicked, this, [] { Actions::trigger(Cmd::EditCard); });
    connect(ui->DBGridEh2, &DataGrid::rowDoubleClicked, this, [] { Actions::trigger(Cmd::EditCash); });
    // Clicking a bill refreshes the detail grid's totals.
    connect(ui->DBGridEh2->view(), &QAbstractItemView::clicked, this, [this] { ui->DBGridEh4->refreshFooter(); });
    connect(ui->DBGridEh1, &DataGrid::sortMarkingChanged, this,
            [this] { ApplyGridSort(ui->DBGridEh1, Frm_Data()->Qry_Card); });
    connect(ui->DBGridEh2, &DataGrid::sortMarkingChanged, this,
            [this] { ApplyGridSort(ui->DBGridEh2, Frm_Data()->Qry_CardCash); });
    // Lets eventFilter catch Delete and key releases on the member grid's view.
    ui->DBGridEh1->view()->installEventFilter(this);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, [] { Actions::trigger(Cmd::AddCash); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [] { Actions::trigger(Cmd::EditCash); });
    connect(ui->SpeedButton3, &QToolButton::clicked, this, [] { Actions::trigger(Cmd::DelCash); });

    if (TFrm_Data *dm = Frm_Data()) {
        // The count follows the list whoever adds, removes or reloads its rows.
        for (auto signal : {&DataSet::afterOpen, &DataSet::afterClose})
            connect(dm->Qry_Card, signal, this, &TFrm_Card::ShowStatusText);
        for (auto signal : {&DataSet::rowInserted, &DataSet::rowRemoved})
            connect(dm->Qry_Card, signal, this, &TFrm_Card::ShowStatusText);
        ui->DBGridEh1->setDataSet(dm->Qry_Card);
        ui->DBGridEh2->setDataSet(dm->Qry_CardCash);
        ui->DBGridEh4->setDataSet(dm->Qry_Detail);
        // A count card's balance and consumption are uses: never added into yuan.
        ShowCountCardUsesApart(ui->DBGridEh1, {u"Money"_s, u"CashMoney"_s});
        ShowCountCardUsesApart(ui->DBGridEh2, {u"CashMoney"_s, u"Money"_s});
        DataSet *cards = dm->Qry_Card;
        // A row is red when its EndDate counts as expired, checked each time that row is painted.
        ui->DBGridEh1->setRowColor([cards](int row) {
            return fmt::isExpired(cards->value(row, u"EndDate"_s)) ? QColor(Qt::red) : QColor();
        });
        // Footers follow the member cursor, since the cash and detail grids change with it.
        connect(cards, &DataSet::afterScroll, this, &TFrm_Card::RefreshFooters);
        // Moving to another member ends the swipe: that member's card was not presented.
        connect(cards, &DataSet::afterScroll, this, [this, cards] {
            // m_swipedMember is -1 when no swipe is active. It is cleared when the list has no
            // current row or the current row's UserID differs.
            if (m_swipedMember >= 0 && (cards->currentRow() < 0 || cards->value(u"UserID"_s).toLongLong() != m_swipedMember))
                m_swipedMember = -1;
        });
    }
    connect(&Session::instance(), &Session::rightsChanged, this, &TFrm_Card::applyRights);
}

TFrm_Card::~TFrm_Card() = default;

DataGrid *TFrm_Card::memberGrid() const { return ui->DBGridEh1; }

// Adds a named menu item. With a command name it copies that command's text (if not empty) and
// shortcut and triggers the command; a missing command leaves the caption. With no name the caller
// connects the item.
QAction *TFrm_Card::actionItem(QMenu *menu, const char *itemName, const QString &caption, CommandName actionName)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(itemName));
    if (!actionName.isEmpty()) {
        if (QAction *main = Actions::find(actionName)) {
            if (!main->text().isEmpty())
                a->setText(main->text());
            a->setShortcut(main->shortcut());
        }
        connect(a, &QAction::triggered, this, [actionName] { Actions::trigger(actionName); });
    }
    return a;
}

void TFrm_Card::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    actionItem(PopupMenu1, "AddCard1", u"添加会员"_s, Cmd::AddCard);
    actionItem(PopupMenu1, "DelCard1", u"编辑会员"_s, Cmd::EditCard);
    actionItem(PopupMenu1, "DelCard2", u"删除会员"_s, Cmd::DelCard);
    actionItem(PopupMenu1, "N6", u"会员查询"_s, Cmd::S_Card);
    // F5 is scoped to this widget and its children, and is added to the widget so it works without
    // the menu.
    QAction *n5 = actionItem(PopupMenu1, "N5", u"刷新"_s, {});
    n5->setShortcut(QKeySequence(Qt::Key_F5));
    n5->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(n5); // F5 works without opening the menu
    connect(n5, &QAction::triggered, this, &TFrm_Card::N5Click);
    actionItem(PopupMenu1, "N20", u"兑换记录"_s, Cmd::M_DHRecord);
    PopupMenu1->addSeparator();
    connect(actionItem(PopupMenu1, "N8", u"设置字段显示"_s, {}), &QAction::triggered, this, &TFrm_Card::N8Click);
    connect(actionItem(PopupMenu1, "N13", u"保存表格设置"_s, {}), &QAction::triggered, this, &TFrm_Card::N13Click);
    actionItem(PopupMenu1, "N10", u"批量修改会员分类"_s, Cmd::BatchEdit);
    QMenu *n15 = PopupMenu1->addMenu(u"导出数据"_s);
    n15->setObjectName(u"N15"_s);
    // The submenu's action carries the name too, so applyRights finds it with findChild<QAction*>
    // and can disable the whole submenu.
    n15->menuAction()->setObjectName(u"N15"_s);
    actionItem(n15, "Email1", u"导出E-Mail"_s, Cmd::ExportEmail);
    actionItem(n15, "N16", u"导出手机号码"_s, Cmd::ExportMobile);
    connect(actionItem(n15, "Excel1", u"导出成Excel文件"_s, {}), &QAction::triggered, this, &TFrm_Card::Excel1Click);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    actionItem(PopupMenu2, "N2", u"新增消费"_s, Cmd::AddCash);
    actionItem(PopupMenu2, "N3", u"编辑消费"_s, Cmd::EditCash);
    actionItem(PopupMenu2, "N4", u"删除消费"_s, Cmd::DelCash);

    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName(u"PopupMenu4"_s);
    connect(actionItem(PopupMenu4, "N18", u"刷新"_s, {}), &QAction::triggered, this, &TFrm_Card::N18Click);
    actionItem(PopupMenu4, "N19", u"会员分组管理"_s, Cmd::M_Category);

    PopupMenu5 = new QMenu(this);
    PopupMenu5->setObjectName(u"PopupMenu5"_s);
    connect(actionItem(PopupMenu5, "MenuItem1", u"会员卡挂失"_s, {}), &QAction::triggered, this,
            &TFrm_Card::MenuItem1Click);
    connect(actionItem(PopupMenu5, "MenuItem2", u"取消挂失"_s, {}), &QAction::triggered, this,
            &TFrm_Card::MenuItem2Click);
    actionItem(PopupMenu5, "MenuItem3", u"会员换卡"_s, Cmd::HuanCard);
    actionItem(PopupMenu5, "N25", u"会员转帐"_s, Cmd::CardPast);

    // Items that stand for the main window's commands share their enablement.
    const QList<QPair<QString, CommandName>> follow = {
        {u"AddCard1"_s, Cmd::AddCard},   {u"DelCard1"_s, Cmd::EditCard}, {u"DelCard2"_s, Cmd::DelCard},
        {u"N6"_s, Cmd::S_Card},          {u"N20"_s, Cmd::M_DHRecord},   {u"N2"_s, Cmd::AddCash},
        {u"N3"_s, Cmd::EditCash},        {u"N4"_s, Cmd::DelCash},       {u"N19"_s, Cmd::M_Category},
        {u"MenuItem3"_s, Cmd::HuanCard}, {u"N25"_s, Cmd::CardPast},
    };
    for (QMenu *menu : {PopupMenu1, PopupMenu2, PopupMenu4, PopupMenu5}) {
        // Command state is copied first and applyRights runs after, so an item on both lists ends
        // up enabled only if the command and the right both allow it.
        connect(menu, &QMenu::aboutToShow, this, [this, follow] {
            for (const auto &[item, action] : follow)
                if (auto *a = findChild<QAction *>(item))
                    a->setEnabled(Actions::isEnabled(action));
            applyRights();
        });
    }
}

void TFrm_Card::applyRights()
{
    const Session &s = Session::instance();
    // A control that runs a command is on only while that command is.
    ui->Btn_OK->setEnabled(s.right(Right::QueryMembers));
    ui->SpeedButton1->setEnabled(s.right(Right::AddBill) && !Actions::isOff(Cmd::AddCash));
    ui->SpeedButton2->setEnabled(s.right(Right::EditBill) && !Actions::isOff(Cmd::EditCash));
    ui->SpeedButton3->setEnabled(s.right(Right::DeleteBill) && !Actions::isOff(Cmd::DelCash));
    ui->Button1->setEnabled(s.right(Right::Renewal) && !Actions::isOff(Cmd::Card_XF));
    auto gate = [this](const QString &item, bool on, CommandName action = {}) {
        if (auto *a = findChild<QAction *>(item))
            a->setEnabled(on && !Actions::isOff(action));
    };
    gate(u"N15"_s, s.right(Right::ExportMembers));
    gate(u"Excel1"_s, s.right(Right::ExportMembers));
    gate(u"N10"_s, s.right(Right::BatchEditMembers), Cmd::BatchEdit);
    gate(u"Email1"_s, s.right(Right::ExportContacts), Cmd::ExportEmail);
    gate(u"N16"_s, s.right(Right::StatisticsAndContacts), Cmd::ExportMobile);
    gate(u"N8"_s, s.right(Right::MemberFields));
    gate(u"MenuItem1"_s, s.right(Right::ReportLoss));
    gate(u"MenuItem2"_s, s.right(Right::CancelLoss));
}

void TFrm_Card::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Base handling first, then the one-time setup on the first show only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Card::FormShow()
{
    m_shown = true;
    setWindowTitle(u"会员信息"_s);
    WindowHost::stopReminderTimer();
    // Leftover swipe text and a pending timeout are dropped, and the box gets the focus so reader
    // input lands in it.
    ui->Edit_key->clear();
    Timer1->stop();
    ui->Edit_key->setFocus();

    TFrm_Data *dm = Frm_Data();
    if (!dm)
        return;
    ui->Combo_Field->clear();
    // Each combo entry shows the field's Name and keeps its Field as data; quickSearch and
    // selectSwipedCard search on that data.
    if (dm->OpenSQL(dm->Qry_Str, u"select * from T_FieldShow where tablename = ? order by ID"_s, SqlArgs{u"Card"_s})) {
        for (int r = 0; r < dm->Qry_Str->rowCount(); ++r)
            ui->Combo_Field->addItem(dm->Qry_Str->value(r, u"Name"_s).toString(),
                                     dm->Qry_Str->value(r, u"Field"_s).toString());
        ui->Combo_Field->setCurrentIndex(ui->Combo_Field->count() > 0 ? 0 : -1);
    }
    dm->OpenSQL(dm->Qry_Card, u"select * from T_Card order by UserID"_s);
    // The cash and detail queries are opened with named parameters and no values passed here.
    dm->OpenSQL(dm->Qry_CardCash, u"select * from T_CardCash where CardCode = :CardCode order by CashDate DESC, CashID DESC"_s);
    dm->OpenSQL(dm->Qry_Detail, u"select * from T_CardCashDetail where BillCode = :BillCode order by ID"_s);
    BuildGridColumns(ui->DBGridEh1, dm->Qry_Card, u"card"_s);
    BuildGridColumns(ui->DBGridEh2, dm->Qry_CardCash, u"Cash"_s);
    BuildGridColumns(ui->DBGridEh4, dm->Qry_Detail, u"CashDetail2"_s);
    ShowStatusText();
    LoadCategoryTree(ui->TreeView1, u"Mem_Category"_s, u"会员分类"_s);
    applyRights();
    RefreshFooters();
}

QString TFrm_Card::statusText() const
{
    const TFrm_Data *dm = Frm_Data();
    // The count is 0 when there is no data module or the member query is closed.
    const int n = dm && dm->Qry_Card->isOpen() ? dm->Qry_Card->rowCount() : 0;
    return QString(u" 共有 "_s + QString::number(n) + u" 条记录"_s);
}

void TFrm_Card::ShowStatusText()
{
    WindowHost::showStatusText(statusText());
}

void TFrm_Card::RefreshFooters()
{
    ui->DBGridEh2->refreshFooter();
    ui->DBGridEh4->refreshFooter();
}

void TFrm_Card::openMembers(const QString &sql, const QVariantList &args)
{
    TFrm_Data *dm = Frm_Data();
    {
        BusyCursor busy;
        // The busy cursor covers only the query; it is restored before the columns are rebuilt.
        dm->OpenSQL(dm->Qry_Card, sql, SqlArgs(args));
    }
    BuildGridColumns(ui->DBGridEh1, dm->Qry_Card, u"Card"_s);
    ShowStatusText();
}

void TFrm_Card::Btn_OKClick()
{
    if (!permission::check(this, Right::QueryMembers))
        return;
    quickSearch();
}

void TFrm_Card::quickSearch()
{
    TFrm_Data *dm = Frm_Data();
    if (!dm)
        return;
    BusyCursor busy;
    // Disabled while searching, then set again from the right rather than its previous state.
    ui->Btn_OK->setEnabled(false);
    const QString field = ui->Combo_Field->currentData().toString();
    // The swipe box wins when it has text; for example "123" in it and "abc" in the second box
    // searches "123".
    const QString text = ui->Edit_key->text().isEmpty() ? ui->Edit_key1->text() : ui->Edit_key->text();
    const members::Statement st = members::QuickSearch(dm->ADOConnection1, field, text);
    openMembers(st.sql, st.args);
    ui->Btn_OK->setEnabled(Session::instance().right(Right::QueryMembers));
}

void TFrm_Card::Edit_keyKeyPress()
{
    // Cleared first, so a swipe with no exact match leaves no member marked as swiped.
    m_swipedMember = -1;
    QString text = ui->Edit_key->text();
    // Magnetic-stripe track data comes framed by its start and end sentinels.
    if (text.startsWith(u';') && ui->Combo_Field->currentText() == FieldCardCode)
        ui->Edit_key->setText(text.mid(1, text.size() - 2));
    // Read after stripping, because the search and the exact match must use the same text.
    const QString swiped = ui->Edit_key->text();
    // A swipe is how a card is presented at the till: it searches whatever the
    // operator may query, and it is what lets a cashier start that card's bill.
    quickSearch();
    // Must follow the search, because it scans the rows the search just loaded.
    selectSwipedCard(ui->Combo_Field->currentData().toString(), swiped);
}

void TFrm_Card::selectSwipedCard(const QString &field, const QString &swiped)
{
    // The list holds every member whose column contains the swiped text; the card
    // swiped is the one whose column says exactly that.
    DataSet *cards = Frm_Data()->Qry_Card;
    // Trimmed and compared case-insensitively. An empty key, a closed query or an unknown field
    // selects nothing.
    const QString key = swiped.trimmed();
    if (key.isEmpty() || !cards->isOpen() || !cards->hasField(field))
        return;
    // The first exact match wins. Its id is set before the move, and the afterScroll handler keeps
    // it because the new current row is that member.
    for (int r = 0; r < cards->rowCount(); ++r)
        if (cards->value(r, field).toString().trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            m_swipedMember = cards->value(r, u"UserID"_s).toLongLong();
            cards->moveTo(r);
            return;
        }
}

void TFrm_Card::Timer1Timer()
{
    // Clears whatever the box holds 100 ms after the first keystroke, including a completed swipe
    // that the search has already read.
    if (!ui->Edit_key->text().isEmpty())
        ui->Edit_key->clear();
    Timer1->stop();
}

void TFrm_Card::TreeView1DblClick()
{
    QTreeWidgetItem *item = ui->TreeView1->currentItem();
    // An empty tree or no current item does nothing; the root or an item without a code lists
    // every member.
    if (ui->TreeView1->topLevelItemCount() == 0 || !item)
        return;
    const QString code = CategoryCode(item);
    if (!item->parent() || code.isEmpty()) {
        openMembers(u"select * from T_Card order by UserID"_s);
        return;
    }
    // Dropping the pattern's first character gives a prefix match, so a category also lists its
    // sub-categories. The ESCAPE clause makes backslash-escaped characters match literally.
    QString prefix = members::containsPattern(code);
    prefix.remove(0, 1); // codes match from their start: '{code}%'
    openMembers(u"select * from T_Card where Category like ? ESCAPE '\\' order by UserID"_s, {prefix});
    RefreshFooters();
}

void TFrm_Card::N5Click()
{
    TFrm_Data *dm = Frm_Data();
    if (!dm)
        return;
    // An error is shown only when the refresh fails and reports a message.
    if (!dm->Qry_Card->refresh() && !dm->Qry_Card->lastError().isEmpty())
        Prompt::databaseError(this, dm->Qry_Card->lastError());
    BuildGridColumns(ui->DBGridEh1, dm->Qry_Card, u"card"_s);
    ShowStatusText();
}

void TFrm_Card::N13Click()
{
    // The member, cash and detail layouts are saved under the keys that FormShow and closeEvent
    // use.
    SaveGridLayout(ui->DBGridEh1, u"Card"_s, 1);
    SaveGridLayout(ui->DBGridEh2, u"Cash"_s, 0);
    SaveGridLayout(ui->DBGridEh4, u"CashDetail2"_s, 0);
}

void TFrm_Card::N8Click()
{
    if (!permission::check(this, Right::MemberFields))
        return;
    TFrm_FieldShow dlg(this);
    dlg.ConfigTableName = u"Card"_s;
    dlg.exec();
}

void TFrm_Card::Excel1Click()
{
    if (permission::check(this, Right::ExportMembers))
        ExportGridToExcel(Frm_Data()->Qry_Card, ui->DBGridEh1, this);
}

void TFrm_Card::N18Click() { LoadCategoryTree(ui->TreeView1, u"Mem_Category"_s, u"会员分类"_s); }

void TFrm_Card::changeLossState(bool report)
{
    // The right checked depends on the direction: reporting a loss or cancelling it.
    if (!permission::check(this, report ? Right::ReportLoss : Right::CancelLoss))
        return;
    TFrm_Data *dm = Frm_Data();
    DataSet *cards = dm->Qry_Card;
    // A member is only usable when the query is open, has rows and has a current row.
    const bool any = cards->isOpen() && cards->rowCount() > 0 && cards->currentRow() >= 0;
    const QString state = any ? cards->text(u"state"_s) : QString();
    const QString kind = any ? cards->text(u"NewCard"_s) : QString();
    const QString cardCode = any ? cards->text(u"CardCode"_s) : QString();
    // The selected card number goes into the swipe box before any check; with nothing selected the
    // box is cleared.
    ui->Edit_key->setText(cardCode);
    if (!any) {
        Prompt::information(this, u"提示"_s, u"请先选择一个会员！"_s);
        return;
    }
    // Reporting an already-lost card, or cancelling a card that is usable, stops with a notice.
    if (report && state == members::StateLost) {
        Prompt::information(this, u"提示"_s, u"该会员卡已挂失！"_s);
        return;
    }
    if (!report && state == members::StateUsable) {
        Prompt::information(this, u"提示"_s, u"该会员卡没有挂失！"_s);
        return;
    }
    // Cards other than discount cards are handed to the main window's loss or cancel command.
    if (kind != members::KindDiscount) {
        Actions::trigger(report ? Cmd::Card_GS : Cmd::Card_CancalGS);
        return;
    }
    // Discount cards are confirmed here and their state is written directly by UserID; a failed
    // write shows the error and skips the refresh.
    const bool yes = Prompt::yesNo(this, u"提示"_s, report ? u"该会员是否要挂失！"_s : u"该会员是否要取消挂失！"_s);
    if (yes) {
        QString error;
        if (!members::SetCardState(dm->ADOConnection1, cards->value(u"UserID"_s).toLongLong(),
                                   report ? members::StateLost : members::StateUsable, &error)) {
            Prompt::databaseError(this, error);
            return;
        }
    }
    // A declined report leaves the list as it is; a cancel refreshes it whether confirmed or not.
    if (yes || !report)
        cards->refresh();
}

void TFrm_Card::MenuItem1Click() { changeLossState(true); }

void TFrm_Card::MenuItem2Click() { changeLossState(false); }

bool TFrm_Card::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGridEh1->view()) {
        // Delete on the member grid runs the delete-member command and is consumed, so the view
        // never sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            Actions::trigger(Cmd::DelCard);
            return true;
        }
        // A key release may have moved the cursor, so footers are refreshed.
        if (event->type() == QEvent::KeyRelease)
            RefreshFooters();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrm_Card::closeEvent(QCloseEvent *e)
{
    // Closing saves the cash and detail layouts; the member grid's layout is only saved from its
    // menu.
    SaveGridLayout(ui->DBGridEh4, u"CashDetail2"_s, 0);
    SaveGridLayout(ui->DBGridEh2, u"Cash"_s, 0);
    QWidget::closeEvent(e);
}
