/*
 * Turns rows of rights into a two-level check-box tree and reads the tree back as code numbers
 * with check tags. FillRightsTree is the single builder: LoadRightsTree feeds it rows read from
 * the database, and ShowBuiltInCatalogue feeds it rows made from a fixed list. Each node keeps its
 * code as a number under CodeRole, and RightsTreeStates reads those numbers back in the order
 * FillRightsTree built them: each group followed by its entries.
 */
#include "RightsTree.h"

#include "app/U_data.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace operators;

namespace {

// Holds the node's code as a number, so a code's leading zero is not kept.
constexpr int CodeRole = Qt::UserRole;

// Any tag other than Ticked or PartlyTicked, including unknown values, shows as unchecked.
Qt::CheckState stateOf(int tag)
{
    switch (tag) {
    case Ticked: return Qt::Checked;
    case PartlyTicked: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

// The inverse of stateOf, so a tag survives a round trip through the tree.
int tagOf(Qt::CheckState s)
{
    switch (s) {
    case Qt::Checked: return Ticked;
    case Qt::PartiallyChecked: return PartlyTicked;
    default: return Cleared;
    }
}

QTreeWidgetItem *newNode(const QString &caption, qint64 code, bool group)
{
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, CodeRole, code);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // With auto-tristate, Qt derives a group's state from its children and passes a click on the
    // group down to all of them.
    if (group)
        flags |= Qt::ItemIsAutoTristate;
    item->setFlags(flags);
    // A check box shows only once a check state is set, so every node starts with one.
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

} // namespace

void FillRightsTree(QTreeWidget *tree, const QList<RightRow> &rows)
{
    tree->clear();
    QTreeWidgetItem *group = nullptr;
    for (const RightRow &r : rows) {
        const qint64 code = r.code.toLongLong();
        QTreeWidgetItem *node = nullptr;
        // A four-character code that comes before any group has no parent to join, so it gets no
        // node.
        if (r.code.size() == 2) {
            node = newNode(r.functionName, code, true);
            tree->addTopLevelItem(node);
            group = node;
        } else if (r.code.size() == 4 && group) {
            node = newNode(r.functionName, code, false);
            group->addChild(node);
        }
        // A group's own state counts only while it has no entries; with entries, it follows them.
        if (node)
            node->setCheckState(0, stateOf(r.tag));
    }
    // Every group opens, so all entries are in sight.
    tree->expandAll();
}

OpResult LoadRightsTree(QTreeWidget *tree, const QString &table, const QString &owner)
{
    QList<RightRow> rows;
    // The table name is compared case-insensitively, and any name other than T_PartAuthority reads
    // operator rights.
    OpResult r = table.compare(u"T_PartAuthority"_s, Qt::CaseInsensitive) == 0
                     ? readRoleRights(Frm_Data()->ADOConnection1, owner, &rows)
                     : readOperatorRights(Frm_Data()->ADOConnection1, owner, &rows);
    // The tree is filled even when the read fails, with whatever rows were read.
    FillRightsTree(tree, rows);
    return r;
}

void ShowBuiltInCatalogue(QTreeWidget *tree)
{
    static const QList<QStringList> groups = {
        {u"会员资料操作"_s, u"新增"_s, u"编辑"_s, u"删除"_s, u"查询"_s, u"导出数据"_s, u"批量修改"_s,
         u"会员分组管理"_s, u"设置字段显示"_s},
        {u"商品资料操作"_s, u"新增"_s, u"编辑"_s, u"删除"_s, u"打印"_s, u"批量修改"_s, u"导出Excel"_s,
         u"商品分组管理"_s, u"设置字段显示"_s},
        {u"消费操作"_s, u"新增"_s, u"编辑"_s, u"删除"_s, u"打印"_s},
        {u"兑换商品资料操作"_s, u"新增"_s, u"编辑"_s, u"删除"_s, u"打印"_s, u"导出Excel"_s},
        {u"兑换记录操作"_s, u"新增"_s, u"删除"_s},
        {u"会员报表打印"_s, u"会员基本资料打印"_s, u"信封标签打印"_s, u"会员详细资料打印"_s},
        {u"报表设置操作"_s, u"会员基本资料报表设计"_s, u"信封标签报表设计"_s, u"会员详细资料报表设计"_s,
         u"商品资料报表设计"_s, u"消费单据报表设计"_s},
        {u"系统设置"_s, u"操作员管理"_s, u"数据初始化"_s, u"选项设置"_s, u"数据库备份"_s},
        {u"数据操作"_s, u"会员卡级别"_s, u"会员分组管理"_s, u"民族信息"_s, u"计量单位信息"_s, u"消费积分管理"_s},
        {u"导入数据"_s, u"从Excel导入会员资料"_s, u"从EXcel导入商品资料"_s},
        {u"到期提醒"_s, u"导出手机号码"_s, u"导出E-mail"_s, u"打印"_s},
        {u"刷卡消费"_s},
    };
    QList<RightRow> rows;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // Groups are numbered from 1 in list order, and entries from 1 within their group: the
        // third group's second entry gets number 3 * 100 + 2 = 302.
        const qint64 group = g + 1;
        rows << RightRow{0, groups[g][0], codeText(group), Cleared, false};
        for (qsizetype e = 1; e < groups[g].size(); ++e)
            rows << RightRow{0, groups[g][e], codeText(group * 100 + e), Cleared, false};
    }
    FillRightsTree(tree, rows);
}

QList<TreeState> RightsTreeStates(const QTreeWidget *tree)
{
    QList<TreeState> out;
    // The same group-then-entries order that FillRightsTree builds.
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = tree->topLevelItem(g);
        out << TreeState{group->data(0, CodeRole).toLongLong(), tagOf(group->checkState(0))};
        for (int e = 0; e < group->childCount(); ++e)
            out << TreeState{group->child(e)->data(0, CodeRole).toLongLong(), tagOf(group->child(e)->checkState(0))};
    }
    return out;
}
