/*
 * Gives the member in Qry_Card a new card number and password. FormShow shows the card, the points
 * and the bill count, and empties the four boxes. OK checks, in order, the new number, the old
 * password, whether the number is free and whether the two new passwords match. Only then does it
 * ask ops::ChangeCard to make the change.
 */
#include "U_HuanCard.h"
#include "ui_U_HuanCard.h"

#include "app/ColumnBoxes.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "ops/CardServices.h"
#include "ops/MemberRules.h"

using namespace Qt::StringLiterals;

TFrm_HuanCard::TFrm_HuanCard(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_HuanCard>())
{
    ui->setupUi(this);
    boxes::limitToColumns(u"T_Card"_s, {{ui->Edit_NewCard, u"CardCode"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_ok, &QPushButton::clicked, this, &TFrm_HuanCard::Btn_okClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_HuanCard::~TFrm_HuanCard() = default;

void TFrm_HuanCard::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_HuanCard::FormShow()
{
    setWindowTitle(u"会员换卡"_s);
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    ui->lbl_CardCode->setText(card->text(u"CardCode"_s));
    ui->lbl_MemName->setText(card->text(u"MemName"_s));
    ui->lbl_Cent->setText(fmt::general(card->number(u"Cent"_s)));
    // The count covers all of the member's bills in T_CardCash.
    const QVariant bills = dm->ADOConnection1.scalar(u"select count(*) from T_CardCash where UserID = ?"_s,
                                                     SqlArgs{card->value(u"UserID"_s)});
    ui->lbl_Count->setText(QString::number(bills.toLongLong()));
    for (QLineEdit *e : {ui->Edit_NewCard, ui->Edit_OldPass, ui->Edit_Pass, ui->Edit_NewPass})
        e->clear();
    ui->Edit_NewCard->setFocus();
}

void TFrm_HuanCard::Btn_okClick()
{
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    const qint64 userId = dm->Qry_Card->value(u"UserID"_s).toLongLong();
    const QString newCode = ui->Edit_NewCard->text().trimmed();
    if (newCode.isEmpty()) {
        Prompt::plain(this, u"新会员卡号不能为空!"_s);
        ui->Edit_NewCard->setFocus();
        return;
    }
    // The old password is checked here and is sent again with the change below.
    if (const OpResult r = ops::CheckCardPassword(db, userId, ui->Edit_OldPass->text()); !r) {
        Prompt::plain(this, r.error);
        ui->Edit_OldPass->setFocus();
        return;
    }
    // The message is built before the check so that the same text can be compared with
    // ChangeCard's error below.
    const QString taken = u"卡号"_s + newCode + u"已经存在，请您换一个"_s + u"新会员卡号："_s;
    if (members::CardCodeTaken(db, newCode)) {
        Prompt::information(this, u"警告"_s, taken);
        ui->Edit_NewCard->setFocus();
        return;
    }
    // Edit_Pass and Edit_NewPass must hold the same text; two empty boxes pass this check.
    if (ui->Edit_NewPass->text() != ui->Edit_Pass->text()) {
        Prompt::plain(this, u"两次输入的密码不一致,请重新输入!"_s);
        ui->Edit_NewPass->setFocus();
        return;
    }
    ops::CardChange c;
    c.userId = userId;
    c.oldPassword = ui->Edit_OldPass->text();
    c.newCardCode = newCode;
    c.newPassword = ui->Edit_NewPass->text();
    c.operatorName = Session::instance().CurrentOperator;
    if (const OpResult r = ops::ChangeCard(db, c); !r) {
        // Another workstation may have taken the number since the check above.
        if (r.error == taken)
            Prompt::information(this, u"警告"_s, r.error);
        else
            Prompt::plain(this, r.error);
        return;
    }
    // After accepting, the member row is reloaded so Qry_Card holds the new card number.
    accept();
    if (dm->Qry_Card->isOpen())
        dm->Qry_Card->refresh();
}
