/*
 * Connects the main window's goods commands to handlers. installActions binds each command name to
 * a free function, and some names share one handler. Handlers that act on records go through the
 * open goods window found by TFrm_Goods::openInstance; when no goods window is open, they open it
 * instead. New dialogs are parented to the active modal widget, or to the main window when there
 * is none.
 */
#include "GoodsActions.h"

#include "U_Addgoods.h"
#include "U_Goods.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"

#include <QAction>
#include <QApplication>

using namespace Qt::StringLiterals;

namespace goods {

namespace {
QWidget *dialogParent()
{
    // A modal dialog already open becomes the parent, so the new one stacks above it.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return WindowHost::mainWindow();
}

void onTrigger(QWidget *mainWindow, CommandName name, void (*handler)())
{
    Actions::onTrigger(name, mainWindow, handler);
}

void showGoods()
{
    TFrm_Goods dlg(dialogParent());
    dlg.exec();
}

// AddMode 1 opens the editor empty, for a new item.
void addGoods() { openGoodsEditor(1); }

// The record commands act on the goods window's list; without the window they
// open it, so the operator sees which goods they would act on.
void editGoods()
{
    if (!TFrm_Goods::openInstance()) {
        showGoods();
        return;
    }
    DataSet *g = Frm_Data()->Qry_Goods;
    // Nothing happens without a current goods row.
    if (!g->isOpen() || g->isEmpty() || g->currentRow() < 0)
        return;
    // AddMode 0 makes the editor load the catalogue's current row by its key.
    openGoodsEditor(0);
}

void delGoods()
{
    if (TFrm_Goods *w = TFrm_Goods::openInstance())
        w->DelGoodsExecute();
    else
        showGoods();
}

void expGoods()
{
    if (TFrm_Goods *w = TFrm_Goods::openInstance())
        ExportGridToExcel(Frm_Data()->Qry_Goods, w->grid(), w);
    else
        showGoods();
}

void printGoods()
{
    if (TFrm_Goods *w = TFrm_Goods::openInstance())
        w->Q_goodsExecute();
    else
        showGoods();
}

// The picker's "add goods": the editor saves by key and leaves the catalogue's
// list (and its filter) as it is.
void selectAddGoods() { openGoodsEditor(1); }
} // namespace

void openGoodsEditor(int addMode)
{
    TFrm_Addgoods dlg(dialogParent());
    dlg.AddMode = addMode;
    dlg.exec();
}

// Returns the goods commands to browsing state: add, edit and delete follow the session's rights,
// and cancel is turned off. Commands not yet registered are skipped.
void CancelGoodsExecute()
{
    const Session &s = Session::instance();
    const struct { CommandName name; Right right; } gated[] = {
        {Cmd::AddGoods, Right::AddGoods}, {Cmd::EditGoods, Right::EditGoods}, {Cmd::DelGoods, Right::DeleteGoods}};
    for (const auto &g : gated)
        if (QAction *a = Actions::find(g.name))
            a->setEnabled(s.right(g.right));
    if (QAction *a = Actions::find(Cmd::CancelGoods))
        a->setEnabled(false);
}

void installActions(QWidget *mainWindow)
{
    // Each command name is bound once. Pairs such as DelGoods and Addgoods_del run the same
    // handler.
    onTrigger(mainWindow, Cmd::M_Goods, showGoods);
    onTrigger(mainWindow, Cmd::AddGoods, addGoods);
    onTrigger(mainWindow, Cmd::Addgoods_Add, addGoods);
    onTrigger(mainWindow, Cmd::EditGoods, editGoods);
    onTrigger(mainWindow, Cmd::Addgoods_Edit, editGoods);
    onTrigger(mainWindow, Cmd::DelGoods, delGoods);
    onTrigger(mainWindow, Cmd::Addgoods_del, delGoods);
    onTrigger(mainWindow, Cmd::CancelGoods, CancelGoodsExecute);
    onTrigger(mainWindow, Cmd::Exp_goods, expGoods);
    onTrigger(mainWindow, Cmd::Q_goods, printGoods);
    onTrigger(mainWindow, Cmd::Select_addgoods, selectAddGoods);
}

} // namespace goods
