#include "OpResult.h"

#include "data/RowWriter.h"

using namespace Qt::StringLiterals;

namespace ops {

OpResult dbFailure(const QString &serverText)
{
    if (serverText == Database::busyMessage()) // already says what happened, in full
        return OpResult::fail(serverText);
    return OpResult::fail(serverText.isEmpty() ? u"数据库操作失败"_s : u"数据库操作失败："_s + serverText);
}

OpResult inTransaction(Database &db, const std::function<OpResult()> &work)
{
    Transaction tx(db);
    if (!tx.isActive())
        return OpResult::fail(db.lastErrorIsBusy() ? db.lastError() : u"无法开始数据库事务："_s + db.lastError());
    OpResult r = work();
    if (!r.ok) {
        tx.rollback();
        return r;
    }
    if (!tx.commit())
        return OpResult::fail(db.lastError().isEmpty() ? u"保存失败，全部修改已撤销"_s : db.lastError());
    return r;
}

OpResult saveKeyedRow(Database &db, qint64 id, const QString &insertSql, const SqlArgs &insertArgs,
                      const QString &updateSql, const SqlArgs &updateArgs, qint64 *savedId)
{
    return inTransaction(db, [&]() -> OpResult {
        QVariantList row;
        QString e;
        if (!db.fetchRow(id == 0 ? insertSql : updateSql, id == 0 ? insertArgs : updateArgs, &row, &e))
            return dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(rows::ChangedMeanwhile);
        if (savedId)
            *savedId = row.value(0).toLongLong();
        return OpResult::done();
    });
}

OpResult deleteKeyedRow(Database &db, const rows::Target &target, qint64 id)
{
    return inTransaction(db, [&]() -> OpResult {
        QString e;
        if (!rows::remove(db, target, id, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

} // namespace ops
