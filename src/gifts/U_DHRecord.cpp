/*
 * Shows the points-exchange records of one member, taken from the shared card query's current row
 * when the window is constructed. On first show it opens Qry_DHRecord for that member and fills
 * the labels: card fields from the card query, points and consumption read fresh through
 * account::load, and the bill count from T_CardCash. Adding an exchange runs TFrm_AddDHRecord
 * modally. Deleting goes through gifts::deleteExchange. After either, RecomputeMemberPoints shows
 * the stored points and refreshes the card query, the records and the grid footer.
 */
#include "U_DHRecord.h"
#include "ui_U_DHRecord.h"

#include "U_AddDHRecord.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/CardAccount.h"
#include "ops/Gifts.h"

using namespace Qt::StringLiterals;

namespace {
const QString ConfigName = u"DHRecord"_s;
} // namespace

TFrm_DHRecord::TFrm_DHRecord(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_DHRecord>())
{
    ui->setupUi(this);
    TFrm_Data *dm = Frm_Data();
    // UserID stays 0 when the card query is closed or has no current row.
    if (dm->Qry_Card->isOpen() && dm->Qry_Card->currentRow() >= 0)
        UserID = dm->Qry_Card->value(u"UserID"_s).toLongLong();
    ui->DBGridEh1->setReadOnly(true);
    // Totals in the footer are refreshed after every change in RecomputeMemberPoints.
    ui->DBGridEh1->setFooterVisible(true);
    ui->DBGridEh1->setDataSet(dm->Qry_DHRecord);
    connect(ui->DBGridEh1, &DataGrid::sortMarkingChanged, this,
            [this, dm] { ApplyGridSort(ui->DBGridEh1, dm->Qry_DHRecord); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrm_DHRecord::BitBtn1Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFrm_DHRecord::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    const Session &s = Session::instance();
    // The buttons follow the session's rights here and again in FormShow, and each click also runs
    // permission::check.
    ui->BitBtn1->setEnabled(s.right(Right::AddExchange));
    ui->BitBtn3->setEnabled(s.right(Right::DeleteExchange));
}

TFrm_DHRecord::~TFrm_DHRecord() = default;

DataGrid *TFrm_DHRecord::grid() const { return ui->DBGridEh1; }

void TFrm_DHRecord::showEvent(QShowEvent *e)
{
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_DHRecord::FormShow()
{
    m_shown = true;
    setWindowTitle(u"兑换记录"_s);
    TFrm_Data *dm = Frm_Data();
    // The records follow the member list's current member (:UserID from its row).
    if (dm->OpenSQL(dm->Qry_DHRecord, u"select * from T_DHRecord where UserID = :UserID order by DHID"_s))
        BuildGridColumns(ui->DBGridEh1, dm->Qry_DHRecord, ConfigName);
    // Fills the labels after the records are opened.
    fillLabels();
    const Session &s = Session::instance();
    ui->BitBtn1->setEnabled(s.right(Right::AddExchange));
    ui->BitBtn3->setEnabled(s.right(Right::DeleteExchange));
}

void TFrm_DHRecord::fillLabels()
{
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    if (card->isOpen() && card->currentRow() >= 0) {
        ui->lbl_Code->setText(card->text(u"CardCode"_s));
        ui->lbl_Name->setText(card->text(u"MemName"_s));
        ui->lbl_CardLevel->setText(card->text(u"CardLevel"_s));
    }
    // Points and totals as stored now: another workstation may have changed them.
    Database &db = dm->ADOConnection1;
    account::Card stored;
    // If the member cannot be loaded, the points and money labels keep their previous text.
    if (account::load(db, UserID, &stored)) {
        ui->lbl_cent->setText(fmt::general(stored.points));
        ui->lbl_Money->setText(stored.consumption.toString(2));
    }
    // Counts the member's T_CardCash rows; a null result converts to 0.
    const QVariant bills = db.scalar(u"select count(*) from T_CardCash where UserID = ?"_s, SqlArgs{UserID});
    ui->lbl_Count->setText(QString::number(bills.toLongLong()));
}

void TFrm_DHRecord::BitBtn1Click()
{
    if (!permission::check(this, Right::AddExchange))
        return;
    TFrm_AddDHRecord dlg(this);
    dlg.UserID = UserID;
    // Runs modally, so Saved and NewPoints are read only after the window closes. A list closed
    // without storing changes nothing here.
    dlg.exec();
    if (dlg.Saved)
        RecomputeMemberPoints(dlg.NewPoints);
}

void TFrm_DHRecord::BitBtn3Click()
{
    if (!permission::check(this, Right::DeleteExchange))
        return;
    DataSet *records = Frm_Data()->Qry_DHRecord;
    // A deletion needs an open, non-empty list with a current row.
    if (!records->isOpen() || records->isEmpty() || records->currentRow() < 0) {
        Prompt::plain(this, u"   没有删除的记录！"_s);
        return;
    }
    if (!Prompt::yesNoDefaultNo(this, Session::instance().ProgramTitle,
                                u"您要删除这条记录吗?\n这条兑换记录将被删除，不能恢复；兑换的数量退回礼品库存，积分重新计算。"_s,
                                Prompt::Icon::Question))
        return;
    double points = 0;
    // points receives the member's stored points after the deletion. On failure the records are
    // refreshed to show what is stored, and the labels are left as they were.
    if (const OpResult r =
            gifts::deleteExchange(Frm_Data()->ADOConnection1, records->value(u"DHID"_s).toLongLong(), &points);
        !r) {
        Prompt::warning(this, u"警告"_s, r.error);
        records->refresh();
        return;
    }
    RecomputeMemberPoints(points);
}

void TFrm_DHRecord::RecomputeMemberPoints(double storedPoints)
{
    ui->lbl_cent->setText(fmt::general(storedPoints));
    TFrm_Data *dm = Frm_Data();
    // The card query is refreshed only when it is open; the records and the footer are always
    // refreshed.
    if (dm->Qry_Card->isOpen())
        dm->Qry_Card->refresh();
    dm->Qry_DHRecord->refresh();
    ui->DBGridEh1->refreshFooter();
}

void TFrm_DHRecord::done(int r)
{
    // Saves the grid layout under ConfigName on every close.
    SaveGridLayout(ui->DBGridEh1, ConfigName, 0);
    QDialog::done(r);
}
