/*
 * Maintains the Dict_CashPercent list of points ratios, shown in the shared Qry_Other set. The
 * five toolbar buttons carry main-window commands found or made through Actions::findOrMake. A
 * module-wide QPointer records the open window so those commands can reach it through instance().
 * Add and edit only switch the window into editing with the number box. Save validates the text,
 * writes through ratios::saveRatio, refreshes the set and moves to the saved row. Cancel and
 * closing both leave editing.
 */
#include "U_CashPercent.h"
#include "ui_U_CashPercent.h"

#include "app/Actions.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "ops/PointsRatios.h"

#include <QAction>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// QPointer resets to null when the window is destroyed, so instance() returns nullptr rather than
// a dangling pointer once the window is gone.
QPointer<TFrm_CashPercent> g_open;
const QString Caption = u"提示"_s;
const QString GridConfig = u"CashPercent"_s;
} // namespace

TFrm_CashPercent::TFrm_CashPercent(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_CashPercent>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A window built later replaces an earlier one here, so instance() reports the most recently
    // constructed window.
    g_open = this;
    ui->ToolButton1->setDefaultAction(command(Cmd::AddCent, u"添加(&A)"_s, &TFrm_CashPercent::AddCentExecute));
    ui->ToolButton5->setDefaultAction(command(Cmd::EditCent, u"编辑(&E)"_s, &TFrm_CashPercent::EditCentExecute));
    ui->ToolButton3->setDefaultAction(command(Cmd::DelCent, u"删除(&D)"_s, &TFrm_CashPercent::DelCentExecute));
    ui->ToolButton2->setDefaultAction(command(Cmd::SaveCent, u"保存(&S)"_s, &TFrm_CashPercent::SaveCentExecute));
    ui->ToolButton8->setDefaultAction(command(Cmd::CancelCent, u"取消&C"_s, &TFrm_CashPercent::CancelCentExecute));
    connect(ui->ToolButton6, &QToolButton::clicked, this, &QDialog::reject);
    ui->DBGridEh1->setReadOnly(true);
    if (TFrm_Data *dm = Frm_Data()) {
        ui->DBGridEh1->setDataSet(dm->Qry_Other);
        // Clicking a column's sort marker re-sorts Qry_Other through ApplyGridSort.
        connect(ui->DBGridEh1, &DataGrid::sortMarkingChanged, this,
                [this, dm] { ApplyGridSort(ui->DBGridEh1, dm->Qry_Other); });
    }
    // The window starts outside editing: save and cancel are off, and add, edit and delete depend
    // on the operator's rights.
    setEditing(false);
}

TFrm_CashPercent::~TFrm_CashPercent() = default;

TFrm_CashPercent *TFrm_CashPercent::instance() { return g_open.data(); }

QAction *TFrm_CashPercent::command(CommandName name, const QString &caption, void (TFrm_CashPercent::*handler)())
{
    // The main window's command when there is one (its handler reaches this window
    // through instance()); otherwise a command of the window's own.
    return Actions::findOrMake(name, caption, this, [this, handler] { (this->*handler)(); });
}

// Add, edit and delete follow catalogue positions 4, 5 and 6 whenever they are on,
// from the moment the dialog opens (not only after the first save or cancel).
void TFrm_CashPercent::setEditing(bool editing)
{
    const Session &s = Session::instance();
    // Add needs DeleteMember, edit needs QueryMembers and delete needs ExportMembers; while
    // editing, all three are off and only save and cancel are on.
    ui->ToolButton1->defaultAction()->setEnabled(!editing && s.right(Right::DeleteMember));
    ui->ToolButton5->defaultAction()->setEnabled(!editing && s.right(Right::QueryMembers));
    ui->ToolButton3->defaultAction()->setEnabled(!editing && s.right(Right::ExportMembers));
    ui->ToolButton2->defaultAction()->setEnabled(editing);
    ui->ToolButton8->defaultAction()->setEnabled(editing);
}

void TFrm_CashPercent::showEvent(QShowEvent *e)
{
    // FormShow runs before the base show event, and only on the first show.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_CashPercent::FormShow()
{
    m_shown = true;
    setWindowTitle(u"消费积分兑换比例"_s);
    TFrm_Data *dm = Frm_Data();
    dm->OpenSQL(dm->Qry_Other, u"select * from Dict_CashPercent order by ID"_s);
    // The current row starts at the first ratio, and edit and delete act on the current row.
    dm->Qry_Other->first();
    BuildGridColumns(ui->DBGridEh1, dm->Qry_Other, GridConfig);
    ui->Edit_Num->clear();
}

void TFrm_CashPercent::AddCentExecute()
{
    AddMode = 1;
    setEditing(true);
    ui->Edit_Num->setFocus();
}

void TFrm_CashPercent::EditCentExecute()
{
    AddMode = 0;
    DataSet *ds = Frm_Data()->Qry_Other;
    const bool hasRow = ds->isOpen() && ds->currentRow() >= 0;
    // The box is preloaded with the current ratio, or left empty when the set is closed, has no
    // current row or holds a null ratio.
    ui->Edit_Num->setText(hasRow && !ds->value(u"CashPercent"_s).isNull() ? fmt::general(ds->number(u"CashPercent"_s))
                                                                          : QString());
    setEditing(true);
    ui->Edit_Num->setFocus();
}

void TFrm_CashPercent::SaveCentExecute()
{
    const QString text = ui->Edit_Num->text().trimmed();
    double ratio = 0;
    // Empty text and unparsable text get different messages: a blank box asks for a number, while
    // text such as abc gets ratios::BadRatio.
    const QString refusal = text.isEmpty()                          ? u"请输入一个数字!"_s
                            : !ratios::parseRatio(text, &ratio) ? ratios::BadRatio
                                                                    : QString();
    if (!refusal.isEmpty()) {
        Prompt::show(this, Caption, refusal, Prompt::Icon::Question, QMessageBox::Ok);
        ui->Edit_Num->setFocus();
        return;
    }
    TFrm_Data *dm = Frm_Data();
    DataSet *ds = dm->Qry_Other;
    // Editing an empty list adds the ratio.
    const qint64 current = AddMode == 1 || !ds->isOpen() || ds->currentRow() < 0 ? 0 : ds->value(u"ID"_s).toLongLong();
    qint64 id = 0;
    if (const OpResult r = ratios::saveRatio(dm->ADOConnection1, current, ratio, &id); !r) {
        Prompt::show(this, Caption, r.error, Prompt::Icon::Warning);
        return;
    }
    // After the refresh, the set is repositioned on the ID that saveRatio returned, so the saved
    // ratio becomes the current row.
    ds->refresh();
    ds->locate(u"ID"_s, id);
    AddMode = 0;
    setEditing(false);
}

void TFrm_CashPercent::CancelCentExecute()
{
    AddMode = 0;
    setEditing(false);
}

void TFrm_CashPercent::DelCentExecute()
{
    // The question defaults to No; a declined question, a closed set or no current row each end
    // without deleting anything.
    if (!Prompt::yesNoDefaultNo(this, Caption, u"您要删除这条兑换积分信息吗!\n这个积分比例将被删除，不能恢复。"_s,
                                Prompt::Icon::Question))
        return;
    TFrm_Data *dm = Frm_Data();
    DataSet *ds = dm->Qry_Other;
    if (!ds->isOpen() || ds->currentRow() < 0)
        return;
    if (const OpResult r = ratios::deleteRatio(dm->ADOConnection1, ds->value(u"ID"_s).toLongLong()); !r) {
        Prompt::databaseError(this, r.error);
        return;
    }
    ds->refresh();
}

void TFrm_CashPercent::done(int r)
{
    // Closing first leaves editing, then stores the grid layout under the same name FormShow
    // builds the columns from.
    CancelCentExecute();
    SaveGridLayout(ui->DBGridEh1, GridConfig, 0);
    QDialog::done(r);
}
