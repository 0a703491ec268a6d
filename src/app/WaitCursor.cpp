/*
 * Sets the application-wide override cursor for each WaitCursor's lifetime, and lets a Database's
 * lock-wait notice create and drop one.
 */
#include "WaitCursor.h"

#include "data/Database.h"

#include <QCursor>
#include <QGuiApplication>
#include <memory>
#include <optional>

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

void showWaitCursorWhileLocked(Database &db)
{
    // Shared with the callback so it outlives this call; a repeated true replaces the cursor one
    // for one, keeping the override stack balanced.
    auto shown = std::make_shared<std::optional<WaitCursor>>();
    db.setLockWaitNotice([shown](bool waiting) {
        if (waiting)
            shown->emplace();
        else
            shown->reset();
    });
}
