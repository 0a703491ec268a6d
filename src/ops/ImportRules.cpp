#include "ImportRules.h"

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

QString fieldCaption(Target t, const QString &field)
{
    static const QHash<QString, QString> captions = {
        {u"cardcode"_s, u"会员卡号"_s}, {u"memname"_s, u"会员姓名"_s}, {u"goodscode"_s, u"商品编码"_s},
        {u"goodsname"_s, u"商品名称"_s}, {u"birthday"_s, u"出生日期"_s}, {u"begindate"_s, u"办卡日期"_s},
        {u"enddate"_s, u"到期日期"_s}, {u"other4"_s, u"自定义4"_s}, {u"discount"_s, u"折扣"_s},
        {u"startcent"_s, u"初始积分"_s}, {u"money"_s, u"卡中余额"_s}, {u"saleprice"_s, u"销售价"_s},
        {u"inprice"_s, u"进货价"_s}, {u"depotnum"_s, u"库存数量"_s}, {u"newcard"_s, u"卡类型"_s},
        {u"state"_s, u"会员状态"_s}};
    Q_UNUSED(t);
    return captions.value(field.toLower(), field);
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

// Every row needs its code and its name, and a code (without regard to case) only
// once in the sheet: the first row that has it is named in the refusal.
bool RowImporter::checkCodeAndName(int row, const QHash<QString, QString> &values, const QString &codeField,
                                   const QString &codeCaption, const QString &nameField, const QString &nameCaption)
{
    const QString code = values.value(codeField);
    if (code.isEmpty())
        return fail(row, codeCaption + u"不得为空"_s);
    if (values.value(nameField).isEmpty())
        return fail(row, nameCaption + u"不得为空"_s);
    const QString key = code.toLower();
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
bool RowImporter::importMember(int row, const QHash<QString, QString> &values)
{
    if (!checkCodeAndName(row, values, u"CardCode"_s, u"会员卡号"_s, u"MemName"_s, u"会员姓名"_s))
        return false;

    QVariantMap cols;
    cols[u"NewCard"_s] = members::KindDiscount;
    cols[u"state"_s] = members::StateUsable;
    cols[u"BeginDate"_s] = fmt::dayZero();
    cols[u"EndDate"_s] = fmt::dayZero();
    cols[u"StartCent"_s] = 0.0;
    cols[u"UserName"_s] = m_recorder;
    Money opening;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &field = it.key();
        const QString &text = it.value();
        switch (memberColumns().value(field.toLower())) {
        case Kind::Text:
            cols[field] = text;
            break;
        case Kind::Date: {
            const QDate d = parseDate(text);
            if (!d.isValid())
                return fail(row, u"%1“%2”不是日期"_s.arg(fieldCaption(m_target, field), text));
            cols[field] = d;
            break;
        }
        case Kind::Number: {
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (!ok)
                return fail(row, u"%1“%2”不是数字"_s.arg(fieldCaption(m_target, field), text));
            cols[field] = v;
            break;
        }
        case Kind::Amount:
            if (!Money::parse(text, &opening))
                return fail(row, u"%1“%2”不是数字"_s.arg(fieldCaption(m_target, field), text));
            if (opening.isNegative())
                return fail(row, u"%1不能为负数"_s.arg(fieldCaption(m_target, field)));
            break;
        }
    }
    const QString kind = cols.value(u"NewCard"_s).toString();
    if (!members::cardKinds().contains(kind))
        return fail(row, u"卡类型“%1”不正确，应为折扣卡、储值卡、计次卡或升级卡"_s.arg(kind));
    const QString state = cols.value(u"state"_s).toString();
    if (state != members::StateUsable && state != members::StateLost)
        return fail(row, u"会员状态“%1”不正确，应为可用或不可用"_s.arg(state));
    if (kind == members::KindUpgrade) {
        if (cols.value(u"CardLevel"_s).toString().isEmpty())
            cols[u"CardLevel"_s] = m_firstLevel;
    } else {
        cols[u"CardLevel"_s] = QString();
    }

    members::NewMember m;
    m.recorder = cols.value(u"UserName"_s).toString();
    if (kind == members::KindCount) {
        // The sheet's balance of a count card is its uses.
        if (opening.units() % 10000 != 0)
            return fail(row, u"计次卡的卡中余额是可用次数，必须是整数"_s);
        cols[u"Money"_s] = m_db.money(opening);
    } else if (members::kindHasBalance(kind)) {
        cols[u"Money"_s] = m_db.money(opening);
    }
    m.columns = cols;
    qint64 id = 0;
    QString error;
    if (!members::AddMember(m_db, m, &id, &error))
        return fail(row, error);
    return true;
}

bool RowImporter::importGoods(int row, const QHash<QString, QString> &values)
{
    const QString code = values.value(u"GoodsCode"_s);
    if (!checkCodeAndName(row, values, u"GoodsCode"_s, u"商品编码"_s, u"GoodsName"_s, u"商品名称"_s))
        return false;

    QStringList names;
    QStringList marks;
    SqlArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &field = it.key();
        const QString &text = it.value();
        QVariant v;
        switch (goodsColumns().value(field.toLower())) {
        case Kind::Text:
        case Kind::Date:
            v = text;
            break;
        case Kind::Number: {
            bool ok = false;
            v = text.toDouble(&ok);
            if (!ok)
                return fail(row, u"%1“%2”不是数字"_s.arg(fieldCaption(m_target, field), text));
            break;
        }
        case Kind::Amount: {
            Money m;
            if (!Money::parse(text, &m))
                return fail(row, u"%1“%2”不是数字"_s.arg(fieldCaption(m_target, field), text));
            v = m_db.money(m);
            break;
        }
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
