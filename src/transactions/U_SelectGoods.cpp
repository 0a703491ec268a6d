/*
 * Picks goods for a bill from the shared Qry_SelectGoods query. The list first opens with every
 * T_Goods row ordered by GoodsID. The three search boxes narrow it, joined with AND, and so does a
 * double-clicked category node. openList remembers the last statement and its arguments so the
 * refresh button can re-run them. Each pick appends a line to the Target's line set from the
 * current goods row, the bill code, the card code and the discount, and then removes that goods
 * row from the open list. Closing the dialog in any way saves the grid layout and closes the
 * query.
 */
#include "U_SelectGoods.h"
#include "ui_U_SelectGoods.h"

#include "app/Actions.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "grid/CategoryTree.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"
#include "grid/U_tree.h"
#include "ops/MemberRules.h"

#include <QApplication>
#include <QMenu>
#include <QStatusBar>

using namespace Qt::StringLiterals;

TFrm_SelectGoods::TFrm_SelectGoods(const Target &target, QWidget *parent)
    : QDialog(parent), m_target(target), ui(std::make_unique<Ui::TFrm_SelectGoods>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Gives the extra width to the grid pane when the dialog is resized, while the category tree
    // starts at 170.
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({170, 560});
    ui->DBGridEh1->setDataSet(Frm_Data()->Qry_SelectGoods);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    QAction *n1 = PopupMenu1->addAction(u"刷新"_s);
    n1->setObjectName(u"N1"_s);
    QAction *n2 = PopupMenu1->addAction(u"商品分类管理"_s);
    n2->setObjectName(u"N2"_s);
    connect(n1, &QAction::triggered, this, &TFrm_SelectGoods::N1Click);
    connect(n2, &QAction::triggered, this, &TFrm_SelectGoods::N2Click);
    // The entry is only disabled here. N2Click checks the right again before it opens the editor.
    n2->setEnabled(permission::granted(Right::GoodsCategories));
    connect(ui->TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(ui->TreeView1->viewport()->mapToGlobal(p)); });

    // textEdited fires only for user typing, so the clear() calls in FormShow do not re-run the
    // query.
    for (QLineEdit *e : {ui->Edit_Code, ui->Edit_Name, ui->Edit_Bar})
        connect(e, &QLineEdit::textEdited, this, &TFrm_SelectGoods::BuildGoodsFilter);
    connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    connect(ui->DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] { Btn_OKClick(); });
    connect(ui->Btn_new, &QToolButton::clicked, this, &TFrm_SelectGoods::Btn_newClick);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_SelectGoods::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Btn_add, &QPushButton::clicked, this, [] { Actions::trigger(Cmd::Select_addgoods); });
    // The enabled state is read once, when the dialog is built.
    ui->Btn_add->setEnabled(Actions::isEnabled(Cmd::Select_addgoods));
}

TFrm_SelectGoods::~TFrm_SelectGoods() = default;

void TFrm_SelectGoods::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The first showing alone resets the boxes and list, so showing the dialog again keeps the
    // current search.
    if (!m_shown)
        FormShow();
}

void TFrm_SelectGoods::openList(const QString &sql, const QVariantList &args)
{
    m_sql = sql;
    m_args = args;
    DataSet *goods = Frm_Data()->Qry_SelectGoods;
    // Rows taken off the list by earlier picks come back with every new search.
    Frm_Data()->OpenSQL(goods, sql, args);
    // Columns are rebuilt after every open, because each open replaces the query's result.
    BuildGridColumns(ui->DBGridEh1, goods, u"SelectGoods"_s);
}

void TFrm_SelectGoods::FormShow()
{
    m_shown = true;
    setWindowTitle(u"选择商品"_s);
    ui->Edit_Code->clear();
    ui->Edit_Name->clear();
    ui->Edit_Bar->clear();
    openList(u"select * from T_Goods order by GoodsID"_s);
    LoadCategoryTree(ui->TreeView1, u"goods_Category"_s, u"商品分类"_s);
}

void TFrm_SelectGoods::BuildGoodsFilter()
{
    // The boxes are matched anywhere in their column; %, _ and \ typed are plain characters.
    QStringList conditions;
    QVariantList args;
    const struct { QLineEdit *box; const char16_t *column; } filters[] = {
        {ui->Edit_Code, u"GoodsCode"}, {ui->Edit_Name, u"GoodsName"}, {ui->Edit_Bar, u"BarCode"}};
    for (const auto &f : filters) {
        const QString text = f.box->text().trimmed();
        if (text.isEmpty())
            continue;
        // The typed text reaches SQL only as a bound argument made by members::containsPattern.
        // The C++ literal "'\\'" gives SQL the escape character \. For example, Code A1 and Name
        // tea give "(GoodsCode like ? escape '\') and (GoodsName like ? escape '\')" with two
        // arguments.
        conditions << QString(u'(' + QString::fromUtf16(f.column) + u" like ? escape '\\')"_s);
        args << members::containsPattern(text);
    }
    if (conditions.isEmpty())
        openList(u"select * from T_Goods order by GoodsID"_s);
    else
        openList(u"select * from T_Goods where "_s + conditions.join(u" and "_s) + u" order by GoodsID"_s, args);
}

void TFrm_SelectGoods::TreeView1DblClick()
{
    QTreeWidgetItem *node = ui->TreeView1->currentItem();
    // Does nothing when the tree is empty or no node is current.
    if (ui->TreeView1->topLevelItemCount() == 0 || !node)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A top-level node lists all goods. A child node does a prefix match on its category code, so
    // a code of 01 matches the GoodsType values 01 and 0102.
    if (!node->parent())
        openList(u"select * from T_Goods order by GoodsID"_s);
    else
        openList(u"select * from T_Goods where GoodsType like ? order by GoodsID"_s,
                 {QString(CategoryCode(node) + u'%')});
    // The record count in the status bar is updated only by a category double-click, not by typed
    // filters.
    ui->StatusBar1->showMessage(u"当前共有 "_s + QString::number(Frm_Data()->Qry_SelectGoods->rowCount())
                                + u" 条记录"_s);
    QApplication::restoreOverrideCursor();
}

void TFrm_SelectGoods::Btn_newClick() { openList(m_sql, m_args); }

void TFrm_SelectGoods::Btn_OKClick()
{
    DataSet *goods = Frm_Data()->Qry_SelectGoods;
    // currentRow is below 0 when the list has rows but none is selected.
    if (goods->rowCount() == 0 || goods->currentRow() < 0) {
        Prompt::plain(this, u"请先新增一件商品，或者选择一件商品！"_s);
        return;
    }
    AddPickedGoodsLine();
}

void TFrm_SelectGoods::AddPickedGoodsLine()
{
    DataSet *goods = Frm_Data()->Qry_SelectGoods;
    DataSet *lines = m_target.lines;
    if (!lines)
        return;
    // A line still being edited is posted before a new one is appended.
    if (lines->isEditing())
        lines->post();
    // The discount is 1 unless the Target carries discount text that fmt::parseNumber reads.
    double discount = 1;
    if (!m_target.discountText.trimmed().isEmpty())
        fmt::parseNumber(m_target.discountText.trimmed(), &discount);
    lines->append();
    lines->setValue(u"GoodsCode"_s, goods->text(u"GoodsCode"_s));
    lines->setValue(u"GoodsName"_s, goods->text(u"GoodsName"_s));
    lines->setValue(u"Units"_s, goods->text(u"Units"_s));
    // The quantity starts at 0, and the price is copied from the goods' SalePrice as a double.
    lines->setValue(u"Number"_s, 0);
    lines->setValue(u"Discount"_s, discount);
    lines->setValue(u"Price"_s, goods->money(u"SalePrice"_s).toDouble());
    lines->setValue(u"BillCode"_s, m_target.billCode);
    lines->setValue(u"CardCode"_s, m_target.cardCode);
    // If the post fails, the appended line is cancelled and the goods row stays in the list, so it
    // can be picked again.
    if (!lines->post()) {
        Prompt::databaseError(this, lines->lastError());
        lines->cancel();
        return;
    }
    // Picked once per list: the row leaves this list only (never the catalogue).
    goods->remove();
}

void TFrm_SelectGoods::N1Click() { LoadCategoryTree(ui->TreeView1, u"goods_Category"_s, u"商品分类"_s); }

void TFrm_SelectGoods::N2Click()
{
    if (permission::check(this, Right::GoodsCategories))
        TFrm_Tree::open(this, u"Goods_Category"_s, u"商品分类"_s);
}

// done covers OK, Exit and closing the window alike. The layout is saved while the grid still has
// its columns, and the shared query is then closed, so the next opening starts from FormShow.
void TFrm_SelectGoods::done(int r)
{
    SaveGridLayout(ui->DBGridEh1, u"SelectGoods"_s, 0);
    Frm_Data()->Qry_SelectGoods->close();
    QDialog::done(r);
}
