/*
 * Checks a field's text or value against one rule and returns a Fault naming the column and the
 * broken rule, or an empty Fault when the rule holds. Each text check runs a parser from fmt or
 * Money, then the matching ...Value check, so a parsed value and a value built in code are judged
 * alike. The caller puts its own caption in front of the rule through windowText for a message
 * window or cellText for an import row.
 */
#include "FieldRules.h"

#include "core/BillRules.h"
#include "core/Format.h"
#include "data/ColumnSizes.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace fields {

namespace {
// An empty Fault means success, since Fault's bool test looks only at whether column is empty.
Fault ok() { return {}; }
Fault broken(const QString &column, const QString &rule) { return {column, rule}; }
} // namespace

Fault required(const QString &column, const QString &text, const QString &rule)
{
    return text.trimmed().isEmpty() ? broken(column, rule) : ok();
}

Fault fitsColumn(const QString &table, const QString &column, const QString &text)
{
    const int size = columns::textSize(table, column);
    // A size of 0 or less means the schema gives the column no length. The length is
    // QString::size, in UTF-16 code units. With size 20, a 21-unit text is refused with a rule
    // that names 20.
    if (size > 0 && text.size() > size)
        return broken(column, u"不能超过%1个字符"_s.arg(size));
    return ok();
}

Fault number(const QString &column, const QString &text, double *out)
{
    return fmt::parseNumber(text, out) ? ok() : broken(column, MustBeNumber);
}

Fault countValue(const QString &column, double value)
{
    if (!std::isfinite(value))
        return broken(column, MustBeNumber);
    // Written as a negated "<" so that exactly CountLimit is refused: 999999999999 passes, 1e12
    // and -1e12 do not.
    if (!(std::fabs(value) < CountLimit))
        return broken(column, OutOfRange + u"(最多12位整数)"_s);
    return ok();
}

Fault count(const QString &column, const QString &text, double *out)
{
    if (Fault f = number(column, text, out))
        return f;
    return countValue(column, *out);
}

Fault discountValue(const QString &column, double value)
{
    if (!std::isfinite(value))
        return broken(column, MustBeNumber);
    return bills::IsDiscount(value) ? ok() : broken(column, u"必须大于0且不大于1，例如九五折填0.95"_s);
}

Fault discount(const QString &column, const QString &text, double *out)
{
    if (Fault f = number(column, text, out))
        return f;
    return discountValue(column, *out);
}

Fault amountValue(const QString &column, const Money &value)
{
    if (!value.isValid())
        return broken(column, OutOfRange);
    return value.isNegative() ? broken(column, MustNotBeNegative) : ok();
}

Fault amount(const QString &column, const QString &text, Money *out)
{
    // A text Money parses can still be refused by amountValue: "-3" reads but is negative.
    if (Money::parse(text, out))
        return amountValue(column, *out);
    // A number in another form: too large for Money is out of range, the rest is no amount.
    double d = 0;
    // "1e20" reads as a double but makes no valid Money, so it is out of range; "abc" is no number
    // at all.
    if (fmt::parseNumber(text, &d) && !Money::fromDouble(d).isValid())
        return broken(column, OutOfRange);
    return broken(column, MustBeNumber);
}

QString windowText(const Fault &f, const QString &caption) { return QString(caption + f.rule + u'!'); }

QString cellText(const Fault &f, const QString &caption, const QString &text)
{
    const QString shown = text.trimmed();
    // A blank cell shows no empty quotes, only the caption and the rule.
    if (shown.isEmpty())
        return caption + f.rule;
    return caption + u"“"_s + shown + u"”"_s + f.rule;
}

} // namespace fields
