/*
 * Edits one goods item in a modal dialog: a new one when AddMode is 1, otherwise the catalogue's
 * current item. The constructor wires the buttons and runs FormCreate, which ticks the auto-code
 * box from T_SoftInfo. The first show fills the unit list, then either clears the boxes or loads
 * the item by its key; the navigator buttons move the catalogue cursor and reload. OK gathers the
 * boxes, checks them with goods::checkGoods, refuses a code used by another item, and saves
 * against the copy as read. On close in add mode, the code box is written to the ini as the next
 * proposal.
 */
#include "U_Addgoods.h"
#include "ui_U_Addgoods.h"

#include "ops/GoodsRules.h"
#include "app/ColumnBoxes.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Money.h"
#include "data/RowWriter.h"
#include "grid/U_tree.h"

#include <QHash>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

TFrm_Addgoods::TFrm_Addgoods(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_Addgoods>())
{
    ui->setupUi(this);
    boxes::limitToColumns(u"T_Goods"_s, {{ui->Edit_Code, u"GoodsCode"}, {ui->Edit_Name, u"GoodsName"},
                                         {ui->Edit_Bar, u"BarCode"}, {ui->Edit_Remark, u"Remark"},
                                         {ui->Combo_Units, u"Units"}});
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_Addgoods::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->combo_typeButton, &QToolButton::clicked, this, &TFrm_Addgoods::combo_typeButtonClick);
    // Ticking the box from the stored setting runs the same handler as a click.
    connect(ui->cb_Auto, &QCheckBox::toggled, this, &TFrm_Addgoods::cb_AutoClick);
    // navigate maps -2, -1, 1 and 2 to first, prior, next and last.
    connect(ui->DBNavigator1_First, &QToolButton::clicked, this, [this] { navigate(-2); });
    connect(ui->DBNavigator1_Prior, &QToolButton::clicked, this, [this] { navigate(-1); });
    connect(ui->DBNavigator1_Next, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(ui->DBNavigator1_Last, &QToolButton::clicked, this, [this] { navigate(2); });
    // FormCreate runs after the connections, so ticking cb_Auto there reaches cb_AutoClick.
    FormCreate();
}

TFrm_Addgoods::~TFrm_Addgoods() = default;

void TFrm_Addgoods::ask(const QString &text)
{
    Prompt::show(this, Session::instance().ProgramTitle, text, Prompt::Icon::Question);
}

void TFrm_Addgoods::FormCreate()
{
    TFrm_Data *dm = Frm_Data();
    if (!dm->OpenSQL(dm->Qry_SoftInfo, u"select * from T_SoftInfo"_s))
        return;
    // Only a value of 1 in the first row ticks the box. An empty table or any other value leaves
    // it unticked.
    if (!dm->Qry_SoftInfo->isEmpty() && dm->Qry_SoftInfo->value(u"autogoodscode"_s).toInt() == 1)
        ui->cb_Auto->setChecked(true);
}

void TFrm_Addgoods::cb_AutoClick()
{
    TFrm_Data *dm = Frm_Data();
    const bool on = ui->cb_Auto->isChecked();
    // The setting is shared by every workstation and written as soon as it changes.
    QString error;
    // A failed write is reported, but the box stays as ticked and the code box still follows it.
    if (!goods::saveAutoGoodsCode(dm->ADOConnection1, on, &error))
        Prompt::databaseError(this, error);
    // Ticking fills the code box with a proposal; unticking empties it.
    ui->Edit_Code->setText(on ? proposedCode() : QString());
}

QString TFrm_Addgoods::proposedCode()
{
    TFrm_Data *dm = Frm_Data();
    QString error;
    // The proposal starts from the ini's Other/goodsCode entry, which done() writes back. After an
    // error the message is shown and the returned code is still used.
    const QString code = goods::proposeGoodsCode(dm->ADOConnection1, dm->Ini.readString(u"Other"_s, u"goodsCode"_s), &error);
    if (!error.isEmpty())
        Prompt::databaseError(this, error);
    return code;
}

void TFrm_Addgoods::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only, after the caller has set AddMode following
    // construction.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Addgoods::FormShow()
{
    TFrm_Data *dm = Frm_Data();
    ui->Combo_Units->clear();
    QSqlQuery q;
    if (dm->ADOConnection1.query(q, u"select Name from Dict_Units order by ID"_s))
        while (q.next())
            ui->Combo_Units->addItem(q.value(0).toString());
    // The fourth unit is preselected when there are at least four; otherwise none is. For example,
    // three units leave the combo with no current item.
    ui->Combo_Units->setCurrentIndex(ui->Combo_Units->count() >= 4 ? 3 : -1);

    if (AddMode == 1) {
        setWindowTitle(u"新增商品信息"_s);
        ui->combo_type->clear();
        CategoryCode.clear();
        ui->Edit_Name->clear();
        ui->Edit_Bar->clear();
        ui->Edit_Remark->clear();
        ui->Edit_SalePrice->setText(u"0"_s);
        ui->Edit_InPrice->setText(u"0"_s);
        // Hidden while adding, because navigate would load another item over the new one.
        ui->DBNavigator1->hide();
        // In add mode this proposal replaces whatever FormCreate's tick put in the code box.
        ui->Edit_Code->setText(goods::autoGoodsCode() ? proposedCode() : QString());
    } else {
        setWindowTitle(u"编辑商品信息"_s);
        LoadCurrentRow();
    }
    // Without the goods query right the cost price stays out of sight; the box keeps
    // the stored value, so saving leaves it as it was.
    const bool costs = permission::showsCostPrices();
    ui->Label8->setVisible(costs);
    ui->Edit_InPrice->setVisible(costs);
    ui->Edit_Name->setFocus();
}

void TFrm_Addgoods::LoadCurrentRow()
{
    // The catalogue's cursor says which item; the item itself is read by its key.
    DataSet *g = Frm_Data()->Qry_Goods;
    // Gives key 0 when there is no current row; the boxes are then filled from empty fields.
    m_goodsId = g->isOpen() && g->currentRow() >= 0 ? g->value(u"GoodsID"_s).toLongLong() : 0;
    m_asRead = goods::GoodsFields();
    QString error;
    if (m_goodsId > 0 && !goods::readGoods(Frm_Data()->ADOConnection1, m_goodsId, &m_asRead, &error))
        Prompt::warning(this, u"警告"_s, error);
    // Btn_OKClick compares the typed code with OldCode to decide whether the duplicate check runs.
    OldCode = m_asRead.code;
    ui->Edit_Code->setText(OldCode);
    ui->Edit_Name->setText(m_asRead.name);
    ui->Edit_SalePrice->setText(m_asRead.salePrice);
    ui->Edit_InPrice->setText(m_asRead.inPrice);
    ui->Edit_Bar->setText(m_asRead.barCode);
    ui->Combo_Units->setCurrentText(m_asRead.units);
    ui->Edit_Remark->setText(m_asRead.remark);
    CategoryCode = m_asRead.type;
    // Looks up the category's display name by its code; an unknown code leaves the box empty.
    const QVariant name = Frm_Data()->ADOConnection1.scalar(u"select Name from Goods_Category where Code = ?"_s,
                                                            SqlArgs{CategoryCode});
    ui->combo_type->setText(name.toString());
}

void TFrm_Addgoods::navigate(int step)
{
    DataSet *g = Frm_Data()->Qry_Goods;
    switch (step) {
    case -2: g->first(); break;
    case -1: g->prior(); break;
    case 1: g->next(); break;
    case 2: g->last(); break;
    }
    LoadCurrentRow();
}

void TFrm_Addgoods::combo_typeButtonClick()
{
    // The picked node sets both the stored code and the shown name.
    TFrm_Tree::open(this, u"goods_Category"_s, u"商品分组"_s, 3, [this](const QString &code, const QString &name) {
        CategoryCode = code;
        ui->combo_type->setText(name);
    });
}

void TFrm_Addgoods::Btn_OKClick()
{
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;

    goods::GoodsFields f;
    f.type = CategoryCode;
    // Only the code is trimmed; the other boxes are taken as typed.
    f.code = ui->Edit_Code->text().trimmed();
    f.name = ui->Edit_Name->text();
    f.salePrice = ui->Edit_SalePrice->text();
    f.inPrice = ui->Edit_InPrice->text();
    f.units = ui->Combo_Units->currentText();
    f.barCode = ui->Edit_Bar->text();
    f.remark = ui->Edit_Remark->text();

    // The rules the import and the goods operations keep too, checked before anything is written.
    Money sale, in;
    // A fault names its column. A missing name is asked as a question, every other fault is shown
    // as a warning, and focus moves to that column's box.
    if (const fields::Fault x = goods::checkGoods(f, &sale, &in)) {
        const QString text = fields::windowText(x, goods::columnCaption(x.column));
        if (x.column == u"GoodsName"_s)
            ask(text);
        else
            Prompt::warning(this, u"警告"_s, text);
        const QHash<QString, QWidget *> boxes = {
            {u"GoodsName"_s, ui->Edit_Name},      {u"GoodsCode"_s, ui->Edit_Code}, {u"SalePrice"_s, ui->Edit_SalePrice},
            {u"InPrice"_s, ui->Edit_InPrice},     {u"Units"_s, ui->Combo_Units},   {u"BarCode"_s, ui->Edit_Bar},
            {u"Remark"_s, ui->Edit_Remark},       {u"GoodsType"_s, ui->combo_type}};
        if (QWidget *box = boxes.value(x.column))
            box->setFocus();
        return;
    }

    const bool adding = AddMode == 1;
    // Adding, and editing to a code another item already has, are refused alike.
    if (adding || f.code != OldCode) {
        bool taken = false;
        QString err;
        const QVariant self = adding ? QVariant() : QVariant(m_goodsId);
        if (!goods::goodsCodeTaken(db, f.code, self, &taken, &err)) {
            Prompt::databaseError(this, err);
            return;
        }
        if (taken) {
            ask(u"商品编码有重复,请换一个名称!"_s);
            ui->Edit_Code->setFocus();
            return;
        }
    }

    QString err;
    const bool codeChanged = !adding && f.code != OldCode;
    qint64 savedId = adding ? 0 : m_goodsId;
    // The as-read copy goes with the save. A row changed elsewhere since reading comes back as
    // rows::ChangedMeanwhile, and the dialog stays open.
    if (!goods::saveGoods(db, adding ? 0 : m_goodsId, f, m_asRead, &savedId, &err)) {
        if (err == rows::ChangedMeanwhile) {
            Prompt::warning(this, u"警告"_s, err);
        } else if (codeChanged) {
            // When the code was changed, a failed save shows its message and then closes the
            // dialog.
            ask(u"保存数据失败"_s);
            accept();
        } else {
            Prompt::databaseError(this, err);
        }
        return;
    }
    // The catalogue shows what was stored, on the saved item.
    if (DataSet *g = dm->Qry_Goods; g->isOpen()) {
        g->refresh();
        g->locate(u"GoodsID"_s, savedId);
    }
    // After an add with auto codes on, the code box gets the next code from AutoAdd, which done()
    // stores as the next proposal.
    if (adding)
        ui->Edit_Code->setText(goods::autoGoodsCode() ? goods::AutoAdd(f.code) : QString());
    accept();
}

void TFrm_Addgoods::done(int r)
{
    // The box's content becomes the next proposal: after a save the next code,
    // after 退出 whatever the operator left there.
    if (AddMode == 1 && goods::autoGoodsCode())
        Frm_Data()->Ini.writeString(u"Other"_s, u"goodsCode"_s, ui->Edit_Code->text());
    QDialog::done(r);
}
