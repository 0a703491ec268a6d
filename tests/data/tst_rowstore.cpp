#include "data/RowStore.h"

#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

// The compact row store on its own: what goes in comes back, across blocks, in
// narrow and wide rows, and a row it cannot address is refused, never wrapped.
class TstRowStore : public QObject
{
    Q_OBJECT

    // A cell as the test writes it: nothing means NULL.
    using Value = std::optional<QByteArray>;
    using Row = QList<Value>;

    static void put(RowStore &s, const Row &row, const std::vector<bool> &tagged)
    {
        s.beginRow();
        for (int c = 0; c < row.size(); ++c) {
            if (!row[c])
                s.nullCell();
            else
                s.cell(row[c]->constData(), row[c]->size(), tagged[size_t(c)] ? 'f' : 0);
        }
    }

    static QByteArray big(qsizetype n, char fill) { return QByteArray(n, fill); }

private slots:
    void cleanup() { RowStore::setLimits({}); }

    void rowsComeBackAsStored_data()
    {
        QTest::addColumn<QList<Row>>("shapes");
        QTest::addColumn<QList<bool>>("tagged");
        QTest::addColumn<int>("repeat");
        QTest::newRow("short texts over many blocks")
            << QList<Row>{{QByteArray("C00000001"), QByteArray("会员一"), QByteArray("100.25")}} << QList<bool>{false, false, false}
            << 60000;
        QTest::newRow("nulls and empty texts")
            << QList<Row>{{Value(), QByteArray(""), Value()}, {QByteArray(""), Value(), QByteArray("x")}}
            << QList<bool>{false, false, false} << 1000;
        QTest::newRow("values with their own type")
            << QList<Row>{{QByteArray("200"), QByteArray("a")}, {QByteArray(""), Value()}} << QList<bool>{true, false}
            << 1000;
        // Past 32 KB of text a row's offsets take 32 bits; NULLs keep their mark.
        QTest::newRow("wide rows among narrow ones")
            << QList<Row>{{QByteArray("a"), Value(), QByteArray("b")},
                          {big(40000, 'w'), Value(), QByteArray("end")},
                          {QByteArray(""), big(32767, 'n'), Value()}}
            << QList<bool>{false, false, true} << 50;
        // Larger than any block: the row gets a block of its own.
        QTest::newRow("row larger than a block")
            << QList<Row>{{QByteArray("k1"), big(9 << 20, 'h')}, {QByteArray("k2"), QByteArray("after")}}
            << QList<bool>{false, false} << 2;
    }
    void rowsComeBackAsStored()
    {
        QFETCH(QList<Row>, shapes);
        QFETCH(QList<bool>, tagged);
        QFETCH(int, repeat);
        const std::vector<bool> tags(tagged.begin(), tagged.end());
        RowStore s;
        s.reset(int(tags.size()), tags);
        std::vector<RowStore::Ref> refs;
        for (int i = 0; i < repeat; ++i)
            for (const Row &row : shapes) {
                put(s, row, tags);
                RowStore::Ref ref;
                QVERIFY2(s.endRow(&ref), qPrintable(s.error()));
                refs.push_back(ref);
            }
        QCOMPARE(s.storedRows(), qint64(refs.size()));
        for (size_t r = 0; r < refs.size(); ++r) {
            const Row &row = shapes[qsizetype(r % size_t(shapes.size()))];
            for (int c = 0; c < row.size(); ++c) {
                const RowStore::Cell cell = s.at(refs[r], c);
                QCOMPARE(cell.null, !row[c].has_value());
                if (cell.null)
                    continue;
                QCOMPARE(QByteArray(cell.data, cell.size), *row[c]);
                QCOMPARE(cell.tag, tags[size_t(c)] ? 'f' : '\0');
            }
        }
    }

    // A store filled again reuses the blocks of the last fill (a list searched or
    // refreshed): each fill reads back its own rows, whether it is smaller, larger,
    // or has a row bigger than any kept block, and after release() too.
    void refillsReadBackTheirOwnRows()
    {
        struct Fill
        {
            int columns;
            int rows;
            qsizetype width;
        };
        const Fill fills[] = {{3, 60000, 40}, {2, 100, 1}, {2, 70000, 12}, {4, 3, 9 << 20}, {1, 5000, 7}};
        RowStore s;
        int n = 0;
        for (const Fill &f : fills) {
            if (++n == 5)
                s.release();
            const std::vector<bool> tags(size_t(f.columns), false);
            s.reset(f.columns, tags);
            std::vector<RowStore::Ref> refs;
            for (int r = 0; r < f.rows; ++r) {
                Row row;
                for (int c = 0; c < f.columns; ++c)
                    row << QByteArray(f.width, char('a' + (r + c + n) % 26));
                put(s, row, tags);
                RowStore::Ref ref;
                QVERIFY2(s.endRow(&ref), qPrintable(s.error()));
                refs.push_back(ref);
            }
            QCOMPARE(s.storedRows(), qint64(f.rows));
            for (int r = 0; r < f.rows; ++r)
                for (int c = 0; c < f.columns; ++c) {
                    const RowStore::Cell cell = s.at(refs[size_t(r)], c);
                    QVERIFY(!cell.null);
                    QCOMPARE(cell.size, f.width);
                    QCOMPARE(cell.data[0], char('a' + (r + c + n) % 26));
                    QCOMPARE(cell.data[f.width - 1], char('a' + (r + c + n) % 26));
                }
        }
    }

    // A row past what the store addresses is refused with a text for the
    // operator; the rows before it stay readable and the store takes rows again.
    void refusesWhatItCannotAddress_data()
    {
        QTest::addColumn<qint64>("rowBytes");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("refusedAt");
        QTest::addColumn<QString>("says");
        QTest::newRow("too many rows") << qint64(0x7fffffff) << qint64(3) << 3 << u"超过 3 行"_s;
        QTest::newRow("row too long") << qint64(200) << qint64(1000) << 4 << u"超过 200 字节"_s;
        QTest::newRow("row too long once widened") << qint64(0x9000) << qint64(1000) << 2 << u"超过 36864 字节"_s;
    }
    void refusesWhatItCannotAddress()
    {
        QFETCH(qint64, rowBytes);
        QFETCH(qint64, rows);
        QFETCH(int, refusedAt);
        QFETCH(QString, says);
        RowStore::setLimits({rowBytes, rows});
        RowStore s;
        s.reset(2);
        // Row i holds 60 * i bytes in its second cell; the wide case's third row
        // fits narrow but not with the wider header.
        const auto second = [&](int i) {
            return rowBytes == 0x9000 && i == 2 ? big(0x9000 - 8, 'x') : big(60 * i, 'y');
        };
        std::vector<RowStore::Ref> kept;
        for (int i = 0; i < refusedAt; ++i) {
            s.beginRow();
            s.cell("k", 1);
            const QByteArray b = second(i);
            s.cell(b.constData(), b.size());
            RowStore::Ref ref;
            QVERIFY2(s.endRow(&ref), qPrintable(s.error()));
            kept.push_back(ref);
        }
        s.beginRow();
        s.cell("k", 1);
        const QByteArray b = second(refusedAt);
        s.cell(b.constData(), b.size());
        RowStore::Ref ref;
        QVERIFY(!s.endRow(&ref));
        QVERIFY2(s.error().contains(says), qPrintable(s.error()));
        QCOMPARE(s.storedRows(), qint64(refusedAt));
        for (int i = 0; i < refusedAt; ++i)
            QCOMPARE(QByteArray(s.at(kept[size_t(i)], 1).data, s.at(kept[size_t(i)], 1).size), second(i));
        if (rows > refusedAt) { // a smaller row after the refused one is taken
            s.beginRow();
            s.cell("k", 1);
            s.nullCell();
            QVERIFY2(s.endRow(&ref), qPrintable(s.error()));
            QVERIFY(s.at(ref, 1).null);
        }
    }
};

QTEST_GUILESS_MAIN(TstRowStore)
#include "tst_rowstore.moc"
