#pragma once
#include "Commands.h"
#include "Rights.h"

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

// The main window's commands by name. A window reaches another subsystem's
// window by triggering its command ("新增消费" in the member list runs AddCash),
// never by including that window. Names come from Cmd (Commands.h).
namespace Actions {

void add(QAction *action);        // registered under its object name
QAction *find(CommandName name);  // nullptr when absent
// The main window's command of this name (its own handler reaches the window);
// without a main window, a command owned by `owner` with this caption that runs fn.
QAction *findOrMake(CommandName name, const QString &caption, QObject *owner, std::function<void()> fn);
// Triggers the command if it exists and is enabled. A disabled command returns
// false quietly (the operator may not use it); a name nobody registered is a
// fault of the program: it returns false and says so in the log.
bool trigger(CommandName name);
bool isEnabled(CommandName name);
// A registered command that is switched off (by the rights, or because its
// window is not there yet). A control of a window that runs the command follows it.
bool isOff(CommandName name);
void clear();

// The right a command or menu entry needs; the main window sets them from its rights table.
void requireRight(CommandName name, Right right);
// True when the command needs no right or the operator holds it; otherwise the operator
// is told which right is missing.
bool permitted(CommandName name, QWidget *parent = nullptr);
// Runs fn each time the command is triggered, after the right check above: a command
// that something switched on by mistake still refuses. Every handler of a command
// connects this way.
void onTrigger(CommandName name, QObject *context, std::function<void()> fn);

// A menu entry of its own name that runs a command: it follows the command's
// enabled state and shows its shortcut, which stays the command's alone (the
// entry's copy only acts while the menu itself has the keyboard).
QAction *addLinkedEntry(QMenu *menu, const QString &name, QAction *command, const QString &caption = {});

// A text box that keeps the focus most of the time (a swipe or search box) lets
// the keys of enabled commands (Ctrl+A, Ctrl+E …) run those commands instead of
// using them for its own editing.
void letCommandKeysThrough(QWidget *box);

} // namespace Actions
