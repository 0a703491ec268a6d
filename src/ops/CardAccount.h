#pragma once
#include "OpResult.h"
#include "core/Money.h"
#include "data/Database.h"

#include <QString>

// The card account: the one place that changes a card's balance (T_Card.Money:
// yuan on stored-value and upgrade cards, remaining uses on count cards), its
// cumulative consumption (CashMoney) and its points balance (Cent).
//
// Every change is a guarded relative update, e.g.
//     UPDATE T_Card SET Money = Money - ? WHERE UserID = ? AND Money >= ? RETURNING Money
// so two workstations never overwrite each other's balance and a balance never
// goes below what the rule allows, plus its T_CardLedger row, both in one
// transaction: the caller's when one is open (the change then commits or rolls
// back with the caller's work), else one of its own.
//
// Every function returns an OpResult whose error is a Chinese text to show.
// Amounts are exact (Money); uses are whole numbers.
namespace account {

// What a refused charge says.
inline const QString NotEnoughMoney = QStringLiteral("卡中余额不足，请及时续费！");
// What a count-card use beyond the uses left starts with (the uses left follow).
inline const QString NotEnoughUses = QStringLiteral("次数不足");

// A member's card as stored now.
struct Card
{
    qint64 userId = 0;
    QString cardCode;
    QString kind;      // T_Card.NewCard
    QString state;     // "可用" / "不可用"
    Money balance;     // T_Card.Money (uses for a count card)
    Money consumption; // T_Card.CashMoney
    double points = 0; // T_Card.Cent
};
OpResult load(Database &db, qint64 userId, Card *card);

// Takes the member's row for the caller's transaction before anything else is
// read: operations on one member then follow one another, so what they read
// (balance, totals, levels, the card number) is what every earlier one stored.
OpResult lockCard(Database &db, qint64 userId);

// The opening balance of a new member (money or, for a count card, uses), with
// its "开户" journal row. Balance kinds only; the card's Money is 0 before.
OpResult open(Database &db, qint64 userId, const Money &opening, const QString &operatorName);

// Takes a bill's amount off a usable stored-value or upgrade card. Refused with
// NotEnoughMoney when the balance does not cover it; amount must not be negative.
OpResult charge(Database &db, qint64 userId, const Money &amount, const QString &billCode,
                const QString &operatorName, Money *newBalance = nullptr);

// Adds a renewal to a stored-value or upgrade card ("续费"). A negative amount is a
// reversal ("冲减" in the journal) that never takes the balance below 0.
OpResult topUp(Database &db, qint64 userId, const Money &amount, const QString &operatorName,
               const QString &billCode = {}, Money *newBalance = nullptr);

// Gives back the amount of a deleted bill to a stored-value or upgrade card.
OpResult refund(Database &db, qint64 userId, const Money &amount, const QString &billCode,
                const QString &operatorName, Money *newBalance = nullptr);

// Moves a positive amount from one usable stored-value or upgrade card to another
// of those kinds: two guarded updates, two journal rows, one transaction.
OpResult transfer(Database &db, qint64 fromUserId, qint64 toUserId, const Money &amount,
                  const QString &operatorName);

// Takes uses off a usable count card, never more than it has left: a card at zero
// or below is refused, one with too few uses says NotEnoughUses and how many are left.
OpResult useCount(Database &db, qint64 userId, qint64 uses, const QString &billCode,
                  const QString &operatorName, qint64 *remaining = nullptr);

// Adds bought uses to a count card ("续费"; negative: a reversal, "冲减", that never
// goes below 0).
OpResult addUses(Database &db, qint64 userId, qint64 uses, const QString &operatorName,
                 const QString &billCode = {}, qint64 *remaining = nullptr);

// A discount card's checkout sets its balance to 0 ("结帐清零"), journalled when it
// was not 0 already.
OpResult zeroForCashCheckout(Database &db, qint64 userId, const QString &billCode, const QString &operatorName);

// Takes what is left on a card off it before its member is deleted ("删除会员":
// money, or uses on a count card), so that the journal of the deleted card adds up
// to 0. Refused with "记录已被其他用户删除或修改" when the balance is no longer
// `asRead` (what the operator confirmed); a card at 0 writes nothing. The caller
// holds the member's row (lockCard).
OpResult closeForDeletion(Database &db, qint64 userId, const Money &asRead, const QString &operatorName);

// Cumulative consumption (sum of the member's bills) and points balance
// (StartCent + points of the bills − points exchanged), from the rows, in one
// statement. Every bill, exchange and initial-points change calls this.
OpResult RecomputeMemberTotals(Database &db, qint64 userId);

// Gives the member a new card number (trimmed; unused by any other member,
// compared without case) and carries it into the member's bills, bill lines,
// exchanges and top-ups. The journal follows the member (UserID), so its past
// rows keep the number they were written under; a "换卡" row with no change
// records the new number.
OpResult changeCardCode(Database &db, qint64 userId, const QString &newCardCode, const QString &operatorName);

} // namespace account
