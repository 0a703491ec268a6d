#include "TestDb.h"
#include "app/Actions.h"
#include "app/Session.h"
#include "app/WindowHost.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "ops/CardAccount.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "transactions/TransactionActions.h"
#include "transactions/U_Statistic.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

// The shift handover window: the shift from the login to the handover, its lists,
// totals and cash, the stored value held at its end, and the printed shift report.
class TestHandover : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(db); }
    void init();
    void cleanup();

    void opensWithTheShift();
    void totals();
    void shiftAfterMidnightSeesItsRows();
    void printNeedsAQuery();
    void printedReportShowsTheValues();
    void commandOpensTheWindow();

private:
    qint64 card(const QString &code, const QString &kind);
    void bill(const QString &code, const QString &amount, const QDateTime &stored);
    void topUp(const QString &code, const QString &amount, const QDateTime &stored);
    QString label(const QString &name) const { return w->findChild<QLabel *>(name)->text(); }

    TestDb tdb;
    std::unique_ptr<TFrm_Statistic> w;
    QDate today;
};

void TestHandover::init()
{
    ORVALIS_INIT_DB(tdb);
    today = QDate::currentDate();
    loginWithAllRights(u"Admin"_s);
    Session &s = Session::instance();
    s.LoginTime = QDateTime(today, QTime(9, 0));
    s.ShiftEnd = QDateTime(today, QTime(17, 30, 15));
    w = std::make_unique<TFrm_Statistic>();
    w->FormShow();
}

void TestHandover::cleanup()
{
    ReportPreview::setTestHook({});
    w.reset();
    tdb.tearDown();
}

qint64 TestHandover::card(const QString &code, const QString &kind)
{
    tdb.exec(u"insert into T_Card (CardCode, MemName, NewCard, state) values (?, ?, ?, '可用')"_s,
             {code, QString(u"会员"_s + code), kind});
    return tdb.scalar(u"select UserID from T_Card where CardCode = ?"_s, {code}).toLongLong();
}

void TestHandover::bill(const QString &code, const QString &amount, const QDateTime &stored)
{
    static int n = 0;
    tdb.exec(u"insert into T_CardCash (UserID, CardCode, CashDate, CashMoney, BillCode, F_User, StoreTime) "
             u"select UserID, CardCode, ?, ?, ?, 'Admin', ? from T_Card where CardCode = ?"_s,
             {stored.date(), tdb.db().money(Money::fromString(amount)), u"XF-H-%1"_s.arg(++n), stored, code});
}

void TestHandover::topUp(const QString &code, const QString &amount, const QDateTime &stored)
{
    tdb.exec(u"insert into T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
             u"values (?, ?, ?, ?, 'Admin', '储值卡', ?)"_s,
             {code, QString(u"会员"_s + code), stored.date(), tdb.db().money(Money::fromString(amount)), stored});
}

void TestHandover::opensWithTheShift()
{
    QCOMPARE(w->windowTitle(), u"交班管理"_s);
    QCOMPARE(w->findChild<QDateTimeEdit *>(u"DT1"_s)->dateTime(), QDateTime(today, QTime(9, 0)));
    QCOMPARE(w->findChild<QDateTimeEdit *>(u"DT2"_s)->dateTime(), QDateTime(today, QTime(17, 30, 15)));
    auto *pages = w->findChild<QTabWidget *>(u"PageControl1"_s);
    QCOMPARE(pages->tabText(0), u"会员消费信息"_s);
    QCOMPARE(pages->tabText(1), u"会员充值信息"_s);
    QCOMPARE(pages->tabText(2), u"综合信息"_s);
    for (const QString &name : {u"lbl_Datetime3"_s, u"lbl_zkcard"_s, u"lbl_czcard"_s, u"lbl_hj"_s, u"lbl_hjcz"_s,
                                u"lbl_ssmoney"_s, u"lbl_sjcard"_s, u"lbl_cardmoney"_s})
        QVERIFY(label(name).isEmpty());
}

// Discount 150, stored value 80, top-ups 500 → 230.00, 500.00, 650.00; the upgrade
// card's bill beside them, and the stored value the cards hold, as the journal says.
void TestHandover::totals()
{
    ScriptedPrompt sp;
    const QDateTime at10(today, QTime(10, 0));
    card(u"Z1"_s, u"折扣卡"_s);
    const qint64 c1 = card(u"C1"_s, u"储值卡"_s);
    const qint64 u1 = card(u"U1"_s, u"升级卡"_s);
    card(u"J1"_s, u"计次卡"_s);
    bill(u"Z1"_s, u"150"_s, at10);
    bill(u"C1"_s, u"80"_s, at10);
    bill(u"U1"_s, u"12.34"_s, at10);
    bill(u"J1"_s, u"2"_s, at10);
    topUp(u"C1"_s, u"500"_s, at10);
    QVERIFY(account::open(tdb.db(), c1, Money::fromString(u"420"_s), u"Admin"_s).ok);
    QVERIFY(account::open(tdb.db(), u1, Money::fromString(u"87.66"_s), u"Admin"_s).ok);
    w->findChild<QDateTimeEdit *>(u"DT2"_s)->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    QVERIFY(sp.messages.isEmpty());
    QCOMPARE(label(u"lbl_Datetime3"_s), w->findChild<QDateTimeEdit *>(u"DT2"_s)->text());
    QCOMPARE(label(u"lbl_zkcard"_s), u"150.00"_s);
    QCOMPARE(label(u"lbl_czcard"_s), u"80.00"_s);
    QCOMPARE(label(u"lbl_hj"_s), u"230.00"_s);
    QCOMPARE(label(u"lbl_hjcz"_s), u"500.00"_s);
    QCOMPARE(label(u"lbl_ssmoney"_s), u"650.00"_s);
    QCOMPARE(label(u"lbl_sjcard"_s), u"12.34"_s);
    QCOMPARE(label(u"lbl_cardmoney"_s), u"507.66"_s);
    QCOMPARE(w->bills()->rowCount(), 4);
    QCOMPARE(w->topUps()->rowCount(), 1);
    QCOMPARE(w->findChild<DataGrid *>(u"DBGridEh1"_s)->footerText(u"CashMoney"_s), u"244.34"_s);
}

// A shift that began at 09:00 sees the bill stored at 10:00 and not the one of 08:00.
void TestHandover::shiftAfterMidnightSeesItsRows()
{
    card(u"E8"_s, u"折扣卡"_s);
    card(u"E10"_s, u"折扣卡"_s);
    bill(u"E8"_s, u"8"_s, QDateTime(today, QTime(8, 0)));
    bill(u"E10"_s, u"10"_s, QDateTime(today, QTime(10, 0)));
    topUp(u"E8"_s, u"8"_s, QDateTime(today, QTime(8, 0)));
    topUp(u"E10"_s, u"10"_s, QDateTime(today, QTime(10, 0)));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    QCOMPARE(w->bills()->rowCount(), 1);
    QCOMPARE(w->bills()->value(0, u"CardCode"_s).toString(), u"E10"_s);
    QCOMPARE(w->topUps()->rowCount(), 1);
    QCOMPARE(label(u"lbl_zkcard"_s), u"10.00"_s);
    QCOMPARE(label(u"lbl_ssmoney"_s), u"20.00"_s);
    // Moved back to midnight, the whole day shows.
    w->findChild<QDateTimeEdit *>(u"DT1"_s)->setDateTime(QDateTime(today, QTime(0, 0)));
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    QCOMPARE(w->bills()->rowCount(), 2);
    QCOMPARE(label(u"lbl_ssmoney"_s), u"36.00"_s);
}

void TestHandover::printNeedsAQuery()
{
    ScriptedPrompt sp;
    bool previewed = false;
    ReportPreview::setTestHook([&](ReportPreview *) { previewed = true; });
    w->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
    w->findChild<QPushButton *>(u"Btn_Pri"_s)->click();
    QCOMPARE(sp.texts(), QStringList{u"请先完成查询后再进行打印!"_s});
    QVERIFY(!previewed);
}

// The printed shift report carries the period and the five amounts (and the two added beside them).
void TestHandover::printedReportShowsTheValues()
{
    ScriptedPrompt sp;
    QDir().mkpath(tdb.home() + u"/Reports"_s);
    for (const auto &f : TFrm_Data::reportFiles())
        QFile::copy(TestDb::resourcesDir() + u'/' + f.file, tdb.home() + u'/' + f.file);
    tdb.data()->loadReports();
    const QDateTime at10(today, QTime(10, 0));
    card(u"Z1"_s, u"折扣卡"_s);
    card(u"C1"_s, u"储值卡"_s);
    card(u"U1"_s, u"升级卡"_s);
    bill(u"Z1"_s, u"150"_s, at10);
    bill(u"C1"_s, u"80"_s, at10);
    bill(u"U1"_s, u"33.3"_s, at10);
    topUp(u"C1"_s, u"500"_s, at10);
    w->findChild<QPushButton *>(u"Btn_CX"_s)->click();
    w->findChild<QTabWidget *>(u"PageControl1"_s)->setCurrentIndex(2);
    QString text;
    ReportPreview::setTestHook([&](ReportPreview *p) {
        const QString pdf = tdb.home() + u"/shift.pdf"_s;
        QVERIFY(p->exportPdf(pdf));
        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        pdftotext.waitForFinished(60000);
        text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    });
    w->findChild<QPushButton *>(u"Btn_Pri"_s)->click();
    QVERIFY(sp.messages.isEmpty());
    const QStringList values{w->findChild<QDateTimeEdit *>(u"DT1"_s)->text(),
                             w->findChild<QDateTimeEdit *>(u"DT2"_s)->text(),
                             u"150.00"_s,
                             u"80.00"_s,
                             u"230.00"_s,
                             u"500.00"_s,
                             u"650.00"_s,
                             u"33.30"_s};
    for (const QString &v : values)
        QVERIFY2(text.contains(v), qPrintable(v + u" missing in:\n"_s + text));
}

// "交班管理" runs M_Statistic, which opens the window over the shift that just ended.
void TestHandover::commandOpensTheWindow()
{
    QMainWindow main;
    WindowHost::setMainWindow(&main);
    Actions::clear();
    auto *a = new QAction(&main);
    a->setObjectName(u"M_Statistic"_s);
    Actions::add(a);
    transactions::installActions(&main);
    QString title;
    QTimer::singleShot(0, &main, [&] {
        if (auto *d = qobject_cast<TFrm_Statistic *>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            d->reject();
        }
    });
    QVERIFY(Actions::trigger(Cmd::M_Statistic));
    QCOMPARE(title, u"交班管理"_s);
    Actions::clear();
}

QTEST_MAIN(TestHandover)
#include "tst_handover.moc"
