/*
 * Adds money or uses to a member card, or takes them back, and moves money from one card to
 * another. RenewCard checks the amount and turns it into a signed amount. Inside one transaction
 * it locks and loads the card, then changes the balance or use count through the card account and
 * writes a T_Money row. TransferToCard finds the target card by its trimmed code, checks its kind
 * and that it is not the source card, then hands the move to account::transfer.
 */
#include "CardMoney.h"

#include "CardAccount.h"
#include "MemberRules.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ops {

OpResult RenewCard(Database &db, const Renewal &renewal, StoredRenewal *stored)
{
    // Zero and negative amounts are refused before any transaction opens. The message depends only
    // on whether a reversal was asked for.
    if (renewal.amount.isNegative() || renewal.amount.isZero())
        return OpResult::fail(renewal.reversal ? ReversalNotPositive : RenewalNotPositive);
    // Signed from here on: what the card and the top-up list move by.
    const Money amount = renewal.reversal ? -renewal.amount : renewal.amount;
    return inTransaction(db, [&]() -> OpResult {
        // The member's row is ours from here: the kind and state read are the ones the change meets.
        account::Card card;
        // The lock comes before the load, so the state and kind checked below cannot change before
        // the write.
        if (OpResult r = account::lockCard(db, renewal.userId); !r)
            return r;
        if (OpResult r = account::load(db, renewal.userId, &card); !r)
            return r;
        QString e;
        bool found = false;
        const QVariant memName =
            db.scalar(u"SELECT MemName FROM T_Card WHERE UserID = ?"_s, SqlArgs{renewal.userId}, &found, &e);
        // found is false both when no row matches and when the read fails. Either way the result
        // is dbFailure with e.
        if (!found)
            return dbFailure(e);
        const QString &kind = card.kind;
        if (card.state == members::StateLost)
            return OpResult::fail(RenewalLostCard);
        if (kind == members::KindDiscount)
            return OpResult::fail(RenewalDiscountCard);
        StoredRenewal out;
        out.kind = kind;
        if (kind == members::KindCount) {
            // The same rule as a new count card's opening uses.
            const members::CountCardPurchase bought = members::countCardPurchase(amount);
            // An amount that buys no whole use is refused before anything is written, for a
            // reversal too.
            if (bought.uses == 0)
                return OpResult::fail(CountAmountBuysNothing);
            out.usesBought = bought.uses;
            out.leftOver = bought.leftOver;
            if (OpResult r = account::addUses(db, renewal.userId, out.usesBought, renewal.operatorName, {}, &out.remaining);
                !r)
                return r;
        } else if (OpResult r = account::topUp(db, renewal.userId, amount, renewal.operatorName, {}, &out.balance); !r) {
            return r;
        }
        QVariantList id;
        // xfmoney takes the signed amount, so a reversal's row is stored below 0.
        if (!db.fetchRow(u"INSERT INTO T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
                         u"VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID"_s,
                         SqlArgs{card.cardCode, memName, QDate::currentDate(), db.money(amount),
                                 renewal.operatorName, kind, QDateTime::currentDateTime()},
                         &id, &e))
            return dbFailure(e);
        out.moneyId = id.value(0).toLongLong();
        // The caller's struct is written only after every step succeeded. On any failure it is
        // left as it was.
        if (stored)
            *stored = out;
        return OpResult::done();
    });
}

OpResult TransferToCard(Database &db, const Transfer &t)
{
    const QString target = t.targetCardCode.trimmed();
    return inTransaction(db, [&]() -> OpResult {
        QSqlQuery q;
        QString e;
        // When more than one card matches the code, the lowest UserID is taken.
        if (!db.query(q, u"SELECT UserID, NewCard FROM T_Card WHERE CardCode = ? ORDER BY UserID"_s, SqlArgs{target}, &e))
            return dbFailure(e);
        // A code that finds no card gives the same refusal as a card of the wrong kind.
        if (!q.next())
            return OpResult::fail(TransferKindRefused);
        const qint64 toUserId = q.value(0).toLongLong();
        const QString kind = q.value(1).toString();
        // The result is released before account::transfer runs its own statements on the same
        // connection.
        q.finish();
        if (kind != members::KindStored && kind != members::KindUpgrade)
            return OpResult::fail(TransferKindRefused);
        if (toUserId == t.fromUserId)
            return OpResult::fail(TransferSameCard);
        // The amount and the source balance are not checked here. Both are left to
        // account::transfer.
        return account::transfer(db, t.fromUserId, toUserId, t.amount, t.operatorName);
    });
}

} // namespace ops
