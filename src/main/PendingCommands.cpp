#include "PendingCommands.h"

const QList<CommandName> &pendingCommands()
{
    // One command per line: the line goes when the command's window lands.
    static const QList<CommandName> pending = {
        Cmd::M_DHGoods,     // exchange goods
        Cmd::AddDHGoods,    // exchange goods
        Cmd::EditDHGoods,   // exchange goods
        Cmd::DelDHGoods,    // exchange goods
        Cmd::SaveDHGoods,   // exchange goods
        Cmd::CancelDHGoods, // exchange goods
        Cmd::Q_DHGoods,     // exchange goods
        Cmd::Exp_DHGoods,   // exchange goods
        Cmd::M_DHRecord,    // points exchange records
    };
    return pending;
}

bool isPendingCommand(CommandName name) { return pendingCommands().contains(name); }
