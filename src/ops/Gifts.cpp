/*
 * Reads, checks and saves exchange gifts, and stores or deletes members' exchanges of them. Every
 * write runs in ops::inTransaction, and an exchange locks the member's card before it touches any
 * gift. Stock is lowered or raised by relative updates, so the stored value is never overwritten
 * with a stale one. After each write the member's totals are recomputed from the stored records
 * and read back for the caller. An edit of a gift passes the values saveGift got from readGift to
 * rows::update, which compares them with the row.
 */
#include "Gifts.h"

#include "CardAccount.h"
#include "Catalogue.h"
#include "core/Format.h"
#include "data/Database.h"
#include "data/RowWriter.h"

#include <QDateTime>
#include <QMap>
#include <cmath>

using namespace Qt::StringLiterals;

namespace gifts {

namespace {

// The gift table and its key, which rows::insert, rows::update and catalogue::removeEach all use.
const rows::Target GiftTable{u"T_DHGoods"_s, u"ID"_s};

// Called only on texts that badField has passed, or on texts readGift formatted from stored
// numbers.
double numberOf(const QString &text)
{
    double v = 0;
    fmt::parseNumber(text, &v);
    return v;
}

// saveGift pairs two of these lists by index, so the column order must stay the same for every
// call.
QList<QPair<QString, QVariant>> columnsOf(const GiftFields &f)
{
    return {{u"GoodsCode"_s, f.code.trimmed()},
            {u"GoodsName"_s, f.name.trimmed()},
            {u"Cent"_s, numberOf(f.cent)},
            {u"DepotNum"_s, numberOf(f.depotNum)},
            {u"Remark"_s, f.remark.trimmed()}};
}

// A null points pointer skips the read. Otherwise the card is loaded again so the caller sees the
// balance the recompute stored.
OpResult storedPoints(Database &db, qint64 userId, double *points)
{
    if (!points)
        return OpResult::done();
    account::Card card;
    if (OpResult r = account::load(db, userId, &card); !r)
        return r;
    *points = card.points;
    return OpResult::done();
}

} // namespace

QString stockShort(const QString &code, const QString &name, double stock, double wanted)
{
    // Gives name（code）, then StockShort, the stock and the units asked for; stock and units are
    // written with fmt::general.
    return u"%1（%2）%3：库存%4，兑换%5"_s.arg(name.trimmed(), code.trimmed(), StockShort, fmt::general(stock),
                                             fmt::general(wanted));
}

QString badField(const GiftFields &f)
{
    // Only a check of whether the texts read as numbers, so the value is discarded.
    double v = 0;
    if (f.code.trimmed().isEmpty())
        return u"GoodsCode"_s;
    if (f.name.trimmed().isEmpty())
        return u"GoodsName"_s;
    if (!fmt::parseNumber(f.cent, &v))
        return u"Cent"_s;
    if (!fmt::parseNumber(f.depotNum, &v))
        return u"DepotNum"_s;
    return {};
}

// Any other field name, including badField's empty answer, gives an empty refusal.
QString refusalFor(const QString &field)
{
    if (field == u"GoodsCode"_s)
        return u"商品编码不能为空!"_s;
    if (field == u"GoodsName"_s)
        return u"商品名称不能为空!"_s;
    if (field == u"Cent"_s)
        return u"兑换积分必须是数字!"_s;
    if (field == u"DepotNum"_s)
        return u"库存数量必须是数字!"_s;
    return {};
}

OpResult readGift(Database &db, qint64 id, GiftFields *f)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"select GoodsCode, GoodsName, Cent, DepotNum, Remark from T_DHGoods where ID = ?"_s, SqlArgs{id},
                     &row, &e))
        return ops::dbFailure(e);
    if (row.isEmpty())
        return OpResult::fail(rows::ChangedMeanwhile);
    f->code = row[0].toString();
    f->name = row[1].toString();
    // The numbers are written back as text with fmt::general, the same form saveGift reads them
    // from when it builds the old values for the update.
    f->cent = fmt::general(row[2].toDouble());
    f->depotNum = fmt::general(row[3].toDouble());
    f->remark = row[4].toString();
    return OpResult::done();
}

OpResult saveGift(Database &db, qint64 id, const GiftFields &f, const GiftFields &asRead, qint64 *savedId)
{
    // Checked before the transaction starts, so a refused gift opens none.
    if (const QString bad = badField(f); !bad.isEmpty())
        return OpResult::fail(refusalFor(bad));
    const QString code = f.code.trimmed();
    return ops::inTransaction(db, [&]() -> OpResult {
        // Checked inside the transaction; the unique key on the code settles a race.
        if (id == 0 || code.compare(asRead.code.trimmed(), Qt::CaseInsensitive) != 0) {
            bool taken = false;
            if (OpResult r = catalogue::codeTaken(db, GiftTable, u"GoodsCode"_s, code,
                                                  id == 0 ? QVariant() : QVariant(id), &taken);
                !r)
                return r;
            if (taken)
                return OpResult::fail(DuplicateCode);
        }
        QString e;
        const auto now = columnsOf(f);
        if (id == 0) {
            QVariantMap stored;
            if (!rows::insert(db, GiftTable, now, &stored, &e))
                return ops::dbFailure(e);
            // The returned column name is matched without case because the name of the key column
            // in the stored map may be spelled differently.
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                if (it.key().compare(u"ID"_s, Qt::CaseInsensitive) == 0 && savedId)
                    *savedId = it.value().toLongLong();
            return OpResult::done();
        }
        const auto before = columnsOf(asRead);
        QList<rows::Change> changes;
        // Each change carries the column, the value the editor read and the new value.
        // rows::update writes only the differing ones and only while the row still holds the old
        // values.
        for (qsizetype i = 0; i < now.size(); ++i)
            changes << rows::Change{now[i].first, before[i].second, now[i].second};
        if (!rows::update(db, GiftTable, id, changes, nullptr, &e))
            return e == rows::ChangedMeanwhile ? OpResult::fail(e) : ops::dbFailure(e);
        if (savedId)
            *savedId = id;
        return OpResult::done();
    });
}

QList<QVariant> deleteGifts(Database &db, const QList<QVariant> &ids, QString *firstError)
{
    return catalogue::removeEach(db, GiftTable, ids, firstError);
}

// For example 3 passes, while 2.5, 0, -1, 1e9 + 1, inf and NaN are refused.
bool isQuantity(double v)
{
    // A billion units is far beyond any stock; it also keeps every sum exact.
    return std::isfinite(v) && v > 0 && v == std::floor(v) && v <= 1e9;
}

// On failure *number keeps its value.
bool parseQuantity(const QString &text, double *number)
{
    double v = 0;
    if (!fmt::parseNumber(text, &v) || !isQuantity(v))
        return false;
    *number = v;
    return true;
}

// For example 100 points, with one line of cent 30 and number 2, gives 40. The result may go below
// zero.
double pointsAfter(double points, const QList<ExchangeLine> &lines)
{
    for (const ExchangeLine &l : lines)
        points -= l.points();
    return points;
}

OpResult storeExchanges(Database &db, qint64 userId, const QList<ExchangeLine> &lines, double *newPoints)
{
    // One bad quantity refuses the whole list before any transaction opens.
    for (const ExchangeLine &l : lines)
        if (!isQuantity(l.number))
            return OpResult::fail(QuantityRefused);
    return ops::inTransaction(db, [&]() -> OpResult {
        // The member first, then the gifts, as every operation on a member does.
        if (OpResult r = account::lockCard(db, userId); !r)
            return r;
        account::Card card;
        if (OpResult r = account::load(db, userId, &card); !r)
            return r;
        QString e;
        // All records of one list share one store time.
        const QDateTime storedAt = QDateTime::currentDateTime();
        // Units per gift, so each gift's stock is changed once, in key order: two
        // workstations taking the same gifts lock them in the same order.
        QMap<qint64, double> units;
        QMap<qint64, QString> codes;
        // Each line gets its own record, even when two lines name the same gift. Their units are
        // summed per gift: lines of 2 and 3 units of gift 5 become a single update of 5 for that
        // gift.
        for (const ExchangeLine &l : lines) {
            if (!db.exec(u"insert into T_DHRecord (GoodsCode, GoodsName, DHDate, DHNum, Cent, DHCent, UserID, CardCode, "
                         u"StoreTime) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                         SqlArgs{l.goodsCode.trimmed(), l.goodsName.trimmed(), l.day, l.number, l.cent, l.points(),
                                 userId, card.cardCode, storedAt},
                         &e))
                return ops::dbFailure(e);
            units[l.giftId] += l.number;
            codes[l.giftId] = l.goodsCode.trimmed();
        }
        for (auto it = units.cbegin(); it != units.cend(); ++it) {
            // Guarded relative update: the stock the row holds when it is changed must
            // cover the units, so two workstations exchanging the last piece at once
            // cannot both have it (the second one waits for the first and then finds
            // too little).
            QVariantList row;
            // RETURNING yields a row only when the guard held and the row changed, so an empty row
            // means the stock is short or the gift is gone.
            if (!db.fetchRow(u"update T_DHGoods set DepotNum = coalesce(DepotNum, 0) - ? "
                             u"where ID = ? and coalesce(DepotNum, 0) >= ? returning ID"_s,
                             SqlArgs{it.value(), it.key(), it.value()}, &row, &e))
                return ops::dbFailure(e);
            if (!row.isEmpty())
                continue;
            // A second read tells a deleted gift from a short stock. Failing returns from the
            // transaction, so the records inserted above are not stored.
            if (!db.fetchRow(u"select GoodsName, coalesce(DepotNum, 0) from T_DHGoods where ID = ?"_s,
                             SqlArgs{it.key()}, &row, &e))
                return ops::dbFailure(e);
            if (row.isEmpty())
                return OpResult::fail(u"兑换商品 "_s + codes.value(it.key()) + u" 已被其他用户删除，请重新选择"_s);
            return OpResult::fail(stockShort(codes.value(it.key()), row[0].toString(), row[1].toDouble(), it.value()));
        }
        // Points are recomputed from the stored records rather than lowered by pointsAfter, so the
        // balance matches what is stored.
        if (OpResult r = account::RecomputeMemberTotals(db, userId); !r)
            return r;
        return storedPoints(db, userId, newPoints);
    });
}

OpResult deleteExchange(Database &db, qint64 dhId, double *newPoints)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        QVariantList row;
        QString e;
        // The member is read first so that the card is locked before the record is deleted, in the
        // same order storeExchanges uses.
        if (!db.fetchRow(u"select UserID from T_DHRecord where DHID = ?"_s, SqlArgs{dhId}, &row, &e))
            return ops::dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(rows::ChangedMeanwhile);
        const qint64 userId = row[0].toLongLong();
        if (OpResult r = account::lockCard(db, userId); !r)
            return r;
        // Empty when the record went between the select and this delete, for example deleted from
        // another workstation.
        if (!db.fetchRow(u"delete from T_DHRecord where DHID = ? returning GoodsCode, DHNum"_s, SqlArgs{dhId}, &row, &e))
            return ops::dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(rows::ChangedMeanwhile);
        // Matched by trimmed code. When no gift has that code, no row changes and no error is
        // raised.
        if (!db.exec(u"update T_DHGoods set DepotNum = coalesce(DepotNum, 0) + ? where GoodsCode = ?"_s,
                     SqlArgs{row[1].toDouble(), row[0].toString().trimmed()}, &e))
            return ops::dbFailure(e);
        if (OpResult r = account::RecomputeMemberTotals(db, userId); !r)
            return r;
        return storedPoints(db, userId, newPoints);
    });
}

} // namespace gifts
