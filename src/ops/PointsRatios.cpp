#include "PointsRatios.h"

#include "core/BillRules.h"
#include "data/RowWriter.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ratios {

bool parseRatio(const QString &text, double *ratio) { return bills::ParsePointsRatio(text, ratio); }

OpResult readRatios(Database &db, QList<double> *out)
{
    QSqlQuery q;
    QString e;
    if (!db.query(q, u"select CashPercent from Dict_CashPercent order by ID"_s, SqlArgs{}, &e))
        return ops::dbFailure(e);
    out->clear();
    while (q.next())
        if (!q.value(0).isNull())
            *out << q.value(0).toDouble();
    return OpResult::done();
}

OpResult saveRatio(Database &db, qint64 id, double ratio, qint64 *savedId)
{
    if (!(ratio > 0))
        return OpResult::fail(BadRatio);
    return ops::inTransaction(db, [&]() -> OpResult {
        QVariantList row;
        QString e;
        const bool ran = id == 0
            ? db.fetchRow(u"insert into Dict_CashPercent (CashPercent) values (?) returning ID"_s, SqlArgs{ratio}, &row, &e)
            : db.fetchRow(u"update Dict_CashPercent set CashPercent = ? where ID = ? returning ID"_s, SqlArgs{ratio, id},
                          &row, &e);
        if (!ran)
            return ops::dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(rows::ChangedMeanwhile);
        if (savedId)
            *savedId = row.value(0).toLongLong();
        return OpResult::done();
    });
}

OpResult deleteRatio(Database &db, qint64 id)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        QString e;
        if (!rows::remove(db, {u"Dict_CashPercent"_s, u"ID"_s}, id, &e))
            return ops::dbFailure(e);
        return OpResult::done();
    });
}

} // namespace ratios
