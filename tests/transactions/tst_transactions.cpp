/*
 * Drives the member-consumption windows through their named controls against a real test database,
 * then checks what the card, bill, bill-line, top-up and journal tables hold. Before each test,
 * init opens a fresh database, logs in with all rights, registers the named commands, seeds three
 * goods and shows the member list. After each test, cleanup compares every card's balance with its
 * journal and then tears everything down. Helpers add members, make one current, build bills
 * through the goods picker and store them through the payment window. Modal windows are answered
 * by whenModal, which polls on a timer, so it must be armed before the call that opens the window.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "data/DataSetModel.h"
#include "data/Ledger.h"
#include "data/SchemaInstaller.h"
#include "grid/DataGrid.h"
#include "members/MemberActions.h"
#include "members/U_AddCard.h"
#include "members/U_Card.h"
#include "ops/Bills.h"
#include "ops/MemberRules.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "grid/CategoryTree.h"
#include "ops/CardAccount.h"
#include "ops/CardMoney.h"
#include "ops/CardServices.h"
#include "transactions/TransactionActions.h"
#include "transactions/U_AddCardCash.h"
#include "transactions/U_CardPass.h"
#include "transactions/U_CashPercent.h"
#include "transactions/U_CountTime.h"
#include "transactions/U_GS.h"
#include "transactions/U_HuanCard.h"
#include "transactions/U_Past.h"
#include "transactions/U_SK.h"
#include "transactions/U_SelectGoods.h"
#include "transactions/U_StoreCard.h"
#include "transactions/U_XF.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Consumption end to end: the windows driven through their controls by name, on
// a real database, and what the database holds afterwards.
class TestTransactions : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs these private slots in declaration order: initTestCase once, then init and
    // cleanup around every test function and every data row, where a slot ending in _data supplies
    // the rows for the slot of the same name without the suffix.
    void initTestCase();
    void init();
    void cleanup();

    void discountCardCash_data();
    void discountCardCash();
    void discountCardCashRefusals_data();
    void discountCardCashRefusals();
    void storedValueCheckout_data();
    void storedValueCheckout();
    void balanceChangedElsewhereRefused();
    void checkoutWhileAnotherWorkstationWrites();
    void upgradeCardPassesTwoLevels();
    void billNumberTakenElsewhere();
    void badPointsRatioRefused_data();
    void badPointsRatioRefused();
    void addLineNeedsRatio();
    void editStoresHeaderAndPointsFollowRatio();
    void deleteRefundsAndRecomputes_data();
    void deleteRefundsAndRecomputes();
    void deleteAnsweredNoChangesNothing();
    void staleBillListTouchesNoOtherBill_data();
    void staleBillListTouchesNoOtherBill();
    void swipedCardStartsTheBill();
    void lossReportBlocksBills();
    void passwordWindows_data();
    void passwordWindows();
    void addCashAsksCardPassword();
    void editStoredValueCardAsksPassword();
    void cardChangeCarriesNumber();
    void cardChangeRefusals_data();
    void cardChangeRefusals();
    void pickerFilters();
    void pickerCategoriesAndPicks();
    void printNewBillShowsZero();
    void storeTimeWritten();
    void upgradeAddsStoreTime();

    void renewal_data();
    void renewal();
    void renewalRefusals_data();
    void renewalRefusals();
    void renewalReversal_data();
    void renewalReversal();
    void countCardRenewalLeftOver();
    void billWindowOpensRenewal();
    void countCardUse();
    void countCardRefusals_data();
    void countCardRefusals();
    void ratioDialogFollowsRights_data();
    void ratioDialogFollowsRights();
    void ratioDialogSaves();
    void transfer();
    void transferCommandRefusals_data();
    void transferCommandRefusals();
    void transferWindowRefusals_data();
    void transferWindowRefusals();

private:
    // The shipped templates copied into the home and loaded, as the build lays them out.
    void loadTemplates();
    // The text of a named object on the report's prepared pages.
    QString printed(const QString &report, const QString &object);
    // Inserts the member row directly and returns its UserID; the defaults give balance 0,
    // password "123", discount 1 and no level, which most tests rely on when they type "123" into
    // password boxes.
    qint64 addMember(const QString &code, const QString &kind, const QString &money = u"0"_s,
                     const QString &password = u"123"_s, double discount = 1, const QString &level = {});
    // Makes the member with this card code the current row of the member dataset that the windows
    // read; a code not found fails the check inside this helper.
    void select(const QString &code);
    // Inserts one catalogue row with unit "个"; type is the category code the picker's tree filters
    // on.
    void addGoods(const QString &code, const QString &name, const QString &price, const QString &bar,
                  const QString &type);
    // A new bill window with lines (goods code, quantity), picked through the picker.
    std::unique_ptr<TFrm_AddCardCash> newBill(const QList<QPair<QString, double>> &lines);
    // A bill with these lines for the selected member, stored through OK of both windows.
    void checkout(const QList<QPair<QString, double>> &lines, const QString &ratio = {});
    // Sets the quantity of one line of the bill window's grid; row counts from 0 in the detail
    // dataset.
    void setQuantity(TFrm_AddCardCash *w, int row, double number);
    // Runs fn on the modal window of class T as soon as it shows; closes it afterwards if fn left it open.
    template <class T> void whenModal(std::function<void(T *)> fn)
    {
        // Both live in shared pointers because every retry is a fresh single-shot timer that
        // copies the lambda; the lambda holds its own pointer so it can schedule itself again.
        auto tries = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        // A poll left over from an earlier test (its window never came) stops there.
        *poll = [this, fn, tries, poll, round = m_round] {
            // round is the value of m_round when this poll was armed, so a poll armed in one test
            // never acts on a window of the next.
            if (round != m_round)
                return;
            // Only a modal window of type T counts; while another modal, such as a password box
            // before the bill window, is on top, the poll keeps waiting.
            if (T *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                fn(w);
                // A window that fn left open is rejected so the exec() that opened it returns and
                // the test goes on instead of hanging.
                if (w->isVisible())
                    w->reject();
                return;
            }
            // 200 retries 5 ms apart give the window about a second to appear; after that the poll
            // stops without acting, and tests whose window is meant never to open wait past that
            // second before ending.
            if (++*tries < 200)
                QTimer::singleShot(5, this, *poll);
        };
        // A delay of 0 means the first check runs only once the event loop turns, which happens
        // inside the exec() of the modal window the caller opens next.
        QTimer::singleShot(0, this, *poll);
    }
    // Looks up a descendant control by object name; callers use the result directly, so on a miss
    // the warning naming the control is the clue to what changed.
    template <class T> T *child(QWidget *w, const QString &name)
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qWarning("no control %s", qPrintable(name));
        return c;
    }
    // Runs a one-value query and reads it as a 64-bit integer, used for row counts and ids.
    qint64 count(const QString &sql, const QVariantList &args = {}) { return tdb.scalar(sql, args).toLongLong(); }
    // Reads a one-value query as Money and returns its plain text, the form the tests compare
    // against: "62.5", "0", "-0.01".
    QString money(const QString &sql, const QVariantList &args = {})
    {
        return Money::fromVariant(tdb.scalar(sql, args)).toPlainString();
    }

    // The test database for the current test; init fills it and cleanup tears it down.
    TestDb tdb;
    int m_round = 0; // counts tests (and data rows) started
    // Owns the main window; the actions created in init are parented to it, so resetting it in
    // cleanup deletes them with it.
    std::unique_ptr<QMainWindow> main;
    // The member list shown by init; not owned here, and set back to null in cleanup once the
    // child windows are closed.
    TFrm_Card *list = nullptr;
};

// Registers the resource named db once for the whole run, before any test opens a database.
void TestTransactions::initTestCase() { Q_INIT_RESOURCE(db); }

// Each test and each data row starts here; the named actions exist before the member and
// transaction commands are installed on the main window, and the member list opens last, once
// goods and commands are in place.
void TestTransactions::init()
{
    // Bumped first, so any poll still pending from the previous test sees a new round and stops.
    ++m_round;
    ORVALIS_INIT_DB(tdb);
    loginWithAllRights();
    main = makeMainWindow();
    // Empties the command registry before this test's actions are added, so each name is
    // registered once.
    Actions::clear();
    // Each command the tests trigger is a bare QAction whose object name is the command's name;
    // the tests find and trigger them through Actions by that name.
    for (const char *name : {"M_Card", "AddCard", "EditCard", "DelCard", "AddCash", "EditCash", "DelCash", "CardPass",
                             "Card_GS", "Card_CancalGS", "HuanCard", "Card_XF", "CardPast", "Select_addgoods",
                             "M_CashPercent", "AddCent", "EditCent", "DelCent", "SaveCent", "CancelCent"}) {
        auto *a = new QAction(main.get());
        a->setObjectName(QString::fromLatin1(name));
        Actions::add(a);
    }
    members::installActions(main.get());
    transactions::installActions(main.get());
    // Three goods seed every test: G01 at 44 under category 0201, G02 at 30 under 02, H01 at 12.5
    // under 0101; picker counts, bar-code filters and worked totals below depend on exactly these
    // rows.
    addGoods(u"G01"_s, u"洗发"_s, u"44"_s, u"6901"_s, u"0201"_s);
    addGoods(u"G02"_s, u"剪发"_s, u"30"_s, u"6902"_s, u"02"_s);
    addGoods(u"H01"_s, u"果汁"_s, u"12.5"_s, u"6801"_s, u"0101"_s);
    // The member list is the window the members are selected in; QVERIFY returns from init if it
    // does not open.
    list = ShowChildForm<TFrm_Card>();
    QVERIFY(list);
    list->FormShow();
}

// The journal check runs only while the data module exists; the order below closes the child
// windows before the actions and main window they use are destroyed, and the database goes last.
void TestTransactions::cleanup()
{
    // Every yuan moved by a test is explained by the balance journal.
    if (tdb.data()) {
        // Each mismatch names a card whose stored balance differs from the sum its journal
        // explains; every one is logged before the check fails.
        const QList<ledger::Mismatch> bad = ledger::mismatches(tdb.db());
        for (const ledger::Mismatch &m : bad)
            qWarning("ledger mismatch %s: %s vs %s", qPrintable(m.cardCode), qPrintable(m.balance.toPlainString()),
                     qPrintable(m.journal.toPlainString()));
        QVERIFY(bad.isEmpty());
    }
    WindowHost::closeAllChildren();
    list = nullptr;
    Actions::clear();
    main.reset();
    tdb.tearDown();
}

qint64 TestTransactions::addMember(const QString &code, const QString &kind, const QString &moneyText,
                                   const QString &password, double discount, const QString &level)
{
    // StartCent 5 is every member's starting points, the base the points checks add to and
    // subtract from; the state written here is the usable one, which the loss-report tests change.
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, Password, Discount, CardLevel, StartCent, state) "
             u"values (?, ?, ?, ?, ?, ?, 5, '可用')"_s,
             {code, QString(u"会员"_s + code), kind, password, discount, level});
    // The id is read back by card code, so each test uses card codes that are unique within it.
    const qint64 id = count(u"select UserID from T_Card where CardCode = ?"_s, {code});
    const Money opening = Money::fromString(moneyText);
    // A zero opening writes no journal entry, so only cards opened with money have a first row in
    // T_CardLedger; a failed opening only warns, and the balance checks later reveal it.
    if (!opening.isZero()) {
        const OpResult r = account::open(tdb.db(), id, opening, u"Admin"_s);
        if (!r)
            qWarning("open: %s", qPrintable(r.error));
    }
    list->N5Click();
    return id;
}

void TestTransactions::select(const QString &code)
{
    list->N5Click();
    QVERIFY(tdb.data()->Qry_Card->locate(u"CardCode"_s, code));
}

void TestTransactions::addGoods(const QString &code, const QString &name, const QString &price, const QString &bar,
                                const QString &type)
{
    tdb.exec(u"insert into T_Goods (GoodsCode, GoodsName, SalePrice, Units, BarCode, GoodsType) values (?, ?, ?, '个', ?, ?)"_s,
             {code, name, price, bar, type});
}

// The bill window is built and prepared as a new bill but never exec'd; the test drives its
// controls and reads its result directly.
std::unique_ptr<TFrm_AddCardCash> TestTransactions::newBill(const QList<QPair<QString, double>> &lines)
{
    auto w = std::make_unique<TFrm_AddCardCash>(main.get());
    w->IsNewBill = true;
    w->FormShow();
    // For each line the picker answer is armed first, then N1Click opens the picker modally;
    // inside it the code is typed, the single match is taken with OK and the picker closed with
    // Exit.
    for (const auto &[code, number] : lines) {
        whenModal<TFrm_SelectGoods>([&](TFrm_SelectGoods *p) {
            child<QLineEdit>(p, u"Edit_Code"_s)->setText(code);
            // setText does not emit textEdited, so the signal is emitted by hand to run the
            // picker's filter as typing would.
            emit child<QLineEdit>(p, u"Edit_Code"_s)->textEdited(code);
            child<QPushButton>(p, u"Btn_OK"_s)->click();
            child<QPushButton>(p, u"Btn_Exit"_s)->click();
        });
        w->N1Click();
        // The picked line is taken to be the last row of the detail dataset, where its quantity is
        // set.
        setQuantity(w.get(), tdb.data()->Qry_CashDetail->rowCount() - 1, number);
    }
    return w;
}

// Stores a bill for the selected member with default payment; an empty ratio leaves the window's
// own default ratio.
void TestTransactions::checkout(const QList<QPair<QString, double>> &lines, const QString &ratio)
{
    auto bill = newBill(lines);
    if (!ratio.isEmpty())
        child<QComboBox>(bill.get(), u"Combo_Cent"_s)->setCurrentText(ratio);
    // Armed before the bill's OK, which opens the payment box; OK there at once accepts the amount
    // the box opens with.
    whenModal<TFrm_SK>([&](TFrm_SK *sk) { child<QPushButton>(sk, u"Btn_OK"_s)->click(); });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    // A bill that the window did not accept fails the calling test here, before its database
    // checks run.
    QCOMPARE(bill->result(), int(QDialog::Accepted));
}

void TestTransactions::setQuantity(TFrm_AddCardCash *w, int row, double number)
{
    // Typed into the grid's quantity cell, as the operator does.
    auto *grid = child<DataGrid>(w, u"DBGridEh1"_s);
    DataSet *ds = tdb.data()->Qry_CashDetail;
    QAbstractItemModel *model = grid->model();
    // The cell is addressed by the dataset's Number column index, so grid and dataset columns must
    // line up; posting makes the dataset keep the value before the next line is added.
    QVERIFY(model->setData(model->index(row, ds->fieldIndex(u"Number"_s)), number, Qt::EditRole));
    QVERIFY(ds->post());
}

// ---- checkout ----

void TestTransactions::discountCardCash_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("paid");      // typed over the total the box opens with; empty: OK at once
    QTest::addColumn<QString>("result");    // the result box: change or amount still owed, never below 0
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("shortfall");
    // Worked rows: 44 × 2 = 88 paid in full gives change 0; 100 − 88 = 12 change; 200 − 190.08 =
    // 9.92 change; 80 against 88 leaves 8 owed, stored as received 80 with shortfall 8.
    QTest::newRow("OK at once: paid in full") << u"44"_s << 2.0 << QString() << u"0"_s << u"找零金额:"_s << u"88"_s
                                              << u"0"_s;
    QTest::newRow("paid 100: change 12") << u"44"_s << 2.0 << u"100"_s << u"12"_s << u"找零金额:"_s << u"88"_s
                                         << u"0"_s;
    QTest::newRow("paid 200 for 190.08: change 9.92") << u"190.08"_s << 1.0 << u"200"_s << u"9.92"_s << u"找零金额:"_s
                                                      << u"190.08"_s << u"0"_s;
    QTest::newRow("paid 80: owes 8") << u"44"_s << 2.0 << u"80"_s << u"8"_s << u"还差金额:"_s << u"80"_s << u"8"_s;
}

void TestTransactions::discountCardCash()
{
    QFETCH(QString, price);
    QFETCH(double, number);
    QFETCH(QString, paid);
    QFETCH(QString, result);
    QFETCH(QString, caption);
    QFETCH(QString, received);
    QFETCH(QString, shortfall);
    // Message boxes shown during the test are collected in sp; the checks below compare their
    // texts, captions and buttons.
    ScriptedPrompt sp;
    addGoods(u"P01"_s, u"套餐"_s, price, u"6999"_s, u"02"_s);
    // The expected total comes from bills::LineAmount with a third argument of 1, so its rounding
    // matches the window's: 44 × 2 gives 88, 190.08 × 1 gives 190.08.
    const Money total = bills::LineAmount(Money::fromString(price), number, 1);
    const qint64 id = addMember(u"D001"_s, u"折扣卡"_s);
    select(u"D001"_s);
    auto bill = newBill({{u"P01"_s, number}});
    const QString code = bill->billCode();
    // The first bill of the day gets -0001 after the date prefix; billNumberTakenElsewhere covers
    // the case where that number is taken.
    QCOMPARE(code, bills::BillCodePrefix(QDate::currentDate()) + u"-0001"_s);
    whenModal<TFrm_SK>([&](TFrm_SK *sk) {
        QCOMPARE(sk->windowTitle(), u"现金支付窗口"_s);
        // A discount card pays in cash, so the box opens without its balance panel.
        QVERIFY(!child<QWidget>(sk, u"Pnl_Money"_s)->isVisible());
        QCOMPARE(child<QLabel>(sk, u"lbl_CashMoney"_s)->text(), total.toPlainString());
        // The received amount opens at the total: nothing is owed until the operator says so.
        auto *fk = child<QLineEdit>(sk, u"Edit_FK"_s);
        auto *zl = child<QLineEdit>(sk, u"Edit_ZL"_s);
        QCOMPARE(fk->text(), total.toPlainString());
        QCOMPARE(zl->text(), u"0"_s);
        QVERIFY(zl->isReadOnly());
        // Select-all then typing replaces the opening total key by key, running the same change
        // handler an operator does; an empty paid leaves the total in place.
        if (!paid.isEmpty()) {
            fk->selectAll();
            QTest::keyClicks(fk, paid);
        }
        // The result box shows change or debt as a non-negative amount, and the caption beside it
        // says which of the two it is.
        QCOMPARE(zl->text(), result);
        QCOMPARE(child<QLabel>(sk, u"lbl_ZL"_s)->text(), caption);
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
    });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    // The success path shows no message box at all; joining the texts puts any unexpected one into
    // the failure output.
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    QCOMPARE(bill->result(), int(QDialog::Accepted));

    QSqlQuery q;
    // Columns read back: total, received, shortfall, balance after the bill, points ratio,
    // recorder, card code and member id, in that order.
    QVERIFY(tdb.db().query(q, u"select CashMoney, ssMoney, ykMoney, Money, Percent, F_User, CardCode, UserID "
                               u"from T_CardCash where BillCode = ?"_s, SqlArgs{code}));
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)), total);
    QCOMPARE(Money::fromVariant(q.value(1)).toPlainString(), received);
    QCOMPARE(Money::fromVariant(q.value(2)).toPlainString(), shortfall);
    // The balance after the bill is the card's, 0: never the change or the debt.
    QCOMPARE(Money::fromVariant(q.value(3)).toPlainString(), u"0"_s);
    // Ratio 1 is the bill window's default when the test picks none.
    QCOMPARE(q.value(4).toDouble(), 1.0);
    QCOMPARE(q.value(5).toString(), u"Admin"_s);
    QCOMPARE(q.value(6).toString(), u"D001"_s);
    QCOMPARE(q.value(7).toLongLong(), id);
    q.finish();
    // One goods line, so the single detail row carries the whole total.
    QCOMPARE(Money::fromVariant(tdb.scalar(u"select CashMoney from T_CardCashDetail where BillCode = ?"_s, {code})),
             total);
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"0"_s);
    // The card's CashMoney totals what was spent, here the one bill, while Money, the stored
    // balance, stays at 0.
    QCOMPARE(Money::fromVariant(tdb.scalar(u"select CashMoney from T_Card where UserID = ?"_s, {id})), total);
    // The member row the windows show follows.
    QCOMPARE(tdb.data()->Qry_Card->money(u"CashMoney"_s), total);
}

// What the cash box refuses: nothing received, a text that is no amount, an amount below 0.
void TestTransactions::discountCardCashRefusals_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QStringList>("messages");
    // An emptied box yields the same message twice in the expected list; the comparison is of the
    // whole list, so the count matters.
    QTest::newRow("emptied") << QString() << QStringList{u"请付款!"_s, u"请付款!"_s};
    QTest::newRow("not a number") << u"1O0"_s << QStringList{u"实收金额必须是数字!"_s};
    QTest::newRow("below 0") << u"-5"_s << QStringList{u"实收金额不能为负数!"_s};
}

void TestTransactions::discountCardCashRefusals()
{
    QFETCH(QString, paid);
    QFETCH(QStringList, messages);
    // Every row starts from a member with no stored value and a one-line bill of G01 at 44.
    ScriptedPrompt sp;
    addMember(u"D002"_s, u"折扣卡"_s);
    select(u"D002"_s);
    auto bill = newBill({{u"G01"_s, 1}});
    whenModal<TFrm_SK>([&](TFrm_SK *sk) {
        auto *fk = child<QLineEdit>(sk, u"Edit_FK"_s);
        fk->selectAll();
        // Backspace after select-all empties the box as a keystroke, so the refusal runs on real
        // input rather than on setText.
        if (paid.isEmpty())
            QTest::keyClick(fk, Qt::Key_Backspace);
        else
            QTest::keyClicks(fk, paid);
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
        // After each refusal the box stays open; the callback then returns, whenModal rejects the
        // box, and the bill stays unstored.
        QVERIFY(sk->isVisible());
    });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    QCOMPARE(sp.texts(), messages);
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(0));
}

void TestTransactions::storedValueCheckout_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("stored");
    // Worked rows: 88 − 44 × 2 = 0; 100 − 12.5 × 3 = 62.5; 30 × 1.667 = 50.01 against 50 leaves
    // −0.01, which is refused, so the balance stays at 50.
    QTest::newRow("empties the card") << u"88"_s << u"G01"_s << 2.0 << u"0"_s << true;
    QTest::newRow("leaves a balance") << u"100"_s << u"H01"_s << 3.0 << u"62.5"_s << true;
    QTest::newRow("50.01 on 50 refused") << u"50"_s << u"G02"_s << 1.667 << u"-0.01"_s << false;
}

void TestTransactions::storedValueCheckout()
{
    QFETCH(QString, balance);
    QFETCH(QString, code);
    QFETCH(double, number);
    QFETCH(QString, remaining);
    QFETCH(bool, stored);
    ScriptedPrompt sp;
    // A stored-value card opened with the row's balance, so the journal starts with one opening
    // entry.
    const qint64 id = addMember(u"S001"_s, u"储值卡"_s, balance);
    select(u"S001"_s);
    auto bill = newBill({{code, number}});
    whenModal<TFrm_SK>([&](TFrm_SK *sk) {
        QCOMPARE(sk->windowTitle(), u"收费窗口"_s);
        QCOMPARE(child<QLabel>(sk, u"lbl_ZL"_s)->text(), u"卡中余额:"_s);
        // lbl_NewMoney shows the balance before the bill, Edit_ZL the balance it would leave.
        QCOMPARE(child<QLabel>(sk, u"lbl_NewMoney"_s)->text(), balance);
        QCOMPARE(child<QLineEdit>(sk, u"Edit_ZL"_s)->text(), remaining);
        // The new balance is computed: nobody types it.
        QVERIFY(child<QLineEdit>(sk, u"Edit_ZL"_s)->isReadOnly());
        QVERIFY(child<QLineEdit>(sk, u"Edit_FK"_s)->isReadOnly());
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
        // A refused charge leaves the box open with the low-balance message, and the bill window's
        // result is then Rejected.
        if (!stored) {
            QVERIFY(sk->isVisible());
            QCOMPARE(sp.texts(), QStringList{u"卡中余额不足，请及时续费！"_s});
        }
    });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    QCOMPARE(bill->result(), int(stored ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(stored ? 1 : 0));
    QCOMPARE(count(u"select count(*) from T_CardCashDetail"_s), qint64(stored ? 1 : 0));
    // Stored: the card keeps the remainder and the bill row records it as its balance after;
    // refused: the opening balance is untouched.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), stored ? remaining : balance);
    if (stored)
        QCOMPARE(money(u"select Money from T_CardCash"_s), remaining);
    // Journal rows for the card: the opening plus one charge when stored, the opening alone when
    // refused.
    QCOMPARE(count(u"select count(*) from T_CardLedger where UserID = ?"_s, {id}), qint64(stored ? 2 : 1));
}

void TestTransactions::balanceChangedElsewhereRefused()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S002"_s, u"储值卡"_s, u"100"_s);
    select(u"S002"_s);
    auto bill = newBill({{u"G01"_s, 2}});
    whenModal<TFrm_SK>([&](TFrm_SK *sk) {
        // 100 − 44 × 2 = 12, as computed when the box opened.
        QCOMPARE(child<QLineEdit>(sk, u"Edit_ZL"_s)->text(), u"12"_s);
        // Another workstation takes 50 off the card while this window is open.
        QVERIFY(account::charge(tdb.db(), id, Money::fromString(u"50"_s), u"XF-other"_s, u"Other"_s));
        // The charge is refused at OK: the card now holds 50 against a bill of 88, whatever the
        // box showed on opening.
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
        QCOMPARE(sp.texts(), QStringList{u"卡中余额不足，请及时续费！"_s});
    });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(0));
    QCOMPARE(count(u"select count(*) from T_CardCashDetail"_s), qint64(0));
    // Only the other workstation's 50 left the card; no bill or line was written.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"50"_s);
}

// Another workstation on the same file is in the middle of a write when the operator
// presses OK: the window shows the hourglass while it waits, and when the other does
// not let go in time it says so in Chinese and the bill stays open to be stored again.
void TestTransactions::checkoutWhileAnotherWorkstationWrites()
{
    if (TestDb::postgres())
        QSKIP("the server orders the workstations' writes itself");
    // Balance 100 and one G01 at 44, so a stored bill leaves 56.
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S009"_s, u"储值卡"_s, u"100"_s);
    select(u"S009"_s);
    Database &db = tdb.db();
    // 300 ms of waiting for the other connection's lock keeps the refused attempt short.
    db.setLockWaitMs(300);
    QList<int> cursors; // the override cursor's shape at each notice, -1 for none
    // The notice already installed is kept and called first from the wrapper, so the cursor
    // changes still happen and the wrapper records the cursor each one leaves.
    const auto shown = db.lockWaitNotice();
    QVERIFY(shown);
    db.setLockWaitNotice([&](bool waiting) {
        shown(waiting);
        const QCursor *c = QGuiApplication::overrideCursor();
        // -1 stands for no override cursor; the expected sequence is WaitCursor while waiting,
        // then -1 once the wait ends.
        cursors << (c ? int(c->shape()) : -1);
    });
    auto bill = newBill({{u"G01"_s, 1}});
    bool stored = false;
    whenModal<TFrm_SK>([&](TFrm_SK *sk) {
        // A second connection to the same database; its open transaction holding an update on the
        // card keeps the lock while OK is pressed.
        Database other;
        QVERIFY(other.open(tdb.settings()));
        auto holding = std::make_unique<Transaction>(other);
        QVERIFY(other.exec(u"update T_Card set tel = '1' where UserID = ?"_s, SqlArgs{id}));
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
        // One busy message, and the cursor was set and then cleared; the box stays open for
        // another try.
        QCOMPARE(sp.texts(), QStringList{Database::busyMessage()});
        QCOMPARE(cursors, (QList<int>{int(Qt::WaitCursor), -1}));
        QVERIFY(sk->isVisible());
        // Committing and destroying the holding transaction releases the lock, so the second OK
        // goes through.
        QVERIFY(holding->commit());
        holding.reset();
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
        // Read inside the callback because the box closes when the bill is stored.
        stored = !sk->isVisible();
    });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    QVERIFY(stored);
    QCOMPARE(sp.texts(), QStringList{Database::busyMessage()});
    QCOMPARE(count(u"select count(*) from T_CardCash where UserID = ?"_s, {id}), qint64(1));
    // 100 − 44 = 56; the other connection's update touched only the tel column.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"56"_s);
    // No override cursor is left behind after the wait.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestTransactions::upgradeCardPassesTwoLevels()
{
    ScriptedPrompt sp;
    // Opening 3000 covers the 2000 bill, so the upgrade runs on a stored charge.
    const qint64 id = addMember(u"U001"_s, u"升级卡"_s, u"3000"_s);
    select(u"U001"_s);
    // 40 × 44 + 8 × 30 = 2000: the levels of 1000 and 2000 in one checkout.
    auto bill = newBill({{u"G01"_s, 40}, {u"G02"_s, 8}});
    whenModal<TFrm_SK>([&](TFrm_SK *sk) {
        QCOMPARE(child<QLabel>(sk, u"lbl_CashMoney"_s)->text(), u"2000"_s);
        child<QPushButton>(sk, u"Btn_OK"_s)->click();
    });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    // One message per level passed, in order; the card ends at the second level with its discount.
    QCOMPARE(sp.texts(), (QStringList{u"升级卡已经升级到[★]，您可以享受打[0.9]折的优惠！"_s,
                                      u"升级卡已经升级到[★★]，您可以享受打[0.8]折的优惠！"_s}));
    QCOMPARE(tdb.scalar(u"select CardLevel from T_Card where UserID = ?"_s, {id}).toString(), u"★★"_s);
    QCOMPARE(tdb.scalar(u"select Discount from T_Card where UserID = ?"_s, {id}).toDouble(), 0.8);
    // 3000 − 2000 = 1000 left, and CashMoney totals the 2000 spent.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"1000"_s);
    QCOMPARE(money(u"select CashMoney from T_Card where UserID = ?"_s, {id}), u"2000"_s);
    // One detail row per goods line: 40 × G01 and 8 × G02.
    QCOMPARE(count(u"select count(*) from T_CardCashDetail"_s), qint64(2));

    // A stored-value card passing 1000 gets no level.
    sp.clear();
    const qint64 stored = addMember(u"S003"_s, u"储值卡"_s, u"3000"_s);
    select(u"S003"_s);
    checkout({{u"G01"_s, 40}});
    QVERIFY(sp.messages.isEmpty());
    // Discount stays at the default 1, with no message shown.
    QCOMPARE(tdb.scalar(u"select Discount from T_Card where UserID = ?"_s, {stored}).toDouble(), 1.0);
}

void TestTransactions::billNumberTakenElsewhere()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"D002"_s, u"折扣卡"_s);
    select(u"D002"_s);
    auto bill = newBill({{u"G02"_s, 1}});
    const QString prefix = bills::BillCodePrefix(QDate::currentDate());
    QCOMPARE(bill->billCode(), prefix + u"-0001"_s);
    // Another workstation stores -0001 and -0002 while this window is open.
    for (const QString &taken : QStringList{prefix + u"-0001"_s, prefix + u"-0002"_s})
        tdb.exec(u"insert into T_CardCash (UserID, CashDate, CashMoney, BillCode, CardCode) values (?, ?, 0, ?, 'X')"_s,
                 {id, QDate::currentDate(), taken});
    // The bill's number is taken again at OK from what is stored, skipping -0001 and -0002, so the
    // window shows -0003 afterwards.
    whenModal<TFrm_SK>([&](TFrm_SK *sk) { child<QPushButton>(sk, u"Btn_OK"_s)->click(); });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    const QString code = prefix + u"-0003"_s;
    QCOMPARE(bill->billCode(), code);
    // G02's 30 is stored under the new number, and its only line carries the same code, with no
    // line left under another.
    QCOMPARE(money(u"select CashMoney from T_CardCash where BillCode = ?"_s, {code}), u"30"_s);
    QCOMPARE(count(u"select count(*) from T_CardCashDetail where BillCode = ?"_s, {code}), qint64(1));
    QCOMPARE(count(u"select count(*) from T_CardCashDetail where BillCode <> ?"_s, {code}), qint64(0));
}

void TestTransactions::badPointsRatioRefused_data()
{
    QTest::addColumn<QString>("ratio");
    QTest::newRow("zero") << u"0"_s;
    QTest::newRow("negative") << u"-5"_s;
    QTest::newRow("not a number") << u"十元"_s;
}

void TestTransactions::badPointsRatioRefused()
{
    QFETCH(QString, ratio);
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S004"_s, u"储值卡"_s, u"100"_s);
    select(u"S004"_s);
    auto bill = newBill({{u"G02"_s, 1}});
    // The ratio box takes free text, so invalid ratios reach the window's check.
    child<QComboBox>(bill.get(), u"Combo_Cent"_s)->setCurrentText(ratio);
    bool checkoutOpened = false;
    // In the refused cases the payment box never opens; this poll runs out on its own, which is
    // why the test waits at its end.
    whenModal<TFrm_SK>([&](TFrm_SK *) { checkoutOpened = true; });
    child<QPushButton>(bill.get(), u"Btn_OK"_s)->click();
    QCOMPARE(sp.texts(), QStringList{ops::BadPointsRatio});
    QVERIFY(!checkoutOpened);
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(0));
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"100"_s);
    // The operation refuses it too, before anything is written.
    ops::BillDraft d;
    d.userId = id;
    d.ratioText = ratio;
    d.billCode = bill->billCode();
    d.cashDate = QDate::currentDate();
    // A draft holding only the member, ratio, bill code and date is refused with the same message,
    // so the window's check and the operation's agree.
    QCOMPARE(ops::StoreBill(tdb.db(), d).error, ops::BadPointsRatio);
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(0));
    // Let the picker-less timer run out before the next test.
    QTest::qWait(1200);
}

void TestTransactions::addLineNeedsRatio()
{
    ScriptedPrompt sp;
    addMember(u"D003"_s, u"折扣卡"_s);
    select(u"D003"_s);
    TFrm_AddCardCash w(main.get());
    w.FormShow();
    // An empty ratio; adding a line is then refused before the picker can open.
    child<QComboBox>(&w, u"Combo_Cent"_s)->setCurrentText(QString());
    bool pickerOpened = false;
    whenModal<TFrm_SelectGoods>([&](TFrm_SelectGoods *) { pickerOpened = true; });
    // The add-line entry of the grid's popup menu, found by object name and triggered as a click
    // would.
    w.PopupMenu1->findChild<QAction *>(u"N1"_s)->trigger();
    QCOMPARE(sp.texts(), QStringList{u"请选择一个消费积分!"_s});
    QVERIFY(!pickerOpened);
    // Lets the picker poll armed above run out before cleanup.
    QTest::qWait(1200);
}

// ---- edit and delete ----

void TestTransactions::editStoresHeaderAndPointsFollowRatio()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S005"_s, u"储值卡"_s, u"500"_s);
    select(u"S005"_s);
    // Worked bill: 44 + 2 × 30 = 104 at ratio 10, 10.4 points; the balance drops from 500 to 396.
    checkout({{u"G01"_s, 1}, {u"G02"_s, 2}}, u"10"_s);
    const QString code = tdb.scalar(u"select BillCode from T_CardCash"_s).toString();
    select(u"S005"_s);
    // The edit window opens on the current row of the bill dataset, so that row is located first.
    QVERIFY(tdb.data()->Qry_CardCash->locate(u"BillCode"_s, code));

    TFrm_AddCardCash w(main.get());
    w.IsNewBill = false;
    w.FormShow();
    QCOMPARE(w.windowTitle(), u"修改消费"_s);
    QCOMPARE(w.billCode(), code);
    QCOMPARE(child<QComboBox>(&w, u"Combo_Cent"_s)->currentText(), u"10"_s);
    QCOMPARE(tdb.data()->Qry_CashDetail->rowCount(), 2);
    // Lines are not edited here: the grid is read-only and no line can be added or removed.
    QVERIFY(child<DataGrid>(&w, u"DBGridEh1"_s)->isReadOnly());
    QVERIFY(!w.PopupMenu1->findChild<QAction *>(u"N1"_s)->isEnabled());
    QVERIFY(!w.PopupMenu1->findChild<QAction *>(u"N2"_s)->isEnabled());
    // Leading and trailing blanks are dropped when stored, as the check below on "改过" shows.
    child<QLineEdit>(&w, u"Edit_Remark"_s)->setText(u" 改过 "_s);
    child<QComboBox>(&w, u"Combo_Cent"_s)->setCurrentText(u"100"_s);
    child<QLineEdit>(&w, u"Edit_User"_s)->setText(u"小王"_s);
    child<QDateEdit>(&w, u"DE_CashDate"_s)->setDate(QDate(2025, 1, 2));
    child<QPushButton>(&w, u"Btn_OK"_s)->click();
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));

    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select Remark, Percent, F_User, CashDate, CashMoney from T_CardCash where BillCode = ?"_s,
                           SqlArgs{code}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"改过"_s);
    QCOMPARE(q.value(1).toDouble(), 100.0);
    QCOMPARE(q.value(2).toString(), u"小王"_s);
    // The date typed into the header is stored as the bill's date.
    QCOMPARE(fmt::toDate(q.value(3)), QDate(2025, 1, 2));
    QCOMPARE(Money::fromVariant(q.value(4)).toPlainString(), u"104"_s);
    // The remark is copied onto both lines of the bill.
    QCOMPARE(count(u"select count(*) from T_CardCashDetail where BillCode = ? and Remark = '改过'"_s, {code}), qint64(2));
    // Amounts stay as stored; the points follow the new ratio (104 at 100 a point),
    // on the lines and in the member's points (5 to start with).
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"396"_s);
    // 104 at ratio 100 is 1.04 points; these are floating-point values, so they are compared
    // within 1e-9.
    QVERIFY(qAbs(tdb.scalar(u"select sum(Cent) from T_CardCashDetail where BillCode = ?"_s, {code}).toDouble() - 1.04)
            < 1e-9);
    // 5 + 1.04 = 6.04: the member's points drop the old 10.4 and take the new 1.04.
    QVERIFY(qAbs(tdb.scalar(u"select Cent from T_Card where UserID = ?"_s, {id}).toDouble() - 6.04) < 1e-9);
}

void TestTransactions::deleteRefundsAndRecomputes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("afterDelete");
    QTest::newRow("stored value refunded") << u"储值卡"_s << u"100"_s << u"100"_s;
    QTest::newRow("upgrade refunded") << u"升级卡"_s << u"100"_s << u"100"_s;
    // A discount card paid in cash: its balance holds no stored value to give back.
    QTest::newRow("discount card stays 0") << u"折扣卡"_s << u"0"_s << u"0"_s;
}

void TestTransactions::deleteRefundsAndRecomputes()
{
    QFETCH(QString, kind);
    QFETCH(QString, opening);
    QFETCH(QString, afterDelete);
    ScriptedPrompt sp;
    const qint64 id = addMember(u"M001"_s, kind, opening);
    select(u"M001"_s);
    // One G02 at 30 under ratio 1, worth 30 points.
    checkout({{u"G02"_s, 1}});
    // An exchange of 2 points written directly, then the totals are recomputed so the points start
    // from a known sum.
    tdb.exec(u"insert into T_DHRecord (UserID, CardCode, DHCent, DHDate) values (?, 'M001', 2, ?)"_s,
             {id, QDate::currentDate()});
    QVERIFY(account::RecomputeMemberTotals(tdb.db(), id));
    // 5 starting + 30 earned − 2 exchanged = 33.
    QCOMPARE(tdb.scalar(u"select Cent from T_Card where UserID = ?"_s, {id}).toDouble(), 33.0);
    select(u"M001"_s);
    sp.clear();
    // Yes answers the delete question that DelCashExecute asks.
    sp.answer(QMessageBox::Yes);
    const QString billCode = tdb.scalar(u"select BillCode from T_CardCash"_s).toString();
    // Called directly rather than through its action; it works on the member and bill currently
    // selected.
    transactions::DelCashExecute(main.get());
    QCOMPARE(sp.texts(), QStringList{u"确定要删除这条消费记录吗！\n消费单 "_s + billCode + u" 和它的商品明细将被删除，不能恢复。"_s});
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(0));
    QCOMPARE(count(u"select count(*) from T_CardCashDetail"_s), qint64(0));
    // Stored value and upgrade: 100 − 30 = 70 goes back to 100. Discount card: paid in cash, stays
    // at 0.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), afterDelete);
    QCOMPARE(money(u"select CashMoney from T_Card where UserID = ?"_s, {id}), u"0"_s);
    // Points: the initial 5 less the 2 exchanged.
    QCOMPARE(tdb.scalar(u"select Cent from T_Card where UserID = ?"_s, {id}).toDouble(), 3.0);
    // The member row held in memory follows the deletion too.
    QCOMPARE(tdb.data()->Qry_Card->money(u"CashMoney"_s).toPlainString(), u"0"_s);
}

void TestTransactions::deleteAnsweredNoChangesNothing()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S006"_s, u"储值卡"_s, u"100"_s);
    select(u"S006"_s);
    checkout({{u"G02"_s, 1}});
    select(u"S006"_s);
    const QString code = tdb.scalar(u"select BillCode from T_CardCash"_s).toString();
    // A stray Enter answers the question's default: No. The question names the bill.
    sp.clear();
    transactions::DelCashExecute(main.get());
    QCOMPARE(sp.last().defaultButton, QMessageBox::No);
    QVERIFY(sp.last().text.contains(code));
    // A second delete answered No explicitly; after both calls the bill and the 70 balance remain.
    sp.answer(QMessageBox::No);
    transactions::DelCashExecute(main.get());
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(1));
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"70"_s);
}

// One workstation shows member A's only bill of the day; another deletes it and
// checks member B out. Edit or delete from the first list refuses and leaves B's
// bill as it is, and B's bill never gets A's number.
void TestTransactions::staleBillListTouchesNoOtherBill_data()
{
    QTest::addColumn<bool>("edit"); // else delete
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("edit") << true << QStringList{u"记录已被其他用户删除或修改"_s};
    QTest::newRow("delete") << false
                            << QStringList{u"删除数据失败！记录已被其他用户删除或修改"_s};
}

void TestTransactions::staleBillListTouchesNoOtherBill()
{
    QFETCH(bool, edit);
    QFETCH(QStringList, messages);
    ScriptedPrompt sp;
    addMember(u"A01"_s, u"储值卡"_s, u"100"_s);
    const qint64 b = addMember(u"B01"_s, u"储值卡"_s, u"100"_s);
    select(u"A01"_s);
    checkout({{u"G02"_s, 1}});
    select(u"A01"_s);
    // shown still holds A's bill as its current row; the deletion and the new bill below go
    // straight to the database and leave this dataset unchanged.
    DataSet *shown = tdb.data()->Qry_CardCash;
    // The reference pairs the row id with the bill number, the two values the stale list still
    // holds.
    const ops::BillRef a{shown->value(u"CashID"_s).toLongLong(), shown->text(u"BillCode"_s)};
    QVERIFY(ops::DeleteBill(tdb.db(), a, u"Other"_s));
    ops::BillDraft d;
    d.userId = b;
    d.cashDate = QDate::currentDate();
    d.ratioText = u"1"_s;
    d.remark = u"B的单"_s;
    d.lines = {{u"G02"_s, u"剪发"_s, u"次"_s, 1, Money::fromString(u"30"_s), 1}};
    ops::StoredBill stored;
    // Stored through the operation as the other workstation would; stored receives the number it
    // was given.
    QVERIFY(ops::StoreBill(tdb.db(), d, &stored));
    QVERIFY(stored.billCode != a.billCode);
    QCOMPARE(shown->text(u"BillCode"_s), a.billCode); // the first list still shows A's bill

    sp.clear();
    if (edit) {
        // Edit path: the edit window opens on the stale row, and its OK with a new remark must be
        // refused.
        whenModal<TFrm_AddCardCash>([&](TFrm_AddCardCash *w) {
            child<QLineEdit>(w, u"Edit_Remark"_s)->setText(u"改过"_s);
            child<QPushButton>(w, u"Btn_OK"_s)->click();
        });
        // A false trigger means no registered action had that name.
        QVERIFY(Actions::trigger(Cmd::EditCash));
    } else {
        sp.answer(QMessageBox::Yes);
        QVERIFY(Actions::trigger(Cmd::DelCash));
        // The question comes first and names the bill the stale list shows.
        QVERIFY(sp.texts().value(0).contains(a.billCode));
        // The confirmation is dropped, leaving only the failure message to compare.
        sp.messages.removeFirst();
    }
    QCOMPARE(sp.texts(), messages);
    // B's remark, balance 100 − 30 = 70 and single line all remain as stored.
    QCOMPARE(tdb.scalar(u"select Remark from T_CardCash where UserID = ?"_s, {b}).toString(), u"B的单"_s);
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {b}), u"70"_s);
    QCOMPARE(count(u"select count(*) from T_CardCashDetail where BillCode = ?"_s, {stored.billCode}), qint64(1));
}

// A cashier without "不刷卡新增消费": the reader types the number and Enter 5 ms
// apart, the box clears itself, and 新增 starts the bill for that card. Another
// member picked by hand is not a swiped card.
void TestTransactions::swipedCardStartsTheBill()
{
    // Rights changed here last for this test only: init logs in again with all rights.
    Session::instance().setRight(int(Right::BillWithoutCard), false);
    addMember(u"D100"_s, u"折扣卡"_s);
    addMember(u"D1000"_s, u"折扣卡"_s); // also found by the contains search
    ScriptedPrompt sp;
    auto *box = child<QLineEdit>(list, u"Edit_key"_s);
    box->setFocus();
    // Each key goes 5 ms apart, as the reader sends them, followed by Enter.
    QTest::keyClicks(box, u"D100"_s, Qt::NoModifier, 5);
    QTest::keyClick(box, Qt::Key_Return, Qt::NoModifier, 5);
    // QTRY polls the condition until it holds or 2000 ms pass.
    QTRY_VERIFY_WITH_TIMEOUT(box->text().isEmpty(), 2000); // the box clears itself
    // The swipe made D100 the current member although D1000 also contains the text typed.
    QCOMPARE(tdb.data()->Qry_Card->text(u"CardCode"_s), u"D100"_s);
    bool billOpened = false;
    whenModal<TFrm_AddCardCash>([&](TFrm_AddCardCash *bill) {
        billOpened = true;
        QCOMPARE(child<QLabel>(bill, u"lbl_CardCode"_s)->text(), u"D100"_s);
    });
    // SpeedButton1 starts a bill for the swiped card; the bill window opens for D100 and no swipe
    // request appears.
    child<QToolButton>(list, u"SpeedButton1"_s)->click();
    QVERIFY(billOpened);
    QVERIFY2(!sp.hasText(u"请刷会员卡"_s), qPrintable(sp.texts().join(u" | "_s)));

    // D1000 is made current by locating, not by a swipe, so the same button is refused with a
    // swipe request.
    select(u"D1000"_s);
    sp.clear();
    child<QToolButton>(list, u"SpeedButton1"_s)->click();
    QCOMPARE(sp.texts(), QStringList{u"请刷会员卡"_s});
}

// ---- card services ----

void TestTransactions::lossReportBlocksBills()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S007"_s, u"储值卡"_s, u"100"_s);
    select(u"S007"_s);
    checkout({{u"G02"_s, 1}});
    const QString code = tdb.scalar(u"select BillCode from T_CardCash"_s).toString();
    select(u"S007"_s);
    // The loss window opens on the current card and takes the card's password.
    whenModal<TFrm_GS>([&](TFrm_GS *gs) {
        QCOMPARE(gs->windowTitle(), u"会员卡挂失"_s);
        QCOMPARE(child<QLineEdit>(gs, u"Edit_CardCode"_s)->text(), u"S007"_s);
        child<QLineEdit>(gs, u"Edit_PassWord"_s)->setText(u"123"_s);
        child<QPushButton>(gs, u"Btn_OK"_s)->click();
    });
    QVERIFY(Actions::trigger(Cmd::Card_GS));
    // Reported lost: the card is in the unusable state.
    QCOMPARE(tdb.scalar(u"select state from T_Card where UserID = ?"_s, {id}).toString(), u"不可用"_s);

    select(u"S007"_s);
    QVERIFY(Actions::trigger(Cmd::AddCash));
    QVERIFY(Actions::trigger(Cmd::EditCash));
    QVERIFY(Actions::trigger(Cmd::DelCash));
    QVERIFY(Actions::trigger(Cmd::HuanCard));
    // Each of the four commands is refused with its own message, in trigger order, and none opens
    // a window.
    QCOMPARE(sp.texts(), (QStringList{u"会员卡不可用，不能新增消费！"_s, u"会员卡不可用，不能编辑消费！"_s,
                                      u"会员卡不可用，不能删除消费！"_s, u"会员卡不可用，不能运行换卡操作！"_s}));
    // The operations refuse a lost card themselves, whatever window calls them.
    ops::BillDraft d;
    d.userId = id;
    d.ratioText = u"1"_s;
    d.cashDate = QDate::currentDate();
    // The lost card is refused by the store operation called directly, so a caller other than
    // these windows gets the same refusal.
    QCOMPARE(ops::StoreBill(tdb.db(), d).error, u"会员卡不可用，不能新增消费！"_s);
    const ops::BillRef bill{tdb.scalar(u"select CashID from T_CardCash"_s).toLongLong(), code};
    QCOMPARE(ops::DeleteBill(tdb.db(), bill, u"Admin"_s).error, u"会员卡不可用，不能删除消费！"_s);
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), qint64(1));
    // The earlier bill and its 100 − 30 = 70 balance are untouched.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"70"_s);

    // Cancelling the loss needs the password again.
    sp.clear();
    whenModal<TFrm_GS>([&](TFrm_GS *gs) {
        QCOMPARE(gs->windowTitle(), u"取消挂失"_s);
        // A wrong password keeps the window open and clears the box for another try.
        child<QLineEdit>(gs, u"Edit_PassWord"_s)->setText(u"12"_s);
        child<QPushButton>(gs, u"Btn_OK"_s)->click();
        QVERIFY(gs->isVisible());
        QVERIFY(child<QLineEdit>(gs, u"Edit_PassWord"_s)->text().isEmpty());
        child<QLineEdit>(gs, u"Edit_PassWord"_s)->setText(u"123"_s);
        child<QPushButton>(gs, u"Btn_OK"_s)->click();
    });
    QVERIFY(Actions::trigger(Cmd::Card_CancalGS));
    QCOMPARE(sp.texts(), QStringList{u"旧密码错误,请重新输入!"_s});
    // Once the loss is cancelled, the card is usable again.
    QCOMPARE(tdb.scalar(u"select state from T_Card where UserID = ?"_s, {id}).toString(), u"可用"_s);
}

void TestTransactions::passwordWindows_data()
{
    QTest::addColumn<int>("window"); // 0 card password, 1 member password, 2 loss report
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    // Row outcomes: the card-password window takes only the card's own password and is
    // case-sensitive; the member-password window also takes the Admin password; the loss window
    // takes only the card's.
    const QString wrongCard = u"旧密码错误,请重新输入!"_s;
    QTest::newRow("card pass: card password") << 0 << u"123"_s << true << QString();
    QTest::newRow("card pass: Admin password") << 0 << u"boss"_s << false << wrongCard;
    QTest::newRow("card pass: case counts") << 0 << u"abc"_s << false << wrongCard;
    QTest::newRow("store card: card password") << 1 << u"123"_s << true << QString();
    QTest::newRow("store card: Admin password") << 1 << u"boss"_s << true << QString();
    QTest::newRow("store card: wrong") << 1 << u"124"_s << false << u"密码错误，请重新输入!"_s;
    QTest::newRow("loss: card password") << 2 << u"123"_s << true << QString();
    QTest::newRow("loss: Admin password") << 2 << u"boss"_s << false << wrongCard;
}

void TestTransactions::passwordWindows()
{
    QFETCH(int, window);
    QFETCH(QString, entry);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    ScriptedPrompt sp;
    // Admin's password becomes boss, different from the card's 123, so the rows can tell which
    // password was accepted.
    tdb.exec(u"update Admin set Password = 'boss' where UserName = 'Admin'"_s);
    const qint64 id = addMember(u"S008"_s, u"储值卡"_s, u"10"_s, u"123"_s);
    // A second member whose password is ABC; the case row types abc for S008 and is refused.
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, Password) values ('S009', 'x', '储值卡', 'ABC')"_s);
    select(u"S008"_s);
    std::unique_ptr<QDialog> dlg;
    QString edit;
    QString ok;
    if (window == 0) {
        auto *w = new TFrm_CardPass(main.get());
        w->ForConsumption = 0;
        dlg.reset(w);
        edit = u"Edit_Pass"_s;
        ok = u"Btn_ok"_s;
    } else if (window == 1) {
        auto *w = new TFrm_StoreCard(main.get());
        w->PasswordPurpose = 9; // nothing to open
        dlg.reset(w);
        edit = u"Edit_Pass"_s;
        ok = u"Btn_OK"_s;
    } else {
        dlg.reset(new TFrm_GS(main.get()));
        edit = u"Edit_PassWord"_s;
        ok = u"Btn_OK"_s;
    }
    // Shown, not exec'd: the click runs synchronously and the result is read straight after.
    dlg->show();
    child<QLineEdit>(dlg.get(), edit)->setText(entry);
    child<QPushButton>(dlg.get(), ok)->click();
    // accept and reject set the result; a refusal that keeps the window open leaves it at its
    // initial 0, which equals Rejected.
    QCOMPARE(dlg->result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(sp.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // The state changes only when the loss window accepts; every other row leaves the card usable.
    QCOMPARE(tdb.scalar(u"select state from T_Card where UserID = ?"_s, {id}).toString(),
             window == 2 && accepted ? u"不可用"_s : u"可用"_s);
    // A refused loss report clears the password box, as in the cancel case above.
    if (window == 2 && !accepted)
        QVERIFY(child<QLineEdit>(dlg.get(), edit)->text().isEmpty());
}

void TestTransactions::addCashAsksCardPassword()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"S010"_s, u"储值卡"_s, u"100"_s);
    select(u"S010"_s);
    bool billOpened = false;
    // Wrong password first: the window stays open with the message, then the right one opens the
    // bill window.
    whenModal<TFrm_CardPass>([&](TFrm_CardPass *p) {
        QCOMPARE(p->windowTitle(), u"输入密码"_s);
        child<QLineEdit>(p, u"Edit_Pass"_s)->setText(u"12"_s);
        child<QPushButton>(p, u"Btn_ok"_s)->click();
        QCOMPARE(sp.texts(), QStringList{u"旧密码错误,请重新输入!"_s});
        // Armed just before the OK that opens the bill window, so its one-second budget starts
        // then.
        whenModal<TFrm_AddCardCash>([&](TFrm_AddCardCash *b) {
            billOpened = true;
            QCOMPARE(b->windowTitle(), u"新增消费"_s);
            QCOMPARE(child<QLabel>(b, u"lbl_CardCode"_s)->text(), u"S010"_s);
            // The new bill is prefilled: first number of the day, the logged-in user as recorder,
            // ratio "1".
            QCOMPARE(child<QLineEdit>(b, u"Edit_Bill"_s)->text(), bills::BillCodePrefix(QDate::currentDate()) + u"-0001"_s);
            QCOMPARE(child<QLineEdit>(b, u"Edit_User"_s)->text(), u"Admin"_s);
            QCOMPARE(child<QComboBox>(b, u"Combo_Cent"_s)->currentText(), u"1"_s);
            child<QPushButton>(b, u"Btn_Exit"_s)->click();
        });
        child<QLineEdit>(p, u"Edit_Pass"_s)->setText(u"123"_s);
        child<QPushButton>(p, u"Btn_ok"_s)->click();
    });
    QVERIFY(Actions::trigger(Cmd::AddCash));
    QVERIFY(billOpened);
    // Leaving the bill with Exit stores nothing, and the balance stays at 100.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"100"_s);
}

void TestTransactions::editStoredValueCardAsksPassword()
{
    ScriptedPrompt sp;
    tdb.exec(u"update Admin set Password = 'boss' where UserName = 'Admin'"_s);
    addMember(u"S011"_s, u"储值卡"_s, u"100"_s, u"777"_s);
    select(u"S011"_s);
    bool editorOpened = false;
    whenModal<TFrm_StoreCard>([&](TFrm_StoreCard *p) {
        QCOMPARE(p->windowTitle(), u"验证会员密码"_s);
        QCOMPARE(child<QLabel>(p, u"lbl_CardCode"_s)->text(), u"S011"_s);
        // Armed before the OK so the member editor is found as soon as the password is accepted.
        whenModal<TFrm_AddCard>([&](TFrm_AddCard *) { editorOpened = true; });
        // The Admin password opens the member-password window even though the card's own is 777.
        child<QLineEdit>(p, u"Edit_Pass"_s)->setText(u"boss"_s);
        child<QPushButton>(p, u"Btn_OK"_s)->click();
    });
    QVERIFY(Actions::trigger(Cmd::EditCard));
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    QVERIFY(editorOpened);
}

void TestTransactions::cardChangeCarriesNumber()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"OLD1"_s, u"储值卡"_s, u"100"_s);
    select(u"OLD1"_s);
    checkout({{u"G02"_s, 1}});
    // An exchange and a top-up row under the old code, so each table that carries the card code
    // has a row to move.
    tdb.exec(u"insert into T_DHRecord (UserID, CardCode, DHCent, DHDate) values (?, 'OLD1', 1, ?)"_s,
             {id, QDate::currentDate()});
    tdb.exec(u"insert into T_Money (CardCode, xfmoney, xfdate) values ('OLD1', 100, ?)"_s, {QDate::currentDate()});
    select(u"OLD1"_s);
    whenModal<TFrm_HuanCard>([&](TFrm_HuanCard *h) {
        QCOMPARE(h->windowTitle(), u"会员换卡"_s);
        QCOMPARE(child<QLabel>(h, u"lbl_CardCode"_s)->text(), u"OLD1"_s);
        QCOMPARE(child<QLabel>(h, u"lbl_Count"_s)->text(), u"1"_s);
        // The blanks around the new number are trimmed when it is stored, since the checks look
        // for NEW1.
        child<QLineEdit>(h, u"Edit_NewCard"_s)->setText(u" NEW1 "_s);
        child<QLineEdit>(h, u"Edit_OldPass"_s)->setText(u"123"_s);
        child<QLineEdit>(h, u"Edit_Pass"_s)->setText(u"999"_s);
        child<QLineEdit>(h, u"Edit_NewPass"_s)->setText(u"999"_s);
        child<QPushButton>(h, u"Btn_ok"_s)->click();
    });
    QVERIFY(Actions::trigger(Cmd::HuanCard));
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    // For each table: no row left under OLD1 and at least one under NEW1; the table name is
    // printed if the second fails.
    for (const char *table : {"T_Card", "T_CardCash", "T_CardCashDetail", "T_DHRecord", "T_Money"}) {
        const QString t = QString::fromLatin1(table);
        QCOMPARE(count(u"select count(*) from "_s + t + u" where CardCode = 'OLD1'"_s), qint64(0));
        QVERIFY2(count(u"select count(*) from "_s + t + u" where CardCode = 'NEW1'"_s) > 0, table);
    }
    // The new password typed twice replaces 123.
    QCOMPARE(tdb.scalar(u"select Password from T_Card where UserID = ?"_s, {id}).toString(), u"999"_s);
    // The member dataset's current row shows the new number.
    QCOMPARE(tdb.data()->Qry_Card->text(u"CardCode"_s), u"NEW1"_s);
}

void TestTransactions::cardChangeRefusals_data()
{
    QTest::addColumn<QString>("newCard");
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    // Rows: blanks only, a wrong old password, a number already in use, and a new password typed
    // differently the second time; only the taken row has a caption to check.
    QTest::newRow("empty number") << u"  "_s << u"123"_s << u"1"_s << u"1"_s << QString() << u"新会员卡号不能为空!"_s;
    QTest::newRow("wrong old password") << u"N2"_s << u"12"_s << u"1"_s << u"1"_s << QString()
                                        << u"旧密码错误,请重新输入!"_s;
    QTest::newRow("number exists") << u"taken"_s << u"123"_s << u"1"_s << u"1"_s << u"警告"_s
                                   << u"卡号TAKEN已经存在，请您换一个新会员卡号："_s;
    QTest::newRow("passwords differ") << u"N2"_s << u"123"_s << u"1"_s << u"2"_s << QString()
                                      << u"两次输入的密码不一致,请重新输入!"_s;
}

void TestTransactions::cardChangeRefusals()
{
    QFETCH(QString, newCard);
    QFETCH(QString, oldPass);
    QFETCH(QString, pass);
    QFETCH(QString, again);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    ScriptedPrompt sp;
    const qint64 id = addMember(u"OLD2"_s, u"折扣卡"_s);
    addMember(u"TAKEN"_s, u"折扣卡"_s);
    select(u"OLD2"_s);
    TFrm_HuanCard h(main.get());
    h.show();
    // TAKEN is typed first and replaced below with lower case, so the case-insensitive check is
    // what refuses it.
    child<QLineEdit>(&h, u"Edit_NewCard"_s)->setText(newCard == u"taken"_s ? u"TAKEN"_s : newCard);
    child<QLineEdit>(&h, u"Edit_OldPass"_s)->setText(oldPass);
    child<QLineEdit>(&h, u"Edit_Pass"_s)->setText(pass);
    child<QLineEdit>(&h, u"Edit_NewPass"_s)->setText(again);
    // Lower case is the same number.
    if (newCard == u"taken"_s)
        child<QLineEdit>(&h, u"Edit_NewCard"_s)->setText(u"taken"_s);
    child<QPushButton>(&h, u"Btn_ok"_s)->click();
    // A refusal leaves the result at its initial Rejected.
    QCOMPARE(h.result(), int(QDialog::Rejected));
    // For the taken row the message quotes the number as typed, here in lower case.
    QCOMPARE(sp.texts(), QStringList{QString(message).replace(u"TAKEN"_s, newCard)});
    if (!caption.isEmpty())
        QCOMPARE(sp.last().caption, caption);
    QCOMPARE(tdb.scalar(u"select CardCode from T_Card where UserID = ?"_s, {id}).toString(), u"OLD2"_s);
    // The card keeps its code and password 123 whichever check refused it.
    QCOMPARE(tdb.scalar(u"select Password from T_Card where UserID = ?"_s, {id}).toString(), u"123"_s);
    // The operation checks the number again inside its transaction.
    ops::CardChange c;
    c.userId = id;
    c.oldPassword = u"123"_s;
    c.newCardCode = u"TAKEN"_s;
    // The operation refuses a number already in use even when called directly with the right old
    // password.
    QVERIFY(!ops::ChangeCard(tdb.db(), c));
    QCOMPARE(tdb.scalar(u"select CardCode from T_Card where UserID = ?"_s, {id}).toString(), u"OLD2"_s);
}

// ---- goods picker ----

void TestTransactions::pickerFilters()
{
    ScriptedPrompt sp;
    // Discount 0.85 and password "1", so picked lines should carry 0.85.
    addMember(u"D004"_s, u"折扣卡"_s, u"0"_s, u"1"_s, 0.85);
    select(u"D004"_s);
    TFrm_AddCardCash bill(main.get());
    bill.FormShow();
    // The picker is built directly on the bill's detail dataset, bill number, discount text and
    // card code, without the bill's add-line command.
    TFrm_SelectGoods::Target t{tdb.data()->Qry_CashDetail, bill.billCode(), bill.discountText(), u"D004"_s};
    TFrm_SelectGoods p(t, &bill);
    p.FormShow();
    QCOMPARE(p.windowTitle(), u"选择商品"_s);
    DataSet *goods = tdb.data()->Qry_SelectGoods;
    // All three seeded goods are listed before any filter is typed.
    QCOMPARE(goods->rowCount(), 3);
    auto type = [&](const QString &box, const QString &text) {
        auto *e = child<QLineEdit>(&p, box);
        e->setText(text);
        emit e->textEdited(text);
    };
    type(u"Edit_Code"_s, u"g0"_s);
    // g0 matches G01 and G02 regardless of case, but not H01.
    QCOMPARE(goods->rowCount(), 2);
    type(u"Edit_Bar"_s, u"6902"_s);
    // Filters combine: with code g0 and bar 6902, only G02 remains.
    QCOMPARE(goods->rowCount(), 1);
    QCOMPARE(goods->text(u"GoodsCode"_s), u"G02"_s);
    // %, _ and quotes are plain characters.
    type(u"Edit_Name"_s, u"%'_"_s);
    QCOMPARE(goods->rowCount(), 0);
    // OK with an empty list adds nothing and asks for a goods item instead.
    child<QPushButton>(&p, u"Btn_OK"_s)->click();
    QCOMPARE(sp.texts(), QStringList{u"请先新增一件商品，或者选择一件商品！"_s});
    QCOMPARE(tdb.data()->Qry_CashDetail->rowCount(), 0);
    type(u"Edit_Code"_s, QString());
    type(u"Edit_Name"_s, QString());
    type(u"Edit_Bar"_s, QString());
    // Clearing every box brings back all three goods.
    QCOMPARE(goods->rowCount(), 3);

    // A pick: a line with quantity 0 and the member's discount; the goods leaves the list.
    QVERIFY(goods->locate(u"GoodsCode"_s, u"H01"_s));
    child<QPushButton>(&p, u"Btn_OK"_s)->click();
    DataSet *lines = tdb.data()->Qry_CashDetail;
    QCOMPARE(lines->rowCount(), 1);
    QCOMPARE(lines->text(u"GoodsCode"_s), u"H01"_s);
    QCOMPARE(lines->value(u"Number"_s).toDouble(), 0.0);
    QCOMPARE(lines->value(u"Discount"_s).toDouble(), 0.85);
    QCOMPARE(lines->value(u"Price"_s).toDouble(), 12.5);
    QCOMPARE(lines->text(u"BillCode"_s), bill.billCode());
    QCOMPARE(lines->text(u"CardCode"_s), u"D004"_s);
    QCOMPARE(lines->value(u"Cmoney"_s).toDouble(), 0.0);
    // The picked goods leaves the list, which now holds only the two others.
    QCOMPARE(goods->rowCount(), 2);
    QCOMPARE(goods->find(u"GoodsCode"_s, u"H01"_s), -1);
    // After Btn_new the list shows all three goods again, H01 included.
    child<QToolButton>(&p, u"Btn_new"_s)->click();
    QCOMPARE(goods->rowCount(), 3);
    // Nothing reached the catalogue or the bill lines table.
    QCOMPARE(count(u"select count(*) from T_Goods"_s), qint64(3));
    // Picking touches only the bill's dataset in memory; neither the catalogue nor the stored
    // lines change.
    QCOMPARE(count(u"select count(*) from T_CardCashDetail"_s), qint64(0));

    // A member without a discount gets lines at 1.
    TFrm_SelectGoods::Target noDiscount = t;
    noDiscount.discountText.clear();
    TFrm_SelectGoods p2(noDiscount, &bill);
    p2.FormShow();
    // OK takes the current row of the second picker's list; with an empty discount text the new
    // line gets discount 1.
    child<QPushButton>(&p2, u"Btn_OK"_s)->click();
    QCOMPARE(lines->value(u"Discount"_s).toDouble(), 1.0);
}

void TestTransactions::pickerCategoriesAndPicks()
{
    ScriptedPrompt sp;
    addMember(u"D005"_s, u"折扣卡"_s);
    select(u"D005"_s);
    TFrm_AddCardCash bill(main.get());
    bill.FormShow();
    TFrm_SelectGoods::Target t{tdb.data()->Qry_CashDetail, bill.billCode(), bill.discountText(), u"D005"_s};
    TFrm_SelectGoods p(t, &bill);
    p.FormShow();
    auto *tree = child<QTreeWidget>(&p, u"TreeView1"_s);
    // One root item holds the whole category tree.
    QVERIFY(tree->topLevelItemCount() == 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), u"商品分类"_s);
    QTreeWidgetItem *services = nullptr;
    // The root's child with code 02 is the category whose goods include G01 under 0201 and G02
    // under 02.
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        if (CategoryCode(tree->topLevelItem(0)->child(i)) == u"02"_s)
            services = tree->topLevelItem(0)->child(i);
    QVERIFY(services);
    tree->setCurrentItem(services);
    // The handler is called directly, as a double-click on the current item would call it.
    p.TreeView1DblClick();
    DataSet *goods = tdb.data()->Qry_SelectGoods;
    // A category shows the goods of its sub-categories too, in catalogue order.
    QCOMPARE(goods->rowCount(), 2);
    // G01 comes first in catalogue order, ahead of G02.
    QCOMPARE(goods->text(0, goods->fieldIndex(u"GoodsCode"_s)), u"G01"_s);
    QCOMPARE(child<QStatusBar>(&p, u"StatusBar1"_s)->currentMessage(), u"当前共有 2 条记录"_s);
    tree->setCurrentItem(tree->topLevelItem(0));
    // The root lists every goods item, three in all.
    p.TreeView1DblClick();
    QCOMPARE(goods->rowCount(), 3);
    QCOMPARE(child<QStatusBar>(&p, u"StatusBar1"_s)->currentMessage(), u"当前共有 3 条记录"_s);
    QVERIFY(sp.messages.isEmpty());
}

void TestTransactions::printNewBillShowsZero()
{
    ScriptedPrompt sp;
    loadTemplates();
    addMember(u"D006"_s, u"折扣卡"_s);
    select(u"D006"_s);
    auto bill = newBill({{u"G01"_s, 1}});
    bool previewed = false;
    // The hook runs when the preview opens, so the test sees that the print reached it without a
    // window being left on screen.
    ReportPreview::setTestHook([&](ReportPreview *) { previewed = true; });
    child<QPushButton>(bill.get(), u"Btn_Print"_s)->click();
    // Reset straight after the click so no later test sees this hook.
    ReportPreview::setTestHook({});
    QVERIFY(previewed);
    // No line is stored before checkout: the receipt's total reads zero in capitals.
    QCOMPARE(printed(u"frx_yiyong"_s, u"Memo_BigMoney"_s), u"零元零角零分"_s);
}

void TestTransactions::loadTemplates()
{
    // Templates are copied under the test's home, the place loadReports reads them from.
    QDir().mkpath(tdb.home() + u"/Reports"_s);
    // QFile::copy does not overwrite an existing file, so a template already in place is kept.
    for (const auto &f : TFrm_Data::reportFiles())
        QFile::copy(TestDb::resourcesDir() + u'/' + f.file, tdb.home() + u'/' + f.file);
    tdb.data()->loadReports();
}

QString TestTransactions::printed(const QString &report, const QString &object)
{
    QString text;
    // The report is prepared anew on each call and every item of every page is scanned; names
    // match regardless of case, the last match wins, and no match gives an empty string.
    for (const LayoutPage &page : tdb.data()->report(report)->prepare())
        for (const LayoutItem &item : page.items)
            if (item.objectName.compare(object, Qt::CaseInsensitive) == 0)
                text = item.text;
    return text;
}

void TestTransactions::storeTimeWritten()
{
    ScriptedPrompt sp;
    // A second of slack on either side of the run allows for clock granularity in the stored time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    addMember(u"D007"_s, u"折扣卡"_s);
    select(u"D007"_s);
    checkout({{u"G01"_s, 1}});
    const QDateTime stored = fmt::toDateTime(tdb.scalar(u"select StoreTime from T_CardCash"_s));
    // The bill's store time falls within the run, give or take a second.
    QVERIFY2(stored >= before && stored <= QDateTime::currentDateTime().addSecs(1), qPrintable(stored.toString()));

    // The member editor's opening top-up carries it too.
    members::NewMember m;
    m.columns = {{u"CardCode"_s, u"S020"_s}, {u"MemName"_s, u"x"_s}, {u"NewCard"_s, u"储值卡"_s}};
    m.openingAmount = Money::fromString(u"50"_s);
    m.recorder = u"Admin"_s;
    qint64 id = 0;
    // A member with an opening top-up of 50, added through the member operation, not the windows.
    QVERIFY(members::AddMember(tdb.db(), m, &id));
    const QDateTime topUp = fmt::toDateTime(tdb.scalar(u"select StoreTime from T_Money where CardCode = 'S020'"_s));
    QVERIFY2(topUp >= before && topUp <= QDateTime::currentDateTime().addSecs(1), qPrintable(topUp.toString()));
}

void TestTransactions::upgradeAddsStoreTime()
{
    // A database of the version before the stored time: the upgrade adds the columns, rows kept.
    Database &db = tdb.db();
    // The row exists before the columns are dropped, so the upgrade must keep it.
    tdb.exec(u"insert into T_Money (CardCode, xfmoney) values ('A1', 5)"_s);
    tdb.exec(u"alter table T_CardCash drop column StoreTime"_s);
    tdb.exec(u"alter table T_Money drop column StoreTime"_s);
    // Marking the database as version 1 makes the upgrade apply every step after it.
    tdb.exec(u"update T_SchemaVersion set Version = 1"_s);
    QString error;
    QVERIFY2(schema::upgrade(db, &error), qPrintable(error));
    QCOMPARE(tdb.scalar(u"select Version from T_SchemaVersion"_s).toInt(), schema::currentVersion());
    // The old row survives with a null store time: the added column is not backfilled.
    QCOMPARE(count(u"select count(*) from T_Money where StoreTime is null"_s), qint64(1));
    // The added column accepts a timestamp on a new bill row.
    QVERIFY(tdb.exec(u"insert into T_CardCash (BillCode, StoreTime) values ('B', ?)"_s, {QDateTime::currentDateTime()}));
}

// ---- renewal ----

void TestTransactions::renewal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("receiptLine"); // what the receipt prints as the balance or uses left
    // Worked rows: 20 + 100 = 120, printed as 120.00; a count card's 100 buys 10 uses, so 5 + 10 =
    // 15.
    QTest::newRow("stored 20 + 100, printed") << u"储值卡"_s << u"20"_s << u"100"_s << true << u"120"_s << u"120.00"_s;
    QTest::newRow("upgrade, no receipt") << u"升级卡"_s << u"20"_s << u"100"_s << false << u"120"_s << QString();
    QTest::newRow("count 100 buys 10 uses") << u"计次卡"_s << u"5"_s << u"100"_s << true << u"15"_s << u"15"_s;
}

void TestTransactions::renewal()
{
    QFETCH(QString, kind);
    QFETCH(QString, opening);
    QFETCH(QString, amount);
    QFETCH(bool, print);
    QFETCH(QString, after);
    QFETCH(QString, receiptLine);
    ScriptedPrompt sp;
    loadTemplates();
    const bool countCard = kind == u"计次卡"_s;
    // A discount of 0.9 and a level are set so the check can show a renewal leaves the level as it
    // was.
    const qint64 id = addMember(u"X001"_s, kind, opening, u"123"_s, 0.9, u"二星级"_s);
    select(u"X001"_s);
    // The answer to the receipt question decides whether the preview opens.
    sp.answer(print ? QMessageBox::Yes : QMessageBox::No);
    bool previewed = false;
    ReportPreview::setTestHook([&](ReportPreview *) { previewed = true; });
    // The guard resets the preview hook however the test leaves, including on a failed check.
    auto resetHook = qScopeGuard([] { ReportPreview::setTestHook({}); });
    bool shown = false;
    whenModal<TFrm_XF>([&](TFrm_XF *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), u"会员续费"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_CardCode"_s)->text(), u"X001"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_cashmomey"_s)->text(), opening);
        // A count card labels its balance and total as uses; other cards label them as money, and
        // only a count card shows lbl_term.
        QCOMPARE(child<QLabel>(w, u"Label4"_s)->text(), countCard ? u"剩余次数:"_s : u"卡中金额:"_s);
        QCOMPARE(child<QLabel>(w, u"Label6"_s)->text(), countCard ? u"累计次数:"_s : u"累计消费:"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_term"_s)->isVisible(), countCard);
        QCOMPARE(child<QPushButton>(w, u"Btn_OK"_s)->text(), u"确定(&Y)"_s);
        QTest::keyClicks(child<QLineEdit>(w, u"Edit_xufei"_s), amount);
        child<QPushButton>(w, u"Btn_OK"_s)->click();
        // The window closes on a stored renewal.
        QVERIFY(!w->isVisible());
    });
    QVERIFY(Actions::trigger(Cmd::Card_XF));
    QVERIFY(shown);
    QCOMPARE(sp.texts(), QStringList{u"是否要打印票据！"_s});
    // The receipt question offers Yes and No only.
    QCOMPARE(sp.last().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), after);
    QCOMPARE(money(u"select xfmoney from T_Money where CardCode = 'X001'"_s), amount);
    // The top-up row records the card kind it was made on.
    QCOMPARE(tdb.scalar(u"select CardType from T_Money where CardCode = 'X001'"_s).toString(), kind);
    // The newest journal row for the card is the renewal.
    QCOMPARE(tdb.scalar(u"select Kind from T_CardLedger where UserID = ? order by ID desc"_s, {id}).toString(),
             ledger::Renewal);
    // The star level stays; the member row the windows show has the new balance.
    QCOMPARE(tdb.scalar(u"select CardLevel from T_Card where UserID = ?"_s, {id}).toString(), u"二星级"_s);
    QCOMPARE(tdb.data()->Qry_Card->money(u"Money"_s).toPlainString(), after);
    QCOMPARE(previewed, print);
    if (print) {
        // Memo_V6 prints the balance or uses after the renewal, and Memo_V5 the amount paid with
        // two decimals.
        QCOMPARE(printed(countCard ? u"frx_JCxufei"_s : u"frx_xufei"_s, u"Memo_V6"_s), receiptLine);
        QCOMPARE(printed(countCard ? u"frx_JCxufei"_s : u"frx_xufei"_s, u"Memo_V5"_s), amount + u".00"_s);
    }
}

void TestTransactions::renewalRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("amount"); // typed into the window
    QTest::addColumn<QString>("message");
    QTest::newRow("empty amount") << u"储值卡"_s << u"可用"_s << QString() << u"实交金额不得为空"_s;
    QTest::newRow("not a number") << u"储值卡"_s << u"可用"_s << u"1O0"_s << u"实交金额必须是数字!"_s;
    // Rows: an empty box, a text that is no number, 0, an amount that buys no use on a count card,
    // a discount card and a lost card.
    QTest::newRow("zero") << u"储值卡"_s << u"可用"_s << u"0"_s << ops::RenewalNotPositive;
    QTest::newRow("count card, less than a use") << u"计次卡"_s << u"可用"_s << u"9"_s << ops::CountAmountBuysNothing;
    QTest::newRow("discount card") << u"折扣卡"_s << u"可用"_s << QString() << u"折扣卡不能续费！"_s;
    QTest::newRow("lost card") << u"储值卡"_s << u"不可用"_s << QString() << u"会员卡不可用，因此不能续费！"_s;
}

void TestTransactions::renewalRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    ScriptedPrompt sp;
    // A discount card opens with no money, the others with 20.
    const qint64 id = addMember(u"X002"_s, kind, kind == u"折扣卡"_s ? u"0"_s : u"20"_s);
    tdb.exec(u"update T_Card set state = ? where UserID = ?"_s, {state, id});
    select(u"X002"_s);
    bool shown = false;
    // For a discount or lost card the command refuses before the window opens, and this poll never
    // fires.
    whenModal<TFrm_XF>([&](TFrm_XF *w) {
        shown = true;
        child<QLineEdit>(w, u"Edit_xufei"_s)->setText(amount);
        child<QPushButton>(w, u"Btn_OK"_s)->click();
        // A refused amount keeps the window open under a warning caption.
        QVERIFY(w->isVisible());
        QCOMPARE(sp.last().caption, u"警告"_s);
    });
    QVERIFY(Actions::trigger(Cmd::Card_XF));
    QCOMPARE(shown, state == u"可用"_s && kind != u"折扣卡"_s);
    QCOMPARE(sp.texts(), QStringList{message});
    // No top-up row is written on any refused row.
    QCOMPARE(count(u"select count(*) from T_Money"_s), qint64(0));
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), kind == u"折扣卡"_s ? u"0"_s : u"20"_s);
}

void TestTransactions::renewalReversal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("after");   // the card's balance or uses afterwards
    QTest::addColumn<QString>("title");   // the receipt's title
    // Worked rows: 100 − 50 = 50; a count card's 10 uses less 20 is 2 uses, leaving 8; 100.01 off
    // 100 would go below 0 and is refused; answered No leaves 100.
    QTest::newRow("stored card, confirmed") << u"储值卡"_s << u"-50"_s << true << u"50"_s << u"储值卡冲减单据"_s;
    QTest::newRow("stored card, answered No") << u"储值卡"_s << u"-50"_s << false << u"100"_s << QString();
    QTest::newRow("count card, confirmed") << u"计次卡"_s << u"-20"_s << true << u"8"_s << u"计次卡冲减单据"_s;
    QTest::newRow("below 0, refused") << u"储值卡"_s << u"-100.01"_s << true << u"100"_s << QString();
}

// An amount below 0 is never taken as a top-up: the window names it a reversal (冲减),
// asks, and the row, the journal and the receipt say 冲减 with the amount taken back.
void TestTransactions::renewalReversal()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(QString, after);
    QFETCH(QString, title);
    ScriptedPrompt sp;
    loadTemplates();
    const bool countCard = kind == u"计次卡"_s;
    const qint64 id = addMember(u"X009"_s, kind, countCard ? u"10"_s : u"100"_s);
    select(u"X009"_s);
    sp.answer(confirmed ? QMessageBox::Yes : QMessageBox::No); // the reversal
    sp.answer(QMessageBox::Yes);                                // the receipt
    QString shownCaption;
    QHash<QString, QString> receiptTexts; // object name → text, as the preview showed it
    // The hook copies each object's text from the preview's pages, so the receipt printed for this
    // reversal can be read after it closes.
    ReportPreview::setTestHook([&](ReportPreview *p) {
        for (const LayoutPage &page : p->pages())
            for (const LayoutItem &item : page.items)
                receiptTexts.insert(item.objectName, item.text);
    });
    auto resetHook = qScopeGuard([] { ReportPreview::setTestHook({}); });
    // The title is empty exactly in the rows that store nothing.
    const bool stored = !title.isEmpty();
    whenModal<TFrm_XF>([&](TFrm_XF *w) {
        QTest::keyClicks(child<QLineEdit>(w, u"Edit_xufei"_s), typed);
        shownCaption = child<QLabel>(w, u"lbl_NewMoney"_s)->text();
        child<QPushButton>(w, u"Btn_OK"_s)->click();
        // The window closes only when the reversal is stored.
        QCOMPARE(w->isVisible(), !stored);
    });
    QVERIFY(Actions::trigger(Cmd::Card_XF));
    QCOMPARE(shownCaption, u"冲减金额："_s);
    QVERIFY(!sp.messages.isEmpty());
    const Prompt::Message question = sp.messages.first();
    QCOMPARE(question.caption, u"冲减"_s);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so Enter on the question takes nothing back.
    QCOMPARE(question.defaultButton, QMessageBox::No); // Enter takes nothing back
    // The amount taken back is the typed text without its minus sign, with two decimals: "-50"
    // becomes "50.00".
    const QString back = Money::fromString(typed.mid(1)).toString(2);
    // A count card's question names uses and money: 20 is 2 uses, 20.00 yuan.
    QVERIFY2(question.text.contains(countCard ? u"2次（20.00元）"_s : back + u"元"_s), qPrintable(question.text));
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), after);
    // Refused or answered No: nothing written, and the test ends here.
    if (!stored) {
        QCOMPARE(count(u"select count(*) from T_Money"_s), qint64(0));
        return;
    }
    // The top-up row stores the amount as typed, negative.
    QCOMPARE(money(u"select xfmoney from T_Money where CardCode = 'X009'"_s), typed);
    QCOMPARE(tdb.scalar(u"select Kind from T_CardLedger where UserID = ? order by ID desc"_s, {id}).toString(),
             ledger::Reversal);
    QCOMPARE(receiptTexts.value(u"Memo_Title"_s), title);
    QCOMPARE(receiptTexts.value(u"Memo_L5"_s), u"冲减金额:"_s);
    // The receipt shows the reversal's title and label and the amount taken back.
    QCOMPARE(receiptTexts.value(u"Memo_V5"_s), back);
    // The next top-up's receipt is a top-up's again.
    QCOMPARE(printed(countCard ? u"frx_JCxufei"_s : u"frx_xufei"_s, u"Memo_L5"_s), u"充值金额:"_s);
}

// A count card's amount that leaves money over: the window says what it buys as it
// is typed, and asks before saving; "否" stores nothing.
void TestTransactions::countCardRenewalLeftOver()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"X010"_s, u"计次卡"_s, u"3"_s);
    select(u"X010"_s);
    // First answered No, which stores nothing; then Yes, which stores the uses.
    for (const bool yes : {false, true}) {
        sp.clear();
        sp.answer(yes ? QMessageBox::Yes : QMessageBox::No);
        sp.answer(QMessageBox::No); // no receipt
        QString term;
        whenModal<TFrm_XF>([&](TFrm_XF *w) {
            QTest::keyClicks(child<QLineEdit>(w, u"Edit_xufei"_s), u"95"_s);
            term = child<QLabel>(w, u"lbl_term"_s)->text();
            child<QPushButton>(w, u"Btn_OK"_s)->click();
            QCOMPARE(w->isVisible(), !yes);
        });
        QVERIFY(Actions::trigger(Cmd::Card_XF));
        // 95 at 10 a use buys 9 uses and leaves 5.00 that cannot be converted.
        QCOMPARE(term, u"（可消费9次，余5.00元不能折算）"_s);
        QVERIFY(!sp.messages.isEmpty());
        QCOMPARE(sp.messages.first().text, members::countCardLeftOverQuestion(Money::fromString(u"95"_s)));
        // 3 + 9 = 12 once confirmed; 3 while answered No.
        QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), yes ? u"12"_s : u"3"_s);
        // Only the confirmed pass writes a top-up row.
        QCOMPARE(count(u"select count(*) from T_Money"_s), qint64(yes ? 1 : 0));
    }
}

void TestTransactions::billWindowOpensRenewal()
{
    ScriptedPrompt sp;
    addMember(u"X003"_s, u"储值卡"_s, u"20"_s);
    select(u"X003"_s);
    // A bill with no lines is enough to reach its renewal button.
    auto bill = newBill({});
    auto *button = child<QPushButton>(bill.get(), u"Button1"_s);
    // The button's text is read from the renewal command itself, so the two stay the same.
    QCOMPARE(button->text(), Actions::find(Cmd::Card_XF)->text());
    bool shown = false;
    whenModal<TFrm_XF>([&](TFrm_XF *w) {
        shown = true;
        QCOMPARE(child<QLabel>(w, u"lbl_CardCode"_s)->text(), u"X003"_s);
    });
    button->click();
    QVERIFY(shown);
}

// ---- count-card use ----

void TestTransactions::countCardUse()
{
    ScriptedPrompt sp;
    const qint64 id = addMember(u"T001"_s, u"计次卡"_s, u"5"_s);
    // A fourth ratio, 2, beside the three the database starts with.
    tdb.exec(u"insert into Dict_CashPercent (CashPercent) values (2)"_s);
    const QString prefix = bills::BillCodePrefix(QDate::currentDate());
    // A money bill of the day took number 1 elsewhere: the use gets the next one.
    addMember(u"D100"_s, u"折扣卡"_s);
    select(u"D100"_s);
    checkout({{u"G01"_s, 1}});
    select(u"T001"_s);
    bool shown = false;
    whenModal<TFrm_CountTime>([&](TFrm_CountTime *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), u"计次卡消费"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_CardCode"_s)->text(), u"T001"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_MemName"_s)->text(), u"会员T001"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_time"_s)->text(), u"5"_s);
        QCOMPARE(child<QLabel>(w, u"lbl_CashTime"_s)->text(), u"0"_s);
        // The money bill stored above holds -0001, so the use gets -0002.
        QCOMPARE(child<QLineEdit>(w, u"Edit_Bill"_s)->text(), prefix + u"-0002"_s);
        QCOMPARE(child<QLineEdit>(w, u"Edit_time"_s)->text(), u"1"_s);
        QCOMPARE(child<QLineEdit>(w, u"Edit_User"_s)->text(), u"Admin"_s);
        auto *ratio = child<QComboBox>(w, u"Combo_Cent"_s);
        // Three ratios the database starts with, plus the 2 inserted above.
        QCOMPARE(ratio->count(), 4);
        QCOMPARE(ratio->currentText(), u"1"_s);
        ratio->setCurrentText(u"2"_s);
        child<QLineEdit>(w, u"Edit_Remark"_s)->setText(u"剪发"_s);
        child<QPushButton>(w, u"Btn_OK"_s)->click();
        QVERIFY(!w->isVisible());
    });
    QVERIFY(Actions::trigger(Cmd::AddCash));
    QVERIFY(shown);
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    const QString code = prefix + u"-0002"_s;
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select CashMoney, Time, Percent, Money, Remark, UserID from T_CardCash where BillCode = ?"_s,
                           SqlArgs{code}));
    QVERIFY(q.next());
    // For a use bill CashMoney holds the uses charged, 1.
    QCOMPARE(money(u"select CashMoney from T_CardCash where BillCode = ?"_s, {code}), u"1"_s);
    QCOMPARE(q.value(1).toDouble(), 1.0);
    QCOMPARE(q.value(2).toDouble(), 2.0);
    QCOMPARE(q.value(3).toDouble(), 4.0); // 单后余额: uses left after the bill
    QCOMPARE(q.value(4).toString(), u"剪发"_s);
    QCOMPARE(q.value(5).toLongLong(), id);
    q.finish();
    // The line earns 2 points under ratio 2.
    QCOMPARE(tdb.scalar(u"select Cent from T_CardCashDetail where BillCode = ?"_s, {code}).toDouble(), 2.0);
    // 5 − 1 = 4 uses left on the card, matching the bill's balance after.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), u"4"_s);
    // StartCent 5 + 2 points.
    QCOMPARE(tdb.scalar(u"select Cent from T_Card where UserID = ?"_s, {id}).toDouble(), 7.0);
    QCOMPARE(tdb.data()->Qry_Card->money(u"Money"_s).toPlainString(), u"4"_s);
}

void TestTransactions::countCardRefusals_data()
{
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("uses");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::newRow("0 uses") << u"5"_s << u"0"_s << u"消费次数不得为0次"_s << u"警告"_s;
    QTest::newRow("no uses") << u"5"_s << u"  "_s << u"消费次数不得为空"_s << u"警告"_s;
    QTest::newRow("1.5 uses") << u"5"_s << u"1.5"_s << u"消费次数必须是大于0的整数!"_s << u"警告"_s;
    QTest::newRow("-1 uses") << u"5"_s << u"-1"_s << u"消费次数必须是大于0的整数!"_s << u"警告"_s;
    QTest::newRow("owes 2") << u"-2"_s << u"1"_s << u"尊敬的会员您好,您的计次卡已经欠[-2]次了，请及时续费！"_s
                            << u"警告"_s;
    QTest::newRow("none left") << u"0"_s << u"1"_s << u"对不起，尊敬的会员，您的计次卡已经不能消费了，请及时续费！"_s
                               << QString();
    QTest::newRow("10 of 9 left") << u"9"_s << u"10"_s << u"次数不足，卡中只剩 9 次！"_s << u"警告"_s;
}

void TestTransactions::countCardRefusals()
{
    QFETCH(QString, remaining);
    QFETCH(QString, uses);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    ScriptedPrompt sp;
    const qint64 id = addMember(u"T002"_s, u"计次卡"_s, u"5"_s);
    // Uses used up, or owed as an earlier rule let a card go below 0 (journalled as it was then).
    const qint64 left = remaining.toLongLong();
    // Uses 0 to 4 are reached by spending through the operation; more than 5 by adding uses; below
    // 0 by writing the balance directly with a matching journal row so cleanup's check holds.
    if (left >= 0 && left < 5) {
        ops::CountUse use;
        use.userId = id;
        use.uses = 5 - left;
        use.pointsText = u"1"_s;
        QVERIFY(ops::StoreCountUse(tdb.db(), use));
    } else if (left > 5) {
        QVERIFY(account::addUses(tdb.db(), id, left - 5, u"Admin"_s));
    } else if (left < 0) {
        // For −2 the change is −7, from 5 to −2, and the journal row records −2 as the balance
        // after.
        const Money change = Money::fromUnits((left - 5) * 10000);
        QVERIFY(tdb.exec(u"update T_Card set Money = Money + ? where UserID = ?"_s, {tdb.db().money(change), id}));
        QVERIFY(ledger::record(tdb.db(), {u"T002"_s, id, ledger::CountUse, change, Money::fromUnits(left * 10000), {}, {}}));
    }
    // Rows before the attempt, since the set-up above may already have stored a use bill.
    const qint64 rows = count(u"select count(*) from T_CardCash"_s);
    select(u"T002"_s);
    whenModal<TFrm_CountTime>([&](TFrm_CountTime *w) {
        child<QLineEdit>(w, u"Edit_time"_s)->setText(uses);
        child<QPushButton>(w, u"Btn_OK"_s)->click();
        // The refused window stays open; whenModal then rejects it.
        QVERIFY(w->isVisible());
    });
    QVERIFY(Actions::trigger(Cmd::AddCash));
    QCOMPARE(sp.texts(), QStringList{message});
    if (!caption.isEmpty())
        QCOMPARE(sp.last().caption, caption);
    QCOMPARE(count(u"select count(*) from T_CardCash"_s), rows);
    // The balance or debt set up above is untouched.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {id}), remaining);
}

// ---- points ratios ----

void TestTransactions::ratioDialogFollowsRights_data()
{
    QTest::addColumn<bool>("right4");
    QTest::addColumn<bool>("right5");
    QTest::addColumn<bool>("right6");
    QTest::newRow("all") << true << true << true;
    QTest::newRow("no add, no delete") << false << true << false;
    QTest::newRow("none") << false << false << false;
}

void TestTransactions::ratioDialogFollowsRights()
{
    QFETCH(bool, right4);
    QFETCH(bool, right5);
    QFETCH(bool, right6);
    ScriptedPrompt sp;
    Session &s = Session::instance();
    // Rights 4, 5 and 6 govern the first three buttons compared below.
    s.setRight(4, right4);
    s.setRight(5, right5);
    s.setRight(6, right6);
    auto states = [](TFrm_CashPercent *w) {
        QList<bool> on;
        for (const char *name : {"ToolButton1", "ToolButton5", "ToolButton3", "ToolButton2", "ToolButton8"})
            on << w->findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled();
        return on;
    };
    // While browsing, ToolButton1, 5 and 3 follow rights 4, 5 and 6, and ToolButton2 and 8 are
    // off; while editing only ToolButton2 and 8 are on.
    const QList<bool> browsing{right4, right5, right6, false, false};
    bool shown = false;
    whenModal<TFrm_CashPercent>([&](TFrm_CashPercent *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), u"消费积分兑换比例"_s);
        QCOMPARE(states(w), browsing); // from the moment it opens
        w->EditCentExecute();
        QCOMPARE(states(w), (QList<bool>{false, false, false, true, true}));
        // The shared cancel command returns the window to browsing.
        QVERIFY(Actions::trigger(Cmd::CancelCent));
        QCOMPARE(states(w), browsing);
    });
    QVERIFY(Actions::trigger(Cmd::M_CashPercent));
    QVERIFY(shown);
}

void TestTransactions::ratioDialogSaves()
{
    ScriptedPrompt sp;
    bool shown = false;
    whenModal<TFrm_CashPercent>([&](TFrm_CashPercent *w) {
        shown = true;
        auto *box = child<QLineEdit>(w, u"Edit_Num"_s);
        auto *save = child<QToolButton>(w, u"ToolButton2"_s);
        DataSet *ds = tdb.data()->Qry_Other;
        // The three ratios the database starts with.
        QCOMPARE(ds->rowCount(), 3);
        QVERIFY(box->text().isEmpty());
        child<QToolButton>(w, u"ToolButton1"_s)->click();
        // ToolButton1 puts the window in add mode, AddMode 1.
        QCOMPARE(w->AddMode, 1);
        // Empty, not a number, 0 and negative: refused, still editing.
        const QList<QPair<QString, QString>> bad = {{QString(), u"请输入一个数字!"_s},
                                                   {u"十"_s, u"请输入一个大于0的数字!"_s},
                                                   {u"0"_s, u"请输入一个大于0的数字!"_s},
                                                   {u"-5"_s, u"请输入一个大于0的数字!"_s}};
        for (const auto &[text, message] : bad) {
            sp.clear();
            box->setText(text);
            save->click();
            QCOMPARE(sp.texts(), QStringList{message});
            // Each refusal is shown with a question icon, and the window stays in editing.
            QCOMPARE(sp.last().icon, Prompt::Icon::Question);
            QVERIFY(save->isEnabled());
        }
        // No refused value reached the table.
        QCOMPARE(count(u"select count(*) from Dict_CashPercent"_s), qint64(3));
        box->setText(u"2.5"_s);
        save->click();
        // A saved value returns the window to browsing, with save off, and adds the new row as
        // current.
        QVERIFY(!save->isEnabled());
        QCOMPARE(ds->rowCount(), 4);
        QCOMPARE(ds->number(u"CashPercent"_s), 2.5);
        // Edit copies the current ratio and saves it in place.
        child<QToolButton>(w, u"ToolButton5"_s)->click();
        QCOMPARE(box->text(), u"2.5"_s);
        box->setText(u"4"_s);
        save->click();
        // Edit saves in place: one row at 4, still four rows in all.
        QCOMPARE(count(u"select count(*) from Dict_CashPercent where CashPercent = 4"_s), qint64(1));
        QCOMPARE(count(u"select count(*) from Dict_CashPercent"_s), qint64(4));
        // Delete asks first; No keeps it.
        sp.clear();
        sp.answer(QMessageBox::No);
        child<QToolButton>(w, u"ToolButton3"_s)->click();
        QCOMPARE(sp.texts(), QStringList{u"您要删除这条兑换积分信息吗!\n这个积分比例将被删除，不能恢复。"_s});
        QCOMPARE(count(u"select count(*) from Dict_CashPercent"_s), qint64(4));
        sp.answer(QMessageBox::Yes);
        child<QToolButton>(w, u"ToolButton3"_s)->click();
        QCOMPARE(count(u"select count(*) from Dict_CashPercent where CashPercent = 4"_s), qint64(0));
    });
    QVERIFY(Actions::trigger(Cmd::M_CashPercent));
    QVERIFY(shown);
    // Closing left the shared commands browsing.
    QVERIFY(!Actions::find(Cmd::SaveCent)->isEnabled());
    QVERIFY(Actions::find(Cmd::AddCent)->isEnabled());
}

// ---- transfer ----

void TestTransactions::transfer()
{
    ScriptedPrompt sp;
    const qint64 a = addMember(u"P001"_s, u"储值卡"_s, u"100"_s);
    const qint64 b = addMember(u"P002"_s, u"升级卡"_s, u"20"_s);
    select(u"P001"_s);
    bool shown = false;
    whenModal<TFrm_StoreCard>([&](TFrm_StoreCard *p) {
        // The member-password window opens for purpose 2 before the transfer window.
        QCOMPARE(p->PasswordPurpose, 2);
        // Armed inside the password callback, just before the OK that opens the transfer window.
        whenModal<TFrm_Past>([&](TFrm_Past *w) {
            shown = true;
            QCOMPARE(w->windowTitle(), u"会员转帐"_s);
            QCOMPARE(child<QLabel>(w, u"lbl_cashmomey"_s)->text(), u"100"_s);
            QCOMPARE(child<QLabel>(w, u"lbl_Count"_s)->text(), u"0"_s);
            QCOMPARE(child<QLineEdit>(w, u"Edit_Newmoney"_s)->text(), u"0"_s);
            QVERIFY(child<QLineEdit>(w, u"Edit_NewCard"_s)->text().isEmpty());
            child<QLineEdit>(w, u"Edit_NewCard"_s)->setText(u"P002"_s);
            child<QLineEdit>(w, u"Edit_Newmoney"_s)->setText(u"30"_s);
            // No to the confirmation leaves both balances as they were and the window open.
            sp.answer(QMessageBox::No);
            child<QPushButton>(w, u"Btn_OK"_s)->click();
            QCOMPARE(sp.texts(), QStringList{u"你确定把P001卡号内的金额,转到P002卡号吗？"_s});
            QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {a}), u"100"_s);
            child<QPushButton>(w, u"Btn_OK"_s)->click();
            QVERIFY(!w->isVisible());
        });
        child<QLineEdit>(p, u"Edit_Pass"_s)->setText(u"123"_s);
        child<QPushButton>(p, u"Btn_OK"_s)->click();
    });
    QVERIFY(Actions::trigger(Cmd::CardPast));
    QVERIFY(shown);
    // 100 − 30 = 70 and 20 + 30 = 50: a stored-value card can pay into an upgrade card.
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {a}), u"70"_s);
    QCOMPARE(money(u"select Money from T_Card where UserID = ?"_s, {b}), u"50"_s);
    // The current member row shows the sender's new balance.
    QCOMPARE(tdb.data()->Qry_Card->money(u"Money"_s).toPlainString(), u"70"_s);
}

void TestTransactions::transferCommandRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("lost") << u"储值卡"_s << u"100"_s << u"不可用"_s << u"会员卡不可用，不能运行转帐操作！"_s;
    QTest::newRow("discount") << u"折扣卡"_s << u"0"_s << u"可用"_s << u"折扣卡不能转帐！"_s;
    QTest::newRow("count") << u"计次卡"_s << u"5"_s << u"可用"_s << u"计次卡不能转帐！"_s;
    QTest::newRow("balance 0") << u"储值卡"_s << u"0"_s << u"可用"_s << u"卡内金额为0，不能转账!"_s;
}

void TestTransactions::transferCommandRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, money);
    QFETCH(QString, state);
    QFETCH(QString, message);
    ScriptedPrompt sp;
    const qint64 id = addMember(u"P010"_s, kind, money);
    tdb.exec(u"update T_Card set state = ? where UserID = ?"_s, {state, id});
    select(u"P010"_s);
    bool asked = false;
    whenModal<TFrm_StoreCard>([&](TFrm_StoreCard *) { asked = true; });
    QVERIFY(Actions::trigger(Cmd::CardPast));
    // A short wait gives a password window that should not open the chance to appear and be seen
    // by the poll.
    QTest::qWait(30);
    QVERIFY(!asked); // refused before any password
    QCOMPARE(sp.texts(), QStringList{message});
}

void TestTransactions::transferWindowRefusals_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("to a discount card") << u"P021"_s << u"30"_s << u"不是同一类型的卡，不能转账!"_s;
    QTest::newRow("to a count card") << u"P022"_s << u"30"_s << u"不是同一类型的卡，不能转账!"_s;
    // A card number that does not exist gets the same message as a card of another kind.
    QTest::newRow("no such card") << u"P099"_s << u"30"_s << u"不是同一类型的卡，不能转账!"_s;
    // Blanks and lower case still name the sender's own card.
    QTest::newRow("same number with blanks") << u" p020 "_s << u"30"_s << u"两个卡号不能相同!"_s;
    // 100.01 against a balance of 100 is refused.
    QTest::newRow("more than the balance") << u"P023"_s << u"100.01"_s << u"转出金额不能大于卡中金额!"_s;
    QTest::newRow("negative") << u"P023"_s << u"-30"_s << u"转出金额必须大于0"_s;
    QTest::newRow("zero") << u"P023"_s << u"0"_s << u"转出金额必须大于0"_s;
    QTest::newRow("not a number") << u"P023"_s << u"3O"_s << u"转出金额必须是数字!"_s;
}

void TestTransactions::transferWindowRefusals()
{
    QFETCH(QString, target);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    ScriptedPrompt sp;
    addMember(u"P020"_s, u"储值卡"_s, u"100"_s);
    addMember(u"P021"_s, u"折扣卡"_s);
    addMember(u"P022"_s, u"计次卡"_s, u"5"_s);
    addMember(u"P023"_s, u"储值卡"_s, u"20"_s);
    select(u"P020"_s);
    TFrm_Past w(main.get());
    w.FormShow();
    child<QLineEdit>(&w, u"Edit_NewCard"_s)->setText(target);
    child<QLineEdit>(&w, u"Edit_Newmoney"_s)->setText(amount);
    child<QPushButton>(&w, u"Btn_OK"_s)->click();
    QCOMPARE(sp.texts(), QStringList{message});
    // 100 + 0 + 5 + 20 = 125: no money moved on any refused row.
    QCOMPARE(money(u"select sum(Money) from T_Card"_s), u"125"_s);
    // No transfer-out entry reached the journal.
    QCOMPARE(count(u"select count(*) from T_CardLedger where Kind = ?"_s, {ledger::TransferOut}), qint64(0));
}

// Creates the QApplication the widgets need and runs the slots; the moc output is included because
// the class is declared in this source file.
QTEST_MAIN(TestTransactions)
#include "tst_transactions.moc"
