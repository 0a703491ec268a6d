#pragma once
#include "ops/Categories.h"

#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The category tree on screen; the code rules and the writes are in ops/Categories.h.

// Fills the tree from rows: the root shows rootCaption, every other node "{code}-{name}".
// A node hangs under its nearest ancestor that exists (the root when none does);
// codes that are not valid category codes are not shown.
// Every item's data(0, Qt::UserRole) is its code (root: empty), data(0, Qt::UserRole + 1) its name
// (root: the caption).
void FillCategoryTree(QTreeWidget *tree, const QList<CategoryRow> &rows, const QString &rootCaption);

// Reads the table through the data module and fills the tree; the root is expanded one level.
// A database failure is shown once; the tree then holds only the root.
void LoadCategoryTree(QTreeWidget *tree, const QString &tableName, const QString &rootCaption);

// Code of a node; empty for the root or null.
QString CategoryCode(const QTreeWidgetItem *item);
// Name of a node; the root caption for the root; empty for null.
QString CategoryName(const QTreeWidgetItem *item);
// The node whose code is `code` (the root for an empty code); null when none.
QTreeWidgetItem *FindCategoryItem(QTreeWidget *tree, const QString &code);
// Adds the node "{code}-{name}" as the last child of its nearest existing ancestor
// (the root when none); the tree must hold its root. Returns the new node.
QTreeWidgetItem *AddCategoryItem(QTreeWidget *tree, const QString &code, const QString &name);
