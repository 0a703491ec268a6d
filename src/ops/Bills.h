#pragma once
#include "OpResult.h"
#include "core/BillRules.h"
#include "core/Money.h"
#include "data/Database.h"

#include <QDate>
#include <QList>
#include <QString>

// Consumption bills: store a checkout of a money card (discount, stored-value and
// upgrade cards) or a use of a count card, change a bill's header, delete a bill. Each runs in one
// transaction (the caller's when one is open) and moves money only through the
// card account, so a failure leaves nothing behind and two workstations never
// overwrite each other's balance.
namespace ops {

// The number the next bill of a day would get ("XF-2024-03-05-0007"), to show in a
// bill window. Only a proposal: the bill is stored under the number the day's counter
// gives when it is stored (another workstation may store one first).
OpResult NextBillCode(Database &db, const QDate &day, QString *code);

// A checkout as the bill and checkout windows collected it.
struct BillDraft
{
    qint64 userId = 0;
    QString billCode;          // the number shown (a proposal: StoredBill says what was stored)
    QDate cashDate;
    QString ratioText;         // money per point, a number greater than 0
    QString recorder;          // F_User
    QString remark;
    QList<bills::BillLine> lines;
    Money cashRest;            // discount cards: total − amount paid (0 when nothing was typed)
    QString operatorName;      // written on the balance journal
};

struct StoredBill
{
    QString billCode;                    // the number the bill was stored under
    Money total;
    Money balance;                       // the card's balance after the bill (money cards)
    QList<bills::UpgradeStep> upgrades;  // levels an upgrade card passed, in order
};

// What the ratio check says.
inline const QString BadPointsRatio = QStringLiteral("消费积分比例必须是大于0的数字，请重新选择！");

// Stores header, lines with their amounts and points, the balance change and the
// member's totals; for an upgrade card also the levels passed. Stored-value and
// upgrade cards are charged by a guarded update: a balance that no longer covers
// the bill refuses the whole checkout ("卡中余额不足，请及时续费！").
OpResult StoreBill(Database &db, const BillDraft &draft, StoredBill *stored = nullptr);

// One use of a count card as its window collected it. It is numbered like money
// bills (same day counter) and stored as a header (CashMoney and Time = uses,
// Percent = points earned, Money = uses left after the bill, its 单后余额) with one
// line holding the points.
struct CountUse
{
    qint64 userId = 0;
    QString billCode;          // the number shown (a proposal: StoredCountUse says what was stored)
    qint64 uses = 0;           // a whole number greater than 0
    QString pointsText;        // points per use, a number greater than 0
    QString recorder;          // F_User
    QString remark;
    QString operatorName;      // written on the journal
};

struct StoredCountUse
{
    QString billCode;
    qint64 remaining = 0;      // uses left afterwards
    double points = 0;
};

// Takes the uses off the card by a guarded update (never more than are left:
// account::NotEnoughUses), stores header and line and recomputes the member's
// totals, all or nothing.
OpResult StoreCountUse(Database &db, const CountUse &use, StoredCountUse *stored = nullptr);

// A bill as a list showed it: its key and its number. Edit and delete act on the
// row with that key, and only while it still holds that number; a bill deleted
// meanwhile is refused with "记录已被其他用户删除或修改", never taken for another.
struct BillRef
{
    qint64 cashId = 0;
    QString billCode;
};

// A bill's header values.
struct BillHeader
{
    QString remark;
    QDate cashDate;
    double ratio = 0;          // money per point
    QString recorder;          // F_User
};

// Writes the header values that differ from what the window read, while the stored
// ones are still those (else "记录已被其他用户删除或修改"); a new remark goes on the
// lines too. A new points ratio gives every line the points of its amount at that
// ratio and the member's points follow, in the same transaction. Amounts stay.
struct BillEdit
{
    BillRef bill;
    BillHeader asRead;
    BillHeader now;
};
OpResult EditBill(Database &db, const BillEdit &edit);

// Deletes a bill with its lines, gives its amount back to a stored-value or
// upgrade card and recomputes the member's totals.
OpResult DeleteBill(Database &db, const BillRef &bill, const QString &operatorName);

} // namespace ops
