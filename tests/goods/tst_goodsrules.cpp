/*
 * Table-driven tests check two goods rules that need no database. The first is goods::AutoAdd,
 * which proposes the code that follows a given one. The second is goods::checkGoods, which
 * validates a name, a code and two price strings. Each test slot reads its row from the matching
 * _data slot through QFETCH. A checkGoods row names the column expected to fail and the exact
 * window text built from fields::windowText and goods::columnCaption; a row with no column must
 * instead yield the same Money values as Money::fromString on the inputs.
 */
#include "ops/GoodsRules.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The goods rules that need no database.
class TestGoodsRules : public QObject
{
    Q_OBJECT
private slots:
    void autoAdd_data();
    void autoAdd();
    void goodsRules_data();
    void goodsRules();
};

void TestGoodsRules::autoAdd_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("next");
    // The trailing digits are incremented and keep their width: SP0009 becomes SP0010, not SP10.
    QTest::newRow("SP0001") << u"SP0001"_s << u"SP0002"_s;
    QTest::newRow("SP0009") << u"SP0009"_s << u"SP0010"_s;
    QTest::newRow("0099") << u"0099"_s << u"0100"_s;
    // A one-digit counter comes back padded to four digits, so 7 becomes 0008; the width is at
    // least four.
    QTest::newRow("short code") << u"7"_s << u"0008"_s;
    // When the counter overflows its width it grows one digit: A9999 becomes A10000 rather than
    // wrapping to A0000.
    QTest::newRow("five digits") << u"A9999"_s << u"A10000"_s;
    QTest::newRow("SP0041") << u"SP0041"_s << u"SP0042"_s;
    // Only the last run of digits is the counter; the 2024 inside the head is left alone, and 0150
    // becomes 0151.
    QTest::newRow("long head") << u"DRINK-2024-0150"_s << u"DRINK-2024-0151"_s;
    // No counter to count on: nothing is proposed.
    QTest::newRow("letters at the end") << u"SPAB"_s << QString();
    // A letter or blank among the digits, a leading sign, or no code at all gives no proposal,
    // even though a trailing digit run exists, as in SP0A41.
    QTest::newRow("letter inside counter") << u"SP0A41"_s << QString();
    QTest::newRow("blank inside counter") << u"SP 041"_s << QString();
    QTest::newRow("sign") << u"-001"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    // Only ASCII digits count as a counter; full-width digits give no proposal.
    QTest::newRow("full-width digits") << u"SP００４１"_s << QString();
}

void TestGoodsRules::autoAdd()
{
    QFETCH(QString, code);
    QFETCH(QString, next);
    // QString equality treats null and empty strings alike, so an empty result matches the
    // QString() rows.
    QCOMPARE(goods::AutoAdd(code), next);
}

// The rules the goods editor, saveGoods and the import share, first broken rule first.
void TestGoodsRules::goodsRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sale");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("column"); // empty: kept
    QTest::addColumn<QString>("message");
    QTest::newRow("both numbers") << u"毛巾"_s << u"G1"_s << u"12.5"_s << u"0"_s << QString() << QString();
    QTest::newRow("blanks around") << u"毛巾"_s << u"G1"_s << u" 3 "_s << u" 1.25 "_s << QString() << QString();
    // This is the largest price accepted; the row at 71, one unit higher in the last decimal
    // place, is refused as out of range.
    QTest::newRow("largest price") << u"毛巾"_s << u"G1"_s << u"922337203685477.5807"_s << u"0"_s << QString()
                                   << QString();
    // A name of blanks only counts as empty, so the name is checked after trimming, just as the
    // blanks around the prices in the row above are accepted.
    QTest::newRow("no name") << u"  "_s << u"G1"_s << u"1"_s << u"0"_s << u"GoodsName"_s << u"商品名称不能为空!"_s;
    QTest::newRow("no code") << u"毛巾"_s << QString() << u"1"_s << u"0"_s << u"GoodsCode"_s << u"商品编码不能为空!"_s;
    QTest::newRow("sale text") << u"毛巾"_s << u"G1"_s << u"abc"_s << u"1"_s << u"SalePrice"_s << u"销售单价必须是数字!"_s;
    // An empty price is reported as not a number rather than as zero.
    QTest::newRow("sale empty") << u"毛巾"_s << u"G1"_s << QString() << u"1"_s << u"SalePrice"_s
                                << u"销售单价必须是数字!"_s;
    QTest::newRow("in text") << u"毛巾"_s << u"G1"_s << u"1"_s << u"1.2.3"_s << u"InPrice"_s << u"进货单价必须是数字!"_s;
    QTest::newRow("negative sale") << u"毛巾"_s << u"G1"_s << u"-1"_s << u"0"_s << u"SalePrice"_s
                                   << u"销售单价不能为负数!"_s;
    QTest::newRow("negative purchase") << u"毛巾"_s << u"G1"_s << u"1"_s << u"-1.25"_s << u"InPrice"_s
                                       << u"进货单价不能为负数!"_s;
    QTest::newRow("sale 1e308") << u"毛巾"_s << u"G1"_s << u"1e308"_s << u"0"_s << u"SalePrice"_s
                                << u"销售单价超出范围!"_s;
    QTest::newRow("sale past Money") << u"毛巾"_s << u"G1"_s << u"922337203685477.5808"_s << u"0"_s << u"SalePrice"_s
                                     << u"销售单价超出范围!"_s;
    // Infinity and NaN get the not-a-number message, not the out-of-range one, though they parse
    // as doubles.
    QTest::newRow("sale inf") << u"毛巾"_s << u"G1"_s << u"inf"_s << u"0"_s << u"SalePrice"_s << u"销售单价必须是数字!"_s;
    QTest::newRow("purchase -inf") << u"毛巾"_s << u"G1"_s << u"0"_s << u"-inf"_s << u"InPrice"_s
                                   << u"进货单价必须是数字!"_s;
    QTest::newRow("purchase NaN") << u"毛巾"_s << u"G1"_s << u"0"_s << u"nan"_s << u"InPrice"_s << u"进货单价必须是数字!"_s;
    // Fifty-one characters are refused, so fifty is the limit; this character is one UTF-16 unit,
    // so the QString length equals the character count.
    QTest::newRow("name longer than its column") << QString(51, u'名') << u"G1"_s << u"1"_s << u"0"_s << u"GoodsName"_s
                                                 << u"商品名称不能超过50个字符!"_s;
}

void TestGoodsRules::goodsRules()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, sale);
    QFETCH(QString, in);
    QFETCH(QString, column);
    QFETCH(QString, message);
    goods::GoodsFields f;
    f.name = name;
    f.code = code;
    f.salePrice = sale;
    f.inPrice = in;
    Money s, i;
    // checkGoods returns the first broken rule and writes the parsed prices through the two
    // pointers.
    const fields::Fault fault = goods::checkGoods(f, &s, &i);
    QCOMPARE(fault.column, column);
    // On a fault only the window text is compared; the price outputs are not checked.
    if (!column.isEmpty()) {
        QCOMPARE(fields::windowText(fault, goods::columnCaption(fault.column)), message);
        return;
    }
    // With no fault, each parsed amount must equal what Money::fromString gives for the same text,
    // including the padded row.
    QCOMPARE(s, Money::fromString(sale));
    QCOMPARE(i, Money::fromString(in));
}

// QTEST_GUILESS_MAIN is enough here because these rules create no widgets.
QTEST_GUILESS_MAIN(TestGoodsRules)
#include "tst_goodsrules.moc"
