#pragma once
#include "FieldRules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

namespace goods {

// The next proposed goods code: the last four characters (the whole code when it
// is shorter) are a counter that goes up by one and keeps at least four digits.
// SP0009 → SP0010, 7 → 0008, A9999 → A10000. A code whose counter part is not all
// digits (or an empty code) gives no proposal: an empty text.
QString AutoAdd(const QString &code);

// This workstation's copy of the "automatic goods codes" setting; the editor's
// "自动" box sets it whenever it changes.
bool autoGoodsCode();
void setAutoGoodsCode(bool on);
// Stores the setting for every workstation (T_SoftInfo) and takes it here too.
bool saveAutoGoodsCode(Database &db, bool on, QString *error);

// The code proposed for a new item: the stored next code (trimmed; FirstGoodsCode
// when none is stored), moved on past codes that items already have, compared
// trimmed and without case. Empty when the stored code has no counter to move on
// (the operator types a code) or when the database fails (*error set).
inline constexpr char16_t FirstGoodsCode[] = u"SP0001";
QString proposeGoodsCode(Database &db, const QString &stored, QString *error = nullptr);

// Whether another goods item already uses the code (compared as the database
// compares names, without case). exceptGoodsId skips the item being edited.
// False with *error set when the database fails.
bool goodsCodeTaken(Database &db, const QString &code, const QVariant &exceptGoodsId, bool *taken,
                    QString *error);

// What the editor writes to a goods row.
struct GoodsFields
{
    QString type;     // category code
    QString code;
    QString name;
    QString salePrice; // operator's text; must be a number
    QString inPrice;
    QString units;
    QString barCode;
    QString remark;
};

// How the editor, its operations and the import name a T_Goods column ("销售单价").
QString columnCaption(const QString &column);

// What an empty name or code is told ("商品编码不能为空!").
inline const QString RequiredRule = QStringLiteral("不能为空");

// The rules every writer of a goods item keeps (the editor, saveGoods, the import),
// in the order of the editor's checks: a name and a code, sale and purchase prices
// that are amounts (decimals Money holds) not below zero, texts that fit their
// columns. No fault: *sale and *in hold the prices.
fields::Fault checkGoods(const GoodsFields &f, Money *sale, Money *in);

// The goods row as stored now, by its key; false with *error when it is gone.
bool readGoods(Database &db, qint64 goodsId, GoodsFields *fields, QString *error);

// Adds (goodsId 0; *newId gets the key from RETURNING) or edits a goods row, all
// or nothing. An edit writes only the fields that differ from asRead (what the
// editor showed), and only while the row still holds those values there:
// otherwise "记录已被其他用户删除或修改" and nothing is written. A changed code is
// carried into the bill lines that name the old code in the same transaction.
// Codes are trimmed; fields that break checkGoods and a code another item holds
// (compared trimmed and without case) are refused.
bool saveGoods(Database &db, qint64 goodsId, const GoodsFields &f, const GoodsFields &asRead, qint64 *newId,
               QString *error);

// Deletes the goods items with these keys, each in a transaction of its own, so a
// failure on one leaves the others deleted. Returns the keys that could not be
// deleted; *firstError gets the database's text of the first failure.
QList<QVariant> deleteGoods(Database &db, const QList<QVariant> &goodsIds, QString *firstError = nullptr);

} // namespace goods
