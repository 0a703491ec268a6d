/*
 * Runs the batch category change. open() builds a modal dialog on a grid, and on its first show
 * FormShow reads the UserID or GoodsID of each selected row into m_keys. The operator types a
 * category code, or picks one in the category tree, whose callback fills the box. OK checks that
 * the box is not empty and passes the keys, the mode's item kind and the typed text to
 * categories::moveItems. On success it calls reload so the caller's list is read again.
 */
#include "grid/U_BatchEdit.h"
#include "ui_U_BatchEdit.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "grid/DataGrid.h"
#include "grid/U_tree.h"
#include "ops/Categories.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

TFrm_BatchEdit::TFrm_BatchEdit(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_BatchEdit>())
{
    ui->setupUi(this);
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The box's button opens the category tree as a picker.
    connect(ui->Edit_CategoryButton, &QToolButton::clicked, this, &TFrm_BatchEdit::Edit_CategoryButtonClick);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_BatchEdit::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_BatchEdit::~TFrm_BatchEdit() = default;

// The dialog lives on the stack for the modal run, and the result is exec()'s. Btn_OKClick never
// accepts, so the run ends through Exit or by closing the window.
int TFrm_BatchEdit::open(QWidget *parent, Mode mode, DataGrid *source, std::function<void()> reload)
{
    TFrm_BatchEdit dlg(parent);
    dlg.mode = mode;
    dlg.Source = source;
    dlg.reload = std::move(reload);
    return dlg.exec();
}

// FormShow runs only on the first show, so a dialog shown again keeps the keys it took first.
void TFrm_BatchEdit::showEvent(QShowEvent *e)
{
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_BatchEdit::FormShow()
{
    // This is set here as well as in showEvent, so a direct call also stops the show event from
    // taking the keys a second time.
    m_shown = true;
    const bool members = mode == Mode::Members;
    setWindowTitle(members ? u"批量修改会员类别"_s : u"批量修改商品类别"_s);
    // The keys are taken now: the list is shown again after a change and its rows move.
    m_keys.clear();
    DataSet *ds = Source ? Source->dataSet() : nullptr;
    // With no grid, or with a closed data set, the key list stays empty and the label reads 0. OK
    // then passes an empty list.
    if (ds && ds->isOpen()) {
        const QString key = members ? u"UserID"_s : u"GoodsID"_s;
        for (int row : Source->selectedRows())
            m_keys << ds->value(row, key).toLongLong();
    }
    ui->lbl->setText(u"当前选中的记录数为: "_s + QString::number(m_keys.size()));
    ui->Edit_Category->clear();
    ui->Edit_Category->setFocus();
}

void TFrm_BatchEdit::Edit_CategoryButtonClick()
{
    const bool members = mode == Mode::Members;
    // Pick target 2 marks the batch change. The callback trims the picked code into the box and
    // ignores the name. Member mode opens Mem_Category; goods mode opens Goods_category.
    TFrm_Tree::open(this, members ? u"Mem_Category"_s : u"Goods_category"_s, members ? u"会员类别"_s : u"商品分类"_s,
                    2, [this](const QString &code, const QString &) { ui->Edit_Category->setText(code.trimmed()); });
}

void TFrm_BatchEdit::Btn_OKClick()
{
    if (ui->Edit_Category->text().trimmed().isEmpty()) {
        Prompt::information(this, u"询问"_s, u"类别名称不能为空!"_s);
        ui->Edit_Category->setFocus();
        return;
    }
    // Without the data module, OK does nothing and shows no message.
    TFrm_Data *dm = Frm_Data();
    if (!dm)
        return;
    const OpResult r = categories::moveItems(dm->ADOConnection1,
                                             mode == Mode::Members ? categories::Items::Members : categories::Items::Goods,
                                             m_keys, ui->Edit_Category->text());
    // On failure the text is shown and the dialog stays open for another try. reload runs only
    // after a move has succeeded, and later OKs move the same keys.
    if (!r) {
        Prompt::warning(this, u"警告"_s, r.error);
        ui->Edit_Category->setFocus();
        return;
    }
    Prompt::information(this, u"成功"_s, u"批量修改成功"_s);
    if (reload)
        reload();
}
