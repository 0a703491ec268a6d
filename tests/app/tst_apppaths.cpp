/*
 * Tests how the program picks its home folder and its folder of shipped files from a --home
 * option, an environment value and the program's own folder. It also tests how provideShippedFiles
 * fills a home: first copies, later updates, and files that differ locally and are left alone. Two
 * tests run the real start path on a fresh database home: one prints the member list through a
 * report preview hook, the other clicks OK in the database settings dialog. The last tests check
 * that every link in the shipped help pages reaches an existing file, and which argument lists
 * startup::isConsoleRun treats as console runs.
 */
#include "TestDb.h"
#include "app/Actions.h"
#include "app/AppPaths.h"
#include "app/Session.h"
#include "app/Startup.h"
#include "app/U_DbConfig.h"
#include "main/U_Main.h"
#include "report/ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Which folder is the program's home, and how a home gets the shipped templates,
// pictures and help without losing what the operator changed; which command lines
// need no display.
class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    // Makes the resource bundle named db available to the whole run before the first test.
    void initTestCase() { Q_INIT_RESOURCE(db); }
    void homeChoice_data();
    void homeChoice();
    void freshHomeGetsEveryShippedFile();
    void operatorChangesSurviveUpdates();
    void buildTreeHomeIsLeftAlone();
    void freshHomePrintsMembersAndShowsPictures();
    void configureKeepsTheDatabaseInTheHome();
    void helpLinksResolve();
    void consoleRun_data();
    void consoleRun();

private:
    // Creates missing parent folders first. A failed open fails the current test, but QVERIFY only
    // returns from this helper, so the caller goes on.
    static void write(const QString &path, const QByteArray &content);
    // Gives an empty array for a missing or unreadable file, so reading a deleted file compares as
    // empty content.
    static QByteArray read(const QString &path);
    // One temporary folder for the whole test object. homeChoice_data writes into it and its rows
    // hold paths inside it, so it must outlive every homeChoice row.
    QTemporaryDir tmp;
};

void TestAppPaths::write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray TestAppPaths::read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestAppPaths::homeChoice_data()
{
    // An installation (bin/ beside share/orvalis) and a build tree (resources next to the program).
    write(tmp.filePath(u"usr/share/orvalis/Reports/frx_bill.fr3"_s), "<report/>");
    QDir().mkpath(tmp.filePath(u"usr/bin"_s));
    QDir().mkpath(tmp.filePath(u"build/bin/Reports"_s));
    const QString installed = tmp.filePath(u"usr/bin"_s);
    const QString built = tmp.filePath(u"build/bin"_s);
    // The expected home for an installed run, asked from QStandardPaths the same way at test time,
    // so the row does not depend on the real user's folder.
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("shipped");
    // Columns in order are option, environment value, program folder, expected home and expected
    // shipped folder. build/bin has a Reports folder of its own and usr/bin does not; with nothing
    // else given, build/bin is expected to be both home and shipped folder.
    QTest::newRow("build tree: the program's folder") << QString() << QString() << built << built << built;
    // An installed program with neither option nor environment value gets the per-user data folder
    // as home, and the share folder beside bin as shipped folder.
    QTest::newRow("installed: per user") << QString() << QString() << installed << perUser
                                         << tmp.filePath(u"usr/share/orvalis"_s);
    QTest::newRow("ORVALIS_HOME wins") << QString() << tmp.filePath(u"env"_s) << installed << tmp.filePath(u"env"_s)
                                       << tmp.filePath(u"usr/share/orvalis"_s);
    // The option beats the environment value, while the shipped folder still follows the program's
    // location alone.
    QTest::newRow("--home wins over both") << tmp.filePath(u"opt"_s) << tmp.filePath(u"env"_s) << installed
                                           << tmp.filePath(u"opt"_s) << tmp.filePath(u"usr/share/orvalis"_s);
    // The home moves to opt but the shipped folder stays the build folder, so provideShippedFiles
    // would copy from the build tree into opt.
    QTest::newRow("--home from the build tree") << tmp.filePath(u"opt"_s) << QString() << built
                                                << tmp.filePath(u"opt"_s) << built;
}

void TestAppPaths::homeChoice()
{
    QFETCH(QString, option);
    QFETCH(QString, env);
    QFETCH(QString, programDir);
    QFETCH(QString, home);
    QFETCH(QString, shipped);
    // Guards the installed row against an empty per-user location, which would otherwise compare
    // empty with empty.
    QVERIFY(!home.isEmpty());
    QCOMPARE(AppPaths::resolveHome(option, env, programDir), home);
    // shippedDir takes only the program folder, so option and environment value play no part in
    // it.
    QCOMPARE(AppPaths::shippedDir(programDir), shipped);
}

void TestAppPaths::freshHomeGetsEveryShippedFile()
{
    const QString shipped = TestDb::resourcesDir();
    QTemporaryDir home;
    // The home is empty, so every shipped file is new and should land in copied.
    const AppPaths::HomeUpdate first = AppPaths::provideShippedFiles(shipped, home.path());
    QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
    // QStringList comparison is ordered, so copied must match the shipped list in content and in
    // order.
    QCOMPARE(first.copied, AppPaths::shippedFiles(shipped));
    // Spot checks across reports, pictures, help and a top-level file: each must be byte for byte
    // its shipped source.
    for (const QString &f : {u"Reports/frm_huiyuan.fr3"_s, u"Reports/frx_xinxi.fr3"_s, u"IMG/Card.png"_s,
                             u"IMG/Splash.png"_s, u"help/index.html"_s, u"nopic.jpg"_s}) {
        QVERIFY2(first.copied.contains(f), qPrintable(f));
        QCOMPARE(read(home.filePath(f)), read(shipped + u'/' + f));
    }
    // Every report file the data module lists must now exist in the home.
    for (const auto &r : TFrm_Data::reportFiles())
        QVERIFY2(QFile::exists(home.filePath(r.file)), qPrintable(r.file));
    // The next start finds everything in place.
    const AppPaths::HomeUpdate second = AppPaths::provideShippedFiles(shipped, home.path());
    // On an unchanged home, files equal to the shipped ones count as neither copied, updated nor
    // kept.
    QVERIFY(second.copied.isEmpty() && second.updated.isEmpty() && second.kept.isEmpty());
}

void TestAppPaths::operatorChangesSurviveUpdates()
{
    QTemporaryDir shipped;
    QTemporaryDir home;
    // s and h map a relative name into the shipped folder and into the home.
    const auto s = [&](const QString &f) { return shipped.filePath(f); };
    const auto h = [&](const QString &f) { return home.filePath(f); };
    write(s(u"Reports/frx_goods.fr3"_s), "goods v1");
    write(s(u"Reports/frx_bill.fr3"_s), "bill v1");
    write(s(u"Reports/frx_xinfeng.fr3"_s), "labels v1");
    write(s(u"help/index.html"_s), "help v1");
    write(s(u"nopic.jpg"_s), "nopic");
    // Only the shipped folders travel: never a Config.ini or a database found beside them.
    write(s(u"Config.ini"_s), "[DBConn]\n");
    write(s(u"orvalis.db"_s), "db");
    // A home that had a label template before it was ever filled by the program.
    write(h(u"Reports/frx_xinfeng.fr3"_s), "labels of my own");
    AppPaths::HomeUpdate u = AppPaths::provideShippedFiles(shipped.path(), home.path());
    // The label template was in the home before any copy and differs from the shipped one, so it
    // is kept rather than overwritten.
    QCOMPARE(u.kept, QStringList{u"Reports/frx_xinfeng.fr3"_s});
    QVERIFY(!QFile::exists(h(u"Config.ini"_s)) && !QFile::exists(h(u"orvalis.db"_s)));

    // The operator redesigns the goods list and deletes the sheet; then an update ships new files.
    write(h(u"Reports/frx_goods.fr3"_s), "goods redesigned");
    QVERIFY(QFile::remove(h(u"Reports/frx_bill.fr3"_s)));
    // New shipped versions arrive for goods, help and labels; only help is still unchanged in the
    // home.
    write(s(u"Reports/frx_goods.fr3"_s), "goods v2");
    write(s(u"help/index.html"_s), "help v2");
    write(s(u"Reports/frx_xinfeng.fr3"_s), "labels v2");
    u = AppPaths::provideShippedFiles(shipped.path(), home.path());
    QVERIFY(u.error.isEmpty());
    // The deleted sheet comes back from the shipped copy as bill v1. Help, never touched locally,
    // is updated to v2. Both files that differ locally are kept, listed in path order.
    QCOMPARE(u.copied, QStringList{u"Reports/frx_bill.fr3"_s});
    QCOMPARE(u.updated, QStringList{u"help/index.html"_s});
    QCOMPARE(u.kept, (QStringList{u"Reports/frx_goods.fr3"_s, u"Reports/frx_xinfeng.fr3"_s}));
    QCOMPARE(read(h(u"Reports/frx_goods.fr3"_s)), "goods redesigned");
    QCOMPARE(read(h(u"Reports/frx_xinfeng.fr3"_s)), "labels of my own");
    QCOMPARE(read(h(u"Reports/frx_bill.fr3"_s)), "bill v1");
    QCOMPARE(read(h(u"help/index.html"_s)), "help v2");
}

void TestAppPaths::buildTreeHomeIsLeftAlone()
{
    // Started from the build tree without --home: shipped folder and home are one.
    QTemporaryDir dir;
    write(dir.filePath(u"Reports/frx_goods.fr3"_s), "goods");
    // The home is given as dir plus "/.", so the two strings differ but name the same folder; the
    // call must still treat them as one and do nothing.
    const AppPaths::HomeUpdate u = AppPaths::provideShippedFiles(dir.path(), dir.path() + u"/."_s);
    QVERIFY(u.copied.isEmpty() && u.updated.isEmpty() && u.kept.isEmpty() && u.error.isEmpty());
    // No .shipped entry may appear in a folder that is both source and home.
    QVERIFY(!QFile::exists(dir.filePath(u".shipped"_s)));
}

// A new home holds only Config.ini and the database. After the start's copy the
// member list prints its members and the tool bar has its pictures.
void TestAppPaths::freshHomePrintsMembersAndShowsPictures()
{
    TestDb tdb;
    ORVALIS_INIT_DB(tdb);
    // The test database's home starts without Reports, so every template the print uses comes from
    // the copy on the next line.
    QVERIFY(!QFile::exists(tdb.home() + u"/Reports"_s));
    QVERIFY(AppPaths::provideShippedFiles(TestDb::resourcesDir(), tdb.home()).error.isEmpty());
    TFrm_Data *dm = tdb.data();
    // Reports are loaded only after the copy has put the templates in the home.
    dm->loadReports();
    // Two member cards with Chinese names, so the printed text must keep non-Latin characters.
    for (const auto &[code, name] : {std::pair{"F001", "陈静"}, std::pair{"F002", "周杰"}})
        QVERIFY(tdb.exec(u"INSERT INTO T_Card (CardCode, MemName, NewCard) VALUES (?, ?, '折扣卡')"_s,
                         {QString::fromLatin1(code), QString::fromUtf8(name)}));

    // Clears any operator left by another test before the main window is built and Admin logs in.
    Session::instance().reset();
    auto w = std::make_unique<TFrm_Main>();
    QVERIFY(Session::instance().logIn(tdb.db(), u"Admin"_s));
    const auto buttons = w->findChild<QToolBar *>(u"ToolBar1"_s)->findChildren<QToolButton *>();
    int withText = 0;
    // Buttons without text are skipped; each labelled button must carry a picture.
    for (QToolButton *b : buttons) {
        if (b->text().isEmpty())
            continue;
        ++withText;
        QVERIFY2(!b->icon().isNull(), qPrintable(b->text() + u" has no picture"_s));
    }
    // At least eight labelled buttons, so an empty tool bar cannot pass the loop with no checks.
    QVERIFY(withText >= 8);

    // The member query is opened first so the report has rows to print.
    QVERIFY(dm->OpenSQL(dm->Qry_Card, u"select * from T_Card order by CardCode"_s));
    QString text;
    int pages = 0;
    const QString shots = qEnvironmentVariable("ORVALIS_SHOT_DIR");
    // Runs in place of showing the preview. It records the page count, exports a PDF into the home
    // and reads its text with the external pdftotext tool. With ORVALIS_SHOT_DIR set, it also
    // saves a screenshot there.
    ReportPreview::setTestHook([&](ReportPreview *p) {
        pages = p->pageCount();
        const QString pdf = tdb.home() + u"/list.pdf"_s;
        QVERIFY(p->exportPdf(pdf));
        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        // Waits at most 30000 ms; if pdftotext cannot run, text stays empty and the contains check
        // below fails, printing the empty text.
        pdftotext.waitForFinished(30000);
        text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        if (!shots.isEmpty()) {
            p->resize(1000, 700);
            p->show();
            QTest::qWait(300);
            p->grab().save(shots + u"/fresh-home-member-list-print.png"_s);
        }
    });
    QAction *print = Actions::find(Cmd::N_R_Card);
    QVERIFY(print && print->isEnabled());
    print->trigger();
    // Cleared straight after the trigger so later previews are not intercepted.
    ReportPreview::setTestHook({});
    QVERIFY(pages >= 1);
    // Both member names and one card code must appear in the extracted text.
    QVERIFY2(text.contains(u"陈静"_s) && text.contains(u"周杰"_s) && text.contains(u"F002"_s), qPrintable(text));
    if (!shots.isEmpty()) {
        w->resize(1200, 700);
        w->show();
        QTest::qWait(500);
        w->grab().save(shots + u"/fresh-home-main.png"_s);
    }
    // The window is destroyed here, while the test database is still open.
    w.reset();
}

// orvalis --configure from another folder: OK must not tie the embedded file to
// the folder the program was started from.
void TestAppPaths::configureKeepsTheDatabaseInTheHome()
{
    QTemporaryDir home;
    // The home set here is what configFile and home return. It is cleared at the end so later
    // tests do not inherit it.
    AppPaths::setHome(home.path());
    // The dialog reads its values from this configuration, so it must exist first.
    QVERIFY(AppPaths::ensureDefaultConfig());
    // The working folder must differ from the home, or a path resolved against the working folder
    // would pass unnoticed.
    QVERIFY(QDir::current().absolutePath() != home.path());
    IniFile ini(AppPaths::configFile());
    TFrm_DbConfig dlg(ini);
    QCOMPARE(dlg.Edit_Database->text(), u"orvalis.db"_s);
    dlg.Btn_OK->click();
    // After OK, the stored Database value is still the bare name, not a path tied to the working
    // folder.
    QCOMPARE(IniFile(AppPaths::configFile()).readString(u"DBConn"_s, u"Database"_s), u"orvalis.db"_s);
    // Resolved against the home, the bare name becomes the file inside the home.
    QCOMPARE(ConnectionSettings::fromIni(IniFile(AppPaths::configFile()), AppPaths::home()).database,
             home.filePath(u"orvalis.db"_s));
    AppPaths::setHome(QString());
}

// The manual travels as files into each home: every page and picture it links to must be there.
void TestAppPaths::helpLinksResolve()
{
    const QDir help(TestDb::resourcesDir() + u"/help"_s);
    const QStringList pages = help.entryList({u"*.html"_s}, QDir::Files);
    QVERIFY(pages.contains(u"index.html"_s));
    static const QRegularExpression link(u"(?:href|src)=\"([^\"#:]+)[\"#]"_s);
    for (const QString &page : pages) {
        const QString html = QString::fromUtf8(read(help.filePath(page)));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Targets are looked up relative to the help folder, where the pages themselves sit.
            QVERIFY2(QFileInfo::exists(help.filePath(target)), qPrintable(page + u" links to "_s + target));
        }
    }
}

void TestAppPaths::consoleRun_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("console");
    QTest::newRow("window") << QStringList{} << false;
    QTest::newRow("window on a home") << QStringList{u"--home"_s, u"/tmp/h"_s} << false;
    // The word after --home is taken as its value even when it looks like an option, so --init-db
    // here names a folder.
    QTest::newRow("home named like an option") << QStringList{u"--home"_s, u"--init-db"_s} << false;
    // --home= with its value in the same argument, plus --configure, still needs a window.
    QTest::newRow("configure opens a window") << QStringList{u"--home=/tmp/h"_s, u"--configure"_s} << false;
    QTest::newRow("help") << QStringList{u"-h"_s} << true;
    QTest::newRow("tool") << QStringList{u"--home"_s, u"/tmp/h"_s, u"--check-ledger"_s} << true;
    QTest::newRow("a mistake is reported on the terminal") << QStringList{u"--hme"_s, u"/tmp/h"_s} << true;
}

void TestAppPaths::consoleRun()
{
    QFETCH(QStringList, args);
    QFETCH(bool, console);
    // argv[0] is the program name, as a real main receives it.
    QList<QByteArray> bytes{QByteArrayLiteral("orvalis")};
    for (const QString &a : args)
        bytes << a.toLocal8Bit();
    // The pointers point into bytes, so bytes must stay alive and unchanged until isConsoleRun
    // returns.
    QList<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    QCOMPARE(startup::isConsoleRun(int(argv.size()), argv.data()), console);
}

QTEST_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
