#include "ImportRules.h"

#include "FieldRules.h"
#include "GoodsRules.h"
#include "MemberRules.h"
#include "OpResult.h"
#include "core/Format.h"
#include "core/Money.h"
#include "data/SchemaInstaller.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace importer {

namespace {

enum class Kind { Text, Date, Number, Amount };

// The columns an import may fill, with how their cell texts are read. The card's
// points, totals and key are the system's own and are never taken from a sheet.
const QHash<QString, Kind> &memberColumns()
{
    static const QHash<QString, Kind> c = [] {
        QHash<QString, Kind> h;
        for (const char16_t *n : {u"CardCode", u"MemName", u"Sex", u"tel", u"Mobile", u"address", u"Zip", u"email",
                                  u"dw", u"mz", u"NewCard", u"CardLevel", u"state", u"Category", u"UserName", u"memo",
                                  u"Other1", u"Other2", u"Other3", u"Other5", u"Other6", u"Password", u"Pic"})
            h.insert(QString::fromUtf16(n).toLower(), Kind::Text);
        for (const char16_t *n : {u"Birthday", u"BeginDate", u"EndDate", u"Other4"})
            h.insert(QString::fromUtf16(n).toLower(), Kind::Date);
        h.insert(u"discount"_s, Kind::Number);
        h.insert(u"startcent"_s, Kind::Number);
        h.insert(u"money"_s, Kind::Amount);
        return h;
    }();
    return c;
}

const QHash<QString, Kind> &goodsColumns()
{
    static const QHash<QString, Kind> c = [] {
        QHash<QString, Kind> h;
        for (const char16_t *n : {u"GoodsCode", u"GoodsName", u"GoodsType", u"Units", u"BarCode", u"Remark"})
            h.insert(QString::fromUtf16(n).toLower(), Kind::Text);
        h.insert(u"saleprice"_s, Kind::Amount);
        h.insert(u"inprice"_s, Kind::Amount);
        h.insert(u"depotnum"_s, Kind::Number);
        return h;
    }();
    return c;
}

const QHash<QString, Kind> &columnsOf(Target t) { return t == Target::Members ? memberColumns() : goodsColumns(); }

// Canonical spelling of a column (as in the schema) from the lower-case key.
QString canonical(Target t, const QString &field)
{
    static const QStringList names = {
        u"CardCode"_s, u"MemName"_s, u"Sex"_s, u"tel"_s, u"Mobile"_s, u"address"_s, u"Zip"_s, u"email"_s, u"dw"_s,
        u"mz"_s, u"NewCard"_s, u"CardLevel"_s, u"state"_s, u"Category"_s, u"UserName"_s, u"memo"_s, u"Other1"_s,
        u"Other2"_s, u"Other3"_s, u"Other4"_s, u"Other5"_s, u"Other6"_s, u"Password"_s, u"Pic"_s, u"Birthday"_s,
        u"BeginDate"_s, u"EndDate"_s, u"Discount"_s, u"StartCent"_s, u"Money"_s, u"GoodsCode"_s, u"GoodsName"_s,
        u"GoodsType"_s, u"Units"_s, u"BarCode"_s, u"Remark"_s, u"SalePrice"_s, u"InPrice"_s, u"DepotNum"_s};
    for (const QString &n : names)
        if (n.compare(field, Qt::CaseInsensitive) == 0 && columnsOf(t).contains(n.toLower()))
            return n;
    return {};
}

// Messages name a column as the member and goods rules do.
QString fieldCaption(Target t, const QString &field)
{
    return t == Target::Members ? members::columnCaption(field) : goods::columnCaption(field);
}

// A broken rule as the row's reason, with the cell's text.
QString faultReason(Target t, const fields::Fault &f, const QHash<QString, QString> &values)
{
    return fields::cellText(f, fieldCaption(t, f.column), values.value(f.column));
}

bool isUniqueViolation(const QString &serverText)
{
    return serverText.contains(u"unique"_s, Qt::CaseInsensitive) || serverText.contains(u"duplicate"_s, Qt::CaseInsensitive);
}

} // namespace

QString tableKey(Target t) { return t == Target::Members ? u"custom"_s : u"goods"_s; }

Target targetOf(const QString &key)
{
    return key.trimmed().compare(u"custom"_s, Qt::CaseInsensitive) == 0 ? Target::Members : Target::Goods;
}

bool prefillMapping(Database &db, Target t, const QStringList &headers, QString *error)
{
    QSqlQuery q;
    if (!db.query(q, u"select ImportID from T_Import where lower(tablename) = ? order by ImportID"_s,
                  SqlArgs{tableKey(t)}, error))
        return false;
    QList<QVariant> ids;
    while (q.next() && ids.size() < headers.size())
        ids << q.value(0);
    q.finish();
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        QString e;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString h = headers.at(i).trimmed();
            if (!db.exec(u"update T_Import set F_Field = ? where ImportID = ?"_s,
                         SqlArgs{h.isEmpty() ? u" "_s : h, ids.at(i)}, &e))
                return ops::dbFailure(e);
        }
        return OpResult::done();
    });
    if (!r && error)
        *error = r.error;
    return bool(r);
}

bool activeMappings(Database &db, Target t, QList<Mapping> *out, QString *error)
{
    out->clear();
    QSqlQuery q;
    if (!db.query(q, u"select S_Field, F_Field from T_Import where lower(tablename) = ? order by ImportID"_s,
                  SqlArgs{tableKey(t)}, error))
        return false;
    while (q.next()) {
        const QString field = canonical(t, q.value(0).toString().trimmed());
        const QString header = q.value(1).toString().trimmed();
        if (!field.isEmpty() && !header.isEmpty())
            out->append({field, header});
    }
    return true;
}

static int headerColumn(const QStringList &headers, const QString &header)
{
    for (qsizetype c = 0; c < headers.size(); ++c)
        if (headers.at(c).trimmed().compare(header, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

QStringList unknownHeaders(const QList<Mapping> &mappings, const QStringList &sheetHeaders)
{
    QStringList missing;
    for (const Mapping &m : mappings)
        if (headerColumn(sheetHeaders, m.header) < 0 && !missing.contains(m.header))
            missing << m.header;
    return missing;
}

QString summaryText(const Summary &s)
{
    return u"导入数据完成,导入成功 %1 条,导入失败 %2 条"_s.arg(s.imported).arg(s.failed);
}

QString failuresText(const Summary &s)
{
    QStringList lines;
    lines.reserve(s.failures.size());
    for (const RowFailure &f : s.failures)
        lines << u"第%1行：%2"_s.arg(f.row).arg(f.reason);
    return lines.join(u'\n');
}

QDate parseDate(const QString &text)
{
    static const QRegularExpression re(
        u"^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T]+\\d{1,2}:\\d{2}(?::\\d{2})?)?\\s*$"_s);
    static const QRegularExpression compact(u"^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"_s);
    QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

RowImporter::RowImporter(Database &db, Target t, const SheetData &sheet, const QList<Mapping> &mappings,
                         const QString &recorder)
    : m_db(db), m_target(t), m_sheet(sheet), m_recorder(recorder)
{
    const QStringList headers = sheet.headers();
    for (const Mapping &m : mappings) {
        const QString field = canonical(t, m.field);
        const int col = headerColumn(headers, m.header);
        if (!field.isEmpty() && col >= 0)
            m_columns.append({field, col});
    }
    if (t == Target::Members)
        m_firstLevel = db.scalar(u"select CardType from Dict_CardType order by ID"_s).toString();
}

bool RowImporter::fail(int row, const QString &reason)
{
    ++m_summary.failed;
    m_summary.failures.append({row + 1, reason});
    return false;
}

RowImporter::~RowImporter()
{
    flush();
}

bool RowImporter::importRow(int row)
{
    if (!m_batchOpen) {
        // Without a batch (BEGIN failed) every row commits by itself, as a unit would.
        m_batchOpen = m_db.beginBatch();
        m_batchRows.clear();
        m_batchCodes.clear();
        m_batchImported = m_summary.imported;
        m_batchFailed = m_summary.failed;
        m_batchFailures = m_summary.failures.size();
    }
    const bool ok = writeRow(row);
    if (m_batchOpen) {
        m_batchRows.append(row);
        if (m_batchRows.size() >= BatchRows)
            flush();
    }
    return ok;
}

bool RowImporter::writeRow(int row)
{
    QHash<QString, QString> values;
    for (const auto &[field, col] : std::as_const(m_columns)) {
        const QString v = m_sheet.cell(row, col).trimmed();
        if (!v.isEmpty() && !values.contains(field))
            values.insert(field, v);
    }
    // The row's own unit: whatever it wrote is undone when any step of it fails.
    Transaction unit(m_db);
    if (!unit.isActive())
        return fail(row, u"无法开始数据库事务："_s + m_db.lastError());
    if (!(m_target == Target::Members ? importMember(row, values) : importGoods(row, values))) {
        unit.rollback();
        return false;
    }
    if (!unit.commit())
        return fail(row, m_db.lastError().isEmpty() ? u"保存失败，全部修改已撤销"_s : m_db.lastError());
    ++m_summary.imported;
    return true;
}

void RowImporter::flush()
{
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    if (m_db.commit())
        return;
    // Nothing of the batch was kept: forget its counts and codes, then write its rows
    // again, each committed by itself, so a row that cannot be stored fails alone.
    m_db.rollback();
    m_summary.imported = m_batchImported;
    m_summary.failed = m_batchFailed;
    m_summary.failures.resize(m_batchFailures);
    for (const QString &code : std::as_const(m_batchCodes))
        m_seenCodes.remove(code);
    const QList<int> rows = m_batchRows;
    m_batchRows.clear();
    m_batchCodes.clear();
    for (int r : rows)
        writeRow(r);
}

const Summary &RowImporter::importAll()
{
    for (int r = firstRow(); r < endRow(); ++r)
        importRow(r);
    finish();
    return m_summary;
}

// A code (without regard to case) only once in the sheet: the first row that has it
// is named in the refusal.
bool RowImporter::checkRepeated(int row, const QString &code, const QString &codeCaption)
{
    const QString key = code.trimmed().toLower();
    if (const auto it = m_seenCodes.constFind(key); it != m_seenCodes.constEnd())
        return fail(row, codeCaption + u"%1与第%2行重复"_s.arg(code).arg(*it + 1));
    m_seenCodes.insert(key, row);
    if (m_batchOpen)
        m_batchCodes.append(key);
    return true;
}

void RowImporter::finish()
{
    flush();
    // Many rows at once change the tables' sizes more than the planner knows; the rows
    // are stored either way, so a failure here only costs speed.
    if (m_summary.imported > 0)
        schema::analyze(m_db, m_target == Target::Members
                                  ? QStringList{u"T_Card"_s, u"T_Money"_s, u"T_CardLedger"_s}
                                  : QStringList{u"T_Goods"_s});
}

// A member gets what the member editor gives one: kind 折扣卡 and state 可用 unless
// the sheet says otherwise, unset dates as day 0, the points balance from the initial
// points, the first level for an upgrade card, and the opening balance with its
// journal row ("开户") through members::AddMember. A balance brought in from the
// sheet was paid somewhere else, at some other time: it gets no top-up row, so no
// shift counts it as cash taken (the stored value held still includes it).
// Its cells keep the member editor's rules (members::checkMember).
bool RowImporter::importMember(int row, const QHash<QString, QString> &values)
{
    members::MemberInput in;
    in.cardCode = values.value(u"CardCode"_s);
    in.name = values.value(u"MemName"_s);
    in.kind = values.value(u"NewCard"_s, members::KindDiscount);
    in.state = values.value(u"state"_s, members::StateUsable);
    in.discount = values.value(u"Discount"_s);
    in.startCent = values.value(u"StartCent"_s);
    in.opening = values.value(u"Money"_s);
    // The sheet's balance of a count card is its uses.
    in.openingIsUses = in.kind == members::KindCount;

    QVariantMap cols;
    cols[u"BeginDate"_s] = fmt::dayZero();
    cols[u"EndDate"_s] = fmt::dayZero();
    cols[u"UserName"_s] = m_recorder;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &field = it.key();
        const QString &text = it.value();
        switch (memberColumns().value(field.toLower())) {
        case Kind::Text:
            cols[field] = text;
            in.texts[field] = text;
            break;
        case Kind::Date: {
            const QDate d = parseDate(text);
            if (!d.isValid())
                return fail(row, u"%1“%2”不是日期"_s.arg(fieldCaption(m_target, field), text));
            cols[field] = d;
            break;
        }
        case Kind::Number:
        case Kind::Amount:
            break; // read by the member rules below
        }
    }
    members::MemberValues v;
    if (const fields::Fault f = members::checkMember(in, &v))
        return fail(row, faultReason(m_target, f, values));
    if (!checkRepeated(row, in.cardCode, fieldCaption(m_target, u"CardCode"_s)))
        return false;

    const QString kind = in.kind;
    cols[u"NewCard"_s] = kind;
    cols[u"state"_s] = in.state;
    cols[u"StartCent"_s] = v.startCent;
    if (!in.discount.isEmpty())
        cols[u"Discount"_s] = v.discount;
    if (kind == members::KindUpgrade) {
        if (cols.value(u"CardLevel"_s).toString().isEmpty())
            cols[u"CardLevel"_s] = m_firstLevel;
    } else {
        cols[u"CardLevel"_s] = QString();
    }

    members::NewMember m;
    m.recorder = cols.value(u"UserName"_s).toString();
    if (kind == members::KindCount) {
        // The sheet's balance of a count card is its uses (whole, as checkMember holds).
        cols[u"Money"_s] = m_db.money(v.opening);
    } else if (members::kindHasBalance(kind)) {
        cols[u"Money"_s] = m_db.money(v.opening);
    }
    m.columns = cols;
    qint64 id = 0;
    QString error;
    if (!members::AddMember(m_db, m, &id, &error))
        return fail(row, error);
    return true;
}

// A goods item keeps the goods editor's rules (goods::checkGoods); its stock, which
// only the import writes, is a number within range.
bool RowImporter::importGoods(int row, const QHash<QString, QString> &values)
{
    goods::GoodsFields g;
    g.type = values.value(u"GoodsType"_s);
    g.code = values.value(u"GoodsCode"_s);
    g.name = values.value(u"GoodsName"_s);
    g.salePrice = values.value(u"SalePrice"_s, u"0"_s);
    g.inPrice = values.value(u"InPrice"_s, u"0"_s);
    g.units = values.value(u"Units"_s);
    g.barCode = values.value(u"BarCode"_s);
    g.remark = values.value(u"Remark"_s);
    Money sale, in;
    if (const fields::Fault f = goods::checkGoods(g, &sale, &in))
        return fail(row, faultReason(m_target, f, values));
    double stock = 0;
    if (values.contains(u"DepotNum"_s))
        if (const fields::Fault f = fields::count(u"DepotNum"_s, values.value(u"DepotNum"_s), &stock))
            return fail(row, faultReason(m_target, f, values));
    const QString code = g.code;
    if (!checkRepeated(row, code, fieldCaption(m_target, u"GoodsCode"_s)))
        return false;

    QStringList names;
    QStringList marks;
    SqlArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &field = it.key();
        QVariant v;
        switch (goodsColumns().value(field.toLower())) {
        case Kind::Text:
        case Kind::Date:
            v = it.value();
            break;
        case Kind::Number:
            v = stock;
            break;
        case Kind::Amount:
            v = m_db.money(field == u"SalePrice"_s ? sale : in);
            break;
        }
        names << field;
        marks << u"?"_s;
        args << v;
    }
    const OpResult r = ops::inTransaction(m_db, [&]() -> OpResult {
        bool ok = false;
        const QVariant n = m_db.scalar(u"select count(*) from T_Goods where lower(trim(GoodsCode)) = lower(?)"_s, SqlArgs{code}, &ok);
        if (!ok)
            return ops::dbFailure(m_db.lastError());
        if (n.toLongLong() > 0)
            return OpResult::fail(u"商品编码%1已经存在"_s.arg(code));
        QString e;
        if (!m_db.exec(u"insert into T_Goods ("_s + names.join(u", "_s) + u") values ("_s + marks.join(u", "_s)
                           + u")"_s,
                       args, &e))
            return isUniqueViolation(e) ? OpResult::fail(u"商品编码%1已经存在"_s.arg(code)) : ops::dbFailure(e);
        return OpResult::done();
    });
    if (!r)
        return fail(row, r.error);
    return true;
}

} // namespace importer
