// Random mutations of small workbooks fed to the readers: no crash, no hang, and a
// failure always comes with a message. Bounded so it runs briefly in the suite;
// ORVALIS_FUZZ_ITERATIONS=100000 runs it longer by hand (ORVALIS_FUZZ_SEED repeats a run).
#include "sheet/SheetReader.h"
#include "sheet/SheetWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unzip.h>
#include <zip.h>

using namespace Qt::StringLiterals;

class tst_SheetFuzz : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Seeded once in initTestCase, so one printed seed replays every case of a run.
    QRandomGenerator rng;
    // Overridden by ORVALIS_FUZZ_ITERATIONS; each of the xlsx, xls and csv cases runs this many
    // times.
    int iterations = 300;

    static QByteArray readAll(const QString &file)
    {
        QFile f(file);
        // An unreadable file gives an empty array, which xls() then rejects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Overwrites the same name each iteration, and returns the path even when opening fails.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return file;
    }

    // Applies 1 to 8 random edits in turn. Each picks its position in the bytes as they are after
    // the previous edits, and on an empty array that position is 0.
    QByteArray mutate(QByteArray b)
    {
        const int edits = 1 + int(rng.bounded(8));
        for (int i = 0; i < edits; ++i) {
            // Later edits may cut the array to nothing, so the position is taken again for each
            // edit.
            const int pos = b.isEmpty() ? 0 : int(rng.bounded(b.size()));
            switch (rng.bounded(5)) {
            case 0: // flip a byte
                if (!b.isEmpty())
                    b[pos] = char(rng.bounded(256));
                break;
            case 1: // cut the tail
                // Keeps bytes [0, pos), so a position of 0 empties the array.
                b.truncate(pos);
                break;
            case 2: // insert a few bytes
                // bounded(6) gives 0..5 and the loop runs down to 0 inclusive, so it inserts 1 to
                // 6 bytes at the same position.
                for (int k = int(rng.bounded(6)); k >= 0; --k)
                    b.insert(pos, char(rng.bounded(256)));
                break;
            case 3: // repeat a slice (long rows, nested elements)
                // The slice is up to 63 bytes and is shorter near the end, then inserted 1 to 20
                // times. For example, 10 bytes repeated 20 times adds 200 bytes.
                b.insert(pos, b.mid(pos, int(rng.bounded(64))).repeated(1 + int(rng.bounded(20))));
                break;
            default: // markup a parser must cope with
                static const QByteArray tokens[] = {"<c r=\"XFD1048576\">", "<row r=\"0\">", "</c>", "t=\"s\"",
                                                    "<v>99999999</v>", "\"", "\r\n", "<is><t>", "s=\"-1\"",
                                                    "<rPh><t>", "&#0;", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>"};
                // Inserted at a random byte, so a token often lands inside another element or
                // attribute.
                b.insert(pos, tokens[rng.bounded(int(std::size(tokens)))]);
            }
        }
        return b;
    }

    // The readers may refuse a damaged file, but only with a message. Anything they accept must
    // stay within the xlsx sheet limits of 16384 columns and 1048576 rows.
    void check(const QString &file, sheet::Format format)
    {
        SheetData s;
        QString error;
        bool ok = false;
        switch (format) {
        case sheet::Format::Xlsx: ok = sheet::readXlsx(file, &s, &error); break;
        case sheet::Format::Xls: ok = sheet::readXls(file, &s, &error); break;
        // Any format other than Xlsx or Xls goes to the CSV reader.
        default: ok = sheet::readCsv(file, &s, &error); break;
        }
        if (!ok)
            QVERIFY(!error.isEmpty());
        else
            QVERIFY(s.columnCount <= 16384 && s.rowCount() <= 1048576);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A set seed makes the mutation sequence repeat. Otherwise a system random seed is drawn
        // and printed so a failing run can be replayed.
        const quint32 seed = qEnvironmentVariableIsSet("ORVALIS_FUZZ_SEED")
            ? quint32(qEnvironmentVariableIntValue("ORVALIS_FUZZ_SEED"))
            : QRandomGenerator::system()->generate();
        qInfo("fuzz seed %u", seed);
        rng.seed(seed);
        if (qEnvironmentVariableIsSet("ORVALIS_FUZZ_ITERATIONS"))
            iterations = qEnvironmentVariableIntValue("ORVALIS_FUZZ_ITERATIONS");
    }

    // Mutates one part of the workbook at a time and zips it again, so the XML
    // readers see the damage (a damaged zip alone is caught by its checksums).
    void xlsx()
    {
        // A small workbook covering text with a leading zero, a large number, a leap-day date and
        // a number with decimals gives the mutations real cell markup to damage.
        const QString seedFile = dir.filePath(u"seed.xlsx"_s);
        SheetWriter w;
        QVERIFY(w.open(seedFile));
        w.writeText(0, 0, u"会员卡号"_s);
        w.writeText(0, 1, u"姓名"_s);
        w.writeText(1, 0, u"00123"_s);
        w.writeNumber(1, 1, 13800138000.0);
        w.writeDate(2, 1, QDate(2024, 2, 29));
        w.writeNumber(3, 3, 1.5, 2);
        QVERIFY(w.close());
        QList<QPair<QString, QByteArray>> parts;
        {
            // Reads every part of the seed workbook fully uncompressed, keeping its name, so each
            // iteration can rebuild the zip.
            unzFile zip = unzOpen64(QFile::encodeName(seedFile).constData());
            QVERIFY(zip);
            for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
                char name[256];
                unz_file_info64 info;
                QVERIFY(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK);
                // Sized from the zip entry's uncompressed size. The read below must return exactly
                // that many bytes, or the test fails.
                QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
                QVERIFY(unzOpenCurrentFile(zip) == UNZ_OK);
                QCOMPARE(unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
                unzCloseCurrentFile(zip);
                parts.append({QString::fromUtf8(name), bytes});
            }
            unzClose(zip);
        }
        const QByteArray seedBytes = readAll(seedFile);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < iterations; ++i) {
            const QString file = dir.filePath(u"m.xlsx"_s);
            // Iterations 7, 15, 23 and so on damage the whole zip file instead of one part.
            if (i % 8 == 7) {
                writeBytes(u"m.xlsx"_s, mutate(seedBytes));
            } else {
                QFile::remove(file);
                zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
                QVERIFY(zip);
                // One part per iteration is damaged, and every other part is written back
                // unchanged.
                const qsizetype victim = rng.bounded(int(parts.size()));
                for (qsizetype p = 0; p < parts.size(); ++p) {
                    const QByteArray bytes = p == victim ? mutate(parts[p].second) : parts[p].second;
                    QVERIFY(zipOpenNewFileInZip(zip, parts[p].first.toUtf8().constData(), nullptr, nullptr, 0, nullptr,
                                                0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION)
                            == ZIP_OK);
                    zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
                    zipCloseFileInZip(zip);
                }
                zipClose(zip, nullptr);
            }
            // The name m.xlsx is reused by every iteration, so only the latest case stays on disk.
            check(file, sheet::Format::Xlsx);
        }
        qInfo("xlsx: %d cases in %lld ms", iterations, t.elapsed());
    }

    void xls()
    {
        // The kept .xls fixture is the seed. It must be found and non-empty, or the loop would
        // only test empty input.
        const QByteArray seed = readAll(QFINDTESTDATA("data/members.xls"));
        QVERIFY(!seed.isEmpty());
        for (int i = 0; i < iterations; ++i)
            check(writeBytes(u"m.xls"_s, mutate(seed)), sheet::Format::Xls);
    }

    void csv()
    {
        // The seed has a quoted comma, a doubled quote, and both CRLF and LF line ends for the
        // mutations to break.
        const QByteArray seed = u"卡号,姓名\r\n00123,\"张,三\"\n\"a\"\"b\",c\n"_s.toUtf8();
        for (int i = 0; i < iterations; ++i)
            check(writeBytes(u"m.csv"_s, mutate(seed)), sheet::Format::Csv);
    }
};

QTEST_GUILESS_MAIN(tst_SheetFuzz)
#include "tst_sheetfuzz.moc"
