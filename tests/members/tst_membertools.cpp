/*
 * Drives the member search, batch category change, reminder and contact export windows through
 * their named controls on a test database, checking which rows are listed, what is written and
 * which prompts appear. Each test's `init` builds a fresh database, a main window, registered
 * actions and a scripted prompt. It also swaps the file opener for one that records paths, and
 * `cleanup` tears all of this down again. The helpers add members, open the member list, read
 * listed card codes and select grid rows by key. `withDialog` reaches modal dialogs by queuing a
 * zero-delay timer before the call that opens them, so the timer runs inside the dialog's own
 * event loop.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/AppPaths.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "goods/GoodsActions.h"
#include "goods/U_Goods.h"
#include "grid/CategoryTree.h"
#include "grid/DataGrid.h"
#include "grid/U_BatchEdit.h"
#include "grid/U_tree.h"
#include "members/MemberActions.h"
#include "members/MemberSearch.h"
#include "members/U_Awoke.h"
#include "members/U_Card.h"
#include "members/U_S_Card.h"
#include "members/U_email.h"
#include "ops/MemberRules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Combined search, batch category change, reminders and contact export, driven
// through their controls by object name on a real database.
class TestMemberTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void combinedSearch_data();
    void combinedSearch();
    void emptySearchRefused();
    void searchOpensClosedList();
    void quickSearchByInitials_data();
    void quickSearchByInitials();

    void batchMembers_data();
    void batchMembers();
    void batchNothingListed();
    void batchEmptyBoxRefused();
    void batchGoods();

    void expiredList();
    void birthdaysInMonth();
    void birthdaysAhead_data();
    void birthdaysAhead();
    void daysAheadMustBeWhole();
    void startupBoxWrittenAtOnce();
    void reminderRights();

    void exportCurrentList_data();
    void exportCurrentList();
    void exportAllMembers();
    void exportNeverReplacesUnasked();
    void exportNameChecks_data();
    void exportNameChecks();
    void exportFromReminder();

private:
    // Adds one member through `members::AddMember`, with `extra` columns overridden by the given
    // code and name. `NewCard` defaults to `members::KindDiscount` only when `extra` does not set
    // it. On failure it logs the error and returns 0, so the test goes on and fails at a later
    // comparison instead of here.
    qint64 addMember(const QString &code, const QString &name, const QVariantMap &extra = {});
    TFrm_Card *openList();
    // Returns the `CardCode` of every row in the data set's current order, which lets the tests
    // compare both membership and sort order.
    QStringList listedCodes(DataSet *ds) const;
    // Selects whole grid rows whose `keyField` equals each given code, after clearing any earlier
    // selection; a code that is not found fails the test.
    void select(DataGrid *grid, const QStringList &codes, const QString &keyField);
    // Runs `open` (which shows a dialog of class T modally) and acts on the dialog once it is up.
    template <class T> bool withDialog(const std::function<void()> &open, const std::function<void(T *)> &act);
    // Reads a whole file, or yields the text "<missing>" when it cannot be opened, so a comparison
    // failure shows that marker instead of an empty array.
    QByteArray readFile(const QString &path) const;

    // Each test gets a freshly set-up database from `init` and drops it in `cleanup`.
    TestDb tdb;
    std::unique_ptr<QMainWindow> main;
    std::unique_ptr<ScriptedPrompt> sp;
    // Points at the main window's status label, set by `makeMainWindow`; tests read the record
    // count from it.
    QLabel *status = nullptr;
    QStringList opened; // files handed to the desktop
};

void TestMemberTools::initTestCase() { Q_INIT_RESOURCE(db); }

void TestMemberTools::init()
{
    // A fresh database for every test function and every data row, so members added by one row
    // never show up in another.
    ORVALIS_INIT_DB(tdb);
    loginWithAllRights();
    main = makeMainWindow(&status);
    // The registry is emptied before the named actions are added, so none are left over from the
    // previous test.
    Actions::clear();
    // Each command the member and goods windows use gets a `QAction` whose object name matches the
    // command, owned by the main window. The install calls below then work on this set.
    for (const char *name : {"M_Card", "AddCard", "EditCard", "DelCard", "S_Card", "BatchEdit", "M_Awoke", "ExportEmail",
                             "ExportMobile", "M_CardType", "AddCardType", "EditCardType", "DelCardType",
                             "SaveCardType", "CancelCardType", "M_Goods", "AddGoods", "EditGoods", "DelGoods",
                             "CancelGoods"}) {
        auto *a = new QAction(main.get());
        a->setObjectName(QString::fromLatin1(name));
        Actions::add(a);
    }
    members::installActions(main.get());
    goods::installActions(main.get());
    sp = std::make_unique<ScriptedPrompt>();
    opened.clear();
    // Instead of opening exported files on the desktop, the hook records each path and reports
    // success; the export tests count these entries to see which runs produced a file.
    TFrm_Email::openFile = [this](const QString &path) {
        opened << path;
        return true;
    };
}

void TestMemberTools::cleanup()
{
    // Child forms are closed before the main window and the database go away, since they are still
    // attached to both.
    WindowHost::closeAllChildren();
    Actions::clear();
    main.reset();
    sp.reset();
    tdb.tearDown();
}

qint64 TestMemberTools::addMember(const QString &code, const QString &name, const QVariantMap &extra)
{
    members::NewMember m;
    m.columns = extra;
    m.columns[u"CardCode"_s] = code;
    m.columns[u"MemName"_s] = name;
    // Only a missing `NewCard` gets the default; a value given in `extra` is kept.
    if (!m.columns.contains(u"NewCard"_s))
        m.columns[u"NewCard"_s] = members::KindDiscount;
    qint64 id = 0;
    QString error;
    if (!members::AddMember(tdb.db(), m, &id, &error))
        qWarning("%s", qPrintable(error));
    return id;
}

TFrm_Card *TestMemberTools::openList()
{
    // May return null, for example when the form cannot be shown; callers that go on to use the
    // list check for this or rely on a crash failing the test.
    TFrm_Card *list = ShowChildForm<TFrm_Card>();
    // `FormShow` loads the member query, so `Qry_Card` holds the full list once this returns.
    if (list)
        list->FormShow();
    return list;
}

QStringList TestMemberTools::listedCodes(DataSet *ds) const
{
    QStringList codes;
    const int column = ds->fieldIndex(u"CardCode"_s);
    for (int r = 0; r < ds->rowCount(); ++r)
        codes << ds->text(r, column);
    return codes;
}

void TestMemberTools::select(DataGrid *grid, const QStringList &codes, const QString &keyField)
{
    QTableView *view = grid->view();
    QItemSelectionModel *sel = view->selectionModel();
    sel->clearSelection();
    DataSet *ds = grid->dataSet();
    for (const QString &c : codes) {
        const int row = ds->find(keyField, c);
        // `QVERIFY2` in a void helper only returns from the helper, so the rest of the codes are
        // skipped but the calling test goes on.
        QVERIFY2(row >= 0, qPrintable(c));
        // Selecting column 0 with `Rows` marks the whole row; the batch editor counts selected
        // rows.
        sel->select(view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

template <class T>
bool TestMemberTools::withDialog(const std::function<void()> &open, const std::function<void(T *)> &act)
{
    bool seen = false;
    // Queued before `open()` runs, this fires inside the modal dialog's event loop once the dialog
    // is up. It fires only if the active modal widget is a `T`, and otherwise does nothing,
    // leaving `seen` false.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen = true;
        act(d);
        // The dialog is rejected if `act` left it open, which ends the modal loop so `open()`
        // returns.
        if (d->isVisible())
            d->reject();
    });
    open();
    return seen;
}

QByteArray TestMemberTools::readFile(const QString &path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ---------------------------------------------------------------- combined search

void TestMemberTools::combinedSearch_data()
{
    QTest::addColumn<QVariantMap>("boxes"); // object name → text, or a date range "CB1"/"CB2" → "from|to"
    QTest::addColumn<QStringList>("found");
    // Worked case: S2, S4 and S5 are the members entered with that sex; S1 and S3 have the other
    // one.
    QTest::newRow("only sex") << QVariantMap{{u"Combo_Sex"_s, u"女"_s}} << QStringList{u"S2"_s, u"S4"_s, u"S5"_s};
    QTest::newRow("name and level")
        << QVariantMap{{u"Edit_Name"_s, u"王"_s}, {u"Combo_Type"_s, u"金卡"_s}} << QStringList{u"S1"_s};
    // S1 was issued on 1 January and S2 on 31 January, so both ends of the range are inclusive; S4
    // (1 February) and S5 (31 December) fall outside.
    QTest::newRow("issue range includes the 31st")
        << QVariantMap{{u"CB1"_s, u"2026-01-01|2026-01-31"_s}} << QStringList{u"S1"_s, u"S2"_s};
    // S3 expires on 1 March and S4 on 31 March, while their issue dates (June 2025, February 2026)
    // play no part.
    QTest::newRow("expiry range ignores issue date")
        << QVariantMap{{u"CB2"_s, u"2027-03-01|2027-03-31"_s}} << QStringList{u"S3"_s, u"S4"_s};
    QTest::newRow("telephone part") << QVariantMap{{u"Edit_Tel"_s, u"8888"_s}} << QStringList{u"S3"_s};
    // The code is trimmed and compared without regard to case, so " s2 " finds S2 and nothing
    // else.
    QTest::newRow("card number exact, any case") << QVariantMap{{u"Edit_Code"_s, u" s2 "_s}} << QStringList{u"S2"_s};
    // A single quote in the name must be matched as a character rather than break the statement.
    QTest::newRow("quote is text") << QVariantMap{{u"Edit_Name"_s, u"O'Neil"_s}} << QStringList{u"S5"_s};
    // `%` must be matched as a character: as a wildcard it would also match other names.
    QTest::newRow("percent is text") << QVariantMap{{u"Edit_Name"_s, u"100%"_s}} << QStringList{u"S4"_s};
    // "zsf" are the initials of S3's name; the search matches the pinyin initials as well as the
    // characters.
    QTest::newRow("pinyin initials") << QVariantMap{{u"Edit_Name"_s, u"zsf"_s}} << QStringList{u"S3"_s};
    // "WXM" matches S2's name only, and the sex filter also has to hold; S1's initials differ in
    // the middle letter.
    QTest::newRow("initials and sex")
        << QVariantMap{{u"Edit_Name"_s, u"WXM"_s}, {u"Combo_Sex"_s, u"女"_s}} << QStringList{u"S2"_s};
    QTest::newRow("nothing matches") << QVariantMap{{u"Edit_Name"_s, u"赵"_s}} << QStringList{};
}

void TestMemberTools::combinedSearch()
{
    QFETCH(QVariantMap, boxes);
    QFETCH(QStringList, found);
    addMember(u"S1"_s, u"王大明"_s, {{u"Sex"_s, u"男"_s}, {u"CardLevel"_s, u"金卡"_s}, {u"BeginDate"_s, QDate(2026, 1, 1)},
                                     {u"EndDate"_s, QDate(2027, 1, 1)}});
    addMember(u"S2"_s, u"王小梅"_s, {{u"Sex"_s, u"女"_s}, {u"CardLevel"_s, u"银卡"_s}, {u"BeginDate"_s, QDate(2026, 1, 31)},
                                     {u"EndDate"_s, QDate(2027, 2, 28)}});
    addMember(u"S3"_s, u"张三丰"_s, {{u"Sex"_s, u"男"_s}, {u"CardLevel"_s, u"金卡"_s}, {u"BeginDate"_s, QDate(2025, 6, 1)},
                                     {u"EndDate"_s, QDate(2027, 3, 1)}, {u"tel"_s, u"0571-88881234"_s}});
    addMember(u"S4"_s, u"满意100%会员"_s, {{u"Sex"_s, u"女"_s}, {u"BeginDate"_s, QDate(2026, 2, 1)},
                                            {u"EndDate"_s, QDate(2027, 3, 31)}});
    addMember(u"S5"_s, u"O'Neil"_s, {{u"Sex"_s, u"女"_s}, {u"BeginDate"_s, QDate(2025, 12, 31)}});
    TFrm_Card *list = openList();
    QVERIFY(list);
    TFrm_S_Card dlg;
    dlg.ListGrid = list->memberGrid();
    dlg.FormShow();
    // Each key is looked up first as a line edit, then as a combo box, then as a check box. Check
    // boxes stand for the date ranges: `CB1` feeds pickers 1 and 2 (issue date), any other check
    // box feeds pickers 3 and 4 (expiry date). A key that matches no widget fails the test.
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        const QString v = it.value().toString();
        if (auto *e = dlg.findChild<QLineEdit *>(it.key())) {
            e->setText(v);
        } else if (auto *c = dlg.findChild<QComboBox *>(it.key())) {
            // The combo text must be one of the listed entries; `findText` returns -1 otherwise
            // and the test fails with the text shown.
            const int i = c->findText(v);
            QVERIFY2(i >= 0, qPrintable(v));
            c->setCurrentIndex(i);
        } else if (auto *box = dlg.findChild<QCheckBox *>(it.key())) {
            box->setChecked(true);
            const bool issue = it.key() == u"CB1"_s;
            // The value is "from|to"; index 0 is the start date and index 1 the end date, both in
            // ISO form.
            const QStringList d = v.split(u'|');
            dlg.findChild<QDateEdit *>(issue ? u"DateTimePicker1"_s : u"DateTimePicker3"_s)
                ->setDate(QDate::fromString(d[0], Qt::ISODate));
            dlg.findChild<QDateEdit *>(issue ? u"DateTimePicker2"_s : u"DateTimePicker4"_s)
                ->setDate(QDate::fromString(d[1], Qt::ISODate));
        } else {
            QFAIL(qPrintable(it.key()));
        }
    }
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"Btn_Search"_s), Qt::LeftButton);
    // No prompt may appear on a valid search; if one does, its texts are shown in the failure.
    QVERIFY2(sp->messages.isEmpty(), qPrintable(sp->texts().join(u'\n')));
    // An accepted dialog means the search ran and the list was replaced.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    DataSet *cards = tdb.data()->Qry_Card;
    QCOMPARE(listedCodes(cards), found);
    // The main window's status line reports the number of rows now listed, e.g. "3" for the "only
    // sex" row.
    QCOMPARE(status->text(), u"当前共有 "_s + QString::number(found.size()) + u" 条记录"_s);
    // The grid has columns again after its query was replaced.
    QVERIFY(list->memberGrid()->columnCount() > 0);
    // F5 in the member list runs the search again.
    list->N5Click();
    // The repeated search must give the same rows, so the criteria are kept with the list rather
    // than used once.
    QCOMPARE(listedCodes(cards), found);
}

void TestMemberTools::emptySearchRefused()
{
    addMember(u"E1"_s, u"甲"_s);
    addMember(u"E2"_s, u"乙"_s);
    TFrm_Card *list = openList();
    TFrm_S_Card dlg;
    dlg.ListGrid = list->memberGrid();
    dlg.FormShow();
    // Blanks alone are nothing to search for either.
    dlg.findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"   "_s);
    // The query text is saved so the test can show the refused search left the list's statement as
    // it was.
    const QString before = tdb.data()->Qry_Card->sql();
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"Btn_Search"_s), Qt::LeftButton);
    QCOMPARE(sp->texts(), QStringList{u"没有查询项目!"_s});
    QCOMPARE(tdb.data()->Qry_Card->sql(), before);
    // Both members stay listed, as before the click.
    QCOMPARE(tdb.data()->Qry_Card->rowCount(), 2);
    // The dialog stays unaccepted, so a caller would not treat the search as done.
    QVERIFY(dlg.result() != int(QDialog::Accepted));
}

void TestMemberTools::searchOpensClosedList()
{
    addMember(u"C1"_s, u"张三丰"_s, {{u"Sex"_s, u"男"_s}});
    addMember(u"C2"_s, u"李四"_s, {{u"Sex"_s, u"女"_s}});
    // The member list is not open yet; the search command has to open it itself.
    QVERIFY(!FindChildForm<TFrm_Card>());
    const bool seen = withDialog<TFrm_S_Card>([] { Actions::trigger(Cmd::S_Card); }, [](TFrm_S_Card *d) {
        // Only the level list comes from the database; the level box starts empty.
        QCOMPARE(d->findChild<QComboBox *>(u"Combo_Type"_s)->currentText(), QString());
        // Index 1 of the sex combo is expected to be the sex entered for C2 only, so C2 alone is
        // listed.
        d->findChild<QComboBox *>(u"Combo_Sex"_s)->setCurrentIndex(1);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_Search"_s), Qt::LeftButton);
    });
    QVERIFY(seen);
    // The list form now exists, opened by the search command.
    QVERIFY(FindChildForm<TFrm_Card>());
    QCOMPARE(listedCodes(tdb.data()->Qry_Card), QStringList{u"C2"_s});
}

void TestMemberTools::quickSearchByInitials_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    // Each row searches the name field; the initials of Q1's name are "zsf".
    QTest::newRow("initials") << u"zsf"_s << QStringList{u"Q1"_s};
    QTest::newRow("initials upper case") << u"ZS"_s << QStringList{u"Q1"_s};
    // A part of the initials that is not at their start still matches, so the match is a substring
    // one.
    QTest::newRow("part of initials") << u"sf"_s << QStringList{u"Q1"_s};
    QTest::newRow("characters") << u"三"_s << QStringList{u"Q1"_s};
    // A Latin name has no initials to derive, yet the plain text still matches it.
    QTest::newRow("latin name still found") << u"anna"_s << QStringList{u"Q3"_s};
    // "lsm" are the initials of Q2's new name only; the old name's initials would not match.
    QTest::newRow("renamed member") << u"lsm"_s << QStringList{u"Q2"_s};
    // Blanks around the key are trimmed before matching.
    QTest::newRow("blanks around the key") << u" zsf "_s << QStringList{u"Q1"_s};
}

void TestMemberTools::quickSearchByInitials()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    addMember(u"Q1"_s, u"张三丰"_s);
    const qint64 q2 = addMember(u"Q2"_s, u"王五"_s);
    addMember(u"Q3"_s, u"Anna"_s);
    QString error;
    QVariantMap asRead;
    QVERIFY2(members::readMember(tdb.db(), q2, &asRead, &error), qPrintable(error));
    // The rename goes through `UpdateMember` with the record as read. The "renamed member" row
    // shows the initials are recomputed from the new name rather than kept from the insert.
    QVERIFY2(members::UpdateMember(tdb.db(), q2, asRead, {{u"MemName"_s, u"李思明"_s}}, &error), qPrintable(error));
    TFrm_Card *list = openList();
    auto *combo = list->findChild<QComboBox *>(u"Combo_Field"_s);
    // The quick search box searches the column chosen here, so the keyword is matched against
    // member names.
    combo->setCurrentIndex(combo->findText(u"会员姓名"_s));
    list->findChild<QLineEdit *>(u"Edit_key1"_s)->setText(keyword);
    // The OK button runs the quick search with the chosen field and keyword.
    QTest::mouseClick(list->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    QCOMPARE(listedCodes(tdb.data()->Qry_Card), found);
}

// ---------------------------------------------------------------- batch category change

void TestMemberTools::batchMembers_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("one") << QStringList{u"B2"_s};
    QTest::newRow("several") << QStringList{u"B1"_s, u"B3"_s, u"B4"_s};
}

void TestMemberTools::batchMembers()
{
    QFETCH(QStringList, selected);
    for (const QString &c : {u"B1"_s, u"B2"_s, u"B3"_s, u"B4"_s})
        addMember(c, u"会员"_s + c, {{u"Category"_s, u"01"_s}});
    TFrm_Card *list = openList();
    // A filter is in force; the change shows every member again.
    auto *combo = list->findChild<QComboBox *>(u"Combo_Field"_s);
    // A filter on card numbers starting with "B" is set, so after the change the test can show the
    // list went back to the plain unfiltered query.
    combo->setCurrentIndex(combo->findText(u"会员卡号"_s));
    list->findChild<QLineEdit *>(u"Edit_key1"_s)->setText(u"B"_s);
    list->Btn_OKClick();
    // Rows are selected in the list grid before the command runs, so the batch editor counts them.
    select(list->memberGrid(), selected, u"CardCode"_s);
    QString pickerTable, pickerCaption;
    int pickerTarget = -1;
    const bool seen = withDialog<TFrm_BatchEdit>([] { Actions::trigger(Cmd::BatchEdit); }, [&](TFrm_BatchEdit *d) {
        QCOMPARE(d->windowTitle(), u"批量修改会员类别"_s);
        // The label counts selected rows: 1 for the "one" row, 3 for "several".
        QCOMPARE(d->findChild<QLabel *>(u"lbl"_s)->text(),
                 u"当前选中的记录数为: "_s + QString::number(selected.size()));
        // A second timer is queued before the category button is clicked, so it runs inside the
        // tree picker's own modal loop. It records the table, caption and target the picker was
        // opened with, then picks category 0201 by double-clicking it.
        QTimer::singleShot(0, this, [&] {
            auto *tree = qobject_cast<TFrm_Tree *>(QApplication::activeModalWidget());
            if (!tree)
                return;
            pickerTable = tree->TableName;
            pickerCaption = tree->RootCaption;
            pickerTarget = tree->PickTarget;
            auto *view = tree->findChild<QTreeWidget *>(u"TreeView1"_s);
            view->setCurrentItem(FindCategoryItem(view, u"0201"_s));
            tree->TreeView1DblClick();
            if (tree->isVisible())
                tree->reject();
        });
        QTest::mouseClick(d->findChild<QToolButton *>(u"Edit_CategoryButton"_s), Qt::LeftButton);
        // The picked code is written into the category box.
        QCOMPARE(d->findChild<QLineEdit *>(u"Edit_Category"_s)->text(), u"0201"_s);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
        QCOMPARE(sp->texts(), QStringList{u"批量修改成功"_s});
        QCOMPARE(sp->last().caption, u"成功"_s);
        // The test checks that the dialog stays open after applying; `withDialog` then closes it.
        QVERIFY(d->isVisible()); // stays open after applying
    });
    QVERIFY(seen);
    QCOMPARE(pickerTable, u"Mem_Category"_s);
    QCOMPARE(pickerCaption, u"会员类别"_s);
    // The picker is expected to have been opened with the table, caption and target value shown
    // here.
    QCOMPARE(pickerTarget, 2);
    // Only the selected members end with category 0201; the rest keep 01, so the change reached
    // just the selected rows.
    for (const QString &c : {u"B1"_s, u"B2"_s, u"B3"_s, u"B4"_s})
        QCOMPARE(tdb.scalar(u"select Category from T_Card where CardCode = ?"_s, {c}).toString(),
                 selected.contains(c) ? u"0201"_s : u"01"_s);
    // All four members are listed again, and the statement has lost the card-number filter.
    QCOMPARE(tdb.data()->Qry_Card->rowCount(), 4);
    QCOMPARE(tdb.data()->Qry_Card->sql(), u"select * from T_Card order by UserID"_s);
}

void TestMemberTools::batchNothingListed()
{
    addMember(u"N1"_s, u"甲"_s, {{u"Category"_s, u"01"_s}});
    TFrm_Card *list = openList();
    auto *combo = list->findChild<QComboBox *>(u"Combo_Field"_s);
    combo->setCurrentIndex(combo->findText(u"会员卡号"_s));
    list->findChild<QLineEdit *>(u"Edit_key1"_s)->setText(u"nobody"_s);
    list->Btn_OKClick();
    // The filter lists no rows at all, so there is nothing to select.
    QCOMPARE(tdb.data()->Qry_Card->rowCount(), 0);
    TFrm_BatchEdit dlg;
    dlg.Source = list->memberGrid();
    dlg.FormShow();
    // With an empty list the editor counts zero selected records.
    QCOMPARE(dlg.findChild<QLabel *>(u"lbl"_s)->text(), u"当前选中的记录数为: 0"_s);
    dlg.findChild<QLineEdit *>(u"Edit_Category"_s)->setText(u"02"_s);
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    // The success message still appears, though no row is changed.
    QCOMPARE(sp->texts(), QStringList{u"批量修改成功"_s});
    // N1 was not listed, so it keeps its category.
    QCOMPARE(tdb.scalar(u"select Category from T_Card where CardCode = 'N1'"_s).toString(), u"01"_s);
}

void TestMemberTools::batchEmptyBoxRefused()
{
    addMember(u"R1"_s, u"甲"_s, {{u"Category"_s, u"01"_s}});
    TFrm_Card *list = openList();
    TFrm_BatchEdit dlg;
    dlg.Source = list->memberGrid();
    dlg.FormShow();
    // An empty category box is refused before anything is written.
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    QCOMPARE(sp->texts(), QStringList{u"类别名称不能为空!"_s});
    QCOMPARE(sp->last().caption, u"询问"_s);
    // A category name is not a code; nothing is written then either.
    sp->clear();
    dlg.findChild<QLineEdit *>(u"Edit_Category"_s)->setText(u"VIP会员"_s);
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    // The box must hold an existing category code; a name that matches no code is refused with the
    // text quoted back.
    QCOMPARE(sp->texts(), QStringList{u"没有编码为 VIP会员 的类别!"_s});
    // Neither refusal changed R1's category.
    QCOMPARE(tdb.scalar(u"select Category from T_Card where CardCode = 'R1'"_s).toString(), u"01"_s);
}

void TestMemberTools::batchGoods()
{
    // Goods rows are inserted directly with SQL, each in category 01, because the helpers only add
    // members.
    QVERIFY(tdb.exec(u"insert into T_Goods (GoodsCode, GoodsName, GoodsType) values ('G1', '洗发', '01'), "
                     u"('G2', '剪发', '01'), ('G3', '护理', '01')"_s));
    TFrm_Goods w;
    w.show();
    w.FormShow();
    // G1 and G3 are selected and G2 is left out, so the test can show only selected goods change.
    select(w.grid(), {u"G1"_s, u"G3"_s}, u"GoodsCode"_s);
    QString pickerTable;
    const bool seen = withDialog<TFrm_BatchEdit>([&] { w.N6Click(); }, [&](TFrm_BatchEdit *d) {
        QCOMPARE(d->windowTitle(), u"批量修改商品类别"_s);
        QCOMPARE(d->findChild<QLabel *>(u"lbl"_s)->text(), u"当前选中的记录数为: 2"_s);
        // As with members, a timer queued before the button click picks category 0301 in the tree
        // picker while it is modal.
        QTimer::singleShot(0, this, [&] {
            auto *tree = qobject_cast<TFrm_Tree *>(QApplication::activeModalWidget());
            if (!tree)
                return;
            pickerTable = tree->TableName;
            auto *view = tree->findChild<QTreeWidget *>(u"TreeView1"_s);
            view->setCurrentItem(FindCategoryItem(view, u"0301"_s));
            tree->TreeView1DblClick();
        });
        QTest::mouseClick(d->findChild<QToolButton *>(u"Edit_CategoryButton"_s), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_OK"_s), Qt::LeftButton);
    });
    QVERIFY(seen);
    // The table name is compared in lower case, so the check does not depend on how the picker
    // spells it.
    QCOMPARE(pickerTable.toLower(), u"goods_category"_s);
    QCOMPARE(sp->texts(), QStringList{u"批量修改成功"_s});
    // G1 and G3 now carry 0301, and G2 keeps 01.
    QCOMPARE(tdb.scalar(u"select count(*) from T_Goods where GoodsType = '0301'"_s).toInt(), 2);
    QCOMPARE(tdb.scalar(u"select GoodsType from T_Goods where GoodsCode = 'G2'"_s).toString(), u"01"_s);
    // The catalogue shows every item again.
    QCOMPARE(tdb.data()->Qry_Goods->rowCount(), 3);
}

// ---------------------------------------------------------------- reminders

void TestMemberTools::expiredList()
{
    // Dates are built from the real current date, because the window computes expiry against
    // today.
    const QDate today = QDate::currentDate();
    addMember(u"X1"_s, u"昨天到期"_s, {{u"EndDate"_s, today.addDays(-1)}});
    // A card that ends today is not yet expired and must not be listed.
    addMember(u"X2"_s, u"今天到期"_s, {{u"EndDate"_s, today}});
    // Members with no end date or with the zero day are left out of the list.
    addMember(u"X3"_s, u"没有到期日"_s);
    addMember(u"X4"_s, u"空日期"_s, {{u"EndDate"_s, fmt::dayZero()}});
    // An earlier year, a later month number than this month.
    addMember(u"X5"_s, u"去年到期"_s, {{u"EndDate"_s, QDate(today.year() - 1, 12, 31)}});
    // A card ending a year from now is not listed.
    addMember(u"X6"_s, u"明年到期"_s, {{u"EndDate"_s, today.addYears(1)}});
    TFrm_Awoke w;
    w.FormShow();
    QCOMPARE(w.windowTitle(), u"自动提醒"_s);
    // The window opens on its first tab, the expired cards.
    QCOMPARE(w.findChild<QTabWidget *>(u"PageControl1"_s)->currentIndex(), 0);
    // X1 (yesterday) and X5 (last year) are the only cards whose end date lies before today.
    QCOMPARE(listedCodes(w.Qry_Awoke), (QStringList{u"X1"_s, u"X5"_s}));
    QVERIFY(w.findChild<DataGrid *>(u"DBGridEh1"_s)->columnCount() > 0);
}

void TestMemberTools::birthdaysInMonth()
{
    addMember(u"M1"_s, u"三月"_s, {{u"Birthday"_s, QDate(1990, 3, 5)}});
    addMember(u"M2"_s, u"四月"_s, {{u"Birthday"_s, QDate(1985, 4, 1)}});
    addMember(u"M3"_s, u"三月底"_s, {{u"Birthday"_s, QDate(2001, 3, 31)}});
    addMember(u"M4"_s, u"没有生日"_s);
    addMember(u"M5"_s, u"空生日"_s, {{u"Birthday"_s, fmt::dayZero()}}); // day 0 is December 1899
    TFrm_Awoke w;
    w.FormShow();
    auto *tabs = w.findChild<QTabWidget *>(u"PageControl1"_s);
    auto *month = w.findChild<QDateEdit *>(u"DateTimePicker1"_s);
    // The month picker starts at today's date.
    QCOMPARE(month->date(), QDate::currentDate());
    month->setDate(QDate(2026, 3, 1));
    // Switching to the birthday-by-month tab reloads the list for the picked month.
    tabs->setCurrentIndex(1);
    // For March, M1 (5 March) and M3 (31 March) match whatever their year; M2 is in April.
    QCOMPARE(listedCodes(w.Qry_Awoke), (QStringList{u"M1"_s, u"M3"_s}));
    month->setDate(QDate(2026, 12, 1));
    // The refresh button reloads the list after the month was changed.
    QTest::mouseClick(w.findChild<QPushButton *>(u"Btn_Refresh"_s), Qt::LeftButton);
    // No member has a December birthday: M5's day-zero value falls in December but is not counted
    // as a birthday.
    QCOMPARE(listedCodes(w.Qry_Awoke), QStringList{});
}

void TestMemberTools::birthdaysAhead_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QStringList>("found");
    // 30 December plus 3 days is 2 January of the next year, D1's birthday, so the search crosses
    // the year end.
    QTest::newRow("3 days from 30 December") << QDate(2026, 12, 30) << u"3"_s << QStringList{u"D1"_s};
    // Plus 2 days is 1 January, matching D4 only; the search looks at that one day, not the whole
    // span.
    QTest::newRow("only that one day") << QDate(2026, 12, 30) << u"2"_s << QStringList{u"D4"_s};
    QTest::newRow("0 is today") << QDate(2026, 6, 15) << u"0"_s << QStringList{u"D2"_s};
    // " 1 " is trimmed to 1: 14 June plus 1 is 15 June, D2's birthday.
    QTest::newRow("blanks around") << QDate(2026, 6, 14) << u" 1 "_s << QStringList{u"D2"_s};
    // 2028 is a leap year, so 27 February plus 2 days is 29 February, matching D3, who was born on
    // a leap day.
    QTest::newRow("leap day") << QDate(2028, 2, 27) << u"2"_s << QStringList{u"D3"_s};
}

void TestMemberTools::birthdaysAhead()
{
    QFETCH(QDate, today);
    QFETCH(QString, days);
    QFETCH(QStringList, found);
    addMember(u"D1"_s, u"一月二日"_s, {{u"Birthday"_s, QDate(1990, 1, 2)}});
    addMember(u"D2"_s, u"六月十五"_s, {{u"Birthday"_s, QDate(1980, 6, 15)}});
    addMember(u"D3"_s, u"闰日"_s, {{u"Birthday"_s, QDate(2000, 2, 29)}});
    addMember(u"D4"_s, u"元旦"_s, {{u"Birthday"_s, QDate(1975, 1, 1)}});
    // The window asks the statement for today + n; "today" is the test's day here.
    const QDate target = members::BirthdayTarget(today, days.trimmed().toInt());
    TFrm_Awoke w;
    w.FormShow();
    int n = -1;
    // `ParseDaysAhead` must accept the same text, blanks included, and give the same number of
    // days as the trimmed conversion above.
    QVERIFY(members::ParseDaysAhead(days, &n));
    QCOMPARE(target, today.addDays(n));
    const members::Statement st = members::BirthdaysOn(tdb.db(), target);
    QVERIFY(w.Qry_Awoke->open(st.sql, st.args));
    QCOMPARE(listedCodes(w.Qry_Awoke), found);
}

void TestMemberTools::daysAheadMustBeWhole()
{
    const QDate today = QDate::currentDate();
    // The birthday is put on today's month and day in an earlier year, so the by-day tab with 0
    // days ahead lists T1.
    addMember(u"T1"_s, u"今天生日"_s, {{u"Birthday"_s, QDate(1990, today.month(), today.day())}});
    TFrm_Awoke w;
    w.FormShow();
    // BirthdayDays missing: the box shows 0 and the by-day tab lists today's birthdays.
    auto *day = w.findChild<QLineEdit *>(u"Edit_Day"_s);
    QCOMPARE(day->text(), u"0"_s);
    w.findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
    QCOMPARE(listedCodes(w.Qry_Awoke), QStringList{u"T1"_s});
    // Each case is refused with the same message: letters, a fraction, a negative number, an empty
    // box and a value above the allowed range of 0 to 366.
    for (const QString &bad : {u"abc"_s, u"1.5"_s, u"-2"_s, u""_s, u"9999"_s}) {
        sp->clear();
        day->setText(bad);
        QTest::mouseClick(w.findChild<QPushButton *>(u"Btn_Refresh"_s), Qt::LeftButton);
        QCOMPARE(sp->texts(), QStringList{u"提前天数必须是0到366之间的整数!"_s});
        QCOMPARE(listedCodes(w.Qry_Awoke), QStringList{u"T1"_s}); // the list stays as it was
    }
    day->setText(u"5"_s);
    // Closing the window saves the days-ahead value, even though it was never used for a refresh.
    w.reject();
    QCOMPARE(tdb.data()->Ini.readString(u"other"_s, u"BirthdayDays"_s), u"5"_s);
    TFrm_Awoke again;
    again.FormShow();
    // A newly opened window reads the saved value back into the box.
    QCOMPARE(again.findChild<QLineEdit *>(u"Edit_Day"_s)->text(), u"5"_s);
}

void TestMemberTools::startupBoxWrittenAtOnce()
{
    IniFile &ini = tdb.data()->Ini;
    TFrm_Awoke w;
    w.FormShow();
    auto *box = w.findChild<QCheckBox *>(u"CheckBox1"_s);
    // Clicking the box is expected to write the startup setting at once, before the window is
    // closed.
    QVERIFY(!box->isChecked()); // missing key: no
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(ini.readInteger(u"other"_s, u"awoke"_s, -1), 0);
    // Leaving with the exit button does not change the value that was already written.
    QTest::mouseClick(w.findChild<QPushButton *>(u"Btn_Exit"_s), Qt::LeftButton);
    QCOMPARE(ini.readInteger(u"other"_s, u"awoke"_s, -1), 0);
    TFrm_Awoke again;
    again.FormShow();
    auto *box2 = again.findChild<QCheckBox *>(u"CheckBox1"_s);
    // The reopened window shows the box checked for the stored value 0.
    QVERIFY(box2->isChecked());
    QTest::mouseClick(box2, Qt::LeftButton);
    // Clicking it again writes 1. The key is read with different capitals here than above, and the
    // test expects the same entry.
    QCOMPARE(ini.readInteger(u"Other"_s, u"Awoke"_s, -1), 1);
}

void TestMemberTools::reminderRights()
{
    Session &s = Session::instance();
    // Rights 56 and 58 are revoked while 57 is kept, so the test can tell the three buttons'
    // checks apart.
    s.setRight(56, false);
    s.setRight(58, false);
    TFrm_Awoke w;
    w.FormShow();
    // The print button is expected to be disabled once right 56 is revoked.
    QVERIFY(!w.findChild<QPushButton *>(u"Btn_Print"_s)->isEnabled());
    QVERIFY(w.findChild<QPushButton *>(u"BitBtn1"_s)->isEnabled()); // mobile: right 57
    QVERIFY(!w.findChild<QPushButton *>(u"BitBtn2"_s)->isEnabled()); // e-mail: right 58
}

// ---------------------------------------------------------------- contact export

void TestMemberTools::exportCurrentList_data()
{
    QTest::addColumn<bool>("email");
    QTest::newRow("e-mail") << true;
    QTest::newRow("mobile") << false;
}

void TestMemberTools::exportCurrentList()
{
    QFETCH(bool, email);
    // Each data row fills either the e-mail or the mobile column, so one test covers both export
    // kinds.
    const QString column = email ? u"email"_s : u"Mobile"_s;
    // The e-mail is stored with blanks around it, and the export is expected to write it trimmed.
    addMember(u"P1"_s, u"有"_s, {{column, email ? u" a@b.cn "_s : u"13900001111"_s}});
    addMember(u"P2"_s, u"没有"_s);
    // A value made only of blanks counts as no contact, and the row is skipped like P2's missing
    // one.
    addMember(u"P3"_s, u"空格"_s, {{column, u"   "_s}});
    addMember(u"P4"_s, u"不在列表"_s, {{column, u"x@y.cn"_s}});
    TFrm_Card *list = openList();
    auto *combo = list->findChild<QComboBox *>(u"Combo_Field"_s);
    combo->setCurrentIndex(combo->findText(u"会员卡号"_s));
    list->findChild<QLineEdit *>(u"Edit_key1"_s)->setText(u"P"_s);
    list->Btn_OKClick();
    // P4 is deleted from the database after the filtered list was loaded.
    QVERIFY(tdb.exec(u"delete from T_Card where CardCode = 'P4'"_s) || true);
    // The list holds P1–P3 only once P4 is out of it.
    list->N5Click();
    QString path;
    const bool seen = withDialog<TFrm_Email>(
        [email] { Actions::trigger(email ? Cmd::ExportEmail : Cmd::ExportMobile); }, [&](TFrm_Email *d) {
            QCOMPARE(d->windowTitle(), email ? u"导出Email"_s : u"导出手机号码"_s);
            auto *pages = d->findChild<QStackedWidget *>(u"PageControl1"_s);
            QCOMPARE(pages->currentWidget()->objectName(), email ? u"TabSheet1"_s : u"TabSheet2"_s);
            auto *name = d->findChild<QLineEdit *>(email ? u"Edit1"_s : u"Edit2"_s);
            // The proposed file name is today's date in ISO form.
            QCOMPARE(name->text(), QDate::currentDate().toString(u"yyyy-MM-dd"_s)); // default: the date
            // The first radio button, the current list, is expected to be the default choice.
            QVERIFY(d->findChild<QRadioButton *>(email ? u"RadioGroup1_1"_s : u"RadioGroup2_1"_s)->isChecked());
            auto *start = d->findChild<QPushButton *>(email ? u"Btn_start"_s : u"BitBtn1"_s);
            QTest::mouseClick(start, Qt::LeftButton);
            path = d->lastFile();
            // The title counts exported entries: only P1 has a usable contact, so it shows 1.
            QCOMPARE(d->windowTitle(), (email ? u"导出会员电子信箱( 1 )"_s : u"导出会员手机号码( 1 )"_s));
            // The progress bar is back at 0 once the export is finished.
            QCOMPARE(d->findChild<QProgressBar *>(email ? u"ProgressBar1"_s : u"ProgressBar2"_s)->value(), 0);
            // Same name again: asked first, and Enter keeps the older export; on Yes the
            // file is replaced, not appended to.
            QTest::mouseClick(start, Qt::LeftButton);
            // The scripted prompt has been giving the default answer so far; from now on it
            // answers Yes.
            sp->answer(QMessageBox::Yes);
            QTest::mouseClick(start, Qt::LeftButton);
            QVERIFY(d->isVisible());
        });
    QVERIFY(seen);
    // The second and third runs each asked because the file existed, with No as the default; the
    // first run did not ask.
    QCOMPARE(sp->messages.size(), 2);
    for (const Prompt::Message &m : std::as_const(sp->messages)) {
        QVERIFY(m.text.contains(u"已经存在"_s));
        QCOMPARE(m.defaultButton, QMessageBox::No);
    }
    QCOMPARE(path, AppPaths::home() + u"/Export/"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".txt"_s);
    // The file holds one line ending in CR LF: writing again after Yes replaced the content rather
    // than adding to it.
    QCOMPARE(readFile(path), email ? QByteArray("a@b.cn\r\n") : QByteArray("13900001111\r\n"));
    // The path appears twice, for the first and the third run; the declined second run opened
    // nothing.
    QCOMPARE(opened, (QStringList{path, path}));
}

void TestMemberTools::exportAllMembers()
{
    addMember(u"A1"_s, u"甲"_s, {{u"email"_s, u"jia@example.cn"_s}});
    addMember(u"A2"_s, u"乙"_s);
    // A non-ASCII address is expected in the file as UTF-8 bytes.
    addMember(u"A3"_s, u"丙"_s, {{u"email"_s, u"丙@例子.中国"_s}});
    TFrm_Email dlg;
    dlg.mode = TFrm_Email::Mode::Email;
    dlg.Source = nullptr; // "all members" needs no list
    dlg.FormShow();
    // Blanks around the typed name are trimmed, so the file is called "全部.txt".
    dlg.findChild<QLineEdit *>(u"Edit1"_s)->setText(u" 全部 "_s);
    // The second radio button exports all members from the database instead of a list.
    dlg.findChild<QRadioButton *>(u"RadioGroup1_2"_s)->setChecked(true);
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"Btn_start"_s), Qt::LeftButton);
    // The title shows 3, the number of members read, although A2 has no address and the file holds
    // two lines.
    QCOMPARE(dlg.windowTitle(), u"导出客户电子信箱( 3 )"_s); // counts rows
    QCOMPARE(dlg.lastFile(), AppPaths::home() + u"/Export/全部.txt"_s);
    QCOMPARE(readFile(dlg.lastFile()), u"jia@example.cn\r\n丙@例子.中国\r\n"_s.toUtf8());
}

// The e-mail and the mobile list of one day each keep their file: the second is
// proposed under a free name, and a name that is taken asks before it is replaced
// (No being the answer Enter gives), then the new list replaces the old one whole.
void TestMemberTools::exportNeverReplacesUnasked()
{
    addMember(u"E1"_s, u"甲"_s, {{u"email"_s, u"jia@example.cn"_s}, {u"Mobile"_s, u"13900001111"_s}});
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString taken = AppPaths::home() + u"/Export/"_s + today + u".txt"_s;
    // Runs one "all members" export of the given kind and returns the name the dialog proposed. An
    // empty `name` keeps the proposal; any other name replaces it.
    auto exportAll = [this](TFrm_Email::Mode mode, const QString &name) {
        TFrm_Email dlg;
        dlg.mode = mode;
        dlg.FormShow();
        const bool email = mode == TFrm_Email::Mode::Email;
        auto *box = dlg.findChild<QLineEdit *>(email ? u"Edit1"_s : u"Edit2"_s);
        const QString proposed = box->text();
        if (!name.isEmpty())
            box->setText(name);
        dlg.findChild<QRadioButton *>(email ? u"RadioGroup1_2"_s : u"RadioGroup2_2"_s)->setChecked(true);
        QTest::mouseClick(dlg.findChild<QPushButton *>(email ? u"Btn_start"_s : u"BitBtn1"_s), Qt::LeftButton);
        return proposed;
    };
    QCOMPARE(exportAll(TFrm_Email::Mode::Email, {}), today);
    QCOMPARE(readFile(taken), QByteArray("jia@example.cn\r\n"));
    // With today's file already taken by the e-mail export, the mobile export is offered the first
    // free name, today's date followed by "(2)".
    QCOMPARE(exportAll(TFrm_Email::Mode::Mobile, {}), today + u"(2)"_s);
    QCOMPARE(readFile(AppPaths::home() + u"/Export/"_s + today + u"(2).txt"_s), QByteArray("13900001111\r\n"));
    // Neither of the first two exports asked anything, because both names were free.
    QVERIFY(sp->messages.isEmpty());

    // Typing the taken name asks once, with No as the default. The message shows the path with the
    // platform's separators, and the scripted default leaves the e-mail file as it was.
    exportAll(TFrm_Email::Mode::Mobile, today);
    QCOMPARE(sp->messages.size(), 1);
    QCOMPARE(sp->last().defaultButton, QMessageBox::No);
    QVERIFY(sp->last().text.contains(QDir::toNativeSeparators(taken)));
    QCOMPARE(readFile(taken), QByteArray("jia@example.cn\r\n"));
    sp->answer(QMessageBox::Yes);
    exportAll(TFrm_Email::Mode::Mobile, today);
    // After Yes, the mobile numbers replace the e-mail list in the file whole.
    QCOMPARE(readFile(taken), QByteArray("13900001111\r\n"));
    // Three files were opened: the first two exports and the replacing one; the declined run
    // opened none.
    QCOMPARE(opened.size(), 3);
}

void TestMemberTools::exportNameChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A name made only of blanks counts as empty.
    QTest::newRow("empty") << u"   "_s << u"文件名不能为空!"_s;
    // A slash is among the refused characters, so a name cannot reach a folder above Export.
    QTest::newRow("out of the folder") << u"../x"_s << u"文件名不能包含下列字符: \\ / : * ? \" < > |"_s;
    QTest::newRow("dot dot") << u".."_s << u"文件名不能是 . 或 .."_s;
}

void TestMemberTools::exportNameChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    addMember(u"F1"_s, u"甲"_s, {{u"Mobile"_s, u"139"_s}});
    openList();
    TFrm_Email dlg;
    dlg.mode = TFrm_Email::Mode::Mobile;
    // The export reads the open member list's query, filled by `openList` above.
    dlg.Source = tdb.data()->Qry_Card;
    dlg.FormShow();
    dlg.findChild<QLineEdit *>(u"Edit2"_s)->setText(name);
    QTest::mouseClick(dlg.findChild<QPushButton *>(u"BitBtn1"_s), Qt::LeftButton);
    QCOMPARE(sp->texts(), QStringList{message});
    QCOMPARE(sp->last().caption, u"警告"_s);
    // A refused name leaves no file recorded and nothing opened.
    QVERIFY(dlg.lastFile().isEmpty());
    QVERIFY(opened.isEmpty());
    // No file was written next to the Export folder either.
    QVERIFY(!QFileInfo::exists(AppPaths::home() + u"/x.txt"_s));
}

void TestMemberTools::exportFromReminder()
{
    const QDate today = QDate::currentDate();
    addMember(u"R1"_s, u"今天生日"_s, {{u"Birthday"_s, QDate(1990, today.month(), today.day())}, {u"Mobile"_s, u"111"_s}});
    // R2's birthday is 40 days from today, outside the by-day tab's default of 0 days ahead.
    addMember(u"R2"_s, u"别的日子"_s, {{u"Birthday"_s, today.addDays(40).addYears(-30)}, {u"Mobile"_s, u"222"_s}});
    TFrm_Awoke w;
    w.FormShow();
    // The by-day tab with the default of 0 days lists only today's birthdays.
    w.findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
    QCOMPARE(listedCodes(w.Qry_Awoke), QStringList{u"R1"_s});
    // The reminder window's mobile button opens the export for the rows it lists. The dialog is
    // filled and started while it is modal, and the check afterwards shows only R1's number was
    // written.
    const bool seen = withDialog<TFrm_Email>([&] { QTest::mouseClick(w.findChild<QPushButton *>(u"BitBtn1"_s), Qt::LeftButton); },
                                             [](TFrm_Email *d) {
                                                 QCOMPARE(d->windowTitle(), u"导出手机号码"_s);
                                                 d->findChild<QLineEdit *>(u"Edit2"_s)->setText(u"生日"_s);
                                                 QTest::mouseClick(d->findChild<QPushButton *>(u"BitBtn1"_s), Qt::LeftButton);
                                             });
    QVERIFY(seen);
    QCOMPARE(readFile(AppPaths::home() + u"/Export/生日.txt"_s), QByteArray("111\r\n"));
}

QTEST_MAIN(TestMemberTools)
#include "tst_membertools.moc"
