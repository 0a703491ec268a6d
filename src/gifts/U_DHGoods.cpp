/*
 * Maintains the exchange-gift list in one dialog: a read-only, multi-select grid over the shared
 * Qry_DHGoods data set, edit boxes below it, and toolbar buttons whose actions come from Actions
 * by command name, so the main window triggers the same QActions. setBrowsing switches between two
 * states: browsing, where add, edit and delete follow the session's rights, and editing, where
 * only save and cancel are enabled. Add or edit fills the boxes and switches to editing. Save
 * checks the typed fields, passes them to gifts::saveGift with the copy read when editing began,
 * reopens the list on the saved row and returns to browsing.
 */
#include "U_DHGoods.h"
#include "ui_U_DHGoods.h"

#include "app/Actions.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {
// Holds the most recently constructed window. QPointer clears itself when that window is
// destroyed, so instance() then returns nullptr instead of a dangling pointer.
QPointer<TFrm_DHGoods> g_open;
// Passed to BuildGridColumns and SaveGridLayout as the name under which this grid's layout is
// kept.
const QString ConfigName = u"DHGoods"_s;
} // namespace

TFrm_DHGoods::TFrm_DHGoods(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_DHGoods>())
{
    ui->setupUi(this);
    g_open = this;
    m_status = new QLabel(ui->StatusBar1);
    m_status->setObjectName(u"StatusBar1_Panel0"_s);
    ui->StatusBar1->addWidget(m_status, 1);

    // Each button takes its action from command(). An action already registered under the command
    // name is reused, so its enabled state is shared with the main window's menu.
    ui->TB_Add->setDefaultAction(command(Cmd::AddDHGoods, u"新增&A"_s, &TFrm_DHGoods::AddDHGoodsExecute));
    ui->TB_Edit->setDefaultAction(command(Cmd::EditDHGoods, u"编辑&E"_s, &TFrm_DHGoods::EditDHGoodsExecute));
    ui->TB_Del->setDefaultAction(command(Cmd::DelDHGoods, u"删除&D"_s, &TFrm_DHGoods::DelDHGoodsExecute));
    ui->TB_Save->setDefaultAction(command(Cmd::SaveDHGoods, u"保存&S"_s, &TFrm_DHGoods::SaveDHGoodsExecute));
    ui->TB_Cancel->setDefaultAction(command(Cmd::CancelDHGoods, u"取消&C"_s, &TFrm_DHGoods::CancelDHGoodsExecute));
    ui->TB_Print->setDefaultAction(command(Cmd::Q_DHGoods, u"打印&P"_s, &TFrm_DHGoods::Q_DHGoodsExecute));
    ui->ToolButton1->setDefaultAction(command(Cmd::Exp_DHGoods, u"Excel"_s, &TFrm_DHGoods::Exp_DHGoodsExecute));
    for (QToolButton *b : ui->ToolBar1->findChildren<QToolButton *>()) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumSize(64, 28);
        b->setAutoRaise(true);
    }
    connect(ui->TB_Exit, &QToolButton::clicked, this, &QDialog::reject);

    DataGrid *grid = ui->DBGridEh1;
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    // Without the data module the grid stays unbound and no sort hook is connected.
    if (TFrm_Data *dm = Frm_Data()) {
        grid->setDataSet(dm->Qry_DHGoods);
        connect(grid, &DataGrid::sortMarkingChanged, this, [this, dm] { ApplyGridSort(ui->DBGridEh1, dm->Qry_DHGoods); });
    }
    connect(grid->view(), &QAbstractItemView::clicked, this, &TFrm_DHGoods::DBGridEh1CellClick);
    // The filter is installed on both the view and its viewport, so a Delete key press reaching
    // either one is handled in eventFilter.
    grid->view()->installEventFilter(this);
    grid->view()->viewport()->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N1 = PopupMenu1->addAction(u"刷新"_s, this, &TFrm_DHGoods::N1Click);
    N1->setObjectName(u"N1"_s);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The dialog and the grid view open the same menu. The view's point is mapped through its
    // viewport because a scroll area reports that signal in viewport coordinates.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });
    QTableView *view = grid->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &p) { PopupMenu1->popup(view->viewport()->mapToGlobal(p)); });
    // Starts in browsing state, so the rights decide add, edit and delete, and save and cancel are
    // off.
    setBrowsing(true);
}

TFrm_DHGoods::~TFrm_DHGoods() = default;

TFrm_DHGoods *TFrm_DHGoods::instance() { return g_open.data(); }

DataGrid *TFrm_DHGoods::grid() const { return ui->DBGridEh1; }

QString TFrm_DHGoods::statusText() const { return m_status->text(); }

QAction *TFrm_DHGoods::command(CommandName name, const QString &caption, void (TFrm_DHGoods::*handler)())
{
    // The lambda keeps the member-function pointer and calls it on this window, so triggering the
    // action runs the matching ...Execute method.
    return Actions::findOrMake(name, caption, this, [this, handler] { (this->*handler)(); });
}

void TFrm_DHGoods::setBrowsing(bool browsing)
{
    const Session &s = Session::instance();
    // Add, edit and delete need both browsing and the session right. Save and cancel are on only
    // while editing. For example, browsing without the delete right leaves add and edit on, and
    // delete off.
    ui->TB_Add->defaultAction()->setEnabled(browsing && s.right(Right::AddExchangeGoods));
    ui->TB_Edit->defaultAction()->setEnabled(browsing && s.right(Right::EditExchangeGoods));
    ui->TB_Del->defaultAction()->setEnabled(browsing && s.right(Right::DeleteExchangeGoods));
    ui->TB_Save->defaultAction()->setEnabled(!browsing);
    ui->TB_Cancel->defaultAction()->setEnabled(!browsing);
}

void TFrm_DHGoods::showEvent(QShowEvent *e)
{
    // FormShow runs only on the first show; later shows keep the loaded list and the boxes.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_DHGoods::openList()
{
    TFrm_Data *dm = Frm_Data();
    // Columns are rebuilt only when the query opened. The record count is written either way, from
    // whatever rowCount the data set has then.
    if (dm->OpenSQL(dm->Qry_DHGoods, u"select * from T_DHGoods order by ID"_s))
        BuildGridColumns(ui->DBGridEh1, dm->Qry_DHGoods, ConfigName);
    m_status->setText(u"当前一共有 "_s + QString::number(dm->Qry_DHGoods->rowCount()) + u" 条记录"_s);
}

void TFrm_DHGoods::FormShow()
{
    m_shown = true;
    setWindowTitle(u"兑换商品管理"_s);
    openList();
    // Moves to the first row so the boxes show it. With an empty list, loadCurrentRow leaves the
    // boxes as they are.
    Frm_Data()->Qry_DHGoods->first();
    loadCurrentRow();
    ui->Edit_Code->setFocus();
}

void TFrm_DHGoods::N1Click() { openList(); }

gifts::GiftFields TFrm_DHGoods::currentRow() const
{
    DataSet *ds = Frm_Data()->Qry_DHGoods;
    // Without a current row this returns empty fields. Cent and DepotNum pass through
    // fmt::general, so they are held as text in the same form as the boxes.
    if (!ds->isOpen() || ds->currentRow() < 0)
        return {};
    return {ds->text(u"GoodsCode"_s), ds->text(u"GoodsName"_s), fmt::general(ds->value(u"Cent"_s).toDouble()),
            fmt::general(ds->value(u"DepotNum"_s).toDouble()), ds->text(u"Remark"_s)};
}

gifts::GiftFields TFrm_DHGoods::typed() const
{
    return {ui->Edit_Code->text(), ui->Edit_Name->text(), ui->Edit_Cent->text(), ui->Edit_DepotNum->text(),
            ui->Edit_Remark->text()};
}

void TFrm_DHGoods::loadCurrentRow()
{
    DataSet *ds = Frm_Data()->Qry_DHGoods;
    // Without a current row the boxes keep their text, including what was typed.
    if (!ds->isOpen() || ds->currentRow() < 0)
        return;
    const gifts::GiftFields f = currentRow();
    ui->Edit_Code->setText(f.code);
    ui->Edit_Name->setText(f.name);
    ui->Edit_Cent->setText(f.cent);
    ui->Edit_DepotNum->setText(f.depotNum);
    ui->Edit_Remark->setText(f.remark);
}

void TFrm_DHGoods::DBGridEh1CellClick() { loadCurrentRow(); }

void TFrm_DHGoods::AddDHGoodsExecute()
{
    // AddMode 1 makes SaveDHGoodsExecute pass key 0 to saveGift. The numeric boxes start at 0
    // rather than empty.
    AddMode = 1;
    m_editId = 0;
    ui->Edit_Code->clear();
    ui->Edit_Name->clear();
    ui->Edit_Remark->clear();
    ui->Edit_Cent->setText(u"0"_s);
    ui->Edit_DepotNum->setText(u"0"_s);
    setBrowsing(false);
    ui->Edit_Code->setFocus();
}

void TFrm_DHGoods::EditDHGoodsExecute()
{
    AddMode = 0;
    DataSet *ds = Frm_Data()->Qry_DHGoods;
    // Records the key of the row being edited, or 0 when there is none. m_asRead keeps the row as
    // read, so saveGift receives what the edit started from.
    m_editId = ds->isOpen() && ds->currentRow() >= 0 ? ds->value(u"ID"_s).toLongLong() : 0;
    m_asRead = currentRow();
    loadCurrentRow();
    setBrowsing(false);
    ui->Edit_Code->setFocus();
}

void TFrm_DHGoods::SaveDHGoodsExecute()
{
    // Shows the message, then puts focus on the box to correct.
    auto refuse = [this](const QString &text, QWidget *focus) {
        Prompt::show(this, Session::instance().ProgramTitle, text, Prompt::Icon::Question);
        focus->setFocus();
    };
    const gifts::GiftFields f = typed();
    // badField's result is compared with the four column names. A match refuses the save and
    // focuses that column's box; for example, "Cent" focuses Edit_Cent. Remark is never matched
    // here.
    const QString bad = gifts::badField(f);
    QLineEdit *const boxOf[] = {ui->Edit_Code, ui->Edit_Name, ui->Edit_Cent, ui->Edit_DepotNum};
    const QString fields[] = {u"GoodsCode"_s, u"GoodsName"_s, u"Cent"_s, u"DepotNum"_s};
    for (int i = 0; i < 4; ++i)
        if (bad == fields[i])
            return refuse(gifts::refusalFor(bad), boxOf[i]);
    // An edit with no row key, such as edit pressed on an empty list, is refused before anything
    // is written.
    if (AddMode != 1 && m_editId == 0) {
        Prompt::databaseError(this, u"没有要编辑的记录"_s);
        return;
    }
    qint64 saved = 0;
    // Key 0 asks for a new row; otherwise the edited key goes with m_asRead. saved receives the
    // key of the stored row.
    const OpResult r =
        gifts::saveGift(Frm_Data()->ADOConnection1, AddMode == 1 ? 0 : m_editId, f, m_asRead, &saved);
    if (!r) {
        // A duplicate code is shown as a question with focus on the code box. Any other error is
        // shown as a warning. In both cases the window stays in editing.
        if (r.error == gifts::DuplicateCode)
            return refuse(r.error, ui->Edit_Code);
        Prompt::warning(this, u"警告"_s, r.error);
        return;
    }
    DataSet *ds = Frm_Data()->Qry_DHGoods;
    // The list is reopened from the database and the cursor moved to the saved key, so the boxes
    // show the row as stored.
    openList();
    ds->locate(u"ID"_s, saved);
    loadCurrentRow();
    AddMode = 0;
    m_editId = 0;
    setBrowsing(true);
}

void TFrm_DHGoods::CancelDHGoodsExecute()
{
    // Cancel discards the typed values by reloading the current row.
    AddMode = 0;
    m_editId = 0;
    loadCurrentRow();
    setBrowsing(true);
}

void TFrm_DHGoods::DelDHGoodsExecute()
{
    DataSet *ds = Frm_Data()->Qry_DHGoods;
    // The grid selection is used only when the data set holds rows. Two or more selected rows
    // switch to the batch wording and failure text.
    const QList<int> rows = ds->isOpen() && !ds->isEmpty() ? ui->DBGridEh1->selectedRows() : QList<int>();
    const bool batch = rows.size() >= 2;
    const QString question =
        batch ? u"确定要删除这批商品记录吗！\n选中的 %1 条兑换商品资料将被删除，不能恢复。"_s.arg(rows.size())
              : u"确定要删除这条商品记录吗！\n这条兑换商品资料将被删除，不能恢复。"_s;
    if (!Prompt::yesNoDefaultNo(this, u"警告"_s, question, Prompt::Icon::Information))
        return;
    const QString failure =
        batch ? u"批量删除商品记录失败,请与软件开发商联系!"_s : u"删除商品记录失败,请与软件开发商联系!"_s;
    // With nothing selected, the failure message appears only after the operator confirms.
    if (rows.isEmpty()) {
        Prompt::show(this, Session::instance().ProgramTitle, failure, Prompt::Icon::Question);
        return;
    }
    // Each picked row by its key: a row that shares another's code stays.
    QList<QVariant> ids;
    for (int row : rows)
        ids << ds->value(row, u"ID"_s);
    // deleteGifts returns the keys it could not delete, and one failure message is shown for each
    // of them.
    const QList<QVariant> failed = gifts::deleteGifts(Frm_Data()->ADOConnection1, ids);
    for (qsizetype i = 0; i < failed.size(); ++i)
        Prompt::show(this, Session::instance().ProgramTitle, failure, Prompt::Icon::Question);
    // refresh instead of openList, so the columns are not rebuilt; the count is then recomputed.
    ds->refresh();
    m_status->setText(u"当前一共有 "_s + QString::number(ds->rowCount()) + u" 条记录"_s);
}

void TFrm_DHGoods::Q_DHGoodsExecute() { PrintGrid(ui->DBGridEh1, u"兑换商品信息"_s, true, this); }

void TFrm_DHGoods::Exp_DHGoodsExecute() { ExportGridToExcel(Frm_Data()->Qry_DHGoods, ui->DBGridEh1, this); }

void TFrm_DHGoods::done(int r)
{
    // Every close saves the grid layout and cancels any edit, so the shared actions are back in
    // browsing state for the main window.
    SaveGridLayout(ui->DBGridEh1, ConfigName, 0);
    CancelDHGoodsExecute();
    QDialog::done(r);
}

bool TFrm_DHGoods::eventFilter(QObject *watched, QEvent *event)
{
    // Delete in the grid runs the delete action only when it is enabled. The key is consumed
    // either way, so the view never handles it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
        && (watched == ui->DBGridEh1->view() || watched == ui->DBGridEh1->view()->viewport())) {
        if (QAction *del = ui->TB_Del->defaultAction(); del->isEnabled())
            del->trigger();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
