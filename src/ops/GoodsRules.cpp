/*
 * Validates and saves goods items, and proposes the next automatic goods code. checkGoods applies
 * the field rules in the editor's order and yields the parsed prices. saveGoods runs checkGoods,
 * then inserts or edits the item inside one transaction. On an edit it compares the new values
 * with those readGoods supplied, and carries a changed code into T_CardCashDetail in the same
 * transaction. Code proposals use AutoAdd to step past every code T_Goods already holds. The
 * automatic-code setting is kept in a file-level flag that saveAutoGoodsCode sets only after the
 * database update succeeds.
 */
#include "GoodsRules.h"

#include "Catalogue.h"
#include "OpResult.h"
#include "core/Money.h"
#include "data/Database.h"
#include "data/RowWriter.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace goods {

namespace {
// This workstation's copy of the setting; it changes only through setAutoGoodsCode, which
// saveAutoGoodsCode calls.
bool s_autoGoodsCode = false;
const rows::Target GoodsTable{u"T_Goods"_s, u"GoodsID"_s};

// Accepts only ASCII digits; an empty text counts as no number.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

QString AutoAdd(const QString &code)
{
    // "SP0009" has size 6, so split is 2: head "SP", counter "0009", giving "SP0010". "7" gives
    // split 0 and "0008". "A9999" gives head "A" and "A10000".
    const qsizetype split = code.size() > 4 ? code.size() - 4 : 0;
    const QString head = code.left(split);
    const QString counter = code.mid(split);
    // The item is already saved when the next code is formed: a counter that is
    // not a number must not fail there, it just leaves nothing to propose.
    if (!allDigits(counter))
        return {};
    // The counter has at most four digits, so the next value is at most 10000.
    const qint64 next = counter.toLongLong() + 1;
    return head + QString::number(next).rightJustified(4, u'0');
}

bool autoGoodsCode() { return s_autoGoodsCode; }
void setAutoGoodsCode(bool on) { s_autoGoodsCode = on; }

bool saveAutoGoodsCode(Database &db, bool on, QString *error)
{
    // The update has no where clause, so every T_SoftInfo row takes the setting. The local copy
    // changes only when the update succeeds.
    if (!db.exec(u"update T_SoftInfo set autogoodscode = ?"_s, SqlArgs{on ? 1 : 0}, error))
        return false;
    setAutoGoodsCode(on);
    return true;
}

QString proposeGoodsCode(Database &db, const QString &stored, QString *error)
{
    QString code = stored.trimmed();
    if (code.isEmpty())
        code = QString::fromUtf16(FirstGoodsCode);
    QSet<QString> taken;
    QSqlQuery q;
    if (!db.query(q, u"select GoodsCode from T_Goods"_s, SqlArgs{}, error))
        return {};
    // Every stored code is loaded, trimmed and lower-cased, so the comparison below ignores blanks
    // and case.
    while (q.next())
        taken.insert(q.value(0).toString().trimmed().toLower());
    // A stored proposal that an item took meanwhile (a renamed code, another
    // workstation) moves on to the first free one.
    while (taken.contains(code.toLower())) {
        code = AutoAdd(code);
        if (code.isEmpty())
            return {};
    }
    return code;
}

bool goodsCodeTaken(Database &db, const QString &code, const QVariant &exceptGoodsId, bool *taken, QString *error)
{
    // Turns catalogue's OpResult into the bool and error text this header's callers use.
    const OpResult r = catalogue::codeTaken(db, GoodsTable, u"GoodsCode"_s, code, exceptGoodsId, taken);
    if (!r && error)
        *error = r.error;
    return r.ok;
}

QString columnCaption(const QString &column)
{
    static const QHash<QString, QString> captions = {
        {u"goodstype"_s, u"商品类别"_s}, {u"goodscode"_s, u"商品编码"_s}, {u"goodsname"_s, u"商品名称"_s},
        {u"saleprice"_s, u"销售单价"_s}, {u"inprice"_s, u"进货单价"_s},   {u"units"_s, u"单位"_s},
        {u"depotnum"_s, u"库存数量"_s},  {u"barcode"_s, u"条形码"_s},     {u"remark"_s, u"明细备注"_s}};
    // The lookup ignores case; a column without a caption is shown under its own name.
    return captions.value(column.toLower(), column);
}

fields::Fault checkGoods(const GoodsFields &f, Money *sale, Money *in)
{
    using namespace fields;
    // Checks run in the editor's order, name before code, so the first fault reported is the one
    // the editor would show.
    if (Fault x = required(u"GoodsName"_s, f.name, RequiredRule))
        return x;
    // An empty code would be an item nobody finds by its code.
    if (Fault x = required(u"GoodsCode"_s, f.code, RequiredRule))
        return x;
    // Prices are never below zero, as an opening amount is not.
    if (Fault x = amount(u"SalePrice"_s, f.salePrice, sale))
        return x;
    if (Fault x = amount(u"InPrice"_s, f.inPrice, in))
        return x;
    // Lengths are checked on the trimmed texts, which are what columnsOf stores.
    const std::pair<const char16_t *, const QString *> texts[] = {
        {u"GoodsType", &f.type}, {u"GoodsCode", &f.code},     {u"GoodsName", &f.name},
        {u"Units", &f.units},    {u"BarCode", &f.barCode},    {u"Remark", &f.remark}};
    for (const auto &[column, text] : texts)
        if (Fault x = fitsColumn(u"T_Goods"_s, QString::fromUtf16(column), text->trimmed()))
            return x;
    return {};
}

namespace {

// saveGoods pairs two of these lists by index, so the order must stay fixed. Prices go through
// db.money so that the new and old values are stored in the same form.
QList<QPair<QString, QVariant>> columnsOf(Database &db, const GoodsFields &f, const Money &sale, const Money &in)
{
    return {{u"GoodsType"_s, f.type.trimmed()},      {u"GoodsCode"_s, f.code.trimmed()},
            {u"GoodsName"_s, f.name.trimmed()},      {u"SalePrice"_s, db.money(sale)},
            {u"InPrice"_s, db.money(in)},            {u"Units"_s, f.units.trimmed()},
            {u"BarCode"_s, f.barCode.trimmed()},     {u"Remark"_s, f.remark.trimmed()}};
}

} // namespace

bool readGoods(Database &db, qint64 goodsId, GoodsFields *f, QString *error)
{
    QVariantList row;
    if (!db.fetchRow(u"select GoodsType, GoodsCode, GoodsName, SalePrice, InPrice, Units, BarCode, Remark "
                     u"from T_Goods where GoodsID = ?"_s,
                     SqlArgs{goodsId}, &row, error))
        return false;
    if (row.isEmpty()) {
        if (error)
            *error = rows::ChangedMeanwhile;
        return false;
    }
    f->type = row[0].toString();
    f->code = row[1].toString();
    f->name = row[2].toString();
    // Prices become plain text that Money::parse reads back when saveGoods rebuilds the old
    // values.
    f->salePrice = Money::fromVariant(row[3]).toPlainString();
    f->inPrice = Money::fromVariant(row[4]).toPlainString();
    f->units = row[5].toString();
    f->barCode = row[6].toString();
    f->remark = row[7].toString();
    return true;
}

bool saveGoods(Database &db, qint64 goodsId, const GoodsFields &f, const GoodsFields &asRead, qint64 *newId,
               QString *error)
{
    Money sale, in;
    // The message is the column's caption, the rule and "!".
    if (const fields::Fault x = checkGoods(f, &sale, &in)) {
        if (error)
            *error = fields::windowText(x, columnCaption(x.column));
        return false;
    }
    Money oldSale, oldIn;
    // The results are not checked; asRead is expected to be what readGoods produced.
    Money::parse(asRead.salePrice, &oldSale);
    Money::parse(asRead.inPrice, &oldIn);
    const QString newCode = f.code.trimmed();
    const QString oldCode = asRead.code.trimmed();
    const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
        QString e;
        // Checked again inside the transaction; the unique key on GoodsCode settles a race.
        if (goodsId == 0 || newCode.compare(oldCode, Qt::CaseInsensitive) != 0) {
            bool taken = false;
            if (!goodsCodeTaken(db, newCode, goodsId == 0 ? QVariant() : QVariant(goodsId), &taken, &e))
                return ops::dbFailure(e);
            if (taken)
                return OpResult::fail(u"商品编码有重复,请换一个名称!"_s);
        }
        const auto now = columnsOf(db, f, sale, in);
        if (goodsId == 0) {
            QVariantMap stored;
            if (!rows::insert(db, GoodsTable, now, &stored, &e))
                return ops::dbFailure(e);
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                if (it.key().compare(u"GoodsID"_s, Qt::CaseInsensitive) == 0 && newId)
                    *newId = it.value().toLongLong();
            return OpResult::done();
        }
        const auto before = columnsOf(db, asRead, oldSale, oldIn);
        QList<rows::Change> changes;
        for (qsizetype i = 0; i < now.size(); ++i)
            changes << rows::Change{now[i].first, before[i].second, now[i].second};
        if (!rows::update(db, GoodsTable, goodsId, changes, nullptr, &e))
            return e == rows::ChangedMeanwhile ? OpResult::fail(e) : ops::dbFailure(e);
        // This compare is case-sensitive, so a change only of case is also carried into the bill
        // lines. A failure here rolls back the goods edit too.
        if (newCode != oldCode
            && !db.exec(u"update T_CardCashDetail set GoodsCode = ? where GoodsCode = ?"_s, SqlArgs{newCode, oldCode}, &e))
            return ops::dbFailure(e);
        return OpResult::done();
    });
    if (!r && error)
        *error = r.error;
    return r.ok;
}

QList<QVariant> deleteGoods(Database &db, const QList<QVariant> &goodsIds, QString *firstError)
{
    return catalogue::removeEach(db, GoodsTable, goodsIds, firstError);
}

} // namespace goods
