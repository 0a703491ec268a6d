// The date box that can be empty: typed forms, a text that is not a date, and
// the calendar that opens at today when nothing is set.
#include "app/DateBox.h"
#include "app/Prompt.h"
#include "core/Format.h"

#include <QAction>
#include <QCalendarWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDateBox : public QObject
{
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("date");
        QTest::newRow("iso") << u"2025-01-15"_s << true << QDate(2025, 1, 15);
        QTest::newRow("slashes, short") << u"2025/1/15"_s << true << QDate(2025, 1, 15);
        QTest::newRow("dots") << u"2025.1.5"_s << true << QDate(2025, 1, 5);
        QTest::newRow("compact") << u"20250115"_s << true << QDate(2025, 1, 15);
        QTest::newRow("chinese") << u"2025年1月15日"_s << true << QDate(2025, 1, 15);
        QTest::newRow("blanks around") << u" 2025-01-15 "_s << true << QDate(2025, 1, 15);
        QTest::newRow("empty") << u"  "_s << true << QDate();
        QTest::newRow("no such day") << u"2025-02-30"_s << false << QDate();
        QTest::newRow("words") << u"明天"_s << false << QDate();
        QTest::newRow("short year") << u"25-1-15"_s << false << QDate();
        QTest::newRow("month 13") << u"20251315"_s << false << QDate();
    }
    void parses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QDate, date);
        bool parsed = !ok;
        QCOMPARE(DateBox::parse(typed, &parsed), date);
        QCOMPARE(parsed, ok);
    }

    // A typed date is kept (written the one way) when the box is left.
    void typedDateSurvivesLeaving()
    {
        ScriptedPrompt sp;
        QWidget w;
        auto *box = new DateBox(&w);
        auto *other = new QLineEdit(&w);
        other->move(0, 40);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        box->setFocus();
        QTest::keyClicks(box, u"2025/1/15"_s);
        other->setFocus();
        QCOMPARE(box->text(), u"2025-01-15"_s);
        QCOMPARE(box->date(), QDate(2025, 1, 15));
        QVERIFY(sp.messages.isEmpty());

        // Not a date: kept as typed, the operator is told, the box keeps the focus.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, u"2025-13-01"_s);
        other->setFocus();
        QCOMPARE(sp.messages.size(), 1);
        QCOMPARE(sp.last().caption, u"警告"_s);
        QVERIFY(sp.last().text.contains(u"2025-13-01"_s));
        QCOMPARE(box->text(), u"2025-13-01"_s);
        QVERIFY(!box->isValidText());
        QVERIFY(!box->date().isValid());
        QCOMPARE(QApplication::focusWidget(), box);
    }

    void emptyAndDayZero()
    {
        DateBox box;
        QVERIFY(box.isEmpty());
        QVERIFY(!box.date().isValid());
        box.setDate(fmt::dayZero());
        QVERIFY(box.isEmpty());
        box.setDate(QDate(2024, 2, 29));
        QCOMPARE(box.text(), u"2024-02-29"_s);
        box.setDate(QDate());
        QVERIFY(box.isEmpty());
    }

    // The calendar opens at today for an empty box, at the date otherwise; a click picks.
    void calendarOpensAtToday()
    {
        DateBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.findChild<QAction *>(u"CalendarButton"_s)->trigger();
        QCalendarWidget *cal = box.calendar();
        QVERIFY(cal->isVisible());
        const QDate today = QDate::currentDate();
        QCOMPARE(cal->yearShown(), today.year());
        QCOMPARE(cal->monthShown(), today.month());
        QVERIFY(box.isEmpty()); // opening picks nothing
        emit cal->clicked(QDate(2026, 3, 9));
        QCOMPARE(box.date(), QDate(2026, 3, 9));
        QVERIFY(!cal->isVisible());
        box.findChild<QAction *>(u"CalendarButton"_s)->trigger();
        QCOMPARE(cal->yearShown(), 2026);
        QCOMPARE(cal->monthShown(), 3);
        QCOMPARE(cal->selectedDate(), QDate(2026, 3, 9));
    }
};

QTEST_MAIN(TestDateBox)
#include "tst_datebox.moc"
