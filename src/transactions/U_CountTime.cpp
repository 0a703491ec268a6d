/*
 * Records one count-card visit for the member in Qry_Card. On every show, FormShow loads the ratio
 * list, the remaining and used counts and the next bill code. OK validates the number of uses and
 * the card's balance, then hands everything to ops::StoreCountUse in one call.
 */
#include "U_CountTime.h"
#include "ui_U_CountTime.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "ops/Bills.h"
#include "ops/PointsRatios.h"

using namespace Qt::StringLiterals;

TFrm_CountTime::TFrm_CountTime(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_CountTime>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_CountTime::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_CountTime::~TFrm_CountTime() = default;

void TFrm_CountTime::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm_CountTime::FormShow()
{
    setWindowTitle(u"计次卡消费"_s);
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    ui->Combo_Cent->clear();
    QList<double> ratioList;
    if (const OpResult r = ratios::readRatios(db, &ratioList); !r)
        Prompt::databaseError(this, r.error);
    for (double v : ratioList)
        ui->Combo_Cent->addItem(fmt::general(v));
    ui->Combo_Cent->setCurrentIndex(ui->Combo_Cent->count() > 0 ? 0 : -1);

    DataSet *card = dm->Qry_Card;
    CardCode = card->text(u"CardCode"_s);
    ui->lbl_CardCode->setText(CardCode);
    ui->lbl_MemName->setText(card->text(u"MemName"_s));
    // Remaining uses are read from the card's Money field; the used count sums Time over all the
    // member's T_CardCash bills and is 0 when there are none.
    ui->lbl_time->setText(card->money(u"Money"_s).toPlainString());
    const QVariant used =
        db.scalar(u"select coalesce(sum(Time), 0) from T_CardCash where UserID = ?"_s, SqlArgs{card->value(u"UserID"_s)});
    ui->lbl_CashTime->setText(Money::fromVariant(used).toPlainString());

    ui->Edit_User->setText(Session::instance().CurrentOperator);
    // One use is proposed by default.
    ui->Edit_time->setText(u"1"_s);
    ui->Edit_Remark->clear();
    QString code;
    if (const OpResult r = ops::NextBillCode(db, QDate::currentDate(), &code); !r)
        Prompt::databaseError(this, r.error);
    ui->Edit_Bill->setText(code);
    ui->Edit_time->setFocus();
}

void TFrm_CountTime::refuse(const QString &text)
{
    Prompt::show(this, u"警告"_s, text, Prompt::Icon::Information);
    ui->Edit_time->setFocus();
}

void TFrm_CountTime::Btn_OKClick()
{
    const QString text = ui->Edit_time->text().trimmed();
    bool whole = false;
    const qint64 uses = text.toLongLong(&whole);
    // The checks run in this order: 0 gets the zero message, a blank box gets the empty message
    // because toLongLong fails on it, and text such as 2.5 or -3 gets the whole-number message.
    if (whole && uses == 0)
        return refuse(u"消费次数不得为0次"_s);
    if (text.isEmpty())
        return refuse(u"消费次数不得为空"_s);
    if (!whole || uses < 0)
        return refuse(u"消费次数必须是大于0的整数!"_s);
    TFrm_Data *dm = Frm_Data();
    DataSet *card = dm->Qry_Card;
    // The balance is rounded to whole uses; for example 2.6 becomes 3, and -0.4 becomes 0, which
    // is refused as used up.
    const qint64 left = qRound64(card->money(u"Money"_s).toDouble());
    if (left < 0)
        return refuse(u"尊敬的会员您好,您的计次卡已经欠["_s + ui->lbl_time->text() + u"]次了，请及时续费！"_s);
    if (left == 0) {
        Prompt::plain(this, u"对不起，尊敬的会员，您的计次卡已经不能消费了，请及时续费！"_s);
        return;
    }
    double perUse = 0;
    // The chosen per-use points text must parse as a ratio, but it is sent on as text, not as the
    // parsed number.
    if (!ratios::parseRatio(ui->Combo_Cent->currentText(), &perUse)) {
        Prompt::show(this, u"警告"_s, ops::BadPointsRatio, Prompt::Icon::Information);
        ui->Combo_Cent->setFocus();
        return;
    }
    ops::CountUse use;
    use.userId = card->value(u"UserID"_s).toLongLong();
    use.billCode = ui->Edit_Bill->text();
    use.uses = uses;
    use.pointsText = ui->Combo_Cent->currentText();
    use.recorder = ui->Edit_User->text();
    use.remark = ui->Edit_Remark->text();
    use.operatorName = Session::instance().CurrentOperator;
    ops::StoredCountUse stored;
    if (const OpResult r = ops::StoreCountUse(dm->ADOConnection1, use, &stored); !r)
        return refuse(r.error);
    // The stored code replaces the shown one before accepting, and the member row is then
    // refreshed to show the new balance.
    ui->Edit_Bill->setText(stored.billCode);
    accept();
    card->refresh();
}
