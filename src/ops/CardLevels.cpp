#include "CardLevels.h"

#include "data/RowWriter.h"

using namespace Qt::StringLiterals;

namespace cardlevels {

OpResult nameTaken(Database &db, const QString &name, bool *taken)
{
    bool ok = false;
    QString e;
    const qint64 n = db.scalar(u"select count(*) from Dict_CardType where CardType = ?"_s, SqlArgs{name}, &ok, &e)
                         .toLongLong();
    if (!ok)
        return ops::dbFailure(e);
    *taken = n > 0;
    return OpResult::done();
}

OpResult saveLevel(Database &db, qint64 id, const QString &name, double discount,
                   const std::optional<Money> &upgradeMoney, qint64 *savedId)
{
    const QVariant upgrade = upgradeMoney ? db.money(*upgradeMoney) : QVariant(QMetaType::fromType<double>());
    return ops::saveKeyedRow(
        db, id, u"insert into Dict_CardType (CardType, Discount, UpgradeMoney) values (?, ?, ?) returning ID"_s,
        SqlArgs{name, discount, upgrade},
        u"update Dict_CardType set CardType = ?, Discount = ?, UpgradeMoney = ? where ID = ? returning ID"_s,
        SqlArgs{name, discount, upgrade, id}, savedId);
}

OpResult deleteLevel(Database &db, qint64 id) { return ops::deleteKeyedRow(db, {u"Dict_CardType"_s, u"ID"_s}, id); }

} // namespace cardlevels
