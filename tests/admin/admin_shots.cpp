// Pictures of the administration windows, for checking the look by eye.
#include "Shots.h"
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Shots shots;
    // start gets the folder for the pictures; when it fails main returns 1 and no window is built.
    if (!shots.start(app, argc, argv, u"/tmp/admin-shots"_s))
        return 1;
    const QString &out = shots.out;
    TestDb &tdb = shots.tdb;
    // id receives the first operator's key for the editor below; both insert results are
    // discarded.
    qint64 id = 0;
    (void)operators::addOperator(tdb.db(), u"收银员"_s, QString(), operators::OrdinaryRole, u"前台收银"_s, &id);
    (void)operators::addOperator(tdb.db(), u"店长"_s, QString(), operators::SuperRole, u"门店负责人"_s);

    TFrm_UserList list;
    Shots::shoot(&list, out + u"/operators.png"_s, true);
    TFrm_UserRight editor;
    editor.NewRecord = false;
    // NewRecord false with this RecordID makes the editor show that stored operator rather than a
    // blank one.
    editor.RecordID = id;
    Shots::shoot(&editor, out + u"/operator-editor.png"_s, true);
    Tfrm_optionsetup options;
    Shots::shoot(&options, out + u"/options.png"_s, true);
    TFrm_Softinfo company;
    Shots::shoot(&company, out + u"/company.png"_s, true);
    Tfrm_timer units;
    Shots::shoot(&units, out + u"/units.png"_s, true);
    TFrm_mz nationalities;
    Shots::shoot(&nationalities, out + u"/nationalities.png"_s, true);
    // DirectoryList is written before the backup window is built, so that window reads the test
    // home as its folder.
    tdb.data()->Ini.writeString(u"config"_s, u"DirectoryList"_s, tdb.home());
    TFrm_NewBackup backupWindow;
    Shots::shoot(&backupWindow, out + u"/backup.png"_s, true);
    TFrm_ClearData clear;
    Shots::shoot(&clear, out + u"/cleardata.png"_s, true);
    return 0;
}
