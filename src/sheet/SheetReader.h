#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The first worksheet of a workbook as a person sees it: every cell as the text the
// sheet shows (a card number typed as text "00123" stays "00123", 13800138000 is
// not "1.38E+10", a date cell gives "2024-03-01"). Rows are numbered from 0; a row
// or cell that the file leaves out is empty. No widgets here.
struct SheetData
{
    QList<QStringList> rows; // rows[r][c]; a row may be shorter than columnCount
    int columnCount = 0;     // used columns (the widest row)

    int rowCount() const { return int(rows.size()); }
    QString cell(int row, int col) const
    {
        if (row < 0 || row >= rows.size())
            return {};
        const QStringList &r = rows.at(row);
        return col >= 0 && col < r.size() ? r.at(col) : QString();
    }
    // Row 0: the column headers, one per used column.
    QStringList headers() const;
};

// One interface over the three readers; which one is chosen from the file's
// content first (a zip is .xlsx, an OLE2 file is .xls), its name second (.csv).
namespace sheet {

enum class Format { Unknown, Xlsx, Xls, Csv };

Format detectFormat(const QString &fileName);

// Reads the first worksheet. False with a Chinese *error when the file is missing,
// unreadable, or not a workbook of a known kind.
bool readFirstSheet(const QString &fileName, SheetData *out, QString *error);

// The readers themselves (readFirstSheet picks one).
bool readXlsx(const QString &fileName, SheetData *out, QString *error);
bool readXls(const QString &fileName, SheetData *out, QString *error);
// Comma-separated values in UTF-8 (with or without BOM) or GB18030, RFC 4180 quoting.
bool readCsv(const QString &fileName, SheetData *out, QString *error);
bool parseCsv(const QByteArray &bytes, SheetData *out, QString *error);

// How the sheet shows a number with this format: decimals < 0 means the general
// format (whole numbers in full up to 15 digits, no exponent for card and phone numbers).
QString numberText(double value, int decimals = -1);
// Day number of a spreadsheet date (1900 system, or 1904 when date1904) as text:
// "yyyy-MM-dd", with " hh:mm:ss" when withTime.
QString serialDateText(double serial, bool withTime, bool date1904 = false);
// Whether a number format code shows a date (d, m, y, h, s outside quotes and brackets).
bool isDateFormatCode(const QString &code);
bool isDateFormatId(int numFmtId);

} // namespace sheet
