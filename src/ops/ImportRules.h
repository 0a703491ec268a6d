#pragma once
#include "data/Database.h"
#include "sheet/SheetReader.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Bulk import of members and goods from a worksheet: the stored field mapping
// (T_Import) and the writing of one worksheet row, each row in a transaction of
// its own, through the same operations the editors use. No widgets.
namespace importer {

enum class Target { Members, Goods };

// T_Import.tablename of a target: "custom" (members) or "goods".
QString tableKey(Target t);
Target targetOf(const QString &tableKey); // compared without case; anything but "custom" is goods

struct Mapping
{
    QString field;  // S_Field: column of the target table
    QString header; // F_Field: the worksheet header mapped to it
};

// Proposes the worksheet's columns by position: the first n mapping rows (in
// ImportID order) get the n headers; rows beyond keep what they had.
bool prefillMapping(Database &db, Target t, const QStringList &headers, QString *error);

// The mapping rows whose header is not empty (a blank or a single space means the
// field is not imported), in ImportID order. Fields that are not importable
// columns of the target are left out.
bool activeMappings(Database &db, Target t, QList<Mapping> *out, QString *error);

// Mapped headers that the sheet does not have (compared trimmed, without case).
QStringList unknownHeaders(const QList<Mapping> &mappings, const QStringList &sheetHeaders);

struct RowFailure
{
    int row = 0;    // row number as the sheet shows it (headers are row 1)
    QString reason;
};

struct Summary
{
    int imported = 0;
    int failed = 0;
    bool cancelled = false;
    QList<RowFailure> failures;
};

// "导入数据完成,导入成功 {n} 条,导入失败 {m} 条".
QString summaryText(const Summary &s);
// One line per failed row: "第{row}行：{reason}".
QString failuresText(const Summary &s);

// Writes worksheet rows into the target. Each row is its own unit: a row that
// fails is rolled back, counted with its reason, and the next row goes on. The
// units are committed together in batches (one flush to disk per batch instead of
// one per row); when a batch's commit fails, its rows are written again one
// commit each, so every row ends up stored or counted as failed.
class RowImporter
{
public:
    RowImporter(Database &db, Target t, const SheetData &sheet, const QList<Mapping> &mappings,
                const QString &recorder);
    // Commits the open batch: rows reported as imported are stored.
    ~RowImporter();
    RowImporter(const RowImporter &) = delete;
    RowImporter &operator=(const RowImporter &) = delete;

    // Rows per batch; at most this many rows are written again after a failed commit.
    static constexpr int BatchRows = 500;

    // Data rows are 1 … sheet.rowCount() − 1 (row 0 holds the headers).
    int firstRow() const { return 1; }
    int endRow() const { return m_sheet.rowCount(); }
    // Imports one data row; false when it failed (counted in summary()). The row is
    // stored once its batch is committed: every BatchRows rows, by flush(), or by finish().
    bool importRow(int row);
    // Commits the rows imported so far. A window calls it before it lets other work
    // run on the connection (processing events), so that work is never part of a batch.
    void flush();
    // All data rows, without a window (tests, command line), then finish().
    const Summary &importAll();
    // After the last row: commits the last batch and refreshes the planner's
    // statistics of the tables written.
    void finish();
    const Summary &summary() const { return m_summary; }
    Summary &summary() { return m_summary; }

private:
    bool fail(int row, const QString &reason);
    bool writeRow(int row);
    bool checkRepeated(int row, const QString &code, const QString &codeCaption);
    bool importMember(int row, const QHash<QString, QString> &values);
    bool importGoods(int row, const QHash<QString, QString> &values);

    Database &m_db;
    Target m_target;
    const SheetData &m_sheet;
    QList<QPair<QString, int>> m_columns; // field → sheet column
    QString m_recorder;
    QString m_firstLevel;                  // an upgrade card without a level gets the first one
    QHash<QString, int> m_seenCodes;       // code (lower case) → row that had it first
    Summary m_summary;

    // The open batch, and what to undo in the counts when its commit fails.
    bool m_batchOpen = false;
    QList<int> m_batchRows;
    QStringList m_batchCodes; // keys added to m_seenCodes by the batch's rows
    int m_batchImported = 0;
    int m_batchFailed = 0;
    qsizetype m_batchFailures = 0;
};

// Day given as a sheet shows it: 2024-03-01, 2024/3/1, 2024.3.1, 20240301,
// optionally followed by a time. Invalid date when it is none of these.
QDate parseDate(const QString &text);

} // namespace importer
