#include "PendingCommands.h"

const QList<CommandName> &pendingCommands()
{
    // One command per line: the line goes when the command's window lands.
    static const QList<CommandName> pending = {
        Cmd::Card_XF,       // renewal
        Cmd::CardPast,      // transfer between cards
        Cmd::M_CashPercent, // points ratios
        Cmd::AddCent,       // points ratios
        Cmd::EditCent,      // points ratios
        Cmd::DelCent,       // points ratios
        Cmd::SaveCent,      // points ratios
        Cmd::CancelCent,    // points ratios
        Cmd::M_Reports,     // statistics
        Cmd::M_Statistic,   // shift handover
    };
    return pending;
}

bool isPendingCommand(CommandName name) { return pendingCommands().contains(name); }
