#pragma once
#include "app/Commands.h"

#include <QList>
#include <QString>

// Commands whose windows are not built yet. The main window shows them
// disabled, with the tooltip PendingToolTip, whatever the operator's rights.
// When a window lands, its lines are deleted from the list in PendingCommands.cpp;
// the list shrinks to nothing.
const QList<CommandName> &pendingCommands();
bool isPendingCommand(CommandName name);

inline const QString PendingToolTip = QStringLiteral("尚未提供");
