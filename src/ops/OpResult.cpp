#include "OpResult.h"

#include "data/RowWriter.h"

#include <QRandomGenerator>
#include <QThread>

using namespace Qt::StringLiterals;

namespace ops {

OpResult dbFailure(const QString &serverText)
{
    if (serverText == Database::busyMessage()) // already says what happened, in full
        return OpResult::fail(serverText);
    return OpResult::fail(serverText.isEmpty() ? u"数据库操作失败"_s : u"数据库操作失败："_s + serverText);
}

namespace {

// One try: begin, work, commit or undo.
OpResult runOnce(Database &db, const std::function<OpResult()> &work)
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

// The server broke off the transaction because it met another one (deadlock, or a
// serialization failure): run again, it may well pass. Recognised by the SQLSTATE,
// never by the message, which depends on the server's language.
bool metAnotherTransaction(const Database &db)
{
    const QString code = db.lastErrorCode();
    return db.backend() == Database::Backend::PostgreSQL && (code == u"40P01"_s || code == u"40001"_s);
}

} // namespace

OpResult inTransaction(Database &db, const std::function<OpResult()> &work)
{
    // Inside a caller's transaction the caller's whole unit has to run again, not this part.
    if (db.inTransaction())
        return runOnce(db, work);
    for (int attempt = 1;; ++attempt) {
        db.clearLastErrorCode();
        OpResult r = runOnce(db, work);
        if (r.ok || !metAnotherTransaction(db))
            return r;
        if (attempt == ConflictAttempts)
            return OpResult::fail(StillConflicting + u"\n数据库信息："_s + db.lastError());
        // Both sides were told; a short wait of different length keeps them from meeting again.
        QThread::msleep(quint32(attempt * QRandomGenerator::global()->bounded(10, 50)));
    }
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
