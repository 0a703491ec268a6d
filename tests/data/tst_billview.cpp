/*
 * Checks that the grouped bill view S_Cash gives exactly the rows of the older per-bill-subquery
 * select, on a fixture that holds every awkward bill shape, and that the upgrade from version 6
 * installs the view and the indexes without changing the rows. fill() writes members, bills and
 * lines through member(), bill() and line(). rows() renders any select as sorted text, so the
 * reference and the view can be compared as string lists. Both tests call fill() after the fixture
 * is initialised, and the upgrade test first rebuilds the old schema state.
 */
#include "DbFixture.h"
#include "data/SchemaInstaller.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

// The bill view (S_Cash) groups each bill with its lines. It must give exactly the
// rows the earlier form gave, which summed each bill's line points in a subquery
// of its own; that form is kept here as the reference. Version 7 brings the view
// and the date indexes to an existing database.
class TstBillView : public QObject
{
    Q_OBJECT
    DbFixture f;

    // The earlier form of the view, as databases up to version 6 carry it.
    static QString referenceSelect()
    {
        // Cent is picked per row. When NewCard is the count-card kind, it is the header's Percent,
        // or 0 when that is NULL. Otherwise it is the sum of the bill's line points, or 0. SUM
        // skips NULL points, so B-three gives 1.0 + 0.25 = 1.25. A bill with no lines, or with
        // only NULL points, gets NULL from the subquery and then 0 from COALESCE. The JOIN drops
        // any bill whose UserID has no card.
        return u"SELECT cc.CashDate AS CashDate, cc.CashMoney AS CashMoney, "
               u"CASE WHEN c.NewCard = '计次卡' THEN COALESCE(cc.Percent, 0) "
               u"ELSE COALESCE((SELECT SUM(d.Cent) FROM T_CardCashDetail d WHERE d.BillCode = cc.BillCode), 0) "
               u"END AS Cent, c.MemName AS MemName, c.CardCode AS CardCode, c.Sex AS Sex, "
               u"c.CardLevel AS CardLevel, cc.F_User AS UserName, cc.Remark AS Remark, cc.Percent AS Percent, "
               u"cc.BillCode AS BillCode, c.NewCard AS NewCard, cc.UserID AS UserID, cc.ssMoney AS ssMoney, "
               u"cc.ykMoney AS ykMoney, cc.Money AS Money, cc.Time AS Time, c.tel AS tel, c.Mobile AS Mobile, "
               u"c.Category AS Category FROM T_CardCash cc JOIN T_Card c ON c.UserID = cc.UserID"_s;
    }

    // Inserts one card of the given kind with a NULL tel, then reads the generated UserID back by
    // its card code. The code must therefore be unique within the fixture.
    qint64 member(const QString &code, const QVariant &kind)
    {
        f.exec(u"insert into T_Card (CardCode, MemName, NewCard, tel) values (?, ?, ?, ?)"_s,
               {code, QString(u"会员"_s + code), kind, QVariant(QMetaType::fromType<QString>())});
        return f.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
    }
    // Writes a bill header with a fixed CardCode 'x' and a NULL Remark. The view takes CardCode
    // from T_Card, so 'x' never shows. The amount goes through Money and db().money() so that each
    // backend gets its own money value.
    void bill(qint64 user, const QVariant &code, const QDate &date, const QString &money, const QVariant &percent)
    {
        f.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, Percent, Remark) "
               u"values (?, 'x', ?, ?, ?, ?, ?)"_s,
               {user, date, f.db().money(Money::fromString(money)), code, percent,
                QVariant(QMetaType::fromType<QString>())});
    }
    // A line with fixed goods, quantity and amount. Only BillCode and Cent matter to the view.
    void line(const QVariant &code, const QVariant &cent)
    {
        f.exec(u"insert into T_CardCashDetail (BillCode, GoodsCode, Number, CashMoney, Cent) values (?, 'G', 1, 1, ?)"_s,
               {code, cent});
    }
    // Bills of every shape the view meets.
    void fill()
    {
        // A typed null double is stored as NULL, which is how the "without points" and "no
        // Percent" cases are made.
        const QVariant noNumber(QMetaType::fromType<double>());
        const qint64 discount = member(u"D1"_s, u"折扣卡"_s);
        const qint64 count = member(u"J1"_s, u"计次卡"_s);
        const qint64 kindless = member(u"N1"_s, QVariant(QMetaType::fromType<QString>()));
        bill(discount, u"B-none"_s, QDate(2026, 5, 1), u"10"_s, noNumber);   // no lines
        bill(discount, u"B-one"_s, QDate(2026, 5, 2), u"20.5"_s, 3.0);       // one line
        line(u"B-one"_s, 2.5);
        bill(discount, u"B-three"_s, QDate(2026, 5, 3), u"0.1"_s, noNumber); // several lines, one without points
        line(u"B-three"_s, 1.0);
        line(u"B-three"_s, 0.25);
        line(u"B-three"_s, noNumber);
        bill(discount, u"B-nullpts"_s, QDate(2026, 5, 3), u"1"_s, noNumber); // lines without points
        line(u"B-nullpts"_s, noNumber);
        bill(count, u"C-pct"_s, QDate(2026, 5, 4), u"0"_s, 4.0);             // count card: the header's points
        line(u"C-pct"_s, 9.0);
        bill(count, u"C-nopct"_s, QDate(2026, 5, 4), u"0"_s, noNumber);      // count card without them
        bill(kindless, u"N-one"_s, QDate(2026, 6, 1), u"5"_s, noNumber);     // member without a card kind
        line(u"N-one"_s, 7.0);
        // A bill with a NULL BillCode. It still shows in both selects, but its line cannot join to
        // it, because NULL = NULL is not true in SQL.
        bill(discount, QVariant(QMetaType::fromType<QString>()), QDate(2026, 6, 2), u"6"_s, noNumber); // no number
        line(QVariant(QMetaType::fromType<QString>()), 5.0);                 // a line without a number matches nothing
        // The sum of all three positive UserIDs plus 100 is larger than each of them, so no card
        // matches and the JOIN drops this bill.
        bill(discount + count + kindless + 100, u"B-gone"_s, QDate(2026, 5, 5), u"8"_s, noNumber); // member gone
        line(u"B-gone"_s, 1.0);
        line(u"B-orphan-line"_s, 1.0);                                        // lines of no bill
    }
    // Every row as text, in a fixed order.
    QStringList rows(const QString &select, const QString &where = {}, const SqlArgs &args = {})
    {
        // The select is wrapped as subquery v so that the where clauses and the ordering can name
        // its columns the same way for the reference and the view.
        QSqlQuery q;
        QString e;
        if (!f.db().query(q, u"select * from ("_s + select + u") v "_s + where
                                 + u" order by v.BillCode, v.CashDate, v.CashMoney"_s,
                          args, &e)) {
            // An empty list after a failed query makes the emptiness check in
            // sameRowsAsPerBillSums fail, rather than passing vacuously.
            qWarning("%s", qPrintable(e));
            return {};
        }
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.record().fieldName(c).toLower() + u'='
                             + (q.value(c).isNull() ? u"NULL"_s : q.value(c).toString());
            out << cells.join(u'|');
        }
        return out;
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void sameRowsAsPerBillSums_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<SqlArgs>("args");
        QTest::newRow("every bill") << QString() << SqlArgs{};
        QTest::newRow("period") << u"where v.CashDate >= ? and v.CashDate <= ?"_s
                                << SqlArgs{QDate(2026, 5, 2), QDate(2026, 5, 4)};
        QTest::newRow("member") << u"where v.UserID = (select UserID from T_Card where CardCode = ?)"_s
                                << SqlArgs{u"D1"_s};
        // The lowercase arguments go through both selects alike. C-pct alone keeps the reference
        // list from being empty.
        QTest::newRow("bill number") << u"where v.BillCode in (?, ?)"_s << SqlArgs{u"b-three"_s, u"C-pct"_s};
        // The lowercase 'j1' must still find J1's bills, because an empty reference list fails the
        // check below.
        QTest::newRow("card number") << u"where v.CardCode = ?"_s << SqlArgs{u"j1"_s};
    }
    void sameRowsAsPerBillSums()
    {
        QFETCH(QString, where);
        QFETCH(SqlArgs, args);
        fill();
        const QStringList expected = rows(referenceSelect(), where, args);
        // Guards against two empty results comparing equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(rows(u"select * from S_Cash"_s, where, args), expected);
    }

    // A version 6 database (the per-bill subquery, no date or code-key indexes) gets
    // the grouped view and the indexes, keeping its rows.
    void upgradeFromVersion6()
    {
        // The view and indexes are taken back to the version 6 state, and the version number is
        // lowered, so that upgrade() runs the step under test.
        QVERIFY(f.exec(u"drop view S_Cash"_s));
        QVERIFY(f.exec(u"create view S_Cash as "_s + referenceSelect()));
        const QStringList indexes{u"IX_CardCash_CashDate"_s, u"IX_CardCash_StoreTime"_s, u"IX_Money_xfdate"_s,
                                  u"IX_Money_StoreTime"_s,   u"IX_DHRecord_DHDate"_s,    u"IX_CardLedger_UserID"_s,
                                  u"IX_Card_CodeKey"_s,      u"IX_Goods_CodeKey"_s};
        for (const QString &index : indexes)
            QVERIFY(f.exec(u"drop index "_s + index));
        QVERIFY(f.exec(u"update T_SchemaVersion set Version = 6"_s));
        fill();
        // The rows are captured under the old view, before the upgrade replaces it.
        const QStringList before = rows(u"select * from S_Cash"_s);

        QString e;
        QVERIFY2(schema::upgrade(f.db(), &e), qPrintable(e));
        QCOMPARE(f.scalar(u"select Version from T_SchemaVersion"_s).toInt(), schema::currentVersion());
        for (const QString &index : indexes) {
            const QVariant n = f.db().isSQLite()
                                   ? f.scalar(u"select count(*) from sqlite_master where type = 'index' and name = ?"_s,
                                              {index})
                                   : f.scalar(u"select count(*) from pg_indexes where indexname = ?"_s, {index.toLower()});
            QVERIFY2(n.toInt() == 1, qPrintable(index));
        }
        const QString view = f.db().isSQLite()
                                 ? f.scalar(u"select sql from sqlite_master where name = 'S_Cash'"_s).toString()
                                 : f.scalar(u"select pg_get_viewdef('s_cash')"_s).toString();
        // The upgraded view text must no longer hold the per-bill subquery, whatever case the
        // backend prints it in.
        QVERIFY2(!view.contains(u"(SELECT SUM"_s, Qt::CaseInsensitive), qPrintable(view));
        QCOMPARE(rows(u"select * from S_Cash"_s), before);
    }
};

QTEST_GUILESS_MAIN(TstBillView)
#include "tst_billview.moc"
