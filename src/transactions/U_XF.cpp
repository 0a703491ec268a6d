/*
 * Renews the card that the shared data module's Qry_Card is on. The constructor reads that row
 * once to decide whether it is a count card and relabels the window, and every show refills the
 * labels from the row and clears the amount box. Typing updates the labels through
 * Edit_xufeiChange. Btn_OKClick checks the amount, asks about reversals and leftover money, stores
 * the renewal through ops::RenewCard and refreshes the card. It then puts qry_Money on the new
 * renewal row, can print a receipt from it, and accepts. The amount handed on is never negative:
 * the sign travels as the reversal flag.
 */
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
    // m_countCard is set once, above, from the row Qry_Card is on, so the dialog must be built
    // after that row is positioned; nothing later reads NewCard again.
    if (m_countCard) {
        ui->Label4->setText(u"剩余次数:"_s);
        ui->Label6->setText(u"累计次数:"_s);
    }
    ui->lbl_term->setVisible(m_countCard);
    // Every change to the amount box reruns Edit_xufeiChange, so the labels follow the typing.
    connect(ui->Edit_xufei, &QLineEdit::textChanged, this, &TFrm_XF::Edit_xufeiChange);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_XF::Btn_OKClick);
    // Exit only rejects the dialog; nothing is stored.
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_XF::~TFrm_XF() = default;

void TFrm_XF::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on every show, so a dialog shown again rereads the card and starts with an
    // empty amount.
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
        // For a count card this figure is the sum of Time over the member's T_CardCash rows;
        // coalesce makes it 0 when there are none.
        const QVariant used = dm->ADOConnection1.scalar(
            u"select coalesce(sum(Time), 0) from T_CardCash where UserID = ?"_s, SqlArgs{card->value(u"UserID"_s)});
        ui->lbl_Money->setText(Money::fromVariant(used).toPlainString());
    } else {
        ui->lbl_Money->setText(card->money(u"CashMoney"_s).toPlainString());
    }
    ui->Edit_xufei->clear();
    ui->Edit_xufei->setFocus();
    // clear() emits textChanged only when the box held text, so the labels are reset by this
    // explicit call as well.
    Edit_xufeiChange();
}

void TFrm_XF::Edit_xufeiChange()
{
    Money amount;
    // Text that does not parse, and a parsed zero, both count as nothing typed.
    const bool typed = Money::parse(ui->Edit_xufei->text().trimmed(), &amount) && !amount.isZero();
    // An amount below 0 takes money back off the card: the window calls it so.
    const bool reversal = typed && amount.isNegative();
    ui->lbl_NewMoney->setText(reversal ? u"冲减金额："_s : u"实交金额："_s);
    // Stored-value cards have no use-count hint, so only the amount label changes for them.
    if (!m_countCard)
        return;
    if (!typed) {
        ui->lbl_term->setText(u"（交费100元，可消费10次）"_s);
        return;
    }
    // What the amount typed buys, and what is left over, as it is typed.
    const members::CountCardPurchase p = members::countCardPurchase(reversal ? -amount : amount);
    // countCardPurchase always gets the positive amount; the sign only picks the wording. If it
    // splits 25 into 2 uses and 5 left, typing -25 reads as taking back 2 uses with 5.00 not
    // converted.
    QString term = (reversal ? u"（扣回%1次"_s : u"（可消费%1次"_s).arg(p.uses);
    if (!p.leftOver.isZero())
        term += u"，余%1元不能折算"_s.arg(p.leftOver.toString(2));
    ui->lbl_term->setText(term + u"）"_s);
}

namespace {

// A reversal's receipt names itself: 冲减 where the template says 充值, and the
// amount taken back. Run values only: the template stays as designed.
void nameReversal(Report &receipt, const Money &amount)
{
    for (const QString &name : {u"Memo_Title"_s, u"Memo_L5"_s})
        if (const ReportObject *o = receipt.findObject(name)) {
            QString text = o->text;
            text.replace(u"充值"_s, u"冲减"_s);
            // A title containing 充值 has it replaced. A title without it gets （冲减） appended.
            // Memo_L5 becomes 冲减金额: outright.
            if (!text.contains(u"冲减"_s))
                text = name == u"Memo_L5"_s ? u"冲减金额:"_s : text + u"（冲减）"_s;
            receipt.setMemoText(name, text);
        }
    // The amount passed is the positive one, so the receipt prints 50.00 for an entry of -50.
    receipt.setMemoText(u"Memo_V5"_s, amount.toString(2));
}

} // namespace

void TFrm_XF::Btn_OKClick()
{
    const QString text = ui->Edit_xufei->text().trimmed();
    Money amount;
    // Parse runs only for non-empty text; either refusal keeps the dialog open with focus on the
    // box.
    const QString refusal = text.isEmpty()                  ? u"实交金额不得为空"_s
                            : !Money::parse(text, &amount) ? u"实交金额必须是数字!"_s
                                                           : QString();
    if (!refusal.isEmpty()) {
        Prompt::show(this, u"警告"_s, refusal, Prompt::Icon::Information);
        ui->Edit_xufei->setFocus();
        return;
    }
    // Nothing below 0 is taken silently: it is a reversal, named and asked for.
    const bool reversal = amount.isNegative();
    // paid is never negative; the direction is carried by reversal alone.
    const Money paid = reversal ? -amount : amount;
    const members::CountCardPurchase bought = members::countCardPurchase(paid);
    // Zero is refused for every card; a count card is also refused when the amount buys no whole
    // use.
    const QString stop = amount.isZero()                      ? ops::RenewalNotPositive
                         : m_countCard && bought.uses == 0 ? ops::CountAmountBuysNothing
                                                             : QString();
    if (!stop.isEmpty()) {
        Prompt::show(this, u"警告"_s, stop, Prompt::Icon::Information);
        ui->Edit_xufei->setFocus();
        return;
    }
    if (reversal) {
        const QString what = m_countCard ? u"%1次（%2元）"_s.arg(bought.uses).arg(paid.toString(2))
                                         : u"%1元"_s.arg(paid.toString(2));
        // Asked with No as default, so Enter declines; for a count card the question names both
        // the uses and the yuan taken back.
        if (!Prompt::yesNoDefaultNo(this, u"冲减"_s,
                           u"实交金额是负数：这是冲减，将从卡中扣回%1，充值记录和流水都记为冲减。\n确定要冲减吗？"_s.arg(what))) {
            ui->Edit_xufei->setFocus();
            return;
        }
    }
    // A count card buys whole uses: money left over is said before anything is saved.
    if (const QString leftOver = members::countCardLeftOverQuestion(paid);
        m_countCard && !reversal && !leftOver.isEmpty() && !Prompt::yesNo(this, u"提示"_s, leftOver)) {
        // Reached when the operator declines the leftover question on a forward count purchase;
        // nothing has been stored yet.
        ui->Edit_xufei->setFocus();
        return;
    }
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    ops::Renewal renewal;
    renewal.userId = card->value(u"UserID"_s).toLongLong();
    // The stored amount is the positive value, with the reversal flag beside it.
    renewal.amount = paid;
    renewal.reversal = reversal;
    renewal.operatorName = Session::instance().CurrentOperator;
    ops::StoredRenewal stored;
    // On failure the error is shown and the dialog stays open; the card is not refreshed.
    if (const OpResult r = ops::RenewCard(dm->ADOConnection1, renewal, &stored); !r) {
        Prompt::show(this, u"警告"_s, r.error, Prompt::Icon::Information);
        ui->Edit_xufei->setFocus();
        return;
    }
    // Refreshed so the card row shows the balance RenewCard just wrote.
    card->refresh();
    // The receipt reads the card's renewals with the one just written as the current row.
    DataSet *renewals = dm->qry_Money;
    if (dm->OpenSQL(renewals, u"select * from T_Money where CardCode = ? order by ID"_s,
                    SqlArgs{card->text(u"CardCode"_s)}))
        renewals->locate(u"ID"_s, stored.moneyId);
    // The renewal is already saved, so answering No still ends in accept.
    if (Prompt::yesNo(this, u"提示"_s, u"是否要打印票据！"_s))
        if (Report *receipt = dm->report(m_countCard ? u"frx_JCxufei"_s : u"frx_xufei"_s)) {
            receipt->clearRunValues();
            if (reversal)
                nameReversal(*receipt, paid);
            ReportPreview::showReport(this, *receipt);
            // Cleared before and after, so reversal wording cannot carry into a later print of the
            // same template.
            receipt->clearRunValues();
        }
    accept();
}
