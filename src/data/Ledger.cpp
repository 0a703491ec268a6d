/*
 * Keeps the balance journal in T_CardLedger and checks it against the cards. record appends one
 * row per balance change. mismatches compares each live card's Money with the sum of its journal
 * rows, matched by UserID, then adds deleted members whose rows do not sum to zero.
 * closeJournalsOfDeletedMembers runs the same deleted-member check and writes one offsetting row
 * for each such member, so their sums become zero.
 */
#include "Ledger.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace ledger {

bool record(Database &db, const Entry &e, QString *error)
{
    // Values bind by position, so SqlArgs must follow the column list order. LogTime is taken from
    // the clock here, not from the Entry.
    return db.exec(u"INSERT INTO T_CardLedger (CardCode, UserID, Kind, Change, Balance, BillCode, UserName, LogTime) "
                   u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   SqlArgs{e.cardCode, e.userId, e.kind, db.money(e.change), db.money(e.balance), e.billCode,
                           e.userName, QDateTime::currentDateTime()},
                   error);
}

namespace {

// Journals whose member is gone, with the card number last written and the sum.
QList<Mismatch> deletedJournals(Database &db, QString *error)
{
    QList<Mismatch> out;
    QSqlQuery q;
    // The correlated subquery takes the CardCode of the member's highest-ID row, the last one
    // written. On a failed query the empty list comes back.
    if (!db.query(q, u"SELECT l.UserID, COALESCE(SUM(l.Change), 0), "
                     u"(SELECT k.CardCode FROM T_CardLedger k WHERE k.UserID = l.UserID ORDER BY k.ID DESC LIMIT 1) "
                     u"FROM T_CardLedger l WHERE NOT EXISTS (SELECT 1 FROM T_Card c WHERE c.UserID = l.UserID) "
                     u"GROUP BY l.UserID ORDER BY l.UserID"_s,
                  SqlParams{}, error))
        return out;
    while (q.next()) {
        // Compared as money in the program: a SQLite sum of decimals may leave a residue.
        const Money journal = Money::fromVariant(q.value(1));
        // A member whose rows already net to zero is not reported. The others get a default Money
        // balance and are marked deleted.
        if (!journal.isZero())
            out << Mismatch{q.value(0).toLongLong(), q.value(2).toString(), Money(), journal, true};
    }
    return out;
}

} // namespace

QList<Mismatch> mismatches(Database &db, QString *error)
{
    QList<Mismatch> out;
    QSqlQuery q;
    // Journal rows follow the member (UserID): a card change renames the card, not the member.
    if (!db.query(q, u"SELECT c.UserID, c.CardCode, c.Money, COALESCE(SUM(l.Change), 0) "
                     u"FROM T_Card c LEFT JOIN T_CardLedger l ON l.UserID = c.UserID "
                     u"GROUP BY c.UserID, c.CardCode, c.Money ORDER BY c.UserID"_s,
                  SqlParams{}, error))
        return out;
    while (q.next()) {
        const Money balance = Money::fromVariant(q.value(2));
        const Money journal = Money::fromVariant(q.value(3));
        if (balance != journal)
            out << Mismatch{q.value(0).toLongLong(), q.value(1).toString(), balance, journal};
    }
    // Ends this result before deletedJournals runs its own query on the same database.
    q.finish();
    QString e;
    out += deletedJournals(db, &e);
    // A failure of the deleted-member pass is reported, but the live-card mismatches found so far
    // are still returned.
    if (!e.isEmpty() && error)
        *error = e;
    return out;
}

bool closeJournalsOfDeletedMembers(Database &db, QString *error)
{
    QString e;
    const QList<Mismatch> open = deletedJournals(db, &e);
    // Nothing is written when the check itself failed.
    if (!e.isEmpty()) {
        if (error)
            *error = e;
        return false;
    }
    for (const Mismatch &m : open)
        if (!record(db, {m.cardCode, m.userId, MemberDeleted, -m.journal, Money(), {}, {}}, error))
            return false;
    return true;
}

} // namespace ledger
