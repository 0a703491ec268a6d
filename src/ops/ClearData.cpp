#include "ClearData.h"

#include "data/SchemaInstaller.h"

using namespace Qt::StringLiterals;

namespace cleardata {

OpResult offeredActions(Database &db, QStringList *actions)
{
    actions->clear();
    QSqlQuery q;
    QString e;
    if (!db.query(q, u"SELECT Action FROM Dict_ClearData WHERE F_Flag = 1 ORDER BY ID"_s, SqlArgs{}, &e))
        return ops::dbFailure(e);
    while (q.next())
        actions->append(q.value(0).toString());
    return OpResult::done();
}

OpResult run(Database &db, const QStringList &ticked)
{
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        QList<QPair<QString, QString>> stored;
        {
            QSqlQuery q;
            QString e;
            if (!db.query(q, u"SELECT Action, SQL FROM Dict_ClearData ORDER BY ID"_s, SqlArgs{}, &e))
                return OpResult::fail(Failed);
            while (q.next())
                stored.append({q.value(0).toString(), q.value(1).toString()});
        }
        int ran = 0;
        for (const QString &action : ticked) {
            for (const auto &[name, sql] : std::as_const(stored)) {
                if (name != action)
                    continue;
                // The statement is the database's own data, run as it is stored.
                if (!db.exec(sql, SqlArgs{}))
                    return OpResult::fail(Failed);
                ++ran;
                break;
            }
        }
        // A card's journal explains its balance; with the card gone, the journal goes too.
        if (ran > 0 && !db.exec(u"DELETE FROM T_CardLedger WHERE UserID NOT IN (SELECT UserID FROM T_Card)"_s, SqlArgs{}))
            return OpResult::fail(Failed);
        return OpResult::done();
    });
    // Emptied tables keep their old sizes in the planner's statistics until told;
    // the data is gone either way, so a failure here only costs speed.
    if (r)
        schema::analyze(db, schema::businessTables());
    return r;
}

} // namespace cleardata
