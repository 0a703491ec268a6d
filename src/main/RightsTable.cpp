#include "RightsTable.h"

const QList<GatedCommands> &mainWindowRights()
{
    static const QList<GatedCommands> table = {
        {Right::AddMember, {Cmd::AddCard}},
        {Right::EditMember, {Cmd::EditCard}},
        {Right::DeleteMember, {Cmd::DelCard}},
        {Right::QueryMembers, {Cmd::S_Card}},
        {Right::AddGoods, {Cmd::AddGoods, Cmd::Addgoods_Add, Cmd::Select_addgoods}},
        {Right::EditGoods, {Cmd::EditGoods, Cmd::Addgoods_Edit}},
        {Right::DeleteGoods, {Cmd::DelGoods, Cmd::Addgoods_del}},
        {Right::PrintGoods, {Cmd::Q_goods}},
        {Right::ExportGoods, {Cmd::Exp_goods}},
        {Right::AddBill, {Cmd::AddCash}},
        {Right::EditBill, {Cmd::EditCash}},
        {Right::DeleteBill, {Cmd::DelCash}},
        {Right::AddExchangeGoods, {Cmd::AddDHGoods}},
        {Right::EditExchangeGoods, {Cmd::EditDHGoods}},
        {Right::DeleteExchangeGoods, {Cmd::DelDHGoods}},
        {Right::PrintExchangeGoods, {Cmd::Q_DHGoods}},
        {Right::ExportExchangeGoods, {Cmd::Exp_DHGoods}},
        {Right::PrintMemberList, {Cmd::N_R_Card}},
        {Right::PrintEnvelopeLabels, {Cmd::N_R_Label}},
        {Right::PrintMemberDetails, {Cmd::N4}},
        {Right::DesignMemberListReport, {Cmd::N39}},
        {Right::DesignEnvelopeLabelReport, {Cmd::N8}},
        {Right::DesignMemberDetailsReport, {Cmd::N9}},
        {Right::DesignGoodsReport, {Cmd::N40}},
        {Right::DesignBillReport, {Cmd::N56}},
        {Right::ManageOperators, {Cmd::Sys_User}},
        {Right::InitialiseData, {Cmd::M_ClearData}},
        {Right::Options, {Cmd::N52}},
        // The backup entry and the command behind it go together, so nothing reaches the backup without the right.
        {Right::BackupDatabase, {Cmd::Sys_Backup, Cmd::M_Backup}},
        {Right::CardLevels, {Cmd::M_CardType}},
        {Right::MemberCategories, {Cmd::M_Category}},
        {Right::Nationalities, {Cmd::N53}},
        {Right::Units, {Cmd::N54}},
        {Right::PointsRatios, {Cmd::M_CashPercent}},
        {Right::ImportData, {Cmd::N21}},
        {Right::ImportMembers, {Cmd::Excel1}},
        {Right::ImportGoods, {Cmd::Excel2}},
        {Right::StatisticsAndContacts, {Cmd::M_Reports}},
    };
    return table;
}
