#include "DbFixture.h"
#include "data/DataSet.h"
#include "data/Ledger.h"
#include "ops/Bills.h"
#include "ops/CardAccount.h"
#include "ops/CardMoney.h"
#include "ops/ImportRules.h"
#include "ops/MemberRules.h"
#include "ops/Statistics.h"

using namespace Qt::StringLiterals;

// What the statistics window and the shift handover read: periods of whole days,
// card filters, exact sums, shifts by the moment rows were stored, and two
// workstations asking at once.
class TstStatistics : public QObject
{
    Q_OBJECT
    DbFixture f;

    const stats::Period may{QDate(2026, 5, 1), QDate(2026, 5, 31)};

    qint64 card(const QString &code, const QString &kind = members::KindDiscount)
    {
        f.exec(u"insert into T_Card (CardCode, MemName, NewCard, state) values (?, ?, ?, '可用')"_s,
               {code, QString(u"会员"_s + code), kind});
        return f.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
    }
    // A bill with one line earning `cent` points; stored at `stored` (null: before the time was kept).
    void bill(const QString &code, const QDate &date, const QString &amount, double cent = 0,
              const QDateTime &stored = {})
    {
        static int n = 0;
        const QString billCode = u"XF-"_s + date.toString(u"yyyy-MM-dd"_s) + u'-' + QString::number(++n);
        const qint64 id = f.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
        f.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, StoreTime) values (?, ?, ?, ?, ?, ?)"_s,
               {id, code, date, f.db().money(Money::fromString(amount)), billCode,
                stored.isValid() ? QVariant(stored) : QVariant(QMetaType::fromType<QDateTime>())});
        f.exec(u"insert into T_CardCashDetail (BillCode, GoodsCode, Number, CashMoney, Cent) values (?, 'G', 1, ?, ?)"_s,
               {billCode, f.db().money(Money::fromString(amount)), cent});
    }
    void topUp(const QString &code, const QDate &date, const QString &amount, const QDateTime &stored = {})
    {
        f.exec(u"insert into T_Money (CardCode, xfdate, xfmoney, StoreTime) values (?, ?, ?, ?)"_s,
               {code, date, f.db().money(Money::fromString(amount)),
                stored.isValid() ? QVariant(stored) : QVariant(QMetaType::fromType<QDateTime>())});
    }
    void exchange(const QString &code, const QDate &date)
    {
        const qint64 id = f.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
        f.exec(u"insert into T_DHRecord (UserID, CardCode, GoodsCode, DHDate, DHNum, DHCent) values (?, ?, 'L1', ?, 1, 10)"_s,
               {id, code, date});
    }
    static QStringList column(Database &db, const stats::Statement &st, const QString &name)
    {
        DataSet ds(&db);
        if (!ds.open(st.sql, st.args))
            qWarning("%s", qPrintable(ds.lastError()));
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << (name == u"CashMoney"_s ? ds.money(r, name).toPlainString() : ds.value(r, name).toString());
        return out;
    }
    stats::Statement shiftBills(const stats::Shift &shift, int listLimit = 2000)
    {
        stats::Statement st;
        QString e;
        if (!stats::shiftBills(f.db(), shift, &st, &e, listLimit))
            qWarning("%s", qPrintable(e));
        return st;
    }
    static stats::Statement statement(int index, const Database &db, const stats::Period &p, const QString &filter)
    {
        switch (index) {
        case 0: return stats::memberSummary(db, p, filter);
        case 1: return stats::billDetails(db, p, filter);
        case 2: return stats::exchangeDetails(db, p, filter);
        default: return stats::renewals(db, p, filter);
        }
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void periodTakesWholeDays_data()
    {
        QTest::addColumn<int>("tab");
        for (int t = 0; t < 4; ++t)
            QTest::newRow(qPrintable(u"tab %1"_s.arg(t))) << t;
    }
    // A May period takes 1 and 31 May (any hour of the day) and the rows dated 1 June
    // (midnight after the last day), but not 30 April or 2 June.
    void periodTakesWholeDays()
    {
        QFETCH(int, tab);
        const QList<QPair<QString, QDate>> days = {{u"A"_s, QDate(2026, 4, 30)}, {u"B"_s, QDate(2026, 5, 1)},
                                                   {u"C"_s, QDate(2026, 5, 31)}, {u"D"_s, QDate(2026, 6, 1)},
                                                   {u"E"_s, QDate(2026, 6, 2)}};
        for (const auto &[code, date] : days) {
            card(code);
            bill(code, date, u"10"_s, 1, QDateTime(date, QTime(23, 59, 59)));
            topUp(code, date, u"10"_s);
            exchange(code, date);
        }
        QCOMPARE(column(f.db(), statement(tab, f.db(), may, {}), u"CardCode"_s),
                 (QStringList{u"B"_s, u"C"_s, u"D"_s}));
    }

    void cardFilter_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("cards");
        const QStringList contains12{u"112"_s, u"12"_s, u"1203"_s};
        for (int t = 0; t < 3; ++t) {
            QTest::newRow(qPrintable(u"tab %1 contains"_s.arg(t))) << t << u" 12 "_s << contains12;
            QTest::newRow(qPrintable(u"tab %1 percent is plain"_s.arg(t))) << t << u"%"_s << QStringList{u"9%9"_s};
        }
        QTest::newRow("tab 3 exact") << 3 << u"12"_s << QStringList{u"12"_s};
        QTest::newRow("tab 3 exact, percent is plain") << 3 << u"9%9"_s << QStringList{u"9%9"_s};
        QTest::newRow("tab 3 empty takes all") << 3 << u""_s
                                               << QStringList{u"112"_s, u"12"_s, u"1203"_s, u"21"_s, u"9%9"_s};
    }
    // Tabs 0 to 2 keep card numbers containing the text; the top-ups tab only the card itself.
    void cardFilter()
    {
        QFETCH(int, tab);
        QFETCH(QString, filter);
        QFETCH(QStringList, cards);
        for (const QString &code : {u"12"_s, u"112"_s, u"1203"_s, u"21"_s, u"9%9"_s}) {
            card(code);
            bill(code, QDate(2026, 5, 10), u"5"_s);
            topUp(code, QDate(2026, 5, 10), u"5"_s);
            exchange(code, QDate(2026, 5, 10));
        }
        QStringList got = column(f.db(), statement(tab, f.db(), may, filter), u"CardCode"_s);
        got.sort();
        QCOMPARE(got, cards);
    }

    void summaryExactOrderedWithPoints_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("all cards") << QString();
        QTest::newRow("filtered") << u"0"_s;
    }
    // Money summed exactly (no drift from adding binary fractions), smallest total
    // first, and the points filled whether or not a card filter applies.
    void summaryExactOrderedWithPoints()
    {
        QFETCH(QString, filter);
        card(u"C01"_s);
        card(u"C02"_s);
        card(u"C03"_s);
        for (int i = 0; i < 10; ++i)
            bill(u"C01"_s, QDate(2026, 5, 2), u"0.1"_s, 0.5);
        bill(u"C02"_s, QDate(2026, 5, 3), u"0.2"_s, 2);
        bill(u"C02"_s, QDate(2026, 5, 4), u"0.1"_s, 1);
        bill(u"C03"_s, QDate(2026, 5, 4), u"33.3333"_s, 3);
        bill(u"C03"_s, QDate(2026, 5, 5), u"66.6667"_s, 4);
        DataSet ds(&f.db());
        const stats::Statement st = stats::memberSummary(f.db(), may, filter);
        QVERIFY2(ds.open(st.sql, st.args), qPrintable(ds.lastError()));
        QStringList cards, money, cents;
        for (int r = 0; r < ds.rowCount(); ++r) {
            cards << ds.value(r, u"CardCode"_s).toString();
            money << ds.money(r, u"CashMoney"_s).toPlainString();
            cents << ds.value(r, u"Cent"_s).toString();
        }
        QCOMPARE(cards, (QStringList{u"C02"_s, u"C01"_s, u"C03"_s}));
        QCOMPARE(money, (QStringList{u"0.3"_s, u"1"_s, u"100"_s}));
        QCOMPARE(cents, (QStringList{u"3"_s, u"5"_s, u"7"_s}));
        QCOMPARE(ds.value(0, u"MemName"_s).toString(), u"会员C02"_s);
        QCOMPARE(ds.value(0, u"F_Flag"_s).toInt(), 0);
    }

    // The summary is summed from the bills, not from the bill view, so it must come to
    // the view's figures: a count card's bill earns its Percent whatever its lines say,
    // another bill the points of all its lines, a bill without lines none.
    void summaryComesToTheBillViewsFigures()
    {
        card(u"K1"_s, members::KindCount);
        card(u"S1"_s, members::KindStored);
        card(u"D1"_s);
        bill(u"K1"_s, QDate(2026, 5, 2), u"30"_s, 9);
        f.exec(u"update T_CardCash set Percent = 2 where CardCode = 'K1'"_s);
        bill(u"S1"_s, QDate(2026, 5, 3), u"12.5"_s, 4);
        const QString lines = f.scalar(u"select BillCode from T_CardCash where CardCode = 'S1'"_s).toString();
        f.exec(u"insert into T_CardCashDetail (BillCode, GoodsCode, Number, CashMoney, Cent) values (?, 'H', 2, 1, 1.5)"_s,
               {lines});
        bill(u"D1"_s, QDate(2026, 5, 4), u"7"_s, 3);
        f.exec(u"delete from T_CardCashDetail where BillCode in (select BillCode from T_CardCash where CardCode = 'D1')"_s);
        bill(u"D1"_s, QDate(2026, 5, 5), u"1"_s, 1);

        const stats::Statement st = stats::memberSummary(f.db(), may, {});
        const stats::Statement view{
            u"select CardCode, "_s + f.db().roundMoney(u"sum(CashMoney)"_s)
                + u" as CashMoney, sum(Cent) as Cent from S_Cash where CashDate >= ? and CashDate <= ? "
                  u"group by CardCode order by CashMoney, CardCode"_s,
            {may.from, may.to.addDays(1)}};
        QCOMPARE(column(f.db(), st, u"CardCode"_s), column(f.db(), view, u"CardCode"_s));
        QCOMPARE(column(f.db(), st, u"CashMoney"_s), column(f.db(), view, u"CashMoney"_s));
        QCOMPARE(column(f.db(), st, u"Cent"_s), (QStringList{u"1"_s, u"5.5"_s, u"2"_s}));
        QCOMPARE(column(f.db(), st, u"Cent"_s), column(f.db(), view, u"Cent"_s));
    }

    // Two workstations summarising different periods at the same moment each get
    // their own rows, and a second run shows only its own.
    void concurrentSummaries()
    {
        card(u"M1"_s);
        card(u"J1"_s);
        bill(u"M1"_s, QDate(2026, 5, 6), u"10"_s);
        bill(u"J1"_s, QDate(2026, 6, 6), u"20"_s);
        QString e;
        auto other = f.connectAgain(&e);
        QVERIFY2(other, qPrintable(e));
        const stats::Period june{QDate(2026, 6, 1), QDate(2026, 6, 30)};
        const stats::Statement a = stats::memberSummary(f.db(), may, {});
        const stats::Statement b = stats::memberSummary(*other, june, {});
        DataSet first(&f.db()), second(other.get());
        QVERIFY(first.open(a.sql, a.args));
        QVERIFY(second.open(b.sql, b.args));
        QVERIFY(first.open(a.sql, a.args));
        QCOMPARE(column(f.db(), a, u"CardCode"_s), QStringList{u"M1"_s});
        QCOMPARE(first.rowCount(), 1);
        QCOMPARE(first.value(0, u"CardCode"_s).toString(), u"M1"_s);
        QCOMPARE(second.rowCount(), 1);
        QCOMPARE(second.value(0, u"CardCode"_s).toString(), u"J1"_s);
        // The same window running June after May shows June alone.
        QCOMPARE(column(f.db(), stats::memberSummary(f.db(), june, {}), u"CardCode"_s), QStringList{u"J1"_s});
        // Nothing is left behind in a shared table.
        QCOMPARE(f.scalar(u"select count(*) from T_Temp_MemCount"_s).toInt(), 0);
    }

    // Money per day and per kind; a count card's uses are counted apart, never as yuan.
    void chartFigures()
    {
        card(u"D1"_s);
        card(u"S1"_s, members::KindStored);
        card(u"J1"_s, members::KindCount);
        bill(u"D1"_s, QDate(2026, 5, 2), u"0.1"_s);
        bill(u"D1"_s, QDate(2026, 5, 2), u"0.2"_s);
        bill(u"J1"_s, QDate(2026, 5, 2), u"4"_s);
        bill(u"J1"_s, QDate(2026, 5, 20), u"1"_s);
        bill(u"S1"_s, QDate(2026, 5, 9), u"50"_s);
        bill(u"S1"_s, QDate(2026, 6, 1), u"70"_s);
        topUp(u"S1"_s, QDate(2026, 5, 9), u"200"_s);
        stats::ChartFigures c;
        QString e;
        QVERIFY2(stats::chartFigures(f.db(), may, {}, &c, &e), qPrintable(e));
        auto flat = [](const QList<stats::Amount> &l) {
            QStringList s;
            for (const auto &a : l)
                s << a.label + u'=' + a.amount.toPlainString();
            return s;
        };
        QCOMPARE(flat(c.consumptionPerDay), (QStringList{u"2026-05-02=0.3"_s, u"2026-05-09=50"_s}));
        QCOMPARE(flat(c.topUpsPerDay), QStringList{u"2026-05-09=200"_s});
        QStringList kinds = flat(c.consumptionPerKind);
        kinds.sort();
        QCOMPARE(kinds, (QStringList{u"储值卡=50"_s, u"折扣卡=0.3"_s}));
        QCOMPARE(c.countUses.toPlainString(), u"5"_s);
        QVERIFY(stats::chartFigures(f.db(), may, u"d"_s, &c, &e));
        QCOMPARE(flat(c.consumptionPerKind), QStringList{u"折扣卡=0.3"_s});
        QVERIFY(c.topUpsPerDay.isEmpty());
        QVERIFY(c.countUses.isZero());
    }

    // Discount 150, stored value 80, top-ups 500: consumption 230, cash 650; upgrade
    // and count cards are listed but in none of the six shift totals.
    void shiftTotals()
    {
        const QDate today = QDate::currentDate();
        const QDateTime at10(today, QTime(10, 0));
        card(u"Z1"_s);
        card(u"C1"_s, members::KindStored);
        card(u"U1"_s, members::KindUpgrade);
        card(u"J1"_s, members::KindCount);
        bill(u"Z1"_s, today, u"100"_s, 0, at10);
        bill(u"Z1"_s, today, u"50"_s, 0, at10);
        bill(u"C1"_s, today, u"80"_s, 0, at10);
        bill(u"U1"_s, today, u"40.5"_s, 0, at10);
        bill(u"J1"_s, today, u"3"_s, 0, at10);
        // The discount card's bills were paid in full.
        f.exec(u"update T_CardCash set ssMoney = CashMoney where CardCode = 'Z1'"_s);
        topUp(u"C1"_s, today, u"300"_s, at10);
        topUp(u"U1"_s, today, u"200"_s, at10);
        const stats::Shift shift{QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(11, 0))};
        stats::ShiftTotals t;
        QString e;
        QVERIFY2(stats::shiftTotals(f.db(), shift, &t, &e), qPrintable(e));
        QCOMPARE(t.discountCards.toString(2), u"150.00"_s);
        QCOMPARE(t.discountReceived.toString(2), u"150.00"_s);
        QCOMPARE(t.countUses.toPlainString(), u"3"_s);
        QCOMPARE(t.storedCards.toString(2), u"80.00"_s);
        QCOMPARE(t.consumption().toString(2), u"230.00"_s);
        QCOMPARE(t.renewals.toString(2), u"500.00"_s);
        QCOMPARE(t.cash().toString(2), u"650.00"_s);
        QCOMPARE(t.upgradeCards.toString(2), u"40.50"_s);
        QCOMPARE(column(f.db(), shiftBills(shift), u"CardCode"_s).size(), 5);
        QCOMPARE(column(f.db(), stats::shiftTopUps(f.db(), shift), u"CardCode"_s).size(), 2);

        // An empty shift: every total 0.00.
        const stats::Shift empty{QDateTime(today, QTime(11, 0, 1)), QDateTime(today, QTime(12, 0))};
        QVERIFY(stats::shiftTotals(f.db(), empty, &t, &e));
        QCOMPARE(t.cash().toString(2) + t.consumption().toString(2) + t.upgradeCards.toString(2), u"0.000.000.00"_s);
    }

    void shiftByStoredTime_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<QStringList>("topUps");
        QTest::addColumn<int>("listLimit");
        // The 08:00 rows belong to the shift before; the row without a stored time
        // counts from midnight, so only a shift reaching back to midnight sees it.
        // The bills are found by their numbers, or by a subquery past the list limit.
        for (const int limit : {2000, 1}) {
            const auto row = [limit](const char *start) -> QTestData & {
                return QTest::newRow(
                    qPrintable(QString::fromLatin1(start) + (limit > 1 ? u" by numbers"_s : u" by subquery"_s)));
            };
            row("09:00") << QTime(9, 0) << QStringList{u"B10"_s} << QStringList{u"B10"_s} << limit;
            row("07:00") << QTime(7, 0) << QStringList{u"B08"_s, u"B10"_s}
                         << QStringList{u"B08"_s, u"B10"_s} << limit;
            row("midnight") << QTime(0, 0) << QStringList{u"B08"_s, u"B10"_s, u"OLD"_s}
                            << QStringList{u"B08"_s, u"B10"_s, u"OLD"_s} << limit;
        }
    }
    // A shift that begins after midnight sees its own rows by the moment they were stored.
    void shiftByStoredTime()
    {
        QFETCH(QTime, start);
        QFETCH(QStringList, bills);
        QFETCH(QStringList, topUps);
        QFETCH(int, listLimit);
        const QDate today = QDate::currentDate();
        for (const QString &c : {u"B08"_s, u"B10"_s, u"OLD"_s, u"B12"_s})
            card(c);
        bill(u"B08"_s, today, u"1"_s, 0, QDateTime(today, QTime(8, 0)));
        bill(u"B10"_s, today, u"2"_s, 0, QDateTime(today, QTime(10, 0, 0, 700)));
        bill(u"OLD"_s, today, u"4"_s);
        bill(u"B12"_s, today, u"8"_s, 0, QDateTime(today, QTime(10, 0, 1)));
        topUp(u"B08"_s, today, u"1"_s, QDateTime(today, QTime(8, 0)));
        topUp(u"B10"_s, today, u"2"_s, QDateTime(today, QTime(10, 0)));
        topUp(u"OLD"_s, today, u"4"_s);
        topUp(u"B12"_s, today, u"8"_s, QDateTime(today, QTime(10, 0, 1)));
        // The end shown as 10:00:00 takes the whole of that second.
        const stats::Shift shift{QDateTime(today, start), QDateTime(today, QTime(10, 0, 0, 300))};
        QCOMPARE(column(f.db(), shiftBills(shift, listLimit), u"CardCode"_s), bills);
        QCOMPARE(column(f.db(), stats::shiftTopUps(f.db(), shift), u"CardCode"_s), topUps);
        stats::ShiftTotals t;
        QString e;
        QVERIFY2(stats::shiftTotals(f.db(), shift, &t, &e), qPrintable(e));
        Money expected;
        for (const QString &c : bills)
            expected += Money::fromString(c == u"B08"_s ? u"1"_s : c == u"B10"_s ? u"2"_s : u"4"_s);
        QCOMPARE(t.discountCards, expected);
        QCOMPARE(t.renewals, expected);
    }

    // A shift with everything that moves money or uses, through the operations: cash
    // is what came into the till. A debt is no cash, a balance brought in by an import
    // is no top-up (but is stored value held), count cards' uses are no yuan, and a
    // reversal gives money back.
    void shiftCashIsWhatWasReceived()
    {
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        auto add = [&](const QString &code, const QString &kind, const QString &paid, qint64 uses = 0) {
            members::NewMember m;
            m.columns = {{u"CardCode"_s, code}, {u"MemName"_s, QString(u"会员"_s + code)}, {u"NewCard"_s, kind}};
            if (members::kindHasBalance(kind))
                m.columns[u"Money"_s] = f.db().money(kind == members::KindCount ? Money::fromUnits(uses * 10000)
                                                                                 : Money::fromString(paid));
            m.openingAmount = Money::fromString(paid);
            m.recorder = u"Admin"_s;
            qint64 id = 0;
            QString e;
            if (!members::AddMember(f.db(), m, &id, &e))
                qWarning("%s", qPrintable(e));
            return id;
        };
        const qint64 z1 = add(u"Z1"_s, members::KindDiscount, u"0"_s);
        const qint64 s1 = add(u"S1"_s, members::KindStored, u"200"_s);       // 200 paid at the till
        const qint64 j1 = add(u"J1"_s, members::KindCount, u"100"_s, 10);    // 100 paid for 10 uses
        // Brought in from another system: 1000 on a stored-value card, 12 uses on a count card.
        SheetData sheet;
        sheet.rows = {{u"卡号"_s, u"姓名"_s, u"余额"_s, u"卡"_s},
                      {u"I1"_s, u"导入甲"_s, u"1000"_s, members::KindStored},
                      {u"I2"_s, u"导入乙"_s, u"12"_s, members::KindCount}};
        sheet.columnCount = 4;
        const QList<importer::Mapping> mapping{{u"CardCode"_s, u"卡号"_s}, {u"MemName"_s, u"姓名"_s},
                                               {u"Money"_s, u"余额"_s}, {u"NewCard"_s, u"卡"_s}};
        importer::RowImporter imp(f.db(), importer::Target::Members, sheet, mapping, u"Admin"_s);
        QCOMPARE(imp.importAll().imported, 2);
        const qint64 i2 = f.scalar(u"select UserID from T_Card where CardCode = 'I2'"_s).toLongLong();

        auto cashBill = [&](qint64 userId, const QString &price, const QString &paid) {
            ops::BillDraft d;
            d.userId = userId;
            d.cashDate = QDate::currentDate();
            d.ratioText = u"1"_s;
            d.recorder = d.operatorName = u"Admin"_s;
            d.lines = {{u"G1"_s, u"洗发"_s, u"次"_s, 1, Money::fromString(price), 1}};
            d.cashRest = Money::fromString(price) - Money::fromString(paid);
            QVERIFY(ops::NextBillCode(f.db(), d.cashDate, &d.billCode));
            const OpResult r = ops::StoreBill(f.db(), d);
            QVERIFY2(r, qPrintable(r.error));
        };
        cashBill(z1, u"88"_s, u"80"_s);       // 80 received, 8 owed
        cashBill(z1, u"190.08"_s, u"200"_s);  // 190.08 received, 9.92 given back
        cashBill(s1, u"50"_s, u"0"_s);        // off the stored value: no cash
        for (const auto &[id, uses] : {std::pair{j1, qint64(3)}, std::pair{i2, qint64(2)}}) {
            ops::CountUse u{id, {}, uses, u"1"_s, u"Admin"_s, {}, u"Admin"_s};
            QVERIFY(ops::NextBillCode(f.db(), QDate::currentDate(), &u.billCode));
            const OpResult r = ops::StoreCountUse(f.db(), u);
            QVERIFY2(r, qPrintable(r.error));
        }
        QVERIFY(ops::RenewCard(f.db(), {j1, Money::fromString(u"95"_s), u"Admin"_s}));        // 9 uses
        QVERIFY(ops::RenewCard(f.db(), {s1, Money::fromString(u"300"_s), u"Admin"_s}));
        QVERIFY(ops::RenewCard(f.db(), {s1, Money::fromString(u"50"_s), u"Admin"_s, true})); // 冲减

        stats::ShiftTotals t;
        QString e;
        QVERIFY2(stats::shiftTotals(f.db(), {start, QDateTime::currentDateTime()}, &t, &e), qPrintable(e));
        // Received: 80 + 190.08 at the checkouts, 200 + 100 paid for new cards,
        // 95 + 300 top-ups, 50 given back.
        QCOMPARE(t.cash().toPlainString(), u"915.08"_s);
        QCOMPARE(t.discountCards.toPlainString(), u"278.08"_s);
        QCOMPARE(t.discountReceived.toPlainString(), u"270.08"_s);
        QCOMPARE(t.discountOwed.toPlainString(), u"8"_s);
        QCOMPARE(t.storedCards.toPlainString(), u"50"_s);
        QCOMPARE(t.renewals.toPlainString(), u"645"_s);
        QCOMPARE(t.reversals.toPlainString(), u"-50"_s);
        QCOMPARE(t.countUses.toPlainString(), u"5"_s);
        // The stored value held includes what the import brought in: 200 − 50 + 300 − 50 + 1000.
        QCOMPARE(t.outstanding.toPlainString(), u"1400"_s);
        QCOMPARE(column(f.db(), stats::shiftTopUps(f.db(), {start, QDateTime::currentDateTime()}), u"CardCode"_s),
                 (QStringList{u"J1"_s, u"J1"_s, u"S1"_s, u"S1"_s, u"S1"_s}));
        QVERIFY(ledger::mismatches(f.db()).isEmpty());
    }

    // The stored value outstanding at the end of the shift is the journal's sum for the
    // cards that hold money, which is what those cards hold now.
    void outstandingIsTheJournal()
    {
        const qint64 s1 = card(u"S1"_s, members::KindStored);
        const qint64 u1 = card(u"U1"_s, members::KindUpgrade);
        const qint64 j1 = card(u"J1"_s, members::KindCount);
        QVERIFY(account::open(f.db(), s1, Money::fromString(u"100.10"_s), u"Admin"_s).ok);
        QVERIFY(account::open(f.db(), u1, Money::fromString(u"50.25"_s), u"Admin"_s).ok);
        QVERIFY(account::open(f.db(), j1, Money::fromString(u"10"_s), u"Admin"_s).ok);
        QVERIFY(account::charge(f.db(), s1, Money::fromString(u"0.3"_s), u"XF-1"_s, u"Admin"_s).ok);
        QVERIFY(account::topUp(f.db(), u1, Money::fromString(u"0.2"_s), u"Admin"_s).ok);
        QVERIFY(account::transfer(f.db(), s1, u1, Money::fromString(u"0.1"_s), u"Admin"_s).ok);
        const QDateTime now = QDateTime::currentDateTime();
        stats::ShiftTotals t;
        QString e;
        QVERIFY2(stats::shiftTotals(f.db(), {now.addSecs(-3600), now}, &t, &e), qPrintable(e));
        QCOMPARE(t.outstanding.toPlainString(), u"150.25"_s);
        QCOMPARE(t.outstanding, Money::fromVariant(f.scalar(
                                    u"select sum(Money) from T_Card where NewCard in ('储值卡', '升级卡')"_s)));
        QVERIFY(ledger::mismatches(f.db()).isEmpty());
        // Before any of it happened nothing was outstanding.
        QVERIFY(stats::shiftTotals(f.db(), {now.addSecs(-7200), now.addSecs(-3600)}, &t, &e));
        QCOMPARE(t.outstanding.toPlainString(), u"0"_s);
    }
};

QTEST_GUILESS_MAIN(TstStatistics)
#include "tst_statistics.moc"
