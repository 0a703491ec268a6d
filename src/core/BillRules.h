#pragma once
#include "Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The arithmetic of consumption bills, with no database and no widgets: bill
// numbers, line amounts and points, cash payment, refunds, upgrade levels and
// amounts in Chinese financial capitals. The operations and windows build on it.
namespace bills {

// ---- bill numbers ----

// "XF-" + the day as yyyy-MM-dd: every bill number of that day starts with it.
QString BillCodePrefix(const QDate &day);
// The number that follows the day's stored numbers: the highest sequence + 1,
// written with at least four digits ("XF-2024-03-05-0010"); a day past 9999 bills
// goes on with more digits. Codes of another day, and codes whose sequence is not
// a whole number, are skipped. No code of the day gives sequence 0001.
QString NextBillCode(const QString &prefix, const QStringList &codesOfDay);
// The sequence of a code of that day, or -1 when the code has none.
qint64 BillSequence(const QString &prefix, const QString &code);
// The highest sequence among codes of that day (others skipped); 0 when there is none.
qint64 HighestBillSequence(const QString &prefix, const QStringList &codes);
// The code of a day's sequence: four digits at least ("XF-2024-03-05-0007").
QString BillCode(const QString &prefix, qint64 sequence);

// ---- lines ----

// A bill line as the checkout sees it.
struct BillLine
{
    QString goodsCode;
    QString goodsName;
    QString units;
    double number = 0;
    Money price;
    double discount = 1;
};

// price × number × discount, rounded to four decimals; the invalid amount (see
// Money) when the product is beyond what Money holds or a factor is not finite,
// so a bill with such a line can never be stored.
Money LineAmount(const BillLine &line);
Money LineAmount(Money price, double number, double discount);

struct LineResult
{
    Money amount; // the line's CashMoney
    double cent;  // the line's points: amount ÷ ratio, unrounded
};
// A line's points for its amount and a points ratio (money per point): unrounded.
double LinePoints(const Money &amount, double ratio);

// A discount as bills apply it: the factor paid, above 0 and at most 1 (0.95 for
// 95%, never 95). The member editor, the card levels and the import hold to it.
bool IsDiscount(double factor);

// Each line's amount and points for a points ratio (money per point), first to last.
QList<LineResult> ApplyLineAmounts(const QList<BillLine> &lines, double ratio);
// The bill total: the sum of the rounded line amounts (invalid when one is, or
// when the sum is beyond what Money holds).
Money BillTotal(const QList<BillLine> &lines);

// A points ratio as typed or chosen: a number greater than 0. False otherwise.
bool ParsePointsRatio(const QString &text, double *ratio);

// ---- payment ----

// A discount card's cash payment: what the bill records as received and still owed,
// and what the checkout shows. Change and shortfall are never negative; at most one
// of them is above 0.
struct CashPayment
{
    Money received;  // ssMoney: the total, or what was paid when that is less
    Money shortfall; // ykMoney: what is still owed
    Money change;    // what is given back
    Money rest;      // total − paid (negative when change is given)
};
// From `rest`, the total minus the amount paid (0: paid exactly).
CashPayment DiscountCardPayment(Money total, Money rest);

// A deleted bill's amount given back to a balance.
Money RefundBillToCard(Money balance, Money billAmount);

// ---- upgrade cards ----

struct UpgradeStep
{
    QString level;    // new CardLevel
    double discount;  // new Discount
    QString message;  // what the operator is told
};
// The levels passed by a member with this cumulative consumption, discount and
// level, in order; each step sees the values the step before it left.
QList<UpgradeStep> UpgradeSteps(Money cumulative, double discount, QString level);

// ---- printing ----

// The amount formatted "0.00" written digit by digit in financial capitals with
// their units: 1203.5 → 壹仟贰佰零拾叁元伍角零分. A negative amount gets "-" in
// front of the capitals of its magnitude. From 10^12 on there are no units: the
// amount is given in digits ("1000000000000.00"). The invalid amount is
// Money::rangeError().
QString AmountInCapitals(Money amount);

} // namespace bills
