#pragma once
#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `open`, which shows a dialog of type T modally, and acts on the dialog once
// it is up; a dialog still open after `act` is rejected. True when it was seen.
template <class T>
bool withModal(const std::function<void()> &open, const std::function<void(T *)> &act)
{
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen = true;
        act(d);
        if (d->isVisible())
            d->reject();
    });
    open();
    return seen;
}
