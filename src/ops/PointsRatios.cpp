/*
 * Reads, adds, changes and deletes the rows of Dict_CashPercent, parsing typed ratios through the
 * bill rules and saving through the shared keyed-row helpers.
 */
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
    // Written as a negated comparison so that NaN is refused as well as zero and negatives.
    if (!(ratio > 0))
        return OpResult::fail(BadRatio);
    return ops::saveKeyedRow(db, id, u"insert into Dict_CashPercent (CashPercent) values (?) returning ID"_s,
                             SqlArgs{ratio}, u"update Dict_CashPercent set CashPercent = ? where ID = ? returning ID"_s,
                             SqlArgs{ratio, id}, savedId);
}

OpResult deleteRatio(Database &db, qint64 id) { return ops::deleteKeyedRow(db, {u"Dict_CashPercent"_s, u"ID"_s}, id); }

} // namespace ratios
