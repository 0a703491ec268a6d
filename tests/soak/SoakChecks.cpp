#include "SoakChecks.h"

#include "core/Money.h"
#include "data/Ledger.h"
#include "ops/Gifts.h"
#include "ops/GoodsRules.h"
#include "ops/MemberRules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace soak {

bool seed(Database &db, int stored, int count, QString *error)
{
    auto add = [&](const QString &code, const QString &kind, const QString &opening) {
        members::NewMember m;
        m.columns = {{u"CardCode"_s, code}, {u"MemName"_s, u"压力测试"_s}, {u"NewCard"_s, kind},
                     {u"Money"_s, db.money(Money::fromString(opening))}};
        m.openingAmount = Money::fromString(opening);
        m.recorder = u"Admin"_s;
        qint64 id = 0;
        return members::AddMember(db, m, &id, error);
    };
    for (int i = 0; i < stored; ++i)
        if (!add(u"S%1"_s.arg(i, 3, 10, QChar(u'0')), members::KindStored, u"500"_s))
            return false;
    for (int i = 0; i < count; ++i)
        if (!add(u"N%1"_s.arg(i, 3, 10, QChar(u'0')), members::KindCount, u"50"_s))
            return false;
    goods::GoodsFields g;
    g.code = u"G1"_s;
    g.name = u"洗发"_s;
    g.salePrice = u"12.5"_s;
    g.inPrice = u"5"_s;
    qint64 goodsId = 0;
    if (!goods::saveGoods(db, 0, g, {}, &goodsId, error))
        return false;
    for (const gifts::GiftFields &gift : {gifts::GiftFields{u"L1"_s, u"毛巾"_s, u"5"_s, QString::number(GiftStock), {}},
                                          gifts::GiftFields{u"L2"_s, u"台灯"_s, u"20"_s, QString::number(ScarceStock), {}}}) {
        qint64 giftId = 0;
        const OpResult r = gifts::saveGift(db, 0, gift, {}, &giftId);
        if (!r) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    return true;
}

static void sqlCount(Database &db, QStringList *out, const QString &what, const QString &sql)
{
    QString e;
    bool ok = false;
    const qint64 n = db.scalar(sql, SqlParams{}, &ok, &e).toLongLong();
    if (!ok)
        out->append(what + u": "_s + e);
    else if (n != 0)
        out->append(u"%1: %2"_s.arg(what).arg(n));
}

QStringList violations(Database &db)
{
    QStringList out;
    const QString moneyCards = u"NewCard in ('储值卡', '升级卡')"_s;
    sqlCount(db, &out, u"余额为负的卡"_s, u"select count(*) from T_Card where "_s + moneyCards + u" and Money < 0"_s);
    sqlCount(db, &out, u"重复的单号"_s,
             u"select count(*) from (select BillCode from T_CardCash group by BillCode having count(*) > 1) d"_s);
    sqlCount(db, &out, u"重复的卡号"_s,
             u"select count(*) from (select CardCode from T_Card group by CardCode having count(*) > 1) d"_s);
    sqlCount(db, &out, u"没有单据的明细"_s,
             u"select count(*) from T_CardCashDetail l where not exists "
             u"(select 1 from T_CardCash c where c.BillCode = l.BillCode)"_s);
    // Every bill has its lines (a count-card use one, with its points); a money bill's
    // amount is the sum of its lines (a count-card use's amount counts uses).
    sqlCount(db, &out, u"没有明细的单据"_s,
             u"select count(*) from T_CardCash c where c.CashMoney <> 0 and not exists "
             u"(select 1 from T_CardCashDetail l where l.BillCode = c.BillCode)"_s);
    sqlCount(db, &out, u"金额与明细不符的单据"_s,
             u"select count(*) from T_CardCash c where coalesce(c.Time, 0) = 0 and exists (select 1 from "
             u"T_CardCashDetail l where l.BillCode = c.BillCode) and abs(c.CashMoney - (select sum(l.CashMoney) "
             u"from T_CardCashDetail l where l.BillCode = c.BillCode)) > 0.00005"_s);

    // Bills are acted on by their key: an edit from a list out of date writes the remark
    // E<UserID> of the member that list showed, and never reaches another member's bill.
    sqlCount(db, &out, u"编辑到别的会员的单据"_s,
             u"select count(*) from T_CardCash where Remark like 'E%' and Remark <> 'E' || UserID"_s);
    // A number is given once, also after its bill was deleted (the journal keeps them all).
    sqlCount(db, &out, u"给出两次的单号"_s,
             u"select count(*) from (select BillCode from T_CardLedger where Kind in ('消费', '计次消费') "
             u"and BillCode is not null and BillCode <> '' group by BillCode having count(*) > 1) d"_s);
    // A deleted bill's amount went back to the member it was taken from.
    sqlCount(db, &out, u"退到别的会员的单据"_s,
             u"select count(*) from T_CardLedger d where d.Kind = '删除消费' and not exists (select 1 from "
             u"T_CardLedger c where c.Kind = '消费' and c.BillCode = d.BillCode and c.UserID = d.UserID)"_s);
    // Count cards never use more than they have; a use stores the uses left after it.
    sqlCount(db, &out, u"次数为负的计次卡"_s, u"select count(*) from T_Card where NewCard = '计次卡' and Money < 0"_s);
    sqlCount(db, &out, u"单后余额为负的计次消费"_s,
             u"select count(*) from T_CardCash where coalesce(Time, 0) > 0 and Money < 0"_s);

    // Money cards: what is on them against what came in, went out and moved between
    // them (a deleted member took its transfers with it).
    QString e;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const Money onCards =
        Money::fromVariant(db.scalar(u"select coalesce(sum(Money), 0) from T_Card where "_s + moneyCards, SqlParams{}, &ok1, &e));
    const Money paidIn = Money::fromVariant(db.scalar(
        u"select coalesce(sum(m.xfmoney), 0) from T_Money m join T_Card c on c.CardCode = m.CardCode where c."_s
            + moneyCards,
        SqlParams{}, &ok2, &e));
    const Money billed = Money::fromVariant(db.scalar(
        u"select coalesce(sum(b.CashMoney), 0) from T_CardCash b join T_Card c on c.UserID = b.UserID where c."_s
            + moneyCards,
        SqlParams{}, &ok3, &e));
    const Money moved = Money::fromVariant(db.scalar(
        u"select coalesce(sum(l.Change), 0) from T_CardLedger l join T_Card c on c.UserID = l.UserID "
        u"where l.Kind in ('转入', '转出') and c."_s
            + moneyCards,
        SqlParams{}, &ok4, &e));
    if (!ok1 || !ok2 || !ok3 || !ok4)
        out.append(u"储值合计: "_s + e);
    else if (onCards != paidIn - billed + moved)
        out.append(u"卡内储值 %1 ≠ 开户与续费 %2 − 消费 %3 + 转入转出 %4"_s.arg(onCards.toString(), paidIn.toString(),
                                                                               billed.toString(), moved.toString()));

    // Stock: what the gift holds and what was exchanged of it make the opening stock,
    // and the last piece goes to one exchange only.
    sqlCount(db, &out, u"库存与兑换记录不符的礼品"_s,
             u"select count(*) from T_DHGoods g where abs(g.DepotNum + coalesce((select sum(d.DHNum) from "
             u"T_DHRecord d where d.GoodsCode = g.GoodsCode), 0) - case when g.GoodsCode = 'L2' then "_s
                 + QString::number(ScarceStock) + u" else "_s + QString::number(GiftStock) + u" end) > 0.0001"_s);
    sqlCount(db, &out, u"库存为负的礼品"_s, u"select count(*) from T_DHGoods where DepotNum < 0"_s);
    // Points: initial points + points of the bills − points exchanged.
    sqlCount(db, &out, u"积分与消费和兑换不符的卡"_s,
             u"select count(*) from T_Card c where abs(coalesce(c.Cent, 0) - (coalesce(c.StartCent, 0) "
             u"+ coalesce((select sum(s.Cent) from S_Cash s where s.UserID = c.UserID), 0) "
             u"- coalesce((select sum(d.DHCent) from T_DHRecord d where d.UserID = c.UserID), 0))) > 0.001"_s);

    const QList<ledger::Mismatch> bad = ledger::mismatches(db, &e);
    if (!e.isEmpty())
        out.append(u"流水核对: "_s + e);
    for (const ledger::Mismatch &m : bad)
        out.append(u"卡 %1 余额与流水不符"_s.arg(m.cardCode));
    return out;
}

} // namespace soak
