/*
 * Keeps a process-wide table of commands keyed by lower-cased object name, plus a table of the
 * right each command needs. Windows register commands with add and look them up with find. They
 * run commands with trigger, or attach handlers with onTrigger, whose wrapper asks permitted
 * before each run. letCommandKeysThrough installs one shared filter that yields a text box's key
 * to an enabled registered shortcut, and addLinkedEntry mirrors a command as a menu entry.
 */
#include "Actions.h"

#include "Permission.h"
#include "WindowHost.h"

#include <QAction>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>
#include <QApplication>
#include <QPointer>

namespace {
QHash<QString, QPointer<QAction>> &registry()
{
    // QPointer entries turn null when their action is destroyed, so a stale entry reads as absent
    // rather than dangling.
    static QHash<QString, QPointer<QAction>> r;
    return r;
}
QHash<QString, Right> &requiredRights()
{
    static QHash<QString, Right> r;
    return r;
}
// Lower-cased so lookups ignore case; for example, "AddCash" and "addcash" share one entry.
QString key(CommandName name) { return name.view().toString().toLower(); }
// Declines a box's claim on a key that an enabled command uses, so the command runs.
class CommandKeys : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            const QKeySequence pressed(static_cast<QKeyEvent *>(e)->keyCombination());
            for (const QPointer<QAction> &a : std::as_const(registry()))
                if (a && a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) {
                    // Ignoring the override lets the shortcut reach the action; returning true
                    // keeps the box from handling the key itself.
                    e->ignore();
                    return true;
                }
        }
        return QObject::eventFilter(watched, e);
    }
};
} // namespace

namespace Actions {

// A second action with the same name replaces the first.
void add(QAction *action) { registry().insert(action->objectName().toLower(), action); }

QAction *find(CommandName name) { return registry().value(name.view().toString().toLower()).data(); }

QAction *findOrMake(CommandName name, const QString &caption, QObject *owner, std::function<void()> fn)
{
    // A newly made action is not added to the registry, so find still returns nullptr for that
    // name.
    if (QAction *a = find(name))
        return a;
    auto *a = new QAction(caption, owner);
    a->setObjectName(name.toString());
    QObject::connect(a, &QAction::triggered, owner, [fn = std::move(fn)] { fn(); });
    return a;
}

bool trigger(CommandName name)
{
    QAction *a = find(name);
    if (!a) {
        qWarning("Actions: no command named \"%s\" is registered", qUtf8Printable(name.toString()));
        return false;
    }
    if (!a->isEnabled())
        return false;
    a->trigger();
    return true;
}

bool isEnabled(CommandName name)
{
    QAction *a = find(name);
    return a && a->isEnabled();
}

// An absent command is neither enabled nor off: isEnabled and isOff both return false for it.
bool isOff(CommandName name)
{
    QAction *a = find(name);
    return a && !a->isEnabled();
}

void clear()
{
    registry().clear();
    requiredRights().clear();
}

void requireRight(CommandName name, Right right) { requiredRights().insert(key(name), right); }

bool permitted(CommandName name, QWidget *parent)
{
    const auto it = requiredRights().constFind(key(name));
    if (it == requiredRights().cend())
        return true;
    // Without a parent, the prompt goes to the active modal window or, failing that, to the main
    // window.
    if (!parent)
        parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : WindowHost::mainWindow();
    return permission::check(parent, *it);
}

void onTrigger(CommandName name, QObject *context, std::function<void()> fn)
{
    QAction *a = find(name);
    if (!a)
        return;
    // Re-checks permitted on each trigger, so a right missing at trigger time blocks fn even when
    // the action is enabled.
    QObject::connect(a, &QAction::triggered, context, [name = name.toString(), fn = std::move(fn)] {
        if (permitted(CommandName(name)))
            fn();
    });
}

void letCommandKeysThrough(QWidget *box)
{
    // One filter serves the whole process, parented to the application.
    static CommandKeys *filter = nullptr;
    if (!filter)
        filter = new CommandKeys(qApp);
    box->installEventFilter(filter);
}

QAction *addLinkedEntry(QMenu *menu, const QString &name, QAction *command, const QString &caption)
{
    QAction *a = menu->addAction(caption.isEmpty() ? command->text() : caption);
    a->setObjectName(name);
    a->setShortcut(command->shortcut());
    // WidgetShortcut keeps the entry's copy of the key from competing with the command's own
    // shortcut.
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setEnabled(command->isEnabled());
    QObject::connect(command, &QAction::enabledChanged, a, &QAction::setEnabled);
    // changed fires for any property change, so the shortcut is copied again each time.
    QObject::connect(command, &QAction::changed, a, [a, command] { a->setShortcut(command->shortcut()); });
    QObject::connect(a, &QAction::triggered, command, [command] { command->trigger(); });
    return a;
}

} // namespace Actions
