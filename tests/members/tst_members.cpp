/*
 * Drives the member list, the member editor and the card-level dialog through their controls on a
 * real database, then reads the tables to see what was written. init() builds a fresh database,
 * logs in with all rights, keeps the main window's status label in status and registers named
 * QActions before calling members::installActions; tests then run commands through
 * Actions::trigger. ScriptedPrompt records each message and answers in turn, so tests compare
 * exactly what the operator was asked. addMember and addBill write straight into the tables to set
 * up state, and cleanup() undoes everything in the reverse order.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "data/Ledger.h"
#include "grid/CategoryTree.h"
#include "grid/DataGrid.h"
#include "members/MemberActions.h"
#include "ops/CardAccount.h"
#include "ops/MemberRules.h"
#include "members/U_AddCard.h"
#include "members/U_Card.h"
#include "members/U_CardType.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The member windows driven through their controls on a real database.
class TestMembers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countCardUses_data();
    void countCardUses();
    void addEachKind_data();
    void addEachKind();
    void duplicateCardNumberRefused_data();
    void duplicateCardNumberRefused();
    void codesAndNamesStoredTrimmed();
    void editorLayoutStaysPut();
    void boxesTakeWhatTheirColumnHolds();
    void numbersCheckedBeforeWriting_data();
    void numbersCheckedBeforeWriting();
    void editKeepsPointsTrue();
    void editorSaysWhenChangedMeanwhile_data();
    void editorSaysWhenChangedMeanwhile();
    void deleteCascades_data();
    void deleteCascades();
    void delCardWithoutListIsHarmless();
    void deleteNamesWhatIsLeft_data();
    void deleteNamesWhatIsLeft();
    void searchByFieldIsBound_data();
    void searchByFieldIsBound();
    void categoryFilter();
    void expiryColour_data();
    void expiryColour();
    void countCardUsesApartFromMoney();
    void countCardLeftOverAnsweredNo();
    void cardReader_data();
    void cardReader();
    void swipeTimerClearsQuietly();
    void commandKeysWorkFromTheSearchBoxes_data();
    void commandKeysWorkFromTheSearchBoxes();
    void lossReportOfDiscountCard();
    void cardLevelChecks_data();
    void cardLevelChecks();
    void cardLevelRightsAfterSave();

private:
    // Without a kind the member gets a discount card. Extra columns go into the same insert.
    qint64 addMember(const QString &code, const QString &name, const QString &kind = u"折扣卡"_s,
                     const QVariantMap &extra = {});
    // One bill header dated today plus one detail line of G01, whose price and total are both
    // amount and whose points are cent.
    void addBill(qint64 userId, const QString &code, const QString &bill, double amount, double cent);
    // Opens the member list as a child window and loads it with FormShow. Returns null if no list
    // was opened.
    TFrm_Card *openList();
    // A missing control yields null after a warning that names it, so a renamed control shows in
    // the log.
    template <class T> T *child(QWidget *w, const QString &name)
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qWarning("no control %s", qPrintable(name));
        return c;
    }
    // Reads the first column of the first row as a number, which also serves to fetch a single
    // UserID.
    qint64 count(const QString &sql, const QVariantList &args = {}) { return tdb.scalar(sql, args).toLongLong(); }

    TestDb tdb;
    // Rebuilt for every test and dropped in cleanup, so no test sees another's windows or actions.
    std::unique_ptr<QMainWindow> main;
    QLabel *status = nullptr;
};

void TestMembers::initTestCase()
{
    // The shipped schema is a resource of a static library: make sure it is linked in.
    Q_INIT_RESOURCE(db);
}

void TestMembers::init()
{
    ORVALIS_INIT_DB(tdb);
    loginWithAllRights();
    main = makeMainWindow(&status);
    Actions::clear();
    // The object names are the command names that Actions::find and Actions::trigger look up,
    // including Card_GS, to which the loss report hands other card kinds.
    for (const char *name : {"M_Card", "AddCard", "EditCard", "DelCard", "M_CardType", "AddCardType", "EditCardType",
                             "DelCardType", "SaveCardType", "CancelCardType", "AddCash", "Card_GS"}) {
        auto *a = new QAction(main.get());
        a->setObjectName(QString::fromLatin1(name));
        Actions::add(a);
    }
    members::installActions(main.get());
}

// Child windows close and the action registry is cleared before main is destroyed, since main owns
// the actions created in init().
void TestMembers::cleanup()
{
    WindowHost::closeAllChildren();
    Actions::clear();
    main.reset();
    tdb.tearDown();
}

qint64 TestMembers::addMember(const QString &code, const QString &name, const QString &kind, const QVariantMap &extra)
{
    // CardCode, MemName and NewCard are written last, so they win over the same keys in extra.
    QVariantMap cols = extra;
    cols[u"CardCode"_s] = code;
    cols[u"MemName"_s] = name;
    cols[u"NewCard"_s] = kind;
    // keys() is one fixed order, and both the column names and the values follow it, so each ?
    // lines up with its column.
    QStringList names = cols.keys();
    QStringList marks;
    QVariantList args;
    for (const QString &n : names) {
        marks << u"?"_s;
        args << cols.value(n);
    }
    tdb.exec(u"insert into T_Card ("_s + names.join(u',') + u") values ("_s + marks.join(u',') + u")"_s, args);
    // Reads the new member's UserID back by its card code.
    return count(u"select UserID from T_Card where CardCode = ?"_s, {code});
}

void TestMembers::addBill(qint64 userId, const QString &code, const QString &bill, double amount, double cent)
{
    tdb.exec(u"insert into T_CardCash (UserID, CashDate, CashMoney, BillCode, CardCode, F_User) values (?, ?, ?, ?, ?, 'Admin')"_s,
             {userId, QDate::currentDate(), amount, bill, code});
    tdb.exec(u"insert into T_CardCashDetail (GoodsCode, GoodsName, Number, CashMoney, Price, Discount, Units, Cent, BillCode, CardCode) "
             u"values ('G01', '洗发', 1, ?, ?, 1, '次', ?, ?, ?)"_s,
             {amount, amount, cent, bill, code});
}

TFrm_Card *TestMembers::openList()
{
    TFrm_Card *list = ShowChildForm<TFrm_Card>();
    if (list)
        list->FormShow();
    return list;
}

// ---- rules ----

void TestMembers::countCardUses_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("uses");
    // Ten yuan buy one use and the remainder is dropped: 95 gives 9 and 99.99 gives 9. Blanks
    // around the amount are accepted, while Chinese text is refused.
    QTest::newRow("100") << u"100"_s << true << qint64(10);
    QTest::newRow("95") << u"95"_s << true << qint64(9);
    QTest::newRow("0") << u"0"_s << true << qint64(0);
    QTest::newRow("spaces") << u" 120 "_s << true << qint64(12);
    QTest::newRow("99.99") << u"99.99"_s << true << qint64(9);
    QTest::newRow("text") << u"十元"_s << false << qint64(0);
}

void TestMembers::countCardUses()
{
    QFETCH(QString, amount);
    QFETCH(bool, ok);
    QFETCH(qint64, uses);
    // Starts at −1 so an untouched output would show, but it is compared only when the call
    // reports success.
    qint64 got = -1;
    QCOMPARE(members::CountCardUses(amount, &got), ok);
    if (ok)
        QCOMPARE(got, uses);
}

// ---- editor ----

void TestMembers::addEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("money");      // T_Card.Money afterwards
    QTest::addColumn<int>("topUps");         // T_Money rows
    QTest::addColumn<int>("journal");        // T_CardLedger rows
    QTest::addColumn<QStringList>("asked");  // what the operator was asked (answered Yes)
    const QStringList none;
    // A discount card takes no amount, so it gets no top-up and no ledger row. A stored card
    // opened with 0 gets a ledger row but no top-up. For a count card, 100 yuan is stored as Money
    // 10, meaning uses.
    QTest::newRow("discount") << 0 << u""_s << u"0"_s << 0 << 0 << none;
    QTest::newRow("stored 250") << 1 << u"250"_s << u"250"_s << 1 << 1 << none;
    QTest::newRow("stored 0") << 1 << u"0"_s << u"0"_s << 0 << 1 << none;
    QTest::newRow("count 100") << 2 << u"100"_s << u"10"_s << 1 << 1 << none;
    // 5 yuan buy no use: the operator is told before anything is saved.
    QTest::newRow("count 95") << 2 << u"95"_s << u"9"_s << 1 << 1
                              << QStringList{u"计次卡每10元1次：95.00元可折算9次，余下的5.00元不能折算成次数，"
                                             u"也不会存入卡中。\n确定按9次保存吗？"_s};
    QTest::newRow("count 0") << 2 << u"0"_s << u"0"_s << 0 << 1 << none;
    QTest::newRow("upgrade 300") << 3 << u"300"_s << u"300"_s << 1 << 1 << none;
}

void TestMembers::addEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, amount);
    QFETCH(QString, money);
    QFETCH(int, topUps);
    QFETCH(int, journal);
    QFETCH(QStringList, asked);
    ScriptedPrompt sp;
    openList();
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.FormShow();
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"张三"_s);
    child<QLineEdit>(&dlg, u"Edit_Code"_s)->setText(u"K001"_s);
    auto *kindBox = child<QComboBox>(&dlg, u"Combo_Card"_s);
    kindBox->setCurrentIndex(kind);
    QCOMPARE(child<QStackedWidget>(&dlg, u"PageControl1"_s)->currentIndex(), kind);
    // First-page controls carry no suffix, and pages 2 to 4 end in the page number: kind 1 uses
    // Edit_StartCent2 and Edit_khmoney2.
    const QString sfx = kind == 0 ? QString() : QString::number(kind + 1);
    child<QLineEdit>(&dlg, u"Edit_StartCent"_s + sfx)->setText(u"5"_s);
    if (kind > 0)
        child<QLineEdit>(&dlg, u"Edit_khmoney"_s + sfx)->setText(amount);
    // A stored card is saved only with a password typed twice alike.
    if (kind == 1) {
        child<QLineEdit>(&dlg, u"Edit_Pass2"_s)->setText(u"123"_s);
        child<QLineEdit>(&dlg, u"Edit_truepass"_s)->setText(u"123"_s);
    }
    child<QPushButton>(&dlg, u"Btn_OK"_s)->click();
    QCOMPARE(sp.texts(), asked);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select NewCard, Money, StartCent, Cent, CardLevel, BeginDate, Password, UserName, UserID "
                               u"from T_Card where CardCode = 'K001'"_s));
    QVERIFY(q.next());
    // NewCard holds the kind's text as shown in the combo.
    QCOMPARE(q.value(0).toString(), kindBox->itemText(kind));
    QCOMPARE(Money::fromVariant(q.value(1)).toPlainString(), money);
    // The 5 starting points are stored both as StartCent and as the current Cent.
    QCOMPARE(q.value(2).toDouble(), 5.0);
    QCOMPARE(q.value(3).toDouble(), 5.0);
    if (kind == 3) // the first level is taken when the operator does not pick one
        QCOMPARE(q.value(4).toString(), tdb.scalar(u"select CardType from Dict_CardType order by ID"_s).toString());
    QCOMPARE(fmt::toDate(q.value(5)), QDate::currentDate()); // a new card is issued today
    if (kind == 1)
        QCOMPARE(q.value(6).toString(), u"123"_s);
    QCOMPARE(q.value(7).toString(), u"Admin"_s);
    const qint64 id = q.value(8).toLongLong();
    // The top-up records the amount as typed. A count card opened with 95 has a T_Money row of 95
    // while its Money holds 9 uses.
    QCOMPARE(count(u"select count(*) from T_Money where CardCode = 'K001'"_s), qint64(topUps));
    if (topUps)
        QCOMPARE(Money::fromVariant(tdb.scalar(u"select xfmoney from T_Money where CardCode = 'K001'"_s)).toPlainString(),
                 amount);
    QCOMPARE(count(u"select count(*) from T_CardLedger where UserID = ?"_s, {id}), qint64(journal));
    QVERIFY(ledger::mismatches(tdb.db()).isEmpty());
    // The list shows the new member as its current row, and the count has it too.
    QCOMPARE(tdb.data()->Qry_Card->text(u"CardCode"_s), u"K001"_s);
    QCOMPARE(status->text(), u" 共有 "_s + QString::number(count(u"select count(*) from T_Card"_s)) + u" 条记录"_s);
}

// Changing the card kind keeps the fields where they are, and the level list
// drops down without growing the dialog.
void TestMembers::editorLayoutStaysPut()
{
    ScriptedPrompt sp;
    openList();
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QSize size = dlg.size();
    auto *kindBox = child<QComboBox>(&dlg, u"Combo_Card"_s);
    // Each kind has its own issue and expiry date boxes, one pair per page, named with the page
    // suffix.
    const QString issue[] = {u"DE_bksj"_s, u"DE_bksj2"_s, u"DE_bksj3"_s, u"DE_bksj4"_s};
    const QString expiry[] = {u"DE_dqsj"_s, u"DE_dqsj2"_s, u"DE_dqsj3"_s, u"DE_dqsj4"_s};
    QList<QRect> issueAt, expiryAt;
    for (int k = 0; k < 4; ++k) {
        kindBox->setCurrentIndex(k);
        QApplication::processEvents();
        // Records where each page's date boxes sit in dialog coordinates, so positions from
        // different pages can be compared.
        for (auto [name, out] : {std::pair{issue[k], &issueAt}, std::pair{expiry[k], &expiryAt}}) {
            QWidget *w = child<QWidget>(&dlg, name);
            *out << QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size());
        }
    }
    // Pages 2 to 4 must put their boxes exactly where page 1 does.
    for (int k = 1; k < 4; ++k) {
        QCOMPARE(issueAt[k], issueAt[0]);
        QCOMPARE(expiryAt[k], expiryAt[0]);
    }
    // the fields line up with the boxes above the pages
    QCOMPARE(issueAt[0].left(), child<QWidget>(&dlg, u"Edit_Code"_s)->mapTo(&dlg, QPoint(0, 0)).x());
    QCOMPARE(dlg.size(), size);

    // The level box on the upgrade page is measured before the level list drops down. Afterwards
    // neither the dialog nor the box may have moved or grown.
    kindBox->setCurrentIndex(3);
    const QRect level = QRect(child<QWidget>(&dlg, u"edit_level"_s)->mapTo(&dlg, QPoint(0, 0)),
                              child<QWidget>(&dlg, u"edit_level"_s)->size());
    dlg.ShowLevelGrid();
    QApplication::processEvents();
    QVERIFY(child<QWidget>(&dlg, u"DBGridEh1"_s)->isVisible());
    QCOMPARE(dlg.size(), size);
    QCOMPARE(QRect(child<QWidget>(&dlg, u"edit_level"_s)->mapTo(&dlg, QPoint(0, 0)),
                   child<QWidget>(&dlg, u"edit_level"_s)->size()), level);
    dlg.reject();
}

// Every box takes at most what its column holds.
void TestMembers::boxesTakeWhatTheirColumnHolds()
{
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.FormShow();
    auto *name = child<QLineEdit>(&dlg, u"Edit_Name"_s);
    // 222 characters pasted into the name box keep only its limit of 30, because QLineEdit cuts
    // text longer than maxLength.
    name->setText(QString(222, u'张'));
    QCOMPARE(name->text().size(), 30);
    QCOMPARE(child<QLineEdit>(&dlg, u"Edit_Code"_s)->maxLength(), 20);
    QCOMPARE(child<QLineEdit>(&dlg, u"Edit_Zip"_s)->maxLength(), 6);
    QCOMPARE(child<QComboBox>(&dlg, u"Combo_mz"_s)->lineEdit()->maxLength(), 30);
    QCOMPARE(child<QLineEdit>(&dlg, u"memo3"_s)->maxLength(), 20);
}

void TestMembers::duplicateCardNumberRefused_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    // Each row differs from the stored number only in letter case or surrounding blanks, and each
    // must still count as a duplicate.
    QTest::newRow("other case") << u"A01"_s << u"a01"_s;
    QTest::newRow("blanks typed") << u"A01"_s << u" A01 "_s;
    QTest::newRow("stored with a blank") << u"A01 "_s << u"a01"_s;
}

// "D0001 " and "D0001" are one card: blanks and case never make another number.
void TestMembers::duplicateCardNumberRefused()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    // Written straight to the table, so a stored number may carry a blank the editor would never
    // store.
    addMember(stored, u"甲"_s);
    ScriptedPrompt sp;
    openList();
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.FormShow();
    dlg.show();
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"乙"_s);
    child<QLineEdit>(&dlg, u"Edit_Code"_s)->setText(typed);
    // The refused save names the problem, keeps the dialog open and puts the focus back in the
    // card-number box for retyping.
    dlg.Btn_OKClick();
    QCOMPARE(sp.texts(), QStringList{u"会员卡号有重复，请您换一个会员卡号"_s});
    QCOMPARE(sp.last().caption, u"警告"_s);
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(dlg.focusWidget(), child<QLineEdit>(&dlg, u"Edit_Code"_s));
    QCOMPARE(count(u"select count(*) from T_Card"_s), qint64(1));
}

// Card number and name are written without the blanks typed around them, and
// a swiped number with blanks finds its member.
void TestMembers::codesAndNamesStoredTrimmed()
{
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.FormShow();
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u" 张三 "_s);
    child<QLineEdit>(&dlg, u"Edit_Code"_s)->setText(u" D0001 "_s);
    dlg.Btn_OKClick();
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u'|')));
    QCOMPARE(tdb.scalar(u"select CardCode from T_Card"_s).toString(), u"D0001"_s);
    QCOMPARE(tdb.scalar(u"select MemName from T_Card"_s).toString(), u"张三"_s);
    addMember(u"E0002"_s, u"李四"_s);
    // The field is chosen by its item data, compared case-insensitively, rather than by its shown
    // text.
    auto *field = child<QComboBox>(list, u"Combo_Field"_s);
    field->setCurrentIndex(field->findData(u"CardCode"_s, Qt::UserRole, Qt::MatchFixedString));
    child<QLineEdit>(list, u"Edit_key1"_s)->setText(u"D0001 "_s);
    // The trailing blank in the key is ignored, so D0001 alone is found and E0002 is not.
    list->Btn_OKClick();
    QCOMPARE(tdb.data()->Qry_Card->rowCount(), 1);
    QCOMPARE(tdb.data()->Qry_Card->text(u"CardCode"_s), u"D0001"_s);
}

void TestMembers::numbersCheckedBeforeWriting_data()
{
    QTest::addColumn<QString>("startCent");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("discount");
    // Each row has exactly one bad value, and the editor must stop at the first message. inf and
    // nan count as not numbers, while 1e308 is a number but over the range.
    QTest::newRow("points not a number") << u"abc"_s << u"100"_s << u"初始积分必须是数字!"_s << QString();
    QTest::newRow("amount not a number") << u"0"_s << u"10O"_s << u"开户金额必须是数字!"_s << QString();
    QTest::newRow("negative amount") << u"0"_s << u"-50"_s << u"开户金额不能为负数!"_s << QString();
    const QString range = u"折扣必须大于0且不大于1，例如九五折填0.95!"_s;
    QTest::newRow("discount 95") << u"0"_s << u"100"_s << range << u"95"_s;
    QTest::newRow("discount 0") << u"0"_s << u"100"_s << range << u"0"_s;
    QTest::newRow("discount negative") << u"0"_s << u"100"_s << range << u"-0.5"_s;
    QTest::newRow("discount NaN") << u"0"_s << u"100"_s << u"折扣必须是数字!"_s << u"nan"_s;
    QTest::newRow("points inf") << u"inf"_s << u"100"_s << u"初始积分必须是数字!"_s << QString();
    QTest::newRow("points 1e308") << u"1e308"_s << u"100"_s << u"初始积分超出范围(最多12位整数)!"_s << QString();
    QTest::newRow("amount 1e308") << u"0"_s << u"1e308"_s << u"开户金额超出范围!"_s << QString();
}

void TestMembers::numbersCheckedBeforeWriting()
{
    QFETCH(QString, startCent);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(QString, discount);
    ScriptedPrompt sp;
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.FormShow();
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"丙"_s);
    child<QLineEdit>(&dlg, u"Edit_Code"_s)->setText(u"C01"_s);
    // The count-card page is index 2, so its controls end in 3. The level combo's text is the
    // discount and is left empty in most rows.
    child<QComboBox>(&dlg, u"Combo_Card"_s)->setCurrentIndex(2);
    child<QComboBox>(&dlg, u"Combo_CardLevel"_s)->setEditText(discount);
    child<QLineEdit>(&dlg, u"Edit_StartCent3"_s)->setText(startCent);
    child<QLineEdit>(&dlg, u"Edit_khmoney3"_s)->setText(amount);
    dlg.Btn_OKClick();
    QCOMPARE(sp.texts(), QStringList{message});
    // Neither the member nor a top-up without its member.
    QCOMPARE(count(u"select count(*) from T_Card"_s), qint64(0));
    QCOMPARE(count(u"select count(*) from T_Money"_s), qint64(0));
}

void TestMembers::editKeepsPointsTrue()
{
    // An upgrade card with 10 starting points, 10 current points, 500 in money and a password.
    const qint64 id = addMember(u"E01"_s, u"旧名"_s, u"升级卡"_s,
                                {{u"StartCent"_s, 10}, {u"Cent"_s, 10}, {u"Password"_s, u"9"_s}, {u"Money"_s, 500}});
    // Bills worth 12 and 3 points plus an exchange that spent 4, so the member's point history
    // differs from the stored Cent.
    addBill(id, u"E01"_s, u"XF-2026-01-01-0001"_s, 120, 12);
    addBill(id, u"E01"_s, u"XF-2026-01-01-0002"_s, 30, 3);
    tdb.exec(u"insert into T_DHRecord (GoodsCode, GoodsName, DHDate, DHNum, DHCent, UserID, Cent, CardCode) "
             u"values ('D1', '毛巾', ?, 1, 4, ?, 4, 'E01')"_s, {QDate::currentDate(), id});
    ScriptedPrompt sp;
    openList();
    // AddMode 0 edits the current row of Qry_Card, hence the locate first.
    QVERIFY(tdb.data()->Qry_Card->locate(u"UserID"_s, id));
    TFrm_AddCard dlg;
    dlg.AddMode = 0;
    dlg.FormShow();
    // An upgrade card opens on the fourth page, and its card number cannot be changed.
    QCOMPARE(child<QStackedWidget>(&dlg, u"PageControl1"_s)->currentIndex(), 3);
    QVERIFY(!child<QLineEdit>(&dlg, u"Edit_Code"_s)->isEnabled());
    QCOMPARE(child<QLineEdit>(&dlg, u"Edit_khmoney4"_s)->text(), u"500"_s);
    QCOMPARE(child<QLineEdit>(&dlg, u"Edit_Pass4"_s)->text(), u"9"_s);
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"新名"_s);
    child<QLineEdit>(&dlg, u"Edit_StartCent4"_s)->setText(u"20"_s);
    child<QLineEdit>(&dlg, u"Edit_khmoney4"_s)->setText(u"99999"_s); // disabled: never written
    dlg.Btn_OKClick();
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select MemName, StartCent, Cent, CashMoney, Money from T_Card where UserID = ?"_s, SqlArgs{id}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"新名"_s);
    QCOMPARE(q.value(1).toDouble(), 20.0);
    // Cent is recounted on save: new starting points 20 + 12 + 3 from bills − 4 exchanged = 31.
    // The stored 10 is not kept. CashMoney becomes 120 + 30 = 150 from the bills.
    QCOMPARE(q.value(2).toDouble(), 20.0 + 12 + 3 - 4);
    QCOMPARE(Money::fromVariant(q.value(3)).toPlainString(), u"150"_s);
    QCOMPARE(Money::fromVariant(q.value(4)).toPlainString(), u"500"_s);
    QCOMPARE(tdb.data()->Qry_Card->text(u"MemName"_s), u"新名"_s);
}

// ---- delete ----

// Another workstation changed the same field, or deleted the member, after the
// editor read it: the save says so, writes nothing and leaves the editor open.
void TestMembers::editorSaysWhenChangedMeanwhile_data()
{
    // The change comes through a second connection after the editor has read the member, as
    // another workstation's would.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("name changed") << u"update T_Card set MemName = '别人改的' where UserID = ?"_s;
    QTest::newRow("member deleted") << u"delete from T_Card where UserID = ?"_s;
}

void TestMembers::editorSaysWhenChangedMeanwhile()
{
    QFETCH(QString, meanwhile);
    const qint64 id = addMember(u"F01"_s, u"旧名"_s);
    ScriptedPrompt sp;
    openList();
    QVERIFY(tdb.data()->Qry_Card->locate(u"UserID"_s, id));
    TFrm_AddCard dlg;
    dlg.AddMode = 0;
    dlg.FormShow();
    // Opened with the test database's settings, so its change is outside the editor's connection.
    Database other;
    QVERIFY(other.open(tdb.settings()));
    QVERIFY(other.exec(meanwhile, SqlArgs{id}));
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"新名"_s);
    dlg.Btn_OKClick();
    // Exactly one message, the dialog stays open, and the typed name is not written.
    QCOMPARE(sp.texts(), QStringList{u"记录已被其他用户删除或修改"_s});
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(count(u"select count(*) from T_Card where MemName = '新名'"_s), qint64(0));
}

void TestMembers::deleteCascades_data()
{
    QTest::addColumn<QList<int>>("selected"); // rows of the list (members in UserID order)
    QTest::addColumn<QString>("question");
    // The rows index the list ordered by UserID. One row gets the single-member question, and
    // several rows get the batch question.
    QTest::newRow("single") << QList<int>{1} << u"确定要删除这条会员记录吗！"_s;
    QTest::newRow("batch of three") << QList<int>{0, 2, 3} << u"确定要删除这批会员记录吗！"_s;
}

void TestMembers::deleteCascades()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, question);
    QList<qint64> ids;
    // Each member gets a bill with its line, a top-up and an exchange record. A deleted member
    // must take its rows from all five tables with it.
    for (int i = 0; i < 5; ++i) {
        const QString code = u"M0"_s + QString::number(i);
        const qint64 id = addMember(code, u"会员"_s + QString::number(i), u"储值卡"_s);
        ids << id;
        addBill(id, code, u"XF-2026-02-0"_s + QString::number(i), 10 + i, 1);
        tdb.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType) values (?, 'x', ?, 50, 'Admin', '储值卡')"_s,
                 {code, QDate::currentDate()});
        tdb.exec(u"insert into T_DHRecord (GoodsCode, DHDate, DHNum, DHCent, UserID, Cent, CardCode) values ('D', ?, 1, 1, ?, 1, ?)"_s,
                 {QDate::currentDate(), id, code});
    }
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    QVERIFY(list);
    // Reloads the list in UserID order, so row i is member M0i.
    tdb.data()->OpenSQL(tdb.data()->Qry_Card, u"select * from T_Card order by UserID"_s);
    QTableView *view = list->memberGrid()->view();
    view->clearSelection();
    // Both the current row and the view's row selection are set, as an operator's clicks would
    // leave them.
    tdb.data()->Qry_Card->moveTo(selected.first());
    for (int r : selected)
        view->selectionModel()->select(view->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(Actions::trigger(Cmd::DelCard));
    QCOMPARE(sp.texts(), QStringList{question});
    for (int i = 0; i < 5; ++i) {
        const bool gone = selected.contains(i);
        const QString code = u"M0"_s + QString::number(i);
        // Every table keeps one row for a kept member and none for a deleted one.
        const qint64 left = gone ? 0 : 1;
        QCOMPARE(count(u"select count(*) from T_Card where UserID = ?"_s, {ids[i]}), left);
        QCOMPARE(count(u"select count(*) from T_CardCash where CardCode = ?"_s, {code}), left);
        QCOMPARE(count(u"select count(*) from T_CardCashDetail where CardCode = ?"_s, {code}), left);
        QCOMPARE(count(u"select count(*) from T_DHRecord where CardCode = ?"_s, {code}), left);
        QCOMPARE(count(u"select count(*) from T_Money where CardCode = ?"_s, {code}), left);
    }
    // The list was refreshed.
    QCOMPARE(tdb.data()->Qry_Card->rowCount(), 5 - int(selected.size()));
    QCOMPARE(status->text(), u" 共有 "_s + QString::number(5 - selected.size()) + u" 条记录"_s);
}

void TestMembers::deleteNamesWhatIsLeft_data()
{
    QTest::addColumn<QList<int>>("selected"); // 0: stored value 120.5, 1: count card 5 uses, 2: discount card
    QTest::addColumn<QString>("question");
    // Shared text of the question, placed between the members named and the final ask.
    const QString leaves = u"删除后卡中余额随会员一起注销（记入余额流水），不能恢复。\n"_s;
    QTest::newRow("stored value") << QList<int>{0}
                                  << u"会员 会员0（卡号 M00） 余额 120.50 元。\n"_s + leaves + u"确定要删除这个会员吗？"_s;
    QTest::newRow("count card") << QList<int>{1}
                                << u"会员 会员1（卡号 M01） 剩余 5 次。\n"_s + leaves + u"确定要删除这个会员吗？"_s;
    QTest::newRow("batch") << QList<int>{0, 1, 2}
                           << u"下列会员的卡中还有余额：\n会员0（卡号 M00） 余额 120.50 元\n会员1（卡号 M01） 剩余 5 次\n"_s
                                  + leaves + u"确定要删除这批会员记录吗？"_s;
}

// A member with money or uses left is named with them, and the question's default
// answer is No; deleting takes what is left off through the balance journal.
void TestMembers::deleteNamesWhatIsLeft()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, question);
    const QList<std::pair<QString, QString>> kinds = {{u"储值卡"_s, u"120.5"_s}, {u"计次卡"_s, u"5"_s}, {u"折扣卡"_s, u"0"_s}};
    QList<qint64> ids;
    for (int i = 0; i < kinds.size(); ++i) {
        const qint64 id = addMember(u"M0"_s + QString::number(i), u"会员"_s + QString::number(i), kinds[i].first);
        // Only cards with something left are opened with a balance, so the discount card starts
        // with no ledger rows.
        if (kinds[i].second != u"0"_s)
            QVERIFY(account::open(tdb.db(), id, Money::fromString(kinds[i].second), u"Admin"_s));
        ids << id;
    }
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    QVERIFY(list);
    tdb.data()->OpenSQL(tdb.data()->Qry_Card, u"select * from T_Card order by UserID"_s);
    QTableView *view = list->memberGrid()->view();
    // Selection is set again before each delete, because the first attempt may reload the list.
    const auto pick = [&] {
        view->clearSelection();
        tdb.data()->Qry_Card->moveTo(selected.first());
        for (int r : selected)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Enter (no answer given) keeps the members.
    pick();
    QVERIFY(Actions::trigger(Cmd::DelCard));
    QCOMPARE(sp.texts(), QStringList{question});
    QCOMPARE(sp.last().defaultButton, QMessageBox::No);
    QCOMPARE(count(u"select count(*) from T_Card"_s), qint64(3));
    sp.clear();
    pick();
    // After Yes, each selected member is gone, and only those with a balance get one ledger row of
    // kind 删除会员. The discount card gets none, and the ledger still agrees.
    sp.answer(QMessageBox::Yes);
    QVERIFY(Actions::trigger(Cmd::DelCard));
    QCOMPARE(sp.texts(), QStringList{question});
    QCOMPARE(count(u"select count(*) from T_Card"_s), qint64(3 - selected.size()));
    for (int i : selected)
        QCOMPARE(count(u"select count(*) from T_CardLedger where UserID = ? and Kind = '删除会员'"_s, {ids[i]}),
                 qint64(kinds[i].second == u"0"_s ? 0 : 1));
    QVERIFY(ledger::mismatches(tdb.db()).isEmpty());
}

void TestMembers::delCardWithoutListIsHarmless()
{
    addMember(u"Z01"_s, u"某"_s);
    ScriptedPrompt sp;
    // Nothing loaded and no list: told there is nothing to delete.
    QVERIFY(Actions::trigger(Cmd::DelCard));
    QCOMPARE(sp.texts(), QStringList{u"没有删除的记录！"_s});
    QCOMPARE(count(u"select count(*) from T_Card"_s), qint64(1));
    // Members loaded but the list closed: the list opens, nothing is deleted.
    sp.clear();
    // Members are loaded but no list is open: the command opens the list, asks nothing and deletes
    // nothing.
    tdb.data()->OpenSQL(tdb.data()->Qry_Card, u"select * from T_Card"_s);
    QVERIFY(Actions::trigger(Cmd::DelCard));
    QVERIFY(sp.messages.isEmpty());
    QVERIFY(FindChildForm<TFrm_Card>());
    QCOMPARE(count(u"select count(*) from T_Card"_s), qint64(1));
}

// ---- list ----

void TestMembers::searchByFieldIsBound_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    // The keyword is matched literally, with case ignored. 50% finds only Q2 and not 500, a_b
    // finds only Q3 and not a-b, and q finds the three Q numbers. An empty key lists all members,
    // and a number column matches 12.5.
    QTest::newRow("quote") << u"会员姓名"_s << u"O'Brien"_s << QStringList{u"Q1"_s};
    QTest::newRow("percent") << u"会员姓名"_s << u"50%"_s << QStringList{u"Q2"_s};
    QTest::newRow("underscore") << u"会员姓名"_s << u"a_b"_s << QStringList{u"Q3"_s};
    QTest::newRow("case") << u"会员卡号"_s << u"q"_s << QStringList{u"Q1"_s, u"Q2"_s, u"Q3"_s};
    QTest::newRow("empty lists all") << u"会员姓名"_s << u""_s << QStringList{u"Q1"_s, u"Q2"_s, u"Q3"_s, u"X4"_s};
    QTest::newRow("number column") << u"卡中余额"_s << u"12.5"_s << QStringList{u"X4"_s};
}

void TestMembers::searchByFieldIsBound()
{
    QFETCH(QString, field);
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    addMember(u"Q1"_s, u"O'Brien"_s);
    addMember(u"Q2"_s, u"打折50%会员"_s);
    addMember(u"Q3"_s, u"a_b"_s);
    addMember(u"X4"_s, u"a-b 500"_s, u"储值卡"_s, {{u"Money"_s, 12.5}});
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    auto *combo = child<QComboBox>(list, u"Combo_Field"_s);
    // The card number is the first search field.
    QCOMPARE(combo->itemText(0), u"会员卡号"_s);
    combo->setCurrentIndex(combo->findText(field));
    child<QLineEdit>(list, u"Edit_key1"_s)->setText(keyword);
    child<QPushButton>(list, u"Btn_OK"_s)->click();
    // No message appears, not even for a keyword holding a quote.
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s))); // no statement box
    DataSet *cards = tdb.data()->Qry_Card;
    QStringList codes;
    for (int r = 0; r < cards->rowCount(); ++r)
        codes << cards->value(r, u"CardCode"_s).toString();
    codes.sort();
    QCOMPARE(codes, found);
    QCOMPARE(status->text(), u" 共有 "_s + QString::number(found.size()) + u" 条记录"_s);
    // The OK button is enabled again once the search is done.
    QVERIFY(child<QPushButton>(list, u"Btn_OK"_s)->isEnabled());
}

void TestMembers::categoryFilter()
{
    // Codes nest by prefix: 0101 sits under 01, while 02 stands apart.
    tdb.exec(u"delete from Mem_Category"_s);
    tdb.exec(u"insert into Mem_Category (code, name) values ('01', '金卡'), ('0101', '白金'), ('02', '普通')"_s);
    addMember(u"C3"_s, u"丙"_s, u"折扣卡"_s, {{u"Category"_s, u"0101"_s}});
    addMember(u"C1"_s, u"甲"_s, u"折扣卡"_s, {{u"Category"_s, u"01"_s}});
    addMember(u"C2"_s, u"乙"_s, u"折扣卡"_s, {{u"Category"_s, u"02"_s}});
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    auto *tree = child<QTreeWidget>(list, u"TreeView1"_s);
    auto codesShown = [this] {
        QStringList codes;
        for (int r = 0; r < tdb.data()->Qry_Card->rowCount(); ++r)
            codes << tdb.data()->Qry_Card->value(r, u"CardCode"_s).toString();
        return codes;
    };
    tree->setCurrentItem(FindCategoryItem(tree, u"01"_s));
    list->TreeView1DblClick();
    // Double-clicking 01 shows its own members and those of 0101, in UserID order, so C3 comes
    // before C1.
    QCOMPARE(codesShown(), (QStringList{u"C3"_s, u"C1"_s})); // UserID order, sub-category included
    tree->setCurrentItem(FindCategoryItem(tree, u"0101"_s));
    list->TreeView1DblClick();
    QCOMPARE(codesShown(), QStringList{u"C3"_s});
    // F5 keeps the filter.
    addMember(u"C4"_s, u"丁"_s, u"折扣卡"_s, {{u"Category"_s, u"010101"_s}});
    list->N5Click();
    QCOMPARE(codesShown(), (QStringList{u"C3"_s, u"C4"_s}));
    // The tree's first top-level item lists every member again.
    tree->setCurrentItem(tree->topLevelItem(0));
    list->TreeView1DblClick();
    QCOMPARE(codesShown(), (QStringList{u"C3"_s, u"C1"_s, u"C2"_s, u"C4"_s}));
    QVERIFY(sp.messages.isEmpty());
}

void TestMembers::expiryColour_data()
{
    QTest::addColumn<QVariant>("endDate");
    QTest::addColumn<bool>("red");
    // Only an end date already past is red. A card ending today or tomorrow, or holding
    // fmt::dayZero(), keeps the usual colour.
    QTest::newRow("yesterday") << QVariant(QDate::currentDate().addDays(-1)) << true;
    QTest::newRow("today") << QVariant(QDate::currentDate()) << false;
    QTest::newRow("tomorrow") << QVariant(QDate::currentDate().addDays(1)) << false;
    QTest::newRow("day 0") << QVariant(fmt::dayZero()) << false;
}

void TestMembers::expiryColour()
{
    QFETCH(QVariant, endDate);
    QFETCH(bool, red);
    addMember(u"R1"_s, u"到期"_s, u"折扣卡"_s, {{u"EndDate"_s, endDate}});
    TFrm_Card *list = openList();
    QAbstractItemModel *model = list->memberGrid()->view()->model();
    // The colour of the first cell of the only row. An invalid value means no colour was set,
    // which counts as not red.
    const QVariant colour = model->data(model->index(0, 0), Qt::ForegroundRole);
    QCOMPARE(colour.isValid() && colour.value<QColor>() == QColor(Qt::red), red);
}

// A count card keeps uses where the others keep yuan: the list shows them as uses
// and its footer never adds them into the money.
void TestMembers::countCardUsesApartFromMoney()
{
    // Opening balances: 100.5 stored plus 20 upgrade give 120.50 yuan, and 9 + 3 uses on the count
    // cards give 12次 in the footer. The discount card is opened with nothing.
    const QList<std::tuple<QString, QString, QString>> cards = {{u"S1"_s, members::KindStored, u"100.5"_s},
                                                                {u"U1"_s, members::KindUpgrade, u"20"_s},
                                                                {u"J1"_s, members::KindCount, u"9"_s},
                                                                {u"J2"_s, members::KindCount, u"3"_s},
                                                                {u"Z1"_s, members::KindDiscount, QString()}};
    for (const auto &[code, kind, opening] : cards) {
        const qint64 id = addMember(code, u"会员"_s + code, kind);
        if (!opening.isEmpty())
            QVERIFY(account::open(tdb.db(), id, Money::fromString(opening), u"Admin"_s));
    }
    TFrm_Card *list = openList();
    DataGrid *grid = list->memberGrid();
    QCOMPARE(grid->footerText(u"Money"_s), u"120.50 / 12次"_s);
    DataSet *ds = grid->dataSet();
    for (int row = 0; row < ds->rowCount(); ++row) {
        const QString code = ds->value(row, u"CardCode"_s).toString();
        if (code == u"J1"_s)
            QCOMPARE(grid->displayText(row, u"Money"_s), u"9次"_s);
        if (code == u"S1"_s)
            QCOMPARE(grid->displayText(row, u"Money"_s), u"100.50"_s);
    }
    // Without count cards the footer is the plain amount it always was.
    tdb.exec(u"delete from T_CardLedger where UserID in (select UserID from T_Card where NewCard = '计次卡')"_s);
    tdb.exec(u"delete from T_Card where NewCard = '计次卡'"_s);
    list->FormShow();
    QCOMPARE(grid->footerText(u"Money"_s), u"120.50"_s);
}

// A new count card whose amount leaves money over is saved only once the operator
// agreed; "否" keeps the editor open with nothing written.
void TestMembers::countCardLeftOverAnsweredNo()
{
    ScriptedPrompt sp;
    openList();
    TFrm_AddCard dlg;
    dlg.AddMode = 1;
    dlg.FormShow();
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(u"张三"_s);
    child<QLineEdit>(&dlg, u"Edit_Code"_s)->setText(u"K095"_s);
    child<QComboBox>(&dlg, u"Combo_Card"_s)->setCurrentIndex(2);
    child<QLineEdit>(&dlg, u"Edit_khmoney3"_s)->setText(u"95"_s);
    // The leftover question is answered No, so nothing is saved and the editor stays open.
    sp.answer(QMessageBox::No);
    child<QPushButton>(&dlg, u"Btn_OK"_s)->click();
    QCOMPARE(sp.texts().size(), 1);
    QVERIFY2(sp.texts().first().contains(u"余下的5.00元"_s), qPrintable(sp.texts().first()));
    // The question offers exactly Yes and No.
    QCOMPARE(sp.last().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(dlg.result() != int(QDialog::Accepted));
    QCOMPARE(count(u"select count(*) from T_Card where CardCode = 'K095'"_s), qint64(0));
    QCOMPARE(count(u"select count(*) from T_Money"_s), qint64(0));
}

void TestMembers::cardReader_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("swiped");
    QTest::addColumn<QStringList>("found");
    // A swipe wrapped in ; and ? is stripped to 12345 only when the card number is the search
    // field. Searching by name uses it as typed, which matches member 77777.
    QTest::newRow("card number strips sentinels") << u"会员卡号"_s << u";12345?"_s << QStringList{u"12345"_s};
    QTest::newRow("other field as typed") << u"会员姓名"_s << u";12345?"_s << QStringList{u"77777"_s};
}

void TestMembers::cardReader()
{
    QFETCH(QString, field);
    QFETCH(QString, swiped);
    QFETCH(QStringList, found);
    addMember(u"12345"_s, u"刷卡"_s);
    addMember(u"77777"_s, u";12345?"_s);
    addMember(u"99999"_s, u"其他"_s);
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    auto *combo = child<QComboBox>(list, u"Combo_Field"_s);
    combo->setCurrentIndex(combo->findText(field));
    auto *box = child<QLineEdit>(list, u"Edit_key"_s);
    // Typing starts the swipe timer. Return then searches before the timer can clear the box.
    QTest::keyClicks(box, swiped);
    QVERIFY(list->Timer1->isActive());
    QTest::keyClick(box, Qt::Key_Return);
    QStringList codes;
    for (int r = 0; r < tdb.data()->Qry_Card->rowCount(); ++r)
        codes << tdb.data()->Qry_Card->value(r, u"CardCode"_s).toString();
    QCOMPARE(codes, found);
    QVERIFY(sp.messages.isEmpty());
}

void TestMembers::swipeTimerClearsQuietly()
{
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    auto *box = child<QLineEdit>(list, u"Edit_key"_s);
    QTest::keyClicks(box, u"abc"_s);
    // Without Return the timer clears the box within two seconds and stops itself.
    QTRY_VERIFY_WITH_TIMEOUT(box->text().isEmpty(), 2000);
    QVERIFY(!list->Timer1->isActive());
    // A tick on an empty box says nothing.
    list->Timer1->start();
    list->Timer1Timer();
    QVERIFY(sp.messages.isEmpty());
}

void TestMembers::commandKeysWorkFromTheSearchBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::newRow("swipe Ctrl+A") << u"Edit_key"_s << u"AddCard"_s << int(Qt::Key_A);
    QTest::newRow("swipe Ctrl+E") << u"Edit_key"_s << u"EditCard"_s << int(Qt::Key_E);
    QTest::newRow("keyword Ctrl+D") << u"Edit_key1"_s << u"DelCard"_s << int(Qt::Key_D);
}

// The swipe box has the focus when the list opens; Ctrl+A, Ctrl+E and Ctrl+D
// still run the main commands from there.
void TestMembers::commandKeysWorkFromTheSearchBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, command);
    QFETCH(int, key);
    // Each command gets its Ctrl shortcut and is added to the main window, so the shortcut works
    // wherever the focus is inside it.
    const std::pair<const char16_t *, Qt::Key> keys[] = {
        {u"AddCard", Qt::Key_A}, {u"EditCard", Qt::Key_E}, {u"DelCard", Qt::Key_D}};
    for (const auto &[name, k] : keys) {
        QAction *a = Actions::find(CommandName(QStringView(name)));
        a->setShortcut(QKeySequence(Qt::CTRL | k));
        // Triggering then only counts, so no editor or delete question opens.
        disconnect(a, &QAction::triggered, nullptr, nullptr); // count only, open nothing
        main->addAction(a);
    }
    int runs = 0;
    connect(Actions::find(CommandName(command)), &QAction::triggered, this, [&] { ++runs; });
    main->show();
    // Shortcuts only fire in the active window, so the test waits for the window to become active
    // before the list opens.
    QApplication::setActiveWindow(main.get());
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    TFrm_Card *list = openList();
    auto *edit = child<QLineEdit>(list, box);
    edit->setFocus();
    edit->setText(u"x"_s);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // Ctrl+A is also select-all in a QLineEdit, and the command must still run exactly once.
    QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(runs, 1);
}

void TestMembers::lossReportOfDiscountCard()
{
    // L1 is a discount card, which this list reports lost by itself. L2 is a stored card, which is
    // handed to the card services.
    const qint64 id = addMember(u"L1"_s, u"挂失"_s);
    addMember(u"L2"_s, u"储值"_s, u"储值卡"_s);
    ScriptedPrompt sp;
    TFrm_Card *list = openList();
    tdb.data()->Qry_Card->locate(u"UserID"_s, id);
    // The first report is answered No and the card stays 可用. The next has no scripted answer and
    // marks it 不可用, in the table and in the list's current row.
    sp.answer(QMessageBox::No);
    list->MenuItem1Click();
    QCOMPARE(tdb.scalar(u"select state from T_Card where UserID = ?"_s, {id}).toString(), u"可用"_s);
    list->MenuItem1Click();
    QCOMPARE(tdb.scalar(u"select state from T_Card where UserID = ?"_s, {id}).toString(), u"不可用"_s);
    QCOMPARE(tdb.data()->Qry_Card->text(u"state"_s), u"不可用"_s);
    sp.clear();
    // Reporting a card already lost only says so.
    list->MenuItem1Click();
    QCOMPARE(sp.texts(), QStringList{u"该会员卡已挂失！"_s});
    sp.clear();
    // Undoing the report asks once and puts the state back to 可用.
    list->MenuItem2Click();
    QCOMPARE(sp.texts(), QStringList{u"该会员是否要取消挂失！"_s});
    QCOMPARE(tdb.scalar(u"select state from T_Card where UserID = ?"_s, {id}).toString(), u"可用"_s);
    // Other kinds go to the card services' loss report.
    bool handedOver = false;
    connect(Actions::find(Cmd::Card_GS), &QAction::triggered, this, [&] { handedOver = true; });
    tdb.data()->Qry_Card->locate(u"CardCode"_s, u"L2"_s);
    sp.clear();
    list->MenuItem1Click();
    QVERIFY(handedOver);
    QVERIFY(sp.messages.isEmpty());
}

// ---- card levels ----

void TestMembers::cardLevelChecks_data()
{
    // @first and @second stand for the first two level names in the table, and the test replaces
    // them before typing.
    QTest::addColumn<int>("mode"); // 1 add, 0 edit of the first level
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("empty name") << 1 << u""_s << u"0.9"_s << u""_s << u"名称不能为空!"_s;
    QTest::newRow("spaces only") << 1 << u"   "_s << u"0.9"_s << u""_s << u"名称不能为空!"_s;
    QTest::newRow("no discount") << 1 << u"新级别"_s << u" "_s << u""_s << u"折扣率不能为空!"_s;
    QTest::newRow("discount text") << 1 << u"新级别"_s << u"九折"_s << u""_s << u"折扣率必须是数字!"_s;
    const QString range = u"折扣率必须大于0且不大于1，例如九五折填0.95!"_s;
    QTest::newRow("discount 95") << 1 << u"新级别"_s << u"95"_s << u""_s << range;
    QTest::newRow("discount 0") << 1 << u"新级别"_s << u"0"_s << u""_s << range;
    // The discount must lie in (0, 1]: 1 is accepted and 0 is refused.
    QTest::newRow("discount 1") << 1 << u"新级别"_s << u"1"_s << u""_s << u""_s;
    QTest::newRow("upgrade text") << 1 << u"新级别"_s << u"0.9"_s << u"abc"_s << u"升级金额必须是数字!"_s;
    QTest::newRow("duplicate") << 1 << u"@first"_s << u"0.9"_s << u""_s << u"名称有重复,请换一个名称!"_s;
    // Level names are compared as typed, so a trailing blank makes a new name, unlike card
    // numbers.
    QTest::newRow("trailing space is new") << 1 << u"@first "_s << u"0.9"_s << u""_s << u""_s;
    // An empty upgrade amount is stored as NULL, not as 0.
    QTest::newRow("empty upgrade") << 1 << u"新级别"_s << u"0.85"_s << u""_s << u""_s;
    QTest::newRow("upgrade negative") << 1 << u"新级别"_s << u"0.9"_s << u"-1000"_s << u"升级金额不能为负数!"_s;
    // Cards carry their level by name: two levels never share one.
    QTest::newRow("rename to existing") << 0 << u"@second"_s << u"0.7"_s << u"1000"_s << u"名称有重复,请换一个名称!"_s;
    QTest::newRow("edit keeps its name") << 0 << u"@first"_s << u"0.7"_s << u"1000"_s << u""_s;
}

void TestMembers::cardLevelChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, discount);
    QFETCH(QString, upgrade);
    QFETCH(QString, message);
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select CardType from Dict_CardType order by ID"_s));
    QStringList levels;
    while (q.next())
        levels << q.value(0).toString();
    QVERIFY(levels.size() >= 2);
    // The test reads the real level names, since the rows a fresh database holds are not fixed
    // here.
    name.replace(u"@first"_s, levels[0]).replace(u"@second"_s, levels[1]);
    const qint64 before = count(u"select count(*) from Dict_CardType"_s);

    ScriptedPrompt sp;
    TFrm_CardType dlg(main.get());
    dlg.FormShow();
    QCOMPARE(child<QLineEdit>(&dlg, u"Edit_Name"_s)->text(), levels[0]);
    // Save is disabled while browsing. Add or Edit enables Save and disables Add until the edit
    // ends.
    QVERIFY(!Actions::find(Cmd::SaveCardType)->isEnabled());
    QVERIFY(Actions::trigger(mode == 1 ? Cmd::AddCardType : Cmd::EditCardType));
    QVERIFY(Actions::find(Cmd::SaveCardType)->isEnabled());
    QVERIFY(!Actions::find(Cmd::AddCardType)->isEnabled());
    child<QLineEdit>(&dlg, u"Edit_Name"_s)->setText(name);
    child<QLineEdit>(&dlg, u"Edit_Discount"_s)->setText(discount);
    child<QLineEdit>(&dlg, u"Edit_UpgradeMoney"_s)->setText(upgrade);
    QVERIFY(Actions::trigger(Cmd::SaveCardType));
    if (!message.isEmpty()) {
        QCOMPARE(sp.texts(), QStringList{message});
        // A refused save leaves the dialog editing with the row count unchanged, ready for a
        // corrected value.
        QVERIFY(Actions::find(Cmd::SaveCardType)->isEnabled()); // still editing
        QCOMPARE(count(u"select count(*) from Dict_CardType"_s), before);
        return;
    }
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    // Adding gives one more row, while editing (mode 0) keeps the count.
    QCOMPARE(count(u"select count(*) from Dict_CardType"_s), before + mode);
    QCOMPARE(count(u"select count(*) from Dict_CardType where CardType = ? and Discount = ?"_s, {name, discount.toDouble()}),
             qint64(1));
    QCOMPARE(count(u"select count(*) from Dict_CardType where CardType = ?"_s, {name}), qint64(1));
    // An upgrade amount left empty on add is stored as NULL.
    if (mode == 1 && upgrade.isEmpty())
        QVERIFY(tdb.scalar(u"select UpgradeMoney from Dict_CardType where CardType = ? and Discount = ?"_s,
                           {name, discount.toDouble()}).isNull());
    QVERIFY(!Actions::find(Cmd::SaveCardType)->isEnabled());
}

void TestMembers::cardLevelRightsAfterSave()
{
    ScriptedPrompt sp;
    // With right 5 taken away, Edit is still enabled at first. After one edit and cancel, Add and
    // Delete stay enabled while Edit and Save do not.
    Session::instance().setRight(5, false);
    TFrm_CardType dlg(main.get());
    dlg.FormShow();
    QVERIFY(Actions::find(Cmd::EditCardType)->isEnabled()); // browsing at first
    Actions::trigger(Cmd::EditCardType);
    Actions::trigger(Cmd::CancelCardType);
    QVERIFY(Actions::find(Cmd::AddCardType)->isEnabled());
    QVERIFY(!Actions::find(Cmd::EditCardType)->isEnabled());
    QVERIFY(Actions::find(Cmd::DelCardType)->isEnabled());
    QVERIFY(!Actions::find(Cmd::SaveCardType)->isEnabled());
    // Delete asks, and removes the level.
    const qint64 before = count(u"select count(*) from Dict_CardType"_s);
    Actions::trigger(Cmd::DelCardType);
    QCOMPARE(count(u"select count(*) from Dict_CardType"_s), before); // Enter answers No
    sp.clear();
    sp.answer(QMessageBox::Yes);
    Actions::trigger(Cmd::DelCardType);
    // The question names what is lost, and the level is removed only after Yes.
    QCOMPARE(sp.texts(), QStringList{u"您要删除这条记录吗?\n这个会员卡级别将被删除，不能恢复。"_s});
    QCOMPARE(count(u"select count(*) from Dict_CardType"_s), before - 1);
}

QTEST_MAIN(TestMembers)
#include "tst_members.moc"
