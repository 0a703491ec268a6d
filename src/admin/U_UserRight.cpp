/*
 * Edits one operator or one role, chosen by Subject, together with a rights tree. The constructor
 * builds the form and shows the built-in catalogue. The first showEvent runs FormShow, which needs
 * NewRecord, Subject and RecordID set by then; it hides the operator-only fields for roles and
 * loads the record and its rights. For a new operator the tree is only a preview that
 * Combo_UserChange refills from the chosen role, and btSaveClick adds the operator without passing
 * the tree. Every other save passes the tree's states to the operators module and, on success,
 * calls onSaved.
 */
#include "U_UserRight.h"

#include "RightsTree.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "ops/Operators.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace operators;

namespace {
// Sets the object name and hands the widget back, so creating and naming a widget fit in one
// expression.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}
} // namespace

TFrm_UserRight::TFrm_UserRight(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFrm_UserRight"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    GroupBox1 = named(new QGroupBox(u"操作员信息"_s, this), u"GroupBox1"_s);
    Label1 = named(new QLabel(u"用户名称"_s), u"Label1"_s);
    Label2 = named(new QLabel(u"初始密码"_s), u"Label2"_s);
    Label3 = named(new QLabel(u"用户权限"_s), u"Label3"_s);
    Label4 = named(new QLabel(u"用户描述"_s), u"Label4"_s);
    Edit_Name = named(new QLineEdit, u"Edit_Name"_s);
    Edit_Name->setMaxLength(20);
    Edit_Pass = named(new QLineEdit, u"Edit_Pass"_s);
    Edit_Pass->setMaxLength(50);
    Combo_User = named(new QComboBox, u"Combo_User"_s);
    // Editable so a role name can be typed; NoInsert keeps typed text out of the item list, which
    // Combo_UserChange relies on to tell a listed role from a typed name.
    Combo_User->setEditable(true);
    Combo_User->setInsertPolicy(QComboBox::NoInsert);
    Memo_User = named(new QPlainTextEdit, u"Memo_User"_s);
    Memo_User->setTabChangesFocus(true);
    auto *form = new QFormLayout(GroupBox1);
    form->addRow(Label1, Edit_Name);
    form->addRow(Label2, Edit_Pass);
    form->addRow(Label3, Combo_User);
    form->addRow(Label4, Memo_User);

    GroupBox2 = named(new QGroupBox(u"操作权限"_s, this), u"GroupBox2"_s);
    RzCheckTree1 = named(new QTreeWidget, u"RzCheckTree1"_s);
    RzCheckTree1->setHeaderHidden(true);
    RzCheckTree1->setMinimumSize(260, 440);
    (new QVBoxLayout(GroupBox2))->addWidget(RzCheckTree1);

    btSave = named(new QPushButton(u"保存(&S)"_s), u"btSave"_s);
    btClose = named(new QPushButton(u"退出(&Q)"_s), u"btClose"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btClose);

    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addStretch();
    left->addLayout(buttons);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addWidget(GroupBox2, 1);

    // Fills the tree at once so it is not empty before FormShow replaces it.
    ShowBuiltInCatalogue(RzCheckTree1);
    connect(Combo_User, &QComboBox::currentTextChanged, this, &TFrm_UserRight::Combo_UserChange);
    connect(btSave, &QPushButton::clicked, this, &TFrm_UserRight::btSaveClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_UserRight::~TFrm_UserRight() = default;

void TFrm_UserRight::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The flag makes later shows keep the edits in progress instead of reloading the record.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_UserRight::FormShow()
{
    m_shown = true;
    Database &db = Frm_Data()->ADOConnection1;
    // Blocks currentTextChanged while role names are loaded and the text is cleared, so
    // Combo_UserChange does not rebuild the tree for each item.
    const QSignalBlocker block(Combo_User);
    Combo_User->clear();
    QSqlQuery q;
    QString error;
    // A failed query leaves the combo empty, with no prompt.
    if (db.query(q, u"SELECT PartName FROM T_Part ORDER BY PartID"_s, SqlArgs{}, &error))
        while (q.next())
            Combo_User->addItem(q.value(0).toString().trimmed());
    Combo_User->setCurrentIndex(-1);
    Combo_User->setEditText(QString());

    // For a role, the password and role fields do not apply and are hidden.
    if (!isUser()) {
        Label1->setText(u"角色名称"_s);
        Label4->setText(u"角色描述"_s);
        GroupBox1->setTitle(u"角色信息"_s);
        for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(Edit_Pass),
                           static_cast<QWidget *>(Label3), static_cast<QWidget *>(Combo_User)})
            w->hide();
        if (NewRecord) {
            setWindowTitle(u"新增角色"_s);
            QList<RightRow> catalogue;
            // On a failed read the error is shown, and the tree is still filled from the catalogue
            // list as it stands.
            if (const OpResult r = readCatalogue(db, &catalogue); !r)
                Prompt::databaseError(this, r.error);
            FillRightsTree(RzCheckTree1, catalogue);
            return;
        }
        setWindowTitle(u"编辑角色"_s);
        Role role;
        // A failed read shows the warning and leaves the fields empty.
        if (const OpResult r = readRole(db, RecordID, &role); !r) {
            Prompt::warning(this, u"警告"_s, r.error);
            return;
        }
        Edit_Name->setText(role.name);
        Memo_User->setPlainText(role.remark);
        // The built-in roles keep their names: the program relies on them.
        Edit_Name->setEnabled(!isBuiltInRole(role.name));
        (void)LoadRightsTree(RzCheckTree1, u"T_PartAuthority"_s, role.name);
        return;
    }

    // A new operator starts with blank fields and the built-in catalogue until a role is picked.
    if (NewRecord) {
        setWindowTitle(u"新增操作员"_s);
        Edit_Name->clear();
        Edit_Pass->clear();
        Memo_User->clear();
        ShowBuiltInCatalogue(RzCheckTree1);
        return;
    }
    setWindowTitle(u"编辑操作员"_s);
    Operator op;
    if (const OpResult r = readOperator(db, RecordID, &op); !r) {
        Prompt::warning(this, u"警告"_s, r.error);
        return;
    }
    Edit_Name->setText(op.name);
    // The password is never shown: the box starts empty and an empty box keeps it.
    Edit_Pass->clear();
    Edit_Pass->setPlaceholderText(u"不修改请留空"_s);
    Combo_User->setEditText(op.role);
    Memo_User->setPlainText(op.remark);
    // Name and role are fixed for an existing operator; only the password, remark and rights can
    // change, which is what updateOperator receives.
    Edit_Name->setEnabled(false);
    Combo_User->setEnabled(false);
    // A failure while filling leaves the tree as far as it got.
    (void)LoadRightsTree(RzCheckTree1, u"T_UserAuthority"_s, op.name);
}

void TFrm_UserRight::Combo_UserChange()
{
    // Only a new operator previews; roles and existing operators show their own stored rights.
    if (!isUser() || !NewRecord)
        return;
    // A preview of exactly what the new operator receives: the chosen role's own rows.
    // A typed name that is no role gives no rights, so the catalogue shows all cleared.
    const QString role = Combo_User->currentText().trimmed();
    // findText searches the listed items only; typing a name that is not among the loaded roles
    // gives -1 and takes the cleared-catalogue branch.
    if (Combo_User->findText(role) < 0) {
        QList<RightRow> catalogue;
        (void)readCatalogue(Frm_Data()->ADOConnection1, &catalogue);
        for (RightRow &r : catalogue)
            r.tag = Cleared;
        FillRightsTree(RzCheckTree1, catalogue);
        return;
    }
    (void)LoadRightsTree(RzCheckTree1, u"T_PartAuthority"_s, role);
}

void TFrm_UserRight::btSaveClick()
{
    Database &db = Frm_Data()->ADOConnection1;
    // A new operator is saved from name, password, role and remark alone; the tree is not passed.
    if (isUser() && NewRecord) {
        const OpResult r = addOperator(db, Edit_Name->text(), Edit_Pass->text(), Combo_User->currentText(),
                                       Memo_User->toPlainText());
        if (!r) {
            Prompt::information(this, u"警告"_s, r.error);
            // Focus moves to the field the error names; any other error leaves focus where it was.
            if (r.error == RoleMissing)
                Combo_User->setFocus();
            else if (r.error == NameEmpty || r.error == NameTaken)
                Edit_Name->setFocus();
            return;
        }
        Prompt::plain(this, u"添加操作员成功"_s);
        if (onSaved)
            onSaved();
        // Returns without accept(), so the dialog stays open after adding an operator, with its
        // fields unchanged.
        return;
    }
    // Read once, before the branch, for the three saves that store rights.
    const QList<TreeState> tree = RightsTreeStates(RzCheckTree1);
    OpResult r;
    if (isUser())
        r = updateOperator(db, RecordID, Edit_Pass->text(), Memo_User->toPlainText(), tree);
    else if (NewRecord)
        r = addRole(db, Edit_Name->text(), Memo_User->toPlainText(), tree);
    else
        r = updateRole(db, RecordID, Edit_Name->text(), Memo_User->toPlainText(), tree);
    if (!r) {
        Prompt::warning(this, u"警告"_s, r.error);
        return;
    }
    Prompt::plain(this, u"保存成功"_s);
    if (onSaved)
        onSaved();
    // Only these saves close the dialog.
    accept();
}
