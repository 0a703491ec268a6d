/*
 * A dialog that edits the connection settings in the IniFile it is given, held by reference, so
 * that file must outlive the dialog. The constructor builds the widgets in code, gives each an
 * object name and fills them from the ini. The driver choice enables or disables the server
 * fields. Test shows the SQLite file path or opens a trial PostgreSQL connection. OK writes the
 * form to the ini and accepts; only OK writes anything.
 */
#include "U_DbConfig.h"

#include "AppPaths.h"
#include "Prompt.h"
#include "core/IniFile.h"
#include "data/Database.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrm_DbConfig::TFrm_DbConfig(IniFile &ini, QWidget *parent) : QDialog(parent), m_ini(ini)
{
    setObjectName(u"TFrm_DbConfig"_s);
    setWindowTitle(u"数据库连接设置"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Returns the same pointer with its own type, so each widget is created, named and assigned in
    // one line.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    Combo_Driver = named(new QComboBox, "Combo_Driver");
    // The item data "sqlite" or "postgres" is what settingsFromForm stores as the driver and what
    // updateEnabled compares.
    Combo_Driver->addItem(u"本机数据库 (SQLite, 单机使用)"_s, u"sqlite"_s);
    Combo_Driver->addItem(u"PostgreSQL 服务器 (多台电脑共用)"_s, u"postgres"_s);
    Edit_Server = named(new QLineEdit, "Edit_Server");
    Edit_Port = named(new QSpinBox, "Edit_Port");
    Edit_Port->setRange(1, 65535);
    Edit_Database = named(new QLineEdit, "Edit_Database");
    Edit_User = named(new QLineEdit, "Edit_User");
    Edit_Password = named(new QLineEdit, "Edit_Password");
    Edit_Password->setEchoMode(QLineEdit::Password);
    Btn_Test = named(new QPushButton(u"测试连接"_s), "Btn_Test");
    Btn_OK = named(new QPushButton(u"确定(&Y)"_s), "Btn_OK");
    Btn_Cancel = named(new QPushButton(u"取消(&C)"_s), "Btn_Cancel");
    lbl_Result = named(new QLabel, "lbl_Result");
    lbl_Result->setWordWrap(true);
    Btn_OK->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(u"数据库类型:"_s, Combo_Driver);
    form->addRow(u"服务器:"_s, Edit_Server);
    form->addRow(u"端口:"_s, Edit_Port);
    form->addRow(u"数据库:"_s, Edit_Database);
    form->addRow(u"用户名:"_s, Edit_User);
    form->addRow(u"密码:"_s, Edit_Password);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Btn_Test);
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(lbl_Result);
    top->addLayout(buttons);
    resize(440, sizeHint().height());

    // The file as Config.ini names it: a relative name stays relative to the program
    // home, wherever this dialog was started from.
    const ConnectionSettings s = ConnectionSettings::fromIni(ini, QString());
    // Index 1 is PostgreSQL and index 0 is SQLite, matching the order of addItem above.
    Combo_Driver->setCurrentIndex(s.isPostgres() ? 1 : 0);
    Edit_Server->setText(s.server);
    Edit_Port->setValue(s.port);
    // The name as written: a relative file name stays relative to the home, wherever
    // the program was started from.
    const QString database = ini.readString(u"DBConn"_s, u"Database"_s).trimmed();
    // An empty name becomes orvalis.db only for SQLite; an empty PostgreSQL database name stays
    // empty.
    Edit_Database->setText(database.isEmpty() && !s.isPostgres() ? u"orvalis.db"_s : database);
    Edit_User->setText(s.user);
    Edit_Password->setText(s.password);
    // Called once before the signal is connected, so the first state fits the driver that was
    // loaded.
    updateEnabled();

    connect(Combo_Driver, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(Btn_Test, &QPushButton::clicked, this, &TFrm_DbConfig::Btn_TestClick);
    connect(Btn_OK, &QPushButton::clicked, this, &TFrm_DbConfig::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_DbConfig::updateEnabled()
{
    const bool pg = Combo_Driver->currentData().toString() == u"postgres";
    // The database field is left out because both backends use it. Disabled fields keep their
    // text, and settingsFromForm still copies it.
    for (QWidget *w : {static_cast<QWidget *>(Edit_Server), static_cast<QWidget *>(Edit_Port),
                       static_cast<QWidget *>(Edit_User), static_cast<QWidget *>(Edit_Password)})
        w->setEnabled(pg);
}

ConnectionSettings TFrm_DbConfig::settingsFromForm() const
{
    ConnectionSettings s;
    s.driver = Combo_Driver->currentData().toString();
    s.server = Edit_Server->text().trimmed();
    s.port = Edit_Port->value();
    s.database = Edit_Database->text().trimmed();
    s.user = Edit_User->text().trimmed();
    // The password is taken as typed; only the other text fields are trimmed.
    s.password = Edit_Password->text();
    return s;
}

void TFrm_DbConfig::Btn_TestClick()
{
    ConnectionSettings s = settingsFromForm();
    // SQLite is not opened here: the label shows the path from AppPaths::file and says whether
    // that file exists yet.
    if (!s.isPostgres()) {
        const QString file = AppPaths::file(s.database);
        lbl_Result->setText(u"本机数据库文件: "_s + file
                            + (QFile::exists(file) ? QString() : u"\n(文件还不存在, 启动时会询问是否新建)"_s));
        return;
    }
    // A trial connection for this test only; nothing is saved.
    Database db;
    QString error;
    if (db.open(s, &error)) {
        lbl_Result->setText(u"连接成功。"_s);
        Prompt::information(this, u"测试连接"_s, u"连接成功!"_s);
    } else {
        lbl_Result->setText(u"连接失败: "_s + error);
        Prompt::warning(this, u"测试连接"_s, u"连接失败:\n"_s + error);
    }
}

void TFrm_DbConfig::Btn_OKClick()
{
    const ConnectionSettings s = settingsFromForm();
    // The database name is the only required field; an empty server is accepted.
    if (s.database.isEmpty()) {
        Prompt::warning(this, u"警告"_s, u"请输入数据库名称!"_s);
        return;
    }
    // The settings are written on every OK, even when unchanged, and accept() then lets runTools
    // return 0.
    s.writeToIni(m_ini);
    accept();
}
