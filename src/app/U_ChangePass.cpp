#include "U_ChangePass.h"
#include "ui_U_ChangePass.h"

#include "Prompt.h"
#include "Session.h"
#include "U_data.h"
#include "ops/Passwords.h"

using namespace Qt::StringLiterals;

TFrm_ChangePass::TFrm_ChangePass(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_ChangePass>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(sizeHint().expandedTo(QSize(300, 150)));
    connect(ui->Btn_ok, &QPushButton::clicked, this, &TFrm_ChangePass::Btn_okClick);
    connect(ui->btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ChangePass::~TFrm_ChangePass() = default;

void TFrm_ChangePass::Btn_okClick()
{
    TFrm_Data *dm = Frm_Data();
    DataSet *q = dm->Qry_Temp;
    // The logged-in operator's own row, by its key: a name may be held twice
    // (blanks, case) and would find another operator's password.
    if (!dm->OpenSQL(q, u"select * from admin where UserID = ?"_s, SqlArgs{Session::instance().operatorKey()}))
        return;
    const QString stored = q->isEmpty() ? QString() : q->text(u"password"_s);
    if (!passwords::matches(ui->Edit_oldpass->text(), stored)) {
        Prompt::plain(this, u"旧密码错误!"_s);
        return;
    }
    if (ui->Edit_pass->text() != ui->Edit_newpass->text()) {
        Prompt::information(this, u"验证密码"_s,
                            u"在\"验证\"框中重新输入新密码并单击\"确定\"按钮,以验证新密码."_s);
        return;
    }
    // An operator deleted meanwhile has no row to change.
    if (q->isEmpty()) {
        Prompt::warning(this, u"警告"_s, u"当前操作员已不存在, 密码没有修改!"_s);
        return;
    }
    // Kept as a hash, never as typed; an empty new password stays empty.
    if (const OpResult r = passwords::store(dm->ADOConnection1, q->value(u"UserID"_s).toLongLong(),
                                            ui->Edit_newpass->text());
        !r) {
        Prompt::warning(this, u"警告"_s, r.error);
        return;
    }
    Prompt::information(this, u"成功"_s, u"修改密码成功!"_s);
    accept();
}
