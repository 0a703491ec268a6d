#pragma once
#include "OpResult.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class Database;

// Exchange goods (T_DHGoods: gifts members obtain for points) and the exchanges
// themselves (T_DHRecord). Stock changes by relative updates, and every exchange or
// deleted exchange recomputes the member's points in the same transaction.
namespace gifts {

inline const QString DuplicateCode = QStringLiteral("编码重复,请换一个编码");
inline const QString QuantityRefused = QStringLiteral("兑换数量必须是大于0的整数!");
inline const QString StockShort = QStringLiteral("库存不足");

// What an exchange of more than the stock says: the gift, StockShort, the stock and the units asked for.
QString stockShort(const QString &code, const QString &name, double stock, double wanted);

// What the editor writes to a gift, as the operator typed it.
struct GiftFields
{
    QString code;
    QString name;
    QString cent;     // points for one unit
    QString depotNum; // stock
    QString remark;
};

// The first required text that is empty or number that does not read:
// "GoodsCode", "GoodsName", "Cent", "DepotNum"; empty when all are fine.
QString badField(const GiftFields &f);
// The refusal for badField's answer.
QString refusalFor(const QString &field);

// The gift as stored now, by its key; ChangedMeanwhile when it is gone.
OpResult readGift(Database &db, qint64 id, GiftFields *f);

// Adds (id 0; *savedId gets the new key) or edits a gift. Code and name are trimmed;
// a code another gift holds (without case) is refused with DuplicateCode, when
// adding and when editing. An edit writes only what differs from asRead, and only
// while the row still holds those values.
OpResult saveGift(Database &db, qint64 id, const GiftFields &f, const GiftFields &asRead, qint64 *savedId);

// Deletes the gifts with these keys, each on its own; returns the keys that stayed.
QList<QVariant> deleteGifts(Database &db, const QList<QVariant> &ids, QString *firstError = nullptr);

// A quantity of an exchange: a whole number greater than 0.
bool isQuantity(double number);
bool parseQuantity(const QString &text, double *number);

// One gift in the list an operator collects before saving.
struct ExchangeLine
{
    qint64 giftId = 0;
    QString goodsCode;
    QString goodsName;
    double cent = 0;   // points for one unit, as shown when the gift was picked
    double number = 0; // units
    QDate day;         // day of the exchange
    double points() const { return cent * number; }
};

// The member's points once these lines are stored.
double pointsAfter(double points, const QList<ExchangeLine> &lines);

// Stores the lines as exchange records of the member (with the card number it has
// now), lowers each gift's stock and recomputes the member's points, all in one
// transaction. An empty list only recomputes the points. *newPoints gets the
// stored balance. Points may go below 0; stock never does: a gift whose stock
// (as stored when it is changed) does not cover the list's units refuses the whole
// list with StockShort, and nothing is stored.
OpResult storeExchanges(Database &db, qint64 userId, const QList<ExchangeLine> &lines, double *newPoints = nullptr);

// Deletes one exchange record, gives its units back to the gift's stock (by code;
// a gift deleted since has nothing to take them) and recomputes the member's points,
// in one transaction.
OpResult deleteExchange(Database &db, qint64 dhId, double *newPoints = nullptr);

} // namespace gifts
