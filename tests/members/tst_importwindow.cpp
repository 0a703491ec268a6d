/*
 * Checks the spreadsheet import window against a real database that init() rebuilds before each
 * test and cleanup() tears down. writeMembers writes workbooks into a temporary folder, and a
 * ScriptedPrompt supplies the file choice and each message answer in the order they are asked.
 * Because TFrm_Import::run blocks in a modal loop, a zero-delay timer reaches into the open dialog
 * to check and click it. Each test then looks at the rows stored, the messages shown and whether
 * the ledger still agrees. Pictures are written only when the shot-folder environment variable
 * names a folder.
 */
#include "TestDb.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "data/Ledger.h"
#include "grid/DataGrid.h"
#include "members/U_Import.h"
#include "sheet/SheetWriter.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

// The mapping window and the two menu paths, driven headless on a real database.
class TestImportWindow : public QObject
{
    Q_OBJECT
    TestDb tdb;
    // Lives as long as the test object, so every workbook written by writeMembers stays readable
    // until the whole run ends.
    QTemporaryDir dir;

    // Row r and column c of rows become cell (r, c), with the first list as the header row. Empty
    // strings are skipped, so those cells stay blank. Returns an empty path if the workbook cannot
    // be opened or closed.
    QString writeMembers(const QList<QStringList> &rows)
    {
        const QString file = dir.filePath(u"members.xlsx"_s);
        SheetWriter w;
        if (!w.open(file))
            return {};
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    w.writeText(r, c, rows[r][c]);
        return w.close() ? file : QString();
    }

    // Shots for a look by eye when ORVALIS_SHOT_DIR names a folder.
    static void shot(QWidget *w, const QString &name)
    {
        // Unset or empty means no picture at all, so the tests run the same with or without it.
        const QString out = qEnvironmentVariable("ORVALIS_SHOT_DIR");
        if (!out.isEmpty())
            w->grab().save(out + u'/' + name);
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); }
    // Before each test the database is rebuilt, the session is cleared and Admin becomes the
    // operator, so no state carries over from an earlier test.
    void init()
    {
        ORVALIS_INIT_DB(tdb);
        Session::instance().reset();
        Session::instance().CurrentOperator = u"Admin"_s;
    }
    void cleanup() { tdb.tearDown(); }

    void mappingGridAndImport()
    {
        // A header row and three members, where the fourth sheet row repeats 00123. The expected
        // result is 2 imported and 1 refused, with the refusal naming sheet rows 4 and 2, counting
        // the header as row 1.
        const QString file = writeMembers({{u"会员卡号"_s, u"会员姓名"_s, u"性别"_s},
                                           {u"00123"_s, u"张三"_s, u"男"_s},
                                           {u"00124"_s, u"李四"_s, u"女"_s},
                                           {u"00123"_s, u"重复"_s, u"女"_s}});
        // Answers are used in order: first the file choice, then Ok on the summary, then No to
        // saving the failed rows.
        ScriptedPrompt prompt;
        prompt.chooseFile(file);
        prompt.answer(QMessageBox::Ok); // summary
        prompt.answer(QMessageBox::No); // do not save the failed rows
        // Fires only once run() has entered its modal loop, which is the only point where the
        // dialog exists to be checked and driven.
        QTimer::singleShot(0, this, [this] {
            auto *dlg = qobject_cast<TFrm_Import *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), u"字段映射"_s);
            QCOMPARE(dlg->Label1->text(), u"Excel中共有 3 条记录"_s);
            QCOMPARE(dlg->ProgressBar1->maximum(), 3);
            QAbstractItemModel *m = dlg->DBGridEh1->view()->model();
            // First column: the database field, read-only; second: the header, with the pick list.
            QVERIFY(!(m->flags(m->index(0, dlg->DBGridEh1->view()->horizontalHeader()->logicalIndex(0)))
                      & Qt::ItemIsEditable));
            const QList<DataGrid::Column> cols = dlg->DBGridEh1->columns();
            QCOMPARE(cols.at(1).field, u"F_Field"_s);
            // The empty first entry lets a database field stay unmapped. The other entries are the
            // sheet headers in sheet order.
            QCOMPARE(dlg->DBGridEh1->pickList(u"F_Field"_s), (QStringList{QString(), u"会员卡号"_s, u"会员姓名"_s, u"性别"_s}));
            QCOMPARE(dlg->DBGridEh1->displayText(0, u"F_Field"_s), u"会员卡号"_s);
            shot(dlg, u"import-mapping.png"_s);
            // The import runs before click() returns. Straight after it the Start button is
            // disabled and the bar stands at 3, one step per data row.
            dlg->Btn_Start->click();
            QVERIFY(!dlg->Btn_Start->isEnabled());
            QCOMPARE(dlg->ProgressBar1->value(), 3);
            dlg->Btn_Exit->click();
        });
        // Returns true once the operator has closed the window with Btn_Exit. The summary and the
        // duplicate message are checked after that.
        QVERIFY(TFrm_Import::run(nullptr, importer::Target::Members));
        QVERIFY(prompt.hasText(u"导入数据完成,导入成功 2 条,导入失败 1 条"_s));
        QVERIFY2(prompt.texts().join(u'\n').contains(u"第4行：会员卡号00123与第2行重复"_s), qPrintable(prompt.texts().join(u'\n')));
        QCOMPARE(tdb.scalar(u"select count(*) from T_Card"_s).toInt(), 2);
        QCOMPARE(tdb.scalar(u"select Sex from T_Card where CardCode = '00124'"_s).toString(), u"女"_s);
        QVERIFY(ledger::mismatches(tdb.db()).isEmpty());
    }

    void unreadableFileGivesAMessage()
    {
        // A file named .xls that holds plain text. It cannot be read, so run() fails with a
        // message and no goods row is written.
        const QString file = dir.filePath(u"notes.xls"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
        f.close();
        ScriptedPrompt prompt;
        prompt.chooseFile(file);
        QVERIFY(!TFrm_Import::run(nullptr, importer::Target::Goods));
        QVERIFY2(prompt.last().text.contains(u"无法读取文件"_s), qPrintable(prompt.last().text));
        QCOMPARE(tdb.scalar(u"select count(*) from T_Goods"_s).toInt(), 0);
    }

    void mappingToAMissingHeaderIsRefused()
    {
        // Builds the sheet in memory and prefills the goods mapping. The update then maps
        // SalePrice to 价格, a header this sheet does not have. Start must refuse, name that header
        // and stay enabled for another try.
        SheetData s;
        s.rows = {{u"编码"_s, u"名称"_s}, {u"G1"_s, u"毛巾"_s}};
        s.columnCount = 2;
        QString e;
        QVERIFY(importer::prefillMapping(tdb.db(), importer::Target::Goods, s.headers(), &e));
        tdb.exec(u"update T_Import set F_Field = '价格' where tablename = 'goods' and S_Field = 'SalePrice'"_s);
        ScriptedPrompt prompt;
        TFrm_Import dlg(u"Goods"_s, s);
        dlg.Btn_StartClick();
        QVERIFY(prompt.last().text.contains(u"价格"_s));
        QVERIFY(dlg.Btn_Start->isEnabled());
        QCOMPARE(tdb.scalar(u"select count(*) from T_Goods"_s).toInt(), 0);
    }

    void summaryShot()
    {
        // The summary box is only pictured, not checked, so without a shot folder this test is
        // skipped.
        if (qEnvironmentVariable("ORVALIS_SHOT_DIR").isEmpty())
            QSKIP("screenshots only when ORVALIS_SHOT_DIR is set");
        QMessageBox box(QMessageBox::Information, u"字段映射"_s, u"导入数据完成,导入成功 9 条,导入失败 1 条"_s);
        box.show();
        QTest::qWait(50);
        shot(&box, u"import-summary.png"_s);
    }
};

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
