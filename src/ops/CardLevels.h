#pragma once
#include "FieldRules.h"
#include "OpResult.h"
#include "core/Money.h"
#include "data/Database.h"

#include <optional>

// Card levels (Dict_CardType): a level's name, discount and the cumulative
// consumption at which an upgrade card reaches it. Cards carry their level by
// name, so no two levels share one.
namespace cardlevels {

inline const QString NameTaken = QStringLiteral("名称有重复,请换一个名称!");

// A level as the window's boxes give it.
struct LevelInput
{
    QString name;
    QString discount;
    QString upgradeMoney; // empty: none
};

struct Level
{
    QString name;
    double discount = 1;
    std::optional<Money> upgradeMoney;
};

// The rules of a level: a name; a discount, the factor paid (above 0 and at most 1);
// an upgrade amount that is empty or an amount not below zero. Faults name the
// columns CardType, Discount and UpgradeMoney. No fault: *out holds the level.
fields::Fault checkLevel(const LevelInput &in, Level *out);
// A fault as the window says it: "升级金额不能为负数!".
QString faultText(const fields::Fault &f);

// Whether another level already has this name (compared without case; blanks
// count: "金卡 " is another name). exceptId is the level being edited (0: none).
OpResult nameTaken(Database &db, const QString &name, qint64 exceptId, bool *taken);

// Adds (id 0) or changes a level; *savedId gets its key (from RETURNING when new).
// Refused, whoever calls: values that break the level rules, and a name another
// level has (NameTaken), also when two workstations save at once.
// A level deleted meanwhile: "记录已被其他用户删除或修改".
OpResult saveLevel(Database &db, qint64 id, const Level &level, qint64 *savedId);

OpResult deleteLevel(Database &db, qint64 id);

} // namespace cardlevels
