/*
 * Reports the current card lost, or cancels the report, depending on LossMode, once the password
 * is typed. ops::SetCardLoss checks the password and sets the state in one call, and the member
 * row is refreshed afterwards.
 */
#include "U_GS.h"
#include "ui_U_GS.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/CardServices.h"

using namespace Qt::StringLiterals;

TFrm_GS::TFrm_GS(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_GS>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_GS::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_GS::~TFrm_GS() = default;

void TFrm_GS::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_GS::FormShow()
{
    // LossMode 2 gives the cancel title; any other value gives the loss title.
    setWindowTitle(LossMode == 2 ? u"取消挂失"_s : u"会员卡挂失"_s);
    DataSet *card = Frm_Data()->Qry_Card;
    ui->Edit_CardCode->setText(card->text(u"CardCode"_s));
    ui->Edit_MemName->setText(card->text(u"MemName"_s));
    ui->Edit_PassWord->clear();
    ui->Edit_PassWord->setFocus();
}

void TFrm_GS::Btn_OKClick()
{
    TFrm_Data *dm = Frm_Data();
    const qint64 userId = dm->Qry_Card->value(u"UserID"_s).toLongLong();
    // The window's mode says which state the card gets: a second workstation
    // reporting the same loss leaves the card lost instead of switching it back.
    if (const OpResult r = ops::SetCardLoss(dm->ADOConnection1, userId, ui->Edit_PassWord->text(), LossMode != 2);
        !r) {
        // A refusal clears the password box and refocuses it for another attempt.
        Prompt::plain(this, r.error);
        ui->Edit_PassWord->clear();
        ui->Edit_PassWord->setFocus();
        return;
    }
    accept();
    if (dm->Qry_Card->isOpen())
        dm->Qry_Card->refresh();
}
