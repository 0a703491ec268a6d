#include "AdminActions.h"

#include "U_ClearData.h"
#include "U_NewBackup.h"
#include "U_Softinfo.h"
#include "U_UserList.h"
#include "U_mz.h"
#include "U_optionsetup.h"
#include "U_timer.h"
#include "app/Actions.h"
#include "app/U_Login.h"
#include "app/WindowHost.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace admin {

namespace {
QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return WindowHost::mainWindow();
}

template <class Dialog>
void showModal()
{
    Dialog dlg(dialogParent());
    dlg.exec();
}

void onTrigger(QWidget *mainWindow, CommandName name, void (*handler)())
{
    Actions::onTrigger(name, mainWindow, handler);
}

void showCompany()
{
    // One company dialog at a time.
    if (TFrm_Softinfo::instance())
        return;
    showModal<TFrm_Softinfo>();
}

void showBackup()
{
    TFrm_NewBackup dlg(dialogParent());
    dlg.exec();
    // The data was replaced: the operators and their rights may have changed too, so a
    // login follows whatever the operator's own right to log in again.
    if (dlg.restored())
        QTimer::singleShot(0, WindowHost::mainWindow(), [] { TFrm_Login::logInAgain(WindowHost::mainWindow()); });
}
} // namespace

void installActions(QWidget *mainWindow)
{
    onTrigger(mainWindow, Cmd::Sys_User, &showModal<TFrm_UserList>);
    onTrigger(mainWindow, Cmd::N52, &showModal<Tfrm_optionsetup>);
    onTrigger(mainWindow, Cmd::Sys_Company, &showCompany);
    onTrigger(mainWindow, Cmd::N53, &showModal<TFrm_mz>);
    onTrigger(mainWindow, Cmd::N54, &showModal<Tfrm_timer>);
    onTrigger(mainWindow, Cmd::M_Backup, &showBackup);
    onTrigger(mainWindow, Cmd::M_ClearData, &showModal<TFrm_ClearData>);
}

} // namespace admin
