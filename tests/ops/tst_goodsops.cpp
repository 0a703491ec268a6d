/*
 * Exercises goods::saveGoods refusals and goods::proposeGoodsCode against the fixture database,
 * which is set up again before each test row. Each refusal row starts from a table holding one row
 * whose code has a trailing blank. The save must refuse with the expected message and leave that
 * single row as the only one. Each proposal row seeds the held codes and a stored proposal, then
 * checks which code comes back, and that no error text is set.
 */
#include "DbFixture.h"
#include "ops/GoodsRules.h"

using namespace Qt::StringLiterals;

// The goods editor's saving and code proposals, without any window.
class TstGoodsOps : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Builds a goods record of type "01" with a fixed name, so each refusal row varies only the
    // code or one price and so triggers one rule.
    goods::GoodsFields item(const QString &code, const QString &sale = u"1"_s, const QString &in = u"0"_s)
    {
        goods::GoodsFields g;
        g.type = u"01"_s;
        g.code = code;
        g.name = u"商品"_s;
        g.salePrice = sale;
        g.inPrice = in;
        return g;
    }

private slots:
    // init and cleanup run around every test function and every data row, so no row sees another
    // row's inserts.
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void refused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty code") << QString() << u"1"_s << u"0"_s << u"商品编码不能为空!"_s;
        QTest::newRow("blank code") << u"   "_s << u"1"_s << u"0"_s << u"商品编码不能为空!"_s;
        QTest::newRow("negative sale price") << u"G1"_s << u"-0.01"_s << u"0"_s << u"销售单价不能为负数!"_s;
        QTest::newRow("negative purchase price") << u"G1"_s << u"1"_s << u"-3"_s << u"进货单价不能为负数!"_s;
        // " sp0001 " must match the stored 'SP0001 ', so the duplicate check compares codes with
        // outer blanks dropped and case ignored.
        QTest::newRow("code held with blanks and case") << u" sp0001 "_s << u"1"_s << u"0"_s
                                                       << u"商品编码有重复,请换一个名称!"_s;
    }
    void refused()
    {
        QFETCH(QString, code);
        QFETCH(QString, sale);
        QFETCH(QString, in);
        QFETCH(QString, message);
        // Emptying the table first lets the final count of 1 prove the refused save wrote nothing.
        QVERIFY(f.exec(u"DELETE FROM T_Goods"_s));
        // A row stored before codes were trimmed.
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName) VALUES ('SP0001 ', 'old')"_s));
        qint64 id = 0;
        QString e;
        QVERIFY(!goods::saveGoods(f.db(), 0, item(code, sale, in), {}, &id, &e));
        QCOMPARE(e, message);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM T_Goods"_s).toInt(), 1);
    }

    void proposal_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proposed");
        // With nothing held and nothing stored, the first code of the series is proposed.
        QTest::newRow("new catalogue") << QStringList{} << QString() << u"SP0001"_s;
        QTest::newRow("stored code free") << QStringList{u"SP0001"_s} << u"SP0002"_s << u"SP0002"_s;
        // With no stored proposal, the code after the highest numbered one held comes back, here
        // SP0003.
        QTest::newRow("first code taken") << QStringList{u"SP0001"_s, u"SP0002"_s} << QString() << u"SP0003"_s;
        // An item renamed to the stored proposal: the next free code instead.
        QTest::newRow("renamed onto the proposal") << QStringList{u"SP0001"_s, u"sp0007 "_s, u"SP0008"_s}
                                                    << u" SP0007"_s << u"SP0009"_s;
        // A stored code with no number to count on that is already taken gives an empty proposal,
        // and this is not an error.
        QTest::newRow("no counter, taken") << QStringList{u"ABC"_s} << u"ABC"_s << QString();
    }
    void proposal()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, stored);
        QFETCH(QString, proposed);
        QVERIFY(f.exec(u"DELETE FROM T_Goods"_s));
        for (const QString &c : held)
            QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName) VALUES (?, 'x')"_s, {c}));
        QString e;
        QCOMPARE(goods::proposeGoodsCode(f.db(), stored, &e), proposed);
        // The error text must stay empty in every row, including the one where no code is
        // proposed.
        QVERIFY2(e.isEmpty(), qPrintable(e));
    }
};

QTEST_GUILESS_MAIN(TstGoodsOps)
#include "tst_goodsops.moc"
