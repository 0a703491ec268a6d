/*
 * Tests InputGuard on single-line boxes. Text pasted into a watched QLineEdit loses its control
 * characters, with line breaks turned into spaces, and a tooltip reports the removal. After
 * install on the application, boxes are watched once they get the focus, including the line edit
 * inside an editable combo box.
 */
#include "app/InputGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

// Single-line boxes drop pasted line breaks and control characters, and say so.
class TestInputGuard : public QObject
{
    Q_OBJECT
private slots:
    void pastedTextLosesControlCharacters_data();
    void pastedTextLosesControlCharacters();
    void everyBoxThatGetsTheFocusIsWatched();
};

void TestInputGuard::pastedTextLosesControlCharacters_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    // Each CR LF pair becomes one space, so pasted lines arrive as one line of text.
    QTest::newRow("category with lines") << u"美发\r\n[DBConn]\r\nDatabase=x"_s << u"美发 [DBConn] Database=x"_s;
    // The _s literal keeps the embedded NUL, which must be dropped without leaving a space.
    QTest::newRow("NUL") << QString(u"张\0三"_s) << u"张三"_s;
    QTest::newRow("escape") << u"A01\x1b"_s << u"A01"_s;
    QTest::newRow("plain text untouched") << u"李四 13800000000"_s << u"李四 13800000000"_s;
}

void TestInputGuard::pastedTextLosesControlCharacters()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QLineEdit edit;
    InputGuard::watch(&edit);
    QApplication::clipboard()->setText(pasted);
    edit.paste();
    QCOMPARE(edit.text(), kept);
    // The tooltip is set only when something was removed.
    QCOMPARE(edit.toolTip().isEmpty(), kept == pasted);
    if (kept != pasted)
        QCOMPARE(edit.toolTip(), InputGuard::removedMessage());
    // Typed text goes on after what was kept.
    QTest::keyClicks(&edit, u"x"_s);
    QCOMPARE(edit.text(), kept + u'x');
}

void TestInputGuard::everyBoxThatGetsTheFocusIsWatched()
{
    InputGuard::install(*qApp);
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // Text inserted directly is cleaned too, with the newline turned into a space.
    edit->insert(u"a\nb"_s);
    QCOMPARE(edit->text(), u"a b"_s);
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    combo->lineEdit()->insert(QString(u"c\0d"_s));
    QCOMPARE(combo->currentText(), u"cd"_s);
}

QTEST_MAIN(TestInputGuard)
#include "tst_inputguard.moc"
