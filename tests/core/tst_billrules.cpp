/*
 * Table-driven checks of the bills functions. Each _data slot lists inputs and the expected
 * result, and the matching slot feeds them through one function and compares. Amounts travel as
 * text and become Money through Money::fromString, so every expected value is exact to the
 * ten-thousandth rather than a double. Each row builds its own inputs, so rows share no state.
 */
#include "core/BillRules.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace bills;

// The bill arithmetic, one table per rule.
class TestBillRules : public QObject
{
    Q_OBJECT
private slots:
    void nextBillCode_data();
    void nextBillCode();
    void lineAmounts_data();
    void lineAmounts();
    void hugeLinesAreNoAmount_data();
    void hugeLinesAreNoAmount();
    void pointsRatio_data();
    void pointsRatio();
    void discountCardPayment_data();
    void discountCardPayment();
    void refund_data();
    void refund();
    void upgradeSteps_data();
    void upgradeSteps();
    void amountInCapitals_data();
    void amountInCapitals();
};

void TestBillRules::nextBillCode_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    // The prefix for 5 March 2024, the date the test slot passes to BillCodePrefix.
    const QString p = u"XF-2024-03-05"_s;
    QTest::newRow("first of the day") << QStringList{} << p + u"-0001"_s;
    // The number after the prefix is raised by one and padded to at least four digits: 0009
    // becomes 0010.
    QTest::newRow("0009 → 0010") << QStringList{p + u"-0008"_s, p + u"-0009"_s} << p + u"-0010"_s;
    QTest::newRow("0999 → 1000") << QStringList{p + u"-0999"_s} << p + u"-1000"_s;
    QTest::newRow("gap kept") << QStringList{p + u"-0001"_s, p + u"-0007"_s} << p + u"-0008"_s;
    // Past 9999 the padding grows to five digits instead of wrapping.
    QTest::newRow("past 9999") << QStringList{p + u"-9999"_s} << p + u"-10000"_s;
    // -10000 sorts before -9999 as text: the highest number counts, not the last text.
    QTest::newRow("more digits") << QStringList{p + u"-10000"_s, p + u"-9999"_s} << p + u"-10001"_s;
    // Suffixes that are not all digits are ignored. The highest of the rest, 3, gives 0004.
    QTest::newRow("not a number skipped") << QStringList{p + u"-00A1"_s, p + u"-0003"_s, p + u"-x"_s}
                                          << p + u"-0004"_s;
    QTest::newRow("only odd codes") << QStringList{p + u"-ABCD"_s} << p + u"-0001"_s;
    QTest::newRow("other day ignored") << QStringList{u"XF-2024-03-04-0050"_s} << p + u"-0001"_s;
    // Blanks are trimmed and the prefix matches in any case, so 0041 gives 0042.
    QTest::newRow("lower case and blanks") << QStringList{u" xf-2024-03-05-0041 "_s} << p + u"-0042"_s;
}

void TestBillRules::nextBillCode()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    QCOMPARE(BillCodePrefix(QDate(2024, 3, 5)), u"XF-2024-03-05"_s);
    QCOMPARE(NextBillCode(BillCodePrefix(QDate(2024, 3, 5)), stored), expected);
}

void TestBillRules::lineAmounts_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("cent");
    QTest::newRow("plain") << 2.0 << u"44"_s << 1.0 << 1.0 << u"88"_s << 88.0;
    // The amount is number × price × discount, 3 × 10 × 0.85 = 25.5. The cent value is the amount
    // divided by the ratio, 25.5 / 10 = 2.55.
    QTest::newRow("discount") << 3.0 << u"10"_s << 0.85 << 10.0 << u"25.5"_s << 2.55;
    QTest::newRow("picked, no quantity yet") << 0.0 << u"12.5"_s << 0.9 << 1.0 << u"0"_s << 0.0;
    QTest::newRow("binary fractions exact") << 3.0 << u"0.1"_s << 1.0 << 1.0 << u"0.3"_s << 0.3;
    // 0.3333 × 0.5 = 0.16665, which rounds up to 0.1667. The cent value is taken from that rounded
    // amount.
    QTest::newRow("rounded to four places") << 1.0 << u"0.3333"_s << 0.5 << 1.0 << u"0.1667"_s << 0.1667;
    // Points are not rounded: 10 / 3 keeps every digit a double holds.
    QTest::newRow("points unrounded") << 1.0 << u"10"_s << 1.0 << 3.0 << u"10"_s << 10.0 / 3.0;
}

void TestBillRules::lineAmounts()
{
    QFETCH(double, number);
    QFETCH(QString, price);
    QFETCH(double, discount);
    QFETCH(double, ratio);
    QFETCH(QString, amount);
    QFETCH(double, cent);
    BillLine l;
    l.number = number;
    l.price = Money::fromString(price);
    l.discount = discount;
    // Two equal lines give two results in order, and the bill total must equal the sum of their
    // amounts.
    const QList<LineResult> r = ApplyLineAmounts({l, l}, ratio);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].amount.toPlainString(), amount);
    QCOMPARE(r[0].cent, cent);
    QCOMPARE(BillTotal({l, l}), r[0].amount + r[1].amount);
}

// A discount or price that no bill can hold (a discount of 1e308 read from a
// member, a price near the top of Money's range) gives the invalid amount: never a
// wrapped total, and never points that look like a number.
void TestBillRules::hugeLinesAreNoAmount_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("number");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("amount"); // empty: the invalid amount
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString largest = Money::max().toPlainString();
    // The discount alone is too large for any amount.
    QTest::newRow("discount 1e308") << u"10"_s << 1.0 << 1e308 << QString();
    QTest::newRow("discount inf") << u"10"_s << 1.0 << inf << QString();
    QTest::newRow("discount -inf") << u"10"_s << 1.0 << -inf << QString();
    QTest::newRow("discount NaN") << u"10"_s << 1.0 << nan << QString();
    QTest::newRow("number 1e308") << u"10"_s << 1e308 << 1.0 << QString();
    // Money::max() × 2 overflows, while × 1 is kept unchanged in the next row.
    QTest::newRow("largest price twice") << largest << 2.0 << 1.0 << QString();
    QTest::newRow("largest price once") << largest << 1.0 << 1.0 << largest;
    // The discount is a factor with no upper limit of its own: 10 × 95 = 950.
    QTest::newRow("discount 95 is arithmetic") << u"10"_s << 1.0 << 95.0 << u"950"_s;
}

void TestBillRules::hugeLinesAreNoAmount()
{
    QFETCH(QString, price);
    QFETCH(double, number);
    QFETCH(double, discount);
    QFETCH(QString, amount);
    BillLine l;
    l.price = Money::fromString(price);
    l.number = number;
    l.discount = discount;
    const QList<LineResult> r = ApplyLineAmounts({l}, 1.0);
    QCOMPARE(r[0].amount.isValid() ? r[0].amount.toPlainString() : QString(), amount);
    // An invalid amount gives NaN points, and a valid amount gives a number.
    QCOMPARE(std::isnan(r[0].cent), amount.isEmpty());
    // A total with such a line is no amount either, and neither is one that overflows.
    BillLine one;
    one.price = Money::fromString(u"0.0001"_s);
    one.number = 1;
    // Adding a 0.0001 line still fits, except when this line is already Money::max().
    QCOMPARE(BillTotal({l, one}).isValid(), !amount.isEmpty() && amount != Money::max().toPlainString());
    // The capitals of an invalid total print Money::rangeError(). Otherwise they match the
    // capitals of the expected amount.
    QCOMPARE(AmountInCapitals(BillTotal({l})), amount.isEmpty() ? Money::rangeError() : AmountInCapitals(Money::fromString(amount)));
}

void TestBillRules::pointsRatio_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("ratio");
    QTest::newRow("whole") << u"10"_s << true << 10.0;
    QTest::newRow("fraction, blanks") << u" 0.5 "_s << true << 0.5;
    // The ratio must be greater than zero, so 0 and -1 fail.
    QTest::newRow("zero") << u"0"_s << false << 0.0;
    QTest::newRow("negative") << u"-1"_s << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
    // Chinese numerals are not read as a number.
    QTest::newRow("text") << u"十"_s << false << 0.0;
}

void TestBillRules::pointsRatio()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, ratio);
    // A sentinel: on failure ParsePointsRatio must leave the output at -7.
    double got = -7;
    QCOMPARE(ParsePointsRatio(text, &got), ok);
    QCOMPARE(got, ok ? ratio : -7.0);
}

void TestBillRules::discountCardPayment_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("shortfall");
    QTest::addColumn<QString>("change");
    // rest is what remains unpaid, and it is negative when too much was given. Received is the
    // total less any positive rest, shortfall is the positive rest, and change is the negative
    // rest made positive.
    QTest::newRow("paid 100 for 88: change 12") << u"88"_s << u"-12"_s << u"88"_s << u"0"_s << u"12"_s;
    QTest::newRow("paid 200 for 190.08: change 9.92") << u"190.08"_s << u"-9.92"_s << u"190.08"_s << u"0"_s
                                                      << u"9.92"_s;
    // A total of 88 with a rest of 8 gives 80 received, a shortfall of 8 and no change.
    QTest::newRow("paid 80 for 88: owes 8") << u"88"_s << u"8"_s << u"80"_s << u"8"_s << u"0"_s;
    QTest::newRow("paid exactly") << u"88"_s << u"0"_s << u"88"_s << u"0"_s << u"0"_s;
    QTest::newRow("paid 0") << u"88"_s << u"88"_s << u"0"_s << u"88"_s << u"0"_s;
}

void TestBillRules::discountCardPayment()
{
    QFETCH(QString, total);
    QFETCH(QString, rest);
    QFETCH(QString, received);
    QFETCH(QString, shortfall);
    QFETCH(QString, change);
    const CashPayment p = DiscountCardPayment(Money::fromString(total), Money::fromString(rest));
    QCOMPARE(p.received.toPlainString(), received);
    QCOMPARE(p.shortfall.toPlainString(), shortfall);
    QCOMPARE(p.change.toPlainString(), change);
    QCOMPARE(p.rest.toPlainString(), rest);
}

void TestBillRules::refund_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    // The refund adds the bill back onto the balance: 12.5 + 87.5 = 100.
    QTest::newRow("stored value") << u"12.5"_s << u"87.5"_s << u"100"_s;
    QTest::newRow("emptied card") << u"0"_s << u"50"_s << u"50"_s;
    QTest::newRow("discount card grows") << u"0"_s << u"88"_s << u"88"_s;
    // Ten-thousandths add exactly, with no binary rounding.
    QTest::newRow("tenth-thousandths exact") << u"0.0001"_s << u"0.0002"_s << u"0.0003"_s;
}

void TestBillRules::refund()
{
    QFETCH(QString, balance);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(RefundBillToCard(Money::fromString(balance), Money::fromString(amount)).toPlainString(), expected);
}

void TestBillRules::upgradeSteps_data()
{
    QTest::addColumn<QString>("cumulative");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<QStringList>("messages");
    // Each message quotes the level and its discount: ★ at 0.9, ★★ at 0.8 and ★★★ at 0.7, with
    // ★★★★ at 0.6 and ★★★★★ at 0.5 below.
    const QString one = u"升级卡已经升级到[★]，您可以享受打[0.9]折的优惠！"_s;
    const QString two = u"升级卡已经升级到[★★]，您可以享受打[0.8]折的优惠！"_s;
    const QString three = u"升级卡已经升级到[★★★]，您可以享受打[0.7]折的优惠！"_s;
    // The cumulative amount is rounded to a whole number before it meets the ★ threshold of 1000,
    // so 999.4 becomes 999 and gives no step.
    QTest::newRow("999.4 no change") << u"999.4"_s << 1.0 << QString() << QStringList{} << QStringList{};
    QTest::newRow("999.5 rounds to 1000") << u"999.5"_s << 1.0 << QString() << QStringList{u"★"_s}
                                          << QStringList{one};
    // Halves round to even: 1000.5 becomes 1000, which still reaches ★, and 999.5 also becomes
    // 1000.
    QTest::newRow("1000.5 rounds to even 1000") << u"1000.5"_s << 1.0 << QString() << QStringList{u"★"_s}
                                                << QStringList{one};
    QTest::newRow("1999.5 rounds to 2000") << u"1999.5"_s << 1.0 << QString() << QStringList{u"★"_s, u"★★"_s}
                                           << QStringList{one, two};
    // One amount can pass several thresholds, and every level passed is returned in order.
    QTest::newRow("two steps at once") << u"2000"_s << 1.0 << QString() << QStringList{u"★"_s, u"★★"_s}
                                       << QStringList{one, two};
    // Levels already held are skipped, so from ★★ only ★★★ is new at 5000.
    QTest::newRow("already ★★ reaching 5000") << u"5000"_s << 0.8 << u"★★"_s << QStringList{u"★★★"_s}
                                              << QStringList{three};
    QTest::newRow("already at its level") << u"1500"_s << 0.9 << u"★"_s << QStringList{} << QStringList{};
    // At 3000 only ★ and ★★ are reached, and both give a worse discount than the card's 0.75, so
    // there is no step.
    QTest::newRow("better discount already") << u"3000"_s << 0.75 << QString() << QStringList{} << QStringList{};
    // At 10000 a ★★★ card gets nothing more, because the next threshold lies higher.
    QTest::newRow("100000, not 10000") << u"10000"_s << 0.7 << u"★★★"_s << QStringList{} << QStringList{};
    QTest::newRow("all five") << u"500000"_s << 1.0 << QString()
                              << QStringList{u"★"_s, u"★★"_s, u"★★★"_s, u"★★★★"_s, u"★★★★★"_s}
                              << QStringList{one, two, three,
                                             u"升级卡已经升级到[★★★★]，您可以享受打[0.6]折的优惠！"_s,
                                             u"升级卡已经升级到[★★★★★]，您可以享受打[0.5]折的优惠！"_s};
}

void TestBillRules::upgradeSteps()
{
    QFETCH(QString, cumulative);
    QFETCH(double, discount);
    QFETCH(QString, level);
    QFETCH(QStringList, levels);
    QFETCH(QStringList, messages);
    const QList<UpgradeStep> steps = UpgradeSteps(Money::fromString(cumulative), discount, level);
    QStringList gotLevels;
    QStringList gotMessages;
    for (const UpgradeStep &s : steps) {
        gotLevels << s.level;
        gotMessages << s.message;
    }
    QCOMPARE(gotLevels, levels);
    QCOMPARE(gotMessages, messages);
}

void TestBillRules::amountInCapitals_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    // Digit by digit with units: 1 thousand, 2 hundred, 0 ten, 3 yuan, 5 jiao, 0 fen. Zero places
    // are written out, not skipped.
    QTest::newRow("1203.5") << u"1203.5"_s << u"壹仟贰佰零拾叁元伍角零分"_s;
    QTest::newRow("0") << u"0"_s << u"零元零角零分"_s;
    QTest::newRow("1000000000") << u"1000000000"_s << u"壹十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;
    QTest::newRow("-25") << u"-25"_s << u"-贰拾伍元零角零分"_s;
    // Fen are rounded half up, so 0.005 gives one fen.
    QTest::newRow("cents rounded") << u"0.005"_s << u"零元零角壹分"_s;
    QTest::newRow("largest with units") << u"999999999999.99"_s
                                        << u"玖仟玖佰玖十玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
    // From 10^12 upwards, the capitals give way to plain digits with two decimals, sign included.
    QTest::newRow("10^12 in digits") << u"1000000000000"_s << u"1000000000000.00"_s;
    QTest::newRow("beyond in digits") << u"-123456789012345.6"_s << u"-123456789012345.60"_s;
}

void TestBillRules::amountInCapitals()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(AmountInCapitals(Money::fromString(amount)), expected);
}

QTEST_GUILESS_MAIN(TestBillRules)
#include "tst_billrules.moc"
