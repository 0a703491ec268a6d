/*
 * Builds the program's main window: it creates the program-wide commands as named QActions, places
 * them and further menu entries in the menus, tool bar and drop-downs, and registers each one with
 * Actions so that subsystems can attach handlers by name. Rights come from Session:
 * applyRightsToCommands enables every command listed in rightsTable according to the operator's
 * right, then forces pending commands off, and it runs again on each Session::rightsChanged.
 * Linked menu entries mirror their command's enabled state, so gating a command also gates its
 * entries. After the first show the window loads title and options, starts the reminder timer and
 * opens the member list through a single-shot timer; on close it shuts the child windows and
 * stores the member count in the ini file.
 */
#include "U_Main.h"
#include "ui_U_Main.h"

#include "PendingCommands.h"
#include "RightsTable.h"
#include "admin/AdminActions.h"
#include "app/Actions.h"
#include "app/AppPaths.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_ChangePass.h"
#include "app/U_Login.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "gifts/GiftActions.h"
#include "goods/GoodsActions.h"
#include "grid/U_FieldShow.h"
#include "grid/U_tree.h"
#include "members/MemberActions.h"
#include "members/U_Import.h"
#include "reports/ReportActions.h"
#include "transactions/TransactionActions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
QIcon loadIcon(const QString &name)
{
    // An empty name gives a null icon without touching the disk.
    if (name.isEmpty())
        return {};
    const QString path = AppPaths::file(u"IMG/"_s + name);
    // A missing file also yields a null icon, so a button simply shows its text.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
} // namespace

// The order of the steps matters. Commands come first, because menus and tool buttons look them up
// by name. Menus come before the tool bar, which finds the shift drop-down by object name. The
// status bar comes before the host's status text is wired to m_panel[1], which is null until then.
TFrm_Main::TFrm_Main(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TFrm_Main>())
{
    ui->setupUi(this);
    // Child windows without a picture of their own take the program's.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(loadIcon(u"Card.png"_s));
    // Registered so child windows can reach the MDI area and this window through WindowHost; the
    // destructor undoes it.
    WindowHost::setMdiArea(ui->MdiArea);
    WindowHost::setMainWindow(this);
    ui->MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The reminder poll ticks every second; Timer1Timer stops it once the reminder is opened, and
    // each login starts it again.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrm_Main::Timer1Timer);
    // Started once in the first showEvent, so the member list opens 200 ms after the window first
    // appears.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    Timer2->setInterval(200);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &TFrm_Main::Timer2Timer);

    createCommands();
    createMenus();
    createToolBar();
    createStatusBar();
    // Each gated command's handler checks its right too (Actions::onTrigger).
    for (const RightGates &g : rightsTable())
        for (CommandName name : g.commands)
            Actions::requireRight(name, g.right);

    // The subsystems connect their commands to their windows.
    members::installActions(this);
    goods::installActions(this);
    gifts::installActions(this);
    reports::installActions(this);
    admin::installActions(this);
    transactions::installActions(this);
    // Runs after the subsystems have installed their handlers, and ends by applying rights, so
    // pending commands start greyed.
    markPendingCommands();

    // What child windows ask of the main window.
    WindowHostEvents &host = WindowHost::events();
    // The middle status panel shows whatever text a child window reports.
    connect(&host, &WindowHostEvents::statusTextChanged, m_panel[1], &QLabel::setText);
    connect(&host, &WindowHostEvents::reminderTimerStopRequested, Timer1, &QTimer::stop);

    Session &s = Session::instance();
    connect(&s, &Session::rightsChanged, this, &TFrm_Main::applyRightsToCommands);
    connect(&s, &Session::optionsChanged, this, &TFrm_Main::updateCaption);
    // After each login, including a relogin or a shift handover, panel 0 names the new operator
    // and the reminder poll resumes.
    connect(&s, &Session::loggedIn, this, [this] {
        m_panel[0]->setText(u" 当前操作员: "_s + Session::instance().CurrentOperator);
        Timer1->start();
    });
    // Gates the commands for the rights Session already holds, since rightsChanged only covers
    // later changes.
    applyRightsToCommands();
    // An operator may already be logged in before this window is built.
    if (!s.CurrentOperator.isEmpty())
        m_panel[0]->setText(u" 当前操作员: "_s + s.CurrentOperator);
    updateCaption();
}

TFrm_Main::~TFrm_Main()
{
    // Clears the host only if it still points here, so a main window registered later is left
    // alone.
    if (WindowHost::mainWindow() == this) {
        WindowHost::setMainWindow(nullptr);
        WindowHost::setMdiArea(nullptr);
    }
}

QMdiArea *TFrm_Main::mdiArea() const { return ui->MdiArea; }

// ---- building the window ----

void TFrm_Main::registerAction(QAction *a)
{
    // Keys are lower-cased, and action() lower-cases its lookup, so names match regardless of
    // case. A second action with the same name replaces the first in this map.
    m_actions.insert(a->objectName().toLower(), a);
    Actions::add(a);
}

QAction *TFrm_Main::addCommand(CommandName name, const QString &caption, const QKeySequence &shortcut,
                               const QString &icon)
{
    // Parented to the main window, so the action lives as long as the window does. Its icon shows
    // on tool buttons but not in menus.
    auto *a = new QAction(caption, this);
    a->setObjectName(name.toString());
    a->setShortcut(shortcut);
    a->setIcon(loadIcon(icon));
    a->setIconVisibleInMenu(false);
    registerAction(a);
    return a;
}

QAction *TFrm_Main::addEntry(QMenu *menu, CommandName name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name.toString());
    a->setShortcut(shortcut);
    registerAction(a);
    return a;
}

// A menu entry that runs a command: it follows the command's enabled state, so
// gating the command gates the entry too.
QAction *TFrm_Main::addLinkedEntry(QMenu *menu, CommandName name, CommandName command, const QString &caption)
{
    // The command must already exist, so createCommands has to run before any linked entry is
    // made.
    QAction *cmd = action(command);
    Q_ASSERT(cmd);
    // Without a caption the entry copies the command's text; for example, N26 shows "商品资料".
    QAction *a = addEntry(menu, name, caption.isEmpty() ? cmd->text() : caption);
    // Copies the current state, because enabledChanged only reports later changes.
    a->setEnabled(cmd->isEnabled());
    connect(cmd, &QAction::enabledChanged, a, &QAction::setEnabled);
    // Triggering the entry triggers the command, so the command's handlers and rights check run
    // and the entry needs no handler of its own.
    connect(a, &QAction::triggered, cmd, [cmd] { cmd->trigger(); });
    // Recorded so markPendingCommands and isPending can find every entry that runs a given
    // command.
    m_entries.insert(cmd, a);
    return a;
}

QMenu *TFrm_Main::addSubMenu(QMenu *parent, CommandName name, const QString &caption)
{
    QMenu *m = parent->addMenu(caption);
    m->setObjectName(name.toString());
    // The submenu's action gets the same name and is registered, so action(name) reaches the
    // submenu itself.
    m->menuAction()->setObjectName(name.toString());
    registerAction(m->menuAction());
    return m;
}

void TFrm_Main::createCommands()
{
    struct Command
    {
        CommandName name;
        const char16_t *caption;
        QKeyCombination key;
        const char16_t *icon;
    };
    // An empty key combination becomes an empty QKeySequence, i.e. no shortcut.
    const QKeyCombination none{};
    // Commands of the whole program; the windows of each subsystem attach to them by name.
    const Command commands[] = {
        {Cmd::M_Card, u"会员信息", none, u"Card.png"},
        {Cmd::AddCard, u"添加会员", Qt::CTRL | Qt::Key_A, nullptr},
        {Cmd::EditCard, u"编辑会员", Qt::CTRL | Qt::Key_E, nullptr},
        {Cmd::DelCard, u"删除会员", Qt::CTRL | Qt::Key_D, nullptr},
        {Cmd::S_Card, u"会员查询", none, u"Search.png"},
        {Cmd::BatchEdit, u"批量修改会员分类", none, nullptr},
        {Cmd::M_Awoke, u" 到期提醒 ", none, u"Awoke.png"},
        {Cmd::ExportEmail, u"导出E-Mail", none, nullptr},
        {Cmd::ExportMobile, u"导出手机号码", none, nullptr},
        {Cmd::M_Category, u"会员分组管理", none, nullptr},
        {Cmd::M_CardType, u"会员卡级别", none, nullptr},
        {Cmd::AddCardType, u"新增&A", none, nullptr},
        {Cmd::EditCardType, u"编辑&E", none, nullptr},
        {Cmd::DelCardType, u"删除&D", none, nullptr},
        {Cmd::SaveCardType, u"保存&S", none, nullptr},
        {Cmd::CancelCardType, u"取消&C", none, nullptr},
        {Cmd::AddCash, u"新增消费", none, nullptr},
        {Cmd::EditCash, u"编辑消费", none, nullptr},
        {Cmd::DelCash, u"删除消费", none, nullptr},
        {Cmd::Card_XF, u"会员续费", none, nullptr},
        {Cmd::CardPast, u"会员转帐(&Y)", none, nullptr},
        {Cmd::Card_GS, u"会员卡挂失", none, nullptr},
        {Cmd::Card_CancalGS, u"取消挂失", none, nullptr},
        {Cmd::HuanCard, u"会员换卡", none, nullptr},
        {Cmd::CardPass, u"输入密码", none, nullptr},
        {Cmd::M_Goods, u"商品资料", none, u"Goods.png"},
        {Cmd::AddGoods, u"新增&A", none, nullptr},
        {Cmd::EditGoods, u"编辑&E", none, nullptr},
        {Cmd::DelGoods, u"删除&D", none, nullptr},
        {Cmd::CancelGoods, u"取消&C", none, nullptr},
        {Cmd::Addgoods_Add, u"添加商品", Qt::CTRL | Qt::Key_A, nullptr},
        {Cmd::Addgoods_Edit, u"编辑商品", Qt::CTRL | Qt::Key_E, nullptr},
        {Cmd::Addgoods_del, u"删除商品", Qt::CTRL | Qt::Key_D, nullptr},
        {Cmd::Exp_goods, u"Excel", none, nullptr},
        {Cmd::Q_goods, u"打印&P", none, nullptr},
        {Cmd::Select_addgoods, u"新增", none, nullptr},
        {Cmd::M_DHGoods, u"兑换商品资料", none, nullptr},
        {Cmd::AddDHGoods, u"新增&A", none, nullptr},
        {Cmd::EditDHGoods, u"编辑&E", none, nullptr},
        {Cmd::DelDHGoods, u"删除&D", none, nullptr},
        {Cmd::SaveDHGoods, u"保存&S", none, nullptr},
        {Cmd::CancelDHGoods, u"取消&C", none, nullptr},
        {Cmd::Q_DHGoods, u"打印&P", none, nullptr},
        {Cmd::Exp_DHGoods, u"Excel", none, nullptr},
        {Cmd::M_CashPercent, u"消费积分管理", none, nullptr},
        {Cmd::AddCent, u"添加(&A)", none, nullptr},
        {Cmd::EditCent, u"编辑(&E)", none, nullptr},
        {Cmd::DelCent, u"删除(&D)", none, nullptr},
        {Cmd::SaveCent, u"保存(&S)", none, nullptr},
        {Cmd::CancelCent, u"取消&C", none, nullptr},
        {Cmd::M_DHRecord, u"兑换记录", none, u"Exchange.png"},
        {Cmd::M_Reports, u"统计报表", none, u"Reports.png"},
        {Cmd::M_Statistic, u"交班管理", none, nullptr},
        {Cmd::M_ClearData, u"清除数据", none, nullptr},
        {Cmd::M_Backup, u"数据库备份", none, nullptr},
        {Cmd::M_FieldShow, u"设置字段显示", none, nullptr},
        {Cmd::Help, u"帮助文件", none, u"Help.png"},
    };
    // A null icon pointer becomes an empty name, which loadIcon turns into a null icon.
    for (const Command &c : commands)
        addCommand(c.name, QString::fromUtf16(c.caption), QKeySequence(c.key),
                   c.icon ? QString::fromUtf16(c.icon) : QString());

    // Tool buttons show the icon text; the reminder's caption keeps its blanks there.
    action(Cmd::M_Awoke)->setIconText(action(Cmd::M_Awoke)->text());

    // Save and cancel of the maintenance windows only make sense while adding or editing.
    for (CommandName n : {Cmd::SaveCardType, Cmd::CancelCardType, Cmd::CancelGoods, Cmd::SaveDHGoods,
                          Cmd::CancelDHGoods, Cmd::SaveCent, Cmd::CancelCent})
        action(n)->setEnabled(false);

    Actions::onTrigger(Cmd::Help, this, [this] { HelpExecute(); });
    // A modal dialog that sets which fields of the Card table are shown.
    Actions::onTrigger(Cmd::M_FieldShow, this, [this] {
        TFrm_FieldShow dlg(this);
        dlg.ConfigTableName = u"Card"_s;
        dlg.exec();
    });
    Actions::onTrigger(Cmd::M_Category, this, [this] { TFrm_Tree::open(this, u"Mem_Category"_s, u"会员分组"_s); });
    // The handover ends the shift now; connected before the handover window's
    // own handler, so that window already sees the end of the shift.
    connect(action(Cmd::M_Statistic), &QAction::triggered, this,
            [] { Session::instance().ShiftEnd = QDateTime::currentDateTime(); });
}

void TFrm_Main::createMenus()
{
    // 系统设置
    QMenu *m = ui->N1;
    addEntry(m, Cmd::Sys_User, u"操作员管理"_s);
    // Data initialisation in the menu runs M_ClearData and follows that command's right.
    addLinkedEntry(m, Cmd::N_ClearData, Cmd::M_ClearData, u"数据初始化"_s);
    m->addSeparator();
    addEntry(m, Cmd::Sys_Relogin, u"重新登录"_s);
    Actions::onTrigger(Cmd::Sys_Relogin, this, [this] { Sys_ReloginClick(); });
    addEntry(m, Cmd::N52, u"选项设置"_s);
    addEntry(m, Cmd::N31, u"修改密码"_s);
    Actions::onTrigger(Cmd::N31, this, [this] { N31Click(); });
    addEntry(m, Cmd::Sys_Company, u"公司信息"_s);
    m->addSeparator();
    QMenu *design = addSubMenu(m, Cmd::N5, u"报表设置"_s);
    addEntry(design, Cmd::N39, u"  会员基本资料报表设计"_s);
    addEntry(design, Cmd::N8, u"  信封标签报表设计"_s);
    addEntry(design, Cmd::N9, u"  会员详细资料打印报表设计  "_s);
    design->addSeparator();
    addEntry(design, Cmd::N40, u"  商品资料报表设计"_s);
    design->addSeparator();
    addEntry(design, Cmd::N56, u"  消费单据设计"_s);
    addEntry(design, Cmd::N57, u"  储值卡充值单据设计"_s);
    addEntry(design, Cmd::N58, u"  计次卡充值单据设计"_s);
    addLinkedEntry(m, Cmd::Sys_Backup, Cmd::M_Backup, u"数据库备份"_s);
    QMenu *import = addSubMenu(m, Cmd::N21, u"导入数据"_s);
    addEntry(import, Cmd::Excel1, u"从Excel导入会员数据"_s);
    Actions::onTrigger(Cmd::Excel1, this, [this] { TFrm_Import::run(this, importer::Target::Members); });
    addEntry(import, Cmd::Excel2, u"从Excel导入商品数据"_s);
    Actions::onTrigger(Cmd::Excel2, this, [this] { TFrm_Import::run(this, importer::Target::Goods); });
    m->addSeparator();
    // Ctrl+Q closes the window, which goes through closeEvent.
    connect(addEntry(m, Cmd::N2, u"退出程序"_s, QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered, this,
            &TFrm_Main::N2Click);

    // 数据操作
    m = ui->N24;
    QMenu *members = addSubMenu(m, Cmd::N28, u"会员信息"_s);
    // The command actions themselves are added rather than linked copies, so they share a single
    // enabled state.
    members->addActions({action(Cmd::AddCard), action(Cmd::EditCard), action(Cmd::DelCard)});
    QMenu *bills = addSubMenu(m, Cmd::N48, u"消费记录"_s);
    bills->addActions({action(Cmd::AddCash), action(Cmd::EditCash), action(Cmd::DelCash)});
    m->addSeparator();
    // No caption is given, so the entry takes the command's own text.
    addLinkedEntry(m, Cmd::N26, Cmd::M_Goods);
    addLinkedEntry(m, Cmd::N27, Cmd::M_DHGoods);
    m->addSeparator();
    addLinkedEntry(m, Cmd::N25, Cmd::M_CardType);
    addLinkedEntry(m, Cmd::N23, Cmd::M_Category);
    addEntry(m, Cmd::N53, u"民族信息"_s);
    addEntry(m, Cmd::N54, u"计量单位信息"_s);
    addLinkedEntry(m, Cmd::N35, Cmd::M_CashPercent);

    // 统计报表
    m = ui->N3;
    addEntry(m, Cmd::N_R_Card, u"会员基本资料打印"_s);
    addEntry(m, Cmd::N_R_Label, u"信封标签打印"_s);
    addEntry(m, Cmd::N4, u"会员详细资料打印"_s);
    m->addSeparator();
    addLinkedEntry(m, Cmd::N34, Cmd::M_Reports);

    // 实用工具
    m = ui->N15;
    addEntry(m, Cmd::N16, u"计算器"_s);
    Actions::onTrigger(Cmd::N16, this, [this] { N16Click(); });
    addEntry(m, Cmd::N17, u"记事本"_s);
    Actions::onTrigger(Cmd::N17, this, [this] { N17Click(); });
    // The separator is named and registered so showEvent can hide it together with N37 by name.
    QAction *sep = m->addSeparator();
    sep->setObjectName(Cmd::N36.toString());
    registerAction(sep);
    addEntry(m, Cmd::N37, u"数据库升级工具"_s);

    // 帮助文件
    m = ui->N6;
    QAction *help = addLinkedEntry(m, Cmd::N10, Cmd::Help, u"帮助文件"_s);
    // With a window shortcut context, F1 works while focus is anywhere in the main window, child
    // windows of the MDI area included.
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);

    // The top menus themselves are reachable by name as well.
    for (QMenu *top : {ui->N1, ui->N24, ui->N3, ui->N15, ui->N6}) {
        // Each top menu's action takes the menu's own object name, so action() reaches the top
        // menus too.
        top->menuAction()->setObjectName(top->objectName());
        registerAction(top->menuAction());
    }

    // Shift handover entries live in the drop-down of their tool button.
    auto *shift = new QMenu(this);
    // Named so that createToolBar can find it with findChild.
    shift->setObjectName(u"PopupMenu_Shift"_s);
    addLinkedEntry(shift, Cmd::N59, Cmd::M_Statistic);
    addEntry(shift, Cmd::N60, u"开始交班"_s);
    Actions::onTrigger(Cmd::N60, this, [this] { N60Click(); });
}

// The button sizes and styles are the same for every tool button.
QToolButton *TFrm_Main::addToolButton(const QString &name, QAction *command, QMenu *dropDown)
{
    auto *b = new QToolButton(ui->ToolBar1);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setMinimumSize(67, 51);
    b->setAutoRaise(true);
    if (command)
        b->setDefaultAction(command);
    if (dropDown) {
        b->setMenu(dropDown);
        // With a command, the click runs it and the arrow opens the menu; without one, the whole
        // button opens the menu.
        b->setPopupMode(command ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
    ui->ToolBar1->addWidget(b);
    return b;
}

void TFrm_Main::createToolBar()
{
    // Drop-downs hold the command actions themselves, so their entries follow the commands'
    // rights.
    auto dropDown = [this](const QString &name, const QList<CommandName> &actions) {
        auto *menu = new QMenu(this);
        menu->setObjectName(name);
        for (CommandName a : actions)
            menu->addAction(action(a));
        return menu;
    };
    addToolButton(u"ToolButton1"_s, action(Cmd::M_Card),
                  dropDown(u"PopupMenu_Card"_s, {Cmd::AddCard, Cmd::EditCard, Cmd::DelCard}));
    addToolButton(u"TB_Add"_s, action(Cmd::M_Goods), dropDown(u"PopupMenu_Goods"_s, {Cmd::M_Goods, Cmd::M_DHGoods}));
    ui->ToolBar1->addSeparator();
    addToolButton(u"TB_Search"_s, action(Cmd::S_Card));
    addToolButton(u"ToolButton5"_s, action(Cmd::M_DHRecord));
    // This button has no default action, so nothing enables or greys it automatically;
    // followEntries does that instead.
    QToolButton *shift = addToolButton(u"ToolButton7"_s, nullptr, findChild<QMenu *>(u"PopupMenu_Shift"_s));
    shift->setText(u"交班管理"_s);
    shift->setIcon(loadIcon(u"Shift.png"_s));
    // A drop-down button with nothing to offer is greyed like the entries in it.
    const auto followEntries = [this, shift] {
        // If either entry is available the button stays usable; for example, N59 greyed with N60
        // enabled still leaves the button enabled.
        shift->setEnabled(action(Cmd::N59)->isEnabled() || action(Cmd::N60)->isEnabled());
    };
    for (CommandName n : {Cmd::N59, Cmd::N60})
        connect(action(n), &QAction::enabledChanged, shift, followEntries);
    addToolButton(u"TB_Awoke"_s, action(Cmd::M_Awoke));
    addToolButton(u"ToolButton6"_s, action(Cmd::M_Reports));
    ui->ToolBar1->addSeparator();
    addToolButton(u"TB_Help"_s, action(Cmd::Help));
}

void TFrm_Main::createStatusBar()
{
    // Widths in pixels: the operator panel, the status text panel and the program path.
    const int widths[3] = {150, 250, 50};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(ui->StatusBar1);
        l->setObjectName(u"StatusPanel"_s + QString::number(i));
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // The first two panels keep a fixed width.
        if (i < 2)
            l->setFixedWidth(widths[i]);
        // The last panel takes what is left, as the path of the program needs it.
        ui->StatusBar1->addWidget(l, i == 2 ? 1 : 0);
        m_panel[i] = l;
    }
    // Panel 2 shows the running program's full path.
    m_panel[2]->setText(QCoreApplication::applicationFilePath());
}

// ---- settings and rights ----

void TFrm_Main::updateCaption()
{
    const Session &s = Session::instance();
    // With nothing loaded yet, the caption set in the ui file stays.
    if (s.ProgramTitle.isEmpty() && s.ProgramVersion.isEmpty())
        return;
    // Exactly the stored title and version: no program name appended by the
    // platform, no maximised child's caption (see WindowHost).
    setWindowTitle(s.ProgramTitle + s.ProgramVersion);
    // Prompt dialogs use the same title as the window.
    Prompt::setProgramTitle(s.ProgramTitle);
}

void TFrm_Main::LoadTitleAndOptions()
{
    // Refreshes the path panel even when no database is connected.
    m_panel[2]->setText(QCoreApplication::applicationFilePath());
    TFrm_Data *data = TFrm_Data::instance();
    // Without a connected database the stored title and options cannot be read, so nothing else
    // changes.
    if (!data || !data->DbConnected)
        return;
    QString error;
    if (!Session::instance().loadTitleAndOptions(data->ADOConnection1, &error))
        Prompt::databaseError(this, error);
    updateCaption();
}

void TFrm_Main::ApplyRights()
{
    // Unlike LoadTitleAndOptions, this does not check DbConnected before loading.
    TFrm_Data *data = TFrm_Data::instance();
    if (!data)
        return;
    QString error;
    // Enabling and greying the commands is left to applyRightsToCommands, which the constructor
    // connects to Session::rightsChanged.
    if (!Session::instance().loadRights(data->ADOConnection1, &error))
        Prompt::databaseError(this, error);
}

void TFrm_Main::applyRightsToCommands()
{
    const Session &s = Session::instance();
    // A command listed under two rights ends with the state given by the later row of the table,
    // since each row sets it again.
    for (const RightGates &g : rightsTable())
        for (CommandName name : g.commands)
            if (QAction *a = action(name))
                a->setEnabled(s.right(g.right));
    // A command without its window stays off whatever the operator may do.
    for (CommandName name : pendingCommands())
        if (QAction *a = action(name))
            a->setEnabled(false);
}

bool TFrm_Main::isPending(CommandName name) const
{
    // A name is pending either in its own right or, below, as a menu entry whose command is
    // pending; for example, N26 counts as pending when M_Goods is.
    if (isPendingCommand(name))
        return true;
    // For an unknown name the action is null; no entry maps to null, so the result is false.
    QAction *a = action(name);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it.value() == a && isPendingCommand(CommandName(it.key()->objectName())))
            return true;
    return false;
}

void TFrm_Main::markPendingCommands()
{
    for (CommandName name : pendingCommands()) {
        QAction *a = action(name);
        // The assertion only fires in debug builds; otherwise an unknown name is skipped.
        Q_ASSERT_X(a, "pendingCommands", "a pending command the main window does not create");
        if (!a)
            continue;
        // The tooltip goes on the command and on every linked entry that runs it.
        a->setToolTip(PendingToolTip);
        for (QAction *entry : m_entries.values(a))
            entry->setToolTip(PendingToolTip);
    }
    // Menus show the tooltip of an entry that is not there yet.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setToolTipsVisible(true);
    // Reapplied so that pending commands end greyed whatever the operator's rights are.
    applyRightsToCommands();
}

// ---- timers ----

void TFrm_Main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Everything below runs only on the first show.
    if (m_firstShown)
        return;
    m_firstShown = true;
    LoadTitleAndOptions();
    Timer1->start();
    // The named separator and the database upgrade entry are hidden once the window is up.
    action(Cmd::N36)->setVisible(false);
    action(Cmd::N37)->setVisible(false);
    Timer2->start();
}

void TFrm_Main::Timer1Timer()
{
    TFrm_Data *data = TFrm_Data::instance();
    // The reminder opens only when ini key other/Awoke reads 0. A missing key reads -1, so the
    // timer keeps ticking without acting.
    if (!data || data->Ini.readInteger(u"other"_s, u"Awoke"_s, -1) != 0)
        return;
    // Off before the reminder opens: its modal loop would otherwise see this
    // timer fire again every second and open it once more.
    Timer1->stop();
    // Triggered through Actions, so the reminder's right is checked like a click would be.
    Actions::trigger(Cmd::M_Awoke);
}

void TFrm_Main::Timer2Timer()
{
    Timer2->stop();
    Actions::trigger(Cmd::M_Card);
}

// ---- menu handlers ----

void TFrm_Main::Sys_ReloginClick() { TFrm_Login::logInAgain(this); }

void TFrm_Main::N31Click()
{
    TFrm_ChangePass dlg(this);
    dlg.exec();
}

// Asks for confirmation; on yes, the operator logs in again.
void TFrm_Main::N60Click()
{
    // The handover ends with a new login whether or not the operator may log in again at will.
    if (Prompt::yesNo(this, u"警告"_s, u"你确认交班吗?"_s, Prompt::Icon::Information))
        TFrm_Login::logInAgain(this);
}

void TFrm_Main::N2Click() { close(); }

QStringList TFrm_Main::calculatorPrograms()
{
    // Names are looked up on the search path with QStandardPaths::findExecutable.
    return {u"gnome-calculator"_s, u"kcalc"_s, u"galculator"_s, u"mate-calc"_s, u"qalculate-gtk"_s, u"xcalc"_s};
}

QStringList TFrm_Main::notepadPrograms()
{
    return {u"gedit"_s,    u"gnome-text-editor"_s, u"kate"_s, u"kwrite"_s,     u"mousepad"_s,
            u"pluma"_s,    u"xed"_s,               u"leafpad"_s, u"featherpad"_s};
}

void TFrm_Main::startProgram(const QStringList &candidates, const QString &missingText)
{
    for (const QString &p : candidates) {
        const QString exe = QStandardPaths::findExecutable(p);
        // The first program that is found and starts wins; one that is found but fails to start
        // moves the search on to the next name.
        if (!exe.isEmpty() && QProcess::startDetached(exe, {}))
            return;
    }
    // Shown only when no candidate could be started.
    Prompt::plain(this, missingText);
}

void TFrm_Main::N16Click() { startProgram(calculatorPrograms(), u"本机没有安装计算器程序。"_s); }

void TFrm_Main::N17Click() { startProgram(notepadPrograms(), u"本机没有安装记事本(文本编辑器)程序。"_s); }

void TFrm_Main::HelpExecute()
{
    // The help file is resolved under the program's folder through AppPaths.
    const QString file = AppPaths::file(u"help/index.html"_s);
    if (!QFile::exists(file)) {
        Prompt::warning(this, u"警告"_s, u"找不到帮助文件: "_s + file);
        return;
    }
    // Opened with the viewer Prompt::openFile chooses for it.
    Prompt::openFile(this, file);
}

// ---- closing ----

void TFrm_Main::writeMemberCount()
{
    TFrm_Data *data = TFrm_Data::instance();
    if (!data || !data->DbConnected)
        return;
    bool ok = false;
    QString error;
    // Counts every row of T_Card.
    const QVariant n = data->ADOConnection1.scalar(u"SELECT COUNT(*) FROM T_Card"_s, SqlParams{}, &ok, &error);
    if (!ok) {
        // On a failed query the stored count is left as it was.
        Prompt::databaseError(this, error);
        return;
    }
    // Stored under Config/Max.
    data->Ini.writeInteger(u"Config"_s, u"Max"_s, n.toInt());
}

void TFrm_Main::closeEvent(QCloseEvent *e)
{
    // Children close first, then both timers stop so neither the reminder nor the member list can
    // open during shutdown; the close is always accepted.
    WindowHost::closeAllChildren();
    Timer1->stop();
    Timer2->stop();
    writeMemberCount();
    e->accept();
}
