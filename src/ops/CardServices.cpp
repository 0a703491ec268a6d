/*
 * Checks a member's card password and runs the writes that require it: the loss report and the
 * card change. The local readCard fetches the stored password, and the state when asked, by
 * UserID. It refuses an unknown member. SetCardLoss and ChangeCard run their check and their
 * update in one transaction.
 */
#include "CardServices.h"

#include "CardAccount.h"
#include "MemberRules.h"
#include "Passwords.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ops {

namespace {

// password must point somewhere; state may be null when the caller needs only the password.
OpResult readCard(Database &db, qint64 userId, QString *password, QString *state)
{
    QSqlQuery q;
    QString e;
    if (!db.query(q, u"SELECT Password, state FROM T_Card WHERE UserID = ?"_s, SqlArgs{userId}, &e))
        return dbFailure(e);
    if (!q.next())
        return OpResult::fail(u"没有这个会员"_s);
    *password = q.value(0).toString();
    if (state)
        *state = q.value(1).toString();
    return OpResult::done();
}

} // namespace

OpResult CheckCardPassword(Database &db, qint64 userId, const QString &entered)
{
    QString stored;
    if (OpResult r = readCard(db, userId, &stored, nullptr); !r)
        return r;
    // The comparison is exact, with no trimming and no case folding.
    return entered == stored ? OpResult::done() : OpResult::fail(WrongCardPassword);
}

OpResult CheckMemberOrAdminPassword(Database &db, qint64 userId, const QString &entered)
{
    QString stored;
    if (OpResult r = readCard(db, userId, &stored, nullptr); !r)
        return r;
    if (entered == stored)
        return OpResult::done();
    QSqlQuery q;
    QString e;
    // Used only when the card password did not match. If several rows are named Admin, only the
    // lowest UserID is tried. With no Admin row, the result is the member-password refusal.
    if (!db.query(q, u"SELECT Password FROM Admin WHERE UserName = ? ORDER BY UserID"_s, SqlArgs{u"Admin"_s}, &e))
        return dbFailure(e);
    // The Admin password is stored hashed; compare through the password rules.
    if (q.next() && passwords::matches(entered, q.value(0).toString()))
        return OpResult::done();
    return OpResult::fail(WrongMemberPassword);
}

OpResult SetCardLoss(Database &db, qint64 userId, const QString &password, bool lost)
{
    return inTransaction(db, [&]() -> OpResult {
        if (OpResult r = CheckCardPassword(db, userId, password); !r)
            return r;
        QString e;
        // The current state is not read, so reporting a lost card again simply writes the same
        // state.
        if (!db.exec(u"UPDATE T_Card SET state = ? WHERE UserID = ?"_s,
                     SqlArgs{lost ? members::StateLost : members::StateUsable, userId}, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

OpResult ChangeCard(Database &db, const CardChange &c)
{
    return inTransaction(db, [&]() -> OpResult {
        QString stored;
        QString state;
        if (OpResult r = readCard(db, c.userId, &stored, &state); !r)
            return r;
        // A lost card is refused before the password is even compared.
        if (state == members::StateLost)
            return OpResult::fail(u"会员卡不可用，不能运行换卡操作！"_s);
        if (c.oldPassword != stored)
            return OpResult::fail(WrongCardPassword);
        // The number is checked again here, inside the change: another workstation
        // may have given it to a member since the window looked.
        if (OpResult r = account::changeCardCode(db, c.userId, c.newCardCode, c.operatorName); !r)
            return r;
        QString e;
        // The new password is stored trimmed, but oldPassword was compared as typed.
        if (!db.exec(u"UPDATE T_Card SET Password = ? WHERE UserID = ?"_s, SqlArgs{c.newPassword.trimmed(), c.userId},
                     &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

} // namespace ops
