/*
 * Rules for bills that use no database. They make day-based bill codes and read their sequence
 * numbers back, and compute line amounts and points. They split a discount-card payment, find
 * step-wise card upgrades from cumulative spending, and write amounts in Chinese capital numerals.
 * Amounts go through Money's fixed units.
 */
#include "BillRules.h"

#include "Format.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace bills {

QString BillCodePrefix(const QDate &day) { return u"XF-"_s + day.toString(u"yyyy-MM-dd"_s); }

qint64 BillSequence(const QString &prefix, const QString &code)
{
    const QString c = code.trimmed();
    // Matching ignores case and surrounding spaces; e.g. prefix P and code " p-0012 " give 12,
    // while P-12 with another prefix gives -1.
    if (!c.startsWith(prefix + u'-', Qt::CaseInsensitive))
        return -1;
    const QStringView seq = QStringView(c).mid(prefix.size() + 1);
    // At most 15 digits, so the value always fits in qint64; signs, spaces or any other character
    // give -1.
    if (seq.isEmpty() || seq.size() > 15)
        return -1;
    for (const QChar ch : seq)
        if (ch < u'0' || ch > u'9')
            return -1;
    return seq.toLongLong();
}

qint64 HighestBillSequence(const QString &prefix, const QStringList &codes)
{
    // The highest number, not the last code in text order: -10000 sorts before -9999.
    qint64 highest = 0;
    for (const QString &code : codes)
        highest = std::max(highest, BillSequence(prefix, code));
    return highest;
}

QString BillCode(const QString &prefix, qint64 sequence)
{
    // Padded to at least four digits: 12 gives P-0012, while 12345 stays P-12345.
    return prefix + u'-' + QString::number(sequence).rightJustified(4, u'0');
}

QString NextBillCode(const QString &prefix, const QStringList &codesOfDay)
{
    return BillCode(prefix, HighestBillSequence(prefix, codesOfDay) + 1);
}

// Number and discount are multiplied first, so Money::times is the only step applied to the price.
Money LineAmount(Money price, double number, double discount) { return price.times(number * discount); }

// Accepts factors in (0, 1]; NaN, infinities, zero, negatives and anything above 1 are refused.
bool IsDiscount(double factor) { return std::isfinite(factor) && factor > 0 && factor <= 1; }

Money LineAmount(const BillLine &line) { return LineAmount(line.price, line.number, line.discount); }

QList<LineResult> ApplyLineAmounts(const QList<BillLine> &lines, double ratio)
{
    QList<LineResult> out;
    out.reserve(lines.size());
    for (const BillLine &l : lines) {
        const Money amount = LineAmount(l);
        out << LineResult{amount, LinePoints(amount, ratio)};
    }
    return out;
}

// A ratio of zero or below earns no points; e.g. 25.00 at ratio 10 gives 2.5 points, unrounded.
double LinePoints(const Money &amount, double ratio) { return ratio > 0 ? amount.toDouble() / ratio : 0.0; }

Money BillTotal(const QList<BillLine> &lines)
{
    Money total;
    for (const BillLine &l : lines)
        total += LineAmount(l);
    return total;
}

bool ParsePointsRatio(const QString &text, double *ratio)
{
    double v = 0;
    // Needs a finite number above zero; on refusal *ratio is left unchanged.
    if (!fmt::parseNumber(text.trimmed(), &v) || !std::isfinite(v) || v <= 0)
        return false;
    *ratio = v;
    return true;
}

CashPayment DiscountCardPayment(Money total, Money rest)
{
    CashPayment p;
    p.rest = rest;
    // Example: total 100 and rest 30 give received 70 and shortfall 30; rest -20 gives received
    // 100 and change 20.
    if (rest > Money()) {
        // Paid less than the total: what came in, and what is still owed.
        p.received = total - rest;
        p.shortfall = rest;
    } else {
        p.received = total;
        p.change = -rest;
    }
    return p;
}

Money RefundBillToCard(Money balance, Money billAmount) { return balance + billAmount; }

QList<UpgradeStep> UpgradeSteps(Money cumulative, double discount, QString level)
{
    struct Row { qint64 threshold; double discount; const char16_t *level; };
    // Thresholds ascend, so one call can climb several rows, each step starting from the discount
    // and level of the step before.
    static constexpr Row rows[] = {
        {1000, 0.9, u"★"}, {2000, 0.8, u"★★"}, {5000, 0.7, u"★★★"},
        {100000, 0.6, u"★★★★"}, {500000, 0.5, u"★★★★★"},
    };
    // Cumulative consumption to a whole yuan, exact halves to the even neighbour.
    const qint64 units = cumulative.units();
    qint64 whole = units / 10000;
    qint64 frac = units % 10000;
    // units are ten-thousandths of a yuan; a negative remainder borrows from whole, so -2.5
    // becomes whole -3 and frac 5000, which then rounds to -2.
    if (frac < 0) {
        frac += 10000;
        --whole;
    }
    // Example: 1500.5 rounds to 1500, 1501.5 to 1502, and 1500.5001 to 1501.
    if (frac > 5000 || (frac == 5000 && (whole % 2 != 0)))
        ++whole;

    // Discounts compared at four decimals, as they are stored.
    const auto at4 = [](double d) { return std::llround(d * 10000.0); };
    QList<UpgradeStep> steps;
    for (const Row &r : rows) {
        // A row is skipped when spending has not reached it or the card's discount is already
        // lower than the row's.
        if (whole < r.threshold || at4(discount) < at4(r.discount))
            continue;
        const QString stepLevel = QString::fromUtf16(r.level);
        // A row whose discount or level the card already has adds no step; otherwise its discount
        // and level become the base for the higher rows.
        if (at4(discount) != at4(r.discount) && level != stepLevel) {
            const QString d = fmt::general(r.discount);
            steps << UpgradeStep{stepLevel, r.discount,
                                 u"升级卡已经升级到["_s + stepLevel + u"]，您可以享受打["_s + d + u"]折的优惠！"_s};
            discount = r.discount;
            level = stepLevel;
        }
    }
    return steps;
}

QString AmountInCapitals(Money amount)
{
    if (!amount.isValid())
        return Money::rangeError();
    if (amount.isNegative())
        return u"-"_s + AmountInCapitals(-amount);
    const QString s = amount.toString(2);
    // Units exist up to 仟亿 (k = 11): larger amounts are given in digits.
    if (amount.units() >= qint64(1000000000000) * 10000)
        return s;
    static const QString digits = u"零壹贰叁肆伍陆柒捌玖"_s;
    static const QString units = u"分角元拾佰仟万拾佰仟亿十佰仟"_s; // k = −2 … 11
    QString out;
    int k = -2;
    // Walks the two-decimal string from the right, so k is each digit's power of ten; e.g. 12.05
    // gives 壹拾贰元零角伍分, with zeros and their units written out.
    for (int i = int(s.size()) - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == u'.')
            continue;
        out.prepend(units.at(k + 2));
        out.prepend(digits.at(c.digitValue()));
        ++k;
    }
    return out;
}

} // namespace bills
