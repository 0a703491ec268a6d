/*
 * Statistics window where a date range and a card number filter drive several list pages and a
 * chart page. Each list page is a read-only grid with export and print buttons; the chart page has
 * a daily bar chart and a pie per card kind. Counting dispatches on the current tab: a list page
 * runs one statement into its grid and keeps the result in m_results, while the chart page fetches
 * figures into m_figures. Grids, results and button pairs are indexed by tab, with the chart pair
 * after the list pairs, and export, print and picture building read those stored results and
 * figures back.
 */
#include "U_R_Count.h"

#include "ChartReport.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/Statistics.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One row per list tab: the caption, the grid configuration name (used both to lay out the grid
// and to save its columns) and the print title.
struct ListPage
{
    const char16_t *caption;   // tab caption
    const char16_t *config;    // grid configuration in T_FieldShow
    const char16_t *printTitle;
};

// The list pages in tab order; the top-ups' print title begins with a blank.
constexpr ListPage listPages[TFrm_R_Count::TabCount] = {
    {u"会员消费汇总报表", u"R_MemCount", u"会员消费汇总报表"},
    {u"会员消费明细表", u"R_MemDetail", u"会员消费明细表"},
    {u"商品兑换明细表", u"R_DHRecord", u"商品兑换明细表"},
    {u"会员充值统计报表", u"R_MemXF", u" 会员充值统计表"},
};

// Turns the char16_t literals of listPages into QStrings; the table holds raw pointers so it can
// stay constexpr.
QString str(const char16_t *s) { return QString::fromUtf16(s); }

// Shared by the on-screen charts and chartPicture so both are drawn alike; animation is off so a
// grab shows the finished chart.
QChartView *newChartView(const QString &name)
{
    auto *view = new QChartView;
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    view->chart()->setAnimationOptions(QChart::NoAnimation);
    return view;
}

} // namespace

// The list pages are added first, in listPages order, so the tab index equals the list index, and
// the chart page comes after them.
TFrm_R_Count::TFrm_R_Count(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"TFrm_R_Count"_s);
    setWindowTitle(u"统计报表"_s);

    Label1 = new QLabel(u"统计时间"_s, this);
    Label1->setObjectName(u"Label1"_s);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(u"DateTimePicker1"_s);
    Label2 = new QLabel(u"~"_s, this);
    Label2->setObjectName(u"Label2"_s);
    DateTimePicker2 = new QDateEdit(this);
    DateTimePicker2->setObjectName(u"DateTimePicker2"_s);
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setMinimumWidth(110);
    }
    Label3 = new QLabel(u"会员卡号"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Edit_CardCode = new QLineEdit(this);
    Edit_CardCode->setObjectName(u"Edit_CardCode"_s);
    Edit_CardCode->setMaxLength(50);
    Btn_Count = new QPushButton(u"统计(&C)"_s, this);
    Btn_Count->setObjectName(u"Btn_Count"_s);
    connect(Btn_Count, &QPushButton::clicked, this, &TFrm_R_Count::Btn_CountClick);
    // The card reader types the number followed by Enter.
    connect(Edit_CardCode, &QLineEdit::returnPressed, this, &TFrm_R_Count::Btn_CountClick);

    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(DateTimePicker1);
    top->addWidget(Label2);
    top->addWidget(DateTimePicker2);
    top->addSpacing(16);
    top->addWidget(Label3);
    top->addWidget(Edit_CardCode);
    top->addSpacing(16);
    top->addWidget(Btn_Count);
    top->addStretch();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    for (int tab = 0; tab < TabCount; ++tab)
        buildListPage(tab, str(listPages[tab].caption));
    PageControl1->addTab(buildChartPage(), u"统计图表"_s);
    PageControl1->widget(ChartTab)->setObjectName(u"TabSheet5"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
}

// Members are destroyed after this body, and child widgets only later in QWidget's destructor.
// Without detaching here, the grids would still point at freed result sets.
TFrm_R_Count::~TFrm_R_Count()
{
    // The grids show the results: they let go of them first.
    for (DataGrid *g : grids)
        if (g)
            g->setDataSet(nullptr);
}

void TFrm_R_Count::buildListPage(int tab, const QString &caption)
{
    auto *page = new QWidget;
    // Names count from 1. For example, tab 2 gives TabSheet3, DBGridEh3 and PopupMenu3, and its
    // buttons BitBtn5 and BitBtn6 sit in BitBtn slots 4 and 5.
    page->setObjectName(u"TabSheet%1"_s.arg(tab + 1));
    auto *grid = new DataGrid(page);
    grid->setObjectName(u"DBGridEh%1"_s.arg(tab + 1));
    grid->setReadOnly(true);
    grids[size_t(tab)] = grid;
    // The summary's and the bills' money columns hold uses on count cards' rows.
    if (tab == 0 || tab == 1)
        ShowCountCardUsesApart(grid, {u"CashMoney"_s, u"Money"_s});
    // Every list re-sorts by its markers (the top-ups' list too: a marker that
    // does not reorder its rows would only mislead).
    connect(grid, &DataGrid::sortMarkingChanged, this, [this, tab] {
        // Before the first count there is no result, and a marker change does nothing.
        if (DataSet *ds = result(tab))
            ApplyGridSort(grids[size_t(tab)], ds);
    });

    auto *menu = new QMenu(page);
    menu->setObjectName(u"PopupMenu%1"_s.arg(tab + 1));
    QAction *save = menu->addAction(u"保存列属性"_s);
    save->setObjectName(u"N%1"_s.arg(tab + 1));
    connect(save, &QAction::triggered, this, [this, tab] { SaveLayoutClick(tab); });
    SetGridPopupMenu(grid, menu);

    auto *exportBtn = new QPushButton(u"导出"_s, page);
    exportBtn->setObjectName(u"BitBtn%1"_s.arg(2 * tab + 1));
    auto *printBtn = new QPushButton(u"打印"_s, page);
    printBtn->setObjectName(u"BitBtn%1"_s.arg(2 * tab + 2));
    // applyRights walks BitBtn in pairs with export first, so this slot order matters.
    BitBtn[size_t(2 * tab)] = exportBtn;
    BitBtn[size_t(2 * tab + 1)] = printBtn;
    connect(exportBtn, &QPushButton::clicked, this, [this, tab] { ExportClick(tab); });
    connect(printBtn, &QPushButton::clicked, this, [this, tab] { PrintClick(tab); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportBtn);
    buttons->addWidget(printBtn);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    PageControl1->addTab(page, caption);
}

QWidget *TFrm_R_Count::buildChartPage()
{
    auto *page = new QWidget;
    m_chartArea = new QWidget(page);
    m_chartArea->setObjectName(u"ChartArea"_s);
    m_chartArea->setAutoFillBackground(true);
    m_chartArea->setBackgroundRole(QPalette::Base);
    Chart_Daily = newChartView(u"Chart_Daily"_s);
    Chart_Kinds = newChartView(u"Chart_Kinds"_s);
    Chart_Daily->chart()->setTitle(u"每日消费与充值"_s);
    Chart_Kinds->chart()->setTitle(u"各类会员卡消费（元）"_s);
    auto *charts = new QHBoxLayout(m_chartArea);
    charts->addWidget(Chart_Daily, 3);
    charts->addWidget(Chart_Kinds, 2);

    auto *exportBtn = new QPushButton(u"导出图片"_s, page);
    exportBtn->setObjectName(u"BitBtn9"_s);
    auto *printBtn = new QPushButton(u"打印"_s, page);
    printBtn->setObjectName(u"BitBtn10"_s);
    // The chart pair follows the list pages' pairs in BitBtn.
    BitBtn[8] = exportBtn;
    BitBtn[9] = printBtn;
    connect(exportBtn, &QPushButton::clicked, this, &TFrm_R_Count::ChartExportClick);
    connect(printBtn, &QPushButton::clicked, this, &TFrm_R_Count::ChartPrintClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportBtn);
    buttons->addWidget(printBtn);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_chartArea, 1);
    layout->addLayout(buttons);
    return page;
}

void TFrm_R_Count::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show resets the form, so hiding and reshowing the window keeps the period and
    // the card number.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_R_Count::FormShow()
{
    m_shown = true;
    const QDate today = QDate::currentDate();
    // The period defaults to the month so far: on the 17th it runs from the 1st to the 17th.
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(today);
    setWindowTitle(u"统计报表"_s);
    Edit_CardCode->clear();
    applyRights();
}

// Greys out each export and print button by the session's rights. The click handlers still check
// the rights themselves through permission::check.
void TFrm_R_Count::applyRights()
{
    const Session &s = Session::instance();
    const bool mayExport = s.right(Right::ExportStatistics);
    const bool mayPrint = s.right(Right::PrintStatistics);
    // Every page's export and print, the top-ups' and the charts' too.
    for (size_t i = 0; i < BitBtn.size(); i += 2) {
        BitBtn[i]->setEnabled(mayExport);
        BitBtn[i + 1]->setEnabled(mayPrint);
    }
}

DataSet *TFrm_R_Count::result(int tab) const
{
    // Any index outside the list tabs, the chart tab included, yields null.
    return tab >= 0 && tab < TabCount ? m_results[size_t(tab)].get() : nullptr;
}

void TFrm_R_Count::Btn_CountClick()
{
    // Enter in the card box also comes here, so it counts whichever tab is open.
    const int tab = PageControl1->currentIndex();
    if (tab == ChartTab)
        countCharts();
    else
        countList(tab);
}

void TFrm_R_Count::countList(int tab)
{
    // The dates and the card box are read anew on every count, and the card text goes to the
    // statement unchanged.
    Database &db = Frm_Data()->ADOConnection1;
    const stats::Period period{DateTimePicker1->date(), DateTimePicker2->date()};
    const QString filter = Edit_CardCode->text();
    stats::Statement st;
    switch (tab) {
    case 0: st = stats::memberSummary(db, period, filter); break;
    case 1: st = stats::billDetails(db, period, filter); break;
    case 2: st = stats::exchangeDetails(db, period, filter); break;
    // Tab 3 and any other index reaching here take the top-ups' statement.
    default: st = stats::renewals(db, period, filter); break;
    }
    // A failed count leaves the page's last result as it was.
    ShowQueryInGrid(grids[size_t(tab)], &m_results[size_t(tab)], db, st.sql, st.args, str(listPages[tab].config), this);
}

void TFrm_R_Count::ExportClick(int tab)
{
    if (permission::check(this, Right::ExportStatistics))
        ExportGridToExcel(result(tab), grids[size_t(tab)], this);
}

void TFrm_R_Count::PrintClick(int tab)
{
    // Prints the grid as shown, titled from listPages.
    if (permission::check(this, Right::PrintStatistics))
        PrintGrid(grids[size_t(tab)], str(listPages[tab].printTitle), false, this);
}

void TFrm_R_Count::SaveLayoutClick(int tab) { SaveGridLayout(grids[size_t(tab)], str(listPages[tab].config), 1); }

namespace {

// Consumption and top-ups per day: the days that have either, in order, two bars each.
void fillDaily(QChart *chart, const stats::ChartFigures &fig)
{
    // A day is listed once even when both lists have it.
    QStringList days;
    for (const auto *list : {&fig.consumptionPerDay, &fig.topUpsPerDay})
        for (const stats::Amount &a : *list)
            if (!days.contains(a.label))
                days << a.label;
    // This is a string sort, which puts yyyy-MM-dd labels in date order.
    days.sort();
    // A day found in only one list gets 0 in the other, so both bar sets stay as long as days.
    auto valueOn = [](const QList<stats::Amount> &list, const QString &day) {
        for (const stats::Amount &a : list)
            if (a.label == day)
                return a.amount.toDouble();
        return 0.0;
    };
    auto *consumption = new QBarSet(u"消费金额"_s);
    auto *topUps = new QBarSet(u"充值金额"_s);
    double highest = 0;
    QStringList shortDays;
    for (const QString &day : days) {
        *consumption << valueOn(fig.consumptionPerDay, day);
        *topUps << valueOn(fig.topUpsPerDay, day);
        // at(count() - 1) reads back the value that was just appended.
        highest = std::max({highest, consumption->at(consumption->count() - 1), topUps->at(topUps->count() - 1)});
        shortDays << day.mid(5); // MM-dd: the year is in the period boxes
    }
    auto *bars = new QBarSeries;
    bars->append(consumption);
    bars->append(topUps);
    // Old series and axes are removed before the new ones are added, so counting again replaces
    // the chart instead of stacking another series.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    chart->addSeries(bars);
    auto *dayAxis = new QBarCategoryAxis;
    dayAxis->append(shortDays);
    // With more than 10 days the labels turn vertical.
    dayAxis->setLabelsAngle(days.size() > 10 ? -90 : 0);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    bars->attachAxis(dayAxis);
    auto *amountAxis = new QValueAxis;
    // Adds 5% headroom above the tallest bar, e.g. 800 gives 840 before applyNiceNumbers rounds
    // the range. With no data or only zeros the range is 0 to 1, so it is never empty.
    amountAxis->setRange(0, highest > 0 ? highest * 1.05 : 1);
    amountAxis->applyNiceNumbers();
    amountAxis->setLabelFormat(u"%.0f"_s);
    chart->addAxis(amountAxis, Qt::AlignLeft);
    bars->attachAxis(amountAxis);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

// Consumption per money card kind, each slice labelled with its kind and amount;
// the count cards' uses are no yuan: the title gives them apart.
void fillKinds(QChart *chart, const stats::ChartFigures &fig)
{
    QString title = u"各类会员卡消费（元）"_s;
    if (!fig.countUses.isZero())
        title += u"　计次卡消费 "_s + fig.countUses.toPlainString() + u"次"_s;
    chart->setTitle(title);
    chart->removeAllSeries();
    auto *pie = new QPieSeries;
    QStringList legend;
    for (const stats::Amount &a : fig.consumptionPerKind)
        if (a.amount > Money()) {
            pie->append(a.label, a.amount.toDouble());
            legend << a.label + u' ' + a.amount.toString(2);
        }
    // Short labels at the slices (kind and share), the amounts in the legend.
    for (QPieSlice *slice : pie->slices())
        slice->setLabel(slice->label() + u' ' + QString::number(slice->percentage() * 100, 'f', 1) + u'%');
    pie->setLabelsVisible(true);
    pie->setPieSize(0.45); // room for the labels beside the slices
    chart->addSeries(pie);
    const QList<QLegendMarker *> markers = chart->legend()->markers(pie);
    for (int i = 0; i < markers.size() && i < legend.size(); ++i)
        markers[i]->setLabel(legend[i]);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

} // namespace

void TFrm_R_Count::countCharts()
{
    stats::ChartFigures fig;
    QString error;
    // On failure the error is shown, and the charts and m_figures keep the last successful count.
    if (!stats::chartFigures(Frm_Data()->ADOConnection1, {DateTimePicker1->date(), DateTimePicker2->date()},
                             Edit_CardCode->text(), &fig, &error)) {
        Prompt::databaseError(this, error);
        return;
    }
    // Kept for chartPicture, which redraws from these figures rather than from the views.
    m_figures = fig;
    fillDaily(Chart_Daily->chart(), fig);
    fillKinds(Chart_Kinds->chart(), fig);
}

QImage TFrm_R_Count::chartPicture() const
{
    // Drawn afresh at a fixed size, so the picture does not depend on the window.
    QWidget area;
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.setAutoFillBackground(true);
    area.setBackgroundRole(QPalette::Base);
    QChartView *daily = newChartView(u"Picture_Daily"_s);
    QChartView *kinds = newChartView(u"Picture_Kinds"_s);
    // Only the daily title is copied; fillKinds sets its own title from the figures.
    daily->chart()->setTitle(Chart_Daily->chart()->title());
    fillDaily(daily->chart(), m_figures);
    fillKinds(kinds->chart(), m_figures);
    // The layout parents both views to area, so they are destroyed with it when the function
    // returns.
    auto *layout = new QHBoxLayout(&area);
    layout->addWidget(daily, 3);
    layout->addWidget(kinds, 2);
    // ChartPrintClick hands this 1200×500 image to pictureTemplate, which scales it to the page
    // width.
    area.resize(1200, 500);
    area.show(); // not on screen: lays the charts out at this size
    QImage image = area.grab().toImage();
    area.hide();
    return image;
}

void TFrm_R_Count::ChartExportClick()
{
    if (!permission::check(this, Right::ExportStatistics))
        return;
    const QString file = Prompt::saveFileName(this, u"导出图片"_s, u"统计图表.png"_s, u"PNG图片(*.png)"_s);
    if (file.isEmpty())
        return;
    // As in askSaveFileWithSuffix, the overwrite question comes only when ".png" was appended,
    // since the typed name went through the dialog. "chart" becomes "chart.png", while "chart.PNG"
    // is kept.
    const QString name = file.endsWith(u".png"_s, Qt::CaseInsensitive) ? file : file + u".png"_s;
    if (name != file && !Prompt::mayOverwrite(this, name))
        return;
    // A failed write is reported with the file name, and nothing else happens.
    if (!chartPicture().save(name, "PNG"))
        Prompt::error(this, u"错误"_s, u"文件"_s + name + u"无法写入"_s);
}

void TFrm_R_Count::ChartPrintClick()
{
    if (!permission::check(this, Right::PrintStatistics))
        return;
    // The subtitle is the period as shown in the boxes, "yyyy-MM-dd ~ yyyy-MM-dd".
    const QString period = DateTimePicker1->date().toString(u"yyyy-MM-dd"_s) + u" ~ "_s
                           + DateTimePicker2->date().toString(u"yyyy-MM-dd"_s);
    reports::printPicture(this, u"统计图表"_s, period, chartPicture());
}
