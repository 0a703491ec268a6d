/*
 * The goods catalogue window shows the data module's shared goods query in a read-only,
 * multi-select grid. A category tree on the left filters that query by code prefix, and a key box
 * with a field combo searches one column of it. The add, edit, delete, cancel, print and export
 * commands are the main window's shared actions, bound here to the toolbar buttons and the grid's
 * context menu. Every reload goes through OpenSQL and then rebuilds the grid columns, and the
 * status label re-counts the rows. The first show loads everything once, and every close runs the
 * goods cancel step before the dialog ends.
 */
#include "U_Goods.h"
#include "ui_U_Goods.h"

#include "GoodsActions.h"
#include "ops/GoodsRules.h"
#include "app/Actions.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/ReportSource.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "app/WaitCursor.h"
#include "grid/CategoryTree.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "grid/U_BatchEdit.h"
#include "grid/U_tree.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "grid/U_FieldShow.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {
// The live catalogue window, or null. The constructor sets it, and the destructor clears it only
// while it still points at that window, so destroying an older window never clears a newer one's
// entry.
TFrm_Goods *g_open = nullptr;

// The full listing sorted by code, used by FormShow and the F5 refresh; the tree filter and the
// key search sort by GoodsID instead.
const QString kAllGoods = u"select * from T_Goods order by GoodsCode"_s;

// A LIKE pattern that matches the text literally: % _ and \ are data, not wildcards.
QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Each backslash, percent or underscore gets a backslash before it, matching the escape '\\'
    // clause of the statements that use it; for example 5%_a becomes 5\%\_a.
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}
} // namespace

// Wires the toolbar, grid, tree and menus, and registers this window as the open instance.
TFrm_Goods::TFrm_Goods(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_Goods>())
{
    ui->setupUi(this);
    g_open = this;
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The tree keeps its width when the window is resized and the grid takes the extra space; 220
    // and 680 pixels are only the starting widths.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({220, 680});
    // Deep category names scroll sideways instead of being cut off.
    ui->TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->TreeView1->header()->setStretchLastSection(false);

    // The single status label stretches across the whole status bar.
    m_status = new QLabel(ui->StatusBar1);
    m_status->setObjectName(u"StatusBar1_Panel0"_s);
    ui->StatusBar1->addWidget(m_status, 1);

    // The record commands are the main window's actions, shared with its menus.
    const struct { QToolButton *button; CommandName action; } bound[] = {
        {ui->TB_Add, Cmd::AddGoods},       {ui->TB_Edit, Cmd::EditGoods}, {ui->TB_Del, Cmd::DelGoods},
        {ui->TB_Cancel, Cmd::CancelGoods}, {ui->TB_Print, Cmd::Q_goods},  {ui->ToolButton1, Cmd::Exp_goods},
    };
    // A command the main window does not provide leaves its button disabled rather than unbound.
    for (const auto &b : bound) {
        if (QAction *a = Actions::find(b.action))
            b.button->setDefaultAction(a);
        else
            b.button->setEnabled(false);
    }
    // Styles every toolbar button the same way, the exit button included.
    for (QToolButton *b : ui->ToolBar1->findChildren<QToolButton *>()) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setMinimumWidth(67);
        b->setAutoRaise(true);
    }
    // Exit rejects the dialog, which passes through done() and so runs the cancel step.
    connect(ui->TB_Exit, &QToolButton::clicked, this, &QDialog::reject);

    DataGrid *grid = ui->DBGridEh1;
    // The grid shows the shared query itself, so any other code that reopens Qry_Goods changes
    // what this window shows.
    grid->setDataSet(Frm_Data()->Qry_Goods);
    // The count follows rows added or removed by the editor (which reads the list
    // again after a save) and by deletion.
    const auto showCount = [this] {
        // The count keeps the wording the last status used: the longer form set after a full
        // listing, or the shorter form set after a filter or search. A row change then does not
        // switch between the two.
        const QString prefix = m_status->text().startsWith(u"当前"_s) ? u"当前共有 "_s : u" 共有 "_s;
        setStatus(prefix + QString::number(Frm_Data()->Qry_Goods->rowCount()) + u" 条记录"_s);
    };
    connect(Frm_Data()->Qry_Goods, &DataSet::afterOpen, this, showCount);
    for (auto signal : {&DataSet::rowInserted, &DataSet::rowRemoved})
        connect(Frm_Data()->Qry_Goods, signal, this, showCount);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    // A double-click runs the shared edit command rather than a local method, so that command's
    // right applies.
    connect(grid, &DataGrid::rowDoubleClicked, this, [] { Actions::trigger(Cmd::EditGoods); });
    // A title click only changes the grid's sort markers; ApplyGridSort then sorts the shared
    // query by them.
    connect(grid, &DataGrid::sortMarkingChanged, this, [this] { ApplyGridSort(ui->DBGridEh1, Frm_Data()->Qry_Goods); });

    connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_Goods::Btn_OKClick);

    buildMenus();

    // Enter moves to the next control everywhere (and searches in the key box);
    // Delete in the grid deletes.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TFrm_Goods::~TFrm_Goods()
{
    if (g_open == this)
        g_open = nullptr;
}

TFrm_Goods *TFrm_Goods::openInstance() { return g_open; }

DataGrid *TFrm_Goods::grid() const { return ui->DBGridEh1; }

QString TFrm_Goods::statusText() const { return m_status->text(); }

void TFrm_Goods::setStatus(const QString &text) { m_status->setText(text); }

void TFrm_Goods::buildMenus()
{
    // The tree's menu offers a tree refresh and the category editor.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N1 = PopupMenu1->addAction(u"刷新"_s, this, &TFrm_Goods::N1Click);
    N1->setObjectName(u"N1"_s);
    N2 = PopupMenu1->addAction(u"商品分组管理"_s, this, &TFrm_Goods::N2Click);
    N2->setObjectName(u"N2"_s);
    connect(ui->TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(ui->TreeView1->viewport()->mapToGlobal(p)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    const struct { CommandName action; const char16_t *entry; const char16_t *caption; } shared[] = {
        {Cmd::Addgoods_Add, u"N3", u"添加商品"},
        {Cmd::Addgoods_Edit, u"N13", u"编辑商品"},
        {Cmd::Addgoods_del, u"N14", u"删除商品"},
    };
    // Commands the main window lacks are skipped. Adding a command to this window keeps its
    // shortcut active while this window has focus.
    for (const auto &s : shared) {
        // The entry runs the main window's command, so its right applies here too; the
        // command itself carries the shortcut in this window.
        if (QAction *a = Actions::find(s.action)) {
            Actions::addLinkedEntry(PopupMenu2, QString::fromUtf16(s.entry), a, QString::fromUtf16(s.caption));
            addAction(a);
        }
    }
    PopupMenu2->addSeparator();
    N4 = PopupMenu2->addAction(u"刷新"_s, this, &TFrm_Goods::N4Click);
    N4->setObjectName(u"N4"_s);
    // F5 reloads the full list. The action is also added to the window so the shortcut works
    // without the menu being open.
    N4->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(N4);
    N6 = PopupMenu2->addAction(u"批量修改商品分类"_s, this, &TFrm_Goods::N6Click);
    N6->setObjectName(u"N6"_s);
    PopupMenu2->addSeparator();
    N8_goods = PopupMenu2->addAction(u"设置字段显示"_s, this, &TFrm_Goods::N8_goodsClick);
    N8_goods->setObjectName(u"N8_goods"_s);
    N9 = PopupMenu2->addAction(u"保存表格设置"_s, this, &TFrm_Goods::N9Click);
    N9->setObjectName(u"N9"_s);
    N11 = PopupMenu2->addMenu(u"导出数据"_s);
    N11->setObjectName(u"N11"_s);
    N11->menuAction()->setObjectName(u"N11_action"_s);
    Excel1 = N11->addAction(u"导出成Excel文件"_s, this, &TFrm_Goods::Excel1Click);
    Excel1->setObjectName(u"Excel1"_s);
    Excel2 = N11->addAction(u"另存为Excel文件"_s, this, &TFrm_Goods::Excel2Click);
    Excel2->setObjectName(u"Excel2"_s);

    setContextMenuPolicy(Qt::CustomContextMenu);
    // Returns a handler that maps the click point from w's coordinates to global ones, so the same
    // menu opens under the cursor from the window or from the grid's viewport.
    auto popup = [this](QWidget *w) {
        return [this, w](const QPoint &p) { PopupMenu2->popup(w->mapToGlobal(p)); };
    };
    connect(this, &QWidget::customContextMenuRequested, this, popup(this));
    QTableView *view = ui->DBGridEh1->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, popup(view->viewport()));
}

void TFrm_Goods::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only, so showing the window again keeps the current filter.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Goods::rebuildColumns()
{
    // Rebuilds the grid columns from the layout stored under the goods key, applied to the query's
    // current fields.
    BuildGridColumns(ui->DBGridEh1, Frm_Data()->Qry_Goods, u"goods"_s);
}

void TFrm_Goods::FormShow()
{
    m_shown = true;
    TFrm_Data *dm = Frm_Data();
    setWindowTitle(u"商品资料管理"_s);
    // The key box starts empty, so a first search lists every item.
    ui->Edit_key->clear();
    ui->Edit_key->setFocus();

    ui->Combo_Field->clear();
    QSqlQuery q;
    // The combo lists the display names of the searchable fields in ShowID order. The second entry
    // is preselected when there are at least two; otherwise the first stays current, or the combo
    // stays empty.
    if (dm->ADOConnection1.query(q, u"select name from T_FieldShow where tablename = ? order by ShowID"_s,
                                 SqlArgs{u"goods"_s}))
        while (q.next())
            ui->Combo_Field->addItem(q.value(0).toString());
    if (ui->Combo_Field->count() > 1)
        ui->Combo_Field->setCurrentIndex(1);

    // Columns are rebuilt only when the query opened; the status count is set either way.
    if (dm->OpenSQL(dm->Qry_Goods, kAllGoods))
        BuildGridColumns(ui->DBGridEh1, dm->Qry_Goods, u"Goods"_s);
    LoadCategoryTree(ui->TreeView1, u"goods_Category"_s, u"商品分类"_s);
    setStatus(u"当前共有 "_s + QString::number(dm->Qry_Goods->rowCount()) + u" 条记录"_s);

    // Save, cancel and ToolButton2 are not used in this window.
    ui->TB_Save->hide();
    ui->TB_Cancel->hide();
    ui->ToolButton2->hide();
    applyWindowRights();
}

// Enables this window's own entries by the session's rights; the shared command entries carry
// their own rights. Export needs the submenu and both of its entries disabled together.
void TFrm_Goods::applyWindowRights()
{
    const Session &s = Session::instance();
    ui->Btn_OK->setEnabled(s.right(Right::QueryGoods));
    N6->setEnabled(s.right(Right::BatchEditGoods));
    N11->menuAction()->setEnabled(s.right(Right::ExportGoods));
    N11->setEnabled(s.right(Right::ExportGoods));
    Excel1->setEnabled(s.right(Right::ExportGoods));
    Excel2->setEnabled(s.right(Right::ExportGoods));
    N8_goods->setEnabled(s.right(Right::GoodsFields));
    N2->setEnabled(s.right(Right::GoodsCategories));
}

void TFrm_Goods::TreeView1DblClick()
{
    QTreeWidget *tree = ui->TreeView1;
    // Does nothing when the tree is not loaded yet or no node is current.
    if (tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    TFrm_Data *dm = Frm_Data();
    WaitCursor wait;
    // The root's code is empty, so it lists every item. A code such as 0102 becomes the pattern
    // 0102%, which matches 0102 and 010205 but not 0103.
    const QString code = CategoryCode(item);
    // A category lists its own goods and those of every category below it.
    const bool ok = code.isEmpty()
        ? dm->OpenSQL(dm->Qry_Goods, u"select * from T_Goods order by GoodsID"_s)
        : dm->OpenSQL(dm->Qry_Goods, u"select * from T_Goods where GoodsType like ? escape '\\' order by GoodsID"_s,
                      SqlArgs{QString(likeLiteral(code) + u'%')});
    if (ok)
        rebuildColumns();
    // The shorter status form marks a filtered list, and showCount keeps it.
    setStatus(u" 共有 "_s + QString::number(dm->Qry_Goods->rowCount()) + u" 条记录"_s);
}

void TFrm_Goods::Btn_OKClick()
{
    if (!permission::check(this, Right::QueryGoods))
        return;
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    WaitCursor wait;
    // Disabled during the search, so an Enter in the key box, which checks isEnabled, cannot start
    // a second one; the button is re-enabled afterwards by the right.
    ui->Btn_OK->setEnabled(false);
    const QString key = ui->Edit_key->text().trimmed();
    bool ok = false;
    if (key.isEmpty()) {
        // An empty key lists every row, also those whose column is empty (NULL).
        ok = dm->OpenSQL(dm->Qry_Goods, u"select * from T_Goods order by GoodsID"_s);
    } else {
        QString error;
        bool found = false;
        // Finds the table column behind the chosen display name; found stays false when no row
        // matches.
        const QVariant field = db.scalar(u"select Field from T_FieldShow where tablename = ? and name = ? order by ID"_s,
                                         SqlArgs{u"goods"_s, ui->Combo_Field->currentText()}, &found, &error);
        const QString column = field.toString().trimmed();
        // The column name goes into the statement as an identifier: only a column of
        // the goods table is accepted.
        QStringList columns;
        // The 1 = 0 probe returns no rows but still reports every column name of the table.
        QSqlQuery probe;
        if (db.query(probe, u"select * from T_Goods where 1 = 0"_s))
            for (int i = 0; i < probe.record().count(); ++i)
                columns << probe.record().fieldName(i);
        // Reports the lookup's own error when there is one, otherwise the invalid column. The
        // query keeps its old rows, ok stays false so the columns are not rebuilt, and the status
        // still re-counts.
        if (!found || !columns.contains(column, Qt::CaseInsensitive)) {
            Prompt::databaseError(this, error.isEmpty() ? QString(u"无效的查询字段: "_s + column) : error);
        } else {
            // The column is compared as text, case-insensitively, through the database's helpers.
            // The key is wrapped for a substring match, so a_1 becomes %a\_1%.
            ok = dm->OpenSQL(dm->Qry_Goods,
                             u"select * from T_Goods where "_s + db.likeCI(db.asText(column), u"?"_s)
                                 + u" order by GoodsID"_s,
                             SqlArgs{QString(u'%' + likeLiteral(key) + u'%')});
        }
    }
    if (ok)
        rebuildColumns();
    setStatus(u" 共有 "_s + QString::number(dm->Qry_Goods->rowCount()) + u" 条记录"_s);
    ui->Btn_OK->setEnabled(Session::instance().right(Right::QueryGoods));
}

// Reloads only the category tree; the goods list is left as it is.
void TFrm_Goods::N1Click() { LoadCategoryTree(ui->TreeView1, u"goods_Category"_s, u"商品分类"_s); }

void TFrm_Goods::N2Click()
{
    // Opens the category editor. This call does not reload the tree here; the tree menu's refresh
    // does.
    if (permission::check(this, Right::GoodsCategories))
        TFrm_Tree::open(this, u"Goods_Category"_s, u"商品分类"_s);
}

// Reloads the full list by code and restores the longer status wording.
void TFrm_Goods::N4Click()
{
    TFrm_Data *dm = Frm_Data();
    if (dm->OpenSQL(dm->Qry_Goods, kAllGoods))
        rebuildColumns();
    setStatus(u"当前共有 "_s + QString::number(dm->Qry_Goods->rowCount()) + u" 条记录"_s);
}

void TFrm_Goods::N6Click()
{
    if (!permission::check(this, Right::BatchEditGoods))
        return;
    // Runs the batch category edit on the grid's rows. The callback re-runs FormShow, reloading
    // the full list, the field combo, the tree and the rights.
    TFrm_BatchEdit::open(this, TFrm_BatchEdit::Mode::Goods, ui->DBGridEh1, [this] { FormShow(); });
}

void TFrm_Goods::N8_goodsClick()
{
    if (!permission::check(this, Right::GoodsFields))
        return;
    // Runs the field-display editor modally, then rebuilds the columns whatever the dialog
    // returned.
    TFrm_FieldShow dlg(this);
    dlg.ConfigTableName = u"goods"_s;
    dlg.exec();
    rebuildColumns();
}

// Stores the grid's current column layout under the goods key.
void TFrm_Goods::N9Click() { SaveGridLayout(ui->DBGridEh1, u"goods"_s, 1); }

void TFrm_Goods::Excel1Click()
{
    if (permission::check(this, Right::ExportGoods))
        ExportGridToExcel(Frm_Data()->Qry_Goods, ui->DBGridEh1, this);
}

void TFrm_Goods::Excel2Click()
{
    if (!permission::check(this, Right::ExportGoods))
        return;
    DataSet *g = Frm_Data()->Qry_Goods;
    // With no rows it only tells the operator, and no file is asked for.
    if (g->isEmpty()) {
        Prompt::plain(this, u"当前没有记录"_s);
        return;
    }
    const QString fileName = ChooseExportFile(this, u"另存为Excel文件"_s);
    // An empty name from the file chooser means the chooser was cancelled, and nothing is written.
    if (fileName.isEmpty())
        return;
    QString error;
    // The writer fills error when it fails, and that text is shown as is.
    if (!WriteGridWorkbook(g, ui->DBGridEh1, fileName, &error, this)) {
        Prompt::error(this, u"错误"_s, error);
        return;
    }
    Prompt::information(this, u"提示"_s, u"文件"_s + fileName + u"已保存。"_s);
}

void TFrm_Goods::DelGoodsExecute()
{
    DataSet *g = Frm_Data()->Qry_Goods;
    if (g->isEmpty()) {
        Prompt::plain(this, u"没有删除的记录！"_s);
        return;
    }
    // selectedRows falls back to the current row when nothing is selected, so a single row still
    // reaches the one-item question.
    const QList<int> rows = ui->DBGridEh1->selectedRows();
    // Only two or more selected rows use the batch question and the selected rows' IDs; otherwise
    // the current row's name and ID are used.
    const bool batch = rows.size() >= 2;
    const QString question = batch ? u"确定要删除这批商品记录吗！\n选中的 %1 条商品资料将被删除，不能恢复。"_s.arg(rows.size())
                                   : u"确定要删除这条商品记录吗！\n商品“%1”的资料将被删除，不能恢复。"_s.arg(
                                         g->text(u"GoodsName"_s).trimmed());
    if (Prompt::yesNoDefaultNo(this, u"警告"_s, question, Prompt::Icon::Information)) {
        QList<QVariant> ids;
        if (batch) {
            for (int row : rows)
                ids << g->value(row, u"GoodsID"_s);
        } else {
            ids << g->value(u"GoodsID"_s);
        }
        // deleteGoods returns the IDs of the rows that could not be deleted.
        const QList<QVariant> failed = goods::deleteGoods(Frm_Data()->ADOConnection1, ids);
        const QString failure = batch ? u"批量删除商品记录失败,请与软件开发商联系!"_s
                                      : u"删除商品记录失败,请与软件开发商联系!"_s;
        // One box per row that stayed, as each row is deleted on its own.
        for (qsizetype i = 0; i < failed.size(); ++i)
            Prompt::show(this, Session::instance().ProgramTitle, failure, Prompt::Icon::Question);
    }
    // The full list is reloaded whatever the answer was, even after No.
    N4Click();
}

void TFrm_Goods::Q_goodsExecute()
{
    TFrm_Data *dm = Frm_Data();
    // A report missing from the data module ends the command silently.
    Report *report = dm->report(u"frx_goods"_s);
    if (!report)
        return;
    // The report lists what the catalogue shows: the shared goods query as data set "m".
    DataSetReportSource source(dm->Qry_Goods);
    // The source is a local, so it is unbound after the preview returns and the report never keeps
    // a pointer to it.
    report->bind(u"m"_s, &source);
    ReportPreview::showReport(this, *report);
    report->bind(u"m"_s, nullptr);
}

// Every way of closing (OK, reject, the Exit button, Escape) passes through done, so the goods
// cancel step always runs first.
void TFrm_Goods::done(int r)
{
    goods::CancelGoodsExecute();
    QDialog::done(r);
}

// Installed on every child widget. Enter in the key box searches first, when searching is allowed,
// and then focus moves on. Swallowing Enter keeps the dialog's default button from firing. Delete
// in the grid's view or its viewport runs the shared delete command.
bool TFrm_Goods::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key box searches on Enter, as far as the operator may search at all.
            if (watched == ui->Edit_key && ui->Btn_OK->isEnabled())
                Btn_OKClick();
            focusNextChild();
            return true;
        }
        if (key == Qt::Key_Delete && (watched == ui->DBGridEh1->view() || watched == ui->DBGridEh1->view()->viewport())) {
            Actions::trigger(Cmd::DelGoods);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
