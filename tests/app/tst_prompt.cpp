/*
 * Checks Prompt's yes/no questions in two ways. With the real boxes installed, a timer finds the
 * open modal QMessageBox, records its default button and presses a key. With ScriptedPrompt, the
 * tests compare the recorded messages and the answers. A ScriptedPrompt answers with each box's
 * default until answer() sets another reply.
 */
#include "app/Prompt.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Questions that delete or overwrite answer No to a stray Enter or Escape, in the real
// box and in the scripted one the window tests use; plain questions keep Yes.
class TestPrompt : public QObject
{
    Q_OBJECT
private slots:
    void realBoxAnswersNoToAStrayKey_data();
    void realBoxAnswersNoToAStrayKey();
    void scriptedDefaultIsTheBoxDefault();
    void overwriteAsksOnlyForAnExistingFile();
};

void TestPrompt::realBoxAnswersNoToAStrayKey_data()
{
    QTest::addColumn<bool>("destructive");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("delete, Enter") << true << int(Qt::Key_Return) << false;
    QTest::newRow("delete, Escape") << true << int(Qt::Key_Escape) << false;
    QTest::newRow("plain question, Enter") << false << int(Qt::Key_Return) << true;
}

void TestPrompt::realBoxAnswersNoToAStrayKey()
{
    QFETCH(bool, destructive);
    QFETCH(int, key);
    QFETCH(bool, answer);
    // Passing null puts the real QMessageBox back, so the question below blocks in its own modal
    // event loop.
    Prompt::install(nullptr); // the interactive boxes
    QString seenDefault;
    // A zero timer fires only once that modal loop runs, so the box is already the active modal
    // widget by then. seenDefault is compared only after the question has returned.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key(key));
    });
    const bool yes = destructive ? Prompt::yesNoDefaultNo(nullptr, u"警告"_s, u"删除后不能恢复。确定要删除吗？"_s)
                                 : Prompt::yesNo(nullptr, u"提示"_s, u"是否要打印票据！"_s);
    QCOMPARE(yes, answer);
    // The default's text carries its Qt mnemonic: No with &N for a delete question, Yes with &Y
    // for a plain question.
    QCOMPARE(seenDefault, destructive ? u"否(&N)"_s : u"是(&Y)"_s);
}

void TestPrompt::scriptedDefaultIsTheBoxDefault()
{
    ScriptedPrompt sp;
    // With no scripted answer, the box default is taken: the delete question gives false, and the
    // plain question below gives true.
    QVERIFY(!Prompt::yesNoDefaultNo(nullptr, u"警告"_s, u"确定要删除吗？"_s));
    QCOMPARE(sp.last().defaultButton, QMessageBox::No);
    QCOMPARE(sp.last().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(Prompt::yesNo(nullptr, u"提示"_s, u"继续吗？"_s));
    sp.answer(QMessageBox::Yes);
    QVERIFY(Prompt::yesNoDefaultNo(nullptr, u"警告"_s, u"确定要删除吗？"_s));
}

void TestPrompt::overwriteAsksOnlyForAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"会员.xlsx"_s);
    ScriptedPrompt sp;
    // There is no file yet, so the call returns true without asking anything.
    QVERIFY(Prompt::mayOverwrite(nullptr, path));
    QVERIFY(sp.messages.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // An existing file, even an empty one, brings the question, and its default No refuses the
    // overwrite.
    QVERIFY(!Prompt::mayOverwrite(nullptr, path));
    QVERIFY(sp.last().text.contains(u"原来的内容将丢失"_s));
    QCOMPARE(sp.last().defaultButton, QMessageBox::No);
    sp.answer(QMessageBox::Yes);
    QVERIFY(Prompt::mayOverwrite(nullptr, path));
}

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
