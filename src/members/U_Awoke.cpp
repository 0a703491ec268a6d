/*
 * A reminder dialog with three tabs (expired cards, birthdays in a chosen month, birthdays a set
 * number of days ahead), all showing the one query Qry_Awoke. Each load replaces that query's
 * contents and rebuilds the columns of its tab's grid, so the other two grids go stale until their
 * tab is shown again. The first show reads the start-up checkbox and days-ahead text from the
 * settings and loads the expired list. Closing writes the days-ahead text back. The print and
 * export buttons are enabled by the session's rights, and each click checks the right again.
 */
#include "U_Awoke.h"
#include "ui_U_Awoke.h"

#include "MemberSearch.h"
#include "U_email.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Rights.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "core/Format.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/ReminderSettings.h"

using namespace Qt::StringLiterals;

TFrm_Awoke::TFrm_Awoke(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_Awoke>())
{
    ui->setupUi(this);
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Without a data module the query gets no connection; FormShow then returns before loading
    // anything.
    Qry_Awoke = new DataSet(Frm_Data() ? &Frm_Data()->ADOConnection1 : nullptr, this);
    Qry_Awoke->setObjectName(u"Qry_Awoke"_s);
    // All three grids share one query, so switching tabs has to reload it rather than just show
    // another result.
    for (DataGrid *g : {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3}) {
        g->setDataSet(Qry_Awoke);
        g->setReadOnly(true);
    }
    // Expired rows are painted as in the member list; every row of the first tab is.
    DataSet *q = Qry_Awoke;
    // The expired tab only lists expired members, so every row is red without looking at EndDate.
    ui->DBGridEh1->setRowColor([](int) { return QColor(Qt::red); });
    for (DataGrid *g : {ui->DBGridEh2, ui->DBGridEh3}) {
        g->setMultiSelect(true);
        // The lambda captures the query pointer and reads EndDate of the given row each time a row
        // is painted.
        g->setRowColor([q](int row) {
            return fmt::isExpired(q->value(row, u"EndDate"_s)) ? QColor(Qt::red) : QColor();
        });
        // Re-sorting the shared query reorders whatever list is loaded, which is the list of the
        // grid whose sort marks changed.
        connect(g, &DataGrid::sortMarkingChanged, this, [this, g] { ApplyGridSort(g, Qry_Awoke); });
    }
    // A tab change reloads, so the shown grid always matches the query's current contents.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] { LoadActiveTab(); });
    connect(ui->Btn_Refresh, &QPushButton::clicked, this, &TFrm_Awoke::LoadActiveTab);
    connect(ui->Btn_Print, &QPushButton::clicked, this, &TFrm_Awoke::Btn_PrintClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrm_Awoke::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFrm_Awoke::BitBtn2Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFrm_Awoke::CheckBox1Click);
    connect(ui->Edit_Day, &QLineEdit::returnPressed, this, &TFrm_Awoke::LoadBirthdaysAhead);
    connect(&Session::instance(), &Session::rightsChanged, this, &TFrm_Awoke::applyRights);
}

TFrm_Awoke::~TFrm_Awoke() = default;

void TFrm_Awoke::showEvent(QShowEvent *e)
{
    // FormShow sets m_shown itself, so a direct call from a test also keeps a later show from
    // running it again.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_Awoke::FormShow()
{
    m_shown = true;
    WindowHost::stopReminderTimer();
    setWindowTitle(u"自动提醒"_s);
    TFrm_Data *dm = Frm_Data();
    if (!dm)
        return;
    {
        // Blocked so loading the stored value cannot set off the checkbox's handlers and write the
        // setting back.
        const QSignalBlocker block(ui->CheckBox1);
        ui->CheckBox1->setChecked(reminders::opensAtStart(dm->Ini));
    }
    ui->Edit_Day->setText(reminders::daysAhead(dm->Ini));
    {
        // Blocked so LoadActiveTab does not run here; the expired list is loaded once, explicitly,
        // just below.
        const QSignalBlocker block(ui->PageControl1);
        ui->PageControl1->setCurrentIndex(0);
    }
    LoadExpired();
    // An empty stored value becomes "0" only after the first load; the expired list does not read
    // this box.
    if (ui->Edit_Day->text().isEmpty())
        ui->Edit_Day->setText(u"0"_s);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    applyRights();
}

void TFrm_Awoke::applyRights()
{
    const Session &s = Session::instance();
    ui->Btn_Print->setEnabled(s.right(Right::PrintReminders));
    ui->BitBtn1->setEnabled(s.right(Right::ExportContacts));
    ui->BitBtn2->setEnabled(s.right(Right::StatisticsAndContacts));
}

DataGrid *TFrm_Awoke::activeGrid() const
{
    // Any index other than 1 or 2 maps to the expired grid, matching LoadActiveTab's default.
    switch (ui->PageControl1->currentIndex()) {
    case 1:
        return ui->DBGridEh2;
    case 2:
        return ui->DBGridEh3;
    default:
        return ui->DBGridEh1;
    }
}

void TFrm_Awoke::openList(const QString &sql, const QVariantList &args, DataGrid *grid)
{
    // On failure the error is shown and the grid's columns are left as they were.
    if (!Qry_Awoke->open(sql, SqlArgs(args))) {
        Prompt::databaseError(this, Qry_Awoke->lastError());
        return;
    }
    // Every tab builds its columns from the same "card" layout.
    BuildGridColumns(grid, Qry_Awoke, u"card"_s);
}

void TFrm_Awoke::LoadActiveTab()
{
    switch (ui->PageControl1->currentIndex()) {
    case 1:
        LoadBirthdaysInMonth();
        break;
    case 2:
        LoadBirthdaysAhead();
        break;
    default:
        LoadExpired();
    }
}

void TFrm_Awoke::LoadExpired()
{
    const members::Statement st = members::ExpiredMembers(QDate::currentDate());
    openList(st.sql, st.args, ui->DBGridEh1);
}

void TFrm_Awoke::LoadBirthdaysInMonth()
{
    const members::Statement st =
        members::BirthdaysInMonth(Frm_Data()->ADOConnection1, ui->DateTimePicker1->date().month());
    openList(st.sql, st.args, ui->DBGridEh2);
}

void TFrm_Awoke::LoadBirthdaysAhead()
{
    int days = 0;
    // Unparsable text warns and refocuses the box without reloading, so the grid keeps its
    // previous list.
    if (!members::ParseDaysAhead(ui->Edit_Day->text(), &days)) {
        Prompt::warning(this, u"警告"_s, u"提前天数必须是0到366之间的整数!"_s);
        ui->Edit_Day->setFocus();
        return;
    }
    // The target date is worked out from today and the parsed day count, and the query matches
    // that one date.
    const QDate target = members::BirthdayTarget(QDate::currentDate(), days);
    const members::Statement st = members::BirthdaysOn(Frm_Data()->ADOConnection1, target);
    openList(st.sql, st.args, ui->DBGridEh3);
}

void TFrm_Awoke::CheckBox1Click()
{
    // Each click is saved at once; a failed write shows its error, and the checkbox stays as
    // clicked.
    if (const OpResult r = reminders::setOpensAtStart(Frm_Data()->Ini, ui->CheckBox1->isChecked()); !r)
        Prompt::warning(this, u"警告"_s, r.error);
}

void TFrm_Awoke::Btn_PrintClick()
{
    // Rights are checked again here because the method is public and can run with the button
    // disabled.
    if (!permission::check(this, Right::PrintReminders))
        return;
    DataGrid *g = activeGrid();
    // The active grid is printed under its tab's caption.
    PrintGrid(g, ui->PageControl1->tabText(ui->PageControl1->currentIndex()), true, this);
}

void TFrm_Awoke::BitBtn1Click()
{
    // The export reads Qry_Awoke, so it takes whichever tab's list was loaded last.
    if (permission::check(this, Right::ExportContacts))
        TFrm_Email::open(this, TFrm_Email::Mode::Mobile, Qry_Awoke);
}

void TFrm_Awoke::BitBtn2Click()
{
    if (permission::check(this, Right::StatisticsAndContacts))
        TFrm_Email::open(this, TFrm_Email::Mode::Email, Qry_Awoke);
}

void TFrm_Awoke::done(int r)
{
    // Runs on every close path, accept or reject (the Exit button rejects). A failed save warns
    // but does not stop the dialog closing.
    if (TFrm_Data *dm = Frm_Data())
        if (const OpResult w = reminders::setDaysAhead(dm->Ini, ui->Edit_Day->text()); !w)
            Prompt::warning(this, u"警告"_s, w.error);
    QDialog::done(r);
}
