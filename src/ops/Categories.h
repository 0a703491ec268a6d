#pragma once
#include "OpResult.h"

#include <QList>
#include <QString>

// Moving members or goods to another category. A category is named by its code
// (two digits per level), which is what T_Card.Category and T_Goods.GoodsType hold.
namespace categories {

enum class Items { Members, Goods };

// Moves every member (by UserID) or goods item (by GoodsID) to the category, all
// or none, in one transaction. The code is trimmed and must name a category of
// the matching table. No items: nothing to do, and that is a success.
OpResult moveItems(Database &db, Items items, const QList<qint64> &ids, const QString &code);

} // namespace categories
