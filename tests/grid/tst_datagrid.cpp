/*
 * Exercises the data grid against a scratch database: before every test a G_Test table of three
 * rows and seven T_FieldShow rows under the GridTest configuration are created, and a DataSet is
 * opened over the table. Tests build a DataGrid from that configuration and drive it through
 * header clicks, cell clicks, moved or resized sections and the GridOps helpers for sorting,
 * saving the layout and Excel export. They also drive the two configuration dialogs. Results are
 * checked in the data set, the database, the written workbook and a ScriptedPrompt that records
 * messages, answers and file choices. cleanup drops the data set before the database is torn down.
 */
#include "TestDb.h"
#include "app/Session.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "grid/U_FieldCaption.h"
#include "grid/U_FieldShow.h"

#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {
// A small list with the kinds of columns grids show: codes that look like
// numbers, a field whose name has a digit, floats, money and dates.
const char *const Config = "GridTest";

// Returns one member of a zip archive (an .xlsx workbook here) by running the external unzip with
// -p, which writes the member to standard output; nothing is returned on stdout if the member or
// tool is absent, so later content checks fail rather than crash.
QByteArray zipMember(const QString &file, const QString &member)
{
    QProcess p;
    p.start(u"unzip"_s, {u"-p"_s, file, member});
    p.waitForFinished();
    return p.readAllStandardOutput();
}
} // namespace

// Each private slot is a Qt Test case; init and cleanup run around every one of them, so each case
// starts from the same three rows and column configuration.
class tst_DataGrid : public QObject
{
    Q_OBJECT

    TestDb tdb;
    // Owned here and recreated by openFixture; the grids in each test point at it, so it must
    // outlive them and is reset before the database in cleanup.
    std::unique_ptr<DataSet> ds;

    // Inserts one T_FieldShow row for the GridTest configuration: show picks whether the column
    // appears, showId its position, sum whether the footer totals it, dotsize a decimals hint and
    // width the pixel width; ShowButton always starts at 0.
    void addColumn(const QString &field, const QString &caption, int show, int showId, int sum = 0, int dotsize = 0,
                   int width = 80)
    {
        QVERIFY(tdb.exec(u"insert into T_FieldShow (TableName, Field, Name, Width, Show, ShowID, SumField, ShowButton, dotsize) "
                         "values (?, ?, ?, ?, ?, ?, ?, 0, ?)"_s,
                         {QString::fromLatin1(Config), field, caption, width, show, showId, sum, dotsize}));
    }

    // Opens all of G_Test in ID order, so row r holds ID r+1 unless a sort later reorders it.
    void openFixture()
    {
        ds = std::make_unique<DataSet>(&tdb.db());
        // Naming the table and key lets edit/post write back, which footerSumsAreExact relies on.
        ds->setTable(u"G_Test"_s, u"ID"_s); // edits are written to a named table and key
        QVERIFY2(ds->open(u"select * from G_Test order by ID"_s), qPrintable(ds->lastError()));
    }

private slots:
    void initTestCase()
    {
        // The shipped schema is a resource of a static library: pull it in.
        Q_INIT_RESOURCE(db);
    }

    // Resets the session decimals to 2 because numberFormats changes them per data row and later
    // tests expect two places.
    void init()
    {
        ORVALIS_INIT_DB(tdb);
        Session::instance().PriceDecimals = 2;
        Session::instance().QuantityDecimals = 2;
        Session::instance().AmountDecimals = 2;
        QVERIFY(tdb.exec(u"create table G_Test (ID integer primary key, CardCode varchar(20), MemName varchar(20), "
                         "Other1 varchar(20), Price float, Amount numeric(19,4), EndDate date)"_s));
        // Amounts are written as text and dates as yyyy-MM-dd so they convert exactly below; ID 2
        // carries 1899-12-30, which the grid and export treat as an empty day-zero date.
        const QList<QVariantList> rows = {
            {1, u"000123"_s, u"Zhang"_s, u"b"_s, 1234.5, u"0.1"_s, u"2026-01-05"_s},
            {2, u"A002"_s, u"Li"_s, u"c"_s, 2.25, u"0.2"_s, u"1899-12-30"_s},
            {3, u"000123"_s, u"Wang"_s, u"a"_s, 10.0, u"1000000.7"_s, u"2025-12-31"_s},
        };
        for (const QVariantList &r : rows)
            QVERIFY(tdb.exec(u"insert into G_Test values (?, ?, ?, ?, ?, ?, ?)"_s,
                             {r[0], r[1], r[2], r[3], r[4], tdb.db().money(Money::fromString(r[5].toString())),
                              QDate::fromString(r[6].toString(), u"yyyy-MM-dd"_s)}));
        // Amount is placed at ShowID 2 with a footer sum, dotsize 3 and width 90; the build test
        // checks that width at visible position 2.
        addColumn(u"Amount"_s, u"金额"_s, 1, 2, 1, 3, 90);
        addColumn(u"CardCode"_s, u"卡号"_s, 1, 0);
        addColumn(u"MemName"_s, u"姓名"_s, 1, 1);
        addColumn(u"Other1"_s, u"自定义1"_s, 1, 3);
        addColumn(u"Price"_s, u"单价"_s, 1, 4, 0, 1);
        addColumn(u"EndDate"_s, u"到期"_s, 1, 5);
        // ID has Show 0, so it is configured but hidden; the field chooser starts with it as the
        // only unselected entry.
        addColumn(u"ID"_s, u"编号"_s, 0, 6);
        openFixture();
    }

    void cleanup()
    {
        ds.reset();
        tdb.tearDown();
    }

    // Shown columns come out in ShowID order 0..5 (CardCode, MemName, Amount, Other1, Price,
    // EndDate), and ID is left out because its Show is 0.
    void buildsShownColumnsByShowId()
    {
        DataGrid grid;
        // The grid's view takes the name of its owner plus "_view", checked below.
        grid.setObjectName(u"DBGridEh1"_s);
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        QStringList fields, captions;
        for (const auto &c : grid.columns())
            fields << c.field, captions << c.caption;
        QCOMPARE(fields, QStringList({u"CardCode"_s, u"MemName"_s, u"Amount"_s, u"Other1"_s, u"Price"_s, u"EndDate"_s}));
        QCOMPARE(captions.first(), u"卡号"_s);
        QCOMPARE(grid.columns().at(2).width, 90);
        // Amount has SumField 1, which is enough to turn the footer on.
        QVERIFY(grid.footerVisible());
        QCOMPARE(grid.view()->objectName(), u"DBGridEh1_view"_s);
        const int amount = ds->fieldIndex(u"Amount"_s);
        // Header data is indexed by the data set's field position, not by shown position: the
        // model keeps query order and the header just carries the captions.
        QCOMPARE(grid.view()->model()->headerData(amount, Qt::Horizontal).toString(), u"金额"_s);

        // Selection and current row follow each other.
        grid.view()->selectRow(2);
        // Selecting a view row moves the data set's current row, and moveTo moves the view back,
        // so the two stay in step in both directions.
        QCOMPARE(ds->currentRow(), 2);
        ds->moveTo(1);
        QCOMPARE(grid.view()->currentIndex().row(), 1);
        QCOMPARE(grid.selectedRows(), QList<int>{1});
    }

    // A column whose ShowButton is set draws an ellipsis button at the cell's right edge; clicking
    // there emits ellipsisClicked with the field name and row.
    void ellipsisButtonEmits()
    {
        QVERIFY(tdb.exec(u"update T_FieldShow set ShowButton=1 where TableName=? and Field='MemName'"_s,
                         {QString::fromLatin1(Config)}));
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        grid.resize(800, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy spy(&grid, &DataGrid::ellipsisClicked);
        QTableView *v = grid.view();
        // Row 1 (ID 2, MemName Li) is the target; the view must be shown and exposed first so
        // visualRect gives real coordinates.
        const QRect cell = v->visualRect(v->model()->index(1, ds->fieldIndex(u"MemName"_s)));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
        QCOMPARE(spy.size(), 1);
        // The field name is compared in lower case because the name may come back as the query
        // spells it.
        QCOMPARE(spy.first().at(0).toString().toLower(), u"memname"_s);
        QCOMPARE(spy.first().at(1).toInt(), 1);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
        QCOMPARE(spy.size(), 1); // the text part of the cell only selects
    }

    // The extra NoSuchField row has ShowID 6, after all six real shown columns, so the build fails
    // only after those six are already added.
    void missingFieldStopsBuild()
    {
        addColumn(u"NoSuchField"_s, u"无"_s, 1, 6);
        ScriptedPrompt sp;
        DataGrid grid;
        // A missing field makes BuildGridColumns return false and report one error message through
        // the prompt.
        QVERIFY(!BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        QCOMPARE(sp.messages.size(), 1);
        QCOMPARE(sp.last().caption, u"错误"_s);
        QCOMPARE(sp.last().text, u"找不到字段“NoSuchField”，表格只显示它前面的列。"_s);
        QCOMPARE(grid.columns().size(), 6); // the columns before the missing one stay
    }

    // Each row gives the decimals for price and amount, a data row, a field and the expected text;
    // text and date columns ignore the decimals.
    void numberFormats_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("price 2") << 2 << 0 << u"Price"_s << u"1234.50"_s;
        // 1234.5 with zero decimals shows as 1235, and 1000000.7 below as 1000001: values are
        // rounded, not cut.
        QTest::newRow("price 0") << 0 << 0 << u"Price"_s << u"1235"_s;
        QTest::newRow("price 3") << 3 << 1 << u"Price"_s << u"2.250"_s;
        QTest::newRow("amount 2") << 2 << 2 << u"Amount"_s << u"1000000.70"_s;
        QTest::newRow("amount 0") << 0 << 2 << u"Amount"_s << u"1000001"_s;
        QTest::newRow("text untouched") << 0 << 0 << u"CardCode"_s << u"000123"_s;
        QTest::newRow("date") << 2 << 0 << u"EndDate"_s << u"2026-01-05"_s;
        // Row 1 holds 1899-12-30, which is shown as an empty string rather than a date.
        QTest::newRow("day zero is empty") << 2 << 1 << u"EndDate"_s << QString();
    }

    void numberFormats()
    {
        QFETCH(int, decimals);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        Session::instance().PriceDecimals = decimals;
        Session::instance().AmountDecimals = decimals;
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        // displayText and the model's display data must agree, since the view and other callers
        // read one or the other.
        QCOMPARE(grid.displayText(row, field), shown);
        const QModelIndex idx = grid.view()->model()->index(row, ds->fieldIndex(field));
        QCOMPARE(idx.data().toString(), shown);
    }

    // Footer sums are computed in exact money: 0.1 + 0.2 + 1000000.7 gives 1000001.00, and after
    // row 0 becomes 0.15 the sum is 0.15 + 0.2 + 1000000.7 = 1000001.05.
    void footerSumsAreExact()
    {
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        QCOMPARE(grid.footerText(u"Amount"_s), u"1000001.00"_s);
        // A column without SumField has an empty footer.
        QCOMPARE(grid.footerText(u"MemName"_s), QString());
        ds->moveTo(0);
        QVERIFY(ds->edit());
        ds->setValue(u"Amount"_s, tdb.db().money(Money::fromString(u"0.15"_s)));
        // Posting the edit must refresh the footer without rebuilding the grid.
        QVERIFY(ds->post());
        QCOMPARE(grid.footerText(u"Amount"_s), u"1000001.05"_s);
    }

    // Each case lists header clicks, the expected sort text and the IDs in row order afterwards;
    // the sort text starts with two blanks, separates keys with ", " and marks descending with "
    // DESC ".
    void sortText_data()
    {
        QTest::addColumn<QStringList>("clicks"); // "+" prefix = Ctrl held
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("order");   // IDs after the sort
        // MemName ascending gives Li (ID 2), Wang (3), Zhang (1); a second plain click on the same
        // title flips it to descending: 1, 3, 2.
        QTest::newRow("one column") << QStringList{u"MemName"_s} << u"  MemName"_s << QList<int>{2, 3, 1};
        QTest::newRow("reversed") << QStringList{u"MemName"_s, u"MemName"_s} << u"  MemName DESC "_s
                                  << QList<int>{1, 3, 2};
        // Other1 holds a, b, c on IDs 3, 1, 2; the digit in the name must not be taken as part of
        // a column number.
        QTest::newRow("digit in name") << QStringList{u"Other1"_s} << u"  Other1"_s << QList<int>{3, 1, 2};
        // CardCode descending puts A002 (ID 2) first, then the two 000123 rows are ordered by
        // MemName: Wang (3), Zhang (1).
        QTest::newRow("code desc then name")
            << QStringList{u"CardCode"_s, u"CardCode"_s, u"+MemName"_s} << u"  CardCode DESC , MemName"_s
            << QList<int>{2, 3, 1};
        // A plain click drops earlier keys, so only Other1 remains and the order is 3, 1, 2.
        QTest::newRow("plain click replaces") << QStringList{u"CardCode"_s, u"+MemName"_s, u"Other1"_s}
                                              << u"  Other1"_s << QList<int>{3, 1, 2};
        // Ctrl on an existing key flips it where it stands: CardCode ascending keeps the 000123
        // rows first, Other1 descending orders them b (1) then a (3), and A002 (2) follows.
        QTest::newRow("ctrl click reverses in place")
            << QStringList{u"CardCode"_s, u"+Other1"_s, u"+Other1"_s} << u"  CardCode, Other1 DESC "_s
            << QList<int>{1, 3, 2};
    }

    void sortText()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, text);
        QFETCH(QList<int>, order);
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        // Each change of the title markings is pushed into the data set at once, so rows are
        // resorted after every click.
        QObject::connect(&grid, &DataGrid::sortMarkingChanged, &grid, [&] { ApplyGridSort(&grid, ds.get()); });
        for (const QString &c : clicks) {
            const bool ctrl = c.startsWith(u'+');
            // The click uses the field name as the query reports it, looked up through the field
            // index, since that is how the markers are keyed.
            const QString name = ds->field(ds->fieldIndex(ctrl ? c.mid(1) : c)).name; // as the query names it
            grid.clickTitle(name, ctrl);
        }
        // Compared case-insensitively because the field names in the text follow the query's
        // spelling.
        QCOMPARE(GridSortText(&grid).toLower(), text.toLower());
        QList<int> ids;
        for (int r = 0; r < ds->rowCount(); ++r)
            ids << ds->value(r, u"ID"_s).toInt();
        QCOMPARE(ids, order);
    }

    // The data set is shared and keeps its sort when a window opens it again (or
    // after logging in again): the new grid shows the markers of that sort.
    void reopenedGridShowsTheDataSetsSort()
    {
        {
            // The first grid is destroyed at the end of this block; only the data set keeps the
            // CardCode DESC, MemName sort.
            DataGrid first;
            QVERIFY(BuildGridColumns(&first, ds.get(), QString::fromLatin1(Config)));
            first.clickTitle(ds->field(ds->fieldIndex(u"CardCode"_s)).name, false);
            first.clickTitle(ds->field(ds->fieldIndex(u"CardCode"_s)).name, false);
            first.clickTitle(ds->field(ds->fieldIndex(u"MemName"_s)).name, true);
            ApplyGridSort(&first, ds.get());
        }
        // Reopening with an ORDER BY ID query still leaves the data set's own sort in place, which
        // the rows checked below show.
        QVERIFY(ds->open(u"select * from G_Test order by ID"_s));
        DataGrid again;
        QVERIFY(BuildGridColumns(&again, ds.get(), QString::fromLatin1(Config)));
        // A grid built on an already sorted data set takes its markers from that sort, in key
        // order with directions.
        const auto markers = again.sortMarkers();
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers[0].first.toLower(), u"cardcode"_s);
        QCOMPARE(markers[0].second, Qt::DescendingOrder);
        QCOMPARE(markers[1].first.toLower(), u"memname"_s);
        QCOMPARE(markers[1].second, Qt::AscendingOrder);
        // The grid's sort text is the data set's sort text with the two leading blanks.
        QCOMPARE(GridSortText(&again), ds->sortText().prepend(u"  "_s));
        // and the rows are in that order
        QCOMPARE(ds->text(0, ds->fieldIndex(u"CardCode"_s)), u"A002"_s);
        // With CardCode descending then MemName, row 0 is A002 and row 1 is the 000123 row named
        // Wang.
        QCOMPARE(ds->text(1, ds->fieldIndex(u"MemName"_s)), u"Wang"_s);
    }

    void headerClickMarks()
    {
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        grid.resize(800, 300);
        grid.show();
        QSignalSpy spy(&grid, &DataGrid::sortMarkingChanged);
        QHeaderView *h = grid.view()->horizontalHeader();
        const int logical = ds->fieldIndex(u"MemName"_s);
        // The click lands 10 pixels into the MemName section, found by logical index because
        // sections are addressed by data set field position.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(logical) + 10, h->height() / 2));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(grid.sortMarkers().size(), 1);
        // A first header click marks one key ascending and emits sortMarkingChanged once.
        QCOMPARE(grid.sortMarkers().first().second, Qt::AscendingOrder);
    }

    void saveLayoutAfterMove()
    {
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        QHeaderView *h = grid.view()->horizontalHeader();
        // The operator drags "金额" to the front and widens "姓名".
        const int amount = ds->fieldIndex(u"Amount"_s);
        // Only the visual position changes here; the logical index stays the data set's field
        // index.
        h->moveSection(h->visualIndex(amount), 0);
        h->resizeSection(ds->fieldIndex(u"MemName"_s), 150);
        ScriptedPrompt sp;
        // SaveGridLayout writes each shown column's visual position into ShowID and its width into
        // Width, then confirms through a message with the Question icon.
        QVERIFY(SaveGridLayout(&grid, QString::fromLatin1(Config), 1));
        QVERIFY(sp.hasText(u"表格列属性已成功保存!"_s));
        QCOMPARE(sp.last().icon, Prompt::Icon::Question);
        auto pos = [&](const char *f) {
            return tdb.scalar(u"select ShowID from T_FieldShow where TableName=? and Field=?"_s,
                              {QString::fromLatin1(Config), QString::fromLatin1(f)}).toInt();
        };
        // After the move Amount is position 0, CardCode and MemName shift to 1 and 2, and EndDate
        // stays at 5.
        QCOMPARE(pos("Amount"), 0);
        QCOMPARE(pos("CardCode"), 1);
        QCOMPARE(pos("MemName"), 2);
        QCOMPARE(pos("EndDate"), 5);
        QCOMPARE(tdb.scalar(u"select Width from T_FieldShow where TableName=? and Field='MemName'"_s,
                            {QString::fromLatin1(Config)}).toInt(), 150);
        // A rebuild shows the saved order.
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        QCOMPARE(grid.columns().first().field, u"Amount"_s);

        // A sort keeps the operator's order (the model is reset underneath).
        grid.clickTitle(ds->field(ds->fieldIndex(u"MemName"_s)).name, false);
        // Sorting resets the model, and the grid must reapply the operator's section order and
        // widths afterwards.
        ApplyGridSort(&grid, ds.get());
        QCOMPARE(grid.columns().first().field, u"Amount"_s);
        QCOMPARE(grid.columns().at(2).width, 150);

        // Nothing to save, nothing said.
        sp.clear();
        // A grid with no columns saves successfully but shows no confirmation.
        DataGrid empty;
        QVERIFY(SaveGridLayout(&empty, QString::fromLatin1(Config), 1));
        QVERIFY(sp.messages.isEmpty());
    }

    // The typed name is trimmed, an .xls ending in any case becomes .xlsx, a bare name gets .xlsx,
    // and an empty name (dialog cancelled) stays empty.
    void exportFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare") << u" a "_s << u"a.xlsx"_s;
        QTest::newRow("xls") << u"a.xls"_s << u"a.xlsx"_s;
        QTest::newRow("XLS") << u"a.XLS"_s << u"a.xlsx"_s;
        QTest::newRow("xlsx") << u"a.xlsx"_s << u"a.xlsx"_s;
        QTest::newRow("cancelled") << QString() << QString();
    }

    void exportFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(ExportFileName(typed), written);
    }

    void exportReadBack()
    {
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        ScriptedPrompt sp;
        // The chosen file ends in .XLS; the export writes members.xlsx instead, and the
        // confirmation names that file.
        const QString file = tdb.home() + u"/members.XLS"_s;
        sp.chooseFile(file);
        // Cancel answers the "open the file?" question, so nothing is launched.
        sp.answer(QMessageBox::Cancel);
        QVERIFY(ExportGridToExcel(ds.get(), &grid));
        const QString written = tdb.home() + u"/members.xlsx"_s;
        QVERIFY(QFile::exists(written));
        QVERIFY(sp.hasText(u"文件"_s + written + u"已建立，是否打开文件？"_s));
        QCOMPARE(sp.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);

        const QString strings = QString::fromUtf8(zipMember(written, u"xl/sharedStrings.xml"_s));
        const QString sheet = QString::fromUtf8(zipMember(written, u"xl/worksheets/sheet1.xml"_s));
        QVERIFY2(strings.contains(u"<t>卡号</t>"_s) && strings.contains(u"<t>金额</t>"_s), qPrintable(strings));
        QVERIFY(strings.contains(u"<t>000123</t>"_s)); // a code stays text
        // A1 header, A2 the code as a shared string, E2 (Price) a number, C5 the footer sum.
        QVERIFY2(sheet.contains(u"<c r=\"A2\" t=\"s\""_s), qPrintable(sheet));
        QVERIFY(sheet.contains(QRegularExpression(u"<c r=\"E2\"[^>]*><v>1234.5</v>"_s)));
        // The footer sum 1000001.00 is written as the number 1000001 in C5, and A5 is absent
        // because CardCode has no sum.
        QVERIFY(sheet.contains(QRegularExpression(u"<c r=\"C5\"[^>]*><v>1000001</v>"_s)));
        QVERIFY(!sheet.contains(u"r=\"A5\""_s));
        // The date is a number with a date style; day zero stays empty.
        QVERIFY(sheet.contains(QRegularExpression(u"<c r=\"F2\" s=\"\\d+\"><v>46027</v>"_s)));
        QVERIFY(!sheet.contains(u"r=\"F3\""_s));
    }

    // File dialogs start in the program's home, then in the folder last used;
    // "open the file?" answered yes with no program for it says so.
    void exportStartFolderAndOpening()
    {
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        ScriptedPrompt sp;
        QVERIFY(QDir().mkpath(tdb.home() + u"/out"_s));
        // The first export starts the file dialog in the program home; choosing a file in out
        // makes out the next start folder.
        sp.chooseFile(tdb.home() + u"/out/a.xlsx"_s);
        sp.answer(QMessageBox::Cancel);
        QVERIFY(ExportGridToExcel(ds.get(), &grid));
        sp.chooseFile(tdb.home() + u"/out/b"_s);
        sp.answer(QMessageBox::Ok);
        // Answering Ok asks to open the file, and openSucceeds false makes that open fail so the
        // warning path runs.
        sp.openSucceeds = false;
        QVERIFY(ExportGridToExcel(ds.get(), &grid));
        // fileDirs records where each dialog started: home first, then the folder of the previous
        // choice.
        QCOMPARE(sp.fileDirs, (QStringList{tdb.home(), tdb.home() + u"/out"_s}));
        QCOMPARE(sp.opened, QStringList{tdb.home() + u"/out/b.xlsx"_s});
        QCOMPARE(sp.last().caption, u"警告"_s);
        QVERIFY2(sp.last().text.contains(u"没有可以打开这个文件的程序"_s) && sp.last().text.contains(u"b.xlsx"_s),
                 qPrintable(sp.last().text));
    }

    void exportRefusals()
    {
        DataGrid grid;
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        ScriptedPrompt sp;
        // No file was chosen, so export returns false silently.
        QVERIFY(!ExportGridToExcel(ds.get(), &grid)); // file dialog cancelled
        QVERIFY(sp.messages.isEmpty());
        QVERIFY(ds->open(u"select * from G_Test where ID < 0"_s));
        // An open but empty result set is refused with a message, as is a closed data set below.
        QVERIFY(!ExportGridToExcel(ds.get(), &grid));
        QVERIFY(sp.hasText(u"没有数据,不能导出成Excel文件!"_s));
        ds->close();
        QVERIFY(!ExportGridToExcel(ds.get(), &grid));
        QVERIFY(sp.hasText(u"数据没有显示不能导出成Excel文件!"_s));
    }

    void fieldChooserMovesAndSaves()
    {
        ScriptedPrompt sp;
        TFrm_FieldShow dlg;
        dlg.ConfigTableName = QString::fromLatin1(Config);
        dlg.show();
        auto *src = dlg.findChild<QListWidget *>(u"SrcList"_s);
        auto *dst = dlg.findChild<QListWidget *>(u"DstList"_s);
        auto *right = dlg.findChild<QPushButton *>(u"SP_right"_s);
        auto *left = dlg.findChild<QPushButton *>(u"SP_left"_s);
        auto *allLeft = dlg.findChild<QPushButton *>(u"SP_allleft"_s);
        auto *allRight = dlg.findChild<QPushButton *>(u"SP_allright"_s);
        QVERIFY(src && dst && right && left && allLeft && allRight);
        QCOMPARE(dlg.windowTitle(), u"选择显示的字段"_s);
        // The source list holds hidden columns (only ID) and the destination list the six shown
        // ones.
        QCOMPARE(src->count(), 1);
        QCOMPARE(dst->count(), 6);

        src->setCurrentRow(0);
        right->click();
        QCOMPARE(src->count(), 0);
        // Once the source list is empty, both move-right buttons are disabled.
        QVERIFY(!right->isEnabled() && !allRight->isEnabled());
        // An item moved right is appended at the end of the destination list.
        QCOMPARE(dst->item(6)->text(), u"编号"_s);

        dst->setCurrentItem(dst->findItems(u"姓名"_s, Qt::MatchExactly).first());
        left->click();
        QCOMPARE(src->count(), 1);
        // After moving an item left, selection goes to the first row of the list it left.
        QCOMPARE(dst->currentRow(), 0); // the first item of the list moved from is selected

        dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
        // Pressing OK twice saves twice and reports success both times.
        dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
        QCOMPARE(sp.texts(), QStringList({u"修改完成！"_s, u"修改完成！"_s}));
        auto shown = [&](const char *f) {
            return tdb.scalar(u"select Show from T_FieldShow where TableName=? and Field=?"_s,
                              {QString::fromLatin1(Config), QString::fromLatin1(f)}).toInt();
        };
        QCOMPARE(shown("MemName"), 0);
        QCOMPARE(shown("ID"), 1);
        QCOMPARE(shown("CardCode"), 1);

        allLeft->click();
        QCOMPARE(dst->count(), 0);
        QVERIFY(!left->isEnabled() && !allLeft->isEnabled() && right->isEnabled());
        // With every column moved left, saving sets Show to 0 on all rows of the configuration.
        dlg.Btn_okClick();
        QCOMPARE(tdb.scalar(u"select count(*) from T_FieldShow where TableName=? and Show=1"_s,
                            {QString::fromLatin1(Config)}).toInt(), 0);
    }

    // A caption stored with a trailing blank is still the row the chooser names;
    // a caption that names no row is reported, not announced as done.
    void fieldChooserMatchesTrimmedAndReportsNoRow()
    {
        // The stored caption gets a trailing blank; the chooser must still match the listed item
        // to this row.
        QVERIFY(tdb.exec(u"update T_FieldShow set Name='姓名 ' where TableName=? and Field='MemName'"_s,
                         {QString::fromLatin1(Config)}));
        ScriptedPrompt sp;
        TFrm_FieldShow dlg;
        dlg.ConfigTableName = QString::fromLatin1(Config);
        dlg.show();
        auto *src = dlg.findChild<QListWidget *>(u"SrcList"_s);
        auto *dst = dlg.findChild<QListWidget *>(u"DstList"_s);
        // listed in ShowID order
        QCOMPARE(dst->item(0)->text(), u"卡号"_s);
        // The list may keep the blank, so the text is trimmed before comparing.
        QCOMPARE(dst->item(1)->text().trimmed(), u"姓名"_s);
        dst->setCurrentRow(1);
        dlg.findChild<QPushButton *>(u"SP_left"_s)->click();
        dlg.Btn_okClick();
        QCOMPARE(sp.texts(), QStringList{u"修改完成！"_s});
        QCOMPARE(tdb.scalar(u"select Show from T_FieldShow where TableName=? and Field='MemName'"_s,
                            {QString::fromLatin1(Config)}).toInt(), 0);

        // Another workstation renames the caption meanwhile: nothing matches any more.
        QVERIFY(tdb.exec(u"update T_FieldShow set Name='名字' where TableName=? and Field='MemName'"_s,
                         {QString::fromLatin1(Config)}));
        src->setCurrentRow(src->count() - 1);
        dlg.findChild<QPushButton *>(u"SP_right"_s)->click();
        dlg.Btn_okClick();
        // The failed save adds one message that names the unmatched caption instead of the success
        // text, and MemName stays hidden.
        QCOMPARE(sp.messages.size(), 2);
        QVERIFY2(sp.last().text != u"修改完成！"_s, qPrintable(sp.last().text));
        QVERIFY(sp.last().text.contains(u"姓名"_s));
        QCOMPARE(tdb.scalar(u"select Show from T_FieldShow where TableName=? and Field='MemName'"_s,
                            {QString::fromLatin1(Config)}).toInt(), 0);
    }

    // Not a check: a picture of a grid for people to look at (set ORVALIS_SHOT_DIR).
    void screenshot()
    {
        // Runs only when ORVALIS_SHOT_DIR names an output folder; otherwise the case is skipped.
        const QString dir = qEnvironmentVariable("ORVALIS_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("ORVALIS_SHOT_DIR not set");
        DataGrid grid;
        grid.setObjectName(u"DBGridEh1"_s);
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        grid.setMultiSelect(true);
        // Rows whose EndDate is expired are painted red.
        grid.setRowColor([this](int row) { return fmt::isExpired(ds->value(row, u"EndDate"_s)) ? QColor(Qt::red) : QColor(); });
        grid.clickTitle(ds->field(ds->fieldIndex(u"CardCode"_s)).name, false);
        grid.clickTitle(ds->field(ds->fieldIndex(u"CardCode"_s)).name, false);
        grid.clickTitle(ds->field(ds->fieldIndex(u"MemName"_s)).name, true);
        ApplyGridSort(&grid, ds.get());
        QTableView *v = grid.view();
        QVERIFY(tdb.exec(u"update T_FieldShow set ShowButton=1 where TableName=? and Field='MemName'"_s, {QString::fromLatin1(Config)}));
        // Rebuilding after the sort turns on the MemName ellipsis button while the data set keeps
        // its sort.
        QVERIFY(BuildGridColumns(&grid, ds.get(), QString::fromLatin1(Config)));
        v->selectRow(1);
        grid.resize(700, 220);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QDir().mkpath(dir);
        QVERIFY(grid.grab().save(dir + u"/grid.png"_s));
    }

    // The caption editor shows the GridTest rows in its own DataGrid and saves edited captions
    // when OK is pressed.
    void captionEditorSaves()
    {
        ScriptedPrompt sp;
        TFrm_FieldCaption dlg;
        dlg.ConfigTableName = QString::fromLatin1(Config);
        dlg.show();
        DataGrid *grid = dlg.findChild<DataGrid *>(u"DBGridEh1"_s);
        QVERIFY(grid);
        // The caption editor lays itself out from its own shipped configuration.
        QCOMPARE(grid->columns().size(),
                 tdb.scalar(u"select count(*) from T_FieldShow where TableName='FieldCaption' and Show=1"_s).toInt());
        QVERIFY(grid->columns().size() > 1);
        DataSet *q = grid->dataSet();
        // Seven rows, one for each T_FieldShow row added in init, including hidden ID.
        QCOMPARE(q->rowCount(), 7);
        const int row = q->find(u"Field"_s, u"MemName"_s);
        QVERIFY(row >= 0);
        QAbstractItemModel *m = grid->view()->model();
        // The edit goes through the view's model, the same path a typed change takes.
        QVERIFY(m->setData(m->index(row, q->fieldIndex(u"Name"_s)), u"会员姓名"_s));
        dlg.findChild<QPushButton *>(u"BitBtn1"_s)->click();
        // A successful save shows no message; any texts are printed if this fails.
        QVERIFY2(sp.messages.isEmpty(), qPrintable(sp.texts().join(u'|')));
        QVERIFY(!dlg.isVisible()); // OK saves and closes
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The new caption is stored for MemName under GridTest.
        QCOMPARE(tdb.scalar(u"select Name from T_FieldShow where TableName=? and Field='MemName'"_s,
                            {QString::fromLatin1(Config)}).toString(), u"会员姓名"_s);
    }
};

QTEST_MAIN(tst_DataGrid)
#include "tst_datagrid.moc"
