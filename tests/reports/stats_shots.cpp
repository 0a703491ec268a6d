// Pictures of the statistics window (four lists and the chart page) and of the
// shift handover window, with a month of made-up business, for checking by eye.
#include "Shots.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "ops/CardAccount.h"
#include "reports/U_R_Count.h"
#include "transactions/U_Statistic.h"

#include <QApplication>
#include <array>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {


} // namespace

// The Shots helper is started before any data is written; if start fails, main returns 1 and
// nothing is drawn.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Shots shots;
    if (!shots.start(app, argc, argv, u"/tmp/stats-shots"_s))
        return 1;
    const QString &out = shots.out;
    TestDb &tdb = shots.tdb;
    Session &s = Session::instance();

    const QDate today = QDate::currentDate();
    // The generated business runs from the first day of the current month up to today, so every
    // day of the default statistics period has rows.
    const QDate first(today.year(), today.month(), 1);
    const struct { const char16_t *code, *name, *kind, *level, *sex; } members[] = {
        {u"VIP1001", u"王小明", u"储值卡", u"金卡", u"男"}, {u"VIP1002", u"李丽", u"折扣卡", u"银卡", u"女"},
        {u"VIP1003", u"张伟", u"升级卡", u"二星", u"男"},   {u"VIP1004", u"陈静", u"储值卡", u"普通卡", u"女"},
        {u"VIP1005", u"刘洋", u"计次卡", u"普通卡", u"男"}, {u"VIP1006", u"赵敏", u"折扣卡", u"金卡", u"女"}};
    // userId counts members from 1 in array order; the bills below use m + 1 as the UserID for the
    // member at index m, so the two numberings have to agree.
    int userId = 0;
    for (const auto &m : members) {
        tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, CardLevel, Sex, Mobile, state) "
                 u"values (?, ?, ?, ?, ?, ?, '可用')"_s,
                 {QString::fromUtf16(m.code), QString::fromUtf16(m.name), QString::fromUtf16(m.kind),
                  QString::fromUtf16(m.level), QString::fromUtf16(m.sex), u"1380013%1"_s.arg(++userId, 4, 10, QChar(u'0'))});
        const QString kind = QString::fromUtf16(m.kind);
        // Only 储值卡 and 升级卡 members have an account opened, each with 1000.
        if (kind == u"储值卡"_s || kind == u"升级卡"_s)
            (void)account::open(tdb.db(), userId, Money::fromString(u"1000"_s), u"Admin"_s);
    }
    // Bills and top-ups spread over the month so far; today's after 09:00.
    const double amounts[] = {128, 45.5, 260, 30, 88, 12.5, 199, 66};
    int n = 0;
    for (QDate d = first; d <= today; d = d.addDays(1)) {
        for (int k = 0; k < 2; ++k) {
            // Member index 4, the 计次卡 member, is left out of the choices. On day 1, k = 0 gives (3
            // + 0) % 5 = 3, which is VIP1004; k = 1 gives 4, which is index 5, VIP1006.
            const int m = std::array{0, 1, 2, 3, 5}[size_t((d.day() * 3 + k) % 5)]; // no count card
            // The amount cycles through the eight values, so day 1 with k = 0 takes amounts[1],
            // which is 45.5.
            const double amount = amounts[(d.day() + k) % 8];
            // n runs across the whole month, so every bill code stays unique even when two bills
            // share a date.
            const QString bill = u"XF-%1-%2"_s.arg(d.toString(u"yyyy-MM-dd"_s)).arg(++n, 4, 10, QChar(u'0'));
            // The first bill of each day is stored at 09:15 and the second at 13:15.
            const QDateTime stored(d, QTime(9 + 4 * k, 15));
            tdb.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, ssMoney, BillCode, F_User, Remark, StoreTime) "
                     u"values (?, ?, ?, ?, ?, ?, 'Admin', '', ?)"_s,
                     {m + 1, QString::fromUtf16(members[m].code), d, amount, amount, bill, stored});
            tdb.exec(u"insert into T_CardCashDetail (BillCode, GoodsCode, GoodsName, Number, CashMoney, Cent) "
                     u"values (?, 'G01', '洗剪吹', 1, ?, ?)"_s,
                     {bill, amount, amount / 10});
        }
        // Top-ups fall on days 1, 5, 9 and so on. Day 1 gives 1 / 4 = 0, which picks members[0];
        // day 5 gives 1, which picks members[3]; the two alternate after that.
        if (d.day() % 4 == 1) {
            const auto &m = members[(d.day() / 4) % 2 == 0 ? 0 : 3];
            tdb.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
                     u"values (?, ?, ?, 500, 'Admin', ?, ?)"_s,
                     {QString::fromUtf16(m.code), QString::fromUtf16(m.name), d, QString::fromUtf16(m.kind),
                      QDateTime(d, QTime(10, 30))});
        }
        // Exchanges fall on days 2, 7, 12, 17, 22 and 27.
        if (d.day() % 5 == 2)
            tdb.exec(u"insert into T_DHRecord (UserID, CardCode, GoodsCode, GoodsName, DHDate, DHNum, Cent, DHCent) "
                     u"values (1, 'VIP1001', 'L01', '毛巾', ?, 1, 50, 50)"_s,
                     {d});
    }
    // An extra top-up for the 升级卡 member today at 11:05 puts a second kind of card into the
    // handover top-ups.
    tdb.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
             u"values ('VIP1003', '张伟', ?, 300, 'Admin', '升级卡', ?)"_s,
             {today, QDateTime(today, QTime(11, 5))});

    QMainWindow main;
    main.resize(1100, 640);
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    // The MDI area and main window are registered before the statistics window is shown.
    WindowHost::setMdiArea(area);
    WindowHost::setMainWindow(&main);
    main.show();
    auto *w = ShowChildForm<TFrm_R_Count>();
    QApplication::processEvents();
    auto *pages = w->findChild<QTabWidget *>(u"PageControl1"_s);
    const char16_t *names[] = {u"stats-summary", u"stats-bills", u"stats-exchanges", u"stats-topups", u"stats-charts"};
    // The loop runs to ChartTab inclusive, and names has five entries, so it only lines up while
    // ChartTab is 4.
    for (int tab = 0; tab <= TFrm_R_Count::ChartTab; ++tab) {
        pages->setCurrentIndex(tab);
        // Each page is counted after it becomes current, so every picture shows that page's own
        // results.
        w->Btn_CountClick();
        Shots::shoot(w, out + u'/' + QString::fromUtf16(names[tab]) + u".png"_s);
    }
    w->chartPicture().save(out + u"/stats-chart-picture.png"_s);

    // The shift began at midnight, so every row of today is in it, and ends now,
    // after the opening balances were journalled.
    s.LoginTime = QDateTime(today, QTime(0, 0));
    s.ShiftEnd = QDateTime::currentDateTime();
    TFrm_Statistic handover(&main);
    handover.show();
    // The handover is queried once; its three pages are then only switched between for the
    // pictures.
    handover.Btn_CXClick();
    auto *hpages = handover.findChild<QTabWidget *>(u"PageControl1"_s);
    const char16_t *hnames[] = {u"handover-bills", u"handover-topups", u"handover-totals"};
    for (int tab = 0; tab < 3; ++tab) {
        hpages->setCurrentIndex(tab);
        Shots::shoot(&handover, out + u'/' + QString::fromUtf16(hnames[tab]) + u".png"_s);
    }
    // main returns without entering the event loop, because every picture has already been taken
    // synchronously.
    return 0;
}
