#include "PendingCommands.h"

const QList<CommandName> &pendingCommands()
{
    // One command per line: the line goes when the command's window lands.
    static const QList<CommandName> pending = {
        Cmd::AddCash,       // consumption bills
        Cmd::EditCash,      // consumption bills
        Cmd::DelCash,       // consumption bills
        Cmd::Card_XF,       // renewal
        Cmd::CardPast,      // transfer between cards
        Cmd::Card_GS,       // loss report
        Cmd::Card_CancalGS, // loss report cancelled
        Cmd::HuanCard,      // card change
        Cmd::CardPass,      // card password
        Cmd::M_DHGoods,     // exchange goods
        Cmd::AddDHGoods,    // exchange goods
        Cmd::EditDHGoods,   // exchange goods
        Cmd::DelDHGoods,    // exchange goods
        Cmd::SaveDHGoods,   // exchange goods
        Cmd::CancelDHGoods, // exchange goods
        Cmd::Q_DHGoods,     // exchange goods
        Cmd::Exp_DHGoods,   // exchange goods
        Cmd::M_CashPercent, // points ratios
        Cmd::AddCent,       // points ratios
        Cmd::EditCent,      // points ratios
        Cmd::DelCent,       // points ratios
        Cmd::SaveCent,      // points ratios
        Cmd::CancelCent,    // points ratios
        Cmd::M_DHRecord,    // points exchange records
        Cmd::M_Reports,     // statistics
        Cmd::M_Statistic,   // shift handover
        Cmd::Sys_User,      // operators and roles
        Cmd::N52,           // options
        Cmd::Sys_Company,   // company information
        Cmd::N53,           // nationalities
        Cmd::N54,           // units
        Cmd::M_ClearData,   // data initialisation
        Cmd::M_Backup,      // database backup
        Cmd::Excel1,        // import members from Excel
        Cmd::Excel2,        // import goods from Excel
    };
    return pending;
}

bool isPendingCommand(CommandName name) { return pendingCommands().contains(name); }
