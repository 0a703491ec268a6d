#pragma once
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <limits>

// An exact amount of money in ten-thousandths of a yuan, the scale the database
// keeps. Balances are the shop's debt to its customers: never add them as doubles.
//
// What an int64 of ten-thousandths cannot hold (±922 337 203 685 477.5807 yuan) is
// never wrapped or cut into another amount. A value that is not a finite number or
// lies beyond that range, and any sum, difference or product that would overflow,
// gives the invalid amount: isValid() is false, every calculation with it stays
// invalid, toDouble() is NaN (which the database refuses to store) and it is shown
// as rangeError(). The checked forms (parse, tryFromDouble) say so in their result.
class Money
{
public:
    constexpr Money() = default;
    // Any count of ten-thousandths but the lowest int64, which stands for the invalid amount.
    static constexpr Money fromUnits(std::int64_t tenThousandths) { Money m; m.m_v = tenThousandths; return m; }
    static constexpr Money max() { return fromUnits(std::numeric_limits<std::int64_t>::max()); }
    static constexpr Money invalid() { return fromUnits(Invalid); }
    // What the operator is told when an amount is beyond what Money holds.
    static QString rangeError();

    // Rounded half away from zero to four places; invalid for NaN, ±inf and beyond max().
    static Money fromDouble(double yuan);
    // The same, with the refusal as the result: false (and *out left alone) when invalid.
    static bool tryFromDouble(double yuan, Money *out);
    // Accepts "12", "-3.5", " 1,234.5 ", "12.34567" (rounded half away from zero
    // to four places). Returns false (and leaves *out alone) on anything else,
    // and on an amount beyond max().
    static bool parse(const QString &text, Money *out);
    static Money fromString(const QString &text, bool *ok = nullptr);
    // A database value: numbers and decimal texts; invalid when the value is a
    // number beyond what Money holds, zero when it is no number at all.
    static Money fromVariant(const QVariant &v);

    bool isValid() const { return m_v != Invalid; }
    std::int64_t units() const { return m_v; }
    double toDouble() const;
    // Fixed decimals (0..4), rounded half away from zero: 1234.5 → "1234.50".
    QString toString(int decimals = 2) const;
    // Shortest form for storing and showing where the program shows bare numbers: "12.5", "0", "-3".
    QString toPlainString() const;
    bool isZero() const { return m_v == 0; }
    bool isNegative() const { return m_v < 0 && isValid(); }

    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator-() const { return isValid() ? fromUnits(-m_v) : invalid(); }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Multiplies by a factor (quantity, discount), rounding to the scale; invalid
    // when the factor is not finite or the product is beyond max().
    Money times(double factor) const;
    // The invalid amount sorts below every amount.
    auto operator<=>(const Money &) const = default;

private:
    static constexpr std::int64_t Invalid = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_v = 0;
};
