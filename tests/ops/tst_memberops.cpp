/*
 * Exercises pinyin keys, member and card-level validation, category moves, the NameKey schema
 * upgrade and reminder settings, each checked through the operation's own result and then through
 * the rows or INI values it left behind. init opens a fresh fixture database before each test and
 * cleanup tears it down, so rows a test inserts never reach the next one. The member helper writes
 * T_Card by plain SQL, bypassing every member rule, so tests can set up members that AddMember
 * would refuse or handle differently. Refusal tests check the error text and also that every
 * affected table is left as it was.
 */
#include "DbFixture.h"
#include "core/IniFile.h"
#include "core/Pinyin.h"
#include "data/SchemaInstaller.h"
#include "data/Ledger.h"
#include "ops/CardLevels.h"
#include "ops/Categories.h"
#include "ops/MemberRules.h"
#include "ops/ReminderSettings.h"

#include <QSqlQuery>
#include <limits>

using namespace Qt::StringLiterals;

// Pinyin search keys, the member and card-level rules every writer keeps, the
// batch category change and the reminder settings, without any window.
class TstMemberOps : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Inserts a bare member straight into T_Card and returns its generated UserID. On a failed
    // insert, or when RETURNING yields no row, it warns and returns 0, which matches no member, so
    // later checks fail instead of the helper aborting. The default category "01" is the one the
    // move tests expect unselected members to keep.
    qint64 member(const QString &code, const QString &name, const QString &category = u"01"_s)
    {
        QSqlQuery q;
        QString e;
        if (!f.db().query(q, u"INSERT INTO T_Card (CardCode, MemName, Category) VALUES (?, ?, ?) RETURNING UserID"_s,
                          SqlArgs{code, name, category}, &e)
            || !q.next()) {
            qWarning("%s", qPrintable(e));
            return 0;
        }
        const qint64 id = q.value(0).toLongLong();
        // Ends the query so its result set is released before the helper returns.
        q.finish();
        return id;
    }
    // Reads the category straight from the table, so the test sees what was stored rather than
    // what any operation reports.
    QString category(qint64 id) { return f.scalar(u"SELECT Category FROM T_Card WHERE UserID = ?"_s, {id}).toString(); }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("three characters") << u"张三丰"_s << u"zsf"_s;
        // A compound surname gets no special handling: each character gives its own initial, so
        // 欧阳锋 becomes "oyf".
        QTest::newRow("compound surname") << u"欧阳锋"_s << u"oyf"_s;
        QTest::newRow("zh ch sh") << u"赵春生"_s << u"zcs"_s;
        // Latin letters are kept in full and lowercased, digits are kept, and blanks are dropped,
        // so 李 + Tom + 2 + 号 gives "l" + "tom" + "2" + "h" = "ltom2h".
        QTest::newRow("mixed") << u"李Tom 2号"_s << u"ltom2h"_s;
        QTest::newRow("latin only") << u"O'Brien"_s << u"obrien"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        // Full-width brackets, the middle dot and the full-width exclamation mark all drop out,
        // leaving only the three initials.
        QTest::newRow("punctuation") << u"（王）·小明！"_s << u"wxm"_s;
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(pinyin::initials(name), key);
    }

    void searchableKeyword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("initials") << u"ZSF"_s << u"zsf"_s;
        QTest::newRow("blanks around") << u" zs "_s << u"zs"_s;
        // Typed Chinese does not become a keyword; only latin text is matched against the stored
        // initials.
        QTest::newRow("chinese") << u"张"_s << u""_s;
        // A LIKE wildcard or a quote empties the whole keyword rather than being stripped, so "z%"
        // gives "" and not "z".
        QTest::newRow("wildcard") << u"z%"_s << u""_s;
        QTest::newRow("quote") << u"z'"_s << u""_s;
    }
    void searchableKeyword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, keyword);
        QCOMPARE(pinyin::searchableKeyword(typed), keyword);
    }

    // An older database gets the column, and every member already there its key.
    void upgradeFillsKeys()
    {
        // These three statements make the fixture look like a version 1 database: no NameKey
        // column, an old version number and no display entry for the field.
        QVERIFY(f.exec(u"ALTER TABLE T_Card DROP COLUMN NameKey"_s));
        QVERIFY(f.exec(u"UPDATE T_SchemaVersion SET Version = 1"_s));
        QVERIFY(f.exec(u"DELETE FROM T_FieldShow WHERE Field = 'NameKey'"_s));
        const qint64 a = member(u"U1"_s, u"张三丰"_s);
        const qint64 b = member(u"U2"_s, u"Anna 李"_s);
        // A member with a NULL name; the NULL-count check below shows the upgrade still gives it a
        // non-null key.
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode) VALUES ('U3')"_s)); // no name at all
        QString error;
        QVERIFY2(schema::upgrade(f.db(), &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT Version FROM T_SchemaVersion"_s).toInt(), schema::currentVersion());
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {a}).toString(), u"zsf"_s);
        // Mixed text is keyed as in initials(): "Anna" stays whole and lowercased, the blank
        // drops, and 李 adds "l".
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {b}).toString(), u"annal"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Card WHERE NameKey IS NULL"_s).toInt(), 0);
        // Exactly one display row, so the upgrade adds the field's entry and does not add it
        // twice.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_FieldShow WHERE TableName = 'Card' AND Field = 'NameKey'"_s).toInt(), 1);
    }

    // The editor's writes keep the key with the name.
    void nameWritesKeepKey()
    {
        members::NewMember m;
        // The blanks around the name do not reach the key, which comes out as "zsf".
        m.columns = {{u"CardCode"_s, u"K1"_s}, {u"MemName"_s, u" 张三丰 "_s}, {u"NewCard"_s, members::KindDiscount}};
        qint64 id = 0;
        QString error;
        QVERIFY2(members::AddMember(f.db(), m, &id, &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"zsf"_s);
        QVariantMap asRead;
        QVERIFY2(members::readMember(f.db(), id, &asRead, &error), qPrintable(error));
        // UpdateMember takes the row as read plus the changed columns keyed in lower case;
        // changing memname recomputes NameKey from the new name.
        QVERIFY2(members::UpdateMember(f.db(), id, asRead, {{u"memname"_s, u"李四"_s}}, &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"ls"_s);
        // Other columns leave the key alone.
        QVERIFY2(members::readMember(f.db(), id, &asRead, &error), qPrintable(error));
        // asRead was refreshed after the first update, so this second update starts from the row
        // as it now stands.
        QVERIFY2(members::UpdateMember(f.db(), id, asRead, {{u"tel"_s, u"123"_s}}, &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"ls"_s);
    }

    void moveMembers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error"); // empty: moved
        QTest::newRow("sub-category") << u"0201"_s << QString();
        // The code is trimmed before it is looked up and stored, so the members end up in "03".
        QTest::newRow("blanks trimmed") << u" 03 "_s << QString();
        QTest::newRow("empty") << u"  "_s << u"类别名称不能为空!"_s;
        QTest::newRow("no such category") << u"0999"_s << u"没有编码为 0999 的类别!"_s;
        // Only category codes are looked up; a category's name is refused with the same
        // no-such-code message.
        QTest::newRow("a name is not a code") << u"VIP会员"_s << u"没有编码为 VIP会员 的类别!"_s;
    }
    void moveMembers()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        const qint64 a = member(u"M1"_s, u"甲"_s), b = member(u"M2"_s, u"乙"_s), c = member(u"M3"_s, u"丙"_s);
        // Only a and c are selected; b is the control that must stay in "01".
        const OpResult r = categories::moveItems(f.db(), categories::Items::Members, {a, c}, code);
        QCOMPARE(r.error, error);
        // On a refusal neither selected member moves, so both keep the helper's default "01".
        const QString expected = error.isEmpty() ? code.trimmed() : u"01"_s;
        QCOMPARE(category(a), expected);
        QCOMPARE(category(c), expected);
        QCOMPARE(category(b), u"01"_s); // not selected
    }

    void moveGoods()
    {
        // Both goods start in category "01" and are then moved together to the goods category
        // "0201".
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName, GoodsType) VALUES ('G1', '洗发', '01'), ('G2', '护理', '01')"_s));
        const QList<qint64> ids = {f.scalar(u"SELECT GoodsID FROM T_Goods WHERE GoodsCode = 'G1'"_s).toLongLong(),
                                   f.scalar(u"SELECT GoodsID FROM T_Goods WHERE GoodsCode = 'G2'"_s).toLongLong()};
        const OpResult r = categories::moveItems(f.db(), categories::Items::Goods, ids, u"0201"_s);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Goods WHERE GoodsType = '0201'"_s).toInt(), 2);
        // The goods tree is the goods one: a member category code alone does not do.
        QVERIFY(f.exec(u"DELETE FROM Goods_Category WHERE code = '0301'"_s));
        // The code no longer exists in Goods_Category, so the move is refused with the same
        // message a missing member category gets.
        QCOMPARE(categories::moveItems(f.db(), categories::Items::Goods, ids, u"0301"_s).error,
                 u"没有编码为 0301 的类别!"_s);
    }

    void noItemsIsDone()
    {
        // An empty id list reports success without updating anything.
        QVERIFY(categories::moveItems(f.db(), categories::Items::Members, {}, u"02"_s).ok);
    }

    // A failure on one member leaves every member where it was.
    void allOrNone()
    {
        const qint64 a = member(u"B1"_s, u"甲"_s), b = member(u"B2"_s, u"乙"_s), c = member(u"B3"_s, u"丙"_s);
        // The trigger refuses any update that touches B2. Postgres needs a plpgsql function behind
        // the trigger; the SQLite trigger fires only when Category changes.
        if (DbFixture::postgres()) {
            QVERIFY(f.exec(u"CREATE FUNCTION block_b2() RETURNS trigger AS $$ BEGIN IF NEW.CardCode = 'B2' THEN "
                           u"RAISE EXCEPTION 'blocked'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s));
            QVERIFY(f.exec(u"CREATE TRIGGER t_block BEFORE UPDATE ON T_Card FOR EACH ROW EXECUTE FUNCTION block_b2()"_s));
        } else {
            QVERIFY(f.exec(u"CREATE TRIGGER t_block BEFORE UPDATE OF Category ON T_Card WHEN new.CardCode = 'B2' "
                           u"BEGIN SELECT RAISE(ABORT, 'blocked'); END"_s));
        }
        // B2 sits between a and c, so a can be updated before B2 fails. All three still reading
        // "01" afterwards shows that a's change was undone along with the rest.
        const OpResult r = categories::moveItems(f.db(), categories::Items::Members, {a, b, c}, u"02"_s);
        QVERIFY(!r.ok);
        // The database's own error text is passed through in r.error.
        QVERIFY2(r.error.contains(u"blocked"_s), qPrintable(r.error));
        for (qint64 id : {a, b, c})
            QCOMPARE(category(id), u"01"_s);
    }

    // The member operations hold every writer to the member rules, not only the
    // editor: a value the editor refuses is refused when it is added and when an
    // existing member is changed to it, and nothing is written.
    void operationsKeepTheMemberRules_data()
    {
        QTest::addColumn<QString>("column"); // "opening": the opening payment
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const QString discount = u"折扣必须大于0且不大于1，例如九五折填0.95!"_s;
        QTest::newRow("discount 95") << u"Discount"_s << QVariant(95.0) << discount;
        QTest::newRow("discount -1") << u"Discount"_s << QVariant(-1.0) << discount;
        // 1e308 is a finite number, so it fails the 0 to 1 range check; inf and NaN fail earlier
        // with the not-a-number message.
        QTest::newRow("discount 1e308") << u"Discount"_s << QVariant(1e308) << discount;
        QTest::newRow("discount inf") << u"Discount"_s << QVariant(inf) << u"折扣必须是数字!"_s;
        QTest::newRow("discount NaN") << u"Discount"_s << QVariant(nan) << u"折扣必须是数字!"_s;
        QTest::newRow("discount as text") << u"Discount"_s << QVariant(u"九五折"_s) << u"折扣必须是数字!"_s;
        QTest::newRow("points inf") << u"StartCent"_s << QVariant(-inf) << u"初始积分必须是数字!"_s;
        // Points have to fit in 12 integer digits, so 1e308 is refused as out of range while -inf
        // is refused as not a number.
        QTest::newRow("points 1e308") << u"StartCent"_s << QVariant(1e308) << u"初始积分超出范围(最多12位整数)!"_s;
        QTest::newRow("state") << u"state"_s << QVariant(u"挂失"_s) << u"会员状态不正确，应为可用或不可用!"_s;
        QTest::newRow("name of blanks") << u"MemName"_s << QVariant(u"  "_s) << u"会员姓名不得为空!"_s;
        // 51 characters against the 50-character limit.
        QTest::newRow("telephone too long") << u"tel"_s << QVariant(QString(51, u'1')) << u"联系电话不能超过50个字符!"_s;
    }
    void operationsKeepTheMemberRules()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        members::NewMember m;
        // m is a valid stored-value member with discount 0.9 and an opening payment of 100; bad
        // copies it and overwrites a single column.
        m.columns = {{u"CardCode"_s, u"R1"_s}, {u"MemName"_s, u"甲"_s}, {u"NewCard"_s, members::KindStored},
                     {u"Discount"_s, 0.9}, {u"Money"_s, f.db().money(Money::fromString(u"100"_s))}};
        m.openingAmount = Money::fromString(u"100"_s);
        m.recorder = u"Admin"_s;
        members::NewMember bad = m;
        bad.columns[column] = value;
        qint64 id = 0;
        QString error;
        QVERIFY(!members::AddMember(f.db(), bad, &id, &error));
        QCOMPARE(error, message);
        // A refused add writes neither the member nor its opening payment row.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Card"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Money"_s).toInt(), 0);

        QVERIFY2(members::AddMember(f.db(), m, &id, &error), qPrintable(error));
        QVariantMap asRead;
        QVERIFY(members::readMember(f.db(), id, &asRead, &error));
        // The update pairs the bad value with a valid dw change. The checks below show neither is
        // written: discount is still 0.9 and dw is still empty.
        QVERIFY(!members::UpdateMember(f.db(), id, asRead, {{column, value}, {u"dw"_s, u"新单位"_s}}, &error));
        QCOMPARE(error, message);
        QVariantMap now;
        QVERIFY(members::readMember(f.db(), id, &now, &error));
        QCOMPARE(now.value(u"discount"_s).toDouble(), 0.9);
        QVERIFY(now.value(u"dw"_s).toString().isEmpty());
    }

    // The opening payment and the opening balance keep the amount rules too.
    void openingAmountsKeepTheRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("balance"); // the Money column
        QTest::addColumn<QString>("paid");     // the opening payment; empty: the invalid amount
        QTest::addColumn<QString>("message");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The Money column holds 100 while the opening payment is Money::invalid(), which is
        // refused as out of range.
        QTest::newRow("payment past Money") << members::KindStored << QVariant(100.0) << QString()
                                            << u"开户金额超出范围!"_s;
        QTest::newRow("negative payment") << members::KindStored << QVariant(100.0) << u"-1"_s
                                          << u"开户金额不能为负数!"_s;
        QTest::newRow("balance NaN") << members::KindStored << QVariant(nan) << u"0"_s << u"卡中余额超出范围!"_s;
        QTest::newRow("balance 1e308") << members::KindStored << QVariant(1e308) << u"0"_s << u"卡中余额超出范围!"_s;
        QTest::newRow("negative balance") << members::KindUpgrade << QVariant(u"-5"_s) << u"0"_s
                                          << u"卡中余额不能为负数!"_s;
        // A count card's balance is a number of uses, so "2.5" is refused even though it is a
        // valid amount.
        QTest::newRow("part of a use") << members::KindCount << QVariant(u"2.5"_s) << u"0"_s
                                       << u"卡中余额必须是整数(计次卡的卡中余额是可用次数)!"_s;
    }
    void openingAmountsKeepTheRules()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, balance);
        QFETCH(QString, paid);
        QFETCH(QString, message);
        members::NewMember m;
        m.columns = {{u"CardCode"_s, u"R1"_s}, {u"MemName"_s, u"甲"_s}, {u"NewCard"_s, kind}, {u"Money"_s, balance}};
        m.openingAmount = paid.isEmpty() ? Money::invalid() : Money::fromString(paid);
        m.recorder = u"Admin"_s;
        qint64 id = 0;
        QString error;
        QVERIFY(!members::AddMember(f.db(), m, &id, &error));
        QCOMPARE(error, message);
        // A refused add leaves no member, no payment row and no journal row.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Card"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Money"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_CardLedger"_s).toInt(), 0);
    }

    // Card levels: the operation refuses what the window refuses, and a name another
    // level has, when adding and when editing (cards carry their level by name).
    void cardLevelRules_data()
    {
        QTest::addColumn<bool>("edit"); // edits the second level, else adds
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("upgrade"); // empty: none; "invalid": beyond Money
        QTest::addColumn<QString>("message"); // empty: saved
        const QString discount = u"折扣率必须大于0且不大于1，例如九五折填0.95!"_s;
        QTest::newRow("add") << false << u"钻石卡"_s << 0.7 << u"5000"_s << QString();
        QTest::newRow("add without upgrade amount") << false << u"钻石卡"_s << 0.7 << QString() << QString();
        QTest::newRow("add negative upgrade amount") << false << u"钻石卡"_s << 0.7 << u"-0.01"_s
                                                     << u"升级金额不能为负数!"_s;
        QTest::newRow("add upgrade amount past Money") << false << u"钻石卡"_s << 0.7 << u"invalid"_s
                                                       << u"升级金额超出范围!"_s;
        QTest::newRow("add discount 95") << false << u"钻石卡"_s << 95.0 << QString() << discount;
        QTest::newRow("add discount NaN") << false << u"钻石卡"_s << std::numeric_limits<double>::quiet_NaN()
                                          << QString() << u"折扣率必须是数字!"_s;
        QTest::newRow("add blank name") << false << u"  "_s << 0.7 << QString() << u"名称不能为空!"_s;
        QTest::newRow("add a taken name") << false << u"@first"_s << 0.7 << QString() << cardlevels::NameTaken;
        // "vip" is taken by "VIP", so the duplicate-name check ignores case.
        QTest::newRow("add a taken name in other case") << false << u"vip"_s << 0.7 << QString()
                                                        << cardlevels::NameTaken;
        // "VIP " differs from "VIP" and is saved as typed, trailing blank included, as the
        // CardType comparison after saving shows; a name made only of blanks is still refused as
        // empty.
        QTest::newRow("add with a trailing blank") << false << u"@first "_s << 0.7 << QString() << QString();
        // Editing 金卡 under its own name is not a clash with itself.
        QTest::newRow("edit keeps its own name") << true << u"@second"_s << 0.75 << u"100"_s << QString();
        QTest::newRow("edit to another level's name") << true << u"@first"_s << 0.75 << QString()
                                                      << cardlevels::NameTaken;
        QTest::newRow("edit negative upgrade amount") << true << u"@second"_s << 0.75 << u"-100"_s
                                                      << u"升级金额不能为负数!"_s;
    }
    void cardLevelRules()
    {
        QFETCH(bool, edit);
        QFETCH(QString, name);
        QFETCH(double, discount);
        QFETCH(QString, upgrade);
        QFETCH(QString, message);
        // Every row starts from the same two levels: "VIP" with no upgrade amount, and "金卡" with
        // an upgrade amount of 1000.
        QVERIFY(f.exec(u"DELETE FROM Dict_CardType"_s));
        QVERIFY(f.exec(u"INSERT INTO Dict_CardType (CardType, Discount) VALUES ('VIP', 0.9)"_s));
        QVERIFY(f.exec(u"INSERT INTO Dict_CardType (CardType, Discount, UpgradeMoney) VALUES ('金卡', 0.8, 1000)"_s));
        const qint64 second = f.scalar(u"SELECT ID FROM Dict_CardType WHERE CardType = '金卡'"_s).toLongLong();
        // The placeholders let data rows name the two fixed levels; "@first " becomes "VIP " with
        // its blank kept.
        name.replace(u"@first"_s, u"VIP"_s).replace(u"@second"_s, u"金卡"_s);
        cardlevels::Level level;
        level.name = name;
        level.discount = discount;
        // An empty upgrade text leaves upgradeMoney unset, and the stored column is then NULL.
        if (upgrade == u"invalid"_s)
            level.upgradeMoney = Money::invalid();
        else if (!upgrade.isEmpty())
            level.upgradeMoney = Money::fromString(upgrade);
        qint64 saved = 0;
        // Id 0 adds a new level; otherwise the second level is edited in place.
        const OpResult r = cardlevels::saveLevel(f.db(), edit ? second : 0, level, &saved);
        if (!message.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(r.error, message);
            // On a refusal the table still has two levels, and 金卡 keeps both its name and its
            // 1000.
            QCOMPARE(f.scalar(u"SELECT count(*) FROM Dict_CardType"_s).toInt(), 2);
            QCOMPARE(f.scalar(u"SELECT CardType FROM Dict_CardType WHERE ID = ?"_s, {second}).toString(), u"金卡"_s);
            QCOMPARE(Money::fromVariant(f.scalar(u"SELECT UpgradeMoney FROM Dict_CardType WHERE ID = ?"_s, {second})),
                     Money::fromString(u"1000"_s));
            return;
        }
        QVERIFY2(r, qPrintable(r.error));
        // An edit keeps two levels, while an add makes three.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM Dict_CardType"_s).toInt(), edit ? 2 : 3);
        QCOMPARE(f.scalar(u"SELECT CardType FROM Dict_CardType WHERE ID = ?"_s, {saved}).toString(), name);
        const QVariant stored = f.scalar(u"SELECT UpgradeMoney FROM Dict_CardType WHERE ID = ?"_s, {saved});
        QCOMPARE(stored.isNull(), upgrade.isEmpty());
        if (!upgrade.isEmpty())
            QCOMPARE(Money::fromVariant(stored), Money::fromString(upgrade));
    }

    // The window's texts go through the same rules before the operation is asked.
    void cardLevelTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("upgrade");
        QTest::addColumn<QString>("message"); // empty: kept
        // The thousands separator is accepted: "1,000.5" is read as 1000.5.
        QTest::newRow("kept") << u"银卡"_s << u"0.95"_s << u"1,000.5"_s << QString();
        QTest::newRow("no discount") << u"银卡"_s << u" "_s << QString() << u"折扣率不能为空!"_s;
        QTest::newRow("discount text") << u"银卡"_s << u"九折"_s << QString() << u"折扣率必须是数字!"_s;
        QTest::newRow("discount inf") << u"银卡"_s << u"inf"_s << QString() << u"折扣率必须是数字!"_s;
        QTest::newRow("discount -1") << u"银卡"_s << u"-1"_s << QString()
                                     << u"折扣率必须大于0且不大于1，例如九五折填0.95!"_s;
        QTest::newRow("upgrade text") << u"银卡"_s << u"0.9"_s << u"abc"_s << u"升级金额必须是数字!"_s;
        QTest::newRow("upgrade negative") << u"银卡"_s << u"0.9"_s << u"-50"_s << u"升级金额不能为负数!"_s;
        QTest::newRow("upgrade 1e308") << u"银卡"_s << u"0.9"_s << u"1e308"_s << u"升级金额超出范围!"_s;
        QTest::newRow("name too long") << QString(51, u'级') << u"0.9"_s << QString() << u"名称不能超过50个字符!"_s;
    }
    void cardLevelTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, discount);
        QFETCH(QString, upgrade);
        QFETCH(QString, message);
        cardlevels::Level level;
        // checkLevel reads the window's raw texts into level and returns a Fault that tests false
        // when every text passes.
        const fields::Fault fault = cardlevels::checkLevel({name, discount, upgrade}, &level);
        QCOMPARE(fault ? cardlevels::faultText(fault) : QString(), message);
        // Only the "kept" row gets here, so its expected values 0.95 and 1000.5 are checked
        // directly.
        if (!fault) {
            QCOMPARE(level.discount, 0.95);
            QCOMPARE(level.upgradeMoney, std::optional<Money>(Money::fromString(u"1000.5"_s)));
        }
    }

    void reminderSettings()
    {
        // The INI file lives in the fixture's home folder, so each test starts without one.
        IniFile ini(f.home() + u"/Config.ini"_s);
        QVERIFY(!reminders::opensAtStart(ini)); // missing: no
        QVERIFY(reminders::setOpensAtStart(ini, true).ok);
        // The stored value is inverted: opening at start is written to Other/Awoke as 0, and not
        // opening as 1.
        QCOMPARE(ini.readInteger(u"Other"_s, u"Awoke"_s, -1), 0);
        QVERIFY(reminders::opensAtStart(ini));
        QVERIFY(reminders::setOpensAtStart(ini, false).ok);
        // The section and key are given in lower case here and still find the value written as
        // Other/Awoke.
        QCOMPARE(ini.readInteger(u"other"_s, u"awoke"_s, -1), 1);
        // With no value set, daysAhead returns an empty string.
        QCOMPARE(reminders::daysAhead(ini), QString());
        QVERIFY(reminders::setDaysAhead(ini, u"7"_s).ok);
        QCOMPARE(reminders::daysAhead(ini), u"7"_s);
        // The folder does not exist, so the write fails and the error text starts with the fixed
        // "cannot write the config file" wording.
        IniFile nowhere(f.home() + u"/no/such/folder/Config.ini"_s);
        const OpResult r = reminders::setOpensAtStart(nowhere, true);
        QVERIFY(!r.ok);
        QVERIFY(r.error.startsWith(u"无法写入配置文件"_s));
    }
};

QTEST_GUILESS_MAIN(TstMemberOps)
#include "tst_memberops.moc"
