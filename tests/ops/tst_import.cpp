/*
 * Drives the worksheet import through prefillMapping, activeMappings and RowImporter::importAll
 * against the fixture database. It checks the returned Summary and the rows that land in T_Card,
 * T_Goods, T_Money and T_CardLedger. prefillMapping stores in T_Import which sheet header each
 * target field reads, chosen by column position. activeMappings reads the usable pairs back, and
 * RowImporter applies them to every data row. Several tests edit T_Import between those two calls
 * to stand in for changes a user makes. Failure row numbers count the header as row 1.
 */
#include "DbFixture.h"
#include "data/Ledger.h"
#include "ops/FieldRules.h"
#include "ops/GoodsRules.h"
#include "ops/ImportRules.h"
#include "ops/MemberRules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace importer;

// Bulk import from a worksheet: mapping by position, each row its own unit,
// failures counted with their reasons, members with the editor's defaults.
class TstImport : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Sets columnCount to the widest row, so shorter rows such as { "C2", "乙" } with a missing
    // third cell are still accepted by the importer.
    static SheetData sheetOf(const QList<QStringList> &rows)
    {
        SheetData s;
        s.rows = rows;
        for (const QStringList &r : rows)
            s.columnCount = std::max(s.columnCount, int(r.size()));
        return s;
    }

    // Mapping errors are only logged, so a test goes on and its imported and failed counts show
    // what went wrong.
    Summary run(Target t, const SheetData &s)
    {
        QString e;
        if (!prefillMapping(f.db(), t, s.headers(), &e))
            qWarning("%s", qPrintable(e));
        QList<Mapping> m;
        if (!activeMappings(f.db(), t, &m, &e))
            qWarning("%s", qPrintable(e));
        // The last argument is the user name written to each card, as UserName checks in
        // membersGetTheEditorsDefaults.
        RowImporter imp(f.db(), t, s, m, u"Admin"_s);
        return imp.importAll();
    }

    // Reads the sheet header stored in T_Import for one target field, with tableKey giving the
    // tablename value for the target.
    QString mapped(Target t, const QString &field)
    {
        return f.scalar(u"select F_Field from T_Import where tablename = ? and S_Field = ?"_s, {tableKey(t), field})
            .toString();
    }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    // A sheet with only a header row has no data rows: both counts are 0, the summary text still
    // shows them, and no card is written.
    void headerOnlySheetImportsNothing()
    {
        const Summary s = run(Target::Members, sheetOf({{u"会员卡号"_s, u"会员姓名"_s}}));
        QCOMPARE(s.imported, 0);
        QCOMPARE(s.failed, 0);
        QCOMPARE(summaryText(s), u"导入数据完成,导入成功 0 条,导入失败 0 条"_s);
        QCOMPARE(f.scalar(u"select count(*) from T_Card"_s).toInt(), 0);
    }

    void membersGetTheEditorsDefaults()
    {
        // Columns in the order of the stored mapping: card number, name, sex, birthday,
        // tel, mobile; then the balance is mapped by hand.
        const SheetData s = sheetOf({
            {u"卡号"_s, u"姓名"_s, u"性别"_s, u"生日"_s, u"电话"_s, u"手机"_s, u"卡类型"_s, u"余额"_s},
            {u"00123"_s, u"张三"_s, u"男"_s, u"1990-05-17"_s, u""_s, u"13800138000"_s, u"储值卡"_s, u"100.50"_s},
            {u"00124"_s, u"李四"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s},
            {u"00125"_s, u"王五"_s, u""_s, u""_s, u""_s, u""_s, u"计次卡"_s, u"12"_s},
        });
        QString e;
        QVERIFY(prefillMapping(f.db(), Target::Members, s.headers(), &e));
        // Position 7 is NewCard only if the stored order says so; map explicitly.
        f.exec(u"update T_Import set F_Field = ' ' where tablename = 'custom'"_s);
        const QList<QPair<QString, QString>> map = {{u"CardCode"_s, u"卡号"_s}, {u"MemName"_s, u"姓名"_s},
                                                    {u"Sex"_s, u"性别"_s},      {u"Birthday"_s, u"生日"_s},
                                                    {u"Mobile"_s, u"手机"_s},   {u"NewCard"_s, u"卡类型"_s},
                                                    {u"Money"_s, u"余额"_s}};
        // Binds header before field to match the placeholder order of the update.
        for (const auto &[field, header] : map)
            f.exec(u"update T_Import set F_Field = ? where tablename = 'custom' and S_Field = ?"_s, {header, field});
        QList<Mapping> m;
        QVERIFY(activeMappings(f.db(), Target::Members, &m, &e));
        RowImporter imp(f.db(), Target::Members, s, m, u"Admin"_s);
        const Summary sum = imp.importAll();
        // On failure the check prints every failure reason, which makes a mapping mistake easy to
        // see.
        QVERIFY2(sum.failed == 0, qPrintable(failuresText(sum)));
        QCOMPARE(sum.imported, 3);

        QSqlQuery q;
        QVERIFY(f.db().query(q, u"select CardCode, NewCard, state, Mobile, Birthday, Money, UserName, BeginDate "
                                u"from T_Card order by CardCode"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"00123"_s);
        // The sheet's kind text gives KindStored here. The row with an empty kind gets
        // KindDiscount, and "计次卡" gives KindCount, so a blank cell falls back to the editor's
        // default.
        QCOMPARE(q.value(1).toString(), members::KindStored);
        QCOMPARE(q.value(2).toString(), members::StateUsable);
        QCOMPARE(q.value(3).toString(), u"13800138000"_s);
        QCOMPARE(q.value(4).toDate(), QDate(1990, 5, 17));
        QCOMPARE(Money::fromVariant(q.value(5)), Money::fromString(u"100.50"_s));
        QCOMPARE(q.value(6).toString(), u"Admin"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), members::KindDiscount);
        // An empty birthday cell is stored as NULL, not as an invalid or zero date.
        QVERIFY(q.value(4).isNull());
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), members::KindCount);
        QCOMPARE(Money::fromVariant(q.value(5)), Money::fromString(u"12"_s));
        // Releases the result set before the fixture runs its own queries on the same database.
        q.finish();
        // A balance brought in is the card's opening in the journal, no top-up taken at
        // the till: the top-up list stays empty, so no shift counts it as cash.
        QCOMPARE(f.scalar(u"select count(*) from T_Money"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"select Kind from T_CardLedger l join T_Card c on c.UserID = l.UserID "
                          u"where c.CardCode = '00123'"_s)
                     .toString(),
                 ledger::Opening);
        // The imported balances must leave ledger::mismatches with nothing to report.
        QVERIFY(ledger::mismatches(f.db()).isEmpty());
    }

    void duplicateCardNumbersAreRefused()
    {
        f.exec(u"insert into T_Card (CardCode, MemName) values ('A1', '老会员')"_s);
        // Row 2's "a1" collides with the stored 'A1' regardless of case. Row 4's "b2 " collides
        // with row 3's "B2" once blanks and case are ignored. Row 5 has no code at all.
        const Summary s = run(Target::Members, sheetOf({
                                                   {u"卡号"_s, u"姓名"_s},
                                                   {u"a1"_s, u"甲"_s},
                                                   {u"B2"_s, u"乙"_s},
                                                   {u"b2 "_s, u"丙"_s},
                                                   {u""_s, u"丁"_s},
                                               }));
        // Only B2 from row 3 is stored. The table then holds 2 cards counting the existing A1, and
        // failuresText gives one line per failure, so 3 failures give 2 newlines.
        QCOMPARE(s.imported, 1);
        QCOMPARE(s.failed, 3);
        QCOMPARE(s.failures.at(0).row, 2);
        QVERIFY2(s.failures.at(0).reason.contains(u"已经存在"_s), qPrintable(s.failures.at(0).reason));
        QCOMPARE(s.failures.at(1).row, 4);
        QVERIFY2(s.failures.at(1).reason.contains(u"与第3行重复"_s), qPrintable(s.failures.at(1).reason));
        QCOMPARE(s.failures.at(2).reason, u"会员卡号不得为空"_s);
        QCOMPARE(f.scalar(u"select count(*) from T_Card"_s).toInt(), 2);
        QCOMPARE(failuresText(s).count(u'\n'), 2);
    }

    void oneBadGoodsRowAmongTen()
    {
        QList<QStringList> rows{{u"编码"_s, u"名称"_s, u"分类"_s, u"单位"_s, u"售价"_s}};
        // Codes are zero-padded to four digits (SP0001 to SP0010), and row i gets the price "i.5".
        // Item 6 sits on sheet row 7 and has a price written in words instead.
        for (int i = 1; i <= 10; ++i)
            rows.append({u"SP%1"_s.arg(i, 4, 10, QChar(u'0')), u"商品%1"_s.arg(i), u"01"_s, u"个"_s,
                         i == 6 ? u"十元"_s : u"%1.5"_s.arg(i)});
        const Summary s = run(Target::Goods, sheetOf(rows));
        QCOMPARE(s.imported, 9);
        QCOMPARE(s.failed, 1);
        QCOMPARE(s.failures.at(0).row, 7);
        QVERIFY(s.failures.at(0).reason.contains(u"十元"_s));
        QCOMPARE(summaryText(s), u"导入数据完成,导入成功 9 条,导入失败 1 条"_s);
        QCOMPARE(f.scalar(u"select count(*) from T_Goods"_s).toInt(), 9);
        // SP0003's "3.5" checks that a good row's price is read as decimal money.
        QCOMPARE(Money::fromVariant(f.scalar(u"select SalePrice from T_Goods where GoodsCode = 'SP0003'"_s)),
                 Money::fromString(u"3.5"_s));
    }

    void clearedMappingKeepsTheDefault()
    {
        const SheetData s = sheetOf({{u"编码"_s, u"名称"_s, u"分类"_s, u"单位"_s, u"售价"_s},
                                     {u"X1"_s, u"毛巾"_s, u"01"_s, u"条"_s, u"9"_s}});
        QString e;
        QVERIFY(prefillMapping(f.db(), Target::Goods, s.headers(), &e));
        // An empty F_Field drops SalePrice from the active mappings, so the sheet's 9 is ignored
        // and the price stays at Money()'s default.
        f.exec(u"update T_Import set F_Field = '' where tablename = 'goods' and S_Field = 'SalePrice'"_s);
        QList<Mapping> m;
        QVERIFY(activeMappings(f.db(), Target::Goods, &m, &e));
        RowImporter imp(f.db(), Target::Goods, s, m, u"Admin"_s);
        QCOMPARE(imp.importAll().imported, 1);
        QCOMPARE(Money::fromVariant(f.scalar(u"select SalePrice from T_Goods where GoodsCode = 'X1'"_s)), Money());
    }

    void reorderedColumnsAreMappedAgainByPosition()
    {
        QString e;
        // First prefill: position 0 gives GoodsCode the header "编码", position 1 gives GoodsName
        // "名称".
        QVERIFY(prefillMapping(f.db(), Target::Goods, {u"编码"_s, u"名称"_s}, &e));
        QCOMPARE(mapped(Target::Goods, u"GoodsCode"_s), u"编码"_s);
        f.exec(u"update T_Import set F_Field = '备注列' where tablename = 'goods' and S_Field = 'Remark'"_s);
        // With the headers swapped, the same positions now pair GoodsCode with "名称" and GoodsName
        // with "编码". A prefill follows the sheet's column order, not earlier header names.
        QVERIFY(prefillMapping(f.db(), Target::Goods, {u"名称"_s, u"编码"_s}, &e));
        QCOMPARE(mapped(Target::Goods, u"GoodsCode"_s), u"名称"_s);
        QCOMPARE(mapped(Target::Goods, u"GoodsName"_s), u"编码"_s);
        // Remark's position lies past the sheet's two columns, so the second prefill leaves the
        // hand-set header alone.
        QCOMPARE(mapped(Target::Goods, u"Remark"_s), u"备注列"_s); // beyond the sheet's columns: kept
        QList<Mapping> m;
        QVERIFY(activeMappings(f.db(), Target::Goods, &m, &e));
        // unknownHeaders reports active mapping headers missing from the sheet; only the kept
        // Remark header qualifies.
        QCOMPARE(unknownHeaders(m, {u"名称"_s, u"编码"_s}), QStringList{u"备注列"_s});
    }

    // The rows are committed in batches. A batch whose commit fails (here a check the
    // database makes only at commit refuses one row) keeps nothing, and its rows are
    // written again one commit each: the good rows are stored once, the refused row
    // fails alone, and the repeated code is still named against its first row.
    void aBatchThatCannotCommitIsWrittenAgainRowByRow()
    {
        // Both setups refuse only a card named '炸', and only at commit. On SQLite a deferred
        // reference points into the empty boom_parent. On PostgreSQL a deferred constraint trigger
        // raises an exception.
        if (f.db().isSQLite()) {
            f.exec(u"create table boom_parent (id integer primary key)"_s);
            f.exec(u"create table boom_child (id integer references boom_parent (id) deferrable initially deferred)"_s);
            f.exec(u"create trigger boom after insert on T_Card when new.MemName = '炸' "
                   u"begin insert into boom_child values (1); end"_s);
        } else {
            f.exec(u"create function boom() returns trigger language plpgsql as $$ begin "
                   u"if new.memname = '炸' then raise exception 'refused at commit'; end if; return null; end $$"_s);
            f.exec(u"create constraint trigger boom after insert on T_Card deferrable initially deferred "
                   u"for each row execute function boom()"_s);
        }
        // Row 3 (C2) is refused at commit. Row 5's "c1" repeats row 2's C1, and that must still be
        // caught after the batch is rolled back and written again.
        const SheetData s = sheetOf({{u"卡号"_s, u"姓名"_s, u"余额"_s, u"卡"_s},
                                     {u"C1"_s, u"甲"_s, u"10"_s, u"储值卡"_s},
                                     {u"C2"_s, u"炸"_s, u"20"_s, u"储值卡"_s},
                                     {u"C3"_s, u"丙"_s, u"30"_s, u"储值卡"_s},
                                     {u"c1"_s, u"丁"_s, u"40"_s, u"储值卡"_s}});
        // The mapping is built by hand, so T_Import plays no part in this test.
        const QList<Mapping> m{{u"CardCode"_s, u"卡号"_s}, {u"MemName"_s, u"姓名"_s}, {u"Money"_s, u"余额"_s},
                               {u"NewCard"_s, u"卡"_s}};
        RowImporter imp(f.db(), Target::Members, s, m, u"Admin"_s);
        const Summary sum = imp.importAll();
        QCOMPARE(sum.imported, 2);
        QCOMPARE(sum.failed, 2);
        QCOMPARE(sum.failures.at(0).row, 3);
        QVERIFY(!sum.failures.at(0).reason.isEmpty());
        QCOMPARE(sum.failures.at(1).row, 5);
        QCOMPARE(sum.failures.at(1).reason, u"会员卡号c1与第2行重复"_s);
        QCOMPARE(f.scalar(u"select count(*) from T_Card"_s).toInt(), 2);
        QCOMPARE(f.scalar(u"select count(*) from T_Card where CardCode in ('C1', 'C3')"_s).toInt(), 2);
        // Only C1 and C3 leave an opening entry; nothing of the rolled-back batch remains in the
        // cards or the ledger.
        QCOMPARE(f.scalar(u"select count(*) from T_CardLedger"_s).toInt(), 2);
        QVERIFY(ledger::mismatches(f.db()).isEmpty());
        // A failed commit must not leave a transaction open on the connection.
        QVERIFY(!f.db().inTransaction());
    }

    void badCellsFailTheirRowOnly_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // Each row maps a third column whose value breaks one rule; the expected reason only needs
        // to contain the given text.
        QTest::newRow("date") << u"生日"_s << u"Birthday"_s << u"明天"_s << u"不是日期"_s;
        QTest::newRow("kind") << u"卡"_s << u"NewCard"_s << u"金卡"_s << u"卡类型"_s;
        QTest::newRow("negative") << u"余额"_s << u"Money"_s << u"-5"_s << u"不能为负数"_s;
        QTest::newRow("points") << u"积分"_s << u"StartCent"_s << u"abc"_s << u"初始积分“abc”必须是数字"_s;
    }
    void badCellsFailTheirRowOnly()
    {
        QFETCH(QString, header);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        // The second data row has no third cell, so it reads as blank, passes every rule and is
        // stored.
        const SheetData s = sheetOf({{u"卡号"_s, u"姓名"_s, header}, {u"C1"_s, u"甲"_s, value}, {u"C2"_s, u"乙"_s}});
        const QList<Mapping> m{{u"CardCode"_s, u"卡号"_s}, {u"MemName"_s, u"姓名"_s}, {field, header}};
        RowImporter imp(f.db(), Target::Members, s, m, u"Admin"_s);
        const Summary sum = imp.importAll();
        QCOMPARE(sum.imported, 1);
        QCOMPARE(sum.failed, 1);
        QVERIFY2(sum.failures.at(0).reason.contains(reason), qPrintable(sum.failures.at(0).reason));
        QCOMPARE(f.scalar(u"select count(*) from T_Card"_s).toInt(), 1);
        // No ledger entry is expected: the failed row leaves none, and the good row has no
        // balance.
        QCOMPARE(f.scalar(u"select count(*) from T_CardLedger"_s).toInt(), 0);
    }

    // The values the member and goods editors refuse, run through the import and
    // through the rule function the editors call: the import refuses the row for the
    // same field and the same rule, stores nothing of it and goes on with the next.
    void valuesTheEditorsRefuse_data()
    {
        QTest::addColumn<bool>("member"); // else goods
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rule");
        // A discount is a fraction in (0, 1]: 95, -1, 0 and 1e308 all break that range rule.
        const QString discount = u"必须大于0且不大于1，例如九五折填0.95"_s;
        const QString points = fields::OutOfRange + u"(最多12位整数)"_s;
        QTest::newRow("discount 95") << true << u"Discount"_s << u"95"_s << discount;
        QTest::newRow("discount -1") << true << u"Discount"_s << u"-1"_s << discount;
        QTest::newRow("discount 0") << true << u"Discount"_s << u"0"_s << discount;
        QTest::newRow("discount 1e308") << true << u"Discount"_s << u"1e308"_s << discount;
        // Infinite or NaN text fails the must-be-number rule before any range check, for discount,
        // points, balance, sale price and stock alike.
        QTest::newRow("discount inf") << true << u"Discount"_s << u"inf"_s << fields::MustBeNumber;
        QTest::newRow("discount -inf") << true << u"Discount"_s << u"-inf"_s << fields::MustBeNumber;
        QTest::newRow("discount NaN") << true << u"Discount"_s << u"nan"_s << fields::MustBeNumber;
        QTest::newRow("points inf") << true << u"StartCent"_s << u"inf"_s << fields::MustBeNumber;
        QTest::newRow("points -inf") << true << u"StartCent"_s << u"-inf"_s << fields::MustBeNumber;
        QTest::newRow("points NaN") << true << u"StartCent"_s << u"NaN"_s << fields::MustBeNumber;
        // Points and stock allow at most 12 integer digits, so 1e308 and -1e13 fail the range rule
        // with that limit attached.
        QTest::newRow("points 1e308") << true << u"StartCent"_s << u"1e308"_s << points;
        QTest::newRow("points -1e13") << true << u"StartCent"_s << u"-1e13"_s << points;
        QTest::newRow("balance 1e308") << true << u"Money"_s << u"1e308"_s << fields::OutOfRange;
        QTest::newRow("balance past Money") << true << u"Money"_s << u"922337203685477.5808"_s << fields::OutOfRange;
        QTest::newRow("balance inf") << true << u"Money"_s << u"inf"_s << fields::MustBeNumber;
        QTest::newRow("balance -1") << true << u"Money"_s << u"-1"_s << fields::MustNotBeNegative;
        // 31 characters, one over the 30-character limit for a member name.
        QTest::newRow("name too long") << true << u"MemName"_s << QString(31, u'名') << u"不能超过30个字符"_s;
        QTest::newRow("sale price -1") << false << u"SalePrice"_s << u"-1"_s << fields::MustNotBeNegative;
        QTest::newRow("purchase price -0.01") << false << u"InPrice"_s << u"-0.01"_s << fields::MustNotBeNegative;
        QTest::newRow("sale price 1e308") << false << u"SalePrice"_s << u"1e308"_s << fields::OutOfRange;
        QTest::newRow("sale price inf") << false << u"SalePrice"_s << u"inf"_s << fields::MustBeNumber;
        QTest::newRow("sale price NaN") << false << u"SalePrice"_s << u"nan"_s << fields::MustBeNumber;
        QTest::newRow("stock inf") << false << u"DepotNum"_s << u"inf"_s << fields::MustBeNumber;
        QTest::newRow("stock 1e308") << false << u"DepotNum"_s << u"1e308"_s << points;
    }
    void valuesTheEditorsRefuse()
    {
        QFETCH(bool, member);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, rule);
        // The editors' rule function.
        fields::Fault fault;
        if (member) {
            members::MemberInput in;
            in.cardCode = u"C1"_s;
            in.name = field == u"MemName"_s ? value : u"甲"_s;
            in.kind = members::KindStored;
            in.state = members::StateUsable;
            in.discount = field == u"Discount"_s ? value : QString();
            in.startCent = field == u"StartCent"_s ? value : QString();
            in.opening = field == u"Money"_s ? value : QString();
            members::MemberValues v;
            fault = members::checkMember(in, &v);
        } else if (field == u"DepotNum"_s) {
            // The goods editor has no stock field, so the count rule the import uses is called
            // directly.
            double stock = 0; // the editor writes no stock: the import's own rule
            fault = fields::count(field, value, &stock);
        } else {
            goods::GoodsFields g;
            g.code = u"G1"_s;
            g.name = u"毛巾"_s;
            g.salePrice = field == u"SalePrice"_s ? value : u"1"_s;
            g.inPrice = field == u"InPrice"_s ? value : u"1"_s;
            Money sale, in;
            fault = goods::checkGoods(g, &sale, &in);
        }
        // The rule function must name the same column and rule that the import's failure reason
        // reports below.
        QCOMPARE(fault.column, field);
        QCOMPARE(fault.rule, rule);

        // The import: the bad row fails with that rule and stores nothing; the good row after it is stored.
        const Target t = member ? Target::Members : Target::Goods;
        QList<QStringList> rows{{u"编码"_s, u"名称"_s, u"值"_s, u"卡"_s},
                                {u"A1"_s, u"甲"_s, value, members::KindStored},
                                {u"A2"_s, u"乙"_s, u"0.5"_s, members::KindStored}};
        QList<Mapping> m{{member ? u"CardCode"_s : u"GoodsCode"_s, u"编码"_s},
                         {member ? u"MemName"_s : u"GoodsName"_s, u"名称"_s}};
        // A name has no column of its own here, so the bad value goes into the name cell of the
        // failing row instead of getting an extra mapping.
        if (field == u"MemName"_s)
            rows[1][1] = value;
        else
            m.append({field, u"值"_s});
        if (member)
            m.append({u"NewCard"_s, u"卡"_s});
        RowImporter imp(f.db(), t, sheetOf(rows), m, u"Admin"_s);
        const Summary sum = imp.importAll();
        QCOMPARE(sum.imported, 1);
        QCOMPARE(sum.failed, 1);
        QCOMPARE(sum.failures.at(0).row, 2);
        const QString caption = member ? members::columnCaption(field) : goods::columnCaption(field);
        // The import's reason must be exactly what fields::cellText builds from the editor's
        // fault, the field's caption and the raw cell text.
        QCOMPARE(sum.failures.at(0).reason, fields::cellText(fault, caption, value));
        const QString table = member ? u"T_Card"_s : u"T_Goods"_s;
        const QString codeColumn = member ? u"CardCode"_s : u"GoodsCode"_s;
        QCOMPARE(f.scalar(u"select count(*) from "_s + table).toInt(), 1);
        QCOMPARE(f.scalar(u"select count(*) from "_s + table + u" where "_s + codeColumn + u" = 'A2'"_s).toInt(), 1);
        if (member) {
            // The refused row must leave no top-up record and no ledger imbalance.
            QCOMPARE(f.scalar(u"select count(*) from T_Money where CardCode = 'A1'"_s).toInt(), 0);
            QVERIFY(ledger::mismatches(f.db()).isEmpty());
        }
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Dashes, slashes, a trailing time, year-month-day characters and eight bare digits all
        // give the same date.
        QTest::newRow("iso") << u"2024-03-01"_s << QDate(2024, 3, 1);
        QTest::newRow("slashes") << u"2024/3/1"_s << QDate(2024, 3, 1);
        QTest::newRow("with time") << u"2024-03-01 10:20:30"_s << QDate(2024, 3, 1);
        QTest::newRow("chinese") << u"2024年3月1日"_s << QDate(2024, 3, 1);
        QTest::newRow("compact") << u"20240301"_s << QDate(2024, 3, 1);
        // A day the calendar lacks and plain words both give a null QDate, not a nearby date.
        QTest::newRow("no such day") << u"2024-02-30"_s << QDate();
        QTest::newRow("words") << u"明天"_s << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(parseDate(text), date);
    }
};

// Builds a main that needs no GUI application, as the importer here runs without windows.
QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
