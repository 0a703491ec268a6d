#pragma once
#include <QString>
#include <QStringView>
#include <span>

// The name of one of the main window's commands or menu entries, as it is
// registered with Actions. Code names commands through the constants of Cmd
// below, never through a string of its own: a name that is not in the lists
// cannot be triggered by mistake, and a test checks that the main window
// registers every name listed here.
class CommandName
{
public:
    constexpr CommandName() = default;
    // For the lists below. Code outside them uses the constants; tests may name
    // a command from a table of their own, or one that nobody registers.
    template <std::size_t N>
    constexpr explicit CommandName(const char16_t (&name)[N]) : m_name(name, qsizetype(N - 1))
    {
    }
    constexpr explicit CommandName(QStringView name) : m_name(name) {}

    constexpr bool isEmpty() const { return m_name.isEmpty(); }
    constexpr QStringView view() const { return m_name; }
    QString toString() const { return m_name.toString(); }
    friend bool operator==(CommandName a, CommandName b) { return a.m_name.compare(b.m_name, Qt::CaseInsensitive) == 0; }

private:
    QStringView m_name;
};

// The commands of the main window: what a window asks the main window to do.
#define ORVALIS_COMMANDS(X)                                                                                         \
    /* members */                                                                                                   \
    X(M_Card) X(AddCard) X(EditCard) X(DelCard) X(S_Card) X(BatchEdit) X(M_Awoke) X(ExportEmail) X(ExportMobile)    \
    X(M_Category) X(M_CardType) X(AddCardType) X(EditCardType) X(DelCardType) X(SaveCardType) X(CancelCardType)     \
    /* bills and card services */                                                                                   \
    X(AddCash) X(EditCash) X(DelCash) X(Card_XF) X(CardPast) X(Card_GS) X(Card_CancalGS) X(HuanCard) X(CardPass)    \
    /* goods */                                                                                                     \
    X(M_Goods) X(AddGoods) X(EditGoods) X(DelGoods) X(CancelGoods) X(Addgoods_Add) X(Addgoods_Edit) X(Addgoods_del) \
    X(Exp_goods) X(Q_goods) X(Select_addgoods)                                                                      \
    /* exchange goods, points ratios, exchange records */                                                           \
    X(M_DHGoods) X(AddDHGoods) X(EditDHGoods) X(DelDHGoods) X(SaveDHGoods) X(CancelDHGoods) X(Q_DHGoods)            \
    X(Exp_DHGoods) X(M_CashPercent) X(AddCent) X(EditCent) X(DelCent) X(SaveCent) X(CancelCent) X(M_DHRecord)       \
    /* statistics, shift handover, administration, help */                                                          \
    X(M_Reports) X(M_Statistic) X(M_ClearData) X(M_Backup) X(M_FieldShow) X(Help)

// The main window's menu entries (and its menus) that are reached by name.
#define ORVALIS_MENU_ENTRIES(X)                                                                                     \
    /* 系统设置 */                                                                                                  \
    X(N1) X(Sys_User) X(N_ClearData) X(Sys_Relogin) X(N52) X(N31) X(Sys_Company) X(N5) X(N39) X(N8) X(N9) X(N40)   \
    X(N56) X(N57) X(N58) X(Sys_Backup) X(N21) X(Excel1) X(Excel2) X(N2)                                            \
    /* 数据操作 */                                                                                                  \
    X(N24) X(N28) X(N48) X(N26) X(N27) X(N25) X(N23) X(N53) X(N54) X(N35)                                          \
    /* 统计报表, 实用工具, 帮助文件 */                                                                              \
    X(N3) X(N_R_Card) X(N_R_Label) X(N4) X(N34) X(N15) X(N16) X(N17) X(N36) X(N37) X(N6) X(N10)                    \
    /* the shift handover drop-down */                                                                              \
    X(N59) X(N60)

namespace Cmd {
#define ORVALIS_DECLARE_COMMAND(name) inline constexpr CommandName name{u"" #name};
ORVALIS_COMMANDS(ORVALIS_DECLARE_COMMAND)
ORVALIS_MENU_ENTRIES(ORVALIS_DECLARE_COMMAND)
#undef ORVALIS_DECLARE_COMMAND

#define ORVALIS_LIST_COMMAND(name) name,
inline constexpr CommandName AllCommands[] = {ORVALIS_COMMANDS(ORVALIS_LIST_COMMAND)};
inline constexpr CommandName AllMenuEntries[] = {ORVALIS_MENU_ENTRIES(ORVALIS_LIST_COMMAND)};
#undef ORVALIS_LIST_COMMAND

// Every name above: commands first, then menu entries.
inline constexpr std::span<const CommandName> commands() { return AllCommands; }
inline constexpr std::span<const CommandName> menuEntries() { return AllMenuEntries; }
} // namespace Cmd
