#pragma once
#include "OpResult.h"

#include <QStringList>

// Data initialisation: the statements that empty the system's data are rows of
// Dict_ClearData, one per action, and run as stored, the ticked ones in one
// transaction. The balance journal goes with the cards it explains.
namespace cleardata {

inline const QString Succeeded = QStringLiteral("数据初始化成功!");
inline const QString Failed = QStringLiteral("数据初始化失败!");

// The actions offered (F_Flag = 1), in their stored order.
OpResult offeredActions(Database &db, QStringList *actions);
// Runs the statement of every ticked action in the order given (an action named twice
// in the table runs its first row's statement), then removes the journal rows of cards
// that no longer exist. All or nothing; the error names no action.
OpResult run(Database &db, const QStringList &ticked);

} // namespace cleardata
