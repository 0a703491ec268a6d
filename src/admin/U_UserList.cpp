/*
 * Lists operators and roles on two tabs and sends every add and edit through one editor dialog,
 * and every delete through the operators module. The constructor builds the tabs and buttons,
 * wires each signal and calls PageControl1Change once so that only the first tab's buttons show.
 * The first showEvent then loads both lists through FormShow. Each row keeps its record key in
 * column 0 under Qt::UserRole, which keyOf reads back, so the displayed number text is never
 * parsed. After an editor save the onSaved callback reloads both lists, while a delete reloads
 * only the list it touched.
 */
#include "U_UserList.h"

#include "U_UserRight.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/Operators.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Builds a flat, row-selecting list; widths apply to the first widths.size() columns, so a shorter
// width list leaves the remaining columns at their default width.
QTreeWidget *newList(const QString &name, const QStringList &captions, const QList<int> &widths)
{
    auto *list = new QTreeWidget;
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are read-only here; every change goes through the editor dialog or a delete button.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QPushButton *newButton(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}
} // namespace

TFrm_UserList::TFrm_UserList(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFrm_UserList"_s);
    setWindowTitle(u"操作员管理"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(u"PageControl1"_s);
    // Column 0 shows the key as text; LoadUsers and LoadParts also store the same key as item
    // data.
    ListView1 = newList(u"ListView1"_s, {u"编号"_s, u"用户姓名"_s, u"用户描述"_s}, {60, 100, 150});
    ListView2 = newList(u"ListView2"_s, {u"编号"_s, u"角色名称"_s, u"角色描述"_s}, {60, 100, 200});
    PageControl1->addTab(ListView1, u"用户列表"_s);
    PageControl1->addTab(ListView2, u"角色列表"_s);

    Btn_Add = newButton(u"Btn_Add"_s, u"新建&A"_s);
    Btn_Edit = newButton(u"Btn_Edit"_s, u"修改&E"_s);
    Btn_Del = newButton(u"Btn_Del"_s, u"删除&D"_s);
    Btn_AddPart = newButton(u"Btn_AddPart"_s, u"新建角色"_s);
    Btn_DelPart = newButton(u"Btn_DelPart"_s, u"删除角色"_s);
    Btn_Exit = newButton(u"Btn_Exit"_s, u"退出&Q"_s);
    auto *buttons = new QVBoxLayout;
    // Both tabs' buttons share one column; PageControl1Change hides those not belonging to the
    // current tab, so this order is the visible order.
    for (QPushButton *b : {Btn_Add, Btn_AddPart, Btn_Edit, Btn_Del, Btn_DelPart})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Btn_Exit);
    auto *top = new QHBoxLayout(this);
    top->addWidget(PageControl1, 1);
    top->addLayout(buttons);
    setMinimumSize(520, 320);

    // The right-click menu exists on the user list only, and its single entry reloads the users.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    QAction *refresh = PopupMenu1->addAction(u"刷新"_s);
    refresh->setObjectName(u"N1"_s);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, hence the mapping through the viewport rather
    // than the tree widget itself.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(p)); });
    connect(refresh, &QAction::triggered, this, &TFrm_UserList::LoadUsers);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrm_UserList::PageControl1Change);
    connect(Btn_Add, &QPushButton::clicked, this, &TFrm_UserList::Btn_AddClick);
    connect(Btn_Edit, &QPushButton::clicked, this, &TFrm_UserList::Btn_EditClick);
    connect(Btn_Del, &QPushButton::clicked, this, &TFrm_UserList::Btn_DelClick);
    connect(Btn_AddPart, &QPushButton::clicked, this, &TFrm_UserList::Btn_AddPartClick);
    connect(Btn_DelPart, &QPushButton::clicked, this, &TFrm_UserList::Btn_DelPartClick);
    connect(Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking a user takes the same path as the Edit button, including the superuser
    // guard.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TFrm_UserList::Btn_EditClick);
    connect(ListView2, &QTreeWidget::itemDoubleClicked, this, &TFrm_UserList::ListView2DblClick);
    // Runs while m_shown is still false, so it only sets button visibility and does not query the
    // roles table.
    PageControl1Change();
}

TFrm_UserList::~TFrm_UserList() = default;

void TFrm_UserList::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Loads only on the first show; later shows keep the rows already loaded.
    if (!m_shown)
        FormShow();
}

void TFrm_UserList::FormShow()
{
    // Set first: from now on, a switch to the roles tab reloads that list.
    m_shown = true;
    LoadUsers();
    LoadParts();
}

qint64 TFrm_UserList::keyOf(const QTreeWidgetItem *item)
{
    // A null item gives 0, and so does data that toLongLong cannot convert.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void TFrm_UserList::LoadUsers()
{
    // Cleared first, so a failed query leaves an empty list with the error prompt rather than
    // stale rows.
    ListView1->clear();
    QSqlQuery q;
    QString error;
    // Columns are read by position (0 key, 1 name, 2 remark, 3 IsUser), so the SELECT order must
    // match the reads below.
    if (!Frm_Data()->ADOConnection1.query(q, u"SELECT UserID, UserName, Remark, IsUser FROM Admin ORDER BY UserID"_s,
                                          SqlArgs{}, &error)) {
        Prompt::databaseError(this, error);
        return;
    }
    const QIcon user = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon other = style()->standardIcon(QStyle::SP_DialogCancelButton);
    while (q.next()) {
        auto *item = new QTreeWidgetItem(ListView1, QStringList{q.value(0).toString(), q.value(1).toString(),
                                                                 q.value(2).toString()});
        item->setData(0, Qt::UserRole, q.value(0).toLongLong());
        // A non-zero IsUser gets the apply icon and zero gets the cancel icon; for example, 1
        // shows apply and 0 shows cancel.
        item->setIcon(0, q.value(3).toInt() != 0 ? user : other);
    }
}

void TFrm_UserList::LoadParts()
{
    // Same pattern as LoadUsers, without the icon column.
    ListView2->clear();
    QSqlQuery q;
    QString error;
    if (!Frm_Data()->ADOConnection1.query(q, u"SELECT PartID, PartName, Remark FROM T_Part ORDER BY PartID"_s,
                                          SqlArgs{}, &error)) {
        Prompt::databaseError(this, error);
        return;
    }
    while (q.next()) {
        auto *item = new QTreeWidgetItem(ListView2, QStringList{q.value(0).toString(), q.value(1).toString(),
                                                                 q.value(2).toString()});
        item->setData(0, Qt::UserRole, q.value(0).toLongLong());
    }
}

void TFrm_UserList::PageControl1Change()
{
    // Index 0 is the users tab, as added in the constructor; any other index counts as roles.
    const bool users = PageControl1->currentIndex() == 0;
    Btn_Add->setVisible(users);
    Btn_Del->setVisible(users);
    Btn_AddPart->setVisible(!users);
    Btn_DelPart->setVisible(!users);
    // Once the dialog has shown, entering the roles tab reloads it, so the list reflects the table
    // at the time of switching.
    if (!users && m_shown)
        LoadParts();
}

void TFrm_UserList::openEditor(bool newRecord, const QString &subject, qint64 id)
{
    // Modal and on the stack, so this call returns only when the editor closes; both lists reload
    // after any save, whatever the subject.
    TFrm_UserRight dlg(this);
    dlg.NewRecord = newRecord;
    dlg.Subject = subject;
    dlg.RecordID = id;
    // The lambda captures this; it can only run while dlg exists, which is inside this call.
    dlg.onSaved = [this] {
        LoadUsers();
        LoadParts();
    };
    dlg.exec();
}

// A new record carries id 0; the editor branches on NewRecord, not on the id.
void TFrm_UserList::Btn_AddClick() { openEditor(true, u"User"_s, 0); }

void TFrm_UserList::Btn_EditClick()
{
    // Edit serves both tabs; on the roles tab it takes the role double-click path.
    if (PageControl1->currentIndex() == 1) {
        ListView2DblClick();
        return;
    }
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item)
        return;
    // The superuser row cannot be edited here; a prompt is shown instead.
    if (keyOf(item) == operators::SuperUserId) {
        Prompt::show(this, u"确认"_s, operators::ProtectedEdit, Prompt::Icon::Question, QMessageBox::Ok);
        return;
    }
    openEditor(false, u"User"_s, keyOf(item));
}

void TFrm_UserList::ListView2DblClick()
{
    if (QTreeWidgetItem *item = ListView2->currentItem())
        openEditor(false, u"Part"_s, keyOf(item));
}

void TFrm_UserList::Btn_DelClick()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item)
        return;
    // Asks first, with No as the default; declining ends with nothing changed.
    if (!Prompt::yesNoDefaultNo(this, u"警告"_s,
                                u"您确认要删除该用户吗？\n操作员“%1”和他的权限设置将被删除，不能恢复。"_s.arg(item->text(1)),
                                Prompt::Icon::Information))
        return;
    // The superuser row is refused only after the confirmation, with an information prompt.
    if (keyOf(item) == operators::SuperUserId) {
        Prompt::information(this, u"警告"_s, operators::ProtectedDelete);
        return;
    }
    // On failure the list still reloads, so it shows what the table now holds.
    if (const OpResult r = operators::deleteOperator(Frm_Data()->ADOConnection1, keyOf(item)); !r) {
        Prompt::warning(this, u"警告"_s, u"删除用户失败!"_s);
        LoadUsers();
        return;
    }
    Prompt::plain(this, u"删除用户成功!"_s);
    LoadUsers();
}

void TFrm_UserList::Btn_AddPartClick() { openEditor(true, u"Part"_s, 0); }

void TFrm_UserList::Btn_DelPartClick()
{
    QTreeWidgetItem *item = ListView2->currentItem();
    if (!item)
        return;
    if (!Prompt::yesNoDefaultNo(this, u"警告"_s,
                                u"您确认要删除该角色吗？\n角色“%1”和它的权限模板将被删除，不能恢复。"_s.arg(item->text(1)),
                                Prompt::Icon::Information))
        return;
    // Unlike user deletion, the failure text comes from the operators module and the list is left
    // as it is; on success only the roles reload.
    if (const OpResult r = operators::deleteRole(Frm_Data()->ADOConnection1, keyOf(item)); !r) {
        Prompt::warning(this, u"警告"_s, r.error);
        return;
    }
    LoadParts();
}
