#include "OpResult.h"

using namespace Qt::StringLiterals;

namespace ops {

OpResult dbFailure(const QString &serverText)
{
    return OpResult::fail(serverText.isEmpty() ? u"数据库操作失败"_s : u"数据库操作失败："_s + serverText);
}

OpResult inTransaction(Database &db, const std::function<OpResult()> &work)
{
    Transaction tx(db);
    if (!tx.isActive())
        return OpResult::fail(u"无法开始数据库事务："_s + db.lastError());
    OpResult r = work();
    if (!r.ok) {
        tx.rollback();
        return r;
    }
    if (!tx.commit())
        return OpResult::fail(db.lastError().isEmpty() ? u"保存失败，全部修改已撤销"_s : db.lastError());
    return r;
}

} // namespace ops
