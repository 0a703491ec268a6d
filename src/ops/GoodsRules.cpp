#include "GoodsRules.h"

#include "Catalogue.h"
#include "OpResult.h"
#include "core/Money.h"
#include "data/Database.h"
#include "data/RowWriter.h"

#include <QSet>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace goods {

namespace {
bool s_autoGoodsCode = false;
const rows::Target GoodsTable{u"T_Goods"_s, u"GoodsID"_s};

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
    const qsizetype split = code.size() > 4 ? code.size() - 4 : 0;
    const QString head = code.left(split);
    const QString counter = code.mid(split);
    // The item is already saved when the next code is formed: a counter that is
    // not a number must not fail there, it just leaves nothing to propose.
    if (!allDigits(counter))
        return {};
    const qint64 next = counter.toLongLong() + 1;
    return head + QString::number(next).rightJustified(4, u'0');
}

bool autoGoodsCode() { return s_autoGoodsCode; }
void setAutoGoodsCode(bool on) { s_autoGoodsCode = on; }

bool saveAutoGoodsCode(Database &db, bool on, QString *error)
{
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
    const OpResult r = catalogue::codeTaken(db, GoodsTable, u"GoodsCode"_s, code, exceptGoodsId, taken);
    if (!r && error)
        *error = r.error;
    return r.ok;
}

QString badPriceField(const GoodsFields &f)
{
    Money m;
    if (!Money::parse(f.salePrice, &m))
        return u"SalePrice"_s;
    if (!Money::parse(f.inPrice, &m))
        return u"InPrice"_s;
    return {};
}

namespace {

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
    if (!Money::parse(f.salePrice, &sale) || !Money::parse(f.inPrice, &in)) {
        *error = u"单价不是数字"_s;
        return false;
    }
    // An empty code would be an item nobody finds by its code; prices are never
    // below zero, as an opening amount is not.
    if (f.code.trimmed().isEmpty()) {
        *error = u"商品编码不能为空!"_s;
        return false;
    }
    if (sale.isNegative() || in.isNegative()) {
        *error = sale.isNegative() ? u"销售单价不能为负数!"_s : u"进货单价不能为负数!"_s;
        return false;
    }
    Money oldSale, oldIn;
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
