#pragma once
#include "ops/Operators.h"

#include <QList>
#include <QString>

class QTreeWidget;

// The check-box tree of the rights editor: one node per rights row, groups
// ("01") at the top with their entries ("0101") below. Clicking an entry ticks
// or clears it; a group ticks or clears all its entries and shows partly ticked
// when they differ. Each node keeps its row's code as a number (105 for "0105").

// Fills the tree from rows in Code order; a row whose code is neither two nor four digits gets no node.
void FillRightsTree(QTreeWidget *tree, const QList<operators::RightRow> &rows);
// Reads an operator's (table "T_UserAuthority") or a role's ("T_PartAuthority") rows
// and fills the tree. A failure leaves the tree as far as it was filled and returns its text.
OpResult LoadRightsTree(QTreeWidget *tree, const QString &table, const QString &owner);
// The fixed catalogue the tree shows before any rights are loaded, every entry cleared.
void ShowBuiltInCatalogue(QTreeWidget *tree);
// Each node's code number and check state (1 cleared, 2 ticked, 3 partly ticked), in tree order.
QList<operators::TreeState> RightsTreeStates(const QTreeWidget *tree);
