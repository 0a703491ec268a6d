#pragma once
#include "OpResult.h"

#include <QString>

// The look-up lists the editors offer: units of measure (Dict_Units, goods
// editor) and nationalities (Dict_Mz, member editor). Goods and members store
// the name text, so renaming or deleting an entry changes none of them.
namespace dictionaries {

enum class List { Units, Nationalities };

inline const QString NameEmpty = QStringLiteral("新增内容不能为空！");
inline const QString NameTaken = QStringLiteral("新增名称重复，请换一个名称");

// The table of a list.
QString tableOf(List list);
// Adds a name (trimmed, not blank, not already there without regard to case).
OpResult add(Database &db, List list, const QString &name, qint64 *newId = nullptr);
// Renames an entry under the same rules; its own name does not count as taken.
OpResult rename(Database &db, List list, qint64 id, const QString &name);
OpResult remove(Database &db, List list, qint64 id);

} // namespace dictionaries
