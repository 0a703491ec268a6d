/*
 * Runs one consumption bill for the member in the data module's card row. A new bill gathers goods
 * lines in the shared line set Qry_CashDetail through the goods picker, then hands the whole
 * window to the checkout window TFrm_SK. An existing bill from Qry_CardCash shows its stored lines
 * read-only, and only its header can change, through ops::EditBill. FormShow fills the window
 * once, on the first show, so IsNewBill must be set before showing. Both done() and the destructor
 * discard unposted lines so none outlive the window.
 */
#include "U_AddCardCash.h"
#include "ui_U_AddCardCash.h"

#include "U_SK.h"
#include "U_SelectGoods.h"
#include "app/Actions.h"
#include "app/ColumnBoxes.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/Bills.h"
#include "ops/PointsRatios.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QMenu>
#include <QTableView>

using namespace Qt::StringLiterals;

TFrm_AddCardCash::TFrm_AddCardCash(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_AddCardCash>())
{
    ui->setupUi(this);
    boxes::limitToColumns(u"T_CardCash"_s, {{ui->Edit_Remark, u"Remark"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->Btn_OK->setText(u"确定(&Y)"_s);
    TFrm_Data *dm = Frm_Data();
    // Paired with setBillWindowOpen(false) in the destructor, so the flag stays set for as long as
    // this window exists.
    dm->setBillWindowOpen(true);
    ui->DBGridEh1->setDataSet(dm->Qry_CashDetail);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    QAction *n1 = PopupMenu1->addAction(u"增行"_s);
    n1->setObjectName(u"N1"_s);
    QAction *n2 = PopupMenu1->addAction(u"删行"_s);
    n2->setObjectName(u"N2"_s);
    connect(n1, &QAction::triggered, this, &TFrm_AddCardCash::N1Click);
    connect(n2, &QAction::triggered, this, &TFrm_AddCardCash::N2Click);
    QTableView *view = ui->DBGridEh1->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's context menu becomes the add/remove line menu, popped up at the click point
    // mapped from viewport to screen coordinates.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &p) { PopupMenu1->popup(view->viewport()->mapToGlobal(p)); });
    // The grid's ellipsis button is a second way into the goods picker, under the same new-bill
    // and ratio checks.
    connect(ui->DBGridEh1, &DataGrid::ellipsisClicked, this, [this] { N1Click(); });

    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_AddCardCash::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Btn_Print, &QPushButton::clicked, this, &TFrm_AddCardCash::Btn_PrintClick);
    // Renewal runs the main window's Card_XF command; the button borrows that command's caption
    // when the command exists and otherwise keeps its designer text.
    connect(ui->Button1, &QPushButton::clicked, this, [] { Actions::trigger(Cmd::Card_XF); });
    if (QAction *renewal = Actions::find(Cmd::Card_XF))
        ui->Button1->setText(renewal->text());
}

TFrm_AddCardCash::~TFrm_AddCardCash()
{
    // The data module is looked up with a null check before its pending lines are discarded and
    // the bill-window flag is cleared.
    if (TFrm_Data *dm = Frm_Data()) {
        dm->Qry_CashDetail->cancelUpdates();
        dm->setBillWindowOpen(false);
    }
}

void TFrm_AddCardCash::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_shown limits FormShow to the first show, so hiding and showing again keeps what was typed.
    if (!m_shown)
        FormShow();
}

void TFrm_AddCardCash::fillMember()
{
    DataSet *card = Frm_Data()->Qry_Card;
    ui->lbl_CardCode->setText(card->text(u"CardCode"_s));
    ui->lbl_MemName->setText(card->text(u"MemName"_s));
    ui->lbl_MemLevel->setText(card->text(u"CardLevel"_s));
    ui->lbl_Cent->setText(fmt::general(card->number(u"Cent"_s)));
    // A null discount leaves the label empty rather than showing 0; the goods picker later
    // receives this same label text.
    ui->lbl_discount->setText(card->value(u"Discount"_s).isNull() ? QString()
                                                                   : fmt::general(card->number(u"Discount"_s)));
    ui->lbl_Money->setText(card->money(u"CashMoney"_s).toPlainString());
}

void TFrm_AddCardCash::fillRatios()
{
    ui->Combo_Cent->clear();
    QList<double> list;
    // A read failure is reported, and the combo is filled with whatever the list holds, which may
    // be nothing.
    if (const OpResult r = ratios::readRatios(Frm_Data()->ADOConnection1, &list); !r)
        Prompt::databaseError(this, r.error);
    for (double v : list)
        ui->Combo_Cent->addItem(fmt::general(v));
}

void TFrm_AddCardCash::FormShow()
{
    m_shown = true;
    TFrm_Data *dm = Frm_Data();
    fillMember();
    fillRatios();
    DataSet *lines = dm->Qry_CashDetail;
    if (IsNewBill) {
        setWindowTitle(u"新增消费"_s);
        // Preselects the first ratio; with no ratios the combo has no selection, and adding a line
        // is then refused.
        ui->Combo_Cent->setCurrentIndex(ui->Combo_Cent->count() > 0 ? 0 : -1);
        ui->Edit_User->setText(Session::instance().CurrentOperator);
        ui->DE_CashDate->setDate(QDate::currentDate());
        ui->Edit_Remark->clear();
        QString code;
        if (const OpResult r = ops::NextBillCode(dm->ADOConnection1, QDate::currentDate(), &code); !r)
            Prompt::databaseError(this, r.error);
        ui->Edit_Bill->setText(code);
        // Pending lines of an earlier bill are discarded before the set is reopened on the CashID
        // < 0 filter, which is the set the picker adds this bill's rows to.
        lines->cancelUpdates();
        dm->OpenSQL(lines, u"Select * from T_CardCashDetail where CashID < 0"_s);
    } else {
        setWindowTitle(u"修改消费"_s);
        DataSet *bill = dm->Qry_CardCash;
        // The key and the header fields are captured once here; OK sends them to ops::EditBill
        // beside the values then on screen.
        m_bill = {bill->value(u"CashID"_s).toLongLong(), bill->text(u"BillCode"_s)};
        m_asRead = {bill->text(u"Remark"_s), fmt::toDate(bill->value(u"CashDate"_s)), bill->number(u"Percent"_s),
                    bill->text(u"F_User"_s)};
        ui->Combo_Cent->setCurrentText(fmt::general(m_asRead.ratio));
        ui->DE_CashDate->setDate(m_asRead.cashDate);
        ui->Edit_Remark->setText(m_asRead.remark);
        ui->Edit_User->setText(m_asRead.recorder);
        ui->Edit_Bill->setText(m_bill.billCode);
        lines->cancelUpdates();
        dm->OpenSQL(lines, u"Select * from T_CardCashDetail where BillCode = ? order by ID"_s,
                    SqlArgs{bill->text(u"BillCode"_s)});
        // A stored bill's lines are not changed here: only its header is.
        ui->DBGridEh1->setReadOnly(true);
        // Besides disabling the menu, N1Click and N2Click return early for a stored bill, so the
        // ellipsis path is closed too.
        for (QAction *a : PopupMenu1->actions())
            a->setEnabled(false);
    }
    // Only a new bill gets an editable grid; the edit branch above has already made it read-only.
    if (IsNewBill)
        ui->DBGridEh1->setReadOnly(false);
    // Columns are built from the just-opened set and the CashDetail layout that done() saves back.
    BuildGridColumns(ui->DBGridEh1, lines, u"CashDetail"_s);
    ui->Btn_Print->setEnabled(Session::instance().right(Right::PrintBill));
    // Renewal needs both the Renewal right and the Card_XF command not being switched off.
    ui->Button1->setEnabled(Session::instance().right(Right::Renewal) && !Actions::isOff(Cmd::Card_XF));
}

QString TFrm_AddCardCash::billCode() const { return ui->Edit_Bill->text(); }
void TFrm_AddCardCash::setBillCode(const QString &code) { ui->Edit_Bill->setText(code); }
QDate TFrm_AddCardCash::cashDate() const { return ui->DE_CashDate->date(); }
QString TFrm_AddCardCash::ratioText() const { return ui->Combo_Cent->currentText(); }
QString TFrm_AddCardCash::recorder() const { return ui->Edit_User->text(); }
QString TFrm_AddCardCash::remark() const { return ui->Edit_Remark->text(); }
QString TFrm_AddCardCash::discountText() const { return ui->lbl_discount->text(); }

QList<bills::BillLine> TFrm_AddCardCash::lines() const
{
    DataSet *ds = Frm_Data()->Qry_CashDetail;
    // An edit still open in the grid is posted first, so the row being typed is part of the bill.
    if (ds->isEditing())
        ds->post();
    QList<bills::BillLine> out;
    for (int r = 0; r < ds->rowCount(); ++r) {
        bills::BillLine l;
        l.goodsCode = ds->text(r, ds->fieldIndex(u"GoodsCode"_s));
        l.goodsName = ds->text(r, ds->fieldIndex(u"GoodsName"_s));
        l.units = ds->text(r, ds->fieldIndex(u"Units"_s));
        l.number = ds->value(r, u"Number"_s).toDouble();
        l.price = ds->money(r, u"Price"_s);
        l.discount = ds->value(r, u"Discount"_s).toDouble();
        out << l;
    }
    return out;
}

void TFrm_AddCardCash::N1Click()
{
    if (!IsNewBill)
        return;
    // A ratio must be chosen before goods are picked; with an empty combo the message appears and
    // the picker does not open.
    if (ui->Combo_Cent->currentText().isEmpty()) {
        Prompt::plain(this, u"请选择一个消费积分!"_s);
        ui->Combo_Cent->setFocus();
        return;
    }
    TFrm_Data *dm = Frm_Data();
    // The picker writes into the shared line set and also receives the bill code, the discount
    // label's text and the card number.
    TFrm_SelectGoods::Target t;
    t.lines = dm->Qry_CashDetail;
    t.billCode = ui->Edit_Bill->text();
    t.discountText = ui->lbl_discount->text();
    t.cardCode = dm->Qry_Card->text(u"CardCode"_s);
    TFrm_SelectGoods picker(t, this);
    picker.exec();
}

void TFrm_AddCardCash::N2Click()
{
    if (!IsNewBill)
        return;
    DataSet *ds = Frm_Data()->Qry_CashDetail;
    if (ds->rowCount() > 0 && ds->currentRow() >= 0)
        ds->remove();
}

void TFrm_AddCardCash::Btn_OKClick()
{
    TFrm_Data *dm = Frm_Data();
    // The ratio is checked first: nothing is stored with a wrong one.
    double ratio = 0;
    // A blank or unparsable ratio stops here, before either the checkout or the header edit
    // starts.
    if (!bills::ParsePointsRatio(ratioText(), &ratio)) {
        Prompt::warning(this, u"警告"_s, ops::BadPointsRatio);
        ui->Combo_Cent->setFocus();
        return;
    }
    if (IsNewBill) {
        // CardCode is set from the label just before the checkout opens; the checkout receives
        // this window both as parent and as the bill it stores.
        CardCode = ui->lbl_CardCode->text();
        TFrm_SK sk(this, this);
        if (sk.exec() != QDialog::Accepted)
            return;
        // The checkout reports the code it stored the bill under, and that code replaces the one
        // shown.
        ui->Edit_Bill->setText(sk.Stored.billCode);
        // The window is accepted before the upgrade notices, which are parented to the opener
        // rather than to this closing dialog.
        accept();
        // The levels an upgrade card passed, each with its message.
        for (const bills::UpgradeStep &s : sk.Stored.upgrades)
            Prompt::information(parentWidget(), u"提示"_s, s.message);
        return;
    }
    // The bill key, the header as read and the header now on screen go to ops::EditBill together;
    // the ratio sent is the parsed number, not the combo text.
    const ops::BillEdit edit{m_bill, m_asRead, {remark(), cashDate(), ratio, recorder()}};
    if (const OpResult r = ops::EditBill(dm->ADOConnection1, edit); !r) {
        Prompt::warning(this, u"警告"_s, r.error);
        return;
    }
    accept();
}

void TFrm_AddCardCash::Btn_PrintClick()
{
    // The PrintBill right is checked again at click time, not only through the button's enabled
    // state.
    if (!permission::check(this, Right::PrintBill))
        return;
    TFrm_Data *dm = Frm_Data();
    bool ok = false;
    // The total is summed in the database over lines stored under the trimmed bill code; coalesce
    // turns a bill with no stored lines into 0, so an unsaved new bill prints a zero amount.
    const Money total = Money::fromVariant(
        dm->ADOConnection1.scalar(u"select coalesce(sum(CashMoney), 0) from T_CardCashDetail where BillCode = ?"_s,
                                  SqlArgs{ui->Edit_Bill->text().trimmed()}, &ok));
    Report *r = dm->report(u"frx_yiyong"_s);
    // A missing report ends printing without a message.
    if (!r)
        return;
    r->setMemoText(u"Memo_BigMoney"_s, bills::AmountInCapitals(total));
    ReportPreview::showReport(this, *r);
}

void TFrm_AddCardCash::done(int r)
{
    // m_closed ensures the layout save, the line discard and the member refresh run only on the
    // first call to done().
    if (!m_closed) {
        m_closed = true;
        TFrm_Data *dm = Frm_Data();
        SaveGridLayout(ui->DBGridEh1, u"CashDetail"_s, 0);
        dm->Qry_CashDetail->cancelUpdates();
        // The member row, its bills and their sums show what is stored now.
        if (dm->Qry_Card->isOpen())
            dm->Qry_Card->refresh();
    }
    QDialog::done(r);
}
