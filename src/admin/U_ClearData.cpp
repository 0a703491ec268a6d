/*
 * Lets the operator choose which kinds of data to erase, then erases them after a confirmation. On
 * first show, FormShow fills the list with the actions that cleardata offers, each ticked.
 * Btn_OKClick collects the texts of the ticked items and passes them to cleardata::run, so each
 * item's text is what names its action.
 */
#include "U_ClearData.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/ClearData.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrm_ClearData::TFrm_ClearData(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFrm_ClearData"_s);
    setWindowTitle(u"数据初始化"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1 = new QLabel(u"注意,此操作将把本软件里的所有数据都删除掉,如果您有重要数据,我们建议您先\n备份一下数据库."_s);
    Label1->setObjectName(u"Label1"_s);
    Label1->setStyleSheet(u"color: #b00000;"_s);
    CLB_Data = new QListWidget;
    CLB_Data->setObjectName(u"CLB_Data"_s);
    CLB_Data->setMinimumHeight(240);
    Btn_OK = new QPushButton(u"清除(&C)"_s);
    Btn_OK->setObjectName(u"Btn_OK"_s);
    Btn_Exit = new QPushButton(u"关闭(&Q)"_s);
    Btn_Exit->setObjectName(u"Btn_Exit"_s);
    // Enter never clears: it closes, as the harmless button does.
    Btn_OK->setAutoDefault(false);
    Btn_Exit->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Exit);
    auto *top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(CLB_Data, 1);
    top->addLayout(buttons);
    // The dialog keeps the size its contents need and cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(Btn_OK, &QPushButton::clicked, this, &TFrm_ClearData::Btn_OKClick);
    connect(Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ClearData::~TFrm_ClearData() = default;

void TFrm_ClearData::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent runs on every show, such as after a minimise; without the flag the list would be
    // refilled and the operator's choices reset.
    if (!m_shown)
        FormShow();
}

void TFrm_ClearData::FormShow()
{
    m_shown = true;
    CLB_Data->clear();
    QStringList actions;
    // A failed read is reported, but the list is still filled with whatever actions came back.
    if (const OpResult r = cleardata::offeredActions(Frm_Data()->ADOConnection1, &actions); !r)
        Prompt::databaseError(this, r.error);
    for (const QString &a : std::as_const(actions)) {
        auto *item = new QListWidgetItem(a, CLB_Data);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Every offered action starts ticked, so by default everything is cleared.
        item->setCheckState(Qt::Checked);
    }
}

void TFrm_ClearData::Btn_OKClick()
{
    QStringList ticked;
    // Only fully checked items count.
    for (int i = 0; i < CLB_Data->count(); ++i)
        if (CLB_Data->item(i)->checkState() == Qt::Checked)
            ticked << CLB_Data->item(i)->text();
    // With nothing ticked, no confirmation is asked and nothing runs.
    if (ticked.isEmpty()) {
        Prompt::information(this, u"提示"_s, u"没有勾选要清除的数据。"_s);
        return;
    }
    // The confirmation names each ticked action, and No is the default answer.
    if (!Prompt::yesNoDefaultNo(this, u"确认"_s,
                                u"数据初始化将永久删除下列数据，删除后不能恢复：\n\n"_s + ticked.join(u'\n')
                                    + u"\n\n建议先备份数据库。您确定要数据初始化吗?"_s))
        return;
    // The wait cursor is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const OpResult r = cleardata::run(Frm_Data()->ADOConnection1, ticked);
    QApplication::restoreOverrideCursor();
    if (r)
        Prompt::show(this, u"确认"_s, cleardata::Succeeded, Prompt::Icon::Information, QMessageBox::Ok);
    else
        Prompt::warning(this, u"警告"_s, cleardata::Failed);
}
