/*
 * Moves money from the member card loaded in the shared card query to another card that the
 * operator types in. Each time the dialog is shown, it fills the labels from that query row,
 * counts the member's T_CardCash rows and resets both entry boxes. OK checks that the target card
 * exists and is of the stored or upgrade kind, that it is not the source card, and that the amount
 * is a positive number no larger than the card's Money field. After the operator confirms, it
 * hands an ops::Transfer to ops::TransferToCard, closes the dialog and re-reads the card query.
 */
#include "U_Past.h"
#include "ui_U_Past.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "ops/CardMoney.h"
#include "ops/MemberRules.h"

using namespace Qt::StringLiterals;

TFrm_Past::TFrm_Past(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_Past>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_Past::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Past::~TFrm_Past() = default;

void TFrm_Past::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // There is no first-show guard, so every showing re-reads the card row and clears the typed
    // target and amount.
    FormShow();
}

void TFrm_Past::FormShow()
{
    setWindowTitle(u"会员转帐"_s);
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    ui->lbl_CardCode->setText(card->text(u"CardCode"_s));
    ui->lbl_MemName->setText(card->text(u"MemName"_s));
    ui->lbl_cashmomey->setText(card->money(u"Money"_s).toPlainString());
    ui->lbl_Money->setText(card->money(u"CashMoney"_s).toPlainString());
    ui->lbl_Cent->setText(fmt::general(card->number(u"Cent"_s)));
    // Counts the T_CardCash rows for this member's UserID, and the count is bound as an argument.
    // A null result becomes 0 through toLongLong.
    const QVariant bills = dm->ADOConnection1.scalar(u"select count(*) from T_CardCash where UserID = ?"_s,
                                                     SqlArgs{card->value(u"UserID"_s)});
    ui->lbl_Count->setText(QString::number(bills.toLongLong()));
    ui->Edit_NewCard->clear();
    ui->Edit_Newmoney->setText(u"0"_s);
    ui->Edit_NewCard->setFocus();
}

void TFrm_Past::Btn_OKClick()
{
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    DataSet *card = dm->Qry_Card;
    const QString source = ui->lbl_CardCode->text();
    const QString target = ui->Edit_NewCard->text().trimmed();
    // The lambda returns void, so "return refuse(...)" shows the message, puts focus back in the
    // box to correct and ends the handler.
    auto refuse = [this](const QString &text, QWidget *focus) {
        Prompt::plain(this, text);
        focus->setFocus();
    };
    bool found = false;
    // When no T_Card row matches, found stays false and the target is refused, whatever kind
    // string comes back.
    const QString kind = db.scalar(u"select NewCard from T_Card where CardCode = ?"_s, SqlArgs{target}, &found).toString();
    if (!found || (kind != members::KindStored && kind != members::KindUpgrade))
        return refuse(ops::TransferKindRefused, ui->Edit_NewCard);
    // The source is the card code shown in the label, and the match ignores case, so "a001" and
    // "A001" count as the same card.
    if (source.compare(target, Qt::CaseInsensitive) == 0)
        return refuse(ops::TransferSameCard, ui->Edit_NewCard);
    // Only a positive amount the card covers: a negative one would take money off
    // the target without its password, one above the balance would make money up.
    Money amount;
    if (!Money::parse(ui->Edit_Newmoney->text().trimmed(), &amount))
        return refuse(u"转出金额必须是数字!"_s, ui->Edit_Newmoney);
    if (amount.isNegative() || amount.isZero())
        return refuse(u"转出金额必须大于0"_s, ui->Edit_Newmoney);
    // The limit is the card's Money field, which is also the value shown in lbl_cashmomey.
    if (amount > card->money(u"Money"_s))
        return refuse(u"转出金额不能大于卡中金额!"_s, ui->Edit_Newmoney);
    if (!Prompt::yesNo(this, u"提示"_s, u"你确定把"_s + source + u"卡号内的金额,转到"_s + target + u"卡号吗？"_s))
        return;
    ops::Transfer t;
    t.fromUserId = card->value(u"UserID"_s).toLongLong();
    t.targetCardCode = target;
    t.amount = amount;
    t.operatorName = Session::instance().CurrentOperator;
    // On failure the dialog stays open with the error text from TransferToCard, and the card query
    // is not refreshed.
    if (const OpResult r = ops::TransferToCard(db, t); !r)
        return refuse(r.error, ui->Edit_Newmoney);
    // The dialog is accepted first, and the shared card row is then re-read.
    accept();
    card->refresh();
}
