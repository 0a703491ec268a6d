#pragma once
#include "data/Database.h"

#include <QString>
#include <functional>
#include <utility>

// How every operation reports: ok, or not ok with a Chinese text the window shows
// as it is. Operations never throw and never show anything themselves.
//
//     if (const OpResult r = account::charge(db, id, total, bill, who); !r)
//         prompt.warning(r.error);
struct [[nodiscard]] OpResult
{
    bool ok = true;
    QString error;

    static OpResult done() { return {}; }
    static OpResult fail(QString text) { return {false, std::move(text)}; }
    explicit operator bool() const { return ok; }
};

namespace rows {
struct Target;
}

namespace ops {

// Runs `work` as one unit: inside the caller's transaction when one is open (as a
// savepoint), else in a transaction of its own. Commits when work succeeds;
// otherwise everything it wrote is undone and its error returned. When the
// transaction cannot begin, work does not run.
//
// In a transaction of its own, work that the server broke off because it met
// another workstation's transaction (PostgreSQL deadlock 40P01 or serialization
// failure 40001) runs again, up to ConflictAttempts times in all, each time from
// the start on a clean slate; work must therefore only set its results, never add
// to what an earlier run left. When the last run still fails, the error is
// StillConflicting with the server's text as detail.
OpResult inTransaction(Database &db, const std::function<OpResult()> &work);

inline constexpr int ConflictAttempts = 5;
inline const QString StillConflicting =
    QStringLiteral("其他工作站正在同时修改这些记录，重试几次仍未完成，这次操作什么也没有保存，请稍后再试。");

// A failed database statement as an operation's result: the server's text.
OpResult dbFailure(const QString &serverText);

// Saves one row of a small list by its key, as one unit: the insert when id is 0,
// else the update; both statements end in "returning <key>". *savedId (may be
// null) gets the row's key. An update that finds no row (deleted meanwhile by
// another workstation) is refused with rows::ChangedMeanwhile.
OpResult saveKeyedRow(Database &db, qint64 id, const QString &insertSql, const SqlArgs &insertArgs,
                      const QString &updateSql, const SqlArgs &updateArgs, qint64 *savedId);
// Deletes the row with this key, as one unit.
OpResult deleteKeyedRow(Database &db, const rows::Target &target, qint64 id);

} // namespace ops
