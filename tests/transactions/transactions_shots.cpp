// Pictures of the bill window with lines, the goods picker, both checkout windows,
// the card change window and the card money windows (renewal, count-card use,
// transfer, points ratios), for checking the look by eye.
#include "Shots.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "members/U_Card.h"
#include "ops/CardAccount.h"
#include "transactions/U_AddCardCash.h"
#include "transactions/U_CardPass.h"
#include "transactions/U_CashPercent.h"
#include "transactions/U_CountTime.h"
#include "transactions/U_GS.h"
#include "transactions/U_HuanCard.h"
#include "transactions/U_Past.h"
#include "transactions/U_SK.h"
#include "transactions/U_SelectGoods.h"
#include "transactions/U_StoreCard.h"
#include "transactions/U_XF.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QtTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {


// A bill window with three picked lines and their quantities.
void fillLines(TestDb &tdb)
{
    // The rows go into the data module's bill-detail set, the same set that is later handed to the
    // goods picker as its target. Each append and post pair adds one row.
    DataSet *lines = tdb.data()->Qry_CashDetail;
    const struct { const char16_t *code, *name, *units; double price, number; } rows[] = {
        {u"G01", u"洗剪吹", u"次", 30, 1}, {u"G02", u"护理套餐", u"套", 128, 2}, {u"H01", u"鲜榨果汁", u"杯", 12.5, 3}};
    for (const auto &r : rows) {
        lines->append();
        lines->setValue(u"GoodsCode"_s, QString::fromUtf16(r.code));
        lines->setValue(u"GoodsName"_s, QString::fromUtf16(r.name));
        lines->setValue(u"Units"_s, QString::fromUtf16(r.units));
        lines->setValue(u"Price"_s, r.price);
        lines->setValue(u"Number"_s, r.number);
        // Every line gets the same 0.9 discount.
        lines->setValue(u"Discount"_s, 0.9);
        lines->post();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Shots shots;
    // Without a database there is nothing to picture, so the program exits with 1.
    if (!shots.start(app, argc, argv, u"/tmp/transactions-shots"_s))
        return 1;
    const QString &out = shots.out;
    TestDb &tdb = shots.tdb;
    // Three cards, one for each NewCard kind. The first has a level, a discount and StartCent 20.
    // The second has a level and a discount. The third has neither.
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, CardLevel, Discount, state, Password, StartCent) "
             u"values ('VIP1001', '王小明', '储值卡', '金卡', 0.9, '可用', '123', 20)"_s);
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, CardLevel, Discount, state, Password) "
             u"values ('VIP1002', '李丽', '折扣卡', '银卡', 0.9, '可用', '123')"_s);
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state, Password) "
             u"values ('VIP1003', '赵敏', '计次卡', '可用', '123')"_s);
    // The ids 1 and 3 are taken to be the first and third cards inserted above into the fresh
    // database, giving them 1000 and 8. If either open fails, the program exits with 1.
    if (!account::open(tdb.db(), 1, Money::fromString(u"1000"_s), u"Admin"_s)
        || !account::open(tdb.db(), 3, Money::fromString(u"8"_s), u"Admin"_s))
        return 1;
    // Five goods in two types, each with DepotNum 100, for the picker to list. The codes, names
    // and prices of G01, G02 and H01 match the lines that fillLines adds.
    const struct { const char16_t *code, *name, *units, *bar, *type; double price; } goods[] = {
        {u"G01", u"洗剪吹", u"次", u"6901234500011", u"0201", 30},
        {u"G02", u"护理套餐", u"套", u"6901234500028", u"0201", 128},
        {u"G03", u"烫发", u"次", u"6901234500035", u"0201", 260},
        {u"H01", u"鲜榨果汁", u"杯", u"6901234500042", u"0101", 12.5},
        {u"H02", u"矿泉水", u"瓶", u"6901234500059", u"0101", 3}};
    for (const auto &g : goods)
        tdb.exec(u"insert into T_Goods (GoodsCode, GoodsName, Units, BarCode, GoodsType, SalePrice, DepotNum) "
                 u"values (?, ?, ?, ?, ?, ?, 100)"_s,
                 {QString::fromUtf16(g.code), QString::fromUtf16(g.name), QString::fromUtf16(g.units),
                  QString::fromUtf16(g.bar), QString::fromUtf16(g.type), g.price});

    // The window and its MDI area are registered with WindowHost the same way makeMainWindow
    // registers them, but without a status label.
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    WindowHost::setMdiArea(area);
    WindowHost::setMainWindow(&main);
    // The card list is opened as an MDI child and shown. Each moveTo on Qry_Card below then sets
    // the current card row before the next windows are built.
    TFrm_Card *list = ShowChildForm<TFrm_Card>();
    list->FormShow();

    // There are two passes, over card rows 0 and 1. Each pass builds a new bill window, adds three
    // lines and opens the checkout over it.
    for (int member = 0; member < 2; ++member) {
        tdb.data()->Qry_Card->moveTo(member);
        TFrm_AddCardCash bill(&main);
        bill.FormShow();
        fillLines(tdb);
        // Only the first pass pictures the bill window and the picker, so each of them is saved
        // once.
        if (member == 0) {
            Shots::shoot(&bill, out + u"/bill-window.png"_s);
            // The picker's target is the detail set, the bill's code and discount text, and
            // VIP1001, the code of the first card.
            TFrm_SelectGoods::Target t{tdb.data()->Qry_CashDetail, bill.billCode(), bill.discountText(), u"VIP1001"_s};
            TFrm_SelectGoods picker(t, &bill);
            // A fixed size is set because shoot is called without adjust.
            picker.resize(820, 480);
            Shots::shoot(&picker, out + u"/goods-picker.png"_s);
        }
        // The checkout takes the bill window both as its first argument and as its parent.
        TFrm_SK sk(&bill, &bill);
        sk.show();
        if (member == 1) {
            // On the second pass, 500 replaces whatever Edit_FK holds, because its text is
            // selected before the keys are typed.
            auto *fk = sk.findChild<QLineEdit *>(u"Edit_FK"_s);
            fk->selectAll();
            QTest::keyClicks(fk, u"500"_s);
        }
        // The first card's checkout is saved as the stored-value picture and the second card's as
        // the cash picture.
        Shots::shoot(&sk, out + (member == 0 ? u"/checkout-stored.png"_s : u"/checkout-cash.png"_s));
    }
    // Back to the first card for the card change, password, loss, renewal, transfer and ratio
    // windows.
    tdb.data()->Qry_Card->moveTo(0);
    {
        TFrm_HuanCard w(&main);
        Shots::shoot(&w, out + u"/card-change.png"_s);
    }
    {
        TFrm_CardPass w(&main);
        Shots::shoot(&w, out + u"/card-password.png"_s);
    }
    {
        TFrm_StoreCard w(&main);
        Shots::shoot(&w, out + u"/member-password.png"_s);
    }
    {
        TFrm_GS w(&main);
        Shots::shoot(&w, out + u"/loss-report.png"_s);
    }
    {
        TFrm_XF w(&main);
        w.show(); // the window fills its boxes when it shows
        // The amount is set after show, so the window's own filling does not replace it. 500 is
        // entered here, against 100 for the count card later.
        w.findChild<QLineEdit *>(u"Edit_xufei"_s)->setText(u"500"_s);
        Shots::shoot(&w, out + u"/renewal.png"_s);
    }
    {
        TFrm_Past w(&main);
        w.show(); // the window fills its boxes when it shows
        w.findChild<QLineEdit *>(u"Edit_NewCard"_s)->setText(u"VIP1005"_s);
        Shots::shoot(&w, out + u"/transfer.png"_s);
    }
    {
        TFrm_CashPercent w(&main);
        Shots::shoot(&w, out + u"/points-ratios.png"_s);
    }
    // Row 2 is the third card, the one with a balance of 8, used for the count-card renewal and
    // use windows.
    tdb.data()->Qry_Card->moveTo(2);
    {
        TFrm_XF w(&main);
        w.show(); // the window fills its boxes when it shows
        w.findChild<QLineEdit *>(u"Edit_xufei"_s)->setText(u"100"_s);
        Shots::shoot(&w, out + u"/renewal-count-card.png"_s);
    }
    {
        TFrm_CountTime w(&main);
        Shots::shoot(&w, out + u"/count-card-use.png"_s);
    }
    // The database is left to the TestDb inside Shots, whose destructor tears it down when main
    // returns.
    return 0;
}
