/*
 * A modal login dialog. On first show it fills the operator list from the admin table, with each
 * entry carrying its UserID, and selects the list position remembered in the ini file. Pressing OK
 * looks the chosen row up again by that key and checks the typed password against the stored one.
 * It then upgrades a plain stored password and fills the Session before accepting. Every outcome
 * of OK writes the current list position back, and logInAgain closes all child windows before
 * running a fresh dialog.
 */
#include "U_Login.h"
#include "ui_U_Login.h"

#include "AppPaths.h"
#include "Prompt.h"
#include "Session.h"
#include "U_data.h"
#include "WindowHost.h"
#include "ops/Passwords.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
// Paints a gradient from the top left to the bottom right corner at the given size, with the
// session's program title centred in bold white; a fixed Chinese title is drawn when ProgramTitle
// is empty.
QPixmap banner(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x3a, 0x7c, 0xa5));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    const QString title = Session::instance().ProgramTitle.isEmpty() ? u"会员管理系统"_s
                                                                     : Session::instance().ProgramTitle;
    p.drawText(pm.rect(), Qt::AlignCenter, title);
    return pm;
}
} // namespace

TFrm_Login::TFrm_Login(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_Login>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialog is fixed at its size hint, grown where needed to at least 400 by 250.
    setFixedSize(sizeHint().expandedTo(QSize(400, 250)));
    connect(ui->Btn_ok, &QPushButton::clicked, this, &TFrm_Login::Btn_okClick);
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &TFrm_Login::Btn_ExitClick);
}

TFrm_Login::~TFrm_Login() = default;

void TFrm_Login::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only; later shows keep the list and selection, while
    // Btn_okClick calls FormShow directly when it needs a fresh list.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Login::logInAgain(QWidget *parent)
{
    WindowHost::closeAllChildren();
    // exec blocks until accept or reject and its result is not read here; the session change
    // happens inside Btn_okClick.
    TFrm_Login dlg(parent);
    dlg.exec();
}

void TFrm_Login::FormShow()
{
    // The banner takes the dialog's current width, which the constructor fixed.
    ui->Image1->setPixmap(banner(width(), 64));
    ui->Combo_User->clear();
    TFrm_Data *dm = Frm_Data();
    // Without an open connection the list stays empty and no remembered position is applied.
    if (!dm || !dm->ADOConnection1.isOpen())
        return;
    // The remembered position only means something in a fixed order.
    if (!dm->OpenSQL(dm->Qry_Temp, u"select * from admin where IsUser=1 order by UserID"_s))
        return;
    // The name is the table's second column; each entry keeps its row's key, so the
    // password and the rights are those of the very row chosen.
    const int key = dm->Qry_Temp->fieldIndex(u"UserID"_s);
    for (int r = 0; r < dm->Qry_Temp->rowCount(); ++r)
        ui->Combo_User->addItem(dm->Qry_Temp->text(r, 1), dm->Qry_Temp->value(r, key));
    // The remembered value is a list index, not a user id; -1 or an index past the end leaves
    // nothing selected, e.g. a stored 3 with only two operators gives index -1.
    const int pos = dm->Ini.readInteger(u"login"_s, u"username"_s, -1);
    ui->Combo_User->setCurrentIndex(pos >= 0 && pos < ui->Combo_User->count() ? pos : -1);
    ui->Edit_Pass->setFocus();
}

void TFrm_Login::Btn_okClick()
{
    TFrm_Data *dm = Frm_Data();
    const QString user = ui->Combo_User->currentText();
    const QString typed = ui->Edit_Pass->text();

    // Whatever happens, the chosen position is remembered for the next start.
    struct RememberPosition {
        // The destructor runs on every return path below, early ones included, and stores the
        // index current at that moment; a null data module skips the write.
        TFrm_Data *dm; QComboBox *combo;
        ~RememberPosition() { if (dm) dm->Ini.writeInteger(u"login"_s, u"username"_s, combo->currentIndex()); }
    } remember{dm, ui->Combo_User};

    // The row key stored with the entry; with nothing selected it is invalid and -1 is queried
    // instead, which finds no row.
    const QVariant key = ui->Combo_User->currentData();
    QString stored;
    qint64 userId = -1;
    if (!dm->OpenSQL(dm->Qry_Temp, u"select * from admin where UserID = ?"_s, SqlArgs{key.isValid() ? key : QVariant(-1)}))
        return;
    // When the row is gone, stored stays empty and userId stays -1.
    const bool exists = !dm->Qry_Temp->isEmpty();
    if (exists) {
        stored = dm->Qry_Temp->text(0, dm->Qry_Temp->fieldIndex(u"password"_s));
        userId = dm->Qry_Temp->value(0, u"UserID"_s).toLongLong();
    }

    // Checked after the query, so even an empty choice has its position remembered.
    if (user.trimmed().isEmpty()) {
        Prompt::error(this, u"警告"_s, u"请选择一个用户名！"_s);
        return;
    }
    // The messages tell apart an empty entry, an operator whose stored password is blank (so
    // leaving the field empty is the way in), and a plain mismatch.
    if (!passwords::matches(typed, stored)) {
        if (typed.isEmpty()) {
            Prompt::error(this, u"警告"_s, u"请输入密码！"_s);
            ui->Edit_Pass->setFocus();
        } else if (stored.trimmed().isEmpty()) {
            Prompt::error(this, u"警告"_s, user + u"密码为空，您可以直接点击确定按钮登录！"_s);
            ui->Edit_Pass->clear();
        } else {
            Prompt::error(this, u"警告"_s, u"密码错误，请重新输入密码！"_s);
            ui->Edit_Pass->clear();
        }
        return;
    }
    // An operator deleted since the list was read has neither password nor rights to check.
    if (!exists) {
        // Reached only when the password check passed although no row was found; the list is
        // rebuilt so the removed operator disappears.
        Prompt::error(this, u"警告"_s, user + u" 已不是本系统的操作员，请重新选择！"_s);
        FormShow();
        return;
    }
    // A password still stored as typed (older databases) is replaced by its hash now.
    if (const OpResult r = passwords::upgradeAfterLogin(dm->ADOConnection1, userId, typed, stored); !r)
        Prompt::warning(this, u"警告"_s, r.error);
    // A failed hash upgrade and a failed Session::logIn both only show a message; the dialog still
    // accepts with m_success set.
    QString error;
    if (!Session::instance().logIn(dm->ADOConnection1, key.toLongLong(), &error))
        Prompt::databaseError(this, error);
    m_success = true;
    accept();
}

void TFrm_Login::Btn_ExitClick()
{
    // Callers read loginSucceeded after exec, so Exit marks the login as failed.
    m_success = false;
    reject();
}
