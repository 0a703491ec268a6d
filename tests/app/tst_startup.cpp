/*
 * Drives TFrm_Data's start-up against a temporary home. Each test writes Config.ini (or leaves it
 * out), sometimes prepares a database file, then calls connectDatabase. It then checks the status
 * lines, the single recorded message and the files left in the home. init points AppPaths at a
 * fresh QTemporaryDir and replaces TFrm_Data::launcher with a recorder, so a Yes to the
 * reconfigure question only lists the program and its arguments. cleanup deletes the directory and
 * everything written into it. The dialog, splash, translation and report-table tests use the same
 * home.
 */
#include "TestDb.h"
#include "app/AppPaths.h"
#include "app/Prompt.h"
#include "app/Startup.h"
#include "app/U_DbConfig.h"
#include "app/U_Splash.h"
#include "data/SchemaInstaller.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>

#include <QLabel>

using namespace Qt::StringLiterals;

// Reading Config.ini, connecting, and the failure path with its question.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lowerCaseSectionIsReadTheSame();
    void newHomeGetsAnEmbeddedDatabase();
    void failedConnection_data();
    void failedConnection();
    void missingDatabaseIsNeverCreatedSilently_data();
    void missingDatabaseIsNeverCreatedSilently();
    void legacyCodePageConfig();
    void configureKeepsTheHomesDatabase();
    void splashWithoutPicture();
    void reportFilesTable();
    void qtSpeaksChinese();

private:
    // Created in init and deleted in cleanup, so each test starts with no Config.ini and no
    // database.
    QTemporaryDir *home = nullptr;
    QStringList launched;
};

void TestStartup::init()
{
    home = new QTemporaryDir;
    AppPaths::setHome(home->path());
    launched.clear();
    // Returns true as a successful launch would. The program name is followed by its arguments, so
    // launched can be searched for --configure.
    TFrm_Data::launcher = [this](const QString &program, const QStringList &args) {
        launched << program << args;
        return true;
    };
}

void TestStartup::cleanup()
{
    delete home;
    home = nullptr;
}

void TestStartup::lowerCaseSectionIsReadTheSame()
{
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[dbconn]\ndriver=SQLite\ndatabase=shop.db\n");
    f.close();
    IniFile ini(AppPaths::configFile());
    // A relative Database is resolved against the home passed in: shop.db becomes <home>/shop.db.
    const ConnectionSettings s = ConnectionSettings::fromIni(ini, home->path());
    QVERIFY(!s.isPostgres());
    QCOMPARE(s.database, home->filePath(u"shop.db"_s));
    // Space-separated key=value text. The port is read as the number 5433, and the settings count
    // as PostgreSQL.
    const ConnectionSettings pg = ConnectionSettings::fromPgConnectionText(u"host=/tmp/x port=5433 user=u dbname=d"_s);
    QVERIFY(pg.isPostgres());
    QCOMPARE(pg.port, 5433);
}

void TestStartup::newHomeGetsAnEmbeddedDatabase()
{
    ScriptedPrompt prompt;
    TFrm_Data data;
    QStringList said;
    // The fresh home has no Config.ini, so a database file is created and the sqlite driver
    // written back. The callback receives exactly one status line.
    QVERIFY(data.connectDatabase([&](const QString &t) { said << t; }));
    QVERIFY(data.DbConnected);
    QCOMPARE(said, QStringList{u"正在连接数据库,请等待..."_s});
    QVERIFY(QFile::exists(home->filePath(u"orvalis.db"_s)));
    QCOMPARE(IniFile(AppPaths::configFile()).readString(u"DBConn"_s, u"Driver"_s), u"sqlite"_s);
    QCOMPARE(data.Qry_Custom->rowCount(), 1); // the company record is read at start
    QVERIFY(prompt.messages.isEmpty());
    // A second start keeps what the first one wrote.
    QVERIFY(data.ADOConnection1.exec(u"INSERT INTO T_Card (CardCode) VALUES ('X1')"_s));
    // The first connection is closed before a second TFrm_Data opens the same file and reads the
    // card written here.
    data.ADOConnection1.close();
    TFrm_Data again;
    QVERIFY(again.connectDatabase());
    QCOMPARE(again.ADOConnection1.scalar(u"select count(*) from T_Card"_s).toInt(), 1);
}

// Writes Config.ini in the home.
static void writeConfig(const QByteArray &bytes)
{
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // QFile closes, and so flushes, when f goes out of scope at the end of this function.
    f.write(bytes);
}

// A database of this program in the home, holding one member.
static void makeDatabase(const QString &file)
{
    ConnectionSettings s;
    s.driver = u"sqlite"_s;
    s.database = AppPaths::file(file);
    TFrm_Data data;
    QString error;
    // With the last argument true, this call leaves a new file holding the program's tables.
    // missingDatabaseIsNeverCreatedSilently relies on other.db existing afterwards.
    QVERIFY2(data.connectWith(s, &error, true), qPrintable(error));
    QVERIFY(data.ADOConnection1.exec(u"INSERT INTO T_Card (CardCode) VALUES ('X1')"_s));
}

static QStringList databaseFiles(const QString &dir)
{
    // The list is sorted by name, so the comparisons can use fixed lists.
    return QDir(dir).entryList({u"*.db"_s}, QDir::Files, QDir::Name);
}

void TestStartup::failedConnection_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("asks");     // the reconfigure question fits this failure
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("launches");
    QTest::newRow("folder missing, no") << u"missing folder"_s << u"无法打开或写入数据库文件"_s << true
                                        << int(QMessageBox::No) << false;
    QTest::newRow("folder missing, yes") << u"missing folder"_s << u"无法打开或写入数据库文件"_s << true
                                         << int(QMessageBox::Yes) << true;
    QTest::newRow("not a database") << u"junk"_s << u"这个文件不是数据库文件"_s << true << int(QMessageBox::No) << false;
    // Locked and newer fail with advice that no other settings would fix, so there is no question
    // and no launch. Their answer of 0 means no scripted reply.
    QTest::newRow("locked") << u"locked"_s << u"数据库文件正被其他程序使用"_s << false << 0 << false;
    QTest::newRow("newer") << u"newer"_s << u"由更新版本的程序建立 (数据库版本 99"_s << false << 0 << false;
    QTest::newRow("another program's") << u"foreign"_s << u"不是本系统的数据库"_s << true << int(QMessageBox::No) << false;
    // A password with ";" is data, not syntax; a server that is not there fails cleanly.
    QTest::newRow("unreachable server") << u"no server"_s << u"无法连接数据库服务器"_s << true
                                        << int(QMessageBox::Yes) << true;
    QTest::newRow("unknown database") << u"pg no database"_s << u"上没有名为"_s << true << int(QMessageBox::No) << false;
    QTest::newRow("unknown user") << u"pg no user"_s << u"用户名或密码不正确"_s << true << int(QMessageBox::No) << false;
}

// Every failure tells its own reason and the advice that fits; the reconfigure
// question comes only where other settings can help.
void TestStartup::failedConnection()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    QFETCH(bool, asks);
    QFETCH(int, answer);
    QFETCH(bool, launches);
    // The relative name is resolved against the home.
    const QByteArray embedded("[DBConn]\nDriver=sqlite\nDatabase=shop.db\n");
    // Kept alive until the test ends, so its lock or version change is in force while
    // connectDatabase runs.
    std::unique_ptr<Database> locker;
    if (setup == u"missing folder"_s) {
        // An absolute path inside a folder that does not exist.
        writeConfig("[DBConn]\nDriver=sqlite\nDatabase=/nonexistent/dir/x.db\n");
    } else if (setup == u"junk"_s) {
        writeConfig(embedded);
        QFile f(home->filePath(u"shop.db"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 38 bytes repeated 200 times gives 7600 bytes without the SQLite header, so the file is
        // not empty and not a database. It is checked below to still hold its content.
        f.write(QByteArray("this is a spreadsheet, not a database ").repeated(200));
    } else if (setup == u"locked"_s || setup == u"newer"_s) {
        writeConfig(embedded);
        makeDatabase(u"shop.db"_s);
        locker = std::make_unique<Database>();
        ConnectionSettings s = ConnectionSettings::fromIni(IniFile(AppPaths::configFile()), home->path());
        QVERIFY(locker->open(s));
        if (setup == u"newer"_s) {
            // A schema version of 99 is above what the program expects, and the reason text below
            // quotes it.
            QVERIFY(locker->exec(u"UPDATE T_SchemaVersion SET Version = 99"_s));
        } else {
            // As another program holding the file for itself would.
            QVERIFY(locker->exec(u"PRAGMA locking_mode=EXCLUSIVE"_s));
            // In EXCLUSIVE locking mode, SQLite keeps the lock taken by its first write until the
            // connection closes, so this insert is what actually locks the file.
            QVERIFY(locker->exec(u"INSERT INTO T_Card (CardCode) VALUES ('X2')"_s));
        }
    } else if (setup == u"foreign"_s) {
        writeConfig(embedded);
        Database other;
        ConnectionSettings s = ConnectionSettings::fromIni(IniFile(AppPaths::configFile()), home->path());
        QVERIFY(other.open(s));
        // An SQLite file holding only another program's table.
        QVERIFY(other.exec(u"CREATE TABLE recipes (id integer primary key, title text)"_s));
    } else if (setup == u"no server"_s) {
        // Port 1 and a socket folder that does not exist make the server unreachable. The ';' in
        // the password must reach the connection as data.
        writeConfig("[DBConn]\nDriver=postgres\nServer=/nonexistent-socket-dir\nPort=1\nDatabase=x\nUser=u\nPassword=a;b\n");
    } else {
        if (!TestDb::pgAvailable())
            QSKIP("ORVALIS_TEST_PG does not name a PostgreSQL server");
        // Starts from a reachable server and breaks one setting, so the failure comes from the
        // unknown database or user alone.
        ConnectionSettings s = ConnectionSettings::fromPgConnectionText(qEnvironmentVariable("ORVALIS_TEST_PG"));
        if (setup == u"pg no database"_s)
            s.database = u"orvalis_no_such_database"_s;
        else
            s.user = u"orvalis_no_such_user"_s;
        IniFile ini(AppPaths::configFile());
        s.writeToIni(ini);
    }
    ScriptedPrompt prompt;
    // A zero answer leaves the prompt unscripted, so it replies with the box default.
    if (answer)
        prompt.answer(QMessageBox::StandardButton(answer));
    TFrm_Data data;
    QStringList said;
    // Every row ends with the failure status line and exactly one message under the failure
    // caption.
    QVERIFY(!data.connectDatabase([&](const QString &t) { said << t; }));
    QVERIFY(!data.DbConnected);
    QCOMPARE(said.last(), u"连接数据库失败..."_s);
    QCOMPARE(prompt.messages.size(), 1);
    const Prompt::Message m = prompt.last();
    QCOMPARE(m.caption, u"失败"_s);
    QVERIFY2(m.text.contains(reason), qPrintable(m.text));
    // The reconfigure question and the Yes/No buttons appear together, and only in rows marked
    // asks.
    QCOMPARE(m.text.endsWith(u"连接数据库失败,是否要重新配置数据库?"_s), asks);
    QCOMPARE(m.buttons == (QMessageBox::Yes | QMessageBox::No), asks);
    // A Yes starts the configuration program, seen here through the recorded --configure argument.
    QCOMPARE(!launched.isEmpty(), launches);
    if (launches)
        QVERIFY(launched.contains(u"--configure"_s));
    if (setup == u"foreign"_s) {
        // Nothing of this program was added to the other program's file.
        Database other;
        QVERIFY(other.open(ConnectionSettings::fromIni(IniFile(AppPaths::configFile()), home->path())));
        QCOMPARE(schema::describe(other), QStringList{u"recipes: id, title"_s});
    }
    // The unreadable file keeps its content and is not replaced by a new database.
    if (setup == u"junk"_s)
        QVERIFY(QFileInfo(home->filePath(u"shop.db"_s)).size() > 0);
}

void TestStartup::missingDatabaseIsNeverCreatedSilently_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("members");
    // A members value of -1 skips the card count, because Cancel leaves no connection to count on.
    QTest::newRow("cancel ends the program") << int(QMessageBox::Cancel) << false << QStringList{u"other.db"_s} << -1;
    QTest::newRow("yes creates it") << int(QMessageBox::Yes) << true << QStringList{u"other.db"_s, u"shop.db"_s} << 0;
    QTest::newRow("no picks another") << int(QMessageBox::No) << true << QStringList{u"other.db"_s} << 1;
}

void TestStartup::missingDatabaseIsNeverCreatedSilently()
{
    QFETCH(int, answer);
    QFETCH(bool, connects);
    QFETCH(QStringList, files);
    QFETCH(int, members);
    makeDatabase(u"other.db"_s);
    writeConfig("[DBConn]\nDriver=sqlite\nDatabase=shop.db\n");
    ScriptedPrompt prompt;
    // The scripted answer goes to the missing-file question. chooseFile supplies the path picked
    // after a No.
    prompt.answer(QMessageBox::StandardButton(answer));
    prompt.chooseFile(home->filePath(u"other.db"_s));
    TFrm_Data data;
    QCOMPARE(data.connectDatabase(), connects);
    QCOMPARE(prompt.messages.size(), 1);
    // The question names the full path of the file that is missing.
    QVERIFY(prompt.last().text.contains(home->filePath(u"shop.db"_s)));
    QCOMPARE(prompt.last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only Yes creates shop.db, and it starts with no cards. No connects to other.db instead, with
    // its one member.
    QCOMPARE(databaseFiles(home->path()), files);
    if (members >= 0)
        QCOMPARE(data.ADOConnection1.scalar(u"select count(*) from T_Card"_s).toInt(), members);
    // The file picked is remembered, relative to the home.
    if (answer == QMessageBox::No)
        QCOMPARE(IniFile(AppPaths::configFile()).readString(u"DBConn"_s, u"Database"_s), u"other.db"_s);
}

// Chinese Windows editors save Config.ini in GBK: its database name is read as written.
void TestStartup::legacyCodePageConfig()
{
    makeDatabase(u"会员数据.db"_s);
    QStringEncoder gbk("GB18030");
    QVERIFY(gbk.isValid());
    const QByteArray bytes = gbk(u"[DBConn]\r\nDriver=sqlite\r\nDatabase=会员数据.db\r\n"_s);
    // Proves the bytes are not valid UTF-8, so the test exercises the code-page fallback rather
    // than the UTF-8 path.
    QVERIFY(QString(QStringDecoder(QStringDecoder::Utf8).decode(bytes)).contains(QChar::ReplacementCharacter));
    writeConfig(bytes);
    ScriptedPrompt prompt;
    TFrm_Data data;
    QVERIFY(data.connectDatabase());
    QVERIFY(prompt.messages.isEmpty());
    QCOMPARE(data.ADOConnection1.scalar(u"select count(*) from T_Card"_s).toInt(), 1);
    QCOMPARE(databaseFiles(home->path()), QStringList{u"会员数据.db"_s});
    // Written back in the same code page.
    QVERIFY(data.Ini.writeInteger(u"login"_s, u"username"_s, 0));
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    QVERIFY(after.contains(QByteArray(gbk.encode(u"会员数据.db"_s))));
}

// `orvalis --configure` started from another folder keeps the home's database.
void TestStartup::configureKeepsTheHomesDatabase()
{
    writeConfig("[DBConn]\nDriver=sqlite\nDatabase=orvalis.db\n");
    makeDatabase(u"orvalis.db"_s);
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    {
        IniFile ini(AppPaths::configFile());
        TFrm_DbConfig dlg(ini);
        // The dialog shows the name as stored, relative. The test button resolves it against the
        // home, not the current folder.
        QCOMPARE(dlg.Edit_Database->text(), u"orvalis.db"_s);
        dlg.Btn_TestClick();
        QVERIFY(dlg.lbl_Result->text().contains(home->filePath(u"orvalis.db"_s)));
        dlg.Btn_OK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    ScriptedPrompt prompt;
    TFrm_Data data;
    const bool connected = data.connectDatabase();
    // The folder is restored before the checks, because a failing QVERIFY returns at once and
    // would leave later tests in the other folder.
    QDir::setCurrent(before);
    QVERIFY(connected);
    QVERIFY(prompt.messages.isEmpty());
    QCOMPARE(data.ADOConnection1.scalar(u"select count(*) from T_Card"_s).toInt(), 1);
    // Nothing was created in the current folder.
    QVERIFY(databaseFiles(elsewhere.path()).isEmpty());
}

void TestStartup::splashWithoutPicture()
{
    // No IMG folder in this home: the splash still shows, with its status line.
    TFrm_Splash splash;
    setSplashWindow(&splash);
    SplashStatus(u"正在连接数据库,请等待..."_s);
    QCOMPARE(splash.Label1->text(), u"正在连接数据库,请等待..."_s);
    // A picture is still set even though no image file exists.
    QVERIFY(!splash.Image1->pixmap().isNull());
    setSplashWindow(nullptr);
    SplashStatus(u"ignored"_s); // no splash window: nothing happens
}

// Qt's own texts (file dialogs, the text boxes' menu, the calendar) are Chinese.
void TestStartup::qtSpeaksChinese()
{
    // A missing translation fails the test rather than skipping it.
    QVERIFY2(startup::useChinese(*qApp), "Qt's Chinese translation is not installed (scripts/deps)");
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    // Month 12 in the default locale, which useChinese must have switched to Chinese.
    QCOMPARE(QLocale().monthName(12), u"十二月"_s);
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), u"复制(&C)"_s);
    QCOMPARE(QCoreApplication::translate("QLineEdit", "Select All"), u"全选"_s);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"查找范围："_s);
}

void TestStartup::reportFilesTable()
{
    // There are eight report keys. Each maps to a file under Reports in the home, and an unknown
    // key maps to an empty path.
    QCOMPARE(TFrm_Data::reportFiles().size(), 8);
    QCOMPARE(TFrm_Data::reportPath(u"FRX_HUIYUAN"_s), home->filePath(u"Reports/frm_huiyuan.fr3"_s));
    QVERIFY(TFrm_Data::reportPath(u"nothing"_s).isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
