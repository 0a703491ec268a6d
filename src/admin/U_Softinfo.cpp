/*
 * Edits the shop's company details. The constructor reads the stored details into six line edits,
 * and the OK button saves them all at once and closes. The file-level pointer g_open tracks the
 * open dialog, so instance() can tell the menu whether one is already showing.
 */
#include "U_Softinfo.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/Settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A QPointer becomes null when its dialog is destroyed, so instance() returns nullptr once the
// dialog is gone.
QPointer<TFrm_Softinfo> g_open;
}

TFrm_Softinfo *TFrm_Softinfo::instance() { return g_open.data(); }

TFrm_Softinfo::TFrm_Softinfo(QWidget *parent) : QDialog(parent)
{
    // Set on construction, so the most recently built dialog is the one reported.
    g_open = this;
    setObjectName(u"TFrm_Softinfo"_s);
    setWindowTitle(u"公司信息"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *form = new QFormLayout;
    auto edit = [&](const QString &name, const QString &label, int maxLength) {
        auto *e = new QLineEdit;
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        e->setMinimumWidth(260);
        form->addRow(label, e);
        return e;
    };
    Edit_name = edit(u"Edit_name"_s, u"公司名称："_s, 50);
    Edit_user = edit(u"Edit_user"_s, u"联系人："_s, 20);
    Edit_address = edit(u"Edit_address"_s, u"通讯地址："_s, 50);
    // Each box's maximum length limits what can be typed into it.
    Edit_zip = edit(u"Edit_zip"_s, u"邮政编码："_s, 50);
    Edit_tel = edit(u"Edit_tel"_s, u"电话："_s, 50);
    Edit_fax = edit(u"Edit_fax"_s, u"传真："_s, 50);
    btn_ok = new QPushButton(u"确定(&Y)"_s);
    btn_ok->setObjectName(u"btn_ok"_s);
    btn_ok->setDefault(true);
    btn_exit = new QPushButton(u"退出(&E)"_s);
    btn_exit->setObjectName(u"btn_exit"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_exit);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(btn_ok, &QPushButton::clicked, this, &TFrm_Softinfo::btn_okClick);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    settings::CompanyInfo info;
    // A failed read is reported, and the boxes are filled from the default-built info.
    if (const OpResult r = settings::readCompany(Frm_Data()->ADOConnection1, &info); !r)
        Prompt::databaseError(this, r.error);
    Edit_name->setText(info.company);
    Edit_user->setText(info.contact);
    Edit_address->setText(info.address);
    Edit_zip->setText(info.postcode);
    Edit_tel->setText(info.tel);
    Edit_fax->setText(info.fax);
}

TFrm_Softinfo::~TFrm_Softinfo() = default;

void TFrm_Softinfo::btn_okClick()
{
    // The fields follow the order of CompanyInfo's members, the same order in which they were read
    // into the boxes.
    const settings::CompanyInfo info{Edit_name->text(), Edit_user->text(), Edit_address->text(),
                                     Edit_zip->text(),  Edit_tel->text(),  Edit_fax->text()};
    // On failure the dialog stays open with the operator's edits.
    if (const OpResult r = settings::saveCompany(Frm_Data()->ADOConnection1, info); !r) {
        Prompt::databaseError(this, r.error);
        return;
    }
    Prompt::plain(this, u"修改成功!"_s);
    accept();
}
