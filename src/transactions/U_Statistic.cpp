/*
 * Builds the shift handover window entirely in code. The constructor sets up two date-time edits,
 * which default to the session's login time and shift end, plus query and print buttons and three
 * tabs. Two tabs hold read-only grids, each with a column menu, and the third holds a page of
 * total labels. Query gets the bills statement, the top-ups statement and the totals for the
 * chosen interval from stats. It shows both statements through ShowQueryInGrid, which fills
 * m_bills and m_topUps, and then writes the totals into the labels. Print prints the current tab's
 * grid, or on the totals tab fills the frx_xinxi report from the labels, which needs a finished
 * query.
 */
#include "U_Statistic.h"

#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "grid/U_FieldShow.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// These names are the layout keys for each grid, and buildListPage also compares against
// BillsConfig to choose the bills-only column handling.
const QString BillsConfig = u"R_MemDetail"_s;
const QString TopUpsConfig = u"R_MemXF"_s;
} // namespace

TFrm_Statistic::TFrm_Statistic(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFrm_Statistic"_s);
    setWindowTitle(u"交班管理"_s);
    resize(820, 520);

    auto *startCaption = new QLabel(u"开始时间"_s, this);
    auto *endCaption = new QLabel(u"截至时间"_s, this);
    DT1 = new QDateTimeEdit(this);
    DT1->setObjectName(u"DT1"_s);
    DT2 = new QDateTimeEdit(this);
    DT2->setObjectName(u"DT2"_s);
    for (QDateTimeEdit *d : {DT1, DT2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    Btn_CX = new QPushButton(u"查询"_s, this);
    Btn_CX->setObjectName(u"Btn_CX"_s);
    Btn_Pri = new QPushButton(u"打印"_s, this);
    Btn_Pri->setObjectName(u"Btn_Pri"_s);
    connect(Btn_CX, &QPushButton::clicked, this, &TFrm_Statistic::Btn_CXClick);
    connect(Btn_Pri, &QPushButton::clicked, this, &TFrm_Statistic::Btn_PriClick);
    // The button is only disabled here. Btn_PriClick checks the right again when clicked.
    Btn_Pri->setEnabled(permission::granted(Right::HandoverPrint));

    auto *top = new QHBoxLayout;
    top->addWidget(startCaption);
    top->addWidget(DT1);
    top->addSpacing(12);
    top->addWidget(endCaption);
    top->addWidget(DT2);
    top->addSpacing(12);
    top->addWidget(Btn_CX);
    top->addWidget(Btn_Pri);
    top->addStretch();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    // buildListPage hands back the grid and menu through out-parameters. The tab order matters
    // because Btn_PriClick branches on index 0, index 1 or any other.
    PageControl1->addTab(buildListPage(1, &DBGridEh1, &PopupMenu1, BillsConfig), u"会员消费信息"_s);
    PageControl1->addTab(buildListPage(2, &DBGridEh2, &PopupMenu2, TopUpsConfig), u"会员充值信息"_s);
    PageControl1->addTab(buildTotalsPage(), u"综合信息"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    // The shift began at the login and ends when the handover was asked for.
    const Session &s = Session::instance();
    // Either time falls back to the current moment when the session has no valid value.
    DT1->setDateTime(s.LoginTime.isValid() ? s.LoginTime : QDateTime::currentDateTime());
    DT2->setDateTime(s.ShiftEnd.isValid() ? s.ShiftEnd : QDateTime::currentDateTime());
}

TFrm_Statistic::~TFrm_Statistic()
{
    // m_bills and m_topUps are destroyed before QWidget's destructor deletes the child grids.
    // Detaching the grids here means they never point at a freed DataSet.
    DBGridEh1->setDataSet(nullptr);
    DBGridEh2->setDataSet(nullptr);
}

QWidget *TFrm_Statistic::buildListPage(int n, DataGrid **grid, QMenu **menu, const QString &config)
{
    // The page is created without a parent, and addTab reparents it to the tab widget.
    auto *page = new QWidget;
    page->setObjectName(u"TabSheet%1"_s.arg(n));
    auto *g = new DataGrid(page);
    g->setObjectName(u"DBGridEh%1"_s.arg(n));
    g->setReadOnly(true);
    *grid = g;
    // Only the bills grid passes its CashMoney and Money columns to ShowCountCardUsesApart.
    if (config == BillsConfig)
        ShowCountCardUsesApart(g, {u"CashMoney"_s, u"Money"_s});
    // Re-sorts the grid's data set when the sort marks change. Before the first query the grid has
    // no data set, so this does nothing.
    connect(g, &DataGrid::sortMarkingChanged, this, [g] {
        if (DataSet *ds = g->dataSet())
            ApplyGridSort(g, ds);
    });

    // Menu entries: N3/N1 on the bills' grid, N4/N2 on the top-ups' grid.
    auto *m = new QMenu(page);
    m->setObjectName(u"PopupMenu%1"_s.arg(n));
    *menu = m;
    QAction *fields = m->addAction(u"设置列字段显示"_s);
    fields->setObjectName(u"N%1"_s.arg(n + 2));
    QAction *save = m->addAction(u"保存列表属性"_s);
    save->setObjectName(u"N%1"_s.arg(n));
    // The lambda captures the grid and config by value. After the field dialog closes, the columns
    // are rebuilt from that config, but only when a query has already filled the grid.
    connect(fields, &QAction::triggered, this, [this, g, config] {
        TFrm_FieldShow dlg(this);
        dlg.ConfigTableName = config;
        dlg.exec();
        if (g->dataSet())
            BuildGridColumns(g, g->dataSet(), config);
    });
    connect(save, &QAction::triggered, this, [g, config] { SaveGridLayout(g, config, 1); });
    SetGridPopupMenu(g, m);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(g);
    return page;
}

QWidget *TFrm_Statistic::buildTotalsPage()
{
    auto *page = new QWidget;
    page->setObjectName(u"TabSheet3"_s);
    auto *heading = new QLabel(u"会员交班综合信息"_s, page);
    heading->setObjectName(u"Label_Heading"_s);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int row = 0;
    // Puts a right-aligned caption in column 0 and an empty value label in column 1 on the current
    // row, then advances the row. Because row is captured by reference, each call lands on the
    // next row, and the value label is returned.
    auto add = [&](const QString &caption, const QString &name) {
        auto *c = new QLabel(caption, page);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *v = new QLabel(page);
        v->setObjectName(name);
        v->setMinimumWidth(160);
        grid->addWidget(c, row, 0);
        grid->addWidget(v, row, 1);
        ++row;
        return v;
    };
    lbl_Datetime3 = add(u"交班时间:"_s, u"lbl_Datetime3"_s);
    lbl_zkcard = add(u"折扣卡消费:"_s, u"lbl_zkcard"_s);
    lbl_czcard = add(u"储值卡消费:"_s, u"lbl_czcard"_s);
    lbl_hj = add(u"合计:"_s, u"lbl_hj"_s);
    lbl_hjcz = add(u"会员储值共:"_s, u"lbl_hjcz"_s);
    lbl_ssmoney = add(u"实收现金为:"_s, u"lbl_ssmoney"_s);
    lbl_ssmoney->setToolTip(u"折扣卡消费实际收到的现金，加上会员储值（冲减已扣除）；欠款和导入的期初余额不是现金"_s);
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The separator takes a row of its own and spans both columns.
    grid->addWidget(line, row++, 0, 1, 2);
    lbl_zkss = add(u"折扣卡实收:"_s, u"lbl_zkss"_s);
    lbl_zkqk = add(u"折扣卡欠款:"_s, u"lbl_zkqk"_s);
    lbl_cjmoney = add(u"其中冲减:"_s, u"lbl_cjmoney"_s);
    lbl_cjmoney->setToolTip(u"会员储值中冲减（退回）的金额，已从会员储值和实收现金中扣除"_s);
    lbl_sjcard = add(u"升级卡消费:"_s, u"lbl_sjcard"_s);
    lbl_jccard = add(u"计次卡消费:"_s, u"lbl_jccard"_s);
    lbl_jccard->setToolTip(u"计次卡消费的是次数，不计入任何金额"_s);
    lbl_cardmoney = add(u"会员卡储值余额:"_s, u"lbl_cardmoney"_s);
    lbl_cardmoney->setToolTip(u"交班时所有储值卡和升级卡中的余额合计（预收款）"_s);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addLayout(grid);
    centre->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addSpacing(12);
    layout->addWidget(heading);
    layout->addSpacing(12);
    layout->addLayout(centre);
    layout->addStretch();
    return page;
}

void TFrm_Statistic::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown)
        FormShow();
}

void TFrm_Statistic::FormShow()
{
    m_shown = true;
    // Emptying lbl_Datetime3 here makes printing on the totals tab refuse until a query has run.
    for (QLabel *l : {lbl_Datetime3, lbl_zkcard, lbl_czcard, lbl_hj, lbl_hjcz, lbl_ssmoney, lbl_zkss, lbl_zkqk,
                      lbl_cjmoney, lbl_sjcard, lbl_jccard, lbl_cardmoney})
        l->clear();
}

void TFrm_Statistic::Btn_CXClick()
{
    Database &db = Frm_Data()->ADOConnection1;
    // The interval is read from the edits as they stand, so an operator can move either end before
    // querying.
    const stats::Shift shift{DT1->dateTime(), DT2->dateTime()};
    stats::Statement bills;
    QString error;
    // Only the bills statement can fail with an error, while the top-ups statement is taken as
    // returned.
    if (!stats::shiftBills(db, shift, &bills, &error)) {
        Prompt::databaseError(this, error);
        return;
    }
    const stats::Statement topUps = stats::shiftTopUps(db, shift);
    // If either grid fails to load, the handler returns before the totals are read, and the labels
    // keep their previous values.
    if (!ShowQueryInGrid(DBGridEh1, &m_bills, db, bills.sql, bills.args, BillsConfig, this)
        || !ShowQueryInGrid(DBGridEh2, &m_topUps, db, topUps.sql, topUps.args, TopUpsConfig, this))
        return;
    stats::ShiftTotals t;
    if (!stats::shiftTotals(db, shift, &t, &error)) {
        Prompt::databaseError(this, error);
        return;
    }
    // A non-empty lbl_Datetime3 is what Btn_PriClick takes as proof that a query finished.
    lbl_Datetime3->setText(DT2->text());
    // Amounts are shown with two decimals. Count-card uses are shown as a plain number followed by
    // 次.
    lbl_zkcard->setText(t.discountCards.toString(2));
    lbl_czcard->setText(t.storedCards.toString(2));
    lbl_hj->setText(t.consumption().toString(2));
    lbl_hjcz->setText(t.renewals.toString(2));
    lbl_ssmoney->setText(t.cash().toString(2));
    lbl_zkss->setText(t.discountReceived.toString(2));
    lbl_zkqk->setText(t.discountOwed.toString(2));
    lbl_cjmoney->setText(t.reversals.toString(2));
    lbl_sjcard->setText(t.upgradeCards.toString(2));
    lbl_jccard->setText(t.countUses.toPlainString() + u"次"_s);
    lbl_cardmoney->setText(t.outstanding.toString(2));
}

void TFrm_Statistic::Btn_PriClick()
{
    if (!permission::check(this, Right::HandoverPrint))
        return;
    // Index 0 is the bills tab, index 1 is the top-ups tab, and any other index falls through to
    // the totals report.
    switch (PageControl1->currentIndex()) {
    case 0:
        PrintGrid(DBGridEh1, u"会员消费信息"_s, false, this);
        return;
    case 1:
        PrintGrid(DBGridEh2, u"会员充值信息"_s, false, this);
        return;
    default:
        break;
    }
    // Only the totals report needs a finished query, because either grid prints whatever it holds.
    if (lbl_Datetime3->text().isEmpty()) {
        Prompt::plain(this, u"请先完成查询后再进行打印!"_s);
        return;
    }
    Report *r = Frm_Data()->report(u"frx_xinxi"_s);
    // When the report template cannot be loaded, nothing is printed and no message is shown.
    if (!r)
        return;
    // Objects the template lacks are skipped.
    const QList<QPair<QString, QString>> memos = {
        {u"memo_time1"_s, DT1->text()},          {u"memo_time2"_s, DT2->text()},
        {u"memo_zkcard"_s, lbl_zkcard->text()},  {u"memo_czcard"_s, lbl_czcard->text()},
        {u"memo_hj"_s, lbl_hj->text()},          {u"memo_hjmoney"_s, lbl_hjcz->text()},
        {u"memo_ssmoney"_s, lbl_ssmoney->text()}, {u"memo_sjcard"_s, lbl_sjcard->text()},
        {u"memo_cardmoney"_s, lbl_cardmoney->text()}, {u"memo_zkss"_s, lbl_zkss->text()},
        {u"memo_zkqk"_s, lbl_zkqk->text()},       {u"memo_cjmoney"_s, lbl_cjmoney->text()},
        {u"memo_jccard"_s, lbl_jccard->text()},
    };
    // Each memo gets the text of its label, or of the date edit, exactly as displayed.
    for (const auto &[name, text] : memos)
        r->setMemoText(name, text);
    ReportPreview::showReport(this, *r);
}
