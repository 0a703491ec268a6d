/*
 * Checks the main window TFrm_Main against a real per-test database: which commands its operator's
 * rights switch on, commands still pending, what each command does when run, the caption, timers,
 * shift handover and the member count written on close. Before every test function, init builds a
 * fresh database, resets the Session singleton and creates a new window. Cleanup destroys the
 * window before tearing down the database. Most tests seed an operator or role, log in through
 * Session, and then compare Actions' enabled state with the test's own gated() table or the
 * program's rightsTable(). Polling timers close any modal window a command opens, and
 * ScriptedPrompt records messages and file dialogs, so each assertion can check what opened or
 * what was asked.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Permission.h"
#include "app/ReportSource.h"
#include "app/Session.h"
#include "app/U_Login.h"
#include "app/WindowHost.h"
#include "gifts/U_DHRecord.h"
#include "goods/U_Addgoods.h"
#include "goods/U_Goods.h"
#include "grid/DataGrid.h"
#include "grid/U_tree.h"
#include "main/PendingCommands.h"
#include "main/RightsTable.h"
#include "main/U_Main.h"
#include "members/U_AddCard.h"
#include "members/U_Awoke.h"
#include "members/U_Card.h"
#include "ops/CardAccount.h"
#include "ops/Operators.h"
#include "reports/U_R_Count.h"
#include "transactions/TransactionActions.h"
#include "transactions/U_AddCardCash.h"
#include "transactions/U_SelectGoods.h"
#include "transactions/U_Statistic.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Stands in for the desktop's browser: the help opens here, not in a real one.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this slot by name with each URL it is asked to open. Recording the
    // URL lets a test see that a command opened the help without starting a browser.
    void open(const QUrl &url) { urls << url; }

public:
    // Cleared before each command in everyCommandOpensAWindowOrAsks. A URL recorded after that
    // counts as the command having opened something.
    QList<QUrl> urls;
};

// The main window on a real database: commands switched by the operator's
// numbered rights, commands still without a window, every other command doing
// something, caption, timers, shift handover and the count written on close.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); } // the shipped schema lives in the static data library
    // QTest runs init and cleanup around every test function, so no test sees another's operators,
    // cards or login.
    void init();
    void cleanup();
    // Each *_data slot fills a table of rows, and QTest runs the slot of the same name once per
    // row, fetching the columns with QFETCH.
    void captionsAndShortcuts_data();
    void captionsAndShortcuts();
    void rightGatesItsCommands_data();
    void rightGatesItsCommands();
    void rightNamesFollowTheCatalogue_data();
    void rightNamesFollowTheCatalogue();
    void rightsTableCoversTheCatalogue();
    void roleGatesEveryEntry_data();
    void roleGatesEveryEntry();
    void everyNamedCommandIsRegistered();
    void unknownCommandIsReported();
    void pendingCommandsAreOffWithTheirReason();
    void everyCommandOpensAWindowOrAsks();
    void operatorWithoutRowsGetsNoGatedCommand();
    void fewerRowsLeaveLaterPositionsOff();
    void captionIsTitlePlusVersion();
    void designMenuHasItsSeparators();
    void closingWritesMemberCount();
    void handoverNoDoesNothing();
    void timer2OpensMemberListOnce();
    void reminderTimerOpensReminderAfterLogin();
    void screenshots();

private:
    // An operator with `rows` rights rows in catalogue order, all granted except `refused`.
    void addOperator(const QString &name, int rows, int refused = 0);
    // Fails the current test when Session refuses the name, for example when no Admin row exists
    // for it.
    void logIn(const QString &name);
    // Turns a list of command names into strings so the names can be matched with
    // QStringList::contains.
    static QStringList names(std::span<const CommandName> list);
    static const QList<QPair<int, QStringList>> &gated();
    // Closes any modal window that a command opens, so a test never waits on one.
    std::unique_ptr<QTimer> closeModals(bool *opened);
    // For the walk through the rights table: a role granting all or nothing, its
    // operator logged in, and a member of each card kind, a stored-value card with money.
    void logInWithRole(bool grant);
    // Builds or finds the window of the given class, set up with the member or query it needs.
    // Windows created here go into `owned`, so they are deleted when the caller's vector goes. Any
    // class not listed gives nullptr.
    QWidget *openWindow(QStringView cls, std::vector<std::unique_ptr<QWidget>> *owned);
    // Makes the member with this card code the current row of Qry_Card, going through the open
    // member list.
    void selectMember(const QString &code);
    // Types a card code into the member list's key box and presses Return, the same path a card
    // reader's input takes.
    void swipe(const QString &code);
    // Tries one named operation from the rights table and checks that it is refused exactly when
    // `grant` is false.
    void checkOperation(QStringView operation, Right right, bool grant, ScriptedPrompt &sp);
    // The database for one test: set up again in init and torn down in cleanup.
    TestDb tdb;
    // Created in init. Cleanup resets it before tdb.tearDown, so the window is gone before its
    // database is.
    std::unique_ptr<TFrm_Main> w;
};

// Kept apart from the program's own table on purpose: this is what the rights mean.
const QList<QPair<int, QStringList>> &TestMainWindow::gated()
{
    // Built once, on the first call. Each pair is a 1-based rights position and the object names
    // of the commands it switches. For example, position 9 gates AddGoods, Addgoods_Add and
    // Select_addgoods. Positions that are not listed gate none of these names.
    static const QList<QPair<int, QStringList>> t = {
        {2, {u"AddCard"_s}}, {3, {u"EditCard"_s}}, {4, {u"DelCard"_s}}, {5, {u"S_Card"_s}},
        {9, {u"AddGoods"_s, u"Addgoods_Add"_s, u"Select_addgoods"_s}}, {10, {u"EditGoods"_s, u"Addgoods_Edit"_s}},
        {11, {u"DelGoods"_s, u"Addgoods_del"_s}}, {13, {u"Q_goods"_s}}, {15, {u"Exp_goods"_s}},
        {17, {u"AddCash"_s}}, {18, {u"EditCash"_s}}, {19, {u"DelCash"_s}}, {22, {u"AddDHGoods"_s}},
        {23, {u"EditDHGoods"_s}}, {24, {u"DelDHGoods"_s}}, {25, {u"Q_DHGoods"_s}}, {26, {u"Exp_DHGoods"_s}},
        {31, {u"N_R_Card"_s}}, {32, {u"N_R_Label"_s}}, {33, {u"N4"_s}}, {35, {u"N39"_s}}, {36, {u"N8"_s}},
        {37, {u"N9"_s}}, {38, {u"N40"_s}}, {39, {u"N56"_s}}, {41, {u"Sys_User"_s}},
        {42, {u"M_ClearData"_s, u"N_ClearData"_s}}, {43, {u"N52"_s}}, {44, {u"Sys_Backup"_s}},
        {46, {u"M_CardType"_s, u"N25"_s}}, {47, {u"M_Category"_s, u"N23"_s}}, {48, {u"N53"_s}}, {49, {u"N54"_s}},
        {50, {u"M_CashPercent"_s, u"N35"_s}}, {51, {u"N21"_s}}, {52, {u"Excel1"_s}}, {53, {u"Excel2"_s}},
        {55, {u"M_Awoke"_s}}, {58, {u"M_Reports"_s, u"N34"_s}}, {66, {u"Card_XF"_s}}, {67, {u"Card_GS"_s}},
        {68, {u"Card_CancalGS"_s}}, {69, {u"HuanCard"_s}}, {70, {u"CardPast"_s}}, {73, {u"M_Statistic"_s, u"N59"_s}},
        {75, {u"N60"_s}}, {82, {u"N57"_s}}, {83, {u"N58"_s}}, {86, {u"N16"_s}}, {87, {u"N17"_s}},
        {88, {u"Help"_s, u"N10"_s}}, {90, {u"Sys_Company"_s}}, {91, {u"N31"_s}}, {92, {u"Sys_Relogin"_s}},
    };
    return t;
}

// Open to every operator: the lists themselves (what they offer is gated inside) and the exit.
static const QStringList alwaysOn = {u"M_Card"_s, u"M_Goods"_s, u"M_DHGoods"_s, u"M_DHRecord"_s, u"N2"_s};

// The order matters: the database first, then the Session reset, then the window. That way each
// new window is built with no operator logged in.
void TestMainWindow::init()
{
    ORVALIS_INIT_DB(tdb);
    // Session is a process-wide singleton, so without this reset the previous test's operator and
    // rights would still be in force.
    Session::instance().reset();
    w = std::make_unique<TFrm_Main>();
}

void TestMainWindow::cleanup()
{
    w.reset();
    tdb.tearDown();
}

// Inserts the operator with an empty password and the role 普通用户. It then copies the first `rows`
// catalogue entries of T_System, in Code order, as rights rows. Example: rows = 104 and refused =
// 9 gives 104 rows, where only the 9th has Authority 0. `refused` = 0 matches no position, so
// every row is granted.
void TestMainWindow::addOperator(const QString &name, int rows, int refused)
{
    QVERIFY(tdb.exec(u"INSERT INTO Admin (UserName, Password, PartName, IsUser) VALUES (?, '', '普通用户', 1)"_s, {name}));
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"SELECT FunctionName, Code FROM T_System ORDER BY Code"_s));
    QList<QVariantList> values;
    // n is the 1-based position. The loop stops at `rows` or at the end of the catalogue,
    // whichever comes first.
    for (int n = 1; n <= rows && q.next(); ++n)
        values << QVariantList{name, q.value(0), n == refused ? 0 : 1, 2, q.value(1)};
    // Fails when the catalogue has fewer than `rows` entries, rather than silently granting fewer.
    QCOMPARE(values.size(), rows);
    for (const QVariantList &v : values)
        QVERIFY(tdb.exec(u"INSERT INTO T_UserAuthority (UserName, FunctionName, Authority, Tag, Code) "
                         u"VALUES (?, ?, ?, ?, ?)"_s, v));
}

// Polls every 50 ms on the event loop, so it also catches a modal that is running its own nested
// loop. The timer stops when the returned pointer is destroyed.
std::unique_ptr<QTimer> TestMainWindow::closeModals(bool *opened)
{
    auto t = std::make_unique<QTimer>();
    // The lambda keeps the raw pointer, so the flag must outlive the timer. Callers declare the
    // bool before the guard, so the guard is destroyed first.
    connect(t.get(), &QTimer::timeout, this, [opened] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            *opened = true;
            m->close();
        }
    });
    t->start(50);
    return t;
}

void TestMainWindow::logIn(const QString &name) { QVERIFY(Session::instance().logIn(tdb.db(), name)); }

// Converts each CommandName with toString, keeping the list's order.
QStringList TestMainWindow::names(std::span<const CommandName> list)
{
    QStringList out;
    for (CommandName n : list)
        out << n.toString();
    return out;
}

// Captions are compared exactly, including leading and trailing spaces. An empty shortcut column
// means the action has no key sequence at all.
void TestMainWindow::captionsAndShortcuts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("report design keeps its blanks") << u"N9"_s << u"  会员详细资料打印报表设计  "_s << QString();
    QTest::newRow("envelope design") << u"N8"_s << u"  信封标签报表设计"_s << QString();
    QTest::newRow("reminder") << u"M_Awoke"_s << u" 到期提醒 "_s << QString();
    QTest::newRow("add member") << u"AddCard"_s << u"添加会员"_s << u"Ctrl+A"_s;
    QTest::newRow("delete member") << u"DelCard"_s << u"删除会员"_s << u"Ctrl+D"_s;
    QTest::newRow("exit") << u"N2"_s << u"退出程序"_s << u"Ctrl+Q"_s;
    QTest::newRow("help entry") << u"N10"_s << u"帮助文件"_s << u"F1"_s;
    QTest::newRow("transfer") << u"CardPast"_s << u"会员转帐(&Y)"_s << QString();
    QTest::newRow("import submenu") << u"N21"_s << u"导入数据"_s << QString();
    QTest::newRow("linked entry takes the command's caption") << u"N25"_s << u"会员卡级别"_s << QString();
}

void TestMainWindow::captionsAndShortcuts()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    // Looks the action up by command name. Null means no command of that name is registered, and
    // the name is printed on failure.
    QAction *a = Actions::find(CommandName(name));
    QVERIFY2(a, qPrintable(name));
    QCOMPARE(a->objectName(), name);
    QCOMPARE(a->text(), caption);
    // PortableText gives the same spelling, for example "Ctrl+A", on every platform. An empty
    // sequence gives an empty string.
    QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
    // These two tool button captions are checked on every row, independently of the row's data.
    QCOMPARE(w->findChild<QToolButton *>(u"TB_Awoke"_s)->text(), u" 到期提醒 "_s);
    QCOMPARE(w->findChild<QToolButton *>(u"ToolButton7"_s)->text(), u"交班管理"_s);
}

// One row per gated() entry, tagged "right N" with its position.
void TestMainWindow::rightGatesItsCommands_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("names");
    for (const auto &[position, names] : gated())
        QTest::addRow("right %d", position) << position << names;
}

// Grants all 104 catalogue rows except `position`. Every gated command must then be on unless it
// belongs to that position or is pending. Example: with position 9, AddGoods, Addgoods_Add and
// Select_addgoods are off, while AddCard (position 2) stays on unless it is pending.
void TestMainWindow::rightGatesItsCommands()
{
    QFETCH(int, position);
    QFETCH(QStringList, names);
    addOperator(u"店员"_s, 104, position);
    logIn(u"店员"_s);
    for (const auto &[p, ns] : gated())
        for (const QString &n : ns) {
            QVERIFY2(Actions::find(CommandName(n)), qPrintable(n));
            QVERIFY2(Actions::isEnabled(CommandName(n)) == (p != position && !w->isPending(CommandName(n))),
                     qPrintable(n));
        }
    // Running a refused command by name through Actions::trigger must also report failure.
    for (const QString &n : names)
        QVERIFY(!Actions::trigger(CommandName(n)));
}

// The position column is the integer value of the Right enumerator, so the test also pins the
// enum's numbering to the catalogue.
void TestMainWindow::rightNamesFollowTheCatalogue_data()
{
    // Catalogue code of each named right: the n-th code in order is right n.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("code");
    // A sample of named rights with the code each must have in the catalogue, from 0101 up to
    // 1110. ImportData's code has only two characters.
    const QList<QPair<Right, const char16_t *>> rows = {
        {Right::AddMember, u"0101"},           {Right::QueryMembers, u"0104"},
        {Right::BatchEditMembers, u"0106"},    {Right::AddGoods, u"0201"},
        {Right::ExportGoods, u"0207"},         {Right::AddBill, u"0301"},
        {Right::PrintBill, u"0304"},           {Right::AddExchangeGoods, u"0401"},
        {Right::ExportExchangeGoods, u"0405"}, {Right::AddExchange, u"0501"},
        {Right::DeleteExchange, u"0502"},      {Right::PrintMemberList, u"0601"},
        {Right::PrintMemberDetails, u"0603"},  {Right::DesignMemberListReport, u"0701"},
        {Right::DesignBillReport, u"0705"},    {Right::ManageOperators, u"0801"},
        {Right::BackupDatabase, u"0804"},      {Right::CardLevels, u"0901"},
        {Right::PointsRatios, u"0905"},        {Right::ImportData, u"10"},
        {Right::ImportGoods, u"1002"},         {Right::PrintReminders, u"1102"},
        {Right::StatisticsAndContacts, u"1104"}, {Right::PrintStatistics, u"1106"},
        {Right::GoodsCategories, u"1109"},     {Right::BillWithoutCard, u"1110"},
    };
    // Each row is tagged with its position number.
    for (const auto &[right, code] : rows)
        QTest::addRow("%d", int(right)) << int(right) << QString::fromUtf16(code);
}

// Reads every catalogue code in Code order and compares the code at index position − 1 with the
// expected one.
void TestMainWindow::rightNamesFollowTheCatalogue()
{
    QFETCH(int, position);
    QFETCH(QString, code);
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"SELECT Code FROM T_System ORDER BY Code"_s));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    // The catalogue size must match Session::RightCount, the number of rights the program reads.
    QCOMPARE(codes.size(), Session::RightCount);
    // QStringList::value returns an empty string for an index out of range, so a position past the
    // end fails the comparison instead of crashing.
    QCOMPARE(codes.value(position - 1), code);
}

// The program's own table of what each right gates covers every entry of the catalogue
// and every command: a new command has to say which right gates it, or that it is open.
void TestMainWindow::rightsTableCoversTheCatalogue()
{
    // Codes are trimmed here, so the size-4 test below counts only the code's own characters.
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"SELECT Code FROM T_System ORDER BY Code"_s));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString().trimmed();
    QCOMPARE(codes.size(), Session::RightCount);
    QList<int> inTable;
    for (const RightGates &g : rightsTable()) {
        // Requiring strictly increasing right values proves both catalogue order and that no right
        // appears twice.
        QVERIFY2(inTable.isEmpty() || int(g.right) > inTable.last(), "in catalogue order, each right once");
        inTable << int(g.right);
        // Every command the table names must be a registered action.
        for (CommandName n : g.commands)
            QVERIFY2(Actions::find(n), qPrintable(n.toString()));
    }
    // A position belongs in the table exactly when its code has four characters, or it is
    // ImportData, and its code does not start with 18. Example: 0101 must be present; ImportData's
    // code "10" is present by exception; a four-character code starting with 18 must be absent.
    for (int p = 1; p <= Session::RightCount; ++p) {
        const QString code = codes.at(p - 1);
        const bool reserved = code.startsWith(u"18"_s);
        const bool entry = code.size() == 4 || p == int(Right::ImportData);
        QVERIFY2(inTable.contains(p) == (entry && !reserved), qPrintable(code));
        // gatesNothing(p) must agree with the table for every position, so the two cannot drift
        // apart.
        QCOMPARE(gatesNothing(p), !inTable.contains(p));
    }
    // Commands that no right gates, and why.
    const QStringList open = {
        // the lists themselves and the exit; their own records are gated inside
        u"M_Card"_s, u"M_Goods"_s, u"M_DHGoods"_s, u"M_DHRecord"_s, u"N26"_s, u"N27"_s, u"N2"_s,
        // buttons of windows that only open with their right (card levels 46, points ratios 50),
        // the goods and gift windows' save and cancel of an edit that was gated when it began
        u"AddCardType"_s, u"EditCardType"_s, u"DelCardType"_s, u"SaveCardType"_s, u"CancelCardType"_s,
        u"AddCent"_s, u"EditCent"_s, u"DelCent"_s, u"SaveCent"_s, u"CancelCent"_s, u"CancelGoods"_s,
        u"SaveDHGoods"_s, u"CancelDHGoods"_s,
        // menus, and the hidden upgrade entry and its separator
        u"N1"_s, u"N5"_s, u"N24"_s, u"N28"_s, u"N48"_s, u"N3"_s, u"N15"_s, u"N6"_s, u"N36"_s, u"N37"_s};
    // Every command and menu entry must be either gated by some right or listed as open, never
    // both and never neither.
    for (std::span<const CommandName> list : {Cmd::commands(), Cmd::menuEntries()})
        for (CommandName n : list) {
            bool gated = false;
            for (const RightGates &g : rightsTable())
                gated = gated || g.commands.contains(n);
            QVERIFY2(gated != open.contains(n.toString()), qPrintable(n.toString()));
        }
}

// Gives the operator tom a role whose rights are all granted or all refused. It then adds four
// members D1, S1, U1 and C1, one for each card kind in the list, plus one goods row, logs tom in
// and opens the member list.
void TestMainWindow::logInWithRole(bool grant)
{
    // A role of the shop's own, made as the operators window makes one, and its operator.
    QVERIFY(tdb.exec(u"INSERT INTO T_Part (PartName, Remark) VALUES ('收银台', '')"_s));
    // Copies every catalogue entry into the role with the same Authority and Tag: 1 and 2 when
    // granting, 0 and 1 when denying.
    QVERIFY(tdb.exec(u"INSERT INTO T_PartAuthority (PartName, FunctionName, Authority, Tag, Code) "
                     u"SELECT '收银台', FunctionName, ?, ?, Code FROM T_System ORDER BY Code"_s,
                     {grant ? 1 : 0, grant ? 2 : 1}));
    qint64 id = 0;
    // Empty password. The call's result must report ok.
    QVERIFY(operators::addOperator(tdb.db(), u"tom"_s, QString(), u"收银台"_s, QString(), &id).ok);
    // Each tuple is a card code, a card kind and an opening amount. A non-zero amount opens a
    // stored-value account through account::open.
    const QList<std::tuple<QString, QString, int>> cards = {
        {u"D1"_s, u"折扣卡"_s, 0}, {u"S1"_s, u"储值卡"_s, 500}, {u"U1"_s, u"升级卡"_s, 300}, {u"C1"_s, u"计次卡"_s, 0}};
    for (const auto &[code, kind, money] : cards) {
        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName, NewCard, Password, Discount, StartCent, state) "
                         u"VALUES (?, ?, ?, '1234', 1, 0, '可用')"_s,
                         {code, QString(u"会员"_s + code), kind}));
        const qint64 user = tdb.scalar(u"SELECT UserID FROM T_Card WHERE CardCode = ?"_s, {code}).toLongLong();
        if (money)
            QVERIFY(account::open(tdb.db(), user, Money::fromUnits(qint64(money) * 10000), u"Admin"_s).ok);
        else if (kind == u"计次卡"_s)
            QVERIFY(tdb.exec(u"UPDATE T_Card SET Money = 10 WHERE UserID = ?"_s, {user}));
    }
    // The goods row gives the goods window and the report source at least one row to read.
    QVERIFY(tdb.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName, SalePrice, InPrice, Units) VALUES ('G1', '洗发水', 30, 7.5, '瓶')"_s));
    logIn(u"tom"_s);
    // Shows that the role's rights were read at login: Transfer follows `grant`.
    QCOMPARE(Session::instance().right(Right::Transfer), grant);
    w->show();
    // selectMember, swipe and openWindow("TFrm_Card") all look up this member list window, so it
    // must be open from here on.
    QVERIFY(Actions::trigger(Cmd::M_Card));
    QVERIFY(FindChildForm<TFrm_Card>());
}

// Calls the list's N5Click and then moves Qry_Card to the row with that CardCode. It fails if no
// such member exists.
void TestMainWindow::selectMember(const QString &code)
{
    TFrm_Card *list = FindChildForm<TFrm_Card>();
    list->N5Click();
    QVERIFY(tdb.data()->Qry_Card->locate(u"CardCode"_s, code));
}

void TestMainWindow::swipe(const QString &code)
{
    TFrm_Card *list = FindChildForm<TFrm_Card>();
    auto *box = list->findChild<QLineEdit *>(u"Edit_key"_s);
    // QTRY_VERIFY waits up to its default timeout for the box to empty before typing the next
    // code.
    QTRY_VERIFY(box->text().isEmpty()); // the last swipe has cleared itself
    // Each key is sent with a 5 ms delay.
    QTest::keyClicks(box, code, Qt::NoModifier, 5);
    QTest::keyClick(box, Qt::Key_Return, Qt::NoModifier, 5);
    // After Return, the current card row must be the member whose code was typed.
    QCOMPARE(tdb.data()->Qry_Card->text(u"CardCode"_s), code);
}

// The windows whose controls the table names, opened as the program opens them.
QWidget *TestMainWindow::openWindow(QStringView cls, std::vector<std::unique_ptr<QWidget>> *owned)
{
    // The shared data module whose queries the windows read.
    TFrm_Data *dm = tdb.data();
    // Takes ownership of a window created here and shows it, so its controls report real
    // visibility.
    auto keep = [owned](QWidget *win) {
        owned->emplace_back(win);
        win->setWindowModality(Qt::NonModal); // looked at, not run
        win->show();
        return win;
    };
    // The member list is already open and belongs to the main window, so it is returned without
    // being added to `owned`.
    if (cls == u"TFrm_Card")
        return FindChildForm<TFrm_Card>();
    if (cls == u"TFrm_Goods")
        return keep(new TFrm_Goods(w.get()));
    if (cls == u"TFrm_SelectGoods")
        return keep(new TFrm_SelectGoods({dm->Qry_CashDetail, QString(), QString(), QString()}, w.get()));
    if (cls == u"TFrm_AddCardCash") {
        // The bill and exchange windows read the current member, so D1 is made current first.
        selectMember(u"D1"_s);
        return keep(new TFrm_AddCardCash(w.get()));
    }
    if (cls == u"TFrm_DHRecord") {
        selectMember(u"D1"_s);
        return keep(new TFrm_DHRecord(w.get()));
    }
    if (cls == u"TFrm_Awoke")
        return keep(new TFrm_Awoke(w.get()));
    if (cls == u"TFrm_R_Count")
        return keep(new TFrm_R_Count(w.get()));
    if (cls == u"TFrm_Statistic")
        return keep(new TFrm_Statistic(w.get()));
    if (cls == u"TFrm_Addgoods") {
        // The goods editor reads Qry_Goods, so the query is opened, in GoodsID order, before the
        // editor is built.
        dm->OpenSQL(dm->Qry_Goods, u"select * from T_Goods order by GoodsID"_s);
        auto *editor = new TFrm_Addgoods(w.get());
        editor->AddMode = 0;
        return keep(editor);
    }
    if (cls == u"TFrm_AddCard") {
        // The member editor reads the current member, here the stored-value card S1.
        selectMember(u"S1"_s);
        auto *editor = new TFrm_AddCard(w.get());
        editor->AddMode = 0;
        return keep(editor);
    }
    // The caller reports nullptr together with the window and control name, so a table entry
    // naming a new window fails clearly.
    return nullptr;
}

void TestMainWindow::roleGatesEveryEntry_data()
{
    QTest::addColumn<bool>("grant");
    QTest::newRow("role that denies everything") << false;
    QTest::newRow("role that grants everything") << true;
}

// Walks the program's rights table as an operator of each role: every command, every
// control in another window and every operation follows the right. Denied, each is
// greyed, and switched on behind the operator's back it still refuses and opens nothing.
void TestMainWindow::roleGatesEveryEntry()
{
    // Runs once with a role that denies everything and once with a role that grants everything.
    QFETCH(bool, grant);
    logInWithRole(grant);
    ScriptedPrompt sp;
    QStringList modals;
    // Polls every 20 ms and records the class of each modal window before closing it, so a modal
    // opened by a command shows up in `modals`.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&modals] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            modals << QString::fromLatin1(m->metaObject()->className());
            m->close();
        }
    });
    closer.start(20);
    QMdiArea *area = w->mdiArea();
    // The 40 ms wait is two polling periods, so the closer has seen any modal. The result is true
    // only if no modal appeared, the number of sub-windows is unchanged and no file dialog was
    // asked for.
    const auto nothingOpened = [&](qsizetype children) {
        QTest::qWait(40);
        return modals.isEmpty() && area->subWindowList().size() == children && sp.fileCaptions.isEmpty();
    };
    // Entries that only pass the click on to their command (which is off): they refuse quietly.
    const QStringList passOn = {u"N_ClearData"_s, u"Sys_Backup"_s, u"N25"_s, u"N23"_s, u"N35"_s, u"N34"_s,
                                u"N59"_s,         u"N10"_s,        u"N21"_s};
    for (const RightGates &g : rightsTable()) {
        // The text a denied command must show for this right. Every command outside passOn is
        // expected to show exactly this one message.
        const QString refusal = permission::refusalText(g.right);
        QVERIFY2(!Session::instance().rightName(g.right).isEmpty(), qPrintable(refusal));
        for (CommandName n : g.commands) {
            QAction *a = Actions::find(n);
            // Each command's enabled state must equal the role's grant.
            QVERIFY2(a->isEnabled() == grant, qPrintable(n.toString()));
            if (grant)
                continue;
            // Denied: running the command by name must report failure.
            QVERIFY(!Actions::trigger(n));
            sp.clear();
            modals.clear();
            const qsizetype children = area->subWindowList().size();
            // Switches the action on directly, as if something had bypassed the gating, runs it,
            // then switches it off again so later checks see the original state.
            a->setEnabled(true);
            a->trigger();
            a->setEnabled(false);
            QVERIFY2(nothingOpened(children), qPrintable(n.toString()));
            // The passOn entries only forward the click to a command that is off, so they must
            // stay silent. All others show exactly the refusal.
            const QStringList expected = passOn.contains(n.toString()) ? QStringList() : QStringList{refusal};
            QVERIFY2(sp.texts() == expected, qPrintable(n.toString() + u": "_s + sp.texts().join(u" | "_s)));
        }
        for (const WindowControl &c : g.controls) {
            const QString where = c.window.toString() + u'.' + c.control.toString();
            // A new vector on each pass, so windows opened for one control are deleted before the
            // next control is checked.
            std::vector<std::unique_ptr<QWidget>> owned;
            QWidget *win = openWindow(c.window, &owned);
            QVERIFY2(win, qPrintable(u"the test cannot open "_s + where));
            // Pop-up entries take their state when their menu opens.
            for (QMenu *m : win->findChildren<QMenu *>())
                emit m->aboutToShow();
            auto *action = win->findChild<QAction *>(c.control.toString());
            // The control is looked for as an action first, and as a widget only when no action
            // has that name.
            auto *widget = action ? nullptr : win->findChild<QWidget *>(c.control.toString());
            QVERIFY2(action || widget, qPrintable(u"no control "_s + where));
            // Actions must be both enabled and visible.
            const bool on = action ? action->isEnabled() && action->isVisible()
                                   : widget->isEnabled() && !widget->isHidden(); // may sit on another tab
            QVERIFY2(on == grant, qPrintable(where));
            auto *button = qobject_cast<QAbstractButton *>(widget);
            // When granted, only the state is checked. When denied, a control that is neither an
            // action nor a button cannot be fired, so its greyed state is all that can be tested.
            if (grant || (!action && !button))
                continue;
            sp.clear();
            modals.clear();
            const qsizetype children = area->subWindowList().size();
            if (action) {
                action->setEnabled(true);
                action->trigger();
            } else {
                button->setEnabled(true);
                button->click();
            }
            QVERIFY2(nothingOpened(children), qPrintable(where));
            // A switched-on control may refuse silently or with the refusal text, but it must
            // never show anything else.
            QVERIFY2(sp.texts().isEmpty() || sp.texts() == QStringList{refusal},
                     qPrintable(where + u": "_s + sp.texts().join(u" | "_s)));
        }
        // Operations are named strings handled in checkOperation. An unknown name makes that
        // method fail the test.
        for (QStringView op : g.operations) {
            sp.clear();
            modals.clear();
            checkOperation(op, g.right, grant, sp);
        }
    }
    // Nothing moved: the stored value and the card states are as they were.
    if (!grant) {
        // Checked only for the denying role: S1 still holds its opening 500 and no T_CardCash row
        // was written.
        QCOMPARE(Money::fromVariant(tdb.scalar(u"SELECT Money FROM T_Card WHERE CardCode = 'S1'"_s)).toPlainString(), u"500"_s);
        QCOMPARE(tdb.scalar(u"SELECT COUNT(*) FROM T_CardCash"_s).toInt(), 0);
    }
}

// Operations that have no control of their own, tried the way an operator reaches them.
void TestMainWindow::checkOperation(QStringView operation, Right right, bool grant, ScriptedPrompt &sp)
{
    // The refusal text expected for the right that gates this operation.
    const QString refusal = permission::refusalText(right);
    TFrm_Card *list = FindChildForm<TFrm_Card>();
    // Swipes the card of one kind, starts a bill, waits 40 ms for queued work and then expects the
    // refusal exactly when the right is denied.
    const auto kindBill = [&](const QString &code) {
        swipe(code);
        transactions::AddCashExecute(w.get());
        QTest::qWait(40);
        QCOMPARE(sp.hasText(refusal), !grant);
    };
    // Denied, the goods grid has no InPrice column, and the report source returns null for InPrice
    // but still returns SalePrice.
    if (operation == u"成本价") {
        TFrm_Data *dm = tdb.data();
        TFrm_Goods goods(w.get());
        goods.FormShow();
        QStringList fields;
        for (const DataGrid::Column &c : goods.grid()->columns())
            fields << c.field;
        QCOMPARE(fields.contains(u"InPrice"_s), grant);
        // printed lists read the goods through the report source
        QVERIFY(dm->Qry_Goods->rowCount() > 0);
        DataSetReportSource source(dm->Qry_Goods);
        QCOMPARE(source.value(0, u"InPrice"_s).isNull(), !grant);
        QCOMPARE(source.value(0, u"SalePrice"_s).isNull(), false);
    } else if (operation == u"不刷卡开单") {
        selectMember(u"D1"_s);
        transactions::AddCashExecute(w.get());
        QTest::qWait(40);
        QCOMPARE(sp.hasText(u"请刷会员卡"_s), !grant);
    } else if (operation == u"折扣卡开单") {
        kindBill(u"D1"_s);
    } else if (operation == u"储值卡开单") {
        kindBill(u"S1"_s);
    } else if (operation == u"升级卡开单") {
        kindBill(u"U1"_s);
    } else if (operation == u"计次卡开单") {
        kindBill(u"C1"_s);
    } else if (operation == u"折扣卡挂失" || operation == u"折扣卡取消挂失") {
        const bool report = operation == u"折扣卡挂失";
        QVERIFY(tdb.exec(u"UPDATE T_Card SET state = ? WHERE CardCode = 'D1'"_s, {report ? u"可用"_s : u"挂失"_s}));
        selectMember(u"D1"_s);
        sp.answer(QMessageBox::No);
        report ? list->MenuItem1Click() : list->MenuItem2Click();
        QCOMPARE(sp.hasText(refusal), !grant);
        QCOMPARE(sp.hasText(report ? u"该会员是否要挂失！"_s : u"该会员是否要取消挂失！"_s), grant);
        QVERIFY(tdb.exec(u"UPDATE T_Card SET state = '可用' WHERE CardCode = 'D1'"_s));
    } else if (operation == u"编辑会员时改卡密码") {
        const QVariant before = tdb.scalar(u"SELECT Password FROM T_Card WHERE CardCode = 'S1'"_s);
        selectMember(u"S1"_s);
        TFrm_AddCard editor(w.get());
        editor.AddMode = 0;
        editor.FormShow();
        for (const QString &box : {u"Edit_Pass2"_s, u"Edit_truepass"_s})
            editor.findChild<QLineEdit *>(box)->setText(u"9999"_s);
        editor.findChild<QPushButton *>(u"Btn_OK"_s)->click();
        QCOMPARE(tdb.scalar(u"SELECT Password FROM T_Card WHERE CardCode = 'S1'"_s) == before, !grant);
        QVERIFY(tdb.exec(u"UPDATE T_Card SET Password = ? WHERE CardCode = 'S1'"_s, {before}));
    } else if (operation == u"选择会员分组时改分组" || operation == u"选择商品分组时改分组") {
        TFrm_Tree tree(w.get());
        tree.TableName = operation == u"选择会员分组时改分组" ? u"Mem_Category"_s : u"Goods_Category"_s;
        tree.PickTarget = operation == u"选择会员分组时改分组" ? 1 : 3;
        tree.FormShow();
        for (const QString &b : {u"tb_add"_s, u"tb_edit"_s, u"tb_del"_s})
            QCOMPARE(tree.findChild<QWidget *>(b)->isEnabled(), grant);
        tree.tb_addClick();
        QCOMPARE(sp.hasText(refusal), !grant);
    } else {
        // Forces every operation added to the rights table to be given a check here.
        QFAIL(qPrintable(u"the test does not know the operation "_s + operation.toString()));
    }
}

// Every command and menu entry must be registered under an action whose objectName is its own
// name.
void TestMainWindow::everyNamedCommandIsRegistered()
{
    for (std::span<const CommandName> list : {Cmd::commands(), Cmd::menuEntries()})
        for (CommandName n : list) {
            QAction *a = Actions::find(n);
            QVERIFY2(a, qPrintable(n.toString()));
            QCOMPARE(a->objectName(), n.toString());
        }
    // A pending entry names a command, so it goes when that command's window lands.
    for (CommandName n : pendingCommands())
        QVERIFY2(names(Cmd::commands()).contains(n.toString()) || names(Cmd::menuEntries()).contains(n.toString()),
                 qPrintable(n.toString()));
}

// ignoreMessage makes this warning required: the test fails if the warning is not emitted, and it
// is kept out of the log.
void TestMainWindow::unknownCommandIsReported()
{
    QTest::ignoreMessage(QtWarningMsg, "Actions: no command named \"NoSuchCommand\" is registered");
    QVERIFY(!Actions::trigger(CommandName(u"NoSuchCommand")));
}

// Every command and menu entry is checked: pending ones are off and carry the tooltip 尚未提供, and no
// other action carries that tooltip.
void TestMainWindow::pendingCommandsAreOffWithTheirReason()
{
    logIn(u"Admin"_s); // every right
    QVERIFY(Session::instance().right(Right::AddBill));
    for (std::span<const CommandName> list : {Cmd::commands(), Cmd::menuEntries()})
        for (CommandName n : list) {
            QAction *a = Actions::find(n);
            if (w->isPending(n)) {
                QVERIFY2(!a->isEnabled(), qPrintable(n.toString()));
                QCOMPARE(a->toolTip(), u"尚未提供"_s);
            } else {
                QVERIFY2(a->toolTip() != u"尚未提供"_s, qPrintable(n.toString()));
            }
        }
    // Menu entries that run a command go with it.
    QCOMPARE(w->isPending(Cmd::N59), isPendingCommand(Cmd::M_Statistic));
    QCOMPARE(w->isPending(Cmd::N34), isPendingCommand(Cmd::M_Reports));
    // Tooltips are shown inside this menu, so the pending reason is visible on its entries.
    QVERIFY(w->findChild<QMenu *>(u"N24"_s)->toolTipsVisible());
}

// As Admin on a fresh database, every command the operator can reach and that is
// on either opens a window (a modal dialog, closed here at once, or a child
// window) or asks something. Nothing is allowed to do nothing.
void TestMainWindow::everyCommandOpensAWindowOrAsks()
{
    // No calculator or editor may start: with an empty PATH those entries say they are missing.
    QTemporaryDir emptyBin;
    // The PATH value is restored by the scope guard on every exit, including an early return from
    // a failed QVERIFY.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    // Any "no command named" warning during this test fails it, so every name the window uses must
    // be registered.
    QTest::failOnWarning(QRegularExpression(u"no command named"_s));
    UrlRecorder browser;
    // File URLs go to browser.open instead of a real browser.
    QDesktopServices::setUrlHandler(u"file"_s, &browser, "open");
    auto restoreBrowser = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });

    {
        // The login dialog lives in its own block, so it is destroyed before the main window is
        // shown. Admin is chosen with an empty password.
        TFrm_Login dlg;
        dlg.FormShow();
        auto *combo = dlg.findChild<QComboBox *>(u"Combo_User"_s);
        combo->setCurrentIndex(combo->findText(u"Admin"_s));
        dlg.findChild<QLineEdit *>(u"Edit_Pass"_s)->clear();
        dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
        QVERIFY(dlg.loginSucceeded());
    }
    w->show();
    QMdiArea *area = w->mdiArea();
    QTRY_VERIFY(!area->subWindowList().isEmpty()); // the member list opens by itself

    ScriptedPrompt sp;
    QStringList modals;
    QTimer closer;
    // Dialogs are rejected rather than closed, so each one takes its cancel path.
    connect(&closer, &QTimer::timeout, this, [&modals] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            modals << QString::fromLatin1(m->metaObject()->className());
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
            else
                m->close();
        }
    });
    closer.start(20);

    QStringList silent;
    QStringList tried;
    for (std::span<const CommandName> list : {Cmd::commands(), Cmd::menuEntries()})
        for (CommandName n : list) {
            QAction *a = Actions::find(n);
            QVERIFY(a);
            // Skips anything the operator cannot click: entries that are off or hidden,
            // separators, and entries that only hold a submenu.
            if (!a->isEnabled() || !a->isVisible() || a->isSeparator() || a->menu())
                continue;
            // An entry that is on must never be a pending command.
            QVERIFY2(!isPendingCommand(n), qPrintable(n.toString()));
            if (n == Cmd::N2)
                continue; // closes the program: closingWritesMemberCount
            // Each command starts with no child windows. Running the DeferredDelete events
            // finishes pending deleteLater calls, so the sub-window list really is empty.
            WindowHost::closeAllChildren();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(area->subWindowList().isEmpty());
            sp.clear();
            modals.clear();
            browser.urls.clear();
            // Triggering must report success for every enabled command.
            QVERIFY2(Actions::trigger(n), qPrintable(n.toString()));
            QTest::qWait(60); // a modal opened from a queued call still gets seen
            // A file dialog asks too (the scripted prompt cancels it).
            const bool opened = !modals.isEmpty() || !area->subWindowList().isEmpty() || !browser.urls.isEmpty()
                || !sp.fileCaptions.isEmpty();
            // A command counts as silent only if it neither opened anything nor showed a message.
            if (!opened && sp.messages.isEmpty())
                silent << n.toString();
            tried << n.toString();
        }
    // All silent commands are collected first, so one failure lists every one of them.
    QVERIFY2(silent.isEmpty(), qPrintable(u"silent: "_s + silent.join(u", "_s)));
    // The commands that work today are among them.
    for (CommandName n : {Cmd::M_Card, Cmd::AddCard, Cmd::M_Goods, Cmd::M_CardType, Cmd::N_R_Card, Cmd::N60, Cmd::Help})
        QVERIFY2(tried.contains(n.toString()), qPrintable(n.toString()));
}

// The first operator has all 104 rows, which shows that AddCard can be on before the second login
// takes the rights away.
void TestMainWindow::operatorWithoutRowsGetsNoGatedCommand()
{
    addOperator(u"店员"_s, 104);
    logIn(u"店员"_s);
    QVERIFY(Actions::isEnabled(Cmd::AddCard));
    // The next login has no rights rows at all: nothing gated stays on.
    QVERIFY(tdb.exec(u"INSERT INTO Admin (UserName, Password, PartName, IsUser) VALUES ('新人', '', '普通用户', 1)"_s));
    // This login finds no T_UserAuthority rows for the operator.
    logIn(u"新人"_s);
    for (const auto &[p, ns] : gated())
        for (const QString &n : ns)
            QVERIFY2(!Actions::isEnabled(CommandName(n)), qPrintable(n));
    // Every always-open command is on, unless it is still pending.
    for (const QString &n : alwaysOn)
        QVERIFY2(Actions::isEnabled(CommandName(n)) != w->isPending(CommandName(n)), qPrintable(n));
    // The status bar shows the logged-in operator.
    QCOMPARE(w->findChild<QLabel *>(u"StatusPanel0"_s)->text(), u" 当前操作员: 新人"_s);
}

// With only 20 rows, positions 1 to 20 are granted and later positions have no row. Example:
// AddCash (17) and DelCash (19) are on, while AddDHGoods (22) is off.
void TestMainWindow::fewerRowsLeaveLaterPositionsOff()
{
    addOperator(u"临时工"_s, 20);
    logIn(u"临时工"_s);
    for (const auto &[p, ns] : gated())
        for (const QString &n : ns)
            QVERIFY2(Actions::isEnabled(CommandName(n)) == (p <= 20 && !w->isPending(CommandName(n))),
                     qPrintable(n));
}

// The caption is SoftName followed directly by Version with nothing between them: 美发会员 + V2.1.
void TestMainWindow::captionIsTitlePlusVersion()
{
    QVERIFY(tdb.exec(u"UPDATE T_SoftInfo SET SoftName = ?, Version = ?"_s, {u"美发会员"_s, u"V2.1"_s}));
    w->show();
    QCOMPARE(w->windowTitle(), u"美发会员V2.1"_s);
    // Nothing that the platform would append to the caption.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The member list opens maximised and the caption stays exactly the stored one.
    QTRY_VERIFY(!w->mdiArea()->subWindowList().isEmpty());
    QMdiSubWindow *sub = w->mdiArea()->subWindowList().first();
    QTRY_VERIFY(sub->isMaximized());
    QCOMPARE(sub->windowTitle(), u"会员信息"_s);
    QCOMPARE(w->windowTitle(), u"美发会员V2.1"_s);
    // StatusPanel2 shows the running executable's path.
    QCOMPARE(w->findChild<QLabel *>(u"StatusPanel2"_s)->text(), QCoreApplication::applicationFilePath());
    QVERIFY(w->findChild<QLabel *>(u"StatusPanel1"_s));
    // Both entries start hidden.
    QVERIFY(!Actions::find(Cmd::N37)->isVisible());
    QVERIFY(!Actions::find(Cmd::N36)->isVisible());
}

// The menu's exact order, with "-" standing for each separator.
void TestMainWindow::designMenuHasItsSeparators()
{
    auto *design = w->findChild<QMenu *>(u"N5"_s);
    QVERIFY(design);
    QStringList entries;
    for (QAction *a : design->actions())
        entries << (a->isSeparator() ? u"-"_s : a->objectName());
    QCOMPARE(entries, (QStringList{u"N39"_s, u"N8"_s, u"N9"_s, u"-"_s, u"N40"_s, u"-"_s, u"N56"_s, u"N57"_s, u"N58"_s}));
}

void TestMainWindow::closingWritesMemberCount()
{
    // Three members are added. The count is read back from the table, since the database may
    // already hold others.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES (?, ?)"_s,
                         {QString(u"A0"_s + QString::number(i)), QString(u"会员"_s + QString::number(i))}));
    const int count = tdb.scalar(u"SELECT COUNT(*) FROM T_Card"_s).toInt();
    QVERIFY(count >= 3);
    w->show();
    // Triggering N2 must close the main window and write the count.
    Actions::find(Cmd::N2)->trigger();
    QVERIFY(!w->isVisible());
    IniFile ini(tdb.data()->Ini.path());
    // The default of -1 makes a missing Max key fail the comparison.
    QCOMPARE(ini.readInteger(u"Config"_s, u"Max"_s, -1), count);
}

// Answers No to the handover question. Exactly one message appears, with caption 警告 and Yes and No
// buttons, no window opens, and the operator and login time stay as they were.
void TestMainWindow::handoverNoDoesNothing()
{
    addOperator(u"店员"_s, 104);
    logIn(u"店员"_s);
    // Captured so the test can show that answering No did not restart the shift.
    const QDateTime loginTime = Session::instance().LoginTime;
    bool modalOpened = false;
    auto guard = closeModals(&modalOpened);
    ScriptedPrompt sp;
    sp.answer(QMessageBox::No);
    Actions::find(Cmd::N60)->trigger();
    QCOMPARE(sp.messages.size(), 1);
    QCOMPARE(sp.last().caption, u"警告"_s);
    QCOMPARE(sp.last().text, u"你确认交班吗?"_s);
    QCOMPARE(sp.last().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!modalOpened);
    QCOMPARE(Session::instance().CurrentOperator, u"店员"_s);
    QCOMPARE(Session::instance().LoginTime, loginTime);
}

// Counts M_Card triggers. Showing the window must trigger it exactly once, and 500 ms later it
// must still be once.
void TestMainWindow::timer2OpensMemberListOnce()
{
    int opened = 0;
    connect(Actions::find(Cmd::M_Card), &QAction::triggered, this, [&] { ++opened; });
    w->show();
    QTRY_COMPARE(opened, 1);
    QTest::qWait(500);
    QCOMPARE(opened, 1);
    // The member list switches the reminder off without knowing the main window.
    w->Timer1->start();
    // Stops Timer1 through WindowHost, the path the member list uses.
    WindowHost::stopReminderTimer();
    QVERIFY(!w->Timer1->isActive());
    // Status text sent through WindowHost lands in StatusPanel1.
    WindowHost::showStatusText(u" 共有 3 条记录"_s);
    QCOMPARE(w->findChild<QLabel *>(u"StatusPanel1"_s)->text(), u" 共有 3 条记录"_s);
}

void TestMainWindow::reminderTimerOpensReminderAfterLogin()
{
    // The Awoke value in the other section is written before login so the reminder timer reads it.
    tdb.data()->Ini.writeInteger(u"other"_s, u"Awoke"_s, 0);
    int reminders = 0;
    bool modalOpened = false;
    auto guard = closeModals(&modalOpened);
    connect(Actions::find(Cmd::M_Awoke), &QAction::triggered, this, [&] { ++reminders; });
    addOperator(u"店员"_s, 104);
    logIn(u"店员"_s);
    // While the reminder window is not built its command is off; switched on here
    // (before the first tick) so the timer's part shows.
    Actions::find(Cmd::M_Awoke)->setEnabled(true);
    // Waits up to 3 s for the first reminder, then 1.5 s more to show it does not fire again.
    QTRY_COMPARE_WITH_TIMEOUT(reminders, 1, 3000);
    QTest::qWait(1500);
    QCOMPARE(reminders, 1);
}

// Pictures of the window after a real login, for a person to look at; runs only
// when ORVALIS_SHOT_DIR names a folder (under xvfb-run, not offscreen).
void TestMainWindow::screenshots()
{
    const QString dir = qEnvironmentVariable("ORVALIS_SHOT_DIR");
    if (dir.isEmpty())
        return; // not a skip: the PostgreSQL run reads any skip as "no server"
    // Creates the output folder, with any missing parents.
    QDir().mkpath(dir);
    // The tool bar pictures come from the program home, as in a real installation.
    QDir().mkpath(tdb.home() + u"/IMG"_s);
    // Copies every picture file from the test resources' IMG folder into the program home.
    for (const QFileInfo &f : QDir(TestDb::resourcesDir() + u"/IMG"_s).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), tdb.home() + u"/IMG/"_s + f.fileName());
    // The window is rebuilt only after the pictures are in place.
    w = std::make_unique<TFrm_Main>();
    // An operator of the role 普通用户, with the role's rights copied in catalogue order.
    QVERIFY(tdb.exec(u"INSERT INTO Admin (UserName, Password, PartName, IsUser) VALUES ('收银员', '', '普通用户', 1)"_s));
    QSqlQuery q;
    // Copies the role's rights rows to the new operator in Code order, the same way a real
    // operator of that role gets them.
    QVERIFY(tdb.db().query(q, u"SELECT FunctionName, Authority, Tag, Code FROM T_PartAuthority WHERE PartName = ? ORDER BY Code"_s,
                           SqlArgs{u"普通用户"_s}));
    QList<QVariantList> rows;
    while (q.next())
        rows << QVariantList{u"收银员"_s, q.value(0), q.value(1), q.value(2), q.value(3)};
    QVERIFY(!rows.isEmpty());
    for (const QVariantList &r : rows)
        QVERIFY(tdb.exec(u"INSERT INTO T_UserAuthority (UserName, FunctionName, Authority, Tag, Code) VALUES (?, ?, ?, ?, ?)"_s, r));

    // Logs in each user in turn on the same window and saves the window and three of its menus,
    // tagged admin or user.
    for (const QString &user : {u"Admin"_s, u"收银员"_s}) {
        TFrm_Login dlg;
        dlg.FormShow();
        auto *combo = dlg.findChild<QComboBox *>(u"Combo_User"_s);
        combo->setCurrentIndex(combo->findText(user));
        dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
        QVERIFY(dlg.loginSucceeded());
        w->showMaximized();
        // Sets a fixed size so every picture has the same dimensions.
        w->resize(1400, 860); // no window manager under Xvfb to maximise it
        QTest::qWait(800);
        const QString tag = user == u"Admin"_s ? u"admin"_s : u"user"_s;
        QVERIFY(w->grab().save(dir + u"/main-"_s + tag + u".png"_s));
        for (const QString &m : {u"N1"_s, u"N24"_s, u"N3"_s}) {
            auto *menu = w->findChild<QMenu *>(m);
            // Opens each menu at a fixed point near the window's top left, waits, grabs it and
            // hides it before the next menu.
            menu->popup(w->mapToGlobal(QPoint(20, 30)));
            QTest::qWait(200);
            QVERIFY(menu->grab().save(dir + u"/menu-"_s + m + u"-"_s + tag + u".png"_s));
            menu->hide();
        }
    }
}

// QTEST_MAIN creates the application and runs every private slot of TestMainWindow in declaration
// order. The .moc include is needed because both QObject classes are declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
