// One workstation under load: runs a random mix of the operations that move
// money, uses, points and stock, with random pauses, against the database named on the command
// line. Started many times at once by tst_soak (and killed by it mid-operation).
//
//   soak_worker (--sqlite FILE | --pg "host=… port=… user=… dbname=…") --seed N --ops N [--pause-ms N]
//
// Bills are edited and deleted from a list read some operations earlier, as a
// workstation whose list is out of date does; an edit writes the remark "E<UserID>"
// of the member the list showed, so the checks see an edit that reached another
// member's bill. Members named 可删除 come and go (added and deleted here); the
// seeded members stay, and only they exchange points for gifts (a deleted member's
// exchanges go with it while the stock stays taken).
//
// A refusal an operation is allowed to give (not enough money or uses, a row
// changed or deleted by another workstation, nothing left to delete) is part of the
// game; any other failure is printed and makes the exit code 1. An operation that gave up waiting
// for another workstation (SQLite) broke no rule but did not happen: it is counted.
// The last line on standard output: "operations N waited-out N".
#include "SoakConnection.h"
#include "core/BillRules.h"
#include "core/Money.h"
#include "data/Database.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"
#include "ops/CardMoney.h"
#include "ops/Gifts.h"
#include "ops/MemberRules.h"
#include "ops/OpResult.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A bill as a list showed it, some operations ago.
struct SeenBill
{
    ops::BillRef bill;
    qint64 userId = 0;
    ops::BillHeader header;
};

struct Worker
{
    Database &db;
    QRandomGenerator rng;
    QString name;
    int failures = 0;
    int renamed = 0;
    int added = 0;
    QList<SeenBill> seen = {};
    int attempts = 0;  // operations that ran
    int waitedOut = 0; // of those, the ones that gave up waiting for another workstation

    // One value of the first column, picked at random; null when there are no rows.
    QVariant pick(const QString &sql, const SqlArgs &args = {})
    {
        QVariantList values;
        QSqlQuery q;
        if (db.query(q, sql, args))
            while (q.next())
                values.append(q.value(0));
        return values.isEmpty() ? QVariant() : values.at(int(rng.bounded(qint64(values.size()))));
    }
    qint64 anyCard(const QString &kind)
    {
        return pick(u"select UserID from T_Card where NewCard = ? order by UserID"_s, SqlArgs{kind}).toLongLong();
    }

    // Refusals that two workstations racing for the same rows may see.
    static bool expected(const QString &error)
    {
        static const QStringList allowed = {account::NotEnoughMoney, account::NotEnoughUses, u"已经存在"_s,
                                            u"没有这个"_s, u"不能消费了"_s, u"记录已被其他用户删除或修改"_s,
                                            gifts::StockShort, u"冲减后"_s};
        for (const QString &a : allowed)
            if (error.contains(a))
                return true;
        return false;
    }
    void check(const OpResult &r, const char *what)
    {
        ++attempts;
        if (!r && r.error == Database::busyMessage())
            ++waitedOut;
        else if (!r && !expected(r.error)) {
            ++failures;
            std::fprintf(stderr, "%s: %s\n", what, qPrintable(r.error));
        }
    }

    void bill()
    {
        ops::BillDraft d;
        d.userId = anyCard(rng.bounded(2) ? u"储值卡"_s : u"升级卡"_s);
        if (!d.userId)
            d.userId = anyCard(u"储值卡"_s);
        d.cashDate = QDate::currentDate();
        d.ratioText = u"1"_s;
        d.recorder = d.operatorName = name;
        for (int i = 0, n = 1 + int(rng.bounded(2)); i < n; ++i)
            d.lines.append({u"G1"_s, u"洗发"_s, u"次"_s, double(1 + rng.bounded(3)), Money::fromString(u"12.5"_s), 1});
        if (const OpResult r = ops::NextBillCode(db, d.cashDate, &d.billCode); !r)
            return check(r, "bill number");
        check(ops::StoreBill(db, d), "bill");
    }
    // The money bills of one member, as the member list shows them; kept to act on later.
    void readList()
    {
        const qint64 id = pick(u"select distinct UserID from T_CardCash where coalesce(Time, 0) = 0 order by UserID"_s)
                              .toLongLong();
        QSqlQuery q;
        if (!id || !db.query(q, u"select CashID, BillCode, UserID, Remark, CashDate, Percent, F_User from T_CardCash "
                                u"where UserID = ? and coalesce(Time, 0) = 0 order by CashID"_s,
                             SqlArgs{id}))
            return;
        seen.clear();
        while (q.next())
            seen.append({{q.value(0).toLongLong(), q.value(1).toString()},
                         q.value(2).toLongLong(),
                         {q.value(3).toString(), q.value(4).toDate(), q.value(5).toDouble(), q.value(6).toString()}});
    }
    const SeenBill *seenBill()
    {
        if (seen.isEmpty())
            readList();
        return seen.isEmpty() ? nullptr : &seen.at(int(rng.bounded(qint64(seen.size()))));
    }
    void editSeenBill()
    {
        if (const SeenBill *b = seenBill()) {
            ops::BillHeader now = b->header;
            now.remark = u"E%1"_s.arg(b->userId);
            now.ratio = rng.bounded(2) ? 1 : 2;
            check(ops::EditBill(db, {b->bill, b->header, now}), "bill edit");
        }
    }
    void deleteSeenBill()
    {
        if (const SeenBill *b = seenBill())
            check(ops::DeleteBill(db, b->bill, name), "bill delete");
    }
    void transfer()
    {
        const qint64 from = anyCard(u"储值卡"_s), to = anyCard(u"储值卡"_s);
        if (from && to && from != to)
            check(account::transfer(db, from, to, Money::fromString(QString::number(1 + rng.bounded(300))), name),
                  "transfer");
    }
    // Up to two uses more than the card showed: the uses left decide.
    void useCount()
    {
        QVariantList card;
        if (!db.fetchRow(u"select UserID, Money from T_Card where UserID = ?"_s, SqlArgs{anyCard(u"计次卡"_s)}, &card)
            || card.isEmpty())
            return;
        ops::CountUse u;
        u.userId = card.at(0).toLongLong();
        u.uses = 1 + rng.bounded(std::max<qint64>(1, Money::fromVariant(card.at(1)).units() / 10000 + 2));
        u.pointsText = u"1"_s;
        u.recorder = u.operatorName = name;
        if (const OpResult r = ops::NextBillCode(db, QDate::currentDate(), &u.billCode); !r)
            return check(r, "bill number");
        check(ops::StoreCountUse(db, u), "count use");
    }
    // A top-up, or now and then a reversal of one (never below 0: refused then).
    void renew()
    {
        ops::Renewal r;
        r.userId = anyCard(rng.bounded(3) ? u"储值卡"_s : u"计次卡"_s);
        r.amount = Money::fromString(QString::number(10 + rng.bounded(200)));
        r.reversal = rng.bounded(5) == 0;
        r.operatorName = name;
        if (r.userId)
            check(ops::RenewCard(db, r), "renewal");
    }
    // The plentiful gift, or the scarce one that every workstation wants the last
    // pieces of: an exchange beyond the stock is refused.
    void exchange()
    {
        const bool scarce = rng.bounded(2) == 0;
        gifts::ExchangeLine line;
        line.goodsCode = scarce ? u"L2"_s : u"L1"_s;
        line.giftId = pick(u"select ID from T_DHGoods where GoodsCode = ?"_s, SqlArgs{line.goodsCode}).toLongLong();
        line.goodsName = scarce ? u"台灯"_s : u"毛巾"_s;
        line.cent = scarce ? 20 : 5;
        line.number = double(1 + rng.bounded(scarce ? 2 : 3));
        line.day = QDate::currentDate();
        const qint64 id = pick(u"select UserID from T_Card where NewCard = '储值卡' and MemName = '压力测试' order by UserID"_s)
                              .toLongLong();
        if (id && line.giftId)
            check(gifts::storeExchanges(db, id, {line}), "exchange");
    }
    void deleteExchange()
    {
        const QVariant id = pick(u"select DHID from T_DHRecord order by DHID"_s);
        if (!id.isNull())
            check(gifts::deleteExchange(db, id.toLongLong()), "exchange delete");
    }
    void changeCard()
    {
        if (const qint64 id = anyCard(rng.bounded(2) ? u"储值卡"_s : u"计次卡"_s))
            check(account::changeCardCode(db, id, u"%1-%2"_s.arg(name).arg(++renamed), name), "card change");
    }
    void addMember()
    {
        const bool count = rng.bounded(3) == 0;
        const Money opening = Money::fromString(count ? u"50"_s : u"300"_s);
        members::NewMember m;
        m.columns = {{u"CardCode"_s, u"%1-M%2"_s.arg(name).arg(++added)}, {u"MemName"_s, u"可删除"_s},
                     {u"NewCard"_s, count ? u"计次卡"_s : u"储值卡"_s},
                     {u"Money"_s, db.money(count ? Money::fromString(u"5"_s) : opening)}};
        m.openingAmount = opening;
        m.recorder = name;
        QString e;
        if (!members::AddMember(db, m, nullptr, &e))
            check(OpResult::fail(e), "member add");
    }
    // A member as the list showed it, deleted with the balance that list showed.
    void deleteMember()
    {
        QVariantList m;
        const QVariant id = pick(u"select UserID from T_Card where MemName = '可删除' order by UserID"_s);
        if (id.isNull() || !db.fetchRow(u"select Money from T_Card where UserID = ?"_s, SqlArgs{id}, &m) || m.isEmpty())
            return;
        if (rng.bounded(4) == 0)
            QThread::msleep(rng.bounded(30)); // the list gets older: another workstation may change the card
        QString e;
        if (!members::DeleteMember(db, id.toLongLong(), Money::fromVariant(m.at(0)), name, &e))
            check(OpResult::fail(e), "member delete");
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto arg = [&](const QString &name) { return soak::argument(args, name); };
    Database db;
    QString error;
    if (!db.open(soak::connectionFromArgs(args), &error)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(error));
        return 2;
    }
    const quint32 seed = arg(u"--seed"_s).toUInt();
    const int ops = arg(u"--ops"_s).toInt();
    const int pauseMs = arg(u"--pause-ms"_s).toInt();
    Worker w{db, QRandomGenerator(seed), u"W%1"_s.arg(seed)};
    for (int i = 0; i < ops; ++i) {
        switch (w.rng.bounded(20)) {
        case 0: case 1: case 2: case 3: w.bill(); break;
        case 4: w.readList(); break;
        case 5: w.editSeenBill(); break;
        case 6: w.deleteSeenBill(); break;
        case 7: case 8: w.transfer(); break;
        case 9: case 10: w.useCount(); break;
        case 11: w.renew(); break;
        case 12: w.exchange(); break;
        case 13: w.deleteExchange(); break;
        case 14: case 15: w.changeCard(); break;
        case 16: case 17: w.addMember(); break;
        default: w.deleteMember(); break;
        }
        if (pauseMs > 0)
            QThread::msleep(w.rng.bounded(pauseMs + 1));
    }
    std::printf("operations %d waited-out %d\n", w.attempts, w.waitedOut);
    return w.failures ? 1 : 0;
}
