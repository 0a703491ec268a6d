/*
 * The shared look-up list window: a protected constructor lets each list choose its table, caption
 * and label. The window is either browsing or editing, and setBrowsing switches between the two
 * sets of buttons. Add and edit fill the name box and switch to editing. Save calls
 * dictionaries::add or rename, then reopens the shared Frm_Data()->Qry_Other query positioned on
 * the saved row. Delete confirms, removes the row and reopens the query. done() stores the grid
 * layout and detaches the grid from the shared query before the dialog closes.
 */
#include "U_Dictionary.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The grid configuration name under which the column layout is built and saved.
const QString GridConfig = u"other"_s;
}

TFrm_Dictionary::TFrm_Dictionary(dictionaries::List list, const QString &caption, const QString &label,
                                 QWidget *parent)
    : QDialog(parent), m_list(list)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *bar = new QToolBar;
    bar->setObjectName(u"ToolBar1"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A null handler leaves the button unconnected, so its caller can connect it to something
    // else.
    auto button = [&](const QString &name, const QString &text, void (TFrm_Dictionary::*handler)()) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setMinimumWidth(64);
        bar->addWidget(b);
        if (handler)
            connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    ToolButton1 = button(u"ToolButton1"_s, u"新增&A"_s, &TFrm_Dictionary::ToolButton1Click);
    ToolButton2 = button(u"ToolButton2"_s, u"编辑&E"_s, &TFrm_Dictionary::ToolButton2Click);
    ToolButton3 = button(u"ToolButton3"_s, u"删除&D"_s, &TFrm_Dictionary::ToolButton3Click);
    bar->addSeparator();
    ToolButton5 = button(u"ToolButton5"_s, u"保存&S"_s, &TFrm_Dictionary::ToolButton5Click);
    ToolButton8 = button(u"ToolButton8"_s, u"取消&C"_s, &TFrm_Dictionary::ToolButton8Click);
    bar->addSeparator();
    ToolButton6 = button(u"ToolButton6"_s, u"退出&Q"_s, nullptr);
    connect(ToolButton6, &QToolButton::clicked, this, &QDialog::reject);

    Label1 = new QLabel(label);
    Label1->setObjectName(u"Label1"_s);
    Edit_personnel = new QLineEdit;
    Edit_personnel->setObjectName(u"Edit_personnel"_s);
    // Units allow 20 characters and every other list allows 30.
    Edit_personnel->setMaxLength(list == dictionaries::List::Units ? 20 : 30);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Label1);
    nameRow->addWidget(Edit_personnel, 1);

    DBGridEh1 = new DataGrid;
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    auto *top = new QVBoxLayout(this);
    top->addWidget(bar);
    top->addLayout(nameRow);
    top->addWidget(DBGridEh1, 1);
    resize(420, 380);
}

TFrm_Dictionary::~TFrm_Dictionary() = default;

void TFrm_Dictionary::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown)
        FormShow();
}

// If the query fails to open, the grid is left as it was and the call returns false. An ID of 0 or
// less leaves the cursor wherever the query opened.
bool TFrm_Dictionary::reopen(qint64 currentId)
{
    TFrm_Data *dm = Frm_Data();
    // In key order: the goods editor proposes the fourth unit, so the order means something.
    if (!dm->OpenSQL(dm->Qry_Other, u"select * from "_s + dictionaries::tableOf(m_list) + u" order by ID"_s))
        return false;
    DBGridEh1->setDataSet(dm->Qry_Other);
    BuildGridColumns(DBGridEh1, dm->Qry_Other, GridConfig);
    if (currentId > 0)
        dm->Qry_Other->locate(u"ID"_s, currentId);
    return true;
}

void TFrm_Dictionary::FormShow()
{
    m_shown = true;
    setBrowsing(true);
    // No row to keep selected on first show.
    reopen(0);
}

// Add, edit and delete work only while browsing; save and cancel work only while editing.
void TFrm_Dictionary::setBrowsing(bool browsing)
{
    ToolButton1->setEnabled(browsing);
    ToolButton2->setEnabled(browsing);
    ToolButton3->setEnabled(browsing);
    ToolButton5->setEnabled(!browsing);
    ToolButton8->setEnabled(!browsing);
}

void TFrm_Dictionary::ToolButton1Click()
{
    AddMode = 1;
    Edit_personnel->clear();
    setBrowsing(false);
    Edit_personnel->setFocus();
}

void TFrm_Dictionary::ToolButton2Click()
{
    DataSet *q = Frm_Data()->Qry_Other;
    // With an empty list there is nothing to edit, so the mode stays browsing.
    if (q->isEmpty())
        return;
    AddMode = 0;
    Edit_personnel->setText(q->text(u"Name"_s));
    setBrowsing(false);
    Edit_personnel->setFocus();
}

void TFrm_Dictionary::ToolButton5Click()
{
    Database &db = Frm_Data()->ADOConnection1;
    DataSet *q = Frm_Data()->Qry_Other;
    qint64 id = 0;
    OpResult r;
    // AddMode decides between adding and renaming. When renaming, the ID is read from the grid's
    // current row at the moment of saving.
    if (AddMode == 1) {
        r = dictionaries::add(db, m_list, Edit_personnel->text(), &id);
    } else {
        id = q->value(u"ID"_s).toLongLong();
        r = dictionaries::rename(db, m_list, id, Edit_personnel->text());
    }
    if (!r) {
        // The error text itself decides the prompt: an empty name is an error, a taken name is a
        // question-style notice, and anything else is reported as a database error.
        if (r.error == dictionaries::NameEmpty)
            Prompt::error(this, u"警告"_s, r.error);
        else if (r.error == dictionaries::NameTaken)
            Prompt::show(this, QString(), r.error, Prompt::Icon::Question, QMessageBox::Ok);
        else
            Prompt::databaseError(this, r.error);
        // Editing mode stays, so the operator can correct the name.
        Edit_personnel->setFocus();
        return;
    }
    // Reopening on the saved ID keeps the new or renamed row selected.
    reopen(id);
    setBrowsing(true);
}

// Cancel only returns to browsing; the name box keeps its text.
void TFrm_Dictionary::ToolButton8Click() { setBrowsing(true); }

void TFrm_Dictionary::ToolButton3Click()
{
    // Delete first returns to browsing, whatever the answer, which drops any add or edit in
    // progress.
    ToolButton5->setEnabled(false);
    ToolButton8->setEnabled(false);
    ToolButton1->setEnabled(true);
    ToolButton2->setEnabled(true);
    ToolButton3->setEnabled(true);
    DataSet *q = Frm_Data()->Qry_Other;
    // The emptiness check comes only after the answer, so an empty list still asks the question
    // but deletes nothing.
    if (Prompt::yesNoDefaultNo(this, u"删除记录"_s, u"您确定要删除这条记录吗？\n删除后不能恢复。"_s,
                               Prompt::Icon::Information)
        && !q->isEmpty()) {
        if (const OpResult r = dictionaries::remove(Frm_Data()->ADOConnection1, m_list, q->value(u"ID"_s).toLongLong());
            !r)
            Prompt::databaseError(this, r.error);
        else
            reopen(0);
    }
    // The name box is cleared whether or not a row was deleted.
    Edit_personnel->clear();
}

// The grid layout is stored and the grid released from the shared query before the dialog closes.
void TFrm_Dictionary::done(int r)
{
    SaveGridLayout(DBGridEh1, GridConfig, 0);
    DBGridEh1->setDataSet(nullptr);
    QDialog::done(r);
}
