/*
 * Holds the table that ties each right to what it gates: commands, named controls given as window
 * class and object name, and labelled operations that have no control of their own. Each row gives
 * a right and then those three lists, and any of the lists may be empty. A right whose lists are
 * all empty, such as DesignHandoverReport, gates nothing. The table is built on the first call and
 * returned by reference. gatesNothing answers for a position.
 */
#include "RightsTable.h"

namespace {
// Operations that have no control of their own, refused where they start.
constexpr QStringView CostPrices = u"成本价";               // cost prices in grids, editor, print and export
constexpr QStringView BillWithoutSwipe = u"不刷卡开单";      // a bill for a member whose card was not swiped
// There is one bill label for each card kind, and each is used by one row of the 刷卡消费 group.
constexpr QStringView DiscountBill = u"折扣卡开单";
constexpr QStringView StoredValueBill = u"储值卡开单";
constexpr QStringView UpgradeBill = u"升级卡开单";
constexpr QStringView CountBill = u"计次卡开单";
constexpr QStringView DiscountCardLoss = u"折扣卡挂失";      // a discount card's loss is set in the member list itself
constexpr QStringView DiscountCardFound = u"折扣卡取消挂失";
// This belongs to ChangeCardPassword, whose control is Edit_Pass2 in TFrm_AddCard.
constexpr QStringView CardPasswordEdit = u"编辑会员时改卡密码";
// The category-edit labels belong to MemberCategories and GoodsCategories. TFrm_Tree::mayEdit asks
// these rights even when the tree was opened only to pick.
constexpr QStringView MemberCategoryEdit = u"选择会员分组时改分组";
constexpr QStringView GoodsCategoryEdit = u"选择商品分组时改分组";
} // namespace

const QList<RightGates> &rightsTable()
{
    // Within a row the order is right, commands, controls, labels, and trailing empty lists are
    // left out. Rows are grouped under the comment headings. The same control name can appear in
    // two windows, as with N2 in TFrm_Card and in TFrm_Goods, because a control is always given
    // together with its window.
    static const QList<RightGates> table = {
        // 会员资料操作
        {Right::AddMember, {Cmd::AddCard}, {{u"TFrm_Card", u"AddCard1"}}},
        {Right::EditMember, {Cmd::EditCard}, {{u"TFrm_Card", u"DelCard1"}}},
        {Right::DeleteMember, {Cmd::DelCard}, {{u"TFrm_Card", u"DelCard2"}}},
        {Right::QueryMembers, {Cmd::S_Card}, {{u"TFrm_Card", u"Btn_OK"}, {u"TFrm_Card", u"N6"}}},
        {Right::ExportMembers, {}, {{u"TFrm_Card", u"N15"}, {u"TFrm_Card", u"Excel1"}}},
        {Right::BatchEditMembers, {Cmd::BatchEdit}, {{u"TFrm_Card", u"N10"}}},
        // 商品资料操作
        {Right::AddGoods, {Cmd::AddGoods, Cmd::Addgoods_Add, Cmd::Select_addgoods},
         {{u"TFrm_Goods", u"N3"}, {u"TFrm_SelectGoods", u"Btn_add"}}},
        {Right::EditGoods, {Cmd::EditGoods, Cmd::Addgoods_Edit}, {{u"TFrm_Goods", u"N13"}}},
        {Right::DeleteGoods, {Cmd::DelGoods, Cmd::Addgoods_del}, {{u"TFrm_Goods", u"N14"}}},
        {Right::QueryGoods, {}, {{u"TFrm_Goods", u"Btn_OK"}, {u"TFrm_Addgoods", u"Edit_InPrice"}}, {CostPrices}},
        {Right::PrintGoods, {Cmd::Q_goods}},
        {Right::BatchEditGoods, {}, {{u"TFrm_Goods", u"N6"}}},
        {Right::ExportGoods, {Cmd::Exp_goods}, {{u"TFrm_Goods", u"N11_action"}, {u"TFrm_Goods", u"Excel1"}}},
        // 消费操作
        {Right::AddBill, {Cmd::AddCash, Cmd::CardPass}, {{u"TFrm_Card", u"SpeedButton1"}, {u"TFrm_Card", u"N2"}}},
        {Right::EditBill, {Cmd::EditCash}, {{u"TFrm_Card", u"SpeedButton2"}, {u"TFrm_Card", u"N3"}}},
        {Right::DeleteBill, {Cmd::DelCash}, {{u"TFrm_Card", u"SpeedButton3"}, {u"TFrm_Card", u"N4"}}},
        {Right::PrintBill, {}, {{u"TFrm_AddCardCash", u"Btn_Print"}}},
        // 兑换商品资料操作
        {Right::AddExchangeGoods, {Cmd::AddDHGoods}},
        {Right::EditExchangeGoods, {Cmd::EditDHGoods}},
        {Right::DeleteExchangeGoods, {Cmd::DelDHGoods}},
        {Right::PrintExchangeGoods, {Cmd::Q_DHGoods}},
        {Right::ExportExchangeGoods, {Cmd::Exp_DHGoods}},
        // 兑换记录操作
        {Right::AddExchange, {}, {{u"TFrm_DHRecord", u"BitBtn1"}}},
        {Right::DeleteExchange, {}, {{u"TFrm_DHRecord", u"BitBtn3"}}},
        // 会员报表打印
        {Right::PrintMemberList, {Cmd::N_R_Card}},
        {Right::PrintEnvelopeLabels, {Cmd::N_R_Label}},
        {Right::PrintMemberDetails, {Cmd::N4}},
        // 报表设置操作
        {Right::DesignMemberListReport, {Cmd::N39}},
        {Right::DesignEnvelopeLabelReport, {Cmd::N8}},
        {Right::DesignMemberDetailsReport, {Cmd::N9}},
        {Right::DesignGoodsReport, {Cmd::N40}},
        {Right::DesignBillReport, {Cmd::N56}},
        // 系统设置. The backup entry and the command behind it go together.
        {Right::ManageOperators, {Cmd::Sys_User}},
        {Right::InitialiseData, {Cmd::M_ClearData, Cmd::N_ClearData}},
        {Right::Options, {Cmd::N52}},
        {Right::BackupDatabase, {Cmd::Sys_Backup, Cmd::M_Backup}},
        // 数据操作
        {Right::CardLevels, {Cmd::M_CardType, Cmd::N25}},
        {Right::MemberCategories, {Cmd::M_Category, Cmd::N23}, {{u"TFrm_Card", u"N19"}}, {MemberCategoryEdit}},
        {Right::Nationalities, {Cmd::N53}},
        {Right::Units, {Cmd::N54}},
        {Right::PointsRatios, {Cmd::M_CashPercent, Cmd::N35}},
        // 导入数据: the group's own right gates the submenu.
        {Right::ImportData, {Cmd::N21}},
        {Right::ImportMembers, {Cmd::Excel1}},
        {Right::ImportGoods, {Cmd::Excel2}},
        // 到期提醒与统计
        {Right::ViewReminders, {Cmd::M_Awoke}},
        {Right::PrintReminders, {}, {{u"TFrm_Awoke", u"Btn_Print"}}},
        {Right::ExportContacts, {Cmd::ExportEmail}, {{u"TFrm_Card", u"Email1"}, {u"TFrm_Awoke", u"BitBtn1"}}},
        {Right::StatisticsAndContacts, {Cmd::M_Reports, Cmd::N34, Cmd::ExportMobile},
         {{u"TFrm_Card", u"N16"}, {u"TFrm_Awoke", u"BitBtn2"}}},
        // The statistics window: export and print of each list (BitBtn1 … BitBtn8) and of the charts.
        {Right::ExportStatistics, {},
         {{u"TFrm_R_Count", u"BitBtn1"}, {u"TFrm_R_Count", u"BitBtn3"}, {u"TFrm_R_Count", u"BitBtn5"},
          {u"TFrm_R_Count", u"BitBtn7"}, {u"TFrm_R_Count", u"BitBtn9"}}},
        {Right::PrintStatistics, {},
         {{u"TFrm_R_Count", u"BitBtn2"}, {u"TFrm_R_Count", u"BitBtn4"}, {u"TFrm_R_Count", u"BitBtn6"},
          {u"TFrm_R_Count", u"BitBtn8"}, {u"TFrm_R_Count", u"BitBtn10"}}},
        {Right::MemberFields, {Cmd::M_FieldShow}, {{u"TFrm_Card", u"N8"}}},
        {Right::GoodsFields, {}, {{u"TFrm_Goods", u"N8_goods"}}},
        {Right::GoodsCategories, {}, {{u"TFrm_Goods", u"N2"}, {u"TFrm_SelectGoods", u"N2"}}, {GoodsCategoryEdit}},
        {Right::BillWithoutCard, {}, {}, {BillWithoutSwipe}},
        // 会员卡服务
        {Right::Renewal, {Cmd::Card_XF}, {{u"TFrm_Card", u"Button1"}, {u"TFrm_AddCardCash", u"Button1"}}},
        {Right::ReportLoss, {Cmd::Card_GS}, {{u"TFrm_Card", u"MenuItem1"}}, {DiscountCardLoss}},
        {Right::CancelLoss, {Cmd::Card_CancalGS}, {{u"TFrm_Card", u"MenuItem2"}}, {DiscountCardFound}},
        {Right::ChangeCard, {Cmd::HuanCard}, {{u"TFrm_Card", u"MenuItem3"}}},
        {Right::Transfer, {Cmd::CardPast}, {{u"TFrm_Card", u"N25"}}},
        {Right::ChangeCardPassword, {}, {{u"TFrm_AddCard", u"Edit_Pass2"}}, {CardPasswordEdit}},
        // 交班管理
        {Right::HandoverQuery, {Cmd::M_Statistic, Cmd::N59}},
        {Right::HandoverPrint, {}, {{u"TFrm_Statistic", u"Btn_Pri"}}},
        {Right::StartHandover, {Cmd::N60}},
        // 刷卡消费: a new bill for a card of each kind.
        {Right::DiscountCardBill, {}, {}, {DiscountBill}},
        {Right::StoredValueCardBill, {}, {}, {StoredValueBill}},
        {Right::UpgradeCardBill, {}, {}, {UpgradeBill}},
        {Right::CountCardBill, {}, {}, {CountBill}},
        // 其它单据设计. The handover slip has no designer entry in this program: its right gates nothing.
        {Right::DesignTopUpReport, {Cmd::N57}},
        {Right::DesignCountTopUpReport, {Cmd::N58}},
        {Right::DesignHandoverReport, {}},
        // 实用工具
        {Right::Calculator, {Cmd::N16}},
        {Right::Notepad, {Cmd::N17}},
        {Right::HelpFile, {Cmd::Help, Cmd::N10}},
        // 系统维护
        {Right::CompanyInfo, {Cmd::Sys_Company}},
        {Right::ChangePassword, {Cmd::N31}},
        {Right::LogInAgain, {Cmd::Sys_Relogin}},
    };
    // Under the C++ rules the static list is initialised once, on the first call, and each caller
    // gets a reference to that same list.
    return table;
}

// This is true for each listed position and for every position past 93. For example, 8 and 94 gate
// nothing, while 9 does.
bool gatesNothing(int position)
{
    // Between listed positions the gaps match the table's first groups: 2 to 7 are the six
    // member-data rights, and 9 to 15 are the seven goods rights.
    static const QList<int> groups = {1, 8, 16, 21, 27, 30, 34, 40, 45, 54, 65, 72, 76, 81, 85, 89, 93};
    return groups.contains(position) || position > 93;
}
