/*
 * Drives the shift handover window, TFrm_Statistic, over rows written straight into the bill and
 * top-up tables or stored through the ops functions. init logs Admin in with every right, fixes
 * the shift at 09:00 to 17:30:15 today and opens a new window, so each test starts before any
 * query. cleanup clears the preview hook, then destroys the window and the database. The card,
 * bill and topUp helpers insert one row with a chosen store time, and the window's period selects
 * on that time. Tests click Btn_CX to query, then read the result labels by object name.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "data/Ledger.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"
#include "ops/CardMoney.h"
#include "ops/ImportRules.h"
#include "ops/MemberRules.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "transactions/TransactionActions.h"
#include "transactions/U_Statistic.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

// The shift handover window: the shift from the login to the handover, its lists,
// totals and cash, the stored value held at its end, and the printed shift report.
class TestHandover : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); }
    void init();
    void cleanup();

    void opensWithTheShift();
    void totals();
    void shiftAfterMidnightSeesItsRows();
    void cashIsWhatWasReceived();
    void printNeedsAQuery();
    void printedReportShowsTheValues();
    void commandOpensTheWindow();

private:
    qint64 card(const QString &code, const QString &kind);
    void bill(const QString &code, const QString &amount, const QDateTime &stored);
    void topUp(const QString &code, const QString &amount, const QDateTime &stored);
    // Labels are read as their shown text, so the checks compare formatted strings such as 230.00.
    QString label(const QString &name) const { return w->findChild<QLabel *>(name)->text(); }

    TestDb tdb;
    std::unique_ptr<TFrm_Statistic> w;
    // The day the test runs on, so every shift time falls on that day.
    QDate today;
};

void TestHandover::init()
{
    ORVALIS_INIT_DB(tdb);
    today = QDate::currentDate();
    loginWithAllRights(u"Admin"_s);
    Session &s = Session::instance();
    // The login and shift end set the period the window opens with, which opensWithTheShift checks
    // in DT1 and DT2.
    s.LoginTime = QDateTime(today, QTime(9, 0));
    s.ShiftEnd = QDateTime(today, QTime(17, 30, 15));
    // The window is built after the session times are set, since it takes its period from them.
    // For the same reason, cashIsWhatWasReceived rebuilds it after moving LoginTime.
    w = std::make_unique<TFrm_Statistic>();
    w->FormShow();
}

void TestHandover::cleanup()
{
    // The hook is cleared first, so that a lambda capturing a finished test's locals cannot be
    // called by a later preview.
    ReportPreview::setTestHook({});
    w.reset();
    tdb.tearDown();
}

// Inserts an active card of the given kind, named after its code, and returns the UserID the
// database gave it.
qint64 TestHandover::card(const QString &code, const QString &kind)
{
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state) values (?, ?, ?, '可用')"_s,
             {code, QString(u"会员"_s + code), kind});
    return tdb.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
}

void TestHandover::bill(const QString &code, const QString &amount, const QDateTime &stored)
{
    // The counter is static, so bill codes stay distinct across every call in the run, across
    // tests too.
    static int n = 0;
    // A discount card's bill received its amount in cash; a count card's holds uses
    // in CashMoney and Time, as the checkout and the count-card window store them.
    const QString billCode = u"XF-H-%1"_s.arg(++n);
    // The insert copies UserID and CardCode from the card row, so a code with no card inserts
    // nothing.
    tdb.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, F_User, StoreTime) "
             u"select UserID, CardCode, ?, ?, ?, 'Admin', ? from T_Card where CardCode = ?"_s,
             {stored.date(), tdb.db().money(Money::fromString(amount)), billCode, stored, code});
    // Only discount-card bills get ssMoney set to CashMoney, and only count-card bills get Time
    // set to it. Bills of other kinds keep both as inserted.
    tdb.exec(u"update T_CardCash set ssMoney = CashMoney where BillCode = ? and UserID in "
             u"(select UserID from T_Card where NewCard = '折扣卡')"_s,
             {billCode});
    tdb.exec(u"update T_CardCash set Time = CashMoney where BillCode = ? and UserID in "
             u"(select UserID from T_Card where NewCard = '计次卡')"_s,
             {billCode});
}

void TestHandover::topUp(const QString &code, const QString &amount, const QDateTime &stored)
{
    // Every top-up row carries the stored-card CardType whatever the card's kind, together with
    // the store time that the period filters on.
    tdb.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
             u"values (?, ?, ?, ?, 'Admin', '储值卡', ?)"_s,
             {code, QString(u"会员"_s + code), stored.date(), tdb.db().money(Money::fromString(amount)), stored});
}

void TestHandover::opensWithTheShift()
{
    QCOMPARE(w->windowTitle(), u"交班管理"_s);
    QCOMPARE(w->findChild<QDateTimeEdit *>(u"DT1"_s)->dateTime(), QDateTime(today, QTime(9, 0)));
    QCOMPARE(w->findChild<QDateTimeEdit *>(u"DT2"_s)->dateTime(), QDateTime(today, QTime(17, 30, 15)));
    auto *pages = w->findChild<QTabWidget *>(u"PageControl1"_s);
    QCOMPARE(pages->tabText(0), u"会员消费信息"_s);
    QCOMPARE(pages->tabText(1), u"会员充值信息"_s);
    QCOMPARE(pages->tabText(2), u"综合信息"_s);
    // Before any query, every result label is empty.
    for (const QString &name : {u"lbl_Datetime3"_s, u"lbl_zkcard"_s, u"lbl_czcard"_s, u"lbl_hj"_s, u"lbl_hjcz"_s,
                                u"lbl_ssmoney"_s, u"lbl_zkss"_s, u"lbl_zkqk"_s, u"lbl_cjmoney"_s, u"lbl_sjcard"_s,
                                u"lbl_jccard"_s, u"lbl_cardmoney"_s})
        QVERIFY(label(name).isEmpty());
}

// Discount 150, stored value 80, top-ups 500 → 230.00, 500.00, 650.00; the upgrade
// card's bill beside them, and the stored value the cards hold, as the journal says.
void TestHandover::totals()
{
    // The prompts raised while sp lives are recorded. An empty sp.messages later means the query
    // raised none.
    ScriptedPrompt sp;
    const QDateTime at10(today, QTime(10, 0));
    card(u"Z1"_s, u"折扣卡"_s);
    const qint64 c1 = card(u"C1"_s, u"储值卡"_s);
    const qint64 u1 = card(u"U1"_s, u"升级卡"_s);
    card(u"J1"_s, u"计次卡"_s);
    bill(u"Z1"_s, u"150"_s, at10);
    bill(u"C1"_s, u"80"_s, at10);
    bill(u"U1"_s, u"12.34"_s, at10);
    bill(u"J1"_s, u"2"_s, at10);
    topUp(u"C1"_s, u"500"_s, at10);
    // The balances 420 on C1 and 87.66 on U1 add up to the 507.66 checked as the stored value
    // held.
    QVERIFY(account::open(tdb.db(), c1, Money::fromString(u"420"_s), u"Admin"_s).ok);
    QVERIFY(account::open(tdb.db(), u1, Money::fromString(u"87.66"_s), u"Admin"_s).ok);
    // The end is moved to just before midnight, so everything stored today falls inside the
    // period, not only what was stored up to 17:30:15.
    w->findChild<QDateTimeEdit *>(u"DT2"_s)->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    QVERIFY(sp.messages.isEmpty());
    QCOMPARE(label(u"lbl_Datetime3"_s), w->findChild<QDateTimeEdit *>(u"DT2"_s)->text());
    QCOMPARE(label(u"lbl_zkcard"_s), u"150.00"_s);
    QCOMPARE(label(u"lbl_czcard"_s), u"80.00"_s);
    QCOMPARE(label(u"lbl_hj"_s), u"230.00"_s);
    QCOMPARE(label(u"lbl_hjcz"_s), u"500.00"_s);
    QCOMPARE(label(u"lbl_ssmoney"_s), u"650.00"_s);
    QCOMPARE(label(u"lbl_sjcard"_s), u"12.34"_s);
    QCOMPARE(label(u"lbl_cardmoney"_s), u"507.66"_s);
    // All four bills are listed, the count card's included. The footer's yuan part, however, is
    // 150 + 80 + 12.34 = 242.34.
    QCOMPARE(w->bills()->rowCount(), 4);
    QCOMPARE(w->topUps()->rowCount(), 1);
    // The count card's 2 uses are no yuan: apart in the list's footer and in the totals.
    QCOMPARE(w->findChild<DataGrid *>(u"DBGridEh1"_s)->footerText(u"CashMoney"_s), u"242.34 / 2次"_s);
    QCOMPARE(label(u"lbl_jccard"_s), u"2次"_s);
}

// A shift that began at 09:00 sees the bill stored at 10:00 and not the one of 08:00.
void TestHandover::shiftAfterMidnightSeesItsRows()
{
    card(u"E8"_s, u"折扣卡"_s);
    card(u"E10"_s, u"折扣卡"_s);
    bill(u"E8"_s, u"8"_s, QDateTime(today, QTime(8, 0)));
    bill(u"E10"_s, u"10"_s, QDateTime(today, QTime(10, 0)));
    topUp(u"E8"_s, u"8"_s, QDateTime(today, QTime(8, 0)));
    topUp(u"E10"_s, u"10"_s, QDateTime(today, QTime(10, 0)));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    // The 08:00 bill and top-up fall before DT1 = 09:00. Only E10's rows remain: 10.00 on the
    // discount card and 10 + 10 = 20.00 in cash.
    QCOMPARE(w->bills()->rowCount(), 1);
    QCOMPARE(w->bills()->value(0, u"CardCode"_s).toString(), u"E10"_s);
    QCOMPARE(w->topUps()->rowCount(), 1);
    QCOMPARE(label(u"lbl_zkcard"_s), u"10.00"_s);
    QCOMPARE(label(u"lbl_ssmoney"_s), u"20.00"_s);
    // Moved back to midnight, the whole day shows.
    w->findChild<QDateTimeEdit *>(u"DT1"_s)->setDateTime(QDateTime(today, QTime(0, 0)));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    QCOMPARE(w->bills()->rowCount(), 2);
    // From midnight, all four rows count: bills 8 + 10 and top-ups 8 + 10 give 36.00.
    QCOMPARE(label(u"lbl_ssmoney"_s), u"36.00"_s);
}

// A shift through the operations, with a debt, change given, an import, count cards
// and a reversal: the cash shown is what came into the till, the uses stand apart,
// and the printed report says the same.
void TestHandover::cashIsWhatWasReceived()
{
    ScriptedPrompt sp;
    // The period starts a minute ago and the window is rebuilt to take that start. DT2 is later
    // set one second past now, so the period brackets every row stored in between.
    Session::instance().LoginTime = QDateTime::currentDateTime().addSecs(-60);
    w = std::make_unique<TFrm_Statistic>();
    w->FormShow();
    auto add = [&](const QString &code, const QString &kind, const QString &paid, qint64 uses = 0) {
        members::NewMember m;
        m.columns = {{u"CardCode"_s, code}, {u"MemName"_s, QString(u"会员"_s + code)}, {u"NewCard"_s, kind}};
        // Only kinds with a balance get an opening Money. For the count card it is the uses times
        // 10000 units, so 10 uses give fromUnits(100000); for the others it is the amount paid.
        if (members::kindHasBalance(kind))
            m.columns[u"Money"_s] = tdb.db().money(kind == members::KindCount ? Money::fromUnits(uses * 10000)
                                                                               : Money::fromString(paid));
        m.openingAmount = Money::fromString(paid);
        m.recorder = u"Admin"_s;
        qint64 id = 0;
        QString e;
        if (!members::AddMember(tdb.db(), m, &id, &e))
            qWarning("%s", qPrintable(e));
        return id;
    };
    const qint64 z1 = add(u"Z1"_s, members::KindDiscount, u"0"_s);
    const qint64 s1 = add(u"S1"_s, members::KindStored, u"200"_s);
    const qint64 j1 = add(u"J1"_s, members::KindCount, u"100"_s, 10);
    SheetData sheet;
    // One header row and one data row. The mapping below pairs T_Card fields with the header
    // texts, bringing in I1 with 1000 on a stored card.
    sheet.rows = {{u"卡号"_s, u"姓名"_s, u"余额"_s, u"卡"_s}, {u"I1"_s, u"导入甲"_s, u"1000"_s, members::KindStored}};
    sheet.columnCount = 4;
    importer::RowImporter imp(tdb.db(), importer::Target::Members, sheet,
                              {{u"CardCode"_s, u"卡号"_s}, {u"MemName"_s, u"姓名"_s}, {u"Money"_s, u"余额"_s},
                               {u"NewCard"_s, u"卡"_s}},
                              u"Admin"_s);
    QCOMPARE(imp.importAll().imported, 1);
    // cashRest is the price minus the amount paid. 88 against 80 leaves 8 owed. 190.08 against 200
    // gives −9.92, change handed back, so only the price counts as received.
    auto cashBill = [&](qint64 userId, const QString &price, const QString &paid) {
        ops::BillDraft d;
        d.userId = userId;
        d.cashDate = QDate::currentDate();
        d.ratioText = u"1"_s;
        d.recorder = d.operatorName = u"Admin"_s;
        d.lines = {{u"G1"_s, u"洗发"_s, u"次"_s, 1, Money::fromString(price), 1}};
        d.cashRest = Money::fromString(price) - Money::fromString(paid);
        QVERIFY(ops::NextBillCode(tdb.db(), d.cashDate, &d.billCode));
        QVERIFY(ops::StoreBill(tdb.db(), d));
    };
    cashBill(z1, u"88"_s, u"80"_s);
    cashBill(z1, u"190.08"_s, u"200"_s);
    cashBill(s1, u"50"_s, u"0"_s);
    // Three uses of the count card J1, on a bill number of their own.
    ops::CountUse use{j1, {}, 3, u"1"_s, u"Admin"_s, {}, u"Admin"_s};
    QVERIFY(ops::NextBillCode(tdb.db(), QDate::currentDate(), &use.billCode));
    QVERIFY(ops::StoreCountUse(tdb.db(), use));
    QVERIFY(ops::RenewCard(tdb.db(), {j1, Money::fromString(u"95"_s), u"Admin"_s}));
    QVERIFY(ops::RenewCard(tdb.db(), {s1, Money::fromString(u"300"_s), u"Admin"_s}));
    // The third renewal, flagged true, is the 50 that lbl_cjmoney shows as −50.00.
    QVERIFY(ops::RenewCard(tdb.db(), {s1, Money::fromString(u"50"_s), u"Admin"_s, true}));

    w->findChild<QDateTimeEdit *>(u"DT2"_s)->setDateTime(QDateTime::currentDateTime().addSecs(1));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u" | "_s)));
    // 80 + 190.08 received at the checkouts, 200 + 100 paid for new cards, 95 + 300
    // top-ups, 50 given back; the 8 owed and the 1000 brought in are no cash.
    QCOMPARE(label(u"lbl_ssmoney"_s), u"915.08"_s);
    // Bills on Z1 come to 88 + 190.08 = 278.08. Of this, 80 + 190.08 = 270.08 was received and 8
    // is owed.
    QCOMPARE(label(u"lbl_zkcard"_s), u"278.08"_s);
    QCOMPARE(label(u"lbl_zkss"_s), u"270.08"_s);
    QCOMPARE(label(u"lbl_zkqk"_s), u"8.00"_s);
    // 200 + 100 + 95 + 300 less the 50 given back leaves 645.00.
    QCOMPARE(label(u"lbl_hjcz"_s), u"645.00"_s);
    QCOMPARE(label(u"lbl_cjmoney"_s), u"-50.00"_s);
    QCOMPARE(label(u"lbl_jccard"_s), u"3次"_s);
    // S1 holds 200 − 50 + 300 − 50 = 400, and I1 holds 1000. The count card's uses are not counted
    // in yuan.
    QCOMPARE(label(u"lbl_cardmoney"_s), u"1400.00"_s);
    // The lists: the count card's uses apart in the bills' footer; no top-up row for the import.
    auto *bills = w->findChild<DataGrid *>(u"DBGridEh1"_s);
    // 278.08 on Z1 plus S1's bill of 50 gives 328.08, with the count card's 3 uses after the
    // slash.
    QCOMPARE(bills->footerText(u"CashMoney"_s), u"328.08 / 3次"_s);
    // Five rows: the two paid new cards, the two renewals and the reversal.
    QCOMPARE(w->topUps()->rowCount(), 5);
    QCOMPARE(w->findChild<DataGrid *>(u"DBGridEh2"_s)->footerText(u"xfmoney"_s), u"645.00"_s);
    // Every discount-card bill shows the card's balance after it, 0: no change, no debt.
    for (int row = 0; row < w->bills()->rowCount(); ++row)
        if (w->bills()->value(row, u"CardCode"_s).toString() == u"Z1"_s)
            QCOMPARE(w->bills()->money(row, u"Money"_s).toPlainString(), u"0"_s);
    QVERIFY(ledger::mismatches(tdb.db()).isEmpty());
}

void TestHandover::printNeedsAQuery()
{
    ScriptedPrompt sp;
    bool previewed = false;
    // previewed stays false unless a preview reaches the hook.
    ReportPreview::setTestHook([&](ReportPreview *) { previewed = true; });
    // Print is pressed on the summary page before any query has run, and this must give only the
    // prompt.
    w->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
    w->findChild<QPushButton *>(u"Btn_Pri"_s)->click();
    QCOMPARE(sp.texts(), QStringList{u"请先完成查询后再进行打印!"_s});
    QVERIFY(!previewed);
}

// The printed shift report carries the period and the five amounts (and the two added beside them).
void TestHandover::printedReportShowsTheValues()
{
    ScriptedPrompt sp;
    // The report files are copied from the resources folder into the new home under the same
    // relative paths, then loaded before the window prints.
    QDir().mkpath(tdb.home() + u"/Reports"_s);
    for (const auto &f : TFrm_Data::reportFiles())
        QFile::copy(TestDb::resourcesDir() + u'/' + f.file, tdb.home() + u'/' + f.file);
    tdb.data()->loadReports();
    const QDateTime at10(today, QTime(10, 0));
    card(u"Z1"_s, u"折扣卡"_s);
    card(u"C1"_s, u"储值卡"_s);
    card(u"U1"_s, u"升级卡"_s);
    bill(u"Z1"_s, u"150"_s, at10);
    bill(u"C1"_s, u"80"_s, at10);
    bill(u"U1"_s, u"33.3"_s, at10);
    topUp(u"C1"_s, u"500"_s, at10);
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    w->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
    QString text;
    // The hook is set only after the query, so only the print below reaches it. It exports the
    // preview to PDF and reads the text back through pdftotext, waiting up to 60 seconds.
    ReportPreview::setTestHook([&](ReportPreview *p) {
        const QString pdf = tdb.home() + u"/shift.pdf"_s;
        QVERIFY(p->exportPdf(pdf));
        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        pdftotext.waitForFinished(60000);
        text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    });
    w->findChild<QPushButton *>(u"Btn_Pri"_s)->click();
    QVERIFY(sp.messages.isEmpty());
    // The expected texts are the period as the two date edits display it and the formatted
    // amounts. 33.30 is the upgrade card's 33.3.
    const QStringList values{w->findChild<QDateTimeEdit *>(u"DT1"_s)->text(),
                             w->findChild<QDateTimeEdit *>(u"DT2"_s)->text(),
                             u"150.00"_s,
                             u"80.00"_s,
                             u"230.00"_s,
                             u"500.00"_s,
                             u"650.00"_s,
                             u"33.30"_s};
    for (const QString &v : values)
        QVERIFY2(text.contains(v), qPrintable(v + u" missing in:\n"_s + text));
}

// "交班管理" runs M_Statistic, which opens the window over the shift that just ended.
void TestHandover::commandOpensTheWindow()
{
    // WindowHost gets a local main window and the action registry is emptied, so only the
    // M_Statistic action added here is registered when installActions runs.
    QMainWindow main;
    WindowHost::setMainWindow(&main);
    Actions::clear();
    auto *a = new QAction(&main);
    a->setObjectName(u"M_Statistic"_s);
    Actions::add(a);
    transactions::installActions(&main);
    QString title;
    // The window is modal, so this check is queued to run inside its event loop. It reads the
    // title and rejects the dialog, which lets trigger return.
    QTimer::singleShot(0, &main, [&] {
        if (auto *d = qobject_cast<TFrm_Statistic *>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            d->reject();
        }
    });
    QVERIFY(Actions::trigger(Cmd::M_Statistic));
    QCOMPARE(title, u"交班管理"_s);
    // Cleared again, so the action owned by the local main window is not left registered once that
    // window is destroyed.
    Actions::clear();
}

QTEST_MAIN(TestHandover)
#include "tst_handover.moc"
