// Pictures of the member list and the member editor with sample members, bills
// and bill lines, for checking the look by eye.
#include "Shots.h"
#include "app/DateBox.h"
#include "app/Session.h"
#include "app/Startup.h"
#include "app/WindowHost.h"
#include "members/U_AddCard.h"
#include "members/U_Card.h"
#include "members/U_Awoke.h"
#include "members/U_S_Card.h"
#include "members/U_email.h"
#include "grid/DataGrid.h"
#include "grid/U_BatchEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

// Every picture is taken after a processEvents call instead of app.exec(), so the program returns
// as soon as the last file is saved.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Shots shots;
    if (!shots.start(app, argc, argv, u"/tmp/members-shots"_s))
        return 1;
    const QString &out = shots.out;
    TestDb &tdb = shots.tdb;
    // Copies nopic.jpg from the test resources into the database's home folder before any member
    // window is opened.
    QFile::copy(TestDb::resourcesDir() + u"/nopic.jpg"_s, tdb.home() + u"/nopic.jpg"_s);
    const QDate today = QDate::currentDate();
    const QStringList names = {u"王小明"_s, u"李丽"_s, u"张伟"_s, u"刘芳"_s, u"陈静"_s, u"杨洋"_s, u"赵磊"_s, u"黄敏"_s};
    const QStringList kinds = {u"储值卡"_s, u"折扣卡"_s, u"计次卡"_s, u"升级卡"_s};
    // Eight members, with kinds cycling by i % 4, so each kind appears twice. For example, i = 3
    // gives VIP1004, 女, 升级卡, level ★★, Money 500 − 3×37.5 = 387.5, CashMoney 150 and 15 points.
    for (int i = 0; i < names.size(); ++i) {
        // Only the third member's card ended yesterday, so the list holds one expired row next to
        // seven running ones.
        const QDate end = i == 2 ? today.addDays(-1) : today.addYears(1);
        tdb.exec(u"insert into T_Card (CardCode, MemName, Sex, NewCard, CardLevel, Discount, Money, CashMoney, Cent, state, "
                 u"BeginDate, EndDate, tel, Mobile, UserName, Category) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '可用', ?, ?, ?, ?, 'Admin', '01')"_s,
                 {u"VIP%1"_s.arg(1001 + i), names[i], i % 2 ? u"女"_s : u"男"_s, kinds[i % 4], i % 4 == 3 ? u"★★"_s : u""_s,
                  0.9, 500 - i * 37.5, 120 + i * 10, 12 + i, today.addYears(-1), end, u"0571-8888%1"_s.arg(i),
                  u"1390000%1"_s.arg(1000 + i)});
    }
    // Two birthdays today, for the reminder window.
    tdb.exec(u"update T_Card set Birthday = ? where CardCode in ('VIP1002', 'VIP1005')"_s,
             {QDate(1990, today.month(), today.day())});
    // The smallest UserID serves as the owner of the bills below, which all name VIP1001 as their
    // card.
    const qint64 first = tdb.scalar(u"select min(UserID) from T_Card"_s).toLongLong();
    for (int b = 0; b < 3; ++b) {
        // The sequence number is padded to four digits with zeros, so b = 0 gives XF-<today>-0001.
        const QString bill = u"XF-%1-%2"_s.arg(today.toString(u"yyyy-MM-dd"_s)).arg(b + 1, 4, 10, QChar(u'0'));
        // Three bills dated today, yesterday and the day before, at 88.5, 108.5 and 128.5, each
        // with its Money 50 lower than the one before.
        tdb.exec(u"insert into T_CardCash (UserID, CashDate, CashMoney, BillCode, CardCode, F_User, Remark, Percent, Money) "
                 u"values (?, ?, ?, ?, 'VIP1001', 'Admin', '', 10, ?)"_s,
                 {first, today.addDays(-b), 88.5 + b * 20, bill, 400 - b * 50});
        // Two lines per bill: G01 is 1 × 30 × 0.9 = 27 with 3 points, and G02 is 2 × 50 × 0.9 = 90
        // with 4 points.
        for (int l = 0; l < 2; ++l)
            tdb.exec(u"insert into T_CardCashDetail (GoodsCode, GoodsName, Number, CashMoney, Price, Discount, Units, Cent, BillCode, CardCode) "
                     u"values (?, ?, ?, ?, ?, 0.9, '次', ?, ?, 'VIP1001')"_s,
                     {u"G0%1"_s.arg(l + 1), l ? u"护理套餐"_s : u"洗剪吹"_s, 1 + l, (30 + l * 20) * (1 + l) * 0.9, 30 + l * 20,
                      3 + l, bill});
    }

    QMainWindow main;
    main.resize(1400, 860);
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto *panel = new QLabel(&main);
    // The status label takes whatever text WindowHost reports, so the list's record count shows in
    // the picture.
    QObject::connect(&WindowHost::events(), &WindowHostEvents::statusTextChanged, panel, &QLabel::setText);
    main.statusBar()->addWidget(new QLabel(u" 当前操作员: Admin"_s), 0);
    main.statusBar()->addWidget(panel, 1);
    // The area and the window are registered before ShowChildForm opens the list.
    WindowHost::setMdiArea(area);
    WindowHost::setMainWindow(&main);
    main.show();
    TFrm_Card *list = ShowChildForm<TFrm_Card>();
    QApplication::processEvents();
    // The member list is shot with its first member current.
    tdb.data()->Qry_Card->first();
    QApplication::processEvents();
    main.grab().save(out + u"/member-list.png"_s);

    // One new-card editor per kind index 0 to 3, saved as editor-kind1.png to editor-kind4.png.
    // Each dialog is destroyed at the end of its turn.
    for (int kind = 0; kind < 4; ++kind) {
        TFrm_AddCard dlg(&main);
        dlg.AddMode = 1;
        dlg.show();
        dlg.findChild<QComboBox *>(u"Combo_Card"_s)->setCurrentIndex(kind);
        QApplication::processEvents();
        dlg.grab().save(out + u"/editor-kind%1.png"_s.arg(kind + 1));
    }
    // AddMode 0 edits the current member of Qry_Card, so the current row goes back to the first
    // member first.
    tdb.data()->Qry_Card->first();
    {
        TFrm_AddCard dlg(&main);
        dlg.AddMode = 0;
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(out + u"/editor-edit.png"_s);
    }

    // The member tools: combined search, batch category change, reminders, contact export.
    {
        TFrm_S_Card dlg(&main);
        dlg.show();
        dlg.findChild<QLineEdit *>(u"Edit_Name"_s)->setText(u"zsf"_s);
        dlg.findChild<QCheckBox *>(u"CB1"_s)->setChecked(true);
        QApplication::processEvents();
        dlg.grab().save(out + u"/search.png"_s);
    }
    {
        // Every row of the list is selected, so the batch editor opens on the whole list.
        list->memberGrid()->view()->selectAll();
        TFrm_BatchEdit dlg(&main);
        dlg.Source = list->memberGrid();
        dlg.show();
        dlg.findChild<QLineEdit *>(u"Edit_Category"_s)->setText(u"0201"_s);
        QApplication::processEvents();
        dlg.grab().save(out + u"/batch-edit.png"_s);
    }
    {
        TFrm_Awoke dlg(&main);
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(out + u"/reminders.png"_s);
        dlg.findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
        QApplication::processEvents();
        dlg.grab().save(out + u"/reminders-by-day.png"_s);
    }
    for (int mode = 0; mode < 2; ++mode) {
        TFrm_Email dlg(&main);
        // mode 0 pictures the e-mail export and mode 1 the mobile export, both fed from Qry_Card.
        dlg.mode = mode ? TFrm_Email::Mode::Mobile : TFrm_Email::Mode::Email;
        dlg.Source = tdb.data()->Qry_Card;
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(out + (mode ? u"/export-mobile.png"_s : u"/export-email.png"_s));
    }
    {
        // The upgrade card's level list drops down; the dialog keeps its size.
        TFrm_AddCard dlg(&main);
        dlg.AddMode = 1;
        dlg.show();
        // Index 3 is the upgrade card, whose page has the level list that ShowLevelGrid drops
        // down.
        dlg.findChild<QComboBox *>(u"Combo_Card"_s)->setCurrentIndex(3);
        dlg.ShowLevelGrid();
        QApplication::processEvents();
        dlg.grab().save(out + u"/editor-levels.png"_s);
        if (auto *grid = dlg.findChild<QWidget *>(u"DBGridEh1"_s))
            grid->grab().save(out + u"/editor-levels-list.png"_s);
        // An empty date box's calendar opens at today, with Chinese month and day names.
        auto *expiry = dlg.findChild<DateBox *>(u"DE_dqsj4"_s);
        // The calendar is hidden again after its window is grabbed, so it does not outlive the
        // dialog that owns the box.
        expiry->showCalendar();
        QApplication::processEvents();
        expiry->calendar()->window()->grab().save(out + u"/calendar.png"_s);
        expiry->calendar()->window()->hide();
        // A text box's own menu.
        QMenu *menu = dlg.findChild<QLineEdit *>(u"Edit_Name"_s)->createStandardContextMenu();
        menu->popup(QPoint(100, 100));
        QApplication::processEvents();
        menu->grab().save(out + u"/textbox-menu.png"_s);
        delete menu;
    }
    {
        QFileDialog files(&main, u"另存为Excel文件"_s, tdb.home(), u"Excel文件(*.xlsx)"_s);
        // Keeping the dialog a Qt widget lets grab() picture its contents.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.resize(700, 420);
        files.show();
        QApplication::processEvents();
        files.grab().save(out + u"/file-dialog.png"_s);
    }
    return 0;
}
