// Pictures of the administration windows, for checking the look by eye.
#include "TestDb.h"
#include "admin/U_ClearData.h"
#include "admin/U_NewBackup.h"
#include "admin/U_Softinfo.h"
#include "admin/U_UserList.h"
#include "admin/U_UserRight.h"
#include "admin/U_mz.h"
#include "admin/U_optionsetup.h"
#include "admin/U_timer.h"
#include "app/Session.h"
#include "ops/Operators.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {
void shoot(QWidget &w, const QString &file)
{
    w.show();
    QApplication::processEvents();
    w.adjustSize();
    QApplication::processEvents();
    w.grab().save(file);
    w.hide();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(db);
    app.setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp/admin-shots"_s;
    QDir().mkpath(out);
    TestDb tdb;
    QString error;
    if (!tdb.setUp(&error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    Session::instance().CurrentOperator = u"Admin"_s;
    qint64 id = 0;
    (void)operators::addOperator(tdb.db(), u"收银员"_s, QString(), operators::OrdinaryRole, u"前台收银"_s, &id);
    (void)operators::addOperator(tdb.db(), u"店长"_s, QString(), operators::SuperRole, u"门店负责人"_s);

    TFrm_UserList list;
    shoot(list, out + u"/operators.png"_s);
    TFrm_UserRight editor;
    editor.NewRecord = false;
    editor.RecordID = id;
    shoot(editor, out + u"/operator-editor.png"_s);
    Tfrm_optionsetup options;
    shoot(options, out + u"/options.png"_s);
    TFrm_Softinfo company;
    shoot(company, out + u"/company.png"_s);
    Tfrm_timer units;
    shoot(units, out + u"/units.png"_s);
    TFrm_mz nationalities;
    shoot(nationalities, out + u"/nationalities.png"_s);
    tdb.data()->Ini.writeString(u"config"_s, u"DirectoryList"_s, tdb.home());
    TFrm_NewBackup backupWindow;
    shoot(backupWindow, out + u"/backup.png"_s);
    TFrm_ClearData clear;
    shoot(clear, out + u"/cleardata.png"_s);
    return 0;
}
