#pragma once
#include "OpResult.h"
#include "data/Database.h"

#include <QList>

// Points ratios (Dict_CashPercent): how many yuan of a bill earn one point, and for
// count cards how many points one use earns. Bills copy the ratio they use, so a
// change or a deletion here never alters a stored bill or a member's points.
namespace ratios {

// What a ratio that is not a number greater than 0 is refused with: every bill
// divides by it.
inline const QString BadRatio = QStringLiteral("请输入一个大于0的数字!");

// The typed ratio as a number greater than 0, or false.
bool parseRatio(const QString &text, double *ratio);

// The ratios in key order (the first is the default of a new bill).
OpResult readRatios(Database &db, QList<double> *ratios);

// Adds (id 0) or changes a ratio; *savedId gets its key (from RETURNING when new).
// A ratio deleted meanwhile: "记录已被其他用户删除或修改".
OpResult saveRatio(Database &db, qint64 id, double ratio, qint64 *savedId = nullptr);

OpResult deleteRatio(Database &db, qint64 id);

} // namespace ratios
