#include "U_SK.h"
#include "ui_U_SK.h"

#include "U_AddCardCash.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "ops/CardAccount.h"
#include "ops/MemberRules.h"

using namespace Qt::StringLiterals;

TFrm_SK::TFrm_SK(TFrm_AddCardCash *bill, QWidget *parent)
    : QDialog(parent), m_bill(bill), ui(std::make_unique<Ui::TFrm_SK>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Edit_FK, &QLineEdit::textEdited, this, &TFrm_SK::Edit_FKChange);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_SK::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_SK::~TFrm_SK() = default;

void TFrm_SK::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown)
        FormShow();
}

bool TFrm_SK::isCashCard() const { return CardKind == members::KindDiscount; }

void TFrm_SK::FormShow()
{
    m_shown = true;
    DataSet *card = Frm_Data()->Qry_Card;
    Total = bills::BillTotal(m_bill->lines());
    const Money balance = card->money(u"Money"_s);
    Remaining = balance - Total;
    CardKind = card->text(u"NewCard"_s);
    ui->lbl_CashMoney->setText(Total.toPlainString());
    ui->Edit_FK->setText(u"0"_s);
    ui->Edit_ZL->setText(u"0"_s);
    ui->lbl_NewMoney->setText(Remaining.toPlainString());
    // The result box is computed, never typed: change or the amount still owed.
    ui->Edit_ZL->setReadOnly(true);
    if (isCashCard()) {
        setWindowTitle(u"现金支付窗口"_s);
        ui->Pnl_Money->hide();
        // Paid in full unless the operator types what was received.
        ui->Edit_FK->setText(Total.toPlainString());
        ui->Edit_FK->selectAll();
        ui->Edit_FK->setFocus();
        Edit_FKChange();
    } else {
        setWindowTitle(u"收费窗口"_s);
        ui->lbl_ZL->setText(u"卡中余额:"_s);
        ui->Edit_ZL->setText(Remaining.toPlainString());
        ui->lbl_NewMoney->setText(balance.toPlainString());
        // The balance after the bill is computed, never typed.
        ui->Edit_FK->setReadOnly(true);
    }
    adjustSize();
}

bool TFrm_SK::readPaid(Money *paid) const { return Money::parse(ui->Edit_FK->text().trimmed(), paid); }

void TFrm_SK::Edit_FKChange()
{
    if (!isCashCard())
        return;
    Money paid;
    // An emptied box asks for the payment and owes the whole total; a text that is
    // no amount leaves the result as it was (OK names the fault).
    if (ui->Edit_FK->text().trimmed().isEmpty()) {
        Prompt::plain(this, u"请付款!"_s);
    } else if (!readPaid(&paid)) {
        return;
    }
    const bills::CashPayment p = bills::DiscountCardPayment(Total, Total - paid);
    const bool owes = p.shortfall > Money();
    ui->lbl_ZL->setText(owes ? u"还差金额:"_s : u"找零金额:"_s);
    ui->Edit_ZL->setText((owes ? p.shortfall : p.change).toPlainString());
}

void TFrm_SK::Btn_OKClick()
{
    if (!isCashCard() && Remaining.isNegative()) {
        Prompt::plain(this, account::NotEnoughMoney);
        return;
    }
    Money paid;
    if (isCashCard()) {
        const QString refusal = ui->Edit_FK->text().trimmed().isEmpty() ? u"请付款!"_s
                                : !readPaid(&paid)                       ? u"实收金额必须是数字!"_s
                                : paid.isNegative()                      ? u"实收金额不能为负数!"_s
                                                                         : QString();
        if (!refusal.isEmpty()) {
            Prompt::plain(this, refusal);
            ui->Edit_FK->setFocus();
            return;
        }
    }
    TFrm_Data *dm = Frm_Data();
    ops::BillDraft d;
    d.userId = dm->Qry_Card->value(u"UserID"_s).toLongLong();
    d.billCode = m_bill->billCode();
    d.cashDate = m_bill->cashDate();
    d.ratioText = m_bill->ratioText();
    d.recorder = m_bill->recorder();
    d.remark = m_bill->remark();
    d.lines = m_bill->lines();
    if (isCashCard())
        d.cashRest = Total - paid;
    d.operatorName = Session::instance().CurrentOperator;
    if (const OpResult r = ops::StoreBill(dm->ADOConnection1, d, &Stored); !r) {
        // A rule that refused the bill, or another workstation that held the database
        // too long, says why; anything else is a failed store.
        const bool known = r.error == account::NotEnoughMoney || r.error == ops::BadPointsRatio
                           || r.error.startsWith(u"会员卡不可用"_s) || r.error == Database::busyMessage();
        Prompt::plain(this, known ? r.error : u"数据出错,消费记录不能保存!"_s);
        return;
    }
    accept();
}
