/*
 * Formats numbers, dates and free text for display and storage. It rounds decimals on their
 * 15-digit text, counts text length in legacy code-page bytes (two per non-ASCII character) and
 * converts dates to and from day numbers counted from 30 December 1899. Date parsing accepts
 * QDate, QDateTime or text, and control-character filtering keeps stored single-line values on one
 * line.
 */
#include "Format.h"

#include <QDateTime>
#include <cmath>

using namespace Qt::StringLiterals;

namespace fmt {

QString numberFormatPattern(int decimals)
{
    if (decimals < 0 || decimals > 10)
        return {};
    if (decimals == 0)
        return u"0"_s;
    return u"0."_s + QString(decimals, u'0');
}

QString fixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 10);
    // Round half away from zero on the 15-digit decimal text, not on the binary
    // value, so 2.675 shows as 2.68 the way a shop owner expects.
    const double scale = std::pow(10.0, decimals);
    // With 0 decimals the scale is 1, so (1234.5, 0) rounds 1234.5 straight to 1235.
    const double scaled = std::round(QString::number(value * scale, 'g', 15).toDouble());
    double r = scaled / scale;
    if (r == 0)
        r = 0; // no "-0.00"
    return QString::number(r, 'f', decimals);
}

QString general(double value)
{
    if (value == 0)
        return u"0"_s;
    QString s = QString::number(value, 'g', 15);
    // Exponent like "1e-05" → "1E-5".
    const int e = s.indexOf(u'e');
    if (e >= 0) {
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + u'E' + QString::number(exp);
    }
    return s;
}

bool parseNumber(const QString &text, double *out)
{
    bool ok = false;
    // The text is trimmed first, so " 3.5" passes; isfinite also refuses "inf" and "nan", and *out
    // is left alone on any failure.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

int legacyByteLength(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue; // one character, counted with its high half
        // A character outside the BMP is counted once, through its high surrogate, which is never
        // below 0x80, so it counts 2 bytes.
        n += c.unicode() < 0x80 ? 1 : 2;
    }
    return n;
}

QString cutToLegacyBytes(const QString &text, int maxBytes)
{
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isLowSurrogate())
            continue;
        const int w = c.unicode() < 0x80 ? 1 : 2;
        // Stopping at index i drops a character whole: ("ab中", 3) gives "ab", and a surrogate pair
        // is cut before its high half.
        if (n + w > maxBytes)
            return text.left(i);
        n += w;
    }
    return text;
}

QDate dayZero() { return QDate(1899, 12, 30); }

// An invalid date maps to day 0, the same number an empty stored date has.
qint64 dayNumber(const QDate &d) { return d.isValid() ? dayZero().daysTo(d) : 0; }

bool isDateSet(const QDate &d) { return d.isValid() && dayNumber(d) > 1857; }

bool isDateSet(const QVariant &v) { return isDateSet(toDate(v)); }

bool isExpired(const QVariant &endDate, const QDate &today)
{
    const QDate d = toDate(endDate);
    // An unset expiry date never expires.
    return isDateSet(d) && d < today;
}

QDate toDate(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // Only the first ten characters are read as yyyy-MM-dd, so "2026-12-11 10:00:00" gives 11
    // December 2026; shorter text is tried as an ISO date.
    if (s.size() >= 10)
        return QDate::fromString(s.left(10), u"yyyy-MM-dd"_s);
    return QDate::fromString(s, Qt::ISODate);
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    // The replacement lets ISO text such as "2026-12-11T10:00:00" match the space pattern below.
    s.replace(u'T', u' ');
    if (s.size() <= 10)
        return QDate::fromString(s, u"yyyy-MM-dd"_s).startOfDay();
    // Fractional seconds ("10:00:00.123") are cut so the seconds pattern matches.
    const int dot = s.indexOf(u'.');
    if (dot > 0)
        s.truncate(dot);
    return QDateTime::fromString(s, u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace fmt

namespace fmt {

static bool isLayoutChar(QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

bool hasControlChars(const QString &text, bool allowLineBreaks)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 && !(allowLineBreaks && isLayoutChar(c)))
            return true;
    return false;
}

QString removeControlChars(const QString &text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 0x20 || (keepLineBreaks && isLayoutChar(c)))
            out += c;
        else if (isLayoutChar(c) && !(c == u'\n' && out.endsWith(u' ')))
            out += u' ';
    }
    return out;
}

} // namespace fmt
