#pragma once
#include "OpResult.h"
#include "core/Money.h"
#include "data/Database.h"

#include <optional>

// Card levels (Dict_CardType): a level's name, discount and the cumulative
// consumption at which an upgrade card reaches it.
namespace cardlevels {

// Whether a level already has this name (compared without case; blanks count: "金卡 " is another name).
OpResult nameTaken(Database &db, const QString &name, bool *taken);

// Adds (id 0) or changes a level; *savedId gets its key (from RETURNING when new).
// A level deleted meanwhile: "记录已被其他用户删除或修改".
OpResult saveLevel(Database &db, qint64 id, const QString &name, double discount,
                   const std::optional<Money> &upgradeMoney, qint64 *savedId);

OpResult deleteLevel(Database &db, qint64 id);

} // namespace cardlevels
