#pragma once
#include "Rights.h"

#include <QString>
#include <QStringView>

class QWidget;

// The logged-in operator's rights where an operation starts. A greyed control is
// the operator's hint; these checks are what hold when an operation is reached
// another way (a command switched on by mistake, a window opened from another).
namespace permission {

bool granted(Right r);
// True when the operator holds the right; otherwise says which right is missing.
bool check(QWidget *parent, Right r);
// "对不起，您没有“会员卡服务/会员续费”的权限！…"
QString refusalText(Right r);

// Cost prices (the goods' purchase prices) are shown only with the goods query right:
// in grids, the goods editor, printed lists and exports.
bool showsCostPrices();
bool isCostPriceField(QStringView field);

} // namespace permission
