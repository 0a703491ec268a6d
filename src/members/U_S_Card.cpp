/*
 * Holds the combined member search dialog. FormShow resets the boxes and loads the level names
 * from Dict_CardType into the combo box. Search has members::CombinedSearch build one statement
 * from the criteria, runs it on the shared member query, writes the count to the main window's
 * status bar, lays the list grid out again and closes the dialog.
 */
#include "U_S_Card.h"
#include "ui_U_S_Card.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "grid/GridOps.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TFrm_S_Card::TFrm_S_Card(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_S_Card>())
{
    ui->setupUi(this);
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_Search, &QPushButton::clicked, this, &TFrm_S_Card::Btn_SearchClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_S_Card::~TFrm_S_Card() = default;

void TFrm_S_Card::showEvent(QShowEvent *e)
{
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_S_Card::FormShow()
{
    m_shown = true;
    const QDate today = QDate::currentDate();
    // The issue-date range starts as the first of this month through today. The expiry pickers
    // keep their previous dates.
    ui->DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    ui->DateTimePicker2->setDate(today);
    setWindowTitle(u"组合查询"_s);
    ui->Combo_Type->clear();
    if (TFrm_Data *dm = Frm_Data();
        dm && dm->OpenSQL(dm->Qry_Temp, u"select CardType from Dict_CardType order by ID"_s)) {
        // Levels are listed in ID order, the same order used by the card-level window.
        for (int r = 0; r < dm->Qry_Temp->rowCount(); ++r)
            ui->Combo_Type->addItem(dm->Qry_Temp->text(r, 0));
    }
    // Index -1 leaves no level and no sex chosen, so their currentText is empty in criteria().
    ui->Combo_Type->setCurrentIndex(-1);
    ui->Edit_Name->clear();
    ui->Edit_Code->clear();
    ui->Edit_Tel->clear();
    ui->Combo_Sex->setCurrentIndex(-1);
    ui->CB1->setChecked(false);
    ui->CB2->setChecked(false);
    ui->Edit_Name->setFocus();
}

members::SearchCriteria TFrm_S_Card::criteria() const
{
    members::SearchCriteria c;
    c.name = ui->Edit_Name->text();
    c.tel = ui->Edit_Tel->text();
    c.code = ui->Edit_Code->text();
    c.level = ui->Combo_Type->currentText();
    c.sex = ui->Combo_Sex->currentText();
    c.byIssue = ui->CB1->isChecked();
    c.issueFrom = ui->DateTimePicker1->date();
    c.issueTo = ui->DateTimePicker2->date();
    c.byExpiry = ui->CB2->isChecked();
    c.expiryFrom = ui->DateTimePicker3->date();
    c.expiryTo = ui->DateTimePicker4->date();
    return c;
}

void TFrm_S_Card::Btn_SearchClick()
{
    const members::Statement st = members::CombinedSearch(criteria());
    // An empty statement means no criterion was filled in. The member list is left as it was.
    if (st.isEmpty()) {
        Prompt::information(this, u"提示"_s, u"没有查询项目!"_s);
        return;
    }
    TFrm_Data *dm = Frm_Data();
    if (!dm || !dm->OpenSQL(dm->Qry_Card, st.sql, st.args))
        return; // shown by OpenSQL; the dialog stays for another try
    if (QWidget *main = WindowHost::mainWindow())
        if (auto *panel = main->findChild<QLabel *>(u"StatusPanel1"_s))
            panel->setText(u"当前共有 "_s + QString::number(dm->Qry_Card->rowCount()) + u" 条记录"_s);
    // With no grid given, only the query and the status bar change.
    if (ListGrid)
        BuildGridColumns(ListGrid, dm->Qry_Card, u"card"_s);
    accept();
}
