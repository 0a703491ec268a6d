/*
 * Maintains the card levels in Dict_CardType through the data module's shared Qry_CardType query
 * and a read-only grid over it. Clicking a row copies that level into the edit boxes. Add or edit
 * switches the window to editing; save has cardlevels check and write the boxes' values, then
 * reloads the query and moves back to the saved row. The window is registered for instance() and
 * its buttons carry the shared command actions bound to it. Closing saves the grid layout and
 * leaves editing.
 */
#include "U_CardType.h"
#include "ops/CardLevels.h"
#include "ui_U_CardType.h"

#include "app/Actions.h"
#include "app/ColumnBoxes.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"

#include <QAction>
#include <QHash>
#include <QPointer>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {
// A QPointer empties itself when the window is destroyed, so instance() returns nullptr once the
// window is gone.
QPointer<TFrm_CardType> g_open;
const QString Caption = u"提示"_s;
} // namespace

TFrm_CardType::TFrm_CardType(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_CardType>())
{
    ui->setupUi(this);
    boxes::limitToColumns(u"Dict_CardType"_s, {{ui->Edit_Name, u"CardType"}});
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    g_open = this;
    // Each button shows a shared command action whose trigger calls the member function given here
    // on this window.
    ui->TB_Add->setDefaultAction(command(Cmd::AddCardType, u"新增&A"_s, &TFrm_CardType::AddCardTypeExecute));
    ui->TB_Edit->setDefaultAction(command(Cmd::EditCardType, u"编辑&E"_s, &TFrm_CardType::EditCardTypeExecute));
    ui->TB_Del->setDefaultAction(command(Cmd::DelCardType, u"删除&D"_s, &TFrm_CardType::DelCardTypeExecute));
    ui->TB_Save->setDefaultAction(command(Cmd::SaveCardType, u"保存&S"_s, &TFrm_CardType::SaveCardTypeExecute));
    ui->TB_Cancel->setDefaultAction(
        command(Cmd::CancelCardType, u"取消&C"_s, &TFrm_CardType::CancelCardTypeExecute));
    connect(ui->TB_Exit, &QToolButton::clicked, this, &QDialog::reject);
    ui->DBGridEh1->setMultiSelect(true);
    ui->DBGridEh1->setReadOnly(true);
    if (TFrm_Data *dm = Frm_Data()) {
        ui->DBGridEh1->setDataSet(dm->Qry_CardType);
        connect(ui->DBGridEh1, &DataGrid::sortMarkingChanged, this,
                [this, dm] { ApplyGridSort(ui->DBGridEh1, dm->Qry_CardType); });
    }
    connect(ui->DBGridEh1->view(), &QAbstractItemView::clicked, this, &TFrm_CardType::DBGridEh1CellClick);
    // At construction add, edit and delete are enabled whatever the rights; rights are applied
    // only after a save or a cancel.
    setBrowsing(true, false);
}

TFrm_CardType::~TFrm_CardType() = default;

TFrm_CardType *TFrm_CardType::instance() { return g_open.data(); }

QAction *TFrm_CardType::command(CommandName name, const QString &caption, void (TFrm_CardType::*handler)())
{
    // The lambda keeps this and the member pointer, so the action calls the handler on this
    // window.
    return Actions::findOrMake(name, caption, this, [this, handler] { (this->*handler)(); });
}

void TFrm_CardType::setBrowsing(bool browsing, bool byRights)
{
    const Session &s = Session::instance();
    // After a save or a cancel these follow catalogue positions 4, 5 and 6, which are
    // the member rights delete, query and export: the card levels have no rights of their own.
    ui->TB_Add->defaultAction()->setEnabled(browsing && (!byRights || s.right(Right::DeleteMember)));
    ui->TB_Edit->defaultAction()->setEnabled(browsing && (!byRights || s.right(Right::QueryMembers)));
    ui->TB_Del->defaultAction()->setEnabled(browsing && (!byRights || s.right(Right::ExportMembers)));
    ui->TB_Save->defaultAction()->setEnabled(!browsing);
    ui->TB_Cancel->defaultAction()->setEnabled(!browsing);
}

void TFrm_CardType::showEvent(QShowEvent *e)
{
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_CardType::FormShow()
{
    m_shown = true;
    setWindowTitle(u"会员卡级别管理"_s);
    TFrm_Data *dm = Frm_Data();
    // Opening starts the query afresh, and first() makes the first level current, so the boxes
    // show it before any click.
    dm->OpenSQL(dm->Qry_CardType, u"select * from Dict_CardType order by ID"_s);
    dm->Qry_CardType->first();
    copyCurrentLevel();
    // "MemLevel" is the layout key that done() saves the grid under, so column settings carry over
    // between openings.
    BuildGridColumns(ui->DBGridEh1, dm->Qry_CardType, u"MemLevel"_s);
}

void TFrm_CardType::copyCurrentLevel()
{
    DataSet *ds = Frm_Data()->Qry_CardType;
    // With the query closed or no current row the boxes keep what they hold.
    if (!ds->isOpen() || ds->currentRow() < 0)
        return;
    const int row = ds->currentRow();
    ui->Edit_Name->setText(ds->text(u"CardType"_s));
    ui->Edit_Discount->setText(ds->text(row, ds->fieldIndex(u"Discount"_s)));
    const QVariant up = ds->value(u"UpgradeMoney"_s);
    // A null UpgradeMoney leaves the box empty; any other value goes through Money to a plain
    // number string.
    ui->Edit_UpgradeMoney->setText(up.isNull() ? QString() : Money::fromVariant(up).toPlainString());
}

void TFrm_CardType::DBGridEh1CellClick() { copyCurrentLevel(); }

void TFrm_CardType::AddCardTypeExecute()
{
    AddMode = 1;
    ui->Edit_Name->clear();
    ui->Edit_Discount->clear();
    ui->Edit_UpgradeMoney->clear();
    setBrowsing(false, false);
    ui->Edit_Name->setFocus();
}

void TFrm_CardType::EditCardTypeExecute()
{
    AddMode = 0;
    copyCurrentLevel();
    setBrowsing(false, false);
    ui->Edit_Name->setFocus();
}

void TFrm_CardType::SaveCardTypeExecute()
{
    auto refuse = [this](const QString &text, QWidget *focus) {
        Prompt::show(this, Caption, text, Prompt::Icon::Question, QMessageBox::Ok);
        if (focus)
            focus->setFocus();
    };
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    const QHash<QString, QWidget *> boxes = {{u"CardType"_s, ui->Edit_Name},
                                             {u"Discount"_s, ui->Edit_Discount},
                                             {u"UpgradeMoney"_s, ui->Edit_UpgradeMoney}};
    // The name is stored as typed; the rules and the name test are the operation's.
    cardlevels::Level level;
    const cardlevels::LevelInput in{ui->Edit_Name->text(), ui->Edit_Discount->text(), ui->Edit_UpgradeMoney->text()};
    // A fault names the column it concerns. The hash turns that column into its box; a column not
    // in the hash gives nullptr, and the focus then stays where it is.
    if (const fields::Fault f = cardlevels::checkLevel(in, &level))
        return refuse(cardlevels::faultText(f), boxes.value(f.column));
    DataSet *ds = dm->Qry_CardType;
    // 0 asks saveLevel for a new row. For example, AddMode 0 with the cursor on ID 7 gives current
    // 7, so level 7 is rewritten. AddMode 0 with no current row gives 0, and the next check
    // refuses it.
    const qint64 current = AddMode == 1 || ds->currentRow() < 0 ? 0 : ds->value(u"ID"_s).toLongLong();
    if (AddMode != 1 && current == 0) {
        Prompt::databaseError(this, u"没有要编辑的记录"_s);
        return;
    }
    qint64 id = 0;
    if (const OpResult r = cardlevels::saveLevel(db, current, level, &id); !r) {
        if (r.error == cardlevels::NameTaken)
            return refuse(r.error, ui->Edit_Name);
        Prompt::databaseError(this, r.error);
        return;
    }
    // refresh() reloads the list, and locate() moves the cursor back to the saved level. On an
    // add, id is the new row's ID, so the new level becomes current.
    ds->refresh();
    ds->locate(u"ID"_s, id);
    setBrowsing(true, true);
}

void TFrm_CardType::CancelCardTypeExecute()
{
    AddMode = 0;
    setBrowsing(true, true);
}

void TFrm_CardType::DelCardTypeExecute()
{
    if (!Prompt::yesNoDefaultNo(this, Caption, u"您要删除这条记录吗?\n这个会员卡级别将被删除，不能恢复。"_s,
                                Prompt::Icon::Question))
        return;
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    DataSet *ds = dm->Qry_CardType;
    // The delete is tried only when there is a current row. A closed query, an empty list and a
    // failed delete all end in the same failure message.
    const bool deleted =
        ds->isOpen() && ds->currentRow() >= 0 && cardlevels::deleteLevel(db, ds->value(u"ID"_s).toLongLong()).ok;
    if (!deleted) {
        Prompt::show(this, Caption, u"删除数据失败！"_s, Prompt::Icon::Warning, QMessageBox::Yes | QMessageBox::No);
        return;
    }
    ds->refresh();
    // After the reload another row is current, and its values replace those of the deleted level
    // in the boxes.
    copyCurrentLevel();
}

void TFrm_CardType::done(int r)
{
    SaveGridLayout(ui->DBGridEh1, u"MemLevel"_s, 0);
    // Leaving through done() also ends any add or edit: AddMode goes back to 0 and the buttons
    // return to browsing.
    CancelCardTypeExecute();
    QDialog::done(r);
}
