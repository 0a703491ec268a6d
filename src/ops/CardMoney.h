#pragma once
#include "OpResult.h"
#include "core/Money.h"
#include "data/Database.h"

#include <QString>

// Money moved onto or between cards: renewals (top-ups of stored-value and upgrade
// cards, bought uses of count cards) and transfers between two money cards. Each
// runs in one transaction (the caller's when one is open) and changes balances only
// through the card account, so the journal row comes with every change.
namespace ops {

// What the renewal says of a lost or a discount card.
inline const QString RenewalLostCard = QStringLiteral("会员卡不可用，因此不能续费！");
inline const QString RenewalDiscountCard = QStringLiteral("折扣卡不能续费！");

// What a renewal says of an amount that is not above 0.
inline const QString RenewalNotPositive = QStringLiteral("实交金额必须大于0!");
inline const QString ReversalNotPositive = QStringLiteral("冲减金额必须大于0!");
// A count card's renewal of less than one use (10 yuan).
inline const QString CountAmountBuysNothing = QStringLiteral("计次卡每10元1次，金额不足10元不能折算成次数!");

struct Renewal
{
    qint64 userId = 0;
    Money amount;          // paid, greater than 0 (with reversal: the amount taken back)
    QString operatorName;  // T_Money.UserName and the journal
    // A reversal (冲减) takes the amount (or the uses it buys) back off the card:
    // it is never a negative top-up, always asked for as what it is.
    bool reversal = false;
};

struct StoredRenewal
{
    qint64 moneyId = 0;    // the T_Money row written (xfmoney below 0 for a reversal)
    QString kind;          // the card's kind
    Money balance;         // money cards: the balance afterwards
    qint64 usesBought = 0; // count cards: uses added (below 0 for a reversal)
    Money leftOver;        // count cards: the money that bought no use
    qint64 remaining = 0;  // count cards: uses left afterwards
};

// Writes the renewal row and adds the amount to a stored-value or upgrade card, or
// the uses it buys to a count card (members::countCardPurchase). A reversal writes
// the row with the amount below 0, takes the amount (or uses) off, never below 0,
// and is journaled as "冲减".
OpResult RenewCard(Database &db, const Renewal &renewal, StoredRenewal *stored = nullptr);

// What the transfer says when the target is no money card (or no card at all).
inline const QString TransferKindRefused = QStringLiteral("不是同一类型的卡，不能转账!");
inline const QString TransferSameCard = QStringLiteral("两个卡号不能相同!");

struct Transfer
{
    qint64 fromUserId = 0;
    QString targetCardCode; // as typed: trimmed and compared without case
    Money amount;           // greater than 0 and covered by the source balance
    QString operatorName;
};

// Moves the amount from a usable stored-value or upgrade card to another card of
// those kinds; both balances change together or not at all.
OpResult TransferToCard(Database &db, const Transfer &transfer);

} // namespace ops
