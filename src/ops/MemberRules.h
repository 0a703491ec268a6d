#pragma once
#include "FieldRules.h"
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

// ---- the rules every writer of a member keeps ----

// What a card number or name left empty is told ("会员卡号不得为空").
inline const QString RequiredRule = QStringLiteral("不得为空");

// How the operations and the import name a T_Card column in their messages
// ("会员卡号"); the editor uses its own labels, which the operator may rename.
QString columnCaption(const QString &column);

// A member as the editor's boxes or a sheet's cells give it, as text.
struct MemberInput
{
    QString cardCode;
    QString name;
    QString kind;               // one of cardKinds()
    QString state;              // StateUsable or StateLost
    QString discount;           // empty: none (stored as NULL)
    QString startCent;          // initial points
    QString opening;            // opening amount; empty: none given
    bool openingIsUses = false; // a count card's uses as a sheet gives them (whole), not money paid
    QVariantMap texts;          // other text columns by name: they must fit their column
};

// What checkMember read from the texts.
struct MemberValues
{
    QVariant discount; // a double, or a null double when none was given
    double startCent = 0;
    Money opening;
};

// The first rule the input breaks, in the order of the editor's boxes: card number
// and name given, a known kind and state, initial points a number within range,
// the discount a factor above 0 and at most 1 (0.95, never 95), the opening amount
// an amount not below zero (whole uses for a count card's uses), texts that fit.
// No fault: *out holds the values read.
fields::Fault checkMember(const MemberInput &in, MemberValues *out);

// The same rules on the typed T_Card columns an operation is given (names without
// regard to case); only the columns present are checked, and a new member needs
// its card number and name. AddMember and UpdateMember refuse what breaks them.
fields::Fault checkColumns(const QVariantMap &columns, bool adding);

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
// member holds, and columns or an opening amount that break the member rules
// (checkColumns), are refused. Gives the new UserID (from RETURNING).
bool AddMember(Database &db, const NewMember &m, qint64 *userId, QString *error = nullptr);

// The member's T_Card row as stored now, by lower-case column name; false with
// "记录已被其他用户删除或修改" when the member is gone.
bool readMember(Database &db, qint64 userId, QVariantMap *row, QString *error = nullptr);

// Saves the member editor's columns: only those that differ from asRead (the row
// as readMember gave it when the editor loaded) are written, and only while the
// row still holds the read values there; otherwise "记录已被其他用户删除或修改"
// and nothing is written (a balance changed meanwhile by a bill does not matter:
// the editor never writes it). Balance, points and totals columns, and values that
// break the member rules (checkColumns), are refused.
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
