/*
 * Builds the on-screen category tree from rows read through the data module: a root item that
 * shows the caption, and a node for each valid code, nested by the code's two-character prefixes.
 * Each item keeps its code and name in its item data, and CategoryCode, CategoryName and
 * FindCategoryItem read them back. AddCategoryItem places a new node by the same nearest-ancestor
 * rule.
 */
#include "grid/CategoryTree.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "data/Database.h"

#include <QHash>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The role that holds the plain name, beside Qt::UserRole, which holds the code.
constexpr int kNameRole = Qt::UserRole + 1;

QTreeWidgetItem *makeItem(const QString &text, const QString &code, const QString &name)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Qt::UserRole, code);
    item->setData(0, kNameRole, name);
    return item;
}

} // namespace

void FillCategoryTree(QTreeWidget *tree, const QList<CategoryRow> &rows, const QString &rootCaption)
{
    tree->clear();
    // The root's code is empty, which callers such as the goods tree filter take as all
    // categories.
    auto *root = makeItem(rootCaption, QString(), rootCaption);
    tree->addTopLevelItem(root);
    const QIcon folder = tree->style()->standardIcon(QStyle::SP_DirIcon);

    // The first row with a given code wins, and later duplicates are skipped. A row is placed only
    // among rows already seen, so a child read before its parent hangs under a higher ancestor or
    // the root.
    QHash<QString, QTreeWidgetItem *> byCode;
    for (const CategoryRow &row : rows) {
        if (!IsValidCategoryCode(row.code) || byCode.contains(row.code))
            continue;
        // A node goes under its nearest ancestor that exists. Rows whose parent
        // was lost (written outside the editor) thus never land under a
        // neighbour that merely came before them.
        QTreeWidgetItem *parent = root;
        // For the code 010203 this tries 0102, then 01, and falls back to the root when neither
        // exists yet.
        for (QString p = row.code.left(row.code.size() - 2); !p.isEmpty(); p.chop(2)) {
            if (auto it = byCode.constFind(p); it != byCode.constEnd()) {
                parent = it.value();
                break;
            }
        }
        auto *item = makeItem(row.code + u'-' + row.name, row.code, row.name);
        item->setIcon(0, folder);
        parent->addChild(item);
        byCode.insert(row.code, item);
    }
    root->setExpanded(true);
}

void LoadCategoryTree(QTreeWidget *tree, const QString &tableName, const QString &rootCaption)
{
    QList<CategoryRow> rows;
    QString error;
    TFrm_Data *data = Frm_Data();
    // An unknown table name or a missing data module skips the read with no message, and the tree
    // then holds only the root.
    if (!CategoryTableName(tableName).isEmpty() && data
        && !ReadCategoryRows(data->ADOConnection1, tableName, &rows, &error)) {
        Prompt::databaseError(tree->window(), error);
        rows.clear();
    }
    FillCategoryTree(tree, rows, rootCaption);
}

QTreeWidgetItem *AddCategoryItem(QTreeWidget *tree, const QString &code, const QString &name)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *parent = tree->topLevelItem(0);
    // Same nearest-ancestor rule as the fill, but each prefix costs a full tree walk through
    // FindCategoryItem.
    for (QString p = code.left(code.size() - 2); !p.isEmpty(); p.chop(2)) {
        if (QTreeWidgetItem *found = FindCategoryItem(tree, p)) {
            parent = found;
            break;
        }
    }
    auto *item = makeItem(code + u'-' + name, code, name);
    item->setIcon(0, tree->style()->standardIcon(QStyle::SP_DirIcon));
    parent->addChild(item);
    parent->setExpanded(true);
    return item;
}

QString CategoryCode(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString CategoryName(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kNameRole).toString() : QString();
}

QTreeWidgetItem *FindCategoryItem(QTreeWidget *tree, const QString &code)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    if (code.isEmpty())
        return root;
    // A depth-first walk with an explicit stack that returns the first node whose code matches.
    QList<QTreeWidgetItem *> pending{root};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeLast();
        if (CategoryCode(item) == code)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
    }
    return nullptr;
}
