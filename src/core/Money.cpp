#include "Money.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// 2^63 as a double: the first value past what an int64 holds. Every double below it
// in magnitude rounds to an int64 without overflow (the lowest, −2^63, is the
// invalid amount and is left out by the strict comparison).
constexpr double TwoTo63 = 9223372036854775808.0;

Money fromScaled(double tenThousandths)
{
    if (!std::isfinite(tenThousandths))
        return Money::invalid();
    const double r = std::round(tenThousandths); // half away from zero
    if (!(std::fabs(r) < TwoTo63))
        return Money::invalid();
    return Money::fromUnits(std::int64_t(r));
}

} // namespace

QString Money::rangeError() { return u"金额超出范围"_s; }

Money Money::fromDouble(double yuan) { return fromScaled(yuan * 10000.0); }

bool Money::tryFromDouble(double yuan, Money *out)
{
    const Money m = fromDouble(yuan);
    if (!m.isValid())
        return false;
    *out = m;
    return true;
}

bool Money::parse(const QString &text, Money *out)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return false;
    bool neg = false;
    int i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        i = 1;
    }
    // Whole yuan and the first four decimals go straight into ten-thousandths, each
    // step checked: a number beyond the range is refused, never wrapped.
    std::int64_t v = 0;
    bool overflow = false;
    const auto push = [&](int digit) {
        overflow = overflow || __builtin_mul_overflow(v, std::int64_t(10), &v)
                   || __builtin_add_overflow(v, std::int64_t(digit), &v);
    };
    int digits = 0;
    std::int64_t wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++digits, ++wholeDigits)
        push(t[i].digitValue());
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; i < t.size() && t[i].isDigit(); ++i, ++digits) {
            if (fracDigits < 4)
                push(t[i].digitValue());
            else if (fracDigits == 4)
                roundUp = t[i].digitValue() >= 5;
            ++fracDigits;
        }
    }
    if (i != t.size() || digits == 0)
        return false;
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        push(0);
    if (roundUp)
        overflow = overflow || __builtin_add_overflow(v, std::int64_t(1), &v);
    if (overflow)
        return false;
    *out = fromUnits(neg ? -v : v);
    return true;
}

Money Money::fromString(const QString &text, bool *ok)
{
    Money m;
    const bool good = parse(text, &m);
    if (ok)
        *ok = good;
    return m;
}

Money Money::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        std::int64_t units = 0;
        if (__builtin_mul_overflow(v.toLongLong(), std::int64_t(10000), &units))
            return invalid();
        return fromUnits(units);
    }
    case QMetaType::ULongLong: {
        const qulonglong n = v.toULongLong();
        std::int64_t units = 0;
        if (n > qulonglong(std::numeric_limits<std::int64_t>::max())
            || __builtin_mul_overflow(std::int64_t(n), std::int64_t(10000), &units))
            return invalid();
        return fromUnits(units);
    }
    default: {
        Money m;
        if (parse(v.toString(), &m))
            return m;
        // Exponent forms such as "1e-05" from a float column, and decimals too long
        // for Money (a numeric past its range): those become the invalid amount.
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? fromDouble(d) : Money();
    }
    }
}

double Money::toDouble() const
{
    return isValid() ? double(m_v) / 10000.0 : std::numeric_limits<double>::quiet_NaN();
}

QString Money::toString(int decimals) const
{
    if (!isValid())
        return rangeError();
    decimals = std::clamp(decimals, 0, 4);
    static constexpr std::int64_t pow10[] = {10000, 1000, 100, 10, 1};
    const std::int64_t step = pow10[decimals];
    const std::int64_t a = m_v < 0 ? -m_v : m_v;
    // Half away from zero, without adding to a that may be near the top of the range.
    const std::int64_t steps = a / step + (step > 1 && a % step >= step / 2 ? 1 : 0);
    const std::int64_t scale = 10000 / step;
    QString s = QString::number(steps / scale);
    if (decimals > 0)
        s += u'.' + QString::number(steps % scale).rightJustified(decimals, u'0');
    if (m_v < 0 && steps != 0)
        s.prepend(u'-');
    return s;
}

QString Money::toPlainString() const
{
    QString s = toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

Money Money::operator+(Money o) const
{
    std::int64_t r = 0;
    if (!isValid() || !o.isValid() || __builtin_add_overflow(m_v, o.m_v, &r))
        return invalid();
    return fromUnits(r);
}

Money Money::operator-(Money o) const
{
    std::int64_t r = 0;
    if (!isValid() || !o.isValid() || __builtin_sub_overflow(m_v, o.m_v, &r))
        return invalid();
    return fromUnits(r);
}

Money Money::times(double factor) const
{
    if (!isValid())
        return invalid();
    // A double holds amounts exactly up to 2^53 ten-thousandths (about 900 billion
    // yuan); one line at full price keeps every amount Money holds as it is.
    if (factor == 1.0)
        return *this;
    return fromScaled(double(m_v) * factor);
}
