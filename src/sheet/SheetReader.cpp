/*
 * Reads the first worksheet of an .xlsx, .xls or CSV file into a SheetData grid of display text.
 * readFirstSheet checks that the file exists, and detectFormat picks a reader from the first bytes
 * and then the suffix. Each reader fills the grid through setCell and ends with
 * trimTrailingEmptyRows. The .xlsx path opens the zip and finds the first sheet's part and the
 * 1904 flag. It then loads shared strings and cell formats, streams the sheet's XML, and turns
 * numbers and date serials into text with numberText and serialDateText. Every failure returns
 * false through fail with a message.
 */
#include "SheetReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cmath>
#include <freexl.h>
#include <unzip.h>

using namespace Qt::StringLiterals;

// Builds one header per used column from row 0 through cell(), so a row 0 shorter than columnCount
// is padded with empty strings, and an empty sheet gives an empty list.
QStringList SheetData::headers() const
{
    QStringList h;
    h.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c)
        h << cell(0, c);
    return h;
}

namespace sheet {

namespace {

// Excel's own limits; anything beyond comes from a damaged file.
constexpr int MaxRows = 1048576;
// Also bounds parseRef, which gives up as soon as the value of a reference's letters passes it.
constexpr int MaxColumns = 16384;
// A workbook part larger than this is not read (a zip bomb would otherwise fill memory).
constexpr qint64 MaxPartBytes = qint64(1) << 30;

// Returns false so callers can write return fail(...); a null error pointer just drops the
// message.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Shows only the file's name, not its folder.
QString notReadable(const QString &fileName)
{
    return u"无法读取文件“"_s + QFileInfo(fileName).fileName() + u"”：它不是可以识别的Excel工作簿或CSV文件。"_s;
}

// Silently drops negative cells and cells beyond Excel's limits, grows the row list and the row to
// reach the cell, and widens columnCount. For example, writing (2, 3) into an empty sheet leaves
// rows 0–1 empty, gives row 2 four entries and sets columnCount to 4.
void setCell(SheetData *out, int row, int col, const QString &text)
{
    if (row < 0 || row >= MaxRows || col < 0 || col >= MaxColumns)
        return;
    if (out->rows.size() <= row)
        out->rows.resize(row + 1);
    QStringList &r = out->rows[row];
    if (r.size() <= col)
        r.resize(col + 1);
    r[col] = text;
    out->columnCount = std::max(out->columnCount, col + 1);
}

// Drops empty rows at the end: a used range that only carries formatting is not data.
void trimTrailingEmptyRows(SheetData *out)
{
    // A row counts as empty when it has no entries or only empty strings, so padding and blank CSV
    // lines at the end go; empty rows in the middle stay.
    auto empty = [](const QStringList &r) {
        return std::all_of(r.cbegin(), r.cend(), [](const QString &s) { return s.isEmpty(); });
    };
    while (!out->rows.isEmpty() && empty(out->rows.constLast()))
        out->rows.removeLast();
}

// ---- .xlsx ----

// The workbook's zip archive, read with the same minizip that the .xlsx writer uses
// (QuaZip carries its own copy of those functions, and the two cannot share a process).
class ZipArchive
{
public:
    // unzOpen64 gives null for a file it cannot open as a zip, which isOpen reports; the handle is
    // owned here and closed once in the destructor, hence no copying.
    explicit ZipArchive(const QString &fileName) : m_zip(unzOpen64(QFile::encodeName(fileName).constData())) {}
    ~ZipArchive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    // A part's bytes; false when it is missing, damaged (checksum) or too large.
    bool read(const QString &name, QByteArray *bytes)
    {
        bytes->clear();
        // The buffer is cleared first so a failed read never leaves an earlier part's bytes in it;
        // each read locates and opens its part afresh.
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2 /* without case */) != UNZ_OK)
            return false;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        char buf[65536];
        bool ok = true;
        for (;;) {
            const int n = unzReadCurrentFile(m_zip, buf, sizeof buf);
            // A read error or growth past MaxPartBytes (1 GiB) stops with ok false; the part is
            // still closed below so the archive stays usable for the next read.
            if (n < 0 || bytes->size() + n > MaxPartBytes) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            bytes->append(buf, n);
        }
        // Closing checks the CRC of a part read to its end.
        return unzCloseCurrentFile(m_zip) == UNZ_OK && ok;
    }

private:
    unzFile m_zip;
};

// Text of the element the reader stands on, with phonetic guides (rPh) left out.
QString richText(QXmlStreamReader &x)
{
    QString text;
    const QStringView endName = x.name();
    const QString end = endName.toString();
    // Called with the reader on the element's start tag; depth counts nested starts so that only
    // the matching end tag at depth 0 stops the loop.
    int depth = 0;
    bool inPhonetic = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            // readElementText consumes the end tag of <t>, so no EndElement arrives for it and
            // depth is lowered at once; <t> text inside an rPh run is skipped until rPh ends.
            if (x.name() == u"rPh")
                inPhonetic = true;
            else if (x.name() == u"t" && !inPhonetic)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 0 && x.name() == end)
                break;
            if (x.name() == u"rPh")
                inPhonetic = false;
            --depth;
        }
    }
    return text;
}

// Each si element takes the next position, and that position is the index a cell of type "s"
// gives.
QStringList readSharedStrings(const QByteArray &bytes)
{
    QStringList strings;
    QXmlStreamReader x(bytes);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si")
            strings << richText(x);
    }
    return strings;
}

// Cell style index → number format: decimals (-1 general), or a date/time format.
struct CellFormat
{
    int decimals = -1;
    bool date = false;
    bool time = false;
};

// Counts the 0 and # right after the first dot. "0.00" gives 2 and "0.0%" gives 1. "#,##0" gives 0
// because it has a 0 but no dot, and a code with neither gives -1, the general format.
int decimalsOf(const QString &code)
{
    const qsizetype dot = code.indexOf(u'.');
    if (dot < 0)
        return code.contains(u'0') ? 0 : -1;
    int n = 0;
    for (qsizetype i = dot + 1; i < code.size() && (code[i] == u'0' || code[i] == u'#'); ++i)
        ++n;
    return n;
}

// Custom codes are collected as numFmt elements are met, so they apply to xf entries that follow
// them. Each xf inside cellXfs appends one CellFormat, so its place in the list is the style index
// a cell's s attribute names. A custom code wins over the built-in id table, and time is set only
// for date formats.
QList<CellFormat> readStyles(const QByteArray &bytes)
{
    QHash<int, QString> custom;
    QList<CellFormat> formats;
    QXmlStreamReader x(bytes);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"numFmt") {
                custom.insert(x.attributes().value(u"numFmtId"_s).toInt(), x.attributes().value(u"formatCode"_s).toString());
            } else if (x.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == u"xf") {
                const int id = x.attributes().value(u"numFmtId"_s).toInt();
                CellFormat f;
                const auto it = custom.constFind(id);
                if (it != custom.constEnd()) {
                    f.date = isDateFormatCode(*it);
                    f.time = f.date && (it->contains(u'h', Qt::CaseInsensitive) || it->contains(u's', Qt::CaseInsensitive));
                    f.decimals = f.date ? -1 : decimalsOf(*it);
                } else {
                    f.date = isDateFormatId(id);
                    f.time = id == 22 || (id >= 18 && id <= 21) || (id >= 45 && id <= 47);
                    if (id == 1 || id == 3 || id == 9 || id == 37 || id == 38)
                        f.decimals = 0;
                    else if (id == 2 || id == 4 || id == 10 || id == 39 || id == 40)
                        f.decimals = 2;
                }
                formats << f;
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return formats;
}

// "BC12" → column 54 (from 0), row 11 (from 0); false when it is not a reference.
bool parseRef(QStringView ref, int *row, int *col)
{
    // Letters are read in base 26 with A as 1: "BC12" gives 2*26+3 = 55, so column 54, and "12"
    // gives row 11. It fails when there are no letters, no digits, trailing characters that are
    // not digits, or a row outside 1..MaxRows.
    int c = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (c > MaxColumns)
            return false;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > MaxRows)
        return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

// Target of the workbook's first sheet, e.g. "xl/worksheets/sheet1.xml".
QString firstSheetPart(ZipArchive &zip, bool *date1904)
{
    // Takes the first sheet element's attribute with local name id and notes date1904 from
    // workbookPr, which stays as the caller set it when workbook.xml is missing. It then looks up
    // that id in the relationships: a target starting with / is taken from the archive root, other
    // targets are joined to xl/. Any missing piece falls back to the usual path below.
    QByteArray bytes;
    QString relId;
    if (zip.read(u"xl/workbook.xml"_s, &bytes)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == u"workbookPr") {
                const QStringView v = x.attributes().value(u"date1904"_s);
                *date1904 = v == u"1" || v == u"true";
            } else if (x.name() == u"sheet" && relId.isEmpty()) {
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == u"id")
                        relId = a.value().toString();
            }
        }
    }
    if (!relId.isEmpty() && zip.read(u"xl/_rels/workbook.xml.rels"_s, &bytes)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship"
                && x.attributes().value(u"Id"_s) == relId) {
                QString target = x.attributes().value(u"Target"_s).toString();
                if (target.startsWith(u'/'))
                    return target.mid(1);
                return u"xl/"_s + target;
            }
        }
    }
    return u"xl/worksheets/sheet1.xml"_s;
}

} // namespace

// Non-finite values give empty text. With decimals the output is fixed notation with at most 15
// places, so (3.14159, 2) gives "3.14". In general format, 13800138000 is whole and under 1e15,
// giving "13800138000", while 0.1 gives "0.1" and 1e20 gives "1e+20".
QString numberText(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    if (decimals >= 0)
        return QString::number(value, 'f', std::min(decimals, 15));
    // General: whole numbers in full while they are exact (card and phone numbers),
    // otherwise up to 15 significant digits, as the sheet's own cell shows them.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString serialDateText(double serial, bool withTime, bool date1904)
{
    // Serials that are not finite or lie outside the accepted range come back as plain numbers.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return numberText(serial);
    // 1900 system: day 60 is the 29 February 1900 that never was; from day 61 on
    // day 0 is 30 December 1899.
    const QDate base = date1904 ? QDate(1904, 1, 1) : (serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const qint64 days = qint64(std::floor(serial));
    const QDate d = base.addDays(days);
    QString text = d.toString(u"yyyy-MM-dd"_s);
    if (withTime) {
        // The day's fraction becomes rounded seconds: 0.5 gives 43200, "12:00:00". The cap keeps a
        // fraction that rounds up to a whole day at 23:59:59 instead of wrapping to 00:00:00 of
        // the same date.
        const int seconds = int(std::llround((serial - double(days)) * 86400.0));
        text += u' ' + QTime(0, 0).addSecs(std::min(seconds, 86399)).toString(u"hh:mm:ss"_s);
    }
    return text;
}

bool isDateFormatCode(const QString &code)
{
    // Skips quoted text, a backslash-escaped character and anything in brackets. "yyyy-mm-dd" is a
    // date, while "0.00", "General" and "[Red]0" are not.
    bool inQuote = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            inQuote = !inQuote;
        } else if (inQuote) {
            continue;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            switch (c.toLower().unicode()) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

bool isDateFormatId(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Shared strings and styles are optional: without them, string cells come out empty and numbers
// use the general format. Only the sheet part itself is required.
bool readXlsx(const QString &fileName, SheetData *out, QString *error)
{
    *out = SheetData{};
    ZipArchive zip(fileName);
    if (!zip.isOpen())
        return fail(error, notReadable(fileName));
    bool date1904 = false;
    const QString sheetPart = firstSheetPart(zip, &date1904);
    QByteArray bytes;
    QStringList shared;
    if (zip.read(u"xl/sharedStrings.xml"_s, &bytes))
        shared = readSharedStrings(bytes);
    QList<CellFormat> formats;
    if (zip.read(u"xl/styles.xml"_s, &bytes))
        formats = readStyles(bytes);
    if (!zip.read(sheetPart, &bytes))
        return fail(error, notReadable(fileName));

    QXmlStreamReader x(bytes);
    // row and col hold the last position placed, so rows and cells without an r attribute follow
    // on from it.
    int row = -1;
    int col = -1;
    bool sawSheetData = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = x.name();
        if (name == u"sheetData") {
            sawSheetData = true;
        } else if (name == u"row") {
            bool ok = false;
            const int r = x.attributes().value(u"r"_s).toInt(&ok);
            // A row with a valid r jumps to that row and one without it is the next row; col
            // resets so the row's first unreferenced cell lands in column 0.
            row = ok && r >= 1 && r <= MaxRows ? r - 1 : row + 1;
            col = -1;
        } else if (name == u"c") {
            const QXmlStreamAttributes a = x.attributes();
            int r = row;
            int c = col + 1;
            // A reference sets the cell's place and moves row only forward. Without one the cell
            // takes the next column, and max(row, 0) puts a cell met before any row element into
            // row 0.
            if (a.hasAttribute(u"r"_s) && parseRef(a.value(u"r"_s), &r, &c))
                row = std::max(row, r);
            else
                r = std::max(row, 0);
            col = c;
            const QString type = a.value(u"t"_s).toString();
            const int style = a.value(u"s"_s).toInt();
            QString value;
            bool haveInline = false;
            // The cell's children: <v> value, <f> formula, <is> inline string.
            while (!x.atEnd()) {
                const auto t = x.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (x.name() == u"v")
                        value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    else if (x.name() == u"is")
                        value = richText(x), haveInline = true;
                    else
                        x.skipCurrentElement();
                } else if (t == QXmlStreamReader::EndElement && x.name() == u"c") {
                    break;
                }
            }
            QString text;
            // An "s" index outside the shared strings gives empty text. Inline, formula-string and
            // error cells keep their text, and "b" becomes TRUE or FALSE. Anything else is read as
            // a number formatted by its style, or kept as written when it does not parse.
            if (type == u"s") {
                bool ok = false;
                const int i = value.toInt(&ok);
                text = ok && i >= 0 && i < shared.size() ? shared.at(i) : QString();
            } else if (type == u"inlineStr" || haveInline || type == u"str" || type == u"e") {
                text = value;
            } else if (type == u"b") {
                text = value.trimmed() == u"1" ? u"TRUE"_s : u"FALSE"_s;
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double v = value.trimmed().toDouble(&ok);
                if (!ok) {
                    text = value;
                } else {
                    const CellFormat f = style >= 0 && style < formats.size() ? formats.at(style) : CellFormat{};
                    text = f.date ? serialDateText(v, f.time, date1904) : numberText(v, f.decimals);
                }
            }
            // Empty text is not stored, so an empty cell adds no row or column.
            if (!text.isEmpty())
                setCell(out, r, c, text);
        }
    }
    // A malformed XML stream or a part without sheetData discards whatever was read so far.
    if (x.hasError() || !sawSheetData) {
        *out = SheetData{};
        return fail(error, notReadable(fileName));
    }
    trimTrailingEmptyRows(out);
    return true;
}

// ---- .xls ----

bool readXls(const QString &fileName, SheetData *out, QString *error)
{
    *out = SheetData{};
    // Reads worksheet 0 cell by cell up to its dimensions, clamped to Excel's limits; cells FreeXL
    // cannot return are skipped. Integers print in full, doubles in general format, and text, date
    // and time cells use the text FreeXL supplies.
    const void *handle = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
        freexl_close(handle);
        return fail(error, notReadable(fileName));
    }
    unsigned int sheets = 0;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
        freexl_close(handle);
        return fail(error, notReadable(fileName));
    }
    rows = std::min<unsigned int>(rows, MaxRows);
    cols = std::min<unsigned short>(cols, MaxColumns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                break;
            default:
                break;
            }
            if (!text.isEmpty())
                setCell(out, int(r), int(c), text);
        }
    }
    freexl_close(handle);
    trimTrailingEmptyRows(out);
    return true;
}

// ---- .csv ----

bool parseCsv(const QByteArray &bytes, SheetData *out, QString *error)
{
    *out = SheetData{};
    // After a BOM the rest is UTF-8. Otherwise a strict UTF-8 decode is tried, and any invalid
    // sequence makes the whole input be decoded again as GB18030; failing both is an error that
    // leaves out empty.
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(bytes);
        if (utf8.hasError()) {
            // Not UTF-8: Chinese shops' programs write GB18030 (a superset of GBK and GB2312).
            QStringDecoder gb("GB18030");
            if (!gb.isValid())
                return fail(error, u"无法识别CSV文件的编码"_s);
            text = gb(bytes);
            if (gb.hasError())
                return fail(error, u"无法识别CSV文件的编码：它既不是UTF-8也不是GB18030"_s);
        }
    }
    // A tab-separated export has tabs and no commas in its first line.
    const QStringView firstLine = QStringView(text).left(text.indexOf(u'\n') < 0 ? text.size() : text.indexOf(u'\n'));
    // "a\tb" is split on tabs, while "a,b\tc" and "a;b" are split on commas.
    const QChar sep = firstLine.contains(u'\t') && !firstLine.contains(u',') ? u'\t' : u',';
    int row = 0;
    int col = 0;
    QString field;
    bool quoted = false;
    bool any = false;
    const qsizetype n = text.size();
    // A non-empty field is stored; an empty one still makes its row exist, so a blank line keeps
    // its place: "a\n\nb" gives rows "a", empty, "b".
    auto endField = [&] {
        if (!field.isEmpty())
            setCell(out, row, col, field);
        else if (out->rows.size() <= row && row < MaxRows)
            out->rows.resize(row + 1);
        field.clear();
        ++col;
    };
    // A quote starts quoting only at the start of a field. Inside quotes "" is one quote and line
    // breaks stay in the field, and characters after the closing quote join the same field.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        any = true;
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end; a lone CR or LF also ends a line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endField();
            ++row;
            col = 0;
            // any marks characters since the last line end, so a last line without a newline is
            // still ended below, and a file ending with a newline adds no extra row.
            any = false;
            // Stops at the row cap instead of reading the rest.
            if (row >= MaxRows)
                break;
        } else {
            field += c;
        }
    }
    if (any)
        endField();
    trimTrailingEmptyRows(out);
    return true;
}

bool readCsv(const QString &fileName, SheetData *out, QString *error)
{
    // The whole file is read into memory before parsing, and an open failure reports the system's
    // reason.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, u"无法打开文件“"_s + QFileInfo(fileName).fileName() + u"”："_s + f.errorString());
    return parseCsv(f.readAll(), out, error);
}

Format detectFormat(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return Format::Unknown;
    // Content decides before the name: the first eight bytes are compared with the .xlsx and .xls
    // signatures, so a workbook renamed to .csv is still read as a workbook. Only then does a .csv
    // or .txt suffix select CSV.
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return Format::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Format::Xls;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt")
        return Format::Csv;
    return Format::Unknown;
}

bool readFirstSheet(const QString &fileName, SheetData *out, QString *error)
{
    *out = SheetData{};
    // This message shows the path as given, unlike notReadable.
    if (!QFileInfo::exists(fileName))
        return fail(error, u"文件“"_s + fileName + u"”不存在"_s);
    switch (detectFormat(fileName)) {
    case Format::Xlsx:
        return readXlsx(fileName, out, error);
    case Format::Xls:
        return readXls(fileName, out, error);
    case Format::Csv:
        return readCsv(fileName, out, error);
    case Format::Unknown:
        break;
    }
    return fail(error, notReadable(fileName));
}

} // namespace sheet
