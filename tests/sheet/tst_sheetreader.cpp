/*
 * Checks the sheet readers against .xlsx files written here with SheetWriter, a kept .xls fixture,
 * and raw CSV bytes in several encodings. Each reading test goes through sheet::readFirstSheet and
 * compares headers, row count and cells as the text the sheet shows. Files that cannot be read
 * must fail with a message and leave no rows. The number and serial-date text helpers and
 * isDateFormatCode are checked directly against fixed values.
 */
#include "sheet/SheetReader.h"
#include "sheet/SheetWriter.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_SheetReader : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A members sheet as a shop would type it: texts with leading zeros, a phone
    // number as a number, a date, money with decimals, and a gap in the middle.
    QString writeMembers(bool lowMemory)
    {
        // Each variant gets its own file name, so both data rows can exist in the same directory.
        const QString file = dir.filePath(lowMemory ? u"inline.xlsx"_s : u"shared.xlsx"_s);
        SheetWriter w;
        // An empty path means writing failed; the caller checks for it.
        if (!w.open(file, u"Sheet1"_s, lowMemory))
            return {};
        const QStringList headers{u"会员卡号"_s, u"会员姓名"_s, u"手机"_s, u"出生日期"_s, u"余额"_s};
        for (int c = 0; c < headers.size(); ++c)
            w.writeText(0, c, headers[c], true);
        w.writeText(1, 0, u"00123"_s);
        w.writeText(1, 1, u"张三"_s);
        w.writeNumber(1, 2, 13800138000.0);
        w.writeDate(1, 3, QDate(1990, 5, 17));
        w.writeNumber(1, 4, 12.5, 2);
        // Row 3 left out altogether; row 4 has only its first and last cells.
        w.writeText(3, 0, u"00124"_s);
        w.writeNumber(3, 4, 7);
        // The file path is returned only when close succeeds.
        return w.close() ? file : QString();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // Returns an empty path when the file cannot be created.
        const QString file = dir.filePath(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return file;
    }

private slots:
    void xlsxShowsCellsAsTheSheetDoes_data()
    {
        QTest::addColumn<bool>("lowMemory");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void xlsxShowsCellsAsTheSheetDoes()
    {
        QFETCH(bool, lowMemory);
        const QString file = writeMembers(lowMemory);
        QVERIFY(!file.isEmpty());
        QCOMPARE(sheet::detectFormat(file), sheet::Format::Xlsx);
        SheetData s;
        QString error;
        QVERIFY2(sheet::readFirstSheet(file, &s, &error), qPrintable(error));
        QCOMPARE(s.headers(), (QStringList{u"会员卡号"_s, u"会员姓名"_s, u"手机"_s, u"出生日期"_s, u"余额"_s}));
        // Four rows: the header, the full row, the empty row 2 and the sparse row 3.
        QCOMPARE(s.rowCount(), 4);
        QCOMPARE(s.cell(1, 0), u"00123"_s);
        QCOMPARE(s.cell(1, 1), u"张三"_s);
        QCOMPARE(s.cell(1, 2), u"13800138000"_s);
        QCOMPARE(s.cell(1, 3), u"1990-05-17"_s);
        // Written with 2 decimals, so the text keeps the trailing zero. The .xls fixture below
        // shows "12.5" for the same value.
        QCOMPARE(s.cell(1, 4), u"12.50"_s);
        // The row left out reads back as null text, not as a missing row.
        QCOMPARE(s.cell(2, 0), QString());
        QCOMPARE(s.cell(3, 0), u"00124"_s);
        QCOMPARE(s.cell(3, 2), QString());
        QCOMPARE(s.cell(3, 4), u"7"_s);
        QCOMPARE(s.columnCount, 5);
    }

    void headerOnlySheetHasNoData()
    {
        const QString file = dir.filePath(u"header.xlsx"_s);
        SheetWriter w;
        QVERIFY(w.open(file));
        w.writeText(0, 0, u"商品编码"_s);
        w.writeText(0, 1, u"商品名称"_s);
        QVERIFY(w.close());
        SheetData s;
        QString error;
        QVERIFY2(sheet::readFirstSheet(file, &s, &error), qPrintable(error));
        QCOMPARE(s.rowCount(), 1);
        QCOMPARE(s.headers(), (QStringList{u"商品编码"_s, u"商品名称"_s}));
    }

    // Made once with a BIFF8 writer and kept: the same members as the .xlsx above.
    void xlsFixture()
    {
        const QString file = QFINDTESTDATA("data/members.xls");
        QVERIFY(!file.isEmpty());
        QCOMPARE(sheet::detectFormat(file), sheet::Format::Xls);
        SheetData s;
        QString error;
        QVERIFY2(sheet::readFirstSheet(file, &s, &error), qPrintable(error));
        QCOMPARE(s.headers(), (QStringList{u"会员卡号"_s, u"会员姓名"_s, u"手机"_s, u"出生日期"_s, u"余额"_s}));
        // Three rows: the fixture has no empty row between the two members.
        QCOMPARE(s.rowCount(), 3);
        QCOMPARE(s.cell(1, 0), u"00123"_s);
        QCOMPARE(s.cell(1, 1), u"张三"_s);
        QCOMPARE(s.cell(1, 2), u"13800138000"_s);
        QCOMPARE(s.cell(1, 3), u"1990-05-17"_s);
        QCOMPARE(s.cell(1, 4), u"12.5"_s);
        QCOMPARE(s.cell(2, 2), QString());
        QCOMPARE(s.cell(2, 4), u"7"_s);
    }

    void csvEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = u"卡号,姓名,备注\r\n00123,张三,\"说,明\"\"\"\n00124,李四,\n"_s;
        QTest::newRow("utf-8") << text.toUtf8();
        // The same text with a UTF-8 byte order mark in front, which must not end up in the first
        // header.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
        QStringEncoder gb("GB18030");
        // The same text in GB18030 rather than UTF-8, read with no encoding given.
        QTest::newRow("gb18030") << QByteArray(gb(text));
    }
    void csvEncodings()
    {
        QFETCH(QByteArray, bytes);
        const QString file = writeFile(u"m.csv"_s, bytes);
        SheetData s;
        QString error;
        QVERIFY2(sheet::readFirstSheet(file, &s, &error), qPrintable(error));
        QCOMPARE(s.headers(), (QStringList{u"卡号"_s, u"姓名"_s, u"备注"_s}));
        QCOMPARE(s.rowCount(), 3);
        QCOMPARE(s.cell(1, 0), u"00123"_s);
        // The quoted field "说,明""" keeps its comma, and its doubled quote becomes one quote.
        QCOMPARE(s.cell(1, 2), u"说,明\""_s);
        QCOMPARE(s.cell(2, 1), u"李四"_s);
        // The trailing comma gives an empty third field, which reads as a null string.
        QCOMPARE(s.cell(2, 2), QString());
    }

    void unreadableFilesGiveAMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named xls") << u"a.xls"_s << QByteArray("hello");
        // The length is given so the bytes are taken exactly as written.
        QTest::newRow("broken zip") << u"b.xlsx"_s << QByteArray("PK\x03\x04garbage", 12);
        // The bytes contain zero bytes, so the length 11 has to be given.
        QTest::newRow("broken ole2") << u"c.xls"_s << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11);
        QTest::newRow("empty file") << u"d.xlsx"_s << QByteArray();
    }
    void unreadableFilesGiveAMessage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        SheetData s;
        QString error;
        // The same s is used for every row and for the missing-file read below, so it must come
        // back with no rows after a failure.
        QVERIFY(!sheet::readFirstSheet(writeFile(name, bytes), &s, &error));
        QVERIFY2(error.contains(u"无法读取文件"_s), qPrintable(error));
        QCOMPARE(s.rowCount(), 0);
        // A missing file gives a different message from an unreadable one.
        QVERIFY(!sheet::readFirstSheet(dir.filePath(u"missing.xlsx"_s), &s, &error));
        QVERIFY(error.contains(u"不存在"_s));
    }

    void numberAndDateTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Decimals of -1 keep the value's own digits: 13800138000 gets no exponent and 0.1 stays
        // 0.1. A count of 2 pads 3 to "3.00".
        QTest::newRow("phone") << 13800138000.0 << -1 << u"13800138000"_s;
        QTest::newRow("fraction") << 0.1 << -1 << u"0.1"_s;
        QTest::newRow("two decimals") << 3.0 << 2 << u"3.00"_s;
        QTest::newRow("negative") << -12.0 << -1 << u"-12"_s;
    }
    void numberAndDateTexts()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(sheet::numberText(value, decimals), text);
    }

    void serialDates()
    {
        // In the 1900 date system, serial 1 is 1900-01-01 and serial 61 is 1900-03-01, because
        // serial 60 stands for the day 1900-02-29.
        QCOMPARE(sheet::serialDateText(1, false), u"1900-01-01"_s);
        QCOMPARE(sheet::serialDateText(61, false), u"1900-03-01"_s);
        QCOMPARE(sheet::serialDateText(46027, false), u"2026-01-05"_s);
        // The fraction .5 is half a day, shown as 12:00:00 when the time flag is set.
        QCOMPARE(sheet::serialDateText(46027.5, true), u"2026-01-05 12:00:00"_s);
        // The third argument switches to the 1904 date system, where serial 0 is 1904-01-01.
        QCOMPARE(sheet::serialDateText(0, false, true), u"1904-01-01"_s);
        QVERIFY(sheet::isDateFormatCode(u"yyyy\\-mm\\-dd"_s));
        // The quoted "d" is literal text, and [Red] is a colour tag, so neither code counts as a
        // date.
        QVERIFY(!sheet::isDateFormatCode(u"0.00\"d\""_s));
        QVERIFY(!sheet::isDateFormatCode(u"[Red]0.00"_s));
    }
};

QTEST_GUILESS_MAIN(tst_SheetReader)
#include "tst_sheetreader.moc"
