/*
 * Builds the test fixture around a temporary program home. setUp points the program home at a new
 * temporary folder, has DbFixture create the database and its settings, writes them to Config.ini
 * and opens a data module from what the ini then says. tearDown undoes these steps in reverse.
 * exec and scalar run SQL on the module's connection, so they need a setUp that succeeded.
 */
#include "TestDb.h"

#include "DbFixture.h"
#include "app/AppPaths.h"
#include "app/Session.h"
#include "app/WindowHost.h"

#include <QCoreApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

TestDb::TestDb() = default;

TestDb::~TestDb() { tearDown(); }

bool TestDb::postgres() { return DbFixture::postgres(); }

bool TestDb::pgAvailable() { return DbFixture::pgAvailable(); }

QString TestDb::resourcesDir()
{
    const QString env = qEnvironmentVariable("ORVALIS_RESOURCES");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

bool TestDb::setUp(QString *error)
{
    // Tearing down first lets setUp run again on one fixture without keeping the earlier folder or
    // database.
    tearDown();
    m_dir = std::make_unique<QTemporaryDir>();
    AppPaths::setHome(m_dir->path());
    IniFile ini(m_dir->filePath(u"Config.ini"_s));
    if (!DbFixture::createFresh(m_dir->path(), &m_settings, &m_pgName, error))
        return false;
    m_settings.writeToIni(ini);
    m_data = std::make_unique<TFrm_Data>();
    m_data->Ini.setPath(ini.path());
    // The settings are read back from the ini, so the connection opens the way the program opens
    // it. On success they replace the ones DbFixture produced, so settings() returns what actually
    // connected.
    ConnectionSettings open = ConnectionSettings::fromIni(ini, m_dir->path());
    if (!m_data->connectWith(open, error))
        return false;
    m_settings = open;
    return true;
}

void TestDb::tearDown()
{
    // The data module is released first so its connection is gone before the database and its
    // folder are removed.
    m_data.reset();
    DbFixture::dropFresh(m_pgName);
    m_pgName.clear();
    m_dir.reset();
}

bool TestDb::exec(const QString &sql, const QVariantList &args) { return DbFixture::execOn(db(), sql, args); }

QVariant TestDb::scalar(const QString &sql, const QVariantList &args) { return DbFixture::scalarOn(db(), sql, args); }

void loginWithAllRights(const QString &operatorName)
{
    Session &s = Session::instance();
    s.reset();
    if (!operatorName.isEmpty())
        s.CurrentOperator = operatorName;
    for (int i = 1; i <= Session::RightCount; ++i)
        s.setRight(i, true);
}

std::unique_ptr<QMainWindow> makeMainWindow(QLabel **status)
{
    auto main = std::make_unique<QMainWindow>();
    auto *area = new QMdiArea(main.get());
    main->setCentralWidget(area);
    auto *label = new QLabel(main.get());
    label->setObjectName(QStringLiteral("StatusPanel1"));
    QObject::connect(&WindowHost::events(), &WindowHostEvents::statusTextChanged, label, &QLabel::setText);
    WindowHost::setMdiArea(area);
    WindowHost::setMainWindow(main.get());
    if (status)
        *status = label;
    return main;
}
