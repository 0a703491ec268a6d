#include "Actions.h"

#include <QAction>
#include <QHash>
#include <QPointer>

namespace {
QHash<QString, QPointer<QAction>> &registry()
{
    static QHash<QString, QPointer<QAction>> r;
    return r;
}
} // namespace

namespace Actions {

void add(QAction *action) { registry().insert(action->objectName().toLower(), action); }

QAction *find(CommandName name) { return registry().value(name.view().toString().toLower()).data(); }

QAction *findOrMake(CommandName name, const QString &caption, QObject *owner, std::function<void()> fn)
{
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

bool isOff(CommandName name)
{
    QAction *a = find(name);
    return a && !a->isEnabled();
}

void clear() { registry().clear(); }

} // namespace Actions
