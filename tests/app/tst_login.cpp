/*
 * Drives the login and change-password dialogs through their named child widgets against a test
 * database. It checks which operators the login list shows and in what order, the password rules
 * and their warning texts, and that a plain password is replaced by a hash at login. It also
 * checks that the rights loaded are those of the exact row that logged in. init gives each test a
 * fresh database and an empty session, and ScriptedPrompt collects the warnings the dialogs would
 * show.
 */
#include "TestDb.h"
#include "app/Session.h"
#include "app/U_ChangePass.h"
#include "app/U_Login.h"
#include "ops/Passwords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The login and password dialogs driven through their controls on a real database.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { tdb.tearDown(); }
    void listShowsOperatorsInLoginList();
    void listKeepsKeyOrderAfterARowIsWritten();
    void loginRules_data();
    void loginRules();
    void longNameIsCutAndKeepsItsOwnRights();
    void rightsAreTheAuthenticatedRowsOwn_data();
    void rightsAreTheAuthenticatedRowsOwn();
    void deletedOperatorCannotLogIn();
    void reloginWithFewerRightsRows();
    void changePassword_data();
    void changePassword();

private:
    // Inserts an operator with the given IsUser flag, then one rights row for each of the first
    // rightsRows catalogue entries. With 104 rows every right but the 17th is granted; with 0
    // there are none.
    void addOperator(const QString &name, const QString &password, int rightsRows, int isUser = 1);
    // prompt is not used inside; the caller keeps it alive around the call and reads its messages
    // afterwards.
    bool tryLogin(const QString &user, const QString &password, ScriptedPrompt &prompt);
    TestDb tdb;
};

void TestLogin::init()
{
    ORVALIS_INIT_DB(tdb);
    // Clears the operator and rights left by the previous test.
    Session::instance().reset();
}

void TestLogin::addOperator(const QString &name, const QString &password, int rightsRows, int isUser)
{
    QVERIFY(tdb.exec(u"INSERT INTO Admin (UserName, Password, PartName, IsUser) VALUES (?, ?, '普通用户', ?)"_s,
                     {name, password, isUser}));
    // Rights rows in catalogue order: the first `rightsRows` entries of the catalogue, all granted but the 17th.
    QSqlQuery q;
    QVERIFY(tdb.db().query(q, u"select FunctionName, Code from T_System order by Code"_s));
    int n = 0;
    QList<QVariantList> rows;
    // Stops after rightsRows rows or at the end of the catalogue. n counts rows in code order, so
    // n == 17 is the 17th code.
    while (q.next() && n < rightsRows) {
        ++n;
        rows << QVariantList{name, q.value(0), n == 17 ? 0 : 1, 2, q.value(1)};
    }
    for (const QVariantList &r : rows)
        QVERIFY(tdb.exec(u"INSERT INTO T_UserAuthority (UserName, FunctionName, Authority, Tag, Code) "
                         u"VALUES (?, ?, ?, ?, ?)"_s, r));
}

bool TestLogin::tryLogin(const QString &user, const QString &password, ScriptedPrompt &prompt)
{
    Q_UNUSED(prompt);
    TFrm_Login dlg;
    dlg.FormShow();
    auto *combo = dlg.findChild<QComboBox *>(u"Combo_User"_s);
    // findText gives -1 for a name not in the list, which leaves the combo with no selection.
    combo->setCurrentIndex(combo->findText(user));
    dlg.findChild<QLineEdit *>(u"Edit_Pass"_s)->setText(password);
    dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
    return dlg.loginSucceeded();
}

void TestLogin::listShowsOperatorsInLoginList()
{
    // The operator added with IsUser 0 must not be listed, so only Admin and the cashier remain.
    addOperator(u"收银员"_s, u"1"_s, 104);
    addOperator(u"离职员工"_s, u"1"_s, 104, 0);
    // Remembered position 1 selects the second entry, the cashier.
    tdb.data()->Ini.writeInteger(u"login"_s, u"username"_s, 1);
    TFrm_Login dlg;
    dlg.FormShow();
    auto *combo = dlg.findChild<QComboBox *>(u"Combo_User"_s);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), u"Admin"_s);
    QCOMPARE(combo->currentText(), u"收银员"_s);
    tdb.data()->Ini.writeInteger(u"login"_s, u"username"_s, 7); // beyond the list: nobody
    dlg.FormShow();
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(dlg.windowTitle(), u"登录"_s);
}

// Writing an operator's row (PostgreSQL then returns it last when no order is
// asked for) must not move it in the list: the remembered position names a person.
void TestLogin::listKeepsKeyOrderAfterARowIsWritten()
{
    addOperator(u"收银员"_s, u"1"_s, 1);
    addOperator(u"店长"_s, u"1"_s, 1);
    // These writes touch Admin and the cashier rows; the list must still come out in the same
    // order.
    QVERIFY(tdb.exec(u"update admin set Password = 'x' where UserName = 'Admin'"_s));
    QVERIFY(tdb.exec(u"update admin set PartName = PartName where UserName = '收银员'"_s));
    // Position 0 must still select Admin after those writes.
    tdb.data()->Ini.writeInteger(u"login"_s, u"username"_s, 0);
    TFrm_Login dlg;
    dlg.FormShow();
    auto *combo = dlg.findChild<QComboBox *>(u"Combo_User"_s);
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    QCOMPARE(names, (QStringList{u"Admin"_s, u"收银员"_s, u"店长"_s}));
    QCOMPARE(combo->currentText(), u"Admin"_s);
}

void TestLogin::loginRules_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty matches empty") << QString() << QString() << true << QString();
    QTest::newRow("exact") << u"Secret1"_s << u"Secret1"_s << true << QString();
    QTest::newRow("case differs") << u"Secret1"_s << u"secret1"_s << false << u"密码错误，请重新输入密码！"_s;
    QTest::newRow("nothing typed") << u"Secret1"_s << QString() << false << u"请输入密码！"_s;
    // A stored password of only spaces counts as empty, so typing anything is refused with a hint
    // to just click OK.
    QTest::newRow("stored spaces") << u"   "_s << u"x"_s << false << u"店长密码为空，您可以直接点击确定按钮登录！"_s;
    QTest::newRow("not trimmed") << u"abc"_s << u"abc "_s << false << u"密码错误，请重新输入密码！"_s;
    // A quote in the password is compared as data, and the quote trick fails like any wrong
    // password.
    QTest::newRow("quote is data") << u"a'b"_s << u"a'b"_s << true << QString();
    QTest::newRow("injection fails") << u"real"_s << u"' or '1'='1"_s << false << u"密码错误，请重新输入密码！"_s;
}

void TestLogin::loginRules()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);
    addOperator(u"店长"_s, stored, 104);
    ScriptedPrompt prompt;
    QCOMPARE(tryLogin(u"店长"_s, typed, prompt), succeeds);
    if (succeeds) {
        QVERIFY(prompt.messages.isEmpty());
        QCOMPARE(Session::instance().CurrentOperator, u"店长"_s);
        QVERIFY(Session::instance().LoginTime.isValid());
        // With 104 rows, right 2 is granted and right 17 is withheld.
        QVERIFY(Session::instance().rightAt(2));
        QVERIFY(!Session::instance().rightAt(17));
        // After the login no password is readable: a plain one was replaced by its hash.
        const QString now = tdb.scalar(u"select Password from Admin where UserName = ?"_s, {u"店长"_s}).toString();
        // An empty password is not hashed, so the hash checks apply only when something was typed.
        if (!typed.isEmpty()) {
            QVERIFY(passwords::isHash(now));
            QVERIFY(!now.contains(typed));
            QVERIFY(passwords::matches(typed, now));
            // ... and the next login verifies against the hash.
            Session::instance().reset();
            QVERIFY(tryLogin(u"店长"_s, typed, prompt));
            // The second login leaves the stored hash as it is.
            QCOMPARE(tdb.scalar(u"select Password from Admin where UserName = ?"_s, {u"店长"_s}).toString(), now);
        }
    } else {
        // Each refusal shows exactly one warning with the expected text and sets no operator.
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.last().caption, u"警告"_s);
        QCOMPARE(prompt.last().text, message);
        QVERIFY(Session::instance().CurrentOperator.isEmpty());
    }
    // The chosen position is remembered whatever the outcome.
    QCOMPARE(tdb.data()->Ini.readInteger(u"login"_s, u"username"_s, -1), 1);
}

void TestLogin::longNameIsCutAndKeepsItsOwnRights()
{
    const QString name = u"一二三四五六七八九十十一"_s; // 24 bytes in the legacy code page
    addOperator(name, QString(), 104);
    ScriptedPrompt prompt;
    QVERIFY(tryLogin(name, QString(), prompt));
    // Cut to 20 bytes at two bytes per character, 24 bytes become ten characters.
    QCOMPARE(Session::instance().CurrentOperator, u"一二三四五六七八九十"_s);
    // The shown name is cut, the rights are still the row's own.
    QVERIFY(Session::instance().rightAt(1));
    QVERIFY(!Session::instance().rightAt(17));
    QVERIFY(Session::instance().rightAt(104));
}

void TestLogin::rightsAreTheAuthenticatedRowsOwn_data()
{
    QTest::addColumn<QString>("privileged");
    QTest::addColumn<QString>("lookalike");
    QTest::addColumn<QString>("shown");
    // Trimmed, the look-alike is the administrator.
    QTest::newRow("trailing space") << u"Admin"_s << u"Admin "_s << u"Admin"_s;
    // Cut to 20 bytes, the look-alike is another operator.
    QTest::newRow("cut to 20 bytes") << u"AdminAdminAdminAdmin"_s << u"AdminAdminAdminAdmin-cashier"_s
                                     << u"AdminAdminAdminAdmin"_s;
}

void TestLogin::rightsAreTheAuthenticatedRowsOwn()
{
    QFETCH(QString, privileged);
    QFETCH(QString, lookalike);
    QFETCH(QString, shown);
    // Admin already exists in the test database, so only the longer name needs adding.
    if (privileged != u"Admin"_s)
        addOperator(privileged, u"secret"_s, 104);
    // The look-alike has no rights rows at all, so any right it showed would have to come from the
    // other row.
    addOperator(lookalike, QString(), 0);
    ScriptedPrompt prompt;
    QVERIFY(tryLogin(lookalike, QString(), prompt));
    QCOMPARE(Session::instance().CurrentOperator, shown);
    // Every right from 1 to RightCount must be off.
    for (int i = 1; i <= Session::RightCount; ++i)
        QVERIFY2(!Session::instance().rightAt(i), qPrintable(QString::number(i)));
    // The main window reloads rights the same way.
    QVERIFY(Session::instance().loadRights(tdb.db()));
    QVERIFY(!Session::instance().rightAt(1));
    // The privileged operator still gets its rights.
    QVERIFY(tryLogin(privileged, privileged == u"Admin"_s ? QString() : u"secret"_s, prompt));
    QVERIFY(Session::instance().rightAt(1));
}

void TestLogin::deletedOperatorCannotLogIn()
{
    addOperator(u"临时工"_s, QString(), 104);
    ScriptedPrompt prompt;
    TFrm_Login dlg;
    dlg.FormShow();
    auto *combo = dlg.findChild<QComboBox *>(u"Combo_User"_s);
    combo->setCurrentIndex(combo->findText(u"临时工"_s));
    // The row is deleted after the list was filled, so the dialog must check again on OK.
    QVERIFY(tdb.exec(u"DELETE FROM Admin WHERE UserName = ?"_s, {u"临时工"_s}));
    dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
    QVERIFY(!dlg.loginSucceeded());
    QVERIFY(Session::instance().CurrentOperator.isEmpty());
    QCOMPARE(prompt.texts(), QStringList{u"临时工 已不是本系统的操作员，请重新选择！"_s});
    // The stale name is also taken out of the list.
    QCOMPARE(combo->findText(u"临时工"_s), -1);
}

void TestLogin::reloginWithFewerRightsRows()
{
    // 20 rows: rights 1 to 20, all granted except 17.
    addOperator(u"临时工"_s, QString(), 20);
    ScriptedPrompt prompt;
    // Admin loads all 104 rights first; the next login must drop every right beyond the 20 rows.
    QVERIFY(tryLogin(u"Admin"_s, QString(), prompt));
    QVERIFY(Session::instance().rightAt(104));
    QVERIFY(tryLogin(u"临时工"_s, QString(), prompt));
    QVERIFY(Session::instance().rightAt(20));
    QVERIFY(!Session::instance().rightAt(17));
    QVERIFY(!Session::instance().rightAt(21));
    QVERIFY(!Session::instance().rightAt(104));
    // A cancelled login leaves the operator logged in.
    TFrm_Login dlg;
    dlg.FormShow();
    // Btn_Exit closes without logging in, and the session keeps the previous operator.
    dlg.findChild<QPushButton *>(u"Btn_Exit"_s)->click();
    QVERIFY(!dlg.loginSucceeded());
    QCOMPARE(Session::instance().CurrentOperator, u"临时工"_s);
}

void TestLogin::changePassword_data()
{
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    // The stored old password contains a quote, so the check must treat it as data.
    QTest::newRow("wrong old") << u"x"_s << u"n"_s << u"n"_s << u"旧密码错误!"_s << u"old'1"_s;
    QTest::newRow("confirm differs") << u"old'1"_s << u"n"_s << u"m"_s
                                     << u"在\"验证\"框中重新输入新密码并单击\"确定\"按钮,以验证新密码."_s << u"old'1"_s;
    QTest::newRow("changed") << u"old'1"_s << u"新'密码"_s << u"新'密码"_s << u"修改密码成功!"_s << u"新'密码"_s;
    // An empty new password is accepted and stays empty in the database.
    QTest::newRow("empty new") << u"old'1"_s << QString() << QString() << u"修改密码成功!"_s << QString();
}

void TestLogin::changePassword()
{
    QFETCH(QString, oldTyped);
    QFETCH(QString, newPass);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    addOperator(u"店长"_s, u"old'1"_s, 104);
    addOperator(u"店员"_s, u"other"_s, 104);
    // The dialog changes the logged-in operator's password, so that operator is logged in first.
    QVERIFY(Session::instance().logIn(tdb.db(), u"店长"_s));
    ScriptedPrompt prompt;
    TFrm_ChangePass dlg;
    dlg.findChild<QLineEdit *>(u"Edit_oldpass"_s)->setText(oldTyped);
    dlg.findChild<QLineEdit *>(u"Edit_newpass"_s)->setText(newPass);
    dlg.findChild<QLineEdit *>(u"Edit_pass"_s)->setText(confirm);
    dlg.findChild<QPushButton *>(u"Btn_ok"_s)->click();
    QCOMPARE(prompt.texts(), QStringList{message});
    // The new password is kept as a hash (an empty one stays empty).
    const QString now = tdb.scalar(u"select Password from Admin where UserName = ?"_s, {u"店长"_s}).toString();
    // matches compares the plain text with what is stored; a refused change leaves the old
    // password in place.
    QVERIFY(passwords::matches(stored, now));
    QCOMPARE(now.isEmpty(), stored.isEmpty());
    if (message == u"修改密码成功!"_s)
        QVERIFY(now.isEmpty() || !now.contains(stored));
    // The other operator's password is untouched and still plain, since nobody logged in as that
    // operator.
    QCOMPARE(tdb.scalar(u"select Password from Admin where UserName = ?"_s, {u"店员"_s}).toString(), u"other"_s);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
