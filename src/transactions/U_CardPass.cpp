/*
 * Checks the password of the card in Qry_Card and, when ForConsumption is 1, opens a new bill for
 * that member once the password is right.
 */
#include "U_CardPass.h"
#include "ui_U_CardPass.h"

#include "TransactionActions.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/CardServices.h"

using namespace Qt::StringLiterals;

TFrm_CardPass::TFrm_CardPass(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_CardPass>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_ok, &QPushButton::clicked, this, &TFrm_CardPass::Btn_okClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_CardPass::~TFrm_CardPass() = default;

void TFrm_CardPass::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Runs on every show, so the password box is always empty and focused when the window appears.
    FormShow();
}

void TFrm_CardPass::FormShow()
{
    setWindowTitle(u"输入密码"_s);
    ui->Edit_Pass->clear();
    ui->Edit_Pass->setFocus();
}

void TFrm_CardPass::Btn_okClick()
{
    TFrm_Data *dm = Frm_Data();
    const qint64 userId = dm->Qry_Card->value(u"UserID"_s).toLongLong();
    if (const OpResult r = ops::CheckCardPassword(dm->ADOConnection1, userId, ui->Edit_Pass->text()); !r) {
        Prompt::plain(this, r.error);
        ui->Edit_Pass->clear();
        ui->Edit_Pass->setFocus();
        return;
    }
    // The box is hidden before the bill window opens and is accepted only after OpenNewBill
    // returns; a wrong password clears the box and leaves the window open for another try.
    hide();
    if (ForConsumption == 1)
        transactions::OpenNewBill(parentWidget());
    accept();
}
