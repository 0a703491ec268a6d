/*
 * Free functions that tie a DataGrid to its DataSet and to the rest of the program.
 * BuildGridColumns reads a grid's columns from T_FieldShow, and SaveGridLayout writes their
 * current widths back. GridSortText and SortMarkersOf turn sort markers into sort text and back
 * again. ExportGridToExcel checks the data, picks a file name through ChooseExportFile and writes
 * the workbook with WriteGridWorkbook. PrintGrid passes the grid's texts to the table printer.
 * ShowQueryInGrid opens a query, puts it in a grid and then builds that grid's columns.
 */
#include "GridOps.h"

#include "DataGrid.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "core/Money.h"
#include "data/DataSet.h"
#include "sheet/SheetWriter.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QTableView>

#include "ops/GridLayouts.h"
#include "ops/MemberRules.h"
#include "report/GridPrinter.h"
#include "report/TableReport.h"

using namespace Qt::StringLiterals;

namespace {
// The grid's rows as the printer reads them: the texts as shown, in the grid's order.
class GridRows : public ReportDataSource
{
public:
    // Holds the grid without owning it, so the grid must outlive this object; PrintGrid keeps it
    // on the stack only while printTable runs.
    GridRows(const DataGrid *grid, const QStringList &fields) : m_grid(grid), m_fields(fields) {}
    int rowCount() const override { return m_grid->dataSet()->rowCount(); }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, const QString &field) const override
    {
        // A row out of range or a field the data set lacks gives an empty QVariant instead of
        // calling the grid.
        if (row < 0 || row >= rowCount() || !m_grid->dataSet()->hasField(field))
            return {};
        // Uses the grid's display text, so the printout shows the same number formats and "9次"
        // uses as the screen.
        return m_grid->displayText(row, field);
    }
    int currentRow() const override { return m_grid->dataSet()->currentRow(); }

private:
    const DataGrid *m_grid;
    QStringList m_fields;
};
} // namespace

// Returns false when there is no grid, when the config query fails, or when a configured field is
// missing from an open data set. A closed or null data set keeps every configured column. The sort
// markers come from the data set's sort text: "  Name DESC , Code" gives Name descending, then
// Code ascending.
bool BuildGridColumns(DataGrid *grid, DataSet *ds, const QString &configName)
{
    if (!grid)
        return false;
    if (ds && grid->dataSet() != ds)
        grid->setDataSet(ds);
    grid->clearColumns();
    // A shared data set keeps its sort when a window reopens it: the grid shows it.
    grid->setSortMarkers(ds ? SortMarkersOf(ds->sortText()) : QList<QPair<QString, Qt::SortOrder>>{});
    TFrm_Data *data = Frm_Data();
    // The data module's shared query is reopened on each build, so its rows are valid only until
    // the next OpenSQL on it.
    DataSet *q = data->Qry_FieldShow;
    if (!data->OpenSQL(q, u"select * from T_FieldShow where Show=1 and TableName=:t order by ShowID"_s,
                       SqlParams{{u":t"_s, configName}}))
        return false;
    QList<DataGrid::Column> cols;
    bool ok = true;
    for (int r = 0; r < q->rowCount(); ++r) {
        DataGrid::Column c;
        c.field = q->value(r, u"Field"_s).toString().trimmed();
        c.caption = q->value(r, u"Name"_s).toString();
        // A width of zero or less falls back to 80, the same as the Column default.
        c.width = q->value(r, u"Width"_s).toInt();
        if (c.width <= 0)
            c.width = 80;
        // Only a stored value of exactly 1 turns the sum or button on.
        c.sum = q->value(r, u"SumField"_s).toInt() == 1;
        c.button = q->value(r, u"ShowButton"_s).toInt() == 1;
        c.dotsize = q->value(r, u"dotsize"_s).toInt();
        // Without the goods query right a cost price is never shown, printed or exported.
        if (permission::isCostPriceField(c.field) && !permission::showsCostPrices())
            continue;
        // A configured column the query lacks stops the build; the ones before it stay.
        if (ds && ds->isOpen() && !ds->hasField(c.field)) {
            Prompt::error(grid, u"错误"_s, u"找不到字段“%1”，表格只显示它前面的列。"_s.arg(c.field));
            ok = false;
            break;
        }
        cols << c;
    }
    // Runs even after a missing field, so the columns read before it are shown; any sum column
    // also turns the footer on.
    grid->setColumns(cols);
    return ok;
}

// An empty grid counts as saved and writes nothing. The widths are the current ones, in screen
// order. The confirmation message appears only when announce is 1.
bool SaveGridLayout(DataGrid *grid, const QString &configName, int announce)
{
    if (!grid)
        return false;
    const QList<DataGrid::Column> cols = grid->columns();
    if (cols.isEmpty())
        return true;
    QList<gridlayout::ColumnWidth> widths;
    for (const DataGrid::Column &c : cols)
        widths.append({c.field, c.width});
    if (const OpResult r = gridlayout::saveColumns(Frm_Data()->ADOConnection1, configName, widths); !r) {
        Prompt::error(grid, u"错误"_s, r.error);
        return false;
    }
    if (announce == 1)
        Prompt::show(grid, Prompt::programTitle(), u"表格列属性已成功保存!"_s, Prompt::Icon::Question);
    return true;
}

// Example: markers (Name, descending) and (Code, ascending) build "Name DESC , Code, ". Chopping 2
// characters gives "Name DESC , Code", which is returned with two leading spaces. No markers give
// an empty string.
QString GridSortText(const DataGrid *grid)
{
    // Real field names, in marking order; names containing digits sort like any other.
    QString text;
    for (const auto &m : grid->sortMarkers())
        text += m.first + (m.second == Qt::DescendingOrder ? u" DESC , "_s : u", "_s);
    if (text.isEmpty())
        return text;
    text.chop(2);
    return u"  "_s + text;
}

void ApplyGridSort(DataGrid *grid, DataSet *ds)
{
    if (!grid || !ds || !ds->isOpen())
        return;
    // A closed data set is left alone, since it has no rows to sort.
    ds->setSortText(GridSortText(grid));
}

QList<QPair<QString, Qt::SortOrder>> SortMarkersOf(const QString &sortText)
{
    QList<QPair<QString, Qt::SortOrder>> markers;
    // Each comma part gives one marker. A part made only of spaces splits into no words and is
    // skipped below.
    for (const QString &part : sortText.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        Qt::SortOrder order = Qt::AscendingOrder;
        // Only a last word after at least one other counts as an order, so a field that is named
        // "DESC" on its own stays a field. simplified() joins multi-word names back with single
        // spaces.
        if (words.size() > 1 && words.last().compare(u"DESC"_s, Qt::CaseInsensitive) == 0) {
            order = Qt::DescendingOrder;
            words.removeLast();
        } else if (words.size() > 1 && words.last().compare(u"ASC"_s, Qt::CaseInsensitive) == 0) {
            words.removeLast();
        }
        markers.append({words.join(u' '), order});
    }
    return markers;
}

QString ExportFileName(const QString &typed)
{
    // The file is an .xlsx workbook whatever the operator typed, so its name says so:
    // "a.xls" or "a.XLS" becomes "a.xlsx", any other name gets ".xlsx" appended.
    QString name = typed.trimmed();
    // A blank name stays empty, and ChooseExportFile treats that as a cancelled choice.
    if (name.isEmpty())
        return name;
    if (name.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return name;
    if (name.endsWith(u".xls"_s, Qt::CaseInsensitive))
        return name.left(name.size() - 4) + u".xlsx"_s;
    return name + u".xlsx"_s;
}

QString ChooseExportFile(QWidget *parent, const QString &caption)
{
    const QString typed = Prompt::saveFileName(parent, caption, QString(), u"EXCEL文件(*.xlsx)"_s);
    const QString fileName = ExportFileName(typed);
    // Overwriting is asked about only when the name differs from what was typed, because then the
    // file about to be written is not the one the operator picked.
    if (fileName.isEmpty() || (fileName != typed && !Prompt::mayOverwrite(parent, fileName)))
        return {};
    return fileName;
}

// Row 0 holds the captions, data row r goes to sheet row r+1, and the footer goes to row rows+1.
// Column widths are pixels divided by 7 with a floor of 4: 80 px gives about 11.4, and 20 px gives
// 4.
bool WriteGridWorkbook(DataSet *ds, DataGrid *grid, const QString &fileName, QString *error, QWidget *progressParent)
{
    const QList<DataGrid::Column> cols = grid->columns();
    SheetWriter w;
    if (!w.open(fileName, u"Sheet1"_s, ds->rowCount() > 50000)) {
        if (error)
            *error = w.error();
        return false;
    }
    // Caches each column's field index, kind and decimals so the row loop makes no lookups by
    // name. A field the data set lacks gets index -1 and leaves its cells blank.
    struct Out { int index; DataSet::FieldKind kind; int decimals; };
    QList<Out> outs;
    for (int c = 0; c < cols.size(); ++c) {
        w.writeText(0, c, cols[c].caption, true);
        w.setColumnWidth(c, std::max(4.0, cols[c].width / 7.0));
        const int idx = ds->fieldIndex(cols[c].field);
        outs << Out{idx, idx >= 0 ? ds->field(idx).kind : DataSet::FieldKind::Text, grid->columnDecimals(cols[c].field)};
    }
    const int rows = ds->rowCount();
    std::unique_ptr<QProgressDialog> progress;
    // The progress dialog has no cancel button and exists only above 2000 rows. It is updated
    // every 500 rows, and user input is excluded so clicks are not handled in the middle of a
    // write.
    if (rows > 2000) {
        progress = std::make_unique<QProgressDialog>(u"正在导出..."_s, QString(), 0, rows, progressParent);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    for (int r = 0; r < rows; ++r) {
        if (progress && r % 500 == 0) {
            progress->setValue(r);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        for (int c = 0; c < outs.size(); ++c) {
            const Out &o = outs[c];
            if (o.index < 0 || ds->isNull(r, o.index))
                continue;
            // A count card's uses are no amount: written as the grid shows them ("9次").
            if (grid->isUsesCell(r, cols[c].field)) {
                w.writeText(r + 1, c, grid->displayText(r, cols[c].field));
                continue;
            }
            const QVariant v = ds->value(r, o.index);
            switch (o.kind) {
            case DataSet::FieldKind::Integer:
            case DataSet::FieldKind::Float:
            case DataSet::FieldKind::Money:
                // Numbers keep the decimals the grid shows; columnDecimals gives -1 for a column
                // with no number format.
                w.writeNumber(r + 1, c, v.toDouble(), o.decimals);
                break;
            case DataSet::FieldKind::Date: {
                const QDate dt = fmt::toDate(v);
                // Dates that fmt::isDateSet rejects are left empty.
                if (fmt::isDateSet(dt))
                    w.writeDate(r + 1, c, dt);
                break;
            }
            case DataSet::FieldKind::DateTime: {
                const QDateTime dt = fmt::toDateTime(v);
                if (!fmt::isDateSet(dt.date()))
                    break;
                // A timestamp at exactly midnight is written as a plain date.
                if (dt.time() == QTime(0, 0))
                    w.writeDate(r + 1, c, dt.date());
                else
                    w.writeDateTime(r + 1, c, dt);
                break;
            }
            default:
                w.writeText(r + 1, c, v.toString());
            }
        }
    }
    // A sum that fmt::parseNumber accepts is written as a number; other footer text is written as
    // text, and an empty sum leaves the cell blank.
    if (grid->footerVisible()) {
        for (int c = 0; c < cols.size(); ++c) {
            if (!cols[c].sum)
                continue;
            const QString text = grid->footerText(cols[c].field);
            double value = 0;
            if (fmt::parseNumber(text, &value))
                w.writeNumber(rows + 1, c, value, outs[c].decimals, true);
            else if (!text.isEmpty())
                w.writeText(rows + 1, c, text, true);
        }
    }
    if (progress)
        progress->setValue(rows);
    if (!w.close()) {
        if (error)
            *error = w.error();
        return false;
    }
    return true;
}

// The parent defaults to the grid. A closed data set, an empty one or a cancelled file choice each
// return false; only the first two show a message.
bool ExportGridToExcel(DataSet *ds, DataGrid *grid, QWidget *parent)
{
    if (!parent)
        parent = grid;
    if (!ds || !ds->isOpen()) {
        Prompt::plain(parent, u"数据没有显示不能导出成Excel文件!"_s);
        return false;
    }
    if (ds->rowCount() == 0) {
        Prompt::plain(parent, u"没有数据,不能导出成Excel文件!"_s);
        return false;
    }
    const QString fileName = ChooseExportFile(parent, QString());
    if (fileName.isEmpty())
        return false;
    QString error;
    if (!WriteGridWorkbook(ds, grid, fileName, &error, parent)) {
        Prompt::error(parent, u"错误"_s, u"文件"_s + fileName + u"无法写入: "_s + error);
        return false;
    }
    // The file is opened only when the operator answers Ok.
    if (Prompt::show(parent, Prompt::programTitle(), u"文件"_s + fileName + u"已建立，是否打开文件？"_s,
                     Prompt::Icon::Information, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok)
        Prompt::openFile(parent, fileName);
    return true;
}

// Returns silently when the data set is closed. Integer, float and money columns are
// right-aligned, and the sums are the footer texts as shown. The fields list follows the grid's
// column order, so GridRows serves the same columns.
void PrintGrid(DataGrid *grid, const QString &title, bool fitToPageWidth, QWidget *parent)
{
    if (!parent)
        parent = grid;
    DataSet *ds = grid->dataSet();
    if (!ds || !ds->isOpen())
        return;
    QList<GridPrintColumn> cols;
    QStringList fields;
    for (const DataGrid::Column &c : grid->columns()) {
        GridPrintColumn p;
        p.caption = c.caption;
        p.field = c.field;
        p.widthPx = c.width;
        const int idx = ds->fieldIndex(c.field);
        const auto kind = idx >= 0 ? ds->field(idx).kind : DataSet::FieldKind::Text;
        if (kind == DataSet::FieldKind::Integer || kind == DataSet::FieldKind::Float || kind == DataSet::FieldKind::Money)
            p.alignment = Qt::AlignRight;
        p.sumText = c.sum ? grid->footerText(c.field) : QString();
        cols << p;
        fields << c.field;
    }
    GridRows rows(grid, fields);
    printTable(parent, title, cols, rows, fitToPageWidth);
}

// A row counts as uses when its trimmed NewCard value equals members::KindCount. Without a NewCard
// field, any row whose Time is above 0 counts. The data set is read on each call, so a later
// setDataSet is followed.
void ShowCountCardUsesApart(DataGrid *grid, const QStringList &fields)
{
    grid->setUsesRows(fields, [grid](int row) {
        const DataSet *ds = grid->dataSet();
        if (!ds || row < 0 || row >= ds->rowCount())
            return false;
        if (const int kind = ds->fieldIndex(u"NewCard"_s); kind >= 0)
            return ds->value(row, kind).toString().trimmed() == members::KindCount;
        const int time = ds->fieldIndex(u"Time"_s);
        return time >= 0 && ds->value(row, time).toDouble() > 0;
    });
}

// On a failed open, neither the grid nor *result is touched. The grid is switched to the new data
// set before *result takes it over, so the old data set is destroyed only after the grid has
// stopped pointing at it.
bool ShowQueryInGrid(DataGrid *grid, std::unique_ptr<DataSet> *result, Database &db, const QString &sql,
                     const SqlArgs &args, const QString &configName, QWidget *parent)
{
    auto fresh = std::make_unique<DataSet>(&db);
    if (!fresh->open(sql, args)) {
        Prompt::databaseError(parent, fresh->lastError());
        return false;
    }
    grid->setSortMarkers({});
    grid->setDataSet(fresh.get());
    *result = std::move(fresh);
    // Its result is ignored: a missing field has already been reported, and the data is shown
    // anyway.
    BuildGridColumns(grid, result->get(), configName);
    return true;
}

// The menu pops up where the view's context-menu signal points, mapped from the viewport to screen
// coordinates; the connection ends when the menu is destroyed.
void SetGridPopupMenu(DataGrid *grid, QMenu *menu)
{
    QTableView *view = grid->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [menu, view](const QPoint &pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
}
