/*
 * Keeps each card's balance, totals and number consistent across workstations by sending every
 * balance change through one guarded relative UPDATE of T_Card, followed by a journal entry. Each
 * public operation builds a Change (signed amount, SQL guard with its arguments, journal kind,
 * refusal callback) and passes it to apply. apply runs moveBalance, then either journals the new
 * balance or, when no row met the guard, reloads the card and lets the callback name the reason.
 * Count cards reuse the same Money column, at 10000 units per use. Operations that touch several
 * rows or read before writing take row locks through lockCard first.
 */
#include "CardAccount.h"

#include "MemberRules.h"
#include "data/Ledger.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace account {

namespace {

// Shared refusal texts: CardGone when no T_Card row has the UserID (load, lockCard, totals),
// CardUnusable when a card is in the lost state (money out, count use).
const QString CardGone = QStringLiteral("没有这个会员");
const QString CardUnusable = QStringLiteral("会员卡不可用");

// Only stored-value and upgrade cards hold money; discount and count cards fail this test, so
// refuseKind and the transfer target reject them.
bool isMoneyCard(const QString &kind) { return kind == members::KindStored || kind == members::KindUpgrade; }

// Uses are stored in the Money column scaled by 10000 units: uses(3) is 30000 units, and useCount
// and addUses divide the returned balance by 10000 to give whole uses back.
Money uses(qint64 n) { return Money::fromUnits(n * 10000); }

// Runs one guarded relative update of T_Card.Money. `change` is what the balance
// moves by (negative: taken off); `guard` is the extra condition the row must meet
// before the change. Gives the new balance and the card number of the row changed;
// *applied is false when no row met the guard.
OpResult moveBalance(Database &db, qint64 userId, const Money &change, const QString &guard, const SqlArgs &guardArgs,
                     bool *applied, Money *balance, QString *cardCode)
{
    // The arguments follow the placeholder order of the statement: the change, the UserID, then
    // the guard's own placeholders. A guard string and its args must therefore list their
    // placeholders in the same order.
    SqlArgs args{db.money(change), userId};
    args += guardArgs;
    QVariantList row;
    QString e;
    // COALESCE lets a NULL balance count as 0, so the first change of a new card still adds.
    // RETURNING gives a row only when the WHERE and the guard matched, which tells a refused
    // change apart from a failed query.
    if (!db.fetchRow(u"UPDATE T_Card SET Money = "_s + db.roundMoney(u"COALESCE(Money, 0) + ?"_s)
                         + u" WHERE UserID = ?"_s + (guard.isEmpty() ? QString() : u" AND ("_s + guard + u')')
                         + u" RETURNING Money, CardCode"_s,
                     args, &row, &e))
        return ops::dbFailure(e);
    *applied = !row.isEmpty();
    if (*applied) {
        *balance = Money::fromVariant(row.value(0));
        *cardCode = row.value(1).toString();
    }
    return OpResult::done();
}

// Builds one ledger entry with the signed change and the balance after it, and puts the operator
// name into its userName; a failed write becomes a database failure, so the surrounding
// transaction rolls back.
OpResult journal(Database &db, qint64 userId, const QString &cardCode, const QString &kind, const Money &change,
                 const Money &balance, const QString &billCode, const QString &operatorName)
{
    ledger::Entry e;
    e.cardCode = cardCode;
    e.userId = userId;
    e.kind = kind;
    e.change = change;
    e.balance = balance;
    e.billCode = billCode;
    e.userName = operatorName;
    QString err;
    if (!ledger::record(db, e, &err))
        return ops::dbFailure(err);
    return OpResult::done();
}

// One balance change with its journal row, in the caller's transaction or its own.
// `refusal` explains a row that did not meet the guard (read after the fact, so
// the message names the real reason: no member, wrong kind, unusable, too little).
struct Change
{
    qint64 userId;
    Money amount; // signed change of Money
    // SQL condition added to WHERE UserID = ? in parentheses; an empty guard adds nothing.
    QString guard;
    SqlArgs guardArgs;
    QString kind;
    QString billCode;
    QString operatorName;
    // Called only after the guarded update changed no row, with the card as reloaded. A failure
    // names the reason. Done means the card now meets every condition, and apply reports that as a
    // change by another user.
    std::function<OpResult(const Card &)> refusal;
};

// Update, reload and journal all run inside one inTransaction, so a failed journal write also
// undoes the balance change. Example: charging 50 to a card holding 30 changes no row; load finds
// the card, and the refusal returns NotEnoughMoney.
OpResult apply(Database &db, const Change &c, Money *newBalance)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        bool applied = false;
        Money balance;
        QString cardCode;
        if (OpResult r = moveBalance(db, c.userId, c.amount, c.guard, c.guardArgs, &applied, &balance, &cardCode); !r)
            return r;
        // No row changed: either the member is gone (load then fails with CardGone) or the guard
        // was not met.
        if (!applied) {
            Card card;
            if (OpResult r = load(db, c.userId, &card); !r)
                return r;
            OpResult why = c.refusal(card);
            return why.ok ? OpResult::fail(u"记录已被其他用户删除或修改"_s) : why;
        }
        if (newBalance)
            *newBalance = balance;
        // The card number comes from RETURNING, so the journal records the number stored at the
        // moment of the change.
        return journal(db, c.userId, cardCode, c.kind, c.amount, balance, c.billCode, c.operatorName);
    });
}

// Conditions every guard starts from: the card's kind, and for money leaving the
// card, that it is usable.
QString kindGuard(bool moneyCard) { return moneyCard ? u"NewCard IN (?, ?)"_s : u"NewCard = ?"_s; }
// Placeholder values that match kindGuard: the two money kinds, or only the count kind.
SqlArgs kindArgs(bool moneyCard)
{
    return moneyCard ? SqlArgs{members::KindStored, members::KindUpgrade} : SqlArgs{members::KindCount};
}

// Refusal callbacks call this first, so a wrong kind is reported before state or balance; done
// means the kind is right and the caller checks the next reason.
OpResult refuseKind(const Card &card, bool moneyCard)
{
    if (moneyCard && !isMoneyCard(card.kind))
        return OpResult::fail(card.kind + u"不能从卡中收付金额"_s);
    if (!moneyCard && card.kind != members::KindCount)
        return OpResult::fail(card.kind + u"没有计次次数"_s);
    return OpResult::done();
}

// Money leaving a usable stored-value or upgrade card that covers it (a bill, a transfer out).
Change moneyOut(Database &db, qint64 userId, const Money &amount, const QString &kind, const QString &billCode,
                const QString &operatorName)
{
    // Arguments in guard order: the two money kinds, the lost state the card must not be in, then
    // the amount the balance must reach. COALESCE(state, '') lets a NULL state count as usable.
    // Example: a balance of 80 and an amount of 100 match no row, and the refusal ends at
    // NotEnoughMoney.
    SqlArgs args = kindArgs(true);
    args << members::StateLost << db.money(amount);
    return {userId, -amount, kindGuard(true) + u" AND COALESCE(state, '') <> ? AND COALESCE(Money, 0) >= ?"_s, args,
            kind, billCode, operatorName, [](const Card &card) -> OpResult {
                if (OpResult r = refuseKind(card, true); !r)
                    return r;
                if (card.state == members::StateLost)
                    return OpResult::fail(CardUnusable);
                return OpResult::fail(NotEnoughMoney);
            }};
}

} // namespace

// Reads the card row without locking it; callers that need what they read to stay true call
// lockCard first.
OpResult load(Database &db, qint64 userId, Card *card)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"SELECT UserID, CardCode, NewCard, state, Money, CashMoney, Cent FROM T_Card WHERE UserID = ?"_s,
                     SqlArgs{userId}, &row, &e))
        return ops::dbFailure(e);
    if (row.isEmpty())
        return OpResult::fail(CardGone);
    card->userId = row.at(0).toLongLong();
    card->cardCode = row.at(1).toString();
    card->kind = row.at(2).toString();
    card->state = row.at(3).toString();
    card->balance = Money::fromVariant(row.at(4));
    card->consumption = Money::fromVariant(row.at(5));
    card->points = row.at(6).toDouble();
    return OpResult::done();
}

// An update that sets the key to itself takes the row lock until the transaction ends. RETURNING
// tells a missing member (CardGone) apart from an existing one.
OpResult lockCard(Database &db, qint64 userId)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"UPDATE T_Card SET UserID = UserID WHERE UserID = ? RETURNING UserID"_s, SqlArgs{userId}, &row, &e))
        return ops::dbFailure(e);
    if (row.isEmpty())
        return OpResult::fail(CardGone);
    return OpResult::done();
}

// The guard needs one of the three balance kinds and a balance still at 0, so opening the same
// card twice is refused with 会员卡已经开户. The journal row gets an empty bill number.
OpResult open(Database &db, qint64 userId, const Money &opening, const QString &operatorName)
{
    Change c{userId, opening, u"NewCard IN (?, ?, ?) AND COALESCE(Money, 0) = 0"_s,
             SqlArgs{members::KindStored, members::KindUpgrade, members::KindCount}, ledger::Opening, {}, operatorName,
             [](const Card &card) -> OpResult {
                 if (!members::kindHasBalance(card.kind))
                     return OpResult::fail(card.kind + u"没有卡内余额"_s);
                 return OpResult::fail(u"会员卡已经开户"_s);
             }};
    return apply(db, c, nullptr);
}

// Only a negative amount is refused here. A zero amount meets the guard whenever the balance is
// not negative, and it journals a Bill entry with no change.
OpResult charge(Database &db, qint64 userId, const Money &amount, const QString &billCode,
                const QString &operatorName, Money *newBalance)
{
    if (amount.isNegative())
        return OpResult::fail(u"扣款金额不能为负数"_s);
    return apply(db, moneyOut(db, userId, amount, ledger::Bill, billCode, operatorName), newBalance);
}

// A positive amount needs only the kind guard; a negative one adds a floor. Example: reversing 30
// on a balance of 20 needs Money >= 30, matches no row and gets 冲减后卡中余额不能小于0. The sign picks the
// journal kind, Reversal or Renewal, and zero counts as Renewal.
OpResult topUp(Database &db, qint64 userId, const Money &amount, const QString &operatorName, const QString &billCode,
               Money *newBalance)
{
    SqlArgs args = kindArgs(true);
    QString guard = kindGuard(true);
    if (amount.isNegative()) {
        guard += u" AND COALESCE(Money, 0) >= ?"_s;
        args << db.money(-amount);
    }
    const QString kind = amount.isNegative() ? ledger::Reversal : ledger::Renewal;
    Change c{userId, amount, guard, args, kind, billCode, operatorName, [&](const Card &card) -> OpResult {
                 if (card.kind == members::KindDiscount)
                     return OpResult::fail(u"折扣卡不能续费！"_s);
                 if (OpResult r = refuseKind(card, true); !r)
                     return r;
                 return OpResult::fail(u"冲减后卡中余额不能小于0"_s);
             }};
    return apply(db, c, newBalance);
}

OpResult refund(Database &db, qint64 userId, const Money &amount, const QString &billCode,
                const QString &operatorName, Money *newBalance)
{
    if (amount.isNegative())
        return OpResult::fail(u"退回金额不能为负数"_s);
    // No state or balance condition here: a card in the lost state still takes back a deleted
    // bill's amount.
    Change c{userId, amount, kindGuard(true), kindArgs(true), ledger::BillDeleted, billCode, operatorName,
             [](const Card &card) { return refuseKind(card, true); }};
    return apply(db, c, newBalance);
}

OpResult transfer(Database &db, qint64 fromUserId, qint64 toUserId, const Money &amount, const QString &operatorName)
{
    if (fromUserId == toUserId)
        return OpResult::fail(u"两个卡号不能相同!"_s);
    if (amount.isNegative() || amount.isZero())
        return OpResult::fail(u"转出金额必须大于0"_s);
    return ops::inTransaction(db, [&]() -> OpResult {
        // Both rows are taken in key order first: transfers A→B and B→A at two
        // workstations would otherwise each hold one row and wait for the other.
        for (const qint64 id : {std::min(fromUserId, toUserId), std::max(fromUserId, toUserId)})
            if (OpResult r = lockCard(db, id); !r)
                return r;
        // The outgoing side uses the same money-out guard as a charge. When it is refused, that
        // refusal is returned and the credit to the target never runs.
        if (OpResult r = apply(db, moneyOut(db, fromUserId, amount, ledger::TransferOut, {}, operatorName), nullptr); !r)
            return r;
        // The target is checked only for its kind, not its state. Its refusal returns done for a
        // money card, so apply turns a missing match into the concurrent-change message.
        Change to{toUserId, amount, kindGuard(true), kindArgs(true), ledger::TransferIn, {}, operatorName,
                  [](const Card &card) -> OpResult {
                      if (!isMoneyCard(card.kind))
                          return OpResult::fail(u"不是同一类型的卡，不能转账!"_s);
                      return OpResult::done();
                  }};
        return apply(db, to, nullptr);
    });
}

OpResult useCount(Database &db, qint64 userId, qint64 n, const QString &billCode, const QString &operatorName,
                  qint64 *remaining)
{
    if (n <= 0)
        return OpResult::fail(u"消费次数必须大于0"_s);
    SqlArgs args = kindArgs(false);
    args << members::StateLost << db.money(uses(n));
    // Example: a card with 5 uses (50000 units) asked for 3 needs Money >= 30000, keeps 20000 and
    // reports 2 left. Asked for 6, it matches no row, and the refusal says NotEnoughUses with 5
    // left, or the zero message when the card is at or below 0.
    Change c{userId, -uses(n), kindGuard(false) + u" AND COALESCE(state, '') <> ? AND COALESCE(Money, 0) >= ?"_s, args,
             ledger::CountUse, billCode, operatorName, [](const Card &card) -> OpResult {
                 if (OpResult r = refuseKind(card, false); !r)
                     return r;
                 if (card.state == members::StateLost)
                     return OpResult::fail(CardUnusable);
                 if (card.balance.units() <= 0)
                     return OpResult::fail(u"对不起，尊敬的会员，您的计次卡已经不能消费了，请及时续费！"_s);
                 return OpResult::fail(NotEnoughUses + u"，卡中只剩 %1 次！"_s.arg(card.balance.units() / 10000));
             }};
    Money left;
    OpResult r = apply(db, c, &left);
    if (r && remaining)
        *remaining = left.units() / 10000;
    return r;
}

// n is used as given, with no state condition. Zero journals a Renewal with no change, and a
// negative n adds the floor, so the uses left never drop below 0.
OpResult addUses(Database &db, qint64 userId, qint64 n, const QString &operatorName, const QString &billCode,
                 qint64 *remaining)
{
    SqlArgs args = kindArgs(false);
    QString guard = kindGuard(false);
    if (n < 0) {
        guard += u" AND COALESCE(Money, 0) >= ?"_s;
        args << db.money(uses(-n));
    }
    Change c{userId, uses(n), guard, args, n < 0 ? ledger::Reversal : ledger::Renewal, billCode, operatorName,
             [](const Card &card) -> OpResult {
                 if (OpResult r = refuseKind(card, false); !r)
                     return r;
                 return OpResult::fail(u"冲减后剩余次数不能小于0"_s);
             }};
    Money left;
    OpResult r = apply(db, c, &left);
    if (r && remaining)
        *remaining = left.units() / 10000;
    return r;
}

// Only discount cards qualify; a balance already at 0 returns done and writes no journal row.
OpResult zeroForCashCheckout(Database &db, qint64 userId, const QString &billCode, const QString &operatorName)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        Card card;
        if (OpResult r = load(db, userId, &card); !r)
            return r;
        if (card.kind != members::KindDiscount)
            return OpResult::fail(card.kind + u"不能按现金结帐清零"_s);
        if (card.balance.isZero())
            return OpResult::done();
        // Relative to the balance just read, and only while it is still that balance.
        Change c{userId, -card.balance, u"COALESCE(Money, 0) = ?"_s, SqlArgs{db.money(card.balance)},
                 ledger::CashCheckout, billCode, operatorName,
                 [](const Card &) { return OpResult::fail(u"记录已被其他用户删除或修改"_s); }};
        return apply(db, c, nullptr);
    });
}

// The balance must still equal asRead before anything is taken off. The update then uses the same
// equality guard as the cash checkout and journals MemberDeleted, so the card's journal sums to 0.
OpResult closeForDeletion(Database &db, qint64 userId, const Money &asRead, const QString &operatorName)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        Card card;
        if (OpResult r = load(db, userId, &card); !r)
            return r;
        if (card.balance != asRead)
            return OpResult::fail(u"记录已被其他用户删除或修改"_s);
        if (card.balance.isZero())
            return OpResult::done();
        Change c{userId, -card.balance, u"COALESCE(Money, 0) = ?"_s, SqlArgs{db.money(card.balance)},
                 ledger::MemberDeleted, {}, operatorName,
                 [](const Card &) { return OpResult::fail(u"记录已被其他用户删除或修改"_s); }};
        return apply(db, c, nullptr);
    });
}

OpResult RecomputeMemberTotals(Database &db, qint64 userId)
{
    QString e;
    QVariantList row;
    // Take the member's row first, in a statement of its own. The sums below then
    // read after any other workstation's bill or exchange for this member has
    // committed: a PostgreSQL statement that waits for a row lock still sums with
    // the rows it saw when it started, and would drop the other's points.
    if (OpResult r = lockCard(db, userId); !r)
        return r;
    // CashMoney becomes the rounded sum of the member's T_CardCash bills. Cent becomes StartCent
    // plus the S_Cash points minus the S_DHRecord exchanged points, with NULL sums counting as 0.
    // Example: StartCent 100, bills earning 40 and exchanges of 30 give 110. All four placeholders
    // bind the same UserID.
    if (!db.fetchRow(u"UPDATE T_Card SET CashMoney = "_s
                      + db.roundMoney(u"(SELECT COALESCE(SUM(CashMoney), 0) FROM T_CardCash WHERE UserID = ?)"_s)
                      + u", Cent = COALESCE(StartCent, 0)"
                        u" + (SELECT COALESCE(SUM(Cent), 0) FROM S_Cash WHERE UserID = ?)"
                        u" - (SELECT COALESCE(SUM(DHCent), 0) FROM S_DHRecord WHERE UserID = ?)"
                        u" WHERE UserID = ? RETURNING UserID"_s,
                     SqlArgs{userId, userId, userId, userId}, &row, &e))
        return ops::dbFailure(e);
    if (row.isEmpty())
        return OpResult::fail(CardGone);
    return OpResult::done();
}

OpResult changeCardCode(Database &db, qint64 userId, const QString &newCardCode, const QString &operatorName)
{
    // Trimmed once here. The uniqueness test trims and lower-cases the stored numbers, so " ab1"
    // on another member blocks "AB1".
    const QString code = newCardCode.trimmed();
    if (code.isEmpty())
        return OpResult::fail(u"新会员卡号不能为空!"_s);
    return ops::inTransaction(db, [&]() -> OpResult {
        // The number is read under the row lock: two changes of one card at once
        // must each carry the rows from the number the other left.
        Card card;
        if (OpResult r = lockCard(db, userId); !r)
            return r;
        if (OpResult r = load(db, userId, &card); !r)
            return r;
        bool ok = false;
        QString e;
        const qint64 taken = db.scalar(u"SELECT COUNT(*) FROM T_Card WHERE lower(trim(CardCode)) = lower(?) AND UserID <> ?"_s,
                                       SqlArgs{code, userId}, &ok, &e)
                                 .toLongLong();
        if (!ok)
            return ops::dbFailure(e);
        if (taken > 0)
            return OpResult::fail(u"卡号"_s + code + u"已经存在，请您换一个新会员卡号："_s);
        // The old number is kept to find the rows tagged with it once the card row holds the new
        // one.
        const QString old = card.cardCode;
        if (!db.exec(u"UPDATE T_Card SET CardCode = ? WHERE UserID = ?"_s, SqlArgs{code, userId}, &e))
            return ops::dbFailure(e);
        // Rows of this member that carry the number; bill lines find their bills by number.
        const QStringList carried = {
            u"UPDATE T_CardCashDetail SET CardCode = ? WHERE CardCode = ? OR BillCode IN "
            u"(SELECT BillCode FROM T_CardCash WHERE UserID = ?)"_s,
            u"UPDATE T_CardCash SET CardCode = ? WHERE CardCode = ? OR UserID = ?"_s,
            u"UPDATE T_DHRecord SET CardCode = ? WHERE CardCode = ? OR UserID = ?"_s,
        };
        // Each statement binds the new number, the old number and the UserID. Rows match by the
        // old number or by belonging to this member (bill lines through the member's bill
        // numbers), so rows under the member's earlier numbers follow too.
        for (const QString &sql : carried)
            if (!db.exec(sql, SqlArgs{code, old, userId}, &e))
                return ops::dbFailure(e);
        // T_Money rows are matched only by the old number.
        if (!db.exec(u"UPDATE T_Money SET CardCode = ? WHERE CardCode = ?"_s, SqlArgs{code, old}, &e))
            return ops::dbFailure(e);
        // Cards without a balance get no journal row. The others get a CardChange entry with zero
        // change and the current balance, under the new number.
        if (!members::kindHasBalance(card.kind))
            return OpResult::done();
        return journal(db, userId, code, ledger::CardChange, Money(), card.balance, {}, operatorName);
    });
}

} // namespace account
