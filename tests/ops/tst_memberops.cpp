#include "DbFixture.h"
#include "core/IniFile.h"
#include "core/Pinyin.h"
#include "data/SchemaInstaller.h"
#include "ops/Categories.h"
#include "ops/MemberRules.h"
#include "ops/ReminderSettings.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

// Pinyin search keys, the batch category change and the reminder settings,
// without any window.
class TstMemberOps : public QObject
{
    Q_OBJECT
    DbFixture f;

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
        q.finish();
        return id;
    }
    QString category(qint64 id) { return f.scalar(u"SELECT Category FROM T_Card WHERE UserID = ?"_s, {id}).toString(); }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("three characters") << u"张三丰"_s << u"zsf"_s;
        QTest::newRow("compound surname") << u"欧阳锋"_s << u"oyf"_s;
        QTest::newRow("zh ch sh") << u"赵春生"_s << u"zcs"_s;
        QTest::newRow("mixed") << u"李Tom 2号"_s << u"ltom2h"_s;
        QTest::newRow("latin only") << u"O'Brien"_s << u"obrien"_s;
        QTest::newRow("empty") << u""_s << u""_s;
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
        QTest::newRow("chinese") << u"张"_s << u""_s;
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
        QVERIFY(f.exec(u"ALTER TABLE T_Card DROP COLUMN NameKey"_s));
        QVERIFY(f.exec(u"UPDATE T_SchemaVersion SET Version = 1"_s));
        QVERIFY(f.exec(u"DELETE FROM T_FieldShow WHERE Field = 'NameKey'"_s));
        const qint64 a = member(u"U1"_s, u"张三丰"_s);
        const qint64 b = member(u"U2"_s, u"Anna 李"_s);
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode) VALUES ('U3')"_s)); // no name at all
        QString error;
        QVERIFY2(schema::upgrade(f.db(), &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT Version FROM T_SchemaVersion"_s).toInt(), schema::currentVersion());
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {a}).toString(), u"zsf"_s);
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {b}).toString(), u"annal"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Card WHERE NameKey IS NULL"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_FieldShow WHERE TableName = 'Card' AND Field = 'NameKey'"_s).toInt(), 1);
    }

    // The editor's writes keep the key with the name.
    void nameWritesKeepKey()
    {
        members::NewMember m;
        m.columns = {{u"CardCode"_s, u"K1"_s}, {u"MemName"_s, u" 张三丰 "_s}, {u"NewCard"_s, members::KindDiscount}};
        qint64 id = 0;
        QString error;
        QVERIFY2(members::AddMember(f.db(), m, &id, &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"zsf"_s);
        QVariantMap asRead;
        QVERIFY2(members::readMember(f.db(), id, &asRead, &error), qPrintable(error));
        QVERIFY2(members::UpdateMember(f.db(), id, asRead, {{u"memname"_s, u"李四"_s}}, &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"ls"_s);
        // Other columns leave the key alone.
        QVERIFY2(members::readMember(f.db(), id, &asRead, &error), qPrintable(error));
        QVERIFY2(members::UpdateMember(f.db(), id, asRead, {{u"tel"_s, u"123"_s}}, &error), qPrintable(error));
        QCOMPARE(f.scalar(u"SELECT NameKey FROM T_Card WHERE UserID = ?"_s, {id}).toString(), u"ls"_s);
    }

    void moveMembers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error"); // empty: moved
        QTest::newRow("sub-category") << u"0201"_s << QString();
        QTest::newRow("blanks trimmed") << u" 03 "_s << QString();
        QTest::newRow("empty") << u"  "_s << u"类别名称不能为空!"_s;
        QTest::newRow("no such category") << u"0999"_s << u"没有编码为 0999 的类别!"_s;
        QTest::newRow("a name is not a code") << u"VIP会员"_s << u"没有编码为 VIP会员 的类别!"_s;
    }
    void moveMembers()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        const qint64 a = member(u"M1"_s, u"甲"_s), b = member(u"M2"_s, u"乙"_s), c = member(u"M3"_s, u"丙"_s);
        const OpResult r = categories::moveItems(f.db(), categories::Items::Members, {a, c}, code);
        QCOMPARE(r.error, error);
        const QString expected = error.isEmpty() ? code.trimmed() : u"01"_s;
        QCOMPARE(category(a), expected);
        QCOMPARE(category(c), expected);
        QCOMPARE(category(b), u"01"_s); // not selected
    }

    void moveGoods()
    {
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName, GoodsType) VALUES ('G1', '洗发', '01'), ('G2', '护理', '01')"_s));
        const QList<qint64> ids = {f.scalar(u"SELECT GoodsID FROM T_Goods WHERE GoodsCode = 'G1'"_s).toLongLong(),
                                   f.scalar(u"SELECT GoodsID FROM T_Goods WHERE GoodsCode = 'G2'"_s).toLongLong()};
        const OpResult r = categories::moveItems(f.db(), categories::Items::Goods, ids, u"0201"_s);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(f.scalar(u"SELECT count(*) FROM T_Goods WHERE GoodsType = '0201'"_s).toInt(), 2);
        // The goods tree is the goods one: a member category code alone does not do.
        QVERIFY(f.exec(u"DELETE FROM Goods_Category WHERE code = '0301'"_s));
        QCOMPARE(categories::moveItems(f.db(), categories::Items::Goods, ids, u"0301"_s).error,
                 u"没有编码为 0301 的类别!"_s);
    }

    void noItemsIsDone()
    {
        QVERIFY(categories::moveItems(f.db(), categories::Items::Members, {}, u"02"_s).ok);
    }

    // A failure on one member leaves every member where it was.
    void allOrNone()
    {
        const qint64 a = member(u"B1"_s, u"甲"_s), b = member(u"B2"_s, u"乙"_s), c = member(u"B3"_s, u"丙"_s);
        if (DbFixture::postgres()) {
            QVERIFY(f.exec(u"CREATE FUNCTION block_b2() RETURNS trigger AS $$ BEGIN IF NEW.CardCode = 'B2' THEN "
                           u"RAISE EXCEPTION 'blocked'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s));
            QVERIFY(f.exec(u"CREATE TRIGGER t_block BEFORE UPDATE ON T_Card FOR EACH ROW EXECUTE FUNCTION block_b2()"_s));
        } else {
            QVERIFY(f.exec(u"CREATE TRIGGER t_block BEFORE UPDATE OF Category ON T_Card WHEN new.CardCode = 'B2' "
                           u"BEGIN SELECT RAISE(ABORT, 'blocked'); END"_s));
        }
        const OpResult r = categories::moveItems(f.db(), categories::Items::Members, {a, b, c}, u"02"_s);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(u"blocked"_s), qPrintable(r.error));
        for (qint64 id : {a, b, c})
            QCOMPARE(category(id), u"01"_s);
    }

    void reminderSettings()
    {
        IniFile ini(f.home() + u"/Config.ini"_s);
        QVERIFY(!reminders::opensAtStart(ini)); // missing: no
        QVERIFY(reminders::setOpensAtStart(ini, true).ok);
        QCOMPARE(ini.readInteger(u"Other"_s, u"Awoke"_s, -1), 0);
        QVERIFY(reminders::opensAtStart(ini));
        QVERIFY(reminders::setOpensAtStart(ini, false).ok);
        QCOMPARE(ini.readInteger(u"other"_s, u"awoke"_s, -1), 1);
        QCOMPARE(reminders::daysAhead(ini), QString());
        QVERIFY(reminders::setDaysAhead(ini, u"7"_s).ok);
        QCOMPARE(reminders::daysAhead(ini), u"7"_s);
        IniFile nowhere(f.home() + u"/no/such/folder/Config.ini"_s);
        const OpResult r = reminders::setOpensAtStart(nowhere, true);
        QVERIFY(!r.ok);
        QVERIFY(r.error.startsWith(u"无法写入配置文件"_s));
    }
};

QTEST_GUILESS_MAIN(TstMemberOps)
#include "tst_memberops.moc"
