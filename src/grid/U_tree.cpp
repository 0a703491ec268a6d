/*
 * Edits and picks categories in a tree built from Mem_Category or Goods_Category. On the first
 * show FormShow loads the tree and enters browsing; clicking or moving to a node copies its code
 * and name into the boxes. Adding asks ProposeCode for a code based on the shown node, or on "0"
 * for the root. Editing renames the shown code. Both switch to editing until Save or Cancel
 * returns to browsing, and each change first checks the table's right. With a pick target set, a
 * double-click or the pick button hands the code and name to onPick and closes the dialog.
 */
#include "grid/U_tree.h"
#include "ui_U_tree.h"

#include "app/ColumnBoxes.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "grid/CategoryTree.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"提示"_s;

// Every category operation goes through the data module's connection.
Database &db() { return Frm_Data()->ADOConnection1; }

} // namespace

TFrm_Tree::TFrm_Tree(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Tree>())
{
    ui->setupUi(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N1 = new QAction(u"新增同级节点"_s, this);
    N1->setObjectName(u"N1"_s);
    N1->setShortcut(QKeySequence(Qt::Key_F3));
    N2 = new QAction(u"新增下级节点"_s, this);
    N2->setObjectName(u"N2"_s);
    N2->setShortcut(QKeySequence(Qt::Key_F4));
    PopupMenu1->addAction(N1);
    PopupMenu1->addAction(N2);
    addAction(N1); // F3 and F4 work without opening the menu
    addAction(N2);
    // Clicking the button itself adds a child, the same as F4. Its arrow opens the menu to choose
    // between a sibling and a child.
    ui->tb_add->setMenu(PopupMenu1);
    ui->tb_add->setPopupMode(QToolButton::MenuButtonPopup);

    const auto setIcon = [this](QToolButton *b, QStyle::StandardPixmap px) { b->setIcon(style()->standardIcon(px)); };
    setIcon(ui->tb_add, QStyle::SP_FileDialogNewFolder);
    setIcon(ui->tb_edit, QStyle::SP_FileDialogDetailedView);
    setIcon(ui->tb_del, QStyle::SP_TrashIcon);
    setIcon(ui->TB_Save, QStyle::SP_DialogSaveButton);
    setIcon(ui->TB_Cancel, QStyle::SP_DialogCancelButton);
    setIcon(ui->ToolButton1, QStyle::SP_DialogApplyButton);
    setIcon(ui->tb_result, QStyle::SP_BrowserReload);
    setIcon(ui->tb_close, QStyle::SP_DialogCloseButton);

    connect(ui->tb_add, &QToolButton::clicked, this, &TFrm_Tree::tb_addClick);
    connect(N1, &QAction::triggered, this, &TFrm_Tree::N1Click);
    connect(N2, &QAction::triggered, this, &TFrm_Tree::N2Click);
    connect(ui->tb_edit, &QToolButton::clicked, this, &TFrm_Tree::tb_editClick);
    connect(ui->tb_del, &QToolButton::clicked, this, &TFrm_Tree::tb_delClick);
    connect(ui->TB_Save, &QToolButton::clicked, this, &TFrm_Tree::TB_SaveClick);
    connect(ui->TB_Cancel, &QToolButton::clicked, this, &TFrm_Tree::TB_CancelClick);
    connect(ui->ToolButton1, &QToolButton::clicked, this, &TFrm_Tree::ToolButton1Click);
    connect(ui->tb_result, &QToolButton::clicked, this, &TFrm_Tree::tb_resultClick);
    connect(ui->tb_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, &TFrm_Tree::TreeView1Click);
    // Moving with the keyboard shows the node too, as a click does.
    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TFrm_Tree::TreeView1Click);
    connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this, &TFrm_Tree::TreeView1DblClick);

    ui->Edit_code->clear();
    ui->Edit_name->clear();
}

TFrm_Tree::~TFrm_Tree() = default;

// TB_SaveClick and tb_delClick treat an empty result here as not a category table and change
// nothing.
QString TFrm_Tree::table() const { return CategoryTableName(TableName); }

void TFrm_Tree::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Tree::FormShow()
{
    m_shown = true;
    setWindowTitle(RootCaption);
    boxes::limitToColumns(table(), {{ui->Edit_name, u"name"}});
    LoadCategoryTree(ui->TreeView1, TableName, RootCaption);
    // Entering browsing checks the right silently. The operator is told of a refusal only when an
    // edit button is actually used.
    setBrowsing(true);
}

void TFrm_Tree::TreeView1Click()
{
    QTreeWidgetItem *item = ui->TreeView1->currentItem();
    // With an empty tree or no current node, for example while the tree is being cleared, the
    // boxes keep what they held.
    if (ui->TreeView1->topLevelItemCount() == 0 || !item)
        return;
    ui->Edit_code->setText(CategoryCode(item));
    ui->Edit_name->setText(CategoryName(item));
}

void TFrm_Tree::TreeView1DblClick() { pick(); }
void TFrm_Tree::ToolButton1Click() { pick(); }

void TFrm_Tree::tb_addClick() { startAdd(true); }
void TFrm_Tree::N1Click() { startAdd(false); }
void TFrm_Tree::N2Click() { startAdd(true); }

// With tell, permission::check answers and may tell the operator; without it, granted only
// answers. The goods right is used only when table() equals Goods_Category; every other table uses
// the member right.
bool TFrm_Tree::mayEdit(bool tell)
{
    const Right r = table() == u"Goods_Category"_s ? Right::GoodsCategories : Right::MemberCategories;
    return tell ? permission::check(this, r) : permission::granted(r);
}

void TFrm_Tree::setBrowsing(bool browsing)
{
    // Add, edit and delete need both browsing and the right. Save and Cancel are the reverse: they
    // are enabled only while a change is pending, whatever the right.
    const bool edit = browsing && mayEdit();
    ui->tb_add->setEnabled(edit);
    N1->setEnabled(edit);
    N2->setEnabled(edit);
    ui->tb_edit->setEnabled(edit);
    ui->tb_del->setEnabled(edit);
    ui->TB_Save->setEnabled(!browsing);
    ui->TB_Cancel->setEnabled(!browsing);
}

void TFrm_Tree::startAdd(bool asChild)
{
    if (!mayEdit(true))
        return;
    // The proposal starts from the code in the box, which is the node last shown. An empty box
    // means the root, written as "0". For example, with node 01 shown, F4 asks for a child code
    // under 01 and F3 for a sibling code.
    BaseCode = ui->Edit_code->text().trimmed();
    if (BaseCode.isEmpty())
        BaseCode = u"0"_s;
    const CodeProposal proposal = ProposeCode(db(), TableName, BaseCode, asChild);
    if (!proposal.ok) {
        // Nothing pending: a proposal that cannot be saved is never offered.
        Prompt::information(this, kCaption, proposal.message);
        return;
    }
    ui->Edit_code->setEnabled(true);
    ui->Edit_name->setEnabled(true);
    AddMode = 1;
    AddAsChild = asChild;
    ui->Edit_code->setText(proposal.code);
    // When the proposal is marked firstCode, the name box keeps its text; otherwise it is cleared
    // for the new name.
    if (!proposal.firstCode)
        ui->Edit_name->clear();
    ui->Edit_name->setFocus();
    setBrowsing(false);
}

void TFrm_Tree::tb_editClick()
{
    if (!mayEdit(true))
        return;
    // For a rename only the code box is locked, so the name is saved against the code of the node
    // last shown.
    AddMode = 0;
    ui->Edit_name->setEnabled(true);
    ui->Edit_code->setEnabled(false);
    ui->Edit_name->setFocus();
    setBrowsing(false);
}

void TFrm_Tree::TB_SaveClick()
{
    if (!mayEdit(true))
        return;
    if (table().isEmpty()) {
        Prompt::information(this, kCaption, u"不是分类表: "_s + TableName);
        return;
    }
    // AddMode chooses between insert and rename. Cancel does not reset it, but startAdd and
    // tb_editClick each set it before Save can be enabled.
    if (AddMode == 1)
        saveNew();
    else
        saveRename();
}

void TFrm_Tree::saveNew()
{
    const QString code = ui->Edit_code->text().trimmed();
    const QString name = ui->Edit_name->text().trimmed();
    // On failure the dialog stays in editing with the boxes as typed. The tree gains the node only
    // after the database has accepted the row.
    if (const OpResult r = categories::addCategory(db(), TableName, code, name); !r) {
        Prompt::information(this, kCaption, r.error);
        ui->Edit_code->setFocus();
        return;
    }
    AddCategoryItem(ui->TreeView1, code, name);
    setBrowsing(true);
}

void TFrm_Tree::saveRename()
{
    const QString code = ui->Edit_code->text().trimmed();
    // An empty code means the root or no node was shown, so there is nothing to rename.
    if (code.isEmpty()) {
        Prompt::show(this, kCaption, u"请点击取消按钮再重新选择一个节点进行编辑!"_s, Prompt::Icon::Question);
        return;
    }
    const QString name = ui->Edit_name->text().trimmed();
    if (const OpResult r = categories::renameCategory(db(), TableName, code, name); !r) {
        Prompt::show(this, kCaption, r.error, Prompt::Icon::Question);
        return;
    }
    ui->Edit_code->setEnabled(false);
    ui->Edit_name->setEnabled(false);
    // The tree item's text becomes "code-name" and the bare name goes into its UserRole + 1 data.
    // A node not found in the tree is left unchanged until the tree is reloaded.
    if (QTreeWidgetItem *item = FindCategoryItem(ui->TreeView1, code)) {
        item->setText(0, code + u'-' + name);
        item->setData(0, Qt::UserRole + 1, name);
    }
    setBrowsing(true);
}

void TFrm_Tree::TB_CancelClick()
{
    // Nothing was written yet, so Cancel only leaves editing. The boxes keep the proposal or the
    // typed name, and AddMode keeps its value.
    AddAsChild = false;
    setBrowsing(true);
}

void TFrm_Tree::tb_delClick()
{
    if (!mayEdit(true))
        return;
    QTreeWidgetItem *item = ui->TreeView1->currentItem();
    if (!item)
        return;
    // Children in the loaded tree are refused at once, without asking the database.
    if (item->childCount() > 0) {
        Prompt::plain(this, categories::childrenRefusal());
        return;
    }
    const QString code = CategoryCode(item);
    if (code.isEmpty() || table().isEmpty())
        return; // the root is no category
    // Another workstation may have added children since the tree was loaded.
    QString error;
    const bool below = categories::hasChildren(db(), TableName, code, &error);
    // The error text is checked before the answer, so a failed query is never read as having no
    // children.
    if (!error.isEmpty()) {
        Prompt::databaseError(this, error);
        return;
    }
    if (below) {
        Prompt::plain(this, categories::childrenRefusal());
        return;
    }
    if (Prompt::show(this, kCaption, u"你真的要删除所选择的目录吗？\n分类“%1”将被删除，不能恢复。"_s.arg(CategoryName(item)),
                     Prompt::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // The selected node's own code: the box may still hold a cancelled proposal.
    if (const OpResult r = categories::removeCategory(db(), TableName, code); !r) {
        Prompt::plain(this, r.error);
        return;
    }
    // Deleting the item takes it out of the tree widget, and this happens only once the row is
    // gone from the database.
    delete item;
}

void TFrm_Tree::pick()
{
    // Target 0 means the tree was opened only for editing, so a double-click does nothing.
    if (PickTarget == 0)
        return;
    QTreeWidgetItem *item = ui->TreeView1->currentItem();
    if (!item)
        return;
    const QString code = CategoryCode(item).trimmed();
    const QString name = CategoryName(item);
    // Only the member editor's target stores the choice in the ini file.
    if (PickTarget == 1) {
        // The member editor preselects these next time.
        Frm_Data()->Ini.writeString(u"login"_s, u"Category"_s, name);
        Frm_Data()->Ini.writeString(u"login"_s, u"Catecode"_s, code);
    }
    if (onPick)
        onPick(code, name);
    accept();
}

void TFrm_Tree::tb_resultClick()
{
    // This reloads from the database. Making the first top-level node current then fills the boxes
    // through currentItemChanged.
    LoadCategoryTree(ui->TreeView1, TableName, RootCaption);
    if (ui->TreeView1->topLevelItemCount() > 0)
        ui->TreeView1->setCurrentItem(ui->TreeView1->topLevelItem(0));
}

// Every field is set before exec, so the first showEvent finds them when FormShow loads the tree.
int TFrm_Tree::open(QWidget *parent, const QString &tableName, const QString &rootCaption, int pickTarget,
                    std::function<void(const QString &, const QString &)> onPick)
{
    TFrm_Tree dlg(parent);
    dlg.TableName = tableName;
    dlg.RootCaption = rootCaption;
    dlg.PickTarget = pickTarget;
    dlg.onPick = std::move(onPick);
    return dlg.exec();
}
