/*
 * Edits the program title and the three decimal counts and, once they are stored, copies them into
 * the session. The first showEvent fills the boxes from settings::readOptions. Button1Click stores
 * them with settings::saveOptions and, only if that succeeds, updates Session and emits
 * optionsChanged, so listeners see values that are already stored.
 */
#include "U_optionsetup.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "ops/Settings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tfrm_optionsetup::Tfrm_optionsetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"Tfrm_optionsetup"_s);
    setWindowTitle(u"选项设置"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *tabs = new QTabWidget;
    tabs->setObjectName(u"PageControl1"_s);
    auto *page = new QWidget;
    tabs->addTab(page, u"选项设置"_s);

    edit_programname = new QLineEdit;
    edit_programname->setObjectName(u"edit_programname"_s);
    edit_programname->setMaxLength(50);
    edit_programname->setMinimumWidth(260);
    auto *group = new QGroupBox(u"小数点位数"_s);
    group->setObjectName(u"GroupBox1"_s);
    auto *digits = new QFormLayout(group);
    // Each decimal box accepts 0 to 9 and starts at 2 until FormShow loads the stored values.
    auto spin = [&](const QString &name, const QString &label) {
        auto *s = new QSpinBox;
        s->setObjectName(name);
        s->setRange(0, 9);
        s->setValue(2);
        digits->addRow(label, s);
        return s;
    };
    SpinEdit1 = spin(u"SpinEdit1"_s, u"单价"_s);
    SpinEdit2 = spin(u"SpinEdit2"_s, u"数量"_s);
    SpinEdit3 = spin(u"SpinEdit3"_s, u"金额"_s);
    auto *form = new QFormLayout;
    form->addRow(u"程序名称"_s, edit_programname);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(form);
    pageLayout->addWidget(group);
    pageLayout->addStretch();

    Button1 = new QPushButton(u"保存(&S) "_s);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"关闭(&C)"_s);
    Button2->setObjectName(u"Button2"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *top = new QVBoxLayout(this);
    top->addWidget(tabs);
    top->addLayout(buttons);
    // Fixed size: the dialog takes its layout's size hint and cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_optionsetup::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_optionsetup::~Tfrm_optionsetup() = default;

void Tfrm_optionsetup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Loads only on the first show, so reopening keeps unsaved edits.
    if (!m_shown)
        FormShow();
}

void Tfrm_optionsetup::FormShow()
{
    m_shown = true;
    settings::Options o;
    // On a read failure the boxes keep their defaults: an empty title and 2 decimals each.
    if (const OpResult r = settings::readOptions(Frm_Data()->ADOConnection1, &o); !r) {
        Prompt::databaseError(this, r.error);
        return;
    }
    edit_programname->setText(o.title);
    SpinEdit1->setValue(o.priceDecimals);
    SpinEdit2->setValue(o.quantityDecimals);
    SpinEdit3->setValue(o.amountDecimals);
}

void Tfrm_optionsetup::Button1Click()
{
    // Aggregate order is title, price, quantity, amount decimals, matching the order of the reads
    // in FormShow.
    const settings::Options o{edit_programname->text(), SpinEdit1->value(), SpinEdit2->value(), SpinEdit3->value()};
    if (const OpResult r = settings::saveOptions(Frm_Data()->ADOConnection1, o); !r) {
        Prompt::databaseError(this, r.error);
        return;
    }
    Session &s = Session::instance();
    // The session's title is trimmed; for example, "  Shop " becomes "Shop".
    s.ProgramTitle = o.title.trimmed();
    s.PriceDecimals = o.priceDecimals;
    s.QuantityDecimals = o.quantityDecimals;
    s.AmountDecimals = o.amountDecimals;
    // Emitted after all four fields are set, so a listener reads a consistent set.
    emit s.optionsChanged();
    Prompt::plain(this, u"单价、数量、金额修改成功"_s);
}
