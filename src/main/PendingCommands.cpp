#include "PendingCommands.h"

const QList<CommandName> &pendingCommands()
{
    // One command per line: the line goes when the command's window lands.
    static const QList<CommandName> pending = {
    };
    return pending;
}

bool isPendingCommand(CommandName name) { return pendingCommands().contains(name); }
