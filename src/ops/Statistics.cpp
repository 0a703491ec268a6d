#include "Statistics.h"

#include "MemberRules.h"

#include <QSqlQuery>

#include <iterator>

using namespace Qt::StringLiterals;

namespace stats {

namespace {

// The charts: "date >= first day and date < the day after the last": the whole last
// day, at any hour, and nothing of the next day (which belongs to the next period).
QString periodCondition(const QString &column)
{
    return QString(column + u" >= ? and "_s + column + u" < ?"_s);
}

// The four lists keep the rule shops know from their printed statistics: up to and
// including the day after the last, so the whole last day is in and so are the
// rows dated the next day at midnight.
QString listPeriodCondition(const QString &column)
{
    return QString(column + u" >= ? and "_s + column + u" <= ?"_s);
}

SqlArgs periodArgs(const Period &p) { return {p.from, p.to.addDays(1)}; }

// Card numbers containing the typed text, when there is one.
void addContains(const Database &db, QString &where, SqlArgs &args, const QString &column, const QString &filter)
{
    const QString typed = filter.trimmed();
    if (typed.isEmpty())
        return;
    where += u" and "_s + db.likeCI(column, u"?"_s);
    args << members::containsPattern(typed);
}

// Whole seconds, the end's whole second included: the boxes show seconds, and a
// row stored within the second shown as the end still belongs to the shift.
QPair<QDateTime, QDateTime> shiftBounds(const Shift &s)
{
    auto toSecond = [](const QDateTime &t) {
        QDateTime r = t;
        r.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return r;
    };
    return {toSecond(s.start), toSecond(s.end).addSecs(1)};
}

// The first day whose midnight is at or after `t`.
QDate firstMidnightFrom(const QDateTime &t) { return t.time() == QTime(0, 0) ? t.date() : t.date().addDays(1); }

// A bill or top-up belongs to a shift by the moment it was stored; rows kept
// before that moment was recorded count from their date (midnight). Written as
// two plain ranges, one on each column, so that both columns' indexes serve it:
// a row without a stored time is in the shift when its date's midnight is, that
// is when its date lies from the first midnight at or after the start to the
// first midnight at or after the end (exclusive).
QString storedCondition(const QString &timeColumn, const QString &dateColumn)
{
    return QString(u"("_s + timeColumn + u" >= ? and "_s + timeColumn + u" < ?) or ("_s + timeColumn
                   + u" is null and "_s + dateColumn + u" >= ? and "_s + dateColumn + u" < ?)"_s);
}

SqlArgs shiftArgs(const Shift &s)
{
    const auto [start, end] = shiftBounds(s);
    return {start, end, firstMidnightFrom(start), firstMidnightFrom(end)};
}

bool readAmounts(Database &db, const Statement &st, QList<Amount> *out, QString *error)
{
    QSqlQuery q;
    if (!db.query(q, st.sql, st.args, error))
        return false;
    out->clear();
    while (q.next()) {
        const QVariant label = q.value(0);
        const QString text = label.typeId() == QMetaType::QDate ? label.toDate().toString(u"yyyy-MM-dd"_s)
                                                                : label.toString().trimmed();
        out->append({text, Money::fromVariant(q.value(1))});
    }
    return true;
}

} // namespace

Statement memberSummary(const Database &db, const Period &p, const QString &cardFilter)
{
    // One grouped statement over the bills, then the members' columns: no scratch
    // table, so the rows are this run's alone. The columns are those the summary
    // grid is configured with (card, money, points, flag, member columns), and the
    // figures those of the bill view: a count card's bill earns its Percent, any
    // other bill the points of its lines.
    //
    // The backends want different shapes for the same sums. PostgreSQL joins the
    // period's lines by hash, as the bill view does, and sums the view fastest.
    // SQLite would sort the whole period per bill for the view's grouping; there
    // each bill's lines are looked up by their index instead.
    SqlArgs args = periodArgs(p);
    QString perCard;
    if (db.isSQLite()) {
        QString where = listPeriodCondition(u"b.CashDate"_s);
        addContains(db, where, args, u"k.CardCode"_s, cardFilter);
        perCard = u"select k.CardCode as CardCode, "_s + db.roundMoney(u"sum(b.CashMoney)"_s)
                  + u" as CashMoney, sum(case when k.NewCard = '"_s + members::KindCount
                  + u"' then coalesce(b.Percent, 0) else coalesce((select sum(d.Cent) from T_CardCashDetail d "
                    u"where d.BillCode = b.BillCode), 0) end) as Cent "
                    u"from T_CardCash b join T_Card k on k.UserID = b.UserID where "_s
                  + where + u" group by k.CardCode"_s;
    } else {
        QString where = listPeriodCondition(u"s.CashDate"_s);
        addContains(db, where, args, u"s.CardCode"_s, cardFilter);
        perCard = u"select s.CardCode as CardCode, "_s + db.roundMoney(u"sum(s.CashMoney)"_s)
                  + u" as CashMoney, sum(s.Cent) as Cent from S_Cash s where "_s + where + u" group by s.CardCode"_s;
    }
    const QString sql =
        u"select t.CardCode as CardCode, t.CashMoney as CashMoney, t.Cent as Cent, 0 as F_Flag, "
        u"c.MemName as MemName, c.Sex as Sex, c.tel as tel, c.Mobile as Mobile, c.CardLevel as CardLevel, "
        u"c.NewCard as NewCard, c.Category as Category, c.Money as Money from ("_s
        + perCard + u") t left join T_Card c on c.CardCode = t.CardCode order by t.CashMoney, t.CardCode"_s;
    return {sql, args};
}

Statement billDetails(const Database &db, const Period &p, const QString &cardFilter)
{
    QString where = listPeriodCondition(u"CashDate"_s);
    SqlArgs args = periodArgs(p);
    addContains(db, where, args, u"CardCode"_s, cardFilter);
    return {u"select * from S_Cash where "_s + where + u" order by CardCode, CashDate, BillCode"_s, args};
}

Statement exchangeDetails(const Database &db, const Period &p, const QString &cardFilter)
{
    QString where = listPeriodCondition(u"DHDate"_s);
    SqlArgs args = periodArgs(p);
    addContains(db, where, args, u"CardCode"_s, cardFilter);
    return {u"select * from S_DHRecord where "_s + where + u" order by CardCode, DHDate, GoodsCode"_s, args};
}

Statement renewals(const Database &, const Period &p, const QString &cardNumber)
{
    QString where = listPeriodCondition(u"xfdate"_s);
    SqlArgs args = periodArgs(p);
    const QString typed = cardNumber.trimmed();
    if (!typed.isEmpty()) {
        where += u" and CardCode = ?"_s;
        args << typed;
    }
    return {u"select * from T_Money where "_s + where + u" order by CardCode, xfdate, ID"_s, args};
}

bool chartFigures(Database &db, const Period &p, const QString &cardFilter, ChartFigures *out, QString *error)
{
    const QString money = db.roundMoney(u"sum(CashMoney)"_s);
    QString where = periodCondition(u"CashDate"_s);
    SqlArgs args = periodArgs(p);
    addContains(db, where, args, u"CardCode"_s, cardFilter);
    // A count card's bill holds uses in CashMoney: counted apart, never drawn as yuan.
    QVariantList uses;
    if (!db.fetchRow(u"select "_s + db.roundMoney(u"coalesce(sum(CashMoney), 0)"_s) + u" from S_Cash where "_s + where
                         + u" and NewCard = ?"_s,
                     SqlArgs(args) << members::KindCount, &uses, error))
        return false;
    out->countUses = Money::fromVariant(uses.value(0));
    where += u" and coalesce(NewCard, '') <> ?"_s;
    args << members::KindCount;
    if (!readAmounts(db,
                     {u"select CashDate, "_s + money + u" from S_Cash where "_s + where
                          + u" group by CashDate order by CashDate"_s,
                      args},
                     &out->consumptionPerDay, error))
        return false;
    if (!readAmounts(db,
                     {u"select NewCard, "_s + money + u" from S_Cash where "_s + where
                          + u" group by NewCard order by NewCard"_s,
                      args},
                     &out->consumptionPerKind, error))
        return false;

    QString topUpWhere = periodCondition(u"xfdate"_s);
    SqlArgs topUpArgs = periodArgs(p);
    addContains(db, topUpWhere, topUpArgs, u"CardCode"_s, cardFilter);
    return readAmounts(db,
                       {u"select xfdate, "_s + db.roundMoney(u"sum(xfmoney)"_s) + u" from T_Money where "_s
                            + topUpWhere + u" group by xfdate order by xfdate"_s,
                        topUpArgs},
                       &out->topUpsPerDay, error);
}

bool shiftBills(Database &db, const Shift &s, Statement *out, QString *error, int listLimit)
{
    // The bill view carries no storing time, and a condition on another table does
    // not reach inside it (it is grouped per bill): the shift's bill numbers are
    // read first and the view is asked for those, which its bill-number index
    // finds. A shift with more bills than a statement should list takes them by a
    // subquery instead, which is slower on a large database but the same rows.
    const QString shiftCodes =
        u"select BillCode from T_CardCash where "_s + storedCondition(u"StoreTime"_s, u"CashDate"_s);
    const SqlArgs period = shiftArgs(s);
    const QString order = u" order by s.CardCode, s.BillCode"_s;
    QSqlQuery q;
    if (!db.query(q, shiftCodes + u" order by BillCode"_s, period, error))
        return false;
    SqlArgs codes;
    bool tooMany = false;
    while (q.next()) {
        if (codes.size() >= listLimit) {
            tooMany = true;
            break;
        }
        codes << q.value(0);
    }
    q.finish();
    if (tooMany) {
        *out = {u"select s.* from S_Cash s where s.BillCode in ("_s + shiftCodes + u')' + order, period};
        return true;
    }
    if (codes.isEmpty()) {
        *out = {u"select s.* from S_Cash s where 1 = 0"_s + order, {}};
        return true;
    }
    QString marks = u"?"_s;
    for (qsizetype i = 1; i < codes.size(); ++i)
        marks += u", ?"_s;
    *out = {u"select s.* from S_Cash s where s.BillCode in ("_s + marks + u')' + order, codes};
    return true;
}

Statement shiftTopUps(const Database &, const Shift &s)
{
    return {u"select * from T_Money where "_s + storedCondition(u"StoreTime"_s, u"xfdate"_s)
                + u" order by CardCode, ID"_s,
            shiftArgs(s)};
}

bool shiftTotals(Database &db, const Shift &s, ShiftTotals *out, QString *error)
{
    *out = {};
    const SqlArgs period = shiftArgs(s);
    // One sum per figure: the column summed over the bills of one card kind.
    struct Figure { const char16_t *column; const QString &kind; Money *into; };
    const Figure figures[] = {
        {u"CashMoney", members::KindDiscount, &out->discountCards},
        {u"ssMoney", members::KindDiscount, &out->discountReceived},
        {u"ykMoney", members::KindDiscount, &out->discountOwed},
        {u"CashMoney", members::KindStored, &out->storedCards},
        {u"CashMoney", members::KindUpgrade, &out->upgradeCards},
        {u"CashMoney", members::KindCount, &out->countUses},
    };
    QStringList sums;
    SqlArgs args;
    for (const Figure &f : figures) {
        sums << db.roundMoney(u"coalesce(sum(case when c.NewCard = ? then cc."_s + QString::fromUtf16(f.column)
                              + u" end), 0)"_s)
                    + u" as f"_s + QString::number(sums.size());
        args << f.kind;
    }
    QVariantList row;
    if (!db.fetchRow(u"select "_s + sums.join(u", "_s) + u" from T_CardCash cc join T_Card c on c.UserID = cc.UserID where "_s
                         + u'(' + storedCondition(u"cc.StoreTime"_s, u"cc.CashDate"_s) + u')',
                     args + period, &row, error))
        return false;
    for (qsizetype i = 0; i < row.size() && i < qsizetype(std::size(figures)); ++i)
        *figures[i].into = Money::fromVariant(row[i]);
    if (!db.fetchRow(u"select "_s + db.roundMoney(u"coalesce(sum(xfmoney), 0)"_s) + u" as paidIn, "_s
                         + db.roundMoney(u"coalesce(sum(case when xfmoney < 0 then xfmoney end), 0)"_s)
                         + u" as reversed from T_Money where "_s + storedCondition(u"StoreTime"_s, u"xfdate"_s),
                     period, &row, error))
        return false;
    if (row.size() == 2) {
        out->renewals = Money::fromVariant(row[0]);
        out->reversals = Money::fromVariant(row[1]);
    }
    // The balance journal up to the end of the shift, for the cards that hold money.
    if (!db.fetchRow(u"select "_s + db.roundMoney(u"coalesce(sum(l.Change), 0)"_s)
                         + u" from T_CardLedger l join T_Card c on c.UserID = l.UserID "
                           u"where c.NewCard in (?, ?) and l.LogTime < ?"_s,
                     SqlArgs{members::KindStored, members::KindUpgrade, shiftBounds(s).second}, &row, error))
        return false;
    if (!row.isEmpty())
        out->outstanding = Money::fromVariant(row[0]);
    return true;
}

} // namespace stats
