/*
 * The member editor dialog: it adds a member when AddMode is 1 and otherwise edits the current row
 * of the shared card query. FormShow runs once, on the first show, so AddMode must be set before
 * exec. It fills the level popup, the discount and nationality lists and the label captions, then
 * clears the form or loads the member. Each card kind has its own page of widgets, reached through
 * page(index), so loads and saves work on whichever page the kind combo selects. Btn_OKClick
 * checks the input, collects the columns, writes through AddMember or UpdateMember, then refreshes
 * the card query and moves it back to the member.
 */
#include "U_AddCard.h"
#include "ui_U_AddCard.h"

#include "ops/MemberRules.h"
#include "data/RowWriter.h"
#include "app/AppPaths.h"
#include "app/ColumnBoxes.h"
#include "app/DateBox.h"
#include "app/Permission.h"
#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Format.h"
#include "grid/DataGrid.h"
#include "grid/U_tree.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// Date boxes are empty when the date is not set.
void clearDate(DateBox *d) { d->setDate({}); }
// Stored values go through fmt::toDate, so the box shows exactly the days that helper treats as
// set and stays empty otherwise.
void setDate(DateBox *d, const QVariant &v) { d->setDate(fmt::toDate(v)); }
// Issue and expiry dates: day 0 when not set.
QVariant dayOrZero(const DateBox *d) { return fmt::isDateSet(d->date()) ? d->date() : fmt::dayZero(); }
// Birthday and the custom date: NULL when not set.
QVariant dayOrNull(const DateBox *d)
{
    // A null variant that still carries the QDate type, so the column is bound as a date NULL
    // rather than an untyped value.
    return fmt::isDateSet(d->date()) ? QVariant(d->date()) : QVariant(QMetaType::fromType<QDate>());
}

const QString WarningCaption = u"警告"_s;

// The card data box and its four kind pages are separate grids: give their label
// columns one width and their field columns one stretch, so the fields stay in
// place when the card kind changes.
void alignColumns(QWidget *box)
{
    // The box's own grid comes first so it can be told apart from the page grids below; the
    // contains check keeps a grid from being listed twice.
    QList<QGridLayout *> grids;
    if (auto *g = qobject_cast<QGridLayout *>(box->layout()))
        grids << g;
    for (QGridLayout *g : box->findChildren<QGridLayout *>())
        if (!grids.contains(g))
            grids << g;
    // Index 0 holds the widest label in column 0 and index 1 the widest in column 2 (col / 2).
    // Labels spanning several columns are left out, so a wide caption cannot push every page
    // apart.
    int labelWidth[2] = {0, 0};
    for (QGridLayout *g : grids)
        for (int i = 0; i < g->count(); ++i) {
            int row, col, rowSpan, colSpan;
            g->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
            auto *label = qobject_cast<QLabel *>(g->itemAt(i)->widget());
            if (label && colSpan == 1 && (col == 0 || col == 2))
                labelWidth[col / 2] = std::max(labelWidth[col / 2], label->sizeHint().width());
        }
    // Every grid gets the same minimum label widths and the same stretch on the field columns 1
    // and 3. That is what keeps the fields lined up from one kind page to the next.
    for (QGridLayout *g : grids) {
        g->setColumnMinimumWidth(0, labelWidth[0]);
        g->setColumnMinimumWidth(2, labelWidth[1]);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        // A page with fewer rows keeps them at the top instead of spreading them.
        if (g != box->layout())
            g->setRowStretch(g->rowCount(), 1);
    }
}

} // namespace

// The dialog is built unconnected to any member; which member and which mode are decided later in
// FormShow.
TFrm_AddCard::TFrm_AddCard(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_AddCard>())
{
    ui->setupUi(this);
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The four current-points boxes, one per kind page, are shaded alike.
    for (QLineEdit *e : {ui->Edit_Cent, ui->Edit_Cent2, ui->Edit_Cent3, ui->Edit_Cent4})
        e->setStyleSheet(u"background: #f0f0f0;"_s);
    ui->Lbl_khmoney2->setText(u"卡中金额"_s);
    ui->Lbl_khmoney3->setText(u"可用次数"_s);
    // The level list drops down under the level box instead of taking room in the
    // dialog, which would grow and spread its rows.
    ui->DBGridEh1->setWindowFlags(Qt::Popup);
    ui->DBGridEh1->setVisible(false);
    ui->DBGridEh1->setReadOnly(true);
    alignColumns(ui->GB2);
    // Each box is tied to its T_Card column. The four password boxes, the recorder combos and the
    // memo boxes of the kind pages share one column each.
    boxes::limitToColumns(u"T_Card"_s,
                          {{ui->Edit_Name, u"MemName"}, {ui->Edit_Code, u"CardCode"}, {ui->Edit_dw, u"dw"},
                           {ui->Edit_Address, u"address"}, {ui->Edit_tel, u"tel"}, {ui->Edit_Email, u"email"},
                           {ui->Edit_Mobile, u"Mobile"}, {ui->Edit_Zip, u"Zip"}, {ui->Combo_mz, u"mz"},
                           {ui->Edit_Other1, u"Other1"}, {ui->Edit_Other2, u"Other2"}, {ui->Edit_Other3, u"Other3"},
                           {ui->Combo_Other5, u"Other5"}, {ui->Combo_Other6, u"Other6"},
                           {ui->Edit_Pass2, u"Password"}, {ui->Edit_truepass, u"Password"},
                           {ui->Edit_Pass3, u"Password"}, {ui->Edit_Pass4, u"Password"},
                           {ui->Combo_User, u"UserName"}, {ui->Combo_User2, u"UserName"},
                           {ui->Combo_User3, u"UserName"}, {ui->Combo_User4, u"UserName"},
                           {ui->memo1, u"memo"}, {ui->memo2, u"memo"}, {ui->memo3, u"memo"}, {ui->memo4, u"memo"}});
    // The filter turns a double-click on the photo into the file chooser.
    ui->Image1->installEventFilter(this);
    ui->Image1->setScaledContents(false);

    // The category is only chosen through the tree dialog; the button stores the code, and the box
    // shows only its name.
    QAction *categoryButton = ui->Edit_Category->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                            QLineEdit::TrailingPosition);
    categoryButton->setObjectName(u"Edit_CategoryButton"_s);
    categoryButton->setToolTip(u"选择会员分组"_s);
    connect(categoryButton, &QAction::triggered, this, &TFrm_AddCard::Edit_CategoryButtonClick);
    QAction *levelButton = ui->edit_level->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                      QLineEdit::TrailingPosition);
    levelButton->setObjectName(u"edit_levelButton"_s);
    connect(levelButton, &QAction::triggered, this, &TFrm_AddCard::ShowLevelGrid);
    // Typing in the level box opens the list as well, not only the arrow button.
    connect(ui->edit_level, &QLineEdit::textEdited, this, &TFrm_AddCard::ShowLevelGrid);

    // Without the data module the level query has no connection and simply stays empty.
    m_levels = new DataSet(Frm_Data() ? &Frm_Data()->ADOConnection1 : nullptr, this);
    m_levels->setObjectName(u"Qry_Level"_s);
    ui->DBGridEh1->setDataSet(m_levels);
    connect(ui->DBGridEh1->view(), &QAbstractItemView::clicked, this, &TFrm_AddCard::DBGridEh1CellClick);

    connect(ui->Combo_Card, &QComboBox::currentIndexChanged, this, &TFrm_AddCard::Combo_CardChange);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_AddCard::Btn_OKClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrm_AddCard::Image1DblClick);
    // The navigator codes 0–3 are first, prior, next and last, as handled in navigate.
    connect(ui->nbFirst, &QToolButton::clicked, this, [this] { navigate(0); });
    connect(ui->nbPrior, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(ui->nbNext, &QToolButton::clicked, this, [this] { navigate(2); });
    connect(ui->nbLast, &QToolButton::clicked, this, [this] { navigate(3); });

    // Enter moves to the next box, as on the paper form the operator copies from.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            w->installEventFilter(this);
}

TFrm_AddCard::~TFrm_AddCard() = default;

// Fields come in the order issue, expiry, current points, starting points, recorder, memo,
// password, amount and amount label. Page 0 has no password, amount or label, and any index
// outside 1–3 (including −1) falls back to page 0.
TFrm_AddCard::Page TFrm_AddCard::page(int index) const
{
    switch (index) {
    case 1:
        return {ui->DE_bksj2, ui->DE_dqsj2, ui->Edit_Cent2, ui->Edit_StartCent2, ui->Combo_User2, ui->memo2,
                ui->Edit_truepass, ui->Edit_khmoney2, ui->Lbl_khmoney2};
    case 2:
        return {ui->DE_bksj3, ui->DE_dqsj3, ui->Edit_Cent3, ui->Edit_StartCent3, ui->Combo_User3, ui->memo3,
                ui->Edit_Pass3, ui->Edit_khmoney3, ui->Lbl_khmoney3};
    case 3:
        return {ui->DE_bksj4, ui->DE_dqsj4, ui->Edit_Cent4, ui->Edit_StartCent4, ui->Combo_User4, ui->memo4,
                ui->Edit_Pass4, ui->Edit_khmoney4, ui->Lbl_khmoney4};
    default:
        return {ui->DE_bksj, ui->DE_dqsj, ui->Edit_Cent, ui->Edit_StartCent, ui->Combo_User, ui->memo1, nullptr,
                nullptr, nullptr};
    }
}

TFrm_AddCard::Page TFrm_AddCard::currentPage() const { return page(ui->PageControl1->currentIndex()); }

// The m_shown flag means a later hide and show of the same dialog keeps what the operator typed.
void TFrm_AddCard::showEvent(QShowEvent *e)
{
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

void TFrm_AddCard::FormShow()
{
    m_shown = true;
    TFrm_Data *dm = Frm_Data();
    // The levels come in ID order; the popup grid and the discount list both follow that same row
    // order.
    m_levels->open(u"select * from Dict_CardType order by ID"_s);
    DataGrid::Column id{u"ID"_s, u"ID"_s, 40};
    DataGrid::Column name{u"CardType"_s, u"会员卡级别"_s, 120};
    DataGrid::Column discount{u"Discount"_s, u"折扣"_s, 70};
    ui->DBGridEh1->setColumns({id, name, discount});
    // With at least one level, the first one is the preset for both the level box and its
    // discount.
    if (m_levels->rowCount() > 0) {
        ui->edit_level->setText(m_levels->value(0, u"CardType"_s).toString());
        ui->Combo_CardLevel->setEditText(m_levels->text(0, m_levels->fieldIndex(u"Discount"_s)));
    }
    ui->PageControl1->setCurrentIndex(0);
    applyCaptions();

    ui->Combo_CardLevel->clear();
    for (int r = 0; r < m_levels->rowCount(); ++r)
        ui->Combo_CardLevel->addItem(m_levels->text(r, m_levels->fieldIndex(u"Discount"_s)));
    ui->Combo_mz->clear();
    if (dm) {
        DataSet mz(&dm->ADOConnection1);
        // The second column of Dict_MZ gives the entries, so a table with a single column fills
        // nothing.
        if (mz.open(u"select * from Dict_MZ order by ID"_s) && mz.fieldCount() > 1)
            for (int r = 0; r < mz.rowCount(); ++r)
                ui->Combo_mz->addItem(mz.text(r, 1));
    }
    ui->DBGridEh1->setVisible(false);

    // Adding means a blank form, opening-amount captions, no navigator and an "add" button.
    if (AddMode == 1) {
        setWindowTitle(u"添加会员信息"_s);
        clearForm();
        ui->Lbl_khmoney2->setText(u"开户金额"_s);
        ui->Lbl_khmoney3->setText(u"开户金额"_s);
        ui->Lbl_khmoney4->setText(u"开户金额"_s);
        ui->DBNavigator1->setVisible(false);
        ui->Btn_OK->setText(u"新增(&A)"_s);
    } else {
        setWindowTitle(u"编辑会员信息"_s);
        // When editing, the card number, the kind and the amounts are loaded but locked; only the
        // member's other data is changed here.
        LoadCurrentMember();
        ui->Edit_Code->setEnabled(false);
        ui->Combo_Card->setEnabled(false);
        ui->Edit_khmoney2->setEnabled(false);
        ui->Edit_khmoney3->setEnabled(false);
        ui->Edit_khmoney4->setEnabled(false);
        ui->Edit_Pass3->clear();
        // Changing a card's password is a right of its own.
        for (QLineEdit *box : {ui->Edit_Pass2, ui->Edit_truepass, ui->Edit_Pass3, ui->Edit_Pass4})
            box->setEnabled(permission::granted(Right::ChangeCardPassword));
        ui->DBNavigator1->setVisible(true);
        ui->Btn_OK->setText(u"保存(&S)"_s);
    }
    ui->Edit_Name->setFocus();
}

// T_FieldShow rows for "card" rename labels. With no data module, or if the query fails, the
// designer captions stay.
void TFrm_AddCard::applyCaptions()
{
    TFrm_Data *dm = Frm_Data();
    if (!dm)
        return;
    DataSet rows(&dm->ADOConnection1);
    if (!rows.open(u"select * from T_FieldShow where tablename = ? order by ID"_s, SqlArgs{u"card"_s}))
        return;
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString field = rows.value(r, u"Field"_s).toString().trimmed();
        const QString caption = rows.value(r, u"Name"_s).toString();
        if (field.isEmpty())
            continue;
        // The kind pages repeat their labels as Name_2, Name_3 …
        for (QLabel *l : labels) {
            const QString n = l->objectName();
            // A label matches its field by name, ignoring case, or by that name plus "_" and a
            // single digit. For example, field StartCent also renames StartCent_2, but not
            // StartCent_12.
            if (n.compare(field, Qt::CaseInsensitive) == 0
                || (n.size() == field.size() + 2 && n.startsWith(field, Qt::CaseInsensitive)
                    && n.at(field.size()) == u'_' && n.at(field.size() + 1).isDigit()))
                l->setText(caption);
        }
    }
}

// The label's own object name is the fallback caption when no such label exists.
QString TFrm_AddCard::captionOf(const QString &labelName) const
{
    auto *l = findChild<QLabel *>(labelName);
    return l ? l->text() : labelName;
}

// The same defaults are set on all four kind pages: issued today, no expiry, zero points, the
// current operator as recorder, and an amount of 0 where the page has one.
void TFrm_AddCard::clearForm()
{
    for (QLineEdit *e : {ui->Edit_Name, ui->Edit_Code, ui->Edit_dw, ui->Edit_Address, ui->Edit_tel, ui->Edit_Email,
                         ui->Edit_Mobile, ui->Edit_Zip, ui->Edit_Other1, ui->Edit_Other2, ui->Edit_Other3,
                         ui->Edit_Pass2, ui->Edit_truepass, ui->Edit_Pass3, ui->Edit_Pass4, ui->memo1, ui->memo2,
                         ui->memo3, ui->memo4})
        e->clear();
    ui->Combo_mz->setEditText(QString());
    ui->Combo_CardLevel->setEditText(QString());
    ui->Combo_Other5->setEditText(QString());
    ui->Combo_Other6->setEditText(QString());
    clearDate(ui->DE_Birthday);
    clearDate(ui->DateEdit1);
    const QString op = Session::instance().CurrentOperator;
    for (int i = 0; i < 4; ++i) {
        const Page p = page(i);
        p.issue->setDate(QDate::currentDate()); // a new card is issued today
        clearDate(p.expiry);
        p.cent->setText(u"0"_s);
        p.startCent->setText(u"0"_s);
        p.recorder->setEditText(op);
        if (p.amount)
            p.amount->setText(u"0"_s);
    }
    setCategory({}, {});
    setPicture({});
}

// The kind combo's index is the page index; an index with no page leaves the page unchanged.
void TFrm_AddCard::Combo_CardChange()
{
    const int index = ui->Combo_Card->currentIndex();
    if (index >= 0 && index < ui->PageControl1->count())
        ui->PageControl1->setCurrentIndex(index);
}

void TFrm_AddCard::setCategory(const QString &code, const QString &name)
{
    CategoryCode = code;
    ui->Edit_Category->setText(name);
}

// PicturePath keeps the path as given even when the file is missing; only the shown image falls
// back to nopic.jpg. If that cannot be loaded either, a text placeholder appears.
void TFrm_AddCard::setPicture(const QString &path)
{
    PicturePath = path;
    QString shown = path;
    if (shown.isEmpty() || !QFileInfo::exists(shown))
        shown = AppPaths::file(u"nopic.jpg"_s);
    QPixmap pix(shown);
    if (pix.isNull()) {
        ui->Image1->setPixmap({});
        ui->Image1->setText(u"(图片)"_s);
        return;
    }
    // The image is scaled into the label's minimum size, keeping its proportions.
    ui->Image1->setPixmap(pix.scaled(ui->Image1->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Fills the form from the card query's current row. With a closed query or no current row it
// returns and leaves the form as it was.
void TFrm_AddCard::LoadCurrentMember()
{
    TFrm_Data *dm = Frm_Data();
    DataSet *c = dm->Qry_Card;
    if (!c->isOpen() || c->currentRow() < 0)
        return;
    // What a save compares with and guards by: the row as stored now.
    m_userId = c->value(u"UserID"_s).toLongLong();
    QString error;
    // m_userId and m_asRead are what UpdateMember later compares with to notice a change made
    // meanwhile. If the read fails, the warning is shown and the form is still filled from the
    // list row.
    if (!members::readMember(dm->ADOConnection1, m_userId, &m_asRead, &error))
        Prompt::warning(this, WarningCaption, error);
    ui->Edit_Name->setText(c->text(u"MemName"_s));
    ui->Combo_sex->setCurrentText(c->text(u"Sex"_s));
    setDate(ui->DE_Birthday, c->value(u"Birthday"_s));
    const QString category = c->text(u"Category"_s);
    // Only the category code is stored with the member; its name is looked up in Mem_Category for
    // the box.
    const QString categoryName =
        category.isEmpty() ? QString()
                           : dm->ADOConnection1.scalar(u"select name from Mem_Category where code = ?"_s,
                                                       SqlArgs{category}).toString();
    setCategory(category, categoryName);
    ui->Combo_mz->setEditText(c->text(u"mz"_s));
    ui->Edit_dw->setText(c->text(u"dw"_s));
    ui->Edit_Mobile->setText(c->text(u"Mobile"_s));
    ui->Edit_Address->setText(c->text(u"address"_s));
    ui->Edit_tel->setText(c->text(u"tel"_s));
    ui->Edit_Email->setText(c->text(u"email"_s));
    ui->Edit_Zip->setText(c->text(u"Zip"_s));
    setPicture(c->text(u"Pic"_s));
    ui->Edit_Other1->setText(c->text(u"Other1"_s));
    ui->Edit_Other2->setText(c->text(u"Other2"_s));
    ui->Edit_Other3->setText(c->text(u"Other3"_s));
    setDate(ui->DateEdit1, c->value(u"Other4"_s));
    ui->Combo_Other5->setEditText(c->text(u"Other5"_s));
    ui->Combo_Other6->setEditText(c->text(u"Other6"_s));

    const QString kind = c->text(u"NewCard"_s);
    const int index = members::cardKinds().indexOf(kind);
    // The kind's position in cardKinds is both the page and the combo index. Common fields are
    // already loaded at this point.
    if (index < 0)
        return; // an unknown kind changes no page
    ui->PageControl1->setCurrentIndex(index);
    const Page p = page(index);
    // Page 1 fills both password boxes, so the match check in Btn_OKClick passes when nothing is
    // changed. Page 3 also loads the card level.
    if (index == 1) {
        ui->Edit_Pass2->setText(c->text(u"Password"_s));
        ui->Edit_truepass->setText(c->text(u"Password"_s));
    } else if (index == 3) {
        ui->Edit_Pass4->setText(c->text(u"Password"_s));
        ui->edit_level->setText(c->text(u"CardLevel"_s));
    }
    if (p.amount)
        p.amount->setText(c->money(u"Money"_s).toPlainString());
    ui->Edit_Code->setText(c->text(u"CardCode"_s));
    ui->Combo_Card->setCurrentIndex(index);
    ui->Combo_state->setCurrentText(c->text(u"state"_s));
    const QVariant discount = c->value(u"Discount"_s);
    // A NULL discount leaves the box empty rather than showing 0.
    ui->Combo_CardLevel->setEditText(discount.isNull() ? QString() : fmt::general(discount.toDouble()));
    p.memo->setText(c->text(u"memo"_s));
    p.cent->setText(fmt::general(c->value(u"Cent"_s).toDouble()));
    p.startCent->setText(fmt::general(c->value(u"StartCent"_s).toDouble()));
    p.recorder->setEditText(c->text(u"UserName"_s));
    setDate(p.issue, c->value(u"BeginDate"_s));
    setDate(p.expiry, c->value(u"EndDate"_s));
}

// Null-safe because faultBox can return no box.
void TFrm_AddCard::refocus(QWidget *w)
{
    if (w)
        w->setFocus();
}

// Maps the column named by a failed rule to the box to focus and the caption to name it with. The
// box is null when no box on the current page holds that column.
std::pair<QWidget *, QString> TFrm_AddCard::faultBox(const QString &column) const
{
    const Page p = currentPage();
    if (column == u"CardCode"_s)
        return {ui->Edit_Code, captionOf(u"CardCode"_s)};
    if (column == u"MemName"_s)
        return {ui->Edit_Name, captionOf(u"MemName"_s)};
    if (column == u"StartCent"_s) {
        // The kind pages repeat the label as StartCent_2 …
        const int page = ui->PageControl1->currentIndex();
        // Page index 1 uses the label StartCent_2, index 2 StartCent_3, and so on; page 0 uses
        // plain StartCent.
        return {p.startCent, captionOf(page == 0 ? u"StartCent"_s : QString(u"StartCent_"_s + QString::number(page + 1)))};
    }
    if (column == u"Discount"_s)
        return {ui->Combo_CardLevel, captionOf(u"F_type"_s)};
    if (column == u"Money"_s && p.amount)
        return {p.amount, p.amountLabel->text()};
    return {nullptr, members::columnCaption(column)};
}

// The checks run in order: date texts, password match, the shared member rules, then (when adding)
// a duplicate card number, then count-card leftovers. Any failure focuses the box concerned and
// writes nothing.
void TFrm_AddCard::Btn_OKClick()
{
    TFrm_Data *dm = Frm_Data();
    Database &db = dm->ADOConnection1;
    const Page p = currentPage();
    const int kindIndex = ui->PageControl1->currentIndex();
    // An index with no kind gives an empty kind.
    const QString kind = members::cardKinds().value(kindIndex);

    // A typed text that is not a date is not stored as an empty date.
    for (DateBox *d : findChildren<DateBox *>())
        if (d->isVisibleTo(this) && !d->isValidText()) {
            Prompt::warning(this, WarningCaption, u"“%1”不是日期，请按 2025-01-15 的样子输入。"_s.arg(d->text().trimmed()));
            refocus(d);
            return;
        }
    if (ui->Edit_Pass2->text() != ui->Edit_truepass->text()) {
        Prompt::information(this, u"提示"_s, u"两次输入的密码不一致,请重新输入!"_s);
        ui->Edit_truepass->clear();
        refocus(ui->Edit_truepass);
        return;
    }
    // The rules the import and the member operations keep too, checked before anything is written.
    members::MemberInput in;
    in.cardCode = ui->Edit_Code->text();
    in.name = ui->Edit_Name->text();
    in.kind = kind;
    in.state = ui->Combo_state->currentText();
    in.discount = ui->Combo_CardLevel->currentText();
    in.startCent = p.startCent->text();
    // The opening amount counts only when adding, on a page that has an amount box.
    if (AddMode == 1 && p.amount)
        in.opening = p.amount->text(); // empty: nothing paid
    members::MemberValues values;
    if (const fields::Fault f = members::checkMember(in, &values)) {
        const auto [box, caption] = faultBox(f.column);
        // An empty card number or name is said without "!", as this editor always said it.
        Prompt::show(this, WarningCaption,
                     f.rule == members::RequiredRule ? QString(caption + f.rule) : fields::windowText(f, caption),
                     Prompt::Icon::Information);
        refocus(box);
        return;
    }
    // The card number's uniqueness is checked only when adding, because editing locks the number.
    // A failed check (ok false) is a database error, not a duplicate.
    if (AddMode == 1) {
        bool ok = false;
        const bool taken = members::CardCodeTaken(db, ui->Edit_Code->text(), &ok);
        if (!ok) {
            Prompt::databaseError(this, db.lastError());
            return;
        }
        if (taken) {
            const QString cap = captionOf(u"CardCode"_s);
            Prompt::show(this, WarningCaption, QString(cap + u"有重复，请您换一个"_s + cap), Prompt::Icon::Information);
            refocus(ui->Edit_Code);
            return;
        }
    }
    const double startCent = values.startCent;
    const Money opening = values.opening;
    qint64 uses = 0;
    // For a count card the opening amount, read as a number, becomes the number of uses.
    if (kind == members::KindCount)
        members::CountCardUses(opening.toPlainString(), &uses);
    // A count card buys whole uses: money left over is said before anything is saved.
    if (AddMode == 1 && p.amount && kind == members::KindCount)
        if (const QString leftOver = members::countCardLeftOverQuestion(opening);
            !leftOver.isEmpty() && !Prompt::yesNo(this, u"提示"_s, leftOver)) {
            refocus(p.amount);
            return;
        }

    QVariantMap cols;
    cols[u"BeginDate"_s] = dayOrZero(p.issue);
    cols[u"EndDate"_s] = dayOrZero(p.expiry);
    cols[u"MemName"_s] = ui->Edit_Name->text();
    cols[u"dw"_s] = ui->Edit_dw->text();
    cols[u"Sex"_s] = ui->Combo_sex->currentText();
    cols[u"state"_s] = ui->Combo_state->currentText();
    cols[u"Birthday"_s] = dayOrNull(ui->DE_Birthday);
    cols[u"mz"_s] = ui->Combo_mz->currentText();
    cols[u"Mobile"_s] = ui->Edit_Mobile->text();
    cols[u"address"_s] = ui->Edit_Address->text();
    cols[u"tel"_s] = ui->Edit_tel->text();
    cols[u"email"_s] = ui->Edit_Email->text();
    cols[u"StartCent"_s] = startCent;
    cols[u"Discount"_s] = values.discount;
    cols[u"UserName"_s] = p.recorder->currentText();
    cols[u"Zip"_s] = ui->Edit_Zip->text();
    cols[u"Pic"_s] = PicturePath;
    cols[u"Category"_s] = CategoryCode;
    cols[u"memo"_s] = p.memo->text();
    cols[u"Other1"_s] = ui->Edit_Other1->text();
    cols[u"Other2"_s] = ui->Edit_Other2->text();
    cols[u"Other3"_s] = ui->Edit_Other3->text();
    cols[u"Other4"_s] = dayOrNull(ui->DateEdit1);
    cols[u"Other5"_s] = ui->Combo_Other5->currentText();
    cols[u"Other6"_s] = ui->Combo_Other6->currentText();
    // The password is written only from a page that has a password box, and when editing only with
    // the change-password right. Otherwise the stored password is left untouched.
    if (p.password && (AddMode == 1 || permission::granted(Right::ChangeCardPassword)))
        cols[u"Password"_s] = p.password->text();
    if (kind == members::KindUpgrade)
        cols[u"CardLevel"_s] = ui->edit_level->text();

    DataSet *cards = dm->Qry_Card;
    QString error;
    if (AddMode == 1) {
        // Number, kind, current points and balance are set only on a new member, which is why the
        // editor locks them.
        cols[u"CardCode"_s] = ui->Edit_Code->text();
        cols[u"NewCard"_s] = kind;
        cols[u"Cent"_s] = startCent;
        if (kind != members::KindUpgrade)
            cols[u"CardLevel"_s] = QString();
        if (kind == members::KindCount)
            cols[u"Money"_s] = db.money(Money::fromUnits(uses * 10000));
        else if (members::kindHasBalance(kind))
            cols[u"Money"_s] = db.money(opening);
        members::NewMember m;
        m.columns = cols;
        m.openingAmount = opening;
        m.recorder = p.recorder->currentText();
        qint64 id = 0;
        if (!members::AddMember(db, m, &id, &error)) {
            Prompt::databaseError(this, error);
            return;
        }
        // After a successful add the list is moved to the new member; the dialog then closes
        // through accept.
        clearForm();
        if (cards->isOpen()) {
            cards->refresh();
            cards->locate(u"UserID"_s, id);
        }
    } else {
        // The update is guarded by the row as read. A member changed meanwhile gets a plain
        // warning, other failures a database error, and the dialog stays open either way.
        if (!members::UpdateMember(db, m_userId, m_asRead, cols, &error)) {
            if (error == rows::ChangedMeanwhile)
                Prompt::warning(this, WarningCaption, error);
            else
                Prompt::databaseError(this, error);
            return;
        }
        cards->refresh();
        cards->locate(u"UserID"_s, m_userId);
    }
    accept();
}

void TFrm_AddCard::Edit_CategoryButtonClick()
{
    // The chosen code and name come back through the callback and replace the current category.
    TFrm_Tree::open(this, u"Mem_Category"_s, u"会员分组"_s, 1,
                    [this](const QString &code, const QString &name) { setCategory(code, name); });
}

void TFrm_AddCard::Image1DblClick()
{
    const QString file = Prompt::openFileName(this, u"选择照片"_s, QString(),
                                              u"图片文件 (*.png *.jpg *.jpeg *.bmp);;所有文件 (*)"_s);
    // A cancelled chooser keeps the current photo.
    if (!file.isEmpty())
        setPicture(file);
}

void TFrm_AddCard::ShowLevelGrid()
{
    DataGrid *grid = ui->DBGridEh1;
    // The popup is at least 260 wide and sits just under the level box.
    grid->resize(std::max(ui->edit_level->width(), 260), 160);
    grid->move(ui->edit_level->mapToGlobal(QPoint(0, ui->edit_level->height())));
    grid->setVisible(true);
}

// Picking a level also sets its discount and closes the popup; a click with no current row does
// nothing.
void TFrm_AddCard::DBGridEh1CellClick()
{
    if (m_levels->currentRow() < 0)
        return;
    ui->edit_level->setText(m_levels->text(u"CardType"_s));
    ui->Combo_CardLevel->setEditText(m_levels->text(m_levels->currentRow(), m_levels->fieldIndex(u"Discount"_s)));
    ui->DBGridEh1->setVisible(false);
}

// Moving the card query and reloading also moves m_userId and m_asRead to the new member, so a
// later save guards the right row.
void TFrm_AddCard::navigate(int how)
{
    DataSet *cards = Frm_Data()->Qry_Card;
    if (!cards->isOpen())
        return;
    switch (how) {
    case 0: cards->first(); break;
    case 1: cards->prior(); break;
    case 2: cards->next(); break;
    default: cards->last(); break;
    }
    LoadCurrentMember();
}

bool TFrm_AddCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter on a filtered box moves focus to the next widget and is consumed. Buttons are
        // excluded so Enter still presses them.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !qobject_cast<QAbstractButton *>(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
