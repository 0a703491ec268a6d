/*
 * Tests the gift operations against a fixture database: saving and editing gifts with their codes
 * kept unique, deleting gifts by key, and storing or deleting exchanges, which lower or restore a
 * gift's stock and a member's points together. Helpers insert members straight into T_Card with
 * opening points, save gifts through gifts::saveGift and build ExchangeLine values. The checks
 * read stock and points back with SQL and compare the stored points with the rule computed from
 * StartCent, S_Cash and S_DHRecord. Each test starts from the fixture that init sets up and
 * cleanup tears down. Two tests run only on PostgreSQL, where threads open connections of their
 * own and exchange at the same time.
 */
#include "DbFixture.h"
#include "ops/CardAccount.h"
#include "ops/Gifts.h"

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// Exchange goods and exchanges as operations: stock and points move together, in
// one transaction, and survive other workstations doing the same at once.
class TstGifts : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Writes the member directly, with StartCent and Cent both set to the opening points, so the
    // stored points start out equal to the points rule.
    qint64 member(const QString &code, double startCent)
    {
        f.exec(u"insert into T_Card (CardCode, MemName, NewCard, state, StartCent, Cent) values (?, '王五', '折扣卡', '可用', ?, ?)"_s,
               {code, startCent, startCent});
        return f.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
    }
    qint64 gift(const QString &code, double cent, double stock)
    {
        qint64 id = 0;
        // Id 0 saves a new gift. The fields are code, name, points, stock and an empty remark, and
        // the read-back fields are empty because nothing was read.
        const OpResult r = gifts::saveGift(f.db(), 0,
                                           {code, u"礼品"_s + code, QString::number(cent), QString::number(stock), {}},
                                           {}, &id);
        // On refusal the id stays 0, so callers test the result with > 0.
        if (!r)
            qWarning("%s", qPrintable(r.error));
        return id;
    }
    gifts::ExchangeLine line(qint64 giftId, const QString &code, double cent, double number)
    {
        // The gift name is built the same way the gift helper builds it, and the day is today,
        // which the DHDate check in exchangeLowersStockAndPoints relies on.
        gifts::ExchangeLine l;
        l.giftId = giftId;
        l.goodsCode = code;
        l.goodsName = u"礼品"_s + code;
        l.cent = cent;
        l.number = number;
        l.day = QDate::currentDate();
        return l;
    }
    double stock(qint64 giftId) { return f.scalar(u"select DepotNum from T_DHGoods where ID = ?"_s, {giftId}).toDouble(); }
    double points(qint64 userId) { return f.scalar(u"select Cent from T_Card where UserID = ?"_s, {userId}).toDouble(); }
    // The points rule: opening points + bill points − exchanged points.
    double pointsByRule(qint64 userId)
    {
        // coalesce makes a member with no opening points, cash rows or exchanges count as 0
        // instead of turning the whole sum null.
        return f.scalar(u"select coalesce(StartCent, 0) from T_Card where UserID = ?"_s, {userId}).toDouble()
               + f.scalar(u"select coalesce(sum(Cent), 0) from S_Cash where UserID = ?"_s, {userId}).toDouble()
               - f.scalar(u"select coalesce(sum(DHCent), 0) from S_DHRecord where UserID = ?"_s, {userId}).toDouble();
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cent");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty code") << u"  "_s << u"杯子"_s << u"1"_s << u"1"_s << u"商品编码不能为空!"_s;
        QTest::newRow("empty name") << u"L9"_s << u" "_s << u"1"_s << u"1"_s << u"商品名称不能为空!"_s;
        QTest::newRow("points not a number") << u"L9"_s << u"杯子"_s << u"十"_s << u"1"_s << u"兑换积分必须是数字!"_s;
        QTest::newRow("stock not a number") << u"L9"_s << u"杯子"_s << u"1"_s << u""_s << u"库存数量必须是数字!"_s;
        // The existing gift L1 matches " l1 " once blanks and case are ignored, so this code is
        // refused as taken.
        QTest::newRow("code taken, other case and blanks") << u" l1 "_s << u"杯子"_s << u"1"_s << u"1"_s
                                                           << u"编码重复,请换一个编码"_s;
    }
    void saveRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, cent);
        QFETCH(QString, stock);
        QFETCH(QString, message);
        // The gift L1 is there for the duplicate row to collide with, and the count of 1 at the
        // end shows that a refused save added no row.
        QVERIFY(gift(u"L1"_s, 5, 5) > 0);
        qint64 id = 0;
        const OpResult r = gifts::saveGift(f.db(), 0, {code, name, cent, stock, {}}, {}, &id);
        QVERIFY(!r);
        QCOMPARE(r.error, message);
        QCOMPARE(f.scalar(u"select count(*) from T_DHGoods"_s).toInt(), 1);
    }

    // Editing a gift to another gift's code is refused like adding; its own code in
    // another case is its own.
    void editKeepsCodesUnique()
    {
        const qint64 a = gift(u"A1"_s, 10, 3);
        const qint64 b = gift(u"B1"_s, 20, 4);
        // The remark is set to an empty text, so the fields read next carry an empty remark that
        // the edit then changes.
        QVERIFY(f.exec(u"update T_DHGoods set Remark = '' where ID = ?"_s, {b}));
        gifts::GiftFields asRead;
        QVERIFY(gifts::readGift(f.db(), b, &asRead));
        gifts::GiftFields edited = asRead;
        edited.code = u"a1"_s;
        // Another gift's code in another case is refused with DuplicateCode, and b keeps its code
        // B1.
        OpResult r = gifts::saveGift(f.db(), b, edited, asRead, nullptr);
        QCOMPARE(r.error, gifts::DuplicateCode);
        QCOMPARE(f.scalar(u"select GoodsCode from T_DHGoods where ID = ?"_s, {b}).toString(), u"B1"_s);
        // b's own code in another case and with blanks is accepted. The test expects b1 to be
        // stored, trimmed but with its case as entered.
        edited.code = u" b1 "_s;
        edited.name = u"保温杯"_s;
        edited.remark = u"新品"_s; // was an empty text
        QVERIFY(gifts::saveGift(f.db(), b, edited, asRead, nullptr));
        QCOMPARE(f.scalar(u"select Remark from T_DHGoods where ID = ?"_s, {b}).toString(), u"新品"_s);
        QCOMPARE(f.scalar(u"select GoodsCode from T_DHGoods where ID = ?"_s, {b}).toString(), u"b1"_s);
        QCOMPARE(f.scalar(u"select GoodsName from T_DHGoods where ID = ?"_s, {b}).toString(), u"保温杯"_s);
        // Gift a is left untouched by all of b's edits.
        QCOMPARE(stock(a), 3.0);
    }

    // The stock the editor showed went down by an exchange since: an edit of the name
    // keeps the exchange's stock; an edit of the stock is refused.
    void editAfterAnExchange()
    {
        const qint64 id = gift(u"C1"_s, 10, 8);
        const qint64 m = member(u"M1"_s, 100);
        gifts::GiftFields asRead;
        // The read-back fields show a stock of 8; the exchange of 3 then lowers the stored stock
        // to 5 behind them.
        QVERIFY(gifts::readGift(f.db(), id, &asRead));
        QVERIFY(gifts::storeExchanges(f.db(), m, {line(id, u"C1"_s, 10, 3)}));
        gifts::GiftFields edited = asRead;
        edited.name = u"新名"_s;
        // Only the name differs from what was read, so the save goes through and keeps the
        // exchange's stock of 5 rather than writing back 8.
        QVERIFY(gifts::saveGift(f.db(), id, edited, asRead, nullptr));
        QCOMPARE(stock(id), 5.0);
        // The stock now differs from the read value of 8 while the stored value is 5, so the save
        // is refused and the stock stays 5.
        edited.depotNum = u"20"_s;
        QCOMPARE(gifts::saveGift(f.db(), id, edited, asRead, nullptr).error, u"记录已被其他用户删除或修改"_s);
        QCOMPARE(stock(id), 5.0);
    }

    void deleteActsOnKeys()
    {
        QList<qint64> ids;
        // Gifts D1 to D6 are created, with points and stock each equal to their number.
        for (int i = 1; i <= 6; ++i)
            ids << gift(u"D%1"_s.arg(i), i, i);
        // The test expects an empty result when both deletions succeed; only the two chosen keys
        // go, leaving 4 rows.
        QVERIFY(gifts::deleteGifts(f.db(), {ids[1], ids[4]}).isEmpty());
        QCOMPARE(f.scalar(u"select count(*) from T_DHGoods"_s).toInt(), 4);
        QCOMPARE(f.scalar(u"select count(*) from T_DHGoods where ID in (?, ?)"_s, {ids[1], ids[4]}).toInt(), 0);
    }

    // Two units of a gift worth 50: one record, stock −2, points −100 (opening points count).
    void exchangeLowersStockAndPoints()
    {
        const qint64 m = member(u"M2"_s, 130);
        const qint64 cup = gift(u"G50"_s, 50, 10);
        const qint64 pen = gift(u"G5"_s, 5, 1);
        double after = 0;
        // Worked numbers: 130 points − 2 × 50 − 1 × 5 = 25 points left. Cup stock goes 10 → 8 and
        // pen stock 1 → 0, with one record per line.
        QVERIFY(gifts::storeExchanges(f.db(), m, {line(cup, u"G50"_s, 50, 2), line(pen, u"G5"_s, 5, 1)}, &after));
        QCOMPARE(after, 25.0);
        QCOMPARE(points(m), 25.0);
        QCOMPARE(points(m), pointsByRule(m));
        QCOMPARE(stock(cup), 8.0);
        QCOMPARE(stock(pen), 0.0);
        QCOMPARE(f.scalar(u"select count(*) from T_DHRecord where UserID = ?"_s, {m}).toInt(), 2);
        QCOMPARE(f.scalar(u"select DHNum from T_DHRecord where GoodsCode = 'G50'"_s).toDouble(), 2.0);
        QCOMPARE(f.scalar(u"select Cent from T_DHRecord where GoodsCode = 'G50'"_s).toDouble(), 50.0);
        // DHCent is the line's points times its number: 50 × 2 = 100.
        QCOMPARE(f.scalar(u"select DHCent from T_DHRecord where GoodsCode = 'G50'"_s).toDouble(), 100.0);
        QCOMPARE(f.scalar(u"select CardCode from T_DHRecord where GoodsCode = 'G50'"_s).toString(), u"M2"_s);
        QCOMPARE(f.scalar(u"select DHDate from T_DHRecord where GoodsCode = 'G50'"_s).toDate(), QDate::currentDate());
        // The moment it was stored, for the shift handover.
        const QDateTime stored = f.scalar(u"select StoreTime from T_DHRecord where GoodsCode = 'G50'"_s).toDateTime();
        QVERIFY(qAbs(stored.secsTo(QDateTime::currentDateTime())) < 60);

        // Deleting the record gives the units and the points back.
        const qint64 dh = f.scalar(u"select DHID from T_DHRecord where GoodsCode = 'G50'"_s).toLongLong();
        // Deleting the G50 record gives back 100 points (25 + 100 = 125) and 2 units (8 + 2 = 10).
        QVERIFY(gifts::deleteExchange(f.db(), dh, &after));
        QCOMPARE(after, 125.0);
        QCOMPARE(points(m), pointsByRule(m));
        QCOMPARE(stock(cup), 10.0);
        // A second delete of the same record is refused and restores nothing a second time.
        QCOMPARE(gifts::deleteExchange(f.db(), dh).error, u"记录已被其他用户删除或修改"_s);
        QCOMPARE(stock(cup), 10.0);
    }

    // Points may go below 0 (the window shows it first); stock may not.
    void pointsMayGoNegative()
    {
        const qint64 m = member(u"M3"_s, 30);
        const qint64 g = gift(u"G50"_s, 50, 1);
        // pointsAfter previews the result without the database: 30 − 50 × 1 = −20.
        QCOMPARE(gifts::pointsAfter(30, {line(g, u"G50"_s, 50, 1)}), -20.0);
        double after = 0;
        QVERIFY(gifts::storeExchanges(f.db(), m, {line(g, u"G50"_s, 50, 1)}, &after));
        QCOMPARE(after, -20.0);
        QCOMPARE(points(m), -20.0);
        QCOMPARE(stock(g), 0.0);
    }

    void stockNeverBelowZero_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<QList<double>>("numbers"); // lines of the one gift
        QTest::addColumn<bool>("stored");
        // Lines for the same gift add up: 2 + 1 asks for 3 of 2 and is refused, while 1 + 1 takes
        // exactly the last 2.
        QTest::newRow("3 of 2") << 2.0 << QList<double>{3} << false;
        QTest::newRow("1 of 0") << 0.0 << QList<double>{1} << false;
        QTest::newRow("2 + 1 of 2 in two lines") << 2.0 << QList<double>{2, 1} << false;
        QTest::newRow("1 of a stock already below 0") << -1.0 << QList<double>{1} << false;
        QTest::newRow("the last 2 of 2") << 2.0 << QList<double>{1, 1} << true;
    }
    // An exchange beyond the stock is refused whole ("库存不足"): no record, the
    // stock and the points as they were, and the other gift of the list untouched.
    void stockNeverBelowZero()
    {
        QFETCH(double, stock);
        QFETCH(QList<double>, numbers);
        QFETCH(bool, stored);
        const qint64 m = member(u"M5"_s, 100);
        // The gift is created with stock 0 and then given the row's stock by SQL, which also lets
        // the stock start at −1.
        const qint64 g = gift(u"LAMP"_s, 10, 0);
        f.exec(u"update T_DHGoods set DepotNum = ? where ID = ?"_s, {stock, g});
        // The PEN line comes first in the list, so a refusal must also undo or skip a line that on
        // its own would fit.
        const qint64 other = gift(u"PEN"_s, 1, 10);
        QList<gifts::ExchangeLine> lines{line(other, u"PEN"_s, 1, 1)};
        double wanted = 0;
        for (const double n : numbers) {
            lines << line(g, u"LAMP"_s, 10, n);
            wanted += n;
        }
        const OpResult r = gifts::storeExchanges(f.db(), m, lines);
        QCOMPARE(r.ok, stored);
        if (stored) {
            QCOMPARE(this->stock(g), stock - wanted);
            // Example: wanting 2 units gives 100 − 10 × 2 − 1 = 79 points, the last 1 being the
            // PEN line.
            QCOMPARE(points(m), 100 - 10 * wanted - 1);
            return;
        }
        // The refusal names the short gift by its code as well as saying the stock is short.
        QVERIFY2(r.error.contains(gifts::StockShort), qPrintable(r.error));
        QVERIFY2(r.error.contains(u"LAMP"_s), qPrintable(r.error));
        QCOMPARE(this->stock(g), stock);
        QCOMPARE(this->stock(other), 10.0);
        QCOMPARE(points(m), 100.0);
        QCOMPARE(f.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
        // No transaction is left open after the refusal, so the connection can go on working.
        QVERIFY(!f.db().inTransaction());
    }

    // Two workstations take the last piece at the same moment: the second waits for
    // the first one's row, then finds none left and stores nothing.
    void lastPieceGoesOnce()
    {
        // Needs a server that takes several connections at once; on the embedded file the test is
        // skipped.
        if (!DbFixture::postgres())
            QSKIP("several workstations at once are a PostgreSQL setting; the embedded file serves one");
        const qint64 first = member(u"FIRST"_s, 100);
        const qint64 second = member(u"SECOND"_s, 100);
        const qint64 g = gift(u"LAST"_s, 10, 1);
        const ConnectionSettings settings = f.settings();
        OpResult late;
        std::atomic<bool> started{false}, finished{false};
        {
            // The first exchange runs inside an outer transaction that stays open, so its change
            // to the gift's row is not committed until tx.commit().
            Transaction tx(f.db());
            QVERIFY(tx.isActive());
            QVERIFY(gifts::storeExchanges(f.db(), first, {line(g, u"LAST"_s, 10, 1)}));
            // The second workstation gets a connection of its own in a thread; started is set only
            // after the open succeeds.
            std::thread other([&] {
                Database db;
                QString error;
                if (!db.open(settings, &error)) {
                    late = OpResult::fail(error);
                } else {
                    started = true;
                    late = gifts::storeExchanges(db, second, {line(g, u"LAST"_s, 10, 1)});
                    db.close();
                }
                finished = true;
            });
            // The loop also ends on finished, so a failed open in the thread cannot leave the main
            // thread spinning forever.
            while (!started && !finished)
                std::this_thread::yield();
            QTest::qWait(300); // the second workstation is waiting for the gift's row meanwhile
            // After 300 ms the thread is expected still to be inside storeExchanges, which shows
            // it waited for the row rather than failing or reading the old stock.
            const bool waited = !finished;
            QVERIFY(tx.commit());
            other.join();
            QVERIFY(waited);
        }
        // After the commit the second workstation finds a stock of 0 and is refused, so only
        // FIRST's record exists and SECOND keeps 100 points.
        QVERIFY(!late);
        QVERIFY2(late.error.contains(gifts::StockShort), qPrintable(late.error));
        QCOMPARE(stock(g), 0.0);
        QCOMPARE(f.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 1);
        QCOMPARE(f.scalar(u"select UserID from T_DHRecord"_s).toLongLong(), first);
        QCOMPARE(points(second), 100.0);
    }

    // An empty list only brings the stored points back to the rule.
    void emptyListOnlyRecomputes()
    {
        const qint64 m = member(u"M4"_s, 10);
        // The stored points are forced away from the rule: 999 against an opening 10.
        f.exec(u"update T_Card set Cent = 999 where UserID = ?"_s, {m});
        double after = 0;
        // With no lines the points are recomputed from the rule, 10 + 0 − 0 = 10, and no record is
        // written.
        QVERIFY(gifts::storeExchanges(f.db(), m, {}, &after));
        QCOMPARE(after, 10.0);
        QCOMPARE(f.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
    }

    void quantityMustBeWholeAndPositive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("blanks around 3") << u" 3 "_s << true;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("negative") << u"-2"_s << false;
        QTest::newRow("fraction") << u"1.5"_s << false;
        QTest::newRow("text") << u"两个"_s << false;
        QTest::newRow("empty") << u""_s << false;
        // 1e30 is whole and positive but is still refused.
        QTest::newRow("huge") << u"1e30"_s << false;
    }
    void quantityMustBeWholeAndPositive()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        double n = 0;
        QCOMPARE(gifts::parseQuantity(text, &n), accepted);
        // The operation refuses such a line too, and writes nothing.
        const qint64 m = member(u"M5"_s, 100);
        const qint64 g = gift(u"Q1"_s, 1, 10);
        const double number = accepted ? n : text.toDouble();
        const OpResult r = gifts::storeExchanges(f.db(), m, {line(g, u"Q1"_s, 1, number)});
        QCOMPARE(r.ok, accepted);
        if (!accepted) {
            QCOMPARE(r.error, gifts::QuantityRefused);
            QCOMPARE(stock(g), 10.0);
            QCOMPARE(f.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
        }
    }

    // A gift deleted by another workstation after it was picked: nothing is stored.
    void giftGoneMeanwhile()
    {
        const qint64 m = member(u"M6"_s, 100);
        const qint64 a = gift(u"A"_s, 10, 5);
        const qint64 b = gift(u"B"_s, 10, 5);
        // Gift b is deleted before the exchange, as another workstation would have done after b
        // was picked.
        QVERIFY(gifts::deleteGifts(f.db(), {b}).isEmpty());
        // The list is refused whole: the error names B, and gift a's stock and the member's points
        // stay as they were.
        const OpResult r = gifts::storeExchanges(f.db(), m, {line(a, u"A"_s, 10, 1), line(b, u"B"_s, 10, 1)});
        QVERIFY(!r);
        QVERIFY(r.error.contains(u"B"_s));
        QCOMPARE(stock(a), 5.0);
        QCOMPARE(points(m), 100.0);
        QCOMPARE(f.scalar(u"select count(*) from T_DHRecord"_s).toInt(), 0);
        QVERIFY(!f.db().inTransaction());
    }

    // A new card number is carried into the exchanges; deleting one afterwards still
    // restores the member's points.
    void exchangesSurviveACardChange()
    {
        const qint64 m = member(u"OLD"_s, 60);
        const qint64 g = gift(u"G"_s, 20, 5);
        // Worked numbers: 60 − 20 × 2 = 20 points and stock 5 → 3. After the next exchange of 1
        // the member has 0 points and the stock is 2.
        QVERIFY(gifts::storeExchanges(f.db(), m, {line(g, u"G"_s, 20, 2)}));
        // The new card number is written into the member's existing exchange records, which both
        // T_DHRecord and S_DHRecord then show.
        QVERIFY(account::changeCardCode(f.db(), m, u"NEW"_s, u"Admin"_s));
        QCOMPARE(f.scalar(u"select CardCode from T_DHRecord where UserID = ?"_s, {m}).toString(), u"NEW"_s);
        QCOMPARE(f.scalar(u"select count(*) from S_DHRecord where CardCode = 'NEW'"_s).toInt(), 1);
        QVERIFY(gifts::storeExchanges(f.db(), m, {line(g, u"G"_s, 20, 1)}));
        QCOMPARE(f.scalar(u"select count(*) from T_DHRecord where CardCode = 'NEW'"_s).toInt(), 2);
        // The earliest record is the 2-unit exchange, so deleting it gives back 40 points (0 + 40)
        // and 2 units (2 + 2 = 4).
        const qint64 dh = f.scalar(u"select min(DHID) from T_DHRecord"_s).toLongLong();
        double after = 0;
        QVERIFY(gifts::deleteExchange(f.db(), dh, &after));
        QCOMPARE(after, 40.0);
        QCOMPARE(stock(g), 4.0);
    }

    // Several workstations exchange for the same member at once: the same gift in
    // every other round, a gift of their own in the rounds between (those meet only
    // at the member). Every stored exchange is in the stock and in the points.
    void workstationsExchangeTogether()
    {
        if (!DbFixture::postgres())
            QSKIP("several workstations at once are a PostgreSQL setting; the embedded file serves one");
        // Each workstation takes at most 3 units a round over 8 rounds of each kind: 96 from HOT's
        // 500 and 24 from each OWN gift's 100. No exchange should hit a stock refusal, so the
        // error lists must stay empty.
        constexpr int Workstations = 4;
        constexpr int Rounds = 16;
        const qint64 m = member(u"SHARED"_s, 1000);
        const qint64 hot = gift(u"HOT"_s, 3, 500);
        QList<qint64> own;
        for (int w = 0; w < Workstations; ++w)
            own << gift(u"OWN%1"_s.arg(w), 1, 100);
        const ConnectionSettings settings = f.settings();
        std::atomic<int> ready{0};
        std::vector<QStringList> errors(Workstations);
        // Each thread writes only its own slot in these vectors, and the main thread reads them
        // after join.
        std::vector<double> hotUnits(Workstations, 0), ownUnits(Workstations, 0);
        std::vector<std::thread> threads;
        for (int w = 0; w < Workstations; ++w) {
            threads.emplace_back([&, w] {
                Database db;
                QString error;
                if (!db.open(settings, &error)) {
                    errors[size_t(w)] << error;
                    return;
                }
                // A barrier: every thread opens its connection, then waits until all four are
                // ready, so the exchanges overlap.
                ++ready;
                while (ready.load() < Workstations)
                    std::this_thread::yield();
                for (int i = 0; i < Rounds; ++i) {
                    // n cycles through 1, 2 and 3, shifted by the workstation number; even rounds
                    // use the shared HOT gift and odd rounds the workstation's own gift.
                    const double n = 1 + (i + w) % 3;
                    const bool shared = i % 2 == 0;
                    const gifts::ExchangeLine l = shared ? line(hot, u"HOT"_s, 3, n)
                                                         : line(own[w], u"OWN%1"_s.arg(w), 1, n);
                    if (const OpResult r = gifts::storeExchanges(db, m, {l}); !r)
                        errors[size_t(w)] << r.error;
                    else
                        (shared ? hotUnits : ownUnits)[size_t(w)] += n;
                }
                db.close();
            });
        }
        for (std::thread &t : threads)
            t.join();
        double hotStored = 0, ownStored = 0;
        for (int w = 0; w < Workstations; ++w) {
            QVERIFY2(errors[size_t(w)].isEmpty(), qPrintable(errors[size_t(w)].join(u" | "_s)));
            hotStored += hotUnits[size_t(w)];
            ownStored += ownUnits[size_t(w)];
            // Own gifts meet only at the member, so each one's stock must fall by exactly what its
            // own workstation stored.
            QCOMPARE(stock(own[w]), 100 - ownUnits[size_t(w)]);
        }
        QCOMPARE(f.scalar(u"select coalesce(sum(DHNum), 0) from T_DHRecord where GoodsCode = 'HOT'"_s).toDouble(),
                 hotStored);
        QCOMPARE(stock(hot), 500 - hotStored);
        // Every stored unit costs its gift's points, 3 for HOT and 1 for an own gift, and the
        // stored points must also equal the rule.
        QCOMPARE(points(m), 1000 - 3 * hotStored - ownStored);
        QCOMPARE(points(m), pointsByRule(m));
    }
};

QTEST_GUILESS_MAIN(TstGifts)
#include "tst_gifts.moc"
