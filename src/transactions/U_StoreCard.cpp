/*
 * Checks a password before opening a follow-up window for the member in the shared card query. On
 * each showing it displays the card code and member name and clears the password box. OK checks
 * the typed text with ops::CheckMemberOrAdminPassword for the card's UserID, hides the dialog,
 * runs the opener registered for PasswordPurpose with this dialog's parent, and then accepts.
 */
#include "U_StoreCard.h"
#include "ui_U_StoreCard.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/CardServices.h"

#include <map>

using namespace Qt::StringLiterals;

namespace {
// The function-local static exists before the first setOpener call, whatever the static
// initialisation order. Registering a purpose again replaces its opener.
std::map<int, std::function<void(QWidget *)>> &openers()
{
    static std::map<int, std::function<void(QWidget *)>> m;
    return m;
}
} // namespace

void TFrm_StoreCard::setOpener(int purpose, std::function<void(QWidget *)> opener)
{
    openers()[purpose] = std::move(opener);
}

TFrm_StoreCard::TFrm_StoreCard(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_StoreCard>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_StoreCard::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_StoreCard::~TFrm_StoreCard() = default;

void TFrm_StoreCard::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_StoreCard::FormShow()
{
    setWindowTitle(u"验证会员密码"_s);
    DataSet *card = Frm_Data()->Qry_Card;
    ui->lbl_CardCode->setText(card->text(u"CardCode"_s));
    ui->lbl_MemName->setText(card->text(u"MemName"_s));
    ui->Edit_Pass->clear();
    ui->Edit_Pass->setFocus();
}

void TFrm_StoreCard::Btn_OKClick()
{
    TFrm_Data *dm = Frm_Data();
    const qint64 userId = dm->Qry_Card->value(u"UserID"_s).toLongLong();
    if (const OpResult r = ops::CheckMemberOrAdminPassword(dm->ADOConnection1, userId, ui->Edit_Pass->text()); !r) {
        Prompt::plain(this, r.error);
        ui->Edit_Pass->setFocus();
        return;
    }
    // The gate is hidden before the opener runs and is accepted only after the opener returns.
    hide();
    const auto it = openers().find(PasswordPurpose);
    // When the purpose has no opener, or its opener is empty, the dialog just accepts.
    if (it != openers().end() && it->second)
        it->second(parentWidget());
    accept();
}
