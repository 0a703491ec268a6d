/*
 * Checks the shared helpers: IniFile over Config.ini, the fmt text and number functions, and
 * Money, a count of ten-thousandths held in a 64-bit integer. Each test works on its own temporary
 * directory or values. iniWritesGoStraightToTheFile shows that two IniFile objects over one path
 * see each other's writes at once. The Money rows check exact decimal arithmetic, and check that
 * anything beyond ±Money::max() becomes the invalid amount rather than a wrapped number.
 */
#include "core/Format.h"
#include "core/IniFile.h"
#include "core/Money.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

class TestCore : public QObject
{
    Q_OBJECT
private slots:
    void iniSectionsAndKeysIgnoreCase();
    void iniIntegerDefaults_data();
    void iniIntegerDefaults();
    void iniWritesGoStraightToTheFile();
    void iniRefusesLineBreaks_data();
    void iniRefusesLineBreaks();
    void iniReadsTheLegacyCodePage();
    void controlCharacters();
    void moneyParse_data();
    void moneyParse();
    void moneyArithmeticIsExact();
    void moneyNeverWraps_data();
    void moneyNeverWraps();
    void fixedDecimals_data();
    void fixedDecimals();
    void generalForm_data();
    void generalForm();
    void legacyBytes();
    void expiry_data();
    void expiry();
};

// Writes the raw bytes to Config.ini in dir and returns its path. The file closes when f goes out
// of scope, before any IniFile reads it.
static QString writeFile(QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(u"Config.ini"_s);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

void TestCore::iniSectionsAndKeysIgnoreCase()
{
    QTemporaryDir dir;
    // A lower-case section, an upper-case key and spaces around '=' all match the usual spellings.
    IniFile ini(writeFile(dir, "[dbconn]\r\nserver=db1\r\nDATABASE = shop\r\n[other]\r\nawoke=0\r\n"));
    QCOMPARE(ini.readString(u"DBConn"_s, u"Server"_s), u"db1"_s);
    QCOMPARE(ini.readString(u"DBConn"_s, u"Database"_s), u"shop"_s);
    // A missing key reads as an empty string.
    QCOMPARE(ini.readString(u"DBConn"_s, u"User"_s), QString());
    // "other" and "Other" are one section: a write through one spelling is read through the other.
    ini.writeString(u"Other"_s, u"goodsCode"_s, u"SP0042"_s);
    QCOMPARE(ini.readString(u"other"_s, u"GOODSCODE"_s), u"SP0042"_s);
    QCOMPARE(ini.readInteger(u"OTHER"_s, u"Awoke"_s, -1), 0);
    QFile f(ini.path());
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    // The write landed in the existing section rather than adding a second one.
    QCOMPARE(text.count(u"[other]"_s, Qt::CaseInsensitive), 1);
}

void TestCore::iniIntegerDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << QByteArray("[login]\n") << -1;
    QTest::newRow("number") << QByteArray("[login]\nusername=3\n") << 3;
    // Anything that is not an integer, including an empty value, gives the default passed in.
    QTest::newRow("not a number") << QByteArray("[login]\nusername=abc\n") << -1;
    QTest::newRow("empty") << QByteArray("[login]\nusername=\n") << -1;
    // A key of the same name in another section is not found.
    QTest::newRow("other section") << QByteArray("[config]\nusername=5\n") << -1;
}

void TestCore::iniIntegerDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, content));
    QCOMPARE(ini.readInteger(u"login"_s, u"username"_s, -1), expected);
}

void TestCore::iniWritesGoStraightToTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Config.ini"_s);
    // Two objects on one path with no file yet, so a's write creates the file.
    IniFile a(path), b(path);
    QVERIFY(a.writeInteger(u"Config"_s, u"Max"_s, 250));
    QCOMPARE(b.readInteger(u"config"_s, u"max"_s, 0), 250);
    QVERIFY(b.writeInteger(u"config"_s, u"MAX"_s, 251));
    QCOMPARE(a.readInteger(u"Config"_s, u"Max"_s, 0), 251);
    // ';' and '=' inside a value are kept verbatim, not taken as comments or separators.
    QVERIFY(a.writeString(u"DBConn"_s, u"Password"_s, u"a;b=c"_s));
    QCOMPARE(b.readString(u"dbconn"_s, u"password"_s), u"a;b=c"_s);
}

void TestCore::iniRefusesLineBreaks_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("injected section") << u"美发\n[DBConn]\nDatabase=/tmp/evil.db"_s;
    QTest::newRow("carriage return") << u"美发\r[DBConn]"_s;
    // A NUL is refused just like a line break.
    QTest::newRow("NUL") << QString(u"美\0发"_s);
}

// A pasted category name with line breaks cannot add a section of its own.
void TestCore::iniRefusesLineBreaks()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, "[DBConn]\nDatabase=orvalis.db\n[login]\nCategory=旧\n"));
    // A refused write returns false and leaves the file unchanged.
    QVERIFY(!ini.writeString(u"login"_s, u"Category"_s, value));
    QCOMPARE(ini.readString(u"login"_s, u"Category"_s), u"旧"_s);
    QCOMPARE(ini.readString(u"DBConn"_s, u"Database"_s), u"orvalis.db"_s);
    QFile f(ini.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).count(u"[DBConn]"_s), 1);
    // Line breaks in a section name and '=' in a key are refused as well. A plain space in a value
    // is accepted.
    QVERIFY(!ini.writeString(u"login\n[DBConn]"_s, u"x"_s, u"1"_s));
    QVERIFY(!ini.writeString(u"login"_s, u"a=b"_s, u"1"_s));
    QVERIFY(ini.writeString(u"login"_s, u"Category"_s, u"美发 护理"_s));
}

void TestCore::iniReadsTheLegacyCodePage()
{
    QTemporaryDir dir;
    QStringEncoder gbk("GB18030");
    QVERIFY(gbk.isValid());
    // GB18030 bytes are not valid UTF-8, so the file is read in the legacy code page. After a
    // write, the other keys must still read back correctly.
    IniFile ini(writeFile(dir, QByteArray(gbk.encode(u"[DBConn]\r\nDatabase=会员.db\r\n[other]\r\nBirthdayDays=七\r\n"_s))));
    QCOMPARE(ini.readString(u"DBConn"_s, u"Database"_s), u"会员.db"_s);
    QVERIFY(ini.writeString(u"login"_s, u"Category"_s, u"美发"_s));
    QCOMPARE(ini.readString(u"other"_s, u"BirthdayDays"_s), u"七"_s);
    QCOMPARE(ini.readString(u"login"_s, u"Category"_s), u"美发"_s);
    // A file in UTF-8 (with or without a byte-order mark) stays UTF-8.
    IniFile utf(writeFile(dir, "\xEF\xBB\xBF[DBConn]\nDatabase=\xE4\xBC\x9A\xE5\x91\x98.db\n"));
    QCOMPARE(utf.readString(u"DBConn"_s, u"Database"_s), u"会员.db"_s);
}

void TestCore::controlCharacters()
{
    // By default tab, CR and LF are allowed, while passing false counts the tab as a control
    // character.
    QVERIFY(!fmt::hasControlChars(u"a\tb\r\nc"_s));
    QVERIFY(fmt::hasControlChars(u"a\tb"_s, false));
    QVERIFY(fmt::hasControlChars(QString(u"a\0b"_s)));
    // NUL and ESC are removed by default, while CR LF is kept, as the last line shows.
    QCOMPARE(fmt::removeControlChars(QString(u"张\0三\x1b"_s)), u"张三"_s);
    // With false, each break or tab becomes one space, and CR LF together give a single space.
    QCOMPARE(fmt::removeControlChars(u"美发\r\n护理\t部"_s, false), u"美发 护理 部"_s);
    QCOMPARE(fmt::removeControlChars(u"第一行\r\n第二行"_s), u"第一行\r\n第二行"_s);
}

void TestCore::moneyParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("units");
    // Money counts ten-thousandths, so 12 is 120000 units.
    QTest::newRow("whole") << u"12"_s << true << qint64(120000);
    QTest::newRow("decimals") << u"-3.5"_s << true << qint64(-35000);
    // Blanks are trimmed and the comma is taken as a thousands separator.
    QTest::newRow("spaces and comma") << u" 1,234.5 "_s << true << qint64(12345000);
    // A fifth decimal of 5 rounds half up to one unit.
    QTest::newRow("round half up") << u"0.00005"_s << true << qint64(1);
    QTest::newRow("leading point") << u".5"_s << true << qint64(5000);
    QTest::newRow("empty") << QString() << false << qint64(0);
    QTest::newRow("text") << u"12元"_s << false << qint64(0);
    QTest::newRow("two points") << u"1.2.3"_s << false << qint64(0);
    QTest::newRow("sign only") << u"-"_s << false << qint64(0);
    // The whole range Money holds, and not a ten-thousandth beyond it.
    QTest::newRow("largest") << u"922337203685477.5807"_s << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << u"-922337203685477.5807"_s << true << -std::numeric_limits<qint64>::max();
    QTest::newRow("one past the largest") << u"922337203685477.5808"_s << false << qint64(0);
    // Rounding the fifth decimal would pass the largest value, so parsing fails.
    QTest::newRow("rounded past the largest") << u"922337203685477.58075"_s << false << qint64(0);
    QTest::newRow("twenty digits") << u"99999999999999999999"_s << false << qint64(0);
    // Exponent notation is refused.
    QTest::newRow("exponent") << u"1e308"_s << false << qint64(0);
}

void TestCore::moneyParse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, units);
    bool good = false;
    const Money m = Money::fromString(text, &good);
    QCOMPARE(good, ok);
    if (ok)
        QCOMPARE(m.units(), units);
}

void TestCore::moneyArithmeticIsExact()
{
    Money m = Money::fromString(u"0.3"_s);
    // Three subtractions of 0.1 from 0.3 reach exactly zero, which doubles would not.
    for (int i = 0; i < 3; ++i)
        m -= Money::fromString(u"0.1"_s);
    QVERIFY(m.isZero());
    QCOMPARE(Money::fromString(u"1234.5"_s).toString(2), u"1234.50"_s);
    QCOMPARE(Money::fromString(u"1234.5"_s).toString(0), u"1235"_s);
    // Rounding -0.004 to two places gives 0.00 without a minus sign.
    QCOMPARE(Money::fromString(u"-0.004"_s).toString(2), u"0.00"_s);
    // Plain strings drop trailing zeros.
    QCOMPARE(Money::fromString(u"12.5000"_s).toPlainString(), u"12.5"_s);
    QCOMPARE(Money::fromVariant(QVariant(u"99.9900"_s)).toString(2), u"99.99"_s);
    QCOMPARE(Money::fromString(u"100"_s).times(0.85).toString(2), u"85.00"_s);
    // Rounding at the top of the range does not overflow.
    QCOMPARE(Money::max().toString(2), u"922337203685477.58"_s);
    // Money::max() ends in .5807: two places round it down to .58, and no places round the
    // negative up to ...478.
    QCOMPARE((-Money::max()).toString(0), u"-922337203685478"_s);
    // The invalid amount shows what it is, counts as no number and is not negative.
    QCOMPARE(Money::invalid().toString(2), Money::rangeError());
    QVERIFY(std::isnan(Money::invalid().toDouble()));
    QVERIFY(!Money::invalid().isNegative());
    Money out = Money::fromString(u"7"_s);
    // On failure tryFromDouble leaves the output as it was, 7 here.
    QVERIFY(!Money::tryFromDouble(std::numeric_limits<double>::infinity(), &out));
    QCOMPARE(out, Money::fromString(u"7"_s));
    QVERIFY(Money::tryFromDouble(2.5, &out));
    QCOMPARE(out.toPlainString(), u"2.5"_s);
}

// What no int64 of ten-thousandths holds is the invalid amount, never another amount.
void TestCore::moneyNeverWraps_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected"); // empty: the invalid amount
    // Each row stores the plain text, or an empty string for the invalid amount, so one compare
    // slot checks them all.
    const auto row = [](const char *name, const Money &m, const QString &expected) {
        QTest::newRow(name) << (m.isValid() ? m.toPlainString() : QString()) << expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Money max = Money::max();
    const Money unit = Money::fromUnits(1);
    const Money ten = Money::fromString(u"10"_s);
    row("NaN", Money::fromDouble(nan), {});
    row("inf", Money::fromDouble(inf), {});
    row("-inf", Money::fromDouble(-inf), {});
    row("1e308", Money::fromDouble(1e308), {});
    row("-1e308", Money::fromDouble(-1e308), {});
    // 922337203685478 lies above 922337203685477.5807.
    row("just past the range", Money::fromDouble(922337203685478.0), {});
    row("within the range", Money::fromDouble(-922337203685.25), u"-922337203685.25"_s);
    row("largest + 0.0001", max + unit, {});
    row("smallest - 0.0001", -max - unit, {});
    // max - (-max) is twice the largest value.
    row("largest - smallest", max - (-max), {});
    row("largest - largest", max - max, u"0"_s);
    row("largest", max, u"922337203685477.5807"_s);
    row("smallest", -max, u"-922337203685477.5807"_s);
    Money sum = max;
    sum += unit;
    row("+= past the range", sum, {});
    // Once invalid, adding and then subtracting 10 does not make it valid again.
    row("invalid stays invalid", Money::invalid() + ten - ten, {});
    row("negated invalid", -Money::invalid(), {});
    row("times 2 past the range", max.times(2), {});
    row("times 1e308", ten.times(1e308), {});
    row("times NaN", ten.times(nan), {});
    row("times inf", ten.times(inf), {});
    // Zero times any valid amount is zero, even the largest.
    row("times 0", max.times(0), u"0"_s);
    row("variant: integer past the range", Money::fromVariant(QVariant(qlonglong(922337203685478))), {});
    // 2^63 unsigned is one above the largest int64.
    row("variant: unsigned past the range", Money::fromVariant(QVariant(qulonglong(1) << 63)), {});
    row("variant: double inf", Money::fromVariant(QVariant(inf)), {});
    row("variant: exponent text", Money::fromVariant(QVariant(u"1e308"_s)), {});
    // The largest a numeric(19,4) holds is more than Money holds.
    row("variant: numeric past the range", Money::fromVariant(QVariant(u"999999999999999.9999"_s)), {});
    // The largest whole number below Money::max() still fits.
    row("variant: integer", Money::fromVariant(QVariant(qlonglong(922337203685477))), u"922337203685477"_s);
}

void TestCore::moneyNeverWraps()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void TestCore::fixedDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two") << 1234.5 << 2 << u"1234.50"_s;
    QTest::newRow("none rounds half up") << 1234.5 << 0 << u"1235"_s;
    // Rounded as decimal text: 2.675 gives 2.68, though its nearest double lies just below 2.675.
    QTest::newRow("binary halfway") << 2.675 << 2 << u"2.68"_s;
    // The same holds for negatives, where -1.005 rounds away from zero to -1.01.
    QTest::newRow("negative") << -1.005 << 2 << u"-1.01"_s;
    QTest::newRow("no minus zero") << -0.001 << 2 << u"0.00"_s;
}

void TestCore::fixedDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(fmt::fixed(value, decimals), expected);
}

void TestCore::generalForm_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("12.5") << 12.5 << u"12.5"_s;
    QTest::newRow("0.1") << 0.1 << u"0.1"_s;
    // Very small values use an exponent with a capital E.
    QTest::newRow("1E-5") << 1e-5 << u"1E-5"_s;
    QTest::newRow("20") << 20.0 << u"20"_s;
    // Prints 0.3, not the double's full 0.30000000000000004.
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << u"0.3"_s;
}

void TestCore::generalForm()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::general(value), expected);
    // A pattern is a 0 followed, for n decimals, by a point and n zeros. More than 10 decimals
    // gives an empty pattern.
    QCOMPARE(fmt::numberFormatPattern(0), u"0"_s);
    QCOMPARE(fmt::numberFormatPattern(2), u"0.00"_s);
    QCOMPARE(fmt::numberFormatPattern(10), u"0.0000000000"_s);
    QCOMPARE(fmt::numberFormatPattern(11), QString());
}

void TestCore::legacyBytes()
{
    QCOMPARE(fmt::legacyByteLength(u"Admin"_s), 5);
    // Each Chinese character counts as two bytes, and each ASCII letter as one.
    QCOMPARE(fmt::legacyByteLength(u"张三"_s), 4);
    // Twenty bytes: ten Chinese characters, never half of one.
    QCOMPARE(fmt::cutToLegacyBytes(u"一二三四五六七八九十十一"_s, 20), u"一二三四五六七八九十"_s);
    // abc plus nine characters is 21 bytes. Dropping the last leaves 19, the most that fits in 20
    // without cutting a character.
    QCOMPARE(fmt::cutToLegacyBytes(u"abc一二三四五六七八九"_s, 20), u"abc一二三四五六七八"_s);
    QCOMPARE(fmt::cutToLegacyBytes(u"Admin"_s, 20), u"Admin"_s);
}

void TestCore::expiry_data()
{
    QTest::addColumn<QVariant>("endDate");
    QTest::addColumn<bool>("expired");
    const QDate today(2026, 12, 11);
    QTest::newRow("yesterday") << QVariant(today.addDays(-1)) << true;
    // The end date itself is still valid; only a day before today counts as expired.
    QTest::newRow("today") << QVariant(today) << false;
    QTest::newRow("tomorrow") << QVariant(today.addDays(1)) << false;
    // 1899-12-30, as a date or as text, means no end date and never expires.
    QTest::newRow("day zero") << QVariant(QDate(1899, 12, 30)) << false;
    QTest::newRow("unset text") << QVariant(u"1899-12-30"_s) << false;
    QTest::newRow("null") << QVariant() << false;
    // Date text with a time is judged by its date part.
    QTest::newRow("text yesterday") << QVariant(u"2026-12-10 00:00:00"_s) << true;
    // An early real date that is not the unset value lies in the past and is expired.
    QTest::newRow("1905 boundary") << QVariant(QDate(1905, 2, 1)) << true;
}

void TestCore::expiry()
{
    QFETCH(QVariant, endDate);
    QFETCH(bool, expired);
    // Today is passed in, so the rows do not depend on the clock.
    QCOMPARE(fmt::isExpired(endDate, QDate(2026, 12, 11)), expired);
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
