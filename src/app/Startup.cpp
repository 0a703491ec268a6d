/*
 * Drives the program's start. setUpApplication sets the name, version, input guard, Chinese
 * translation and a CJK font. isConsoleRun scans the raw arguments to tell tool runs from window
 * runs. parse fills Options, or returns an exit code, and sets the home before anything uses
 * AppPaths. runTools prepares the home and runs one of configure, --init-db or --check-ledger, or
 * returns -1 so that run follows. run shows the splash, connects the data module, loads options,
 * asks for a login and enters the event loop.
 */
#include "Startup.h"

#include "AppPaths.h"
#include "InputGuard.h"
#include "Prompt.h"
#include "Session.h"
#include "StartupProblem.h"
#include "U_DbConfig.h"
#include "U_Login.h"
#include "U_Splash.h"
#include "U_data.h"
#include "data/Ledger.h"
#include "data/SchemaInstaller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace startup {

void setUpApplication(QApplication &app)
{
    app.setApplicationName(u"orvalis"_s);
    // No display name: the platform would append it to every window title.
    app.setApplicationVersion(QStringLiteral(ORVALIS_VERSION));
    // Ties the windows to the installed menu entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(u"org.orvalis.Orvalis"_s);
    InputGuard::install(app);
    useChinese(app);
    // Ask for a CJK family by name so Chinese never falls back to boxes.
    const QStringList families = QFontDatabase::families();
    // The list is in order of preference and the first installed family wins; when none is
    // installed the application font stays unchanged.
    for (const QString &f : {u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s, u"Noto Sans SC"_s}) {
        if (families.contains(f)) {
            QFont font(f);
            font.setPointSize(10);
            app.setFont(font);
            break;
        }
    }
}

bool useChinese(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Parented to the application so it lives as long as it; on a failed load it is deleted, so
    // nothing is installed or left behind.
    auto *translator = new QTranslator(&app);
    // Loading by locale looks for Qt's files named like qt_zh_CN.qm in Qt's translations folder.
    if (!translator->load(chinese, u"qt"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

bool isConsoleRun(int argc, char **argv)
{
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--home") {
            // Skipping the value keeps a home path that begins with '-' (as in "--home -x") from
            // counting as a tool option.
            ++i; // its value
            continue;
        }
        // Only --home and --configure open windows; anything else is a tool or a
        // mistake that is reported on the terminal, neither needs a display.
        if (a.startsWith("--home=") || a == "--configure")
            continue;
        // Any other dash argument, including --init-db, -v or an unknown option, makes this a
        // console run; plain words do not, and no arguments at all gives false.
        if (a.startsWith('-'))
            return true;
    }
    return false;
}

// Qt's own help text and errors are English; this one speaks Chinese and still
// shows every option by its name.
static QString helpText(const QString &description, const QList<QCommandLineOption> &options, const QString &footer)
{
    // Chinese characters take two columns on a terminal.
    const auto columns = [](const QString &t) {
        qsizetype n = 0;
        for (const QChar c : t)
            n += c.unicode() >= 0x2e80 ? 2 : 1;
        return n;
    };
    QList<QPair<QString, QString>> rows;
    qsizetype width = 0;
    for (const QCommandLineOption &o : options) {
        QStringList names;
        for (const QString &n : o.names())
            names << (n.size() == 1 ? u"-"_s : u"--"_s) + n;
        QString left = names.join(u", "_s);
        if (!o.valueName().isEmpty())
            left += u" <"_s + o.valueName() + u'>';
        width = std::max(width, columns(left));
        rows.append({left, o.description()});
    }
    QString text = u"用法: orvalis [选项]\n\n"_s + description + u"\n\n选项:\n"_s;
    for (const auto &[left, description] : rows)
        text += u"  "_s + left + QString(width + 2 - columns(left), u' ') + description + u'\n';
    return text + u'\n' + footer + u'\n';
}

int parse(QCoreApplication &app, Options *opt)
{
    QCommandLineParser p;
    const QString description = u"Orvalis 会员管理系统。不带选项时打开程序窗口。"_s;
    QCommandLineOption help({u"h"_s, u"help"_s}, u"显示本说明后退出"_s);
    QCommandLineOption version({u"v"_s, u"version"_s}, u"显示版本号后退出"_s);
    QCommandLineOption home(u"home"_s, u"程序主目录: Config.ini、本机数据库、报表模板、图片和帮助所在的文件夹"_s,
                            u"目录"_s);
    QCommandLineOption configure(u"configure"_s, u"设置数据库连接 (本机数据库文件或 PostgreSQL 服务器)"_s);
    QCommandLineOption initDb(u"init-db"_s, u"按 Config.ini 建立或升级数据库后退出"_s);
    QCommandLineOption checkLedger(u"check-ledger"_s, u"核对每张卡的余额与流水, 不一致时列出并以 1 退出"_s);
    const QList<QCommandLineOption> options{help, version, home, configure, initDb, checkLedger};
    p.addOptions(options);
    // Fails on unknown options or a missing value; exit code 2 keeps these apart from help and
    // version, which exit with 0.
    if (!p.parse(app.arguments())) {
        const QStringList unknown = p.unknownOptionNames();
        if (!unknown.isEmpty())
            std::fprintf(stderr, "未知选项: %s\n", qPrintable(unknown.join(u", "_s)));
        else
            std::fprintf(stderr, "命令行有误: %s\n", qPrintable(p.errorText()));
        std::fprintf(stderr, "用 orvalis --help 查看可用的选项\n");
        return 2;
    }
    if (p.isSet(help)) {
        const QString footer = u"未指定 --home 时使用环境变量 ORVALIS_HOME 指定的目录; 也未指定时, 安装的程序使用\n"
                               u"~/.local/share/orvalis, 从编译目录运行的程序使用它所在的文件夹。"_s;
        std::printf("%s", qPrintable(helpText(description, options, footer)));
        return 0;
    }
    if (p.isSet(version)) {
        std::printf("orvalis %s\n", ORVALIS_VERSION);
        return 0;
    }
    opt->home = p.value(home);
    opt->configure = p.isSet(configure);
    opt->initDb = p.isSet(initDb);
    opt->checkLedger = p.isSet(checkLedger);
    // Only a given home is passed on; otherwise AppPaths keeps its own choice, as the help footer
    // describes.
    if (!opt->home.isEmpty())
        AppPaths::setHome(opt->home);
    // -1 means "no exit yet": the caller continues with the tools or the normal start.
    return -1;
}

static int initDatabase()
{
    AppPaths::ensureDefaultConfig();
    IniFile ini(AppPaths::configFile());
    const ConnectionSettings s = ConnectionSettings::fromIni(ini, AppPaths::home());
    Database db;
    QString error;
    if (!db.open(s, &error)) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(startup::backendFailure(s, error, db.lastErrorCode(), u"无法连接数据库。"_s).message()));
        return 1;
    }
    // There are three outcomes. An installed schema is upgraded; an empty database gets a new
    // install; anything else is refused, so another program's tables are never touched. The exit
    // code is 0 on success and 1 on failure.
    if (schema::isInstalled(db)) {
        if (!schema::upgrade(db, &error)) {
            std::fprintf(stderr, "数据库升级失败: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("数据库已存在, 版本 %d\n", schema::currentVersion());
        return 0;
    }
    if (!schema::isEmpty(db)) {
        std::fprintf(stderr, "%s\n", qPrintable(startup::notOrvalis(s).message()));
        return 1;
    }
    if (!schema::install(db, &error)) {
        std::fprintf(stderr, "建立数据库失败: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("数据库已建立\n");
    return 0;
}

static int checkLedger()
{
    // Uses the data module with its ini pointed at Config.ini. The exit code is 2 for connection
    // or query errors, 1 when any card disagrees, and 0 when all agree.
    TFrm_Data data;
    data.Ini.setPath(AppPaths::configFile());
    QString error;
    if (!data.connectWith(ConnectionSettings::fromIni(data.Ini, AppPaths::home()), &error)) {
        std::fprintf(stderr, "无法连接数据库: %s\n", qPrintable(error));
        return 2;
    }
    const auto bad = ledger::mismatches(data.ADOConnection1, &error);
    // Errors arrive only as text, so an empty list counts as failure when error is set.
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // Duplicate keys are listed but do not change the exit code.
    for (const QString &d : std::as_const(data.DuplicateKeys))
        std::printf("重复编号 %s\n", qPrintable(d));
    for (const auto &m : bad)
        std::printf("卡号 %s%s: 余额 %s, 流水合计 %s\n", qPrintable(m.cardCode), m.deleted ? "(会员已删除)" : "",
                    qPrintable(m.balance.toString(2)), qPrintable(m.journal.toString(2)));
    if (bad.isEmpty())
        std::printf("所有卡的余额与流水一致\n");
    return bad.isEmpty() ? 0 : 1;
}

int runTools(const Options &opt)
{
    // Every start gives its home what it lacks: Config.ini, templates, pictures, help.
    if (QString error; !AppPaths::prepareHome(&error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    // At most one tool runs, in the order configure, then init-db, then check-ledger. Configure
    // exits 0 when accepted and 1 when cancelled.
    if (opt.configure) {
        AppPaths::ensureDefaultConfig();
        IniFile ini(AppPaths::configFile());
        TFrm_DbConfig dlg(ini);
        return dlg.exec() == QDialog::Accepted ? 0 : 1;
    }
    if (opt.initDb)
        return initDatabase();
    if (opt.checkLedger)
        return checkLedger();
    return -1;
}

int run(QApplication &app, const std::function<QMainWindow *()> &createMainWindow)
{
    // Shown, repainted and given an event pass so it appears before the connection, which may take
    // time.
    auto *splash = new TFrm_Splash;
    setSplashWindow(splash);
    splash->show();
    splash->repaint();
    app.processEvents();

    // Created hidden before the connection. The unique_ptr deletes it on every early return.
    std::unique_ptr<QMainWindow> mainWindow(createMainWindow());
    auto *data = new TFrm_Data(&app);
    const bool connected = data->connectDatabase(SplashStatus);

    // Cleared before the delete so nothing refers to the deleted splash afterwards.
    setSplashWindow(nullptr);
    splash->hide();
    delete splash;

    // Both the returned flag and DbConnected must hold; otherwise the exit code is 1.
    if (!connected || !data->DbConnected)
        return 1;

    // The result is ignored: on failure the default title and decimals stay.
    Session::instance().loadTitleAndOptions(data->ADOConnection1);
    {
        // Scoped so the dialog is gone before the main window shows; a login that does not succeed
        // ends the process with code 0.
        TFrm_Login login;
        login.exec();
        if (!login.loginSucceeded())
            return 0;
    }
    mainWindow->showMaximized();
    const int rc = app.exec();
    // Deleted explicitly while the application object still exists.
    mainWindow.reset();
    return rc;
}

} // namespace startup
