#pragma once
#include "core/Money.h"
#include "data/Database.h"

#include <QString>
#include <QVariantMap>

// Member operations shared by the member windows and the card transactions. No
// widgets here: every function works on the database it is given, in one
// transaction (the caller's when one is open).
namespace members {

inline const QString KindDiscount = QStringLiteral("折扣卡");
inline const QString KindStored = QStringLiteral("储值卡");
inline const QString KindCount = QStringLiteral("计次卡");
inline const QString KindUpgrade = QStringLiteral("升级卡");
inline const QString StateUsable = QStringLiteral("可用");
inline const QString StateLost = QStringLiteral("不可用");

// The columns of T_Card that only the card account (ops/CardAccount.h) changes:
// balance or uses, points balance, cumulative consumption.
bool isAccountColumn(const QString &column);

// Every write of a member's name writes its search key too: T_Card.NameKey, the
// Pinyin initials of the name ("zsf" for 张三丰). Adds NameKey to columns that
// hold MemName; AddMember and UpdateMember call it.
void withNameKey(QVariantMap *columns);

// The four kinds in the order of the editor's kind box (and of its pages).
QStringList cardKinds();
// Kinds that carry a balance (money, or uses for a count card) and an opening amount.
bool kindHasBalance(const QString &kind);

// A count card's uses bought by an amount of money: the whole part of amount ÷ 10
// (100 → 10, 95 → 9, 0 → 0). False when the amount is not a number.
bool CountCardUses(const QString &amountText, qint64 *uses);

// What an amount buys on a count card: whole uses at 10 yuan a use, and the money
// left over that buys no use (95 → 9 uses, 5 left over; −95 → −9, −5).
struct CountCardPurchase
{
    qint64 uses = 0;
    Money leftOver;
};
CountCardPurchase countCardPurchase(const Money &amount);
// The question the operator answers before an amount that leaves money over is
// saved (it names the uses bought and what is left); empty when nothing is left.
QString countCardLeftOverQuestion(const Money &amount);

// LIKE pattern that finds the keyword anywhere, with %, _ and the escape
// character taken literally (to be used with ESCAPE '\').
QString containsPattern(const QString &keyword);

// Whether a card number is already held by a member (compared without case).
bool CardCodeTaken(Database &db, const QString &cardCode, bool *ok = nullptr);

// A new member as the editor collected it: T_Card columns and their values
// (CardCode, NewCard and, for kinds with a balance, Money included), and the
// opening payment for the top-up list.
struct NewMember
{
    QVariantMap columns;
    Money openingAmount;   // money paid (a count card's Money holds uses, not this)
    QString recorder;      // operator written on the top-up row
};

// Writes the member, its opening T_Money row (when the amount is not zero) and,
// through the card account, its opening balance (columns["Money"]) with its first
// journal row, all or nothing. Card number and name are trimmed; a number another
// member holds is refused. Gives the new UserID (from RETURNING).
bool AddMember(Database &db, const NewMember &m, qint64 *userId, QString *error = nullptr);

// The member's T_Card row as stored now, by lower-case column name; false with
// "记录已被其他用户删除或修改" when the member is gone.
bool readMember(Database &db, qint64 userId, QVariantMap *row, QString *error = nullptr);

// Saves the member editor's columns: only those that differ from asRead (the row
// as readMember gave it when the editor loaded) are written, and only while the
// row still holds the read values there; otherwise "记录已被其他用户删除或修改"
// and nothing is written (a balance changed meanwhile by a bill does not matter:
// the editor never writes it). Balance, points and totals columns are refused.
// Recomputes the totals when the initial points changed. All or nothing.
bool UpdateMember(Database &db, qint64 userId, const QVariantMap &asRead, const QVariantMap &columns,
                  QString *error = nullptr);

// Deletes a member with its bills, bill lines, exchange records and top-ups in
// one transaction, after taking the member's row as every operation on a member
// does, so a checkout, renewal or card change at another workstation either
// finishes first (and its rows go too) or finds the member gone. Rows are found by
// the member's key, and top-ups by the card number read under that lock, so nothing
// stays behind for a later holder of the number. What is left on the card leaves it
// with its journal row (account::closeForDeletion); `balanceAsRead` is the balance
// the operator confirmed, and a balance changed since refuses the delete. The
// balance journal keeps its rows: they are the audit trail.
bool DeleteMember(Database &db, qint64 userId, const Money &balanceAsRead, const QString &operatorName,
                  QString *error = nullptr);

// Sets a discount card's state ("可用"/"不可用"); false when no such member.
bool SetCardState(Database &db, qint64 userId, const QString &state, QString *error = nullptr);

} // namespace members
