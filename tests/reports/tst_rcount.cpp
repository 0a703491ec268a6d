/*
 * Tests the statistics window by driving its controls. Each test starts with init, which logs in
 * with all rights, builds a main window, registers the M_Reports action, installs the report
 * actions and triggers that action to open the window. Fixture rows are then added through
 * addData. The count helper sets the two dates, the card filter and the page, then clicks
 * Btn_Count. The cards helper reads the CardCode column from the grid that belongs to that page.
 * cleanup undoes everything in reverse, including the preview hook, so that nothing leaks into the
 * next test.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "reports/ReportActions.h"
#include "reports/U_R_Count.h"
#include "sheet/SheetReader.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPieSeries>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// The statistics window driven by its controls: each page counted, filtered,
// sorted, exported, printed; the rights on its buttons; the chart page.
class TestRCount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); }
    void init();
    void cleanup();

    void opensWithThisMonth();
    void countsEachPage_data();
    void countsEachPage();
    void rights_data();
    void rights();
    void sortsAndSavesLayout();
    void exportsAndPrints();
    void chartPage();
    void countCardUsesApart();

private:
    void count(int tab, const QDate &from, const QDate &to, const QString &filter = {});
    QStringList cards(int tab) const;
    void addData();

    TestDb tdb;
    std::unique_ptr<QMainWindow> main;
    TFrm_R_Count *w = nullptr;
};

// Order matters: the action list is cleared before M_Reports is added, the report actions are
// installed before the trigger, and the form is looked up only after the trigger has opened it.
void TestRCount::init()
{
    ORVALIS_INIT_DB(tdb);
    loginWithAllRights();
    main = makeMainWindow();
    Actions::clear();
    auto *a = new QAction(main.get());
    a->setObjectName(u"M_Reports"_s);
    Actions::add(a);
    reports::installActions(main.get());
    QVERIFY(Actions::trigger(Cmd::M_Reports));
    w = FindChildForm<TFrm_R_Count>();
    QVERIFY(w);
    w->FormShow();
    // The data is added after the window is shown; nothing is queried until a count is made.
    addData();
}

void TestRCount::cleanup()
{
    // Preview hooks capture locals of the finished test by reference, so the hook is dropped
    // before any later preview could call it.
    ReportPreview::setTestHook({});
    WindowHost::closeAllChildren();
    w = nullptr;
    Actions::clear();
    main.reset();
    tdb.tearDown();
}

void TestRCount::addData()
{
    // The card codes are chosen so that filters can be checked by substring. "12" matches 12, 112
    // and 1203; "120" matches only 1203; "1" matches 112.
    const QList<std::tuple<QString, QString>> members = {
        {u"12"_s, u"折扣卡"_s}, {u"112"_s, u"储值卡"_s}, {u"1203"_s, u"升级卡"_s}, {u"21"_s, u"储值卡"_s}};
    for (const auto &[code, kind] : members)
        tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state) values (?, ?, ?, '可用')"_s,
                 {code, QString(u"会员"_s + code), kind});
    int n = 0;
    // Each bill copies UserID and CardCode from T_Card through a select, so a code missing from
    // T_Card inserts no bill. Each bill also gets one detail row with the same amount and the
    // given Cent.
    auto bill = [&](const QString &code, const QDate &date, const QString &amount, double cent) {
        const QString billCode = u"XF-%1-%2"_s.arg(date.toString(u"yyyy-MM-dd"_s)).arg(++n, 4, 10, QChar(u'0'));
        tdb.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, F_User) "
                 u"select UserID, CardCode, ?, ?, ?, 'Admin' from T_Card where CardCode = ?"_s,
                 {date, tdb.db().money(Money::fromString(amount)), billCode, code});
        tdb.exec(u"insert into T_CardCashDetail (BillCode, GoodsCode, GoodsName, Number, CashMoney, Cent) "
                 u"values (?, 'G01', '洗发', 1, ?, ?)"_s,
                 {billCode, tdb.db().money(Money::fromString(amount)), cent});
    };
    // The May bills total 100.10 + 0.20 + 30 + 45.5 = 175.80. By card that is 12 with 100.30, 112
    // with 30, and 1203 with 45.5. Card 21's bill on 2 June falls outside May.
    bill(u"12"_s, QDate(2026, 5, 1), u"100.10"_s, 10);
    bill(u"12"_s, QDate(2026, 5, 31), u"0.20"_s, 1);
    bill(u"112"_s, QDate(2026, 5, 15), u"30"_s, 3);
    bill(u"1203"_s, QDate(2026, 5, 15), u"45.5"_s, 4);
    bill(u"21"_s, QDate(2026, 6, 2), u"999"_s, 9);
    // The May top-ups total 500 + 200 + 80 = 780. All three are entered as 储值卡.
    for (const auto &[code, date, amount] : {std::tuple{u"12"_s, QDate(2026, 5, 3), u"500"_s},
                                             std::tuple{u"112"_s, QDate(2026, 5, 15), u"200"_s},
                                             std::tuple{u"21"_s, QDate(2026, 5, 31), u"80"_s}})
        tdb.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType) values (?, ?, ?, ?, 'Admin', '储值卡')"_s,
                 {code, QString(u"会员"_s + code), date, tdb.db().money(Money::fromString(amount))});
    // There is one exchange, for card 112: two items with DHCent 10.
    tdb.exec(u"insert into T_DHRecord (UserID, CardCode, GoodsCode, GoodsName, DHDate, DHNum, Cent, DHCent) "
             u"select UserID, CardCode, 'L01', '毛巾', ?, 2, 5, 10 from T_Card where CardCode = '112'"_s,
             {QDate(2026, 5, 20)});
}

void TestRCount::count(int tab, const QDate &from, const QDate &to, const QString &filter)
{
    w->findChild<QDateEdit *>(u"DateTimePicker1"_s)->setDate(from);
    w->findChild<QDateEdit *>(u"DateTimePicker2"_s)->setDate(to);
    // An empty filter still overwrites the text field, so an earlier filter never carries over
    // into the next count.
    w->findChild<QLineEdit *>(u"Edit_CardCode"_s)->setText(filter);
    w->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(tab);
    w->findChild<QPushButton *>(u"Btn_Count"_s)->click();
}

QStringList TestRCount::cards(int tab) const
{
    QStringList out;
    // Grids are named DBGridEh1 upward by page, so tab 0 reads DBGridEh1. A missing grid or data
    // set yields an empty list.
    DataGrid *g = w->findChild<DataGrid *>(u"DBGridEh%1"_s.arg(tab + 1));
    for (int r = 0; g && g->dataSet() && r < g->dataSet()->rowCount(); ++r)
        out << g->displayText(r, u"CardCode"_s);
    return out;
}

void TestRCount::opensWithThisMonth()
{
    const QDate today = QDate::currentDate();
    QCOMPARE(w->findChild<QDateEdit *>(u"DateTimePicker1"_s)->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(w->findChild<QDateEdit *>(u"DateTimePicker2"_s)->date(), today);
    QCOMPARE(w->windowTitle(), u"统计报表"_s);
    const QStringList captions{u"会员消费汇总报表"_s, u"会员消费明细表"_s, u"商品兑换明细表"_s, u"会员充值统计报表"_s,
                               u"统计图表"_s};
    auto *pages = w->findChild<QTabWidget *>(u"PageControl1"_s);
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(pages->tabText(i), captions[i]);
    QCOMPARE(w->findChild<QPushButton *>(u"Btn_Count"_s)->text(), u"统计(&C)"_s);
    // Nothing is counted before the button.
    QVERIFY(!w->result(0));
}

void TestRCount::countsEachPage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("sumField");
    QTest::addColumn<QString>("sum");
    // The summary, smallest total first; the 2 June bill belongs to June.
    QTest::newRow("summary") << 0 << QString() << QStringList{u"112"_s, u"1203"_s, u"12"_s} << u"CashMoney"_s
                             << u"175.80"_s;
    // The "12" filter matches all three May cards by substring. Their Cent values add up to 10 + 1
    // + 3 + 4 = 18.
    QTest::newRow("summary filtered") << 0 << u"12"_s << QStringList{u"112"_s, u"1203"_s, u"12"_s} << u"Cent"_s
                                      << u"18.00"_s;
    QTest::newRow("bills") << 1 << QString() << QStringList{u"112"_s, u"12"_s, u"12"_s, u"1203"_s} << u"CashMoney"_s
                           << u"175.80"_s;
    QTest::newRow("bills filtered") << 1 << u"120"_s << QStringList{u"1203"_s} << u"CashMoney"_s << u"45.50"_s;
    QTest::newRow("exchanges") << 2 << u"1"_s << QStringList{u"112"_s} << u"DHCent"_s << u"10.00"_s;
    QTest::newRow("top-ups") << 3 << QString() << QStringList{u"112"_s, u"12"_s, u"21"_s} << u"xfmoney"_s
                             << u"780.00"_s;
    // On the top-ups page "12" matches only card 12, so 112's 200 is left out and the sum is 500.
    QTest::newRow("top-ups exact card") << 3 << u"12"_s << QStringList{u"12"_s} << u"xfmoney"_s << u"500.00"_s;
}

void TestRCount::countsEachPage()
{
    QFETCH(int, tab);
    QFETCH(QString, filter);
    QFETCH(QStringList, cards);
    QFETCH(QString, sumField);
    QFETCH(QString, sum);
    count(tab, QDate(2026, 5, 1), QDate(2026, 5, 31), filter);
    QCOMPARE(this->cards(tab), cards);
    DataGrid *g = w->findChild<DataGrid *>(u"DBGridEh%1"_s.arg(tab + 1));
    QCOMPARE(g->footerText(sumField), sum);
    // Counting again for another period shows that period alone.
    count(tab, QDate(2026, 6, 1), QDate(2026, 6, 30), filter);
    // June holds only card 21's 999 bill. It therefore shows on the summary and bills pages when
    // there is no filter, while the filtered rows and the exchange and top-up pages come up empty.
    QCOMPARE(this->cards(tab), tab <= 1 && filter.isEmpty() ? QStringList{u"21"_s} : QStringList{});
}

void TestRCount::rights_data()
{
    QTest::addColumn<bool>("mayExport");
    QTest::addColumn<bool>("mayPrint");
    QTest::newRow("neither") << false << false;
    QTest::newRow("export") << true << false;
    QTest::newRow("print") << false << true;
}

// Rights 59 (export) and 60 (print) switch the buttons of every page, the
// top-ups' and the charts' too; a button switched on anyway still refuses.
void TestRCount::rights()
{
    QFETCH(bool, mayExport);
    QFETCH(bool, mayPrint);
    Session::instance().setRight(59, mayExport);
    Session::instance().setRight(60, mayPrint);
    // FormShow runs again so the buttons are set from the rights just changed.
    w->FormShow();
    // BitBtn1 to BitBtn10 come in pairs: odd-numbered buttons export and follow right 59,
    // even-numbered buttons print and follow right 60.
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(w->findChild<QPushButton *>(u"BitBtn%1"_s.arg(i))->isEnabled(), i % 2 ? mayExport : mayPrint);
    if (!mayExport) {
        ScriptedPrompt sp;
        auto *exportTopUps = w->findChild<QPushButton *>(u"BitBtn7"_s);
        // Enabling the export button by hand still yields exactly one refusal message and no file
        // prompt.
        exportTopUps->setEnabled(true);
        exportTopUps->click();
        QVERIFY(sp.fileCaptions.isEmpty());
        QCOMPARE(sp.messages.size(), 1);
        QVERIFY(sp.last().text.startsWith(u"对不起，您没有"_s));
    }
}

void TestRCount::sortsAndSavesLayout()
{
    ScriptedPrompt sp;
    count(3, QDate(2026, 5, 1), QDate(2026, 5, 31));
    DataGrid *g = w->findChild<DataGrid *>(u"DBGridEh4"_s);
    g->clickTitle(u"xfmoney"_s, false);
    // The second click on the same title reverses the order, so the top-ups run 500, 200, 80.
    g->clickTitle(u"xfmoney"_s, false); // descending
    QCOMPARE(cards(3), (QStringList{u"12"_s, u"112"_s, u"21"_s}));

    QList<DataGrid::Column> cols = g->columns();
    cols[0].width = 133;
    g->setColumns(cols);
    // The N4 action stores the changed width in T_FieldShow under R_MemXF, which is the name used
    // for the top-ups grid.
    w->findChild<QAction *>(u"N4"_s)->trigger();
    QVERIFY(sp.hasText(u"表格列属性已成功保存!"_s));
    QCOMPARE(tdb.scalar(u"select Width from T_FieldShow where TableName = 'R_MemXF' and Field = ?"_s, {cols[0].field})
                 .toInt(),
             133);
}

void TestRCount::exportsAndPrints()
{
    ScriptedPrompt sp;
    count(1, QDate(2026, 5, 1), QDate(2026, 5, 31));
    const QString file = tdb.home() + u"/bills.xlsx"_s;
    sp.chooseFile(file);
    sp.answer(QMessageBox::Cancel); // do not open the file afterwards
    w->findChild<QPushButton *>(u"BitBtn3"_s)->click();
    SheetData book;
    QString error;
    QVERIFY2(sheet::readFirstSheet(file, &book, &error), qPrintable(error));
    // The six rows are the caption row, the four May bills and the sums row.
    QCOMPARE(book.rows.size(), 6); // captions, four bills and the sums
    QVERIFY2(book.rows.last().contains(u"175.80"_s), qPrintable(book.rows.last().join(u'|')));

    QStringList titles;
    // The hook records the Memo_Title text of the first page of every preview that opens.
    ReportPreview::setTestHook([&](ReportPreview *p) {
        for (const LayoutItem &item : p->pages().first().items)
            if (item.objectName == u"Memo_Title"_s)
                titles << item.text;
    });
    count(3, QDate(2026, 5, 1), QDate(2026, 5, 31));
    // BitBtn8 prints the top-ups page; BitBtn4 prints the bills once that page is made current.
    w->findChild<QPushButton *>(u"BitBtn8"_s)->click();
    w->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(1);
    w->findChild<QPushButton *>(u"BitBtn4"_s)->click();
    QCOMPARE(titles, (QStringList{u" 会员充值统计表"_s, u"会员消费明细表"_s}));
}

void TestRCount::chartPage()
{
    ScriptedPrompt sp;
    count(TFrm_R_Count::ChartTab, QDate(2026, 5, 1), QDate(2026, 5, 31));
    QChart *daily = w->findChild<QChartView *>(u"Chart_Daily"_s)->chart();
    QCOMPARE(daily->series().size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(daily->series().first());
    QVERIFY(bars);
    QCOMPARE(bars->barSets().size(), 2);
    // Days with bills or top-ups: 1, 3, 15, 31 May.
    QCOMPARE(bars->barSets()[0]->count(), 4);
    QCOMPARE(bars->barSets()[0]->at(2), 75.5);  // 15 May bills
    QCOMPARE(bars->barSets()[1]->at(2), 200.0); // 15 May top-ups
    QChart *kinds = w->findChild<QChartView *>(u"Chart_Kinds"_s)->chart();
    auto *pie = qobject_cast<QPieSeries *>(kinds->series().first());
    QVERIFY(pie);
    // The three slices are the card kinds with May bills: 折扣卡 with 100.30, 储值卡 with 30 and 升级卡
    // with 45.5.
    QCOMPARE(pie->count(), 3);
    QCOMPARE(pie->sum(), 175.8);

    const QString file = tdb.home() + u"/chart"_s;
    sp.chooseFile(file);
    w->findChild<QPushButton *>(u"BitBtn9"_s)->click();
    // The chosen name has no extension, and the picture is found with .png appended.
    QImage saved(file + u".png"_s);
    QCOMPARE(saved.size(), QSize(1200, 500));

    int pages = 0;
    ReportPreview::setTestHook([&](ReportPreview *p) { pages = p->pageCount(); });
    w->findChild<QPushButton *>(u"BitBtn10"_s)->click();
    QCOMPARE(pages, 1);
}

// A count card's bills hold uses where money bills hold yuan: the summary, the bills,
// their export and the charts keep them out of every amount and show them in 次.
void TestRCount::countCardUsesApart()
{
    ScriptedPrompt sp;
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state) values ('J9', '计次', '计次卡', '可用')"_s);
    for (const auto &[code, date, uses] : {std::tuple{u"XF-J9-1"_s, QDate(2026, 5, 15), 3},
                                           std::tuple{u"XF-J9-2"_s, QDate(2026, 5, 20), 2}}) {
        // CashMoney holds the uses, 3 and 2, so the footers show 175.80 / 5次 and the J9 row shows
        // 5次.
        tdb.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, Time, Money, Percent, BillCode, F_User) "
                 u"select UserID, CardCode, ?, ?, ?, 9, 1, ?, 'Admin' from T_Card where CardCode = 'J9'"_s,
                 {date, uses, double(uses), code});
        tdb.exec(u"insert into T_CardCashDetail (BillCode, CardCode, Cent) values (?, 'J9', 1)"_s, {code});
    }
    count(0, QDate(2026, 5, 1), QDate(2026, 5, 31));
    DataGrid *summary = w->findChild<DataGrid *>(u"DBGridEh1"_s);
    QCOMPARE(summary->footerText(u"CashMoney"_s), u"175.80 / 5次"_s);
    QVERIFY(cards(0).contains(u"J9"_s));
    for (int r = 0; r < summary->dataSet()->rowCount(); ++r)
        if (summary->dataSet()->value(r, u"CardCode"_s).toString() == u"J9"_s)
            QCOMPARE(summary->displayText(r, u"CashMoney"_s), u"5次"_s);

    count(1, QDate(2026, 5, 1), QDate(2026, 5, 31));
    DataGrid *bills = w->findChild<DataGrid *>(u"DBGridEh2"_s);
    QCOMPARE(bills->footerText(u"CashMoney"_s), u"175.80 / 5次"_s);
    const QString file = tdb.home() + u"/uses.xlsx"_s;
    sp.chooseFile(file);
    sp.answer(QMessageBox::Cancel);
    w->findChild<QPushButton *>(u"BitBtn3"_s)->click();
    SheetData book;
    QString error;
    QVERIFY2(sheet::readFirstSheet(file, &book, &error), qPrintable(error));
    // The amount column is found by its caption rather than by position.
    const int amountColumn = int(book.rows.first().indexOf(u"消费金额"_s));
    QVERIFY(amountColumn >= 0);
    QStringList amounts;
    for (const QStringList &row : book.rows.mid(1))
        amounts << row.value(amountColumn);
    QVERIFY2(amounts.contains(u"3次"_s) && amounts.contains(u"2次"_s), qPrintable(amounts.join(u'|')));
    // The last row is the sums row, which joins money and uses in the same way as the grid footer.
    QCOMPARE(amounts.last(), u"175.80 / 5次"_s);

    count(TFrm_R_Count::ChartTab, QDate(2026, 5, 1), QDate(2026, 5, 31));
    QChart *kinds = w->findChild<QChartView *>(u"Chart_Kinds"_s)->chart();
    auto *pie = qobject_cast<QPieSeries *>(kinds->series().first());
    QVERIFY(pie);
    QCOMPARE(pie->count(), 3); // the money kinds only
    QCOMPARE(pie->sum(), 175.8);
    QVERIFY2(kinds->title().contains(u"计次卡消费 5次"_s), qPrintable(kinds->title()));
    auto *bars = qobject_cast<QBarSeries *>(w->findChild<QChartView *>(u"Chart_Daily"_s)->chart()->series().first());
    QVERIFY(bars);
    // J9's three uses on 15 May leave that day's bar at 75.5.
    QCOMPARE(bars->barSets()[0]->at(2), 75.5); // 15 May: the money bills alone
}

QTEST_MAIN(TestRCount)
#include "tst_rcount.moc"
