#pragma once
#include "core/Money.h"
#include "data/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// What the statistics window and the shift handover read: the statements behind
// their lists (built here, so every date and card number is a bound value) and
// the totals they show. Nothing here writes, and nothing keeps rows between
// runs: each statement computes its answer, so two workstations asking at the
// same moment never see each other's figures.
namespace stats {

// A period of whole days from `from` to `to`. The four lists take every row dated
// from `from` up to and including the day after `to` (the whole last day, and rows
// dated at the midnight after it); the charts stop at the end of `to`.
struct Period
{
    QDate from;
    QDate to;
};

// A statement with its bound values, ready for DataSet::open.
struct Statement
{
    QString sql;
    SqlArgs args;
};

// One row per card number: money and points of its bills in the period, with
// the member's columns, smallest consumption first. A non-empty filter keeps card
// numbers containing it (trimmed; %, _ and \ taken literally).
Statement memberSummary(const Database &db, const Period &p, const QString &cardFilter);
// One row per bill, by card number.
Statement billDetails(const Database &db, const Period &p, const QString &cardFilter);
// One row per points exchange, by card number.
Statement exchangeDetails(const Database &db, const Period &p, const QString &cardFilter);
// One row per top-up, by card number; a non-empty filter keeps that card number only.
Statement renewals(const Database &db, const Period &p, const QString &cardNumber);

// Chart figures.
struct Amount
{
    QString label; // day as yyyy-MM-dd, or the card kind
    Money amount;
};
// Money only: a count card's bills are uses, counted apart in countUses.
struct ChartFigures
{
    QList<Amount> consumptionPerDay; // days with money bills, in date order
    QList<Amount> topUpsPerDay;      // days with top-ups (reversals taken off), in date order
    QList<Amount> consumptionPerKind; // money card kinds with bills, by kind
    Money countUses;                  // uses of count cards in the period (a number of uses, not yuan)
};
// Empty cardFilter: all cards; otherwise card numbers containing it.
bool chartFigures(Database &db, const Period &p, const QString &cardFilter, ChartFigures *out, QString *error);

// ---- shift handover ----

// A shift from its start to its end, both to the second. A bill or top-up belongs to
// it by the moment it was stored; a row stored before that moment was kept counts
// from its date's midnight.
struct Shift
{
    QDateTime start;
    QDateTime end;
};
// The shift's bills (reads their numbers first; a shift of more than `listLimit`
// bills is asked for by a subquery, the same rows found more slowly).
bool shiftBills(Database &db, const Shift &s, Statement *out, QString *error, int listLimit = 2000);
Statement shiftTopUps(const Database &db, const Shift &s);

struct ShiftTotals
{
    Money discountCards;    // 折扣卡 bills
    Money discountReceived; // what those bills actually received (ssMoney)
    Money discountOwed;     // what they still owe (ykMoney)
    Money storedCards;      // 储值卡 bills
    Money upgradeCards;     // 升级卡 bills
    Money countUses;        // uses taken off count cards (a number of uses, not yuan)
    // Money paid onto cards at the till: top-ups of every kind, reversals (冲减)
    // taken off. A balance brought in by an import is an opening of the card's
    // journal, not a top-up, and is in neither.
    Money renewals;
    Money reversals; // the reversals among them (0 or below)
    // Stored value held on stored-value and upgrade cards at the end of the shift,
    // summed from the balance journal (the shop's prepaid liability, openings included).
    Money outstanding;

    Money consumption() const { return discountCards + storedCards; }
    // Cash taken: what discount-card bills received (a debt is no cash) and the
    // money paid onto cards; stored-value consumption was paid by earlier top-ups.
    Money cash() const { return discountReceived + renewals; }
};
bool shiftTotals(Database &db, const Shift &s, ShiftTotals *out, QString *error);

} // namespace stats
