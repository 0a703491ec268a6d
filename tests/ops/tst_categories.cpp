/*
 * Exercises the category-tree operations on Mem_Category with arguments a window would normally
 * have checked first, against a database fixture that is set up before each test and torn down
 * after it. init empties the table and adds a root 01 and its child 0101, so every test starts
 * from the same two-row tree. The refusal cases then check the exact message and that no row was
 * written, and the later tests rename and remove nodes within that tree.
 */
#include "DbFixture.h"
#include "ops/Categories.h"

using namespace Qt::StringLiterals;

// The category tree's writes, as another workstation or a window that skipped
// its own checks would call them.
class TstCategories : public QObject
{
    Q_OBJECT
    DbFixture f;

    qint64 count(const QString &code)
    {
        // Counts rows with exactly this code, so the result is 0 or 1 and shows whether the node
        // exists.
        return f.scalar(u"select count(*) from Mem_Category where code = ?"_s, {code}).toLongLong();
    }

private slots:
    void init()
    {
        ORVALIS_INIT_DBFIXTURE(f);
        QVERIFY(f.exec(u"delete from Mem_Category"_s));
        // The table name in lower case and a name padded with blanks are both accepted here;
        // addTrimsAndRenameKeepsCode shows that the blanks are dropped when the name is stored.
        QVERIFY(categories::addCategory(f.db(), u"mem_category"_s, u"01"_s, u" 会员 "_s).ok);
        QVERIFY(categories::addCategory(f.db(), u"Mem_Category"_s, u"0101"_s, u"金卡"_s).ok);
    }
    void cleanup() { f.tearDown(); }

    void addRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // Codes take two digits per level. 010 breaks that rule, fourteen digits make seven levels
        // and are too deep, blanks alone count as a missing parent, and 0201 needs a parent 02
        // that does not exist.
        QTest::newRow("letters") << u"Mem_Category"_s << u"0a"_s << u"编码必须是数字!"_s;
        QTest::newRow("odd length") << u"Mem_Category"_s << u"010"_s << u"编码规则出错!"_s;
        QTest::newRow("empty") << u"Mem_Category"_s << u"  "_s << u"编码错误,父节点不存在!"_s;
        QTest::newRow("seven levels") << u"Mem_Category"_s << u"01010101010101"_s << u"编码规则出错!"_s;
        // The blanks around 0101 are trimmed before the duplicate check, so this code collides
        // with init's child.
        QTest::newRow("taken, with blanks") << u"Mem_Category"_s << u" 0101 "_s << u"编码重复!,不能保存!"_s;
        QTest::newRow("no parent") << u"Mem_Category"_s << u"0201"_s << u"编码错误,父节点不存在!"_s;
        QTest::newRow("not a category table") << u"T_Card"_s << u"01"_s << u"不是分类表: T_Card"_s;
    }
    void addRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const OpResult r = categories::addCategory(f.db(), table, code, u"新类别"_s);
        QVERIFY(!r);
        QCOMPARE(r.error, message);
        // Only init's two rows remain, which shows that a refused add writes nothing.
        QCOMPARE(f.scalar(u"select count(*) from Mem_Category"_s).toLongLong(), 2);
    }

    void addTrimsAndRenameKeepsCode()
    {
        QCOMPARE(f.scalar(u"select name from Mem_Category where code = '01'"_s).toString(), u"会员"_s);
        // The code is trimmed to find 0101, the new name is trimmed before it is stored, and the
        // code itself stays as it was.
        QVERIFY(categories::renameCategory(f.db(), u"Mem_Category"_s, u" 0101 "_s, u" 银卡 "_s).ok);
        QCOMPARE(f.scalar(u"select name from Mem_Category where code = '0101'"_s).toString(), u"银卡"_s);
        const OpResult gone = categories::renameCategory(f.db(), u"Mem_Category"_s, u"0199"_s, u"x"_s);
        QCOMPARE(gone.error, u"您选择的节点不存在,请点击取消按钮再重新选择一个节点进行编辑!"_s);
    }

    // The window checks for children before it asks; the delete checks again,
    // because another workstation may have added one meanwhile.
    void removeRefusedWhileChildrenExist()
    {
        QString e;
        // 01 has the child 0101, so this returns true and leaves the error text empty.
        QVERIFY(categories::hasChildren(f.db(), u"Mem_Category"_s, u"01"_s, &e));
        QVERIFY(e.isEmpty());
        const OpResult r = categories::removeCategory(f.db(), u"Mem_Category"_s, u"01"_s);
        QCOMPARE(r.error, categories::childrenRefusal());
        QCOMPARE(count(u"01"_s), 1);
        // Once the child is removed, the same removal of 01 that was refused above goes through.
        QVERIFY(categories::removeCategory(f.db(), u"Mem_Category"_s, u"0101"_s).ok);
        QVERIFY(categories::removeCategory(f.db(), u"Mem_Category"_s, u"01"_s).ok);
        QCOMPARE(count(u"01"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TstCategories)
#include "tst_categories.moc"
