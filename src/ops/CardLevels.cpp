/*
 * Validates and stores card levels in Dict_CardType. checkLevel parses the window's text into a
 * Level and stops at the first fault, named by column. faultText turns a fault into the window's
 * message, using a caption for each column. saveLevel checks the values again, then in one
 * transaction takes a table write lock, tests the name with nameTaken and inserts or updates the
 * row, so two saves running at once cannot both pass the name test.
 */
#include "CardLevels.h"

#include "data/RowWriter.h"

using namespace Qt::StringLiterals;

namespace cardlevels {

namespace {

const QString Required = u"不能为空"_s;

// Any column other than Discount and UpgradeMoney, CardType included, is captioned 名称.
QString caption(const QString &column)
{
    if (column == u"Discount"_s)
        return u"折扣率"_s;
    if (column == u"UpgradeMoney"_s)
        return u"升级金额"_s;
    return u"名称"_s;
}

// Checks again a Level that may not have come from checkLevel: a name, a discount in range, and an
// upgrade amount only when one is set.
fields::Fault checkValues(const Level &level)
{
    if (fields::Fault f = fields::required(u"CardType"_s, level.name, Required))
        return f;
    if (fields::Fault f = fields::discountValue(u"Discount"_s, level.discount))
        return f;
    if (level.upgradeMoney)
        return fields::amountValue(u"UpgradeMoney"_s, *level.upgradeMoney);
    return {};
}

// Level saves run one after another, so the name test of one sees what the other
// stored: PostgreSQL locks the list against other writers (readers go on), SQLite
// takes its write lock with a statement that changes nothing.
OpResult takeWriteLock(Database &db)
{
    QString e;
    const bool ok = db.isSQLite() ? db.exec(u"UPDATE Dict_CardType SET ID = ID WHERE 1 = 0"_s, SqlArgs{}, &e)
                                  : db.exec(u"LOCK TABLE Dict_CardType IN SHARE ROW EXCLUSIVE MODE"_s, SqlArgs{}, &e);
    return ok ? OpResult::done() : ops::dbFailure(e);
}

} // namespace

// The checks run in order and the first fault wins: name present, discount present and parsable,
// upgrade amount parsed only when the box holds more than blanks, and last the name's length
// against its column. *out is written only when every check passes.
fields::Fault checkLevel(const LevelInput &in, Level *out)
{
    Level level;
    level.name = in.name;
    if (fields::Fault f = fields::required(u"CardType"_s, in.name, Required))
        return f;
    if (fields::Fault f = fields::required(u"Discount"_s, in.discount, Required))
        return f;
    if (fields::Fault f = fields::discount(u"Discount"_s, in.discount, &level.discount))
        return f;
    if (!in.upgradeMoney.trimmed().isEmpty()) {
        Money m;
        if (fields::Fault f = fields::amount(u"UpgradeMoney"_s, in.upgradeMoney, &m))
            return f;
        level.upgradeMoney = m;
    }
    if (fields::Fault f = fields::fitsColumn(u"Dict_CardType"_s, u"CardType"_s, in.name))
        return f;
    *out = level;
    return {};
}

QString faultText(const fields::Fault &f) { return fields::windowText(f, caption(f.column)); }

OpResult nameTaken(Database &db, const QString &name, qint64 exceptId, bool *taken)
{
    bool ok = false;
    QString e;
    // exceptId leaves out the row being edited, so saving a level under its own name is not
    // counted as taken; a new level passes 0.
    const qint64 n = db.scalar(u"select count(*) from Dict_CardType where CardType = ? and ID <> ?"_s,
                               SqlArgs{name, exceptId}, &ok, &e)
                         .toLongLong();
    if (!ok)
        return ops::dbFailure(e);
    *taken = n > 0;
    return OpResult::done();
}

OpResult saveLevel(Database &db, qint64 id, const Level &level, qint64 *savedId)
{
    if (fields::Fault f = checkValues(level))
        return OpResult::fail(faultText(f));
    // A level with no upgrade amount is stored as a NULL typed as double, not as 0.
    const QVariant upgrade =
        level.upgradeMoney ? db.money(*level.upgradeMoney) : QVariant(QMetaType::fromType<double>());
    return ops::inTransaction(db, [&]() -> OpResult {
        // The lock comes before the name test, so a second workstation's save waits until this one
        // commits and then sees its name.
        if (OpResult r = takeWriteLock(db); !r)
            return r;
        bool taken = false;
        if (OpResult r = nameTaken(db, level.name, id, &taken); !r)
            return r;
        if (taken)
            return OpResult::fail(NameTaken);
        return ops::saveKeyedRow(
            db, id, u"insert into Dict_CardType (CardType, Discount, UpgradeMoney) values (?, ?, ?) returning ID"_s,
            SqlArgs{level.name, level.discount, upgrade},
            u"update Dict_CardType set CardType = ?, Discount = ?, UpgradeMoney = ? where ID = ? returning ID"_s,
            SqlArgs{level.name, level.discount, upgrade, id}, savedId);
    });
}

OpResult deleteLevel(Database &db, qint64 id) { return ops::deleteKeyedRow(db, {u"Dict_CardType"_s, u"ID"_s}, id); }

} // namespace cardlevels
