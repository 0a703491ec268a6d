/*
 * Connects the main window's exchange-goods and exchange-record commands to their dialogs through
 * Actions::onTrigger. Each record command is forwarded through a member-function pointer to the
 * open TFrm_DHGoods instance, found when the command fires, and opens that window when none is
 * open. Dialogs are parented to the active modal widget when there is one, so they come up above
 * it. Each dialog runs modally on the stack and is destroyed when it closes.
 */
#include "GiftActions.h"

#include "U_DHGoods.h"
#include "U_DHRecord.h"
#include "app/Actions.h"
#include "app/Prompt.h"
#include "app/U_data.h"

#include <QAction>
#include <QApplication>

using namespace Qt::StringLiterals;

namespace gifts {

namespace {

QWidget *dialogParent(QWidget *mainWindow)
{
    // A modal window already open would otherwise block or hide a dialog parented to the main
    // window.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return mainWindow;
}

void showGifts(QWidget *mainWindow)
{
    TFrm_DHGoods dlg(dialogParent(mainWindow));
    dlg.exec();
}

void onCommand(QWidget *mainWindow, CommandName name, std::function<void()> fn)
{
    Actions::onTrigger(name, mainWindow, std::move(fn));
}

// The record commands act on the open exchange-goods window; without one they open
// it, so the operator sees which gifts they would act on.
void onGiftCommand(QWidget *mainWindow, CommandName name, void (TFrm_DHGoods::*handler)())
{
    // Captures by value; the window is looked up at every trigger, not once at install.
    onCommand(mainWindow, name, [mainWindow, handler] {
        if (TFrm_DHGoods *w = TFrm_DHGoods::instance())
            (w->*handler)();
        else
            showGifts(mainWindow);
    });
}

} // namespace

void DHRecordExecute(QWidget *parent)
{
    DataSet *card = Frm_Data()->Qry_Card;
    // A member must be open, the set non-empty and a row current before the records dialog opens.
    if (!card->isOpen() || card->isEmpty() || card->currentRow() < 0) {
        Prompt::plain(parent, u"对不起，你的操作有误，请先选择一个会员！"_s);
        return;
    }
    TFrm_DHRecord dlg(parent);
    dlg.exec();
}

void installActions(QWidget *mainWindow)
{
    onCommand(mainWindow, Cmd::M_DHGoods, [mainWindow] { showGifts(mainWindow); });
    onGiftCommand(mainWindow, Cmd::AddDHGoods, &TFrm_DHGoods::AddDHGoodsExecute);
    onGiftCommand(mainWindow, Cmd::EditDHGoods, &TFrm_DHGoods::EditDHGoodsExecute);
    onGiftCommand(mainWindow, Cmd::DelDHGoods, &TFrm_DHGoods::DelDHGoodsExecute);
    onGiftCommand(mainWindow, Cmd::SaveDHGoods, &TFrm_DHGoods::SaveDHGoodsExecute);
    onGiftCommand(mainWindow, Cmd::CancelDHGoods, &TFrm_DHGoods::CancelDHGoodsExecute);
    onGiftCommand(mainWindow, Cmd::Q_DHGoods, &TFrm_DHGoods::Q_DHGoodsExecute);
    onGiftCommand(mainWindow, Cmd::Exp_DHGoods, &TFrm_DHGoods::Exp_DHGoodsExecute);
    // Goes through DHRecordExecute so the current-member check applies.
    onCommand(mainWindow, Cmd::M_DHRecord, [mainWindow] { DHRecordExecute(dialogParent(mainWindow)); });
}

} // namespace gifts
