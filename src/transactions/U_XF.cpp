#include "U_XF.h"
#include "ui_U_XF.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "ops/CardMoney.h"
#include "ops/MemberRules.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

using namespace Qt::StringLiterals;

TFrm_XF::TFrm_XF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_XF>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->Btn_OK->setText(u"确定(&Y)"_s);
    // A count card holds uses, not money: the labels say so.
    m_countCard = Frm_Data()->Qry_Card->text(u"NewCard"_s) == members::KindCount;
    if (m_countCard) {
        ui->Label4->setText(u"剩余次数:"_s);
        ui->Label6->setText(u"累计次数:"_s);
    }
    ui->lbl_term->setVisible(m_countCard);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_XF::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_XF::~TFrm_XF() = default;

void TFrm_XF::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_XF::FormShow()
{
    setWindowTitle(u"会员续费"_s);
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    ui->lbl_CardCode->setText(card->text(u"CardCode"_s));
    ui->lbl_MemName->setText(card->text(u"MemName"_s));
    ui->lbl_cashmomey->setText(card->money(u"Money"_s).toPlainString());
    if (m_countCard) {
        const QVariant used = dm->ADOConnection1.scalar(
            u"select coalesce(sum(Time), 0) from T_CardCash where UserID = ?"_s, SqlArgs{card->value(u"UserID"_s)});
        ui->lbl_Money->setText(Money::fromVariant(used).toPlainString());
    } else {
        ui->lbl_Money->setText(card->money(u"CashMoney"_s).toPlainString());
    }
    ui->Edit_xufei->clear();
    ui->Edit_xufei->setFocus();
}

void TFrm_XF::Btn_OKClick()
{
    const QString text = ui->Edit_xufei->text().trimmed();
    Money amount;
    const QString refusal = text.isEmpty()                  ? u"实交金额不得为空"_s
                            : !Money::parse(text, &amount) ? u"实交金额必须是数字!"_s
                                                           : QString();
    if (!refusal.isEmpty()) {
        Prompt::show(this, u"警告"_s, refusal, Prompt::Icon::Information);
        ui->Edit_xufei->setFocus();
        return;
    }
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    ops::Renewal renewal;
    renewal.userId = card->value(u"UserID"_s).toLongLong();
    renewal.amount = amount;
    renewal.operatorName = Session::instance().CurrentOperator;
    ops::StoredRenewal stored;
    if (const OpResult r = ops::RenewCard(dm->ADOConnection1, renewal, &stored); !r) {
        Prompt::show(this, u"警告"_s, r.error, Prompt::Icon::Information);
        ui->Edit_xufei->setFocus();
        return;
    }
    card->refresh();
    // The receipt reads the card's renewals with the one just written as the current row.
    DataSet *renewals = dm->qry_Money;
    if (dm->OpenSQL(renewals, u"select * from T_Money where CardCode = ? order by ID"_s,
                    SqlArgs{card->text(u"CardCode"_s)}))
        renewals->locate(u"ID"_s, stored.moneyId);
    if (Prompt::yesNo(this, u"提示"_s, u"是否要打印票据！"_s))
        if (Report *receipt = dm->report(m_countCard ? u"frx_JCxufei"_s : u"frx_xufei"_s))
            ReportPreview::showReport(this, *receipt);
    accept();
}
