/*
 * Lets the operator pick gifts to exchange for the current member's points: Qry_Goods lists
 * T_DHGoods, filtered by name as it is typed, and Qry_Select collects the chosen lines. UserID
 * must hold the member before the dialog is first shown, because FormShow loads that member's
 * points. Adding a line checks the quantity and the listed stock, and lines() turns the collected
 * rows into the list that both showPoints and storeExchanges use. A successful save sets Saved and
 * NewPoints and accepts the dialog, and grid layouts are saved on any close.
 */
#include "U_AddDHRecord.h"
#include "ui_U_AddDHRecord.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/CardAccount.h"
#include "ops/MemberRules.h"

using namespace Qt::StringLiterals;

TFrm_AddDHRecord::TFrm_AddDHRecord(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_AddDHRecord>())
{
    ui->setupUi(this);
    Database *db = &Frm_Data()->ADOConnection1;
    // Both data sets are children of the dialog and go away with it.
    Qry_Goods = new DataSet(db, this);
    Qry_Goods->setObjectName(u"Qry_Goods"_s);
    Qry_Select = new DataSet(db, this);
    Qry_Select->setObjectName(u"Qry_Select"_s);
    // Cached updates stay on and are never applied here; the rows only feed lines().
    Qry_Select->setCachedUpdates(true);

    ui->DBGridEh1->setReadOnly(true);
    ui->DBGridEh1->setDataSet(Qry_Goods);
    ui->DBGridEh2->setReadOnly(true);
    ui->DBGridEh2->setDataSet(Qry_Select);
    // A double-click on a gift does the same as the add button.
    connect(ui->DBGridEh1, &DataGrid::rowDoubleClicked, this, &TFrm_AddDHRecord::BitBtn1Click);
    // Every edit of the name reopens the gift list with the new filter.
    connect(ui->Edit_Name, &QLineEdit::textChanged, this, &TFrm_AddDHRecord::Edit_NameKeyUp);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrm_AddDHRecord::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFrm_AddDHRecord::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFrm_AddDHRecord::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_AddDHRecord::~TFrm_AddDHRecord() = default;

DataGrid *TFrm_AddDHRecord::goodsGrid() const { return ui->DBGridEh1; }
DataGrid *TFrm_AddDHRecord::selectGrid() const { return ui->DBGridEh2; }

void TFrm_AddDHRecord::showEvent(QShowEvent *e)
{
    // FormShow runs on the first show only, so showing the dialog again keeps the collected list.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_AddDHRecord::FormShow()
{
    m_shown = true;
    setWindowTitle(u"选择兑换商品"_s);
    ui->Edit_Num->setText(u"1"_s);
    {
        // Blocked so that clearing does not reopen the list through textChanged right before
        // openGoods({}) does.
        const QSignalBlocker quiet(ui->Edit_Name);
        ui->Edit_Name->clear();
    }
    openGoods({});
    // Only the layout of the list comes from the table; its rows are collected here.
    if (Qry_Select->open(u"select * from T_TempDHRecord where 1 = 0"_s))
        BuildGridColumns(ui->DBGridEh2, Qry_Select, u"TempDHRecord"_s);
    account::Card card;
    // If the card cannot be loaded, m_points keeps the value it had.
    if (account::load(Frm_Data()->ADOConnection1, UserID, &card))
        m_points = card.points;
    showPoints();
}

void TFrm_AddDHRecord::openGoods(const QString &name)
{
    // containsPattern makes the LIKE pattern, with backslash declared as its escape character.
    const bool ok = name.isEmpty()
        ? Qry_Goods->open(u"select * from T_DHGoods order by ID"_s)
        : Qry_Goods->open(u"select * from T_DHGoods where GoodsName like ? escape '\\' order by ID"_s,
                          SqlArgs{members::containsPattern(name)});
    // On failure the grid keeps its old columns.
    if (!ok) {
        Prompt::databaseError(this, Qry_Goods->lastError());
        return;
    }
    BuildGridColumns(ui->DBGridEh1, Qry_Goods, u"SDHGoods"_s);
}

void TFrm_AddDHRecord::Edit_NameKeyUp() { openGoods(ui->Edit_Name->text()); }

void TFrm_AddDHRecord::BitBtn1Click()
{
    if (!Qry_Goods->isOpen() || Qry_Goods->isEmpty() || Qry_Goods->currentRow() < 0) {
        Prompt::plain(this, u"请先选择一个兑换商品！"_s);
        return;
    }
    double number = 0;
    if (!gifts::parseQuantity(ui->Edit_Num->text(), &number)) {
        Prompt::show(this, Session::instance().ProgramTitle, gifts::QuantityRefused, Prompt::Icon::Question);
        ui->Edit_Num->setFocus();
        return;
    }
    // The stock as read covers the list, or the gift is not added (saving checks
    // again against the stock as stored then).
    const qint64 giftId = Qry_Goods->value(u"ID"_s).toLongLong();
    double listed = 0;
    for (const gifts::ExchangeLine &l : lines())
        if (l.giftId == giftId)
            listed += l.number;
    const double stock = Qry_Goods->value(u"DepotNum"_s).toDouble();
    if (listed + number > stock) {
        Prompt::warning(this, u"警告"_s,
                        gifts::stockShort(Qry_Goods->text(u"GoodsCode"_s), Qry_Goods->text(u"GoodsName"_s), stock,
                                          listed + number));
        ui->Edit_Num->setFocus();
        return;
    }
    // DHCent is the line's total points; 200 points per gift times 2 gives 400.
    const double cent = Qry_Goods->value(u"Cent"_s).toDouble();
    Qry_Select->append();
    Qry_Select->setValue(u"ID"_s, Qry_Goods->value(u"ID"_s));
    Qry_Select->setValue(u"GoodsCode"_s, Qry_Goods->value(u"GoodsCode"_s));
    Qry_Select->setValue(u"GoodsName"_s, Qry_Goods->value(u"GoodsName"_s));
    Qry_Select->setValue(u"Cent"_s, cent);
    Qry_Select->setValue(u"DHNum"_s, number);
    Qry_Select->setValue(u"DHCent"_s, cent * number);
    Qry_Select->setValue(u"DHDate"_s, QDate::currentDate());
    if (!Qry_Select->post())
        Prompt::databaseError(this, Qry_Select->lastError());
    // The footer and points refresh even when post failed.
    ui->DBGridEh2->refreshFooter();
    showPoints();
}

void TFrm_AddDHRecord::BitBtn2Click()
{
    if (Qry_Select->isEmpty() || Qry_Select->currentRow() < 0) {
        Prompt::plain(this, u"              没有删除的记录！"_s);
        return;
    }
    Qry_Select->remove();
    ui->DBGridEh2->refreshFooter();
    showPoints();
}

QList<gifts::ExchangeLine> TFrm_AddDHRecord::lines() const
{
    QList<gifts::ExchangeLine> out;
    // Reads every collected row in its list order.
    for (int row = 0; row < Qry_Select->rowCount(); ++row) {
        gifts::ExchangeLine l;
        l.giftId = Qry_Select->value(row, u"ID"_s).toLongLong();
        l.goodsCode = Qry_Select->value(row, u"GoodsCode"_s).toString();
        l.goodsName = Qry_Select->value(row, u"GoodsName"_s).toString();
        l.cent = Qry_Select->value(row, u"Cent"_s).toDouble();
        l.number = Qry_Select->value(row, u"DHNum"_s).toDouble();
        l.day = Qry_Select->value(row, u"DHDate"_s).toDate();
        out << l;
    }
    return out;
}

void TFrm_AddDHRecord::showPoints()
{
    const QList<gifts::ExchangeLine> list = lines();
    // With 1000 points and after = 600, the labels show 1000, 400 and 600.
    const double after = gifts::pointsAfter(m_points, list);
    ui->lbl_Cent->setText(fmt::general(m_points));
    ui->lbl_DHCent->setText(fmt::general(m_points - after));
    ui->lbl_After->setText(fmt::general(after));
    // Points below 0 are allowed, but the operator sees it before saving.
    ui->lbl_After->setStyleSheet(after < 0 ? u"color: red; font-weight: bold;"_s : QString());
}

void TFrm_AddDHRecord::BitBtn3Click()
{
    // Only an empty box is caught here; what is saved is the quantities in the list.
    if (ui->Edit_Num->text().trimmed().isEmpty()) {
        Prompt::show(this, Session::instance().ProgramTitle, u"数量不能为空"_s, Prompt::Icon::Question);
        ui->Edit_Num->setFocus();
        return;
    }
    // On success storeExchanges has written the list for UserID and put the member's resulting
    // points into NewPoints.
    if (const OpResult r = gifts::storeExchanges(Frm_Data()->ADOConnection1, UserID, lines(), &NewPoints); !r) {
        Prompt::warning(this, u"警告"_s, r.error);
        // The list stays for the operator to change; the gifts show their stock as stored now.
        openGoods(ui->Edit_Name->text());
        return;
    }
    Saved = true;
    accept();
}

void TFrm_AddDHRecord::done(int r)
{
    // done runs for accept and reject alike, so the layouts are kept on every close.
    SaveGridLayout(ui->DBGridEh1, u"SDHGoods"_s, 0);
    SaveGridLayout(ui->DBGridEh2, u"TempDHRecord"_s, 0);
    QDialog::done(r);
}
