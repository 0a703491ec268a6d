#pragma once
#include "OpResult.h"
#include "data/Database.h"

#include <QString>

// Card services guarded by the card password: the password checks themselves, the
// loss report and its cancellation, and the card change. Each write runs in one
// transaction (the caller's when one is open).
namespace ops {

inline const QString WrongCardPassword = QStringLiteral("旧密码错误,请重新输入!");
inline const QString WrongMemberPassword = QStringLiteral("密码错误，请重新输入!");

// The entry equals the member's card password (exactly: case and blanks count).
OpResult CheckCardPassword(Database &db, qint64 userId, const QString &entered);
// The entry equals the card password or the password of the operator "Admin".
OpResult CheckMemberOrAdminPassword(Database &db, qint64 userId, const QString &entered);

// Reports the card lost (lost = true: state "不可用") or cancels the report
// ("可用"), after checking the card password.
OpResult SetCardLoss(Database &db, qint64 userId, const QString &password, bool lost);

// Gives the member a new card number and password: checks the old password, that
// the card is usable and that the number is free, then carries the number into
// every table that holds it. All or nothing.
struct CardChange
{
    qint64 userId = 0;
    QString oldPassword;
    QString newCardCode;
    QString newPassword;
    QString operatorName;
};
OpResult ChangeCard(Database &db, const CardChange &change);

} // namespace ops
