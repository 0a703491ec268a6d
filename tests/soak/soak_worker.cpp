// One workstation under load: runs a random mix of the operations that move
// money, uses, points and stock, with random pauses, against the database named on the command
// line. Started many times at once by tst_soak (and killed by it mid-operation).
//
//   soak_worker (--sqlite FILE | --pg "host=… port=… user=… dbname=…") --seed N --ops N [--pause-ms N]
//
// A refusal an operation is allowed to give (not enough money, a number taken
// by another workstation, nothing left to delete) is part of the game; any other
// failure is printed and makes the exit code 1. An operation that gave up waiting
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
#include "ops/OpResult.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Worker
{
    Database &db;
    QRandomGenerator rng;
    QString name;
    int failures = 0;
    int renamed = 0;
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
        static const QStringList allowed = {account::NotEnoughMoney, u"已经存在"_s, u"没有这个"_s,
                                            u"不能消费了"_s, u"记录已被其他用户删除或修改"_s};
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
    void deleteBill()
    {
        const QVariant code = pick(u"select BillCode from T_CardCash where CashMoney <> 0 order by BillCode"_s);
        if (!code.isNull())
            check(ops::DeleteBill(db, code.toString(), name), "bill delete");
    }
    void transfer()
    {
        const qint64 from = anyCard(u"储值卡"_s), to = anyCard(u"储值卡"_s);
        if (from && to && from != to)
            check(account::transfer(db, from, to, Money::fromString(QString::number(1 + rng.bounded(300))), name),
                  "transfer");
    }
    void useCount()
    {
        if (const qint64 id = anyCard(u"计次卡"_s))
            check(account::useCount(db, id, 1 + rng.bounded(2), {}, name), "count use");
    }
    void renew()
    {
        ops::Renewal r;
        r.userId = anyCard(rng.bounded(3) ? u"储值卡"_s : u"计次卡"_s);
        r.amount = Money::fromString(QString::number(10 + rng.bounded(200)));
        r.operatorName = name;
        if (r.userId)
            check(ops::RenewCard(db, r), "renewal");
    }
    void exchange()
    {
        gifts::ExchangeLine line;
        line.giftId = pick(u"select ID from T_DHGoods order by ID"_s).toLongLong();
        line.goodsCode = u"L1"_s;
        line.goodsName = u"毛巾"_s;
        line.cent = 5;
        line.number = double(1 + rng.bounded(3));
        line.day = QDate::currentDate();
        if (const qint64 id = anyCard(u"储值卡"_s); id && line.giftId)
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
        switch (w.rng.bounded(14)) {
        case 0: case 1: case 2: case 3: w.bill(); break;
        case 4: w.deleteBill(); break;
        case 5: case 6: w.transfer(); break;
        case 7: case 8: w.useCount(); break;
        case 9: w.renew(); break;
        case 10: w.exchange(); break;
        case 11: w.deleteExchange(); break;
        default: w.changeCard(); break;
        }
        if (pauseMs > 0)
            QThread::msleep(w.rng.bounded(pauseMs + 1));
    }
    std::printf("operations %d waited-out %d\n", w.attempts, w.waitedOut);
    return w.failures ? 1 : 0;
}
