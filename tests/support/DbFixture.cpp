/*
 * Makes a fresh database for each test by copying a template built once per process. For SQLite
 * the template is a file with the schema installed, kept in a temporary directory; for PostgreSQL
 * it is a database named after the process id, used with CREATE DATABASE … TEMPLATE. setUp first
 * tears down what is left, then creates the copy in a new temporary directory. It makes a relative
 * SQLite path absolute under that directory and opens the connection. tearDown closes the
 * connection before dropping the PostgreSQL copy and removing the directory.
 */
#include "DbFixture.h"

#include "data/SchemaInstaller.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// One template per process: copying it is much faster than installing the schema for every test.
struct Templates
{
    QString sqliteFile;
    std::unique_ptr<QTemporaryDir> dir;
    // Left in place at exit: Qt SQL is gone by the time statics are destroyed, and
    // the throw-away cluster is removed as a whole by scripts/pg stop.
    QString pgTemplate;
};
Templates &templates()
{
    // Built on the first call and kept for the rest of the process.
    static Templates t;
    return t;
}

ConnectionSettings pgAdmin() { return ConnectionSettings::fromPgConnectionText(qEnvironmentVariable("ORVALIS_TEST_PG")); }

bool makeSqliteTemplate(QString *error)
{
    Templates &t = templates();
    // sqliteFile is set only after the install succeeded, so a failed attempt is made again on the
    // next call.
    if (!t.sqliteFile.isEmpty())
        return true;
    t.dir = std::make_unique<QTemporaryDir>();
    const QString file = t.dir->filePath(u"template.db"_s);
    {
        // The connection closes at the end of this block, before the file is used as a template.
        Database db;
        ConnectionSettings s;
        s.driver = u"sqlite"_s;
        s.database = file;
        if (!db.open(s, error) || !schema::install(db, error))
            return false;
        // Folds the WAL into template.db and leaves WAL mode, so the single file copied in
        // createFresh holds all the data.
        db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        db.exec(u"PRAGMA journal_mode=DELETE"_s);
    }
    t.sqliteFile = file;
    return true;
}

bool makePgTemplate(QString *error)
{
    Templates &t = templates();
    if (!t.pgTemplate.isEmpty())
        return true;
    // The pid keeps parallel test processes apart; the DROP clears a database left by an earlier
    // process with the same pid.
    const QString name = u"orvalis_tpl_"_s + QString::number(QCoreApplication::applicationPid());
    {
        Database admin;
        if (!admin.open(pgAdmin(), error))
            return false;
        admin.exec(u"DROP DATABASE IF EXISTS "_s + name);
        if (!admin.exec(u"CREATE DATABASE "_s + name, SqlParams{}, error))
            return false;
    }
    {
        // Closed at the end of its block, because CREATE DATABASE … TEMPLATE fails while any
        // session is still connected to the template.
        Database db;
        ConnectionSettings s = pgAdmin();
        s.database = name;
        if (!db.open(s, error) || !schema::install(db, error))
            return false;
    }
    t.pgTemplate = name;
    return true;
}

} // namespace

bool DbFixture::postgres() { return qEnvironmentVariable("ORVALIS_TEST_BACKEND") == u"postgres"; }

bool DbFixture::pgAvailable() { return !qEnvironmentVariableIsEmpty("ORVALIS_TEST_PG"); }

bool DbFixture::createFresh(const QString &dir, ConnectionSettings *settings, QString *pgName, QString *error)
{
    if (postgres()) {
        if (!makePgTemplate(error))
            return false;
        *pgName = u"orvalis_t_"_s + QUuid::createUuid().toString(QUuid::Id128).left(16);
        // Each copy gets 16 hex digits of a random UUID as its name, so tests never share a
        // database.
        Database admin;
        if (!admin.open(pgAdmin(), error)
            || !admin.exec(u"CREATE DATABASE "_s + *pgName + u" TEMPLATE "_s + templates().pgTemplate, SqlParams{}, error))
            return false;
        *settings = pgAdmin();
        settings->database = *pgName;
        return true;
    }
    if (!makeSqliteTemplate(error))
        return false;
    const QString file = dir + u"/orvalis.db"_s;
    if (!QFile::copy(templates().sqliteFile, file)) {
        if (error)
            *error = u"cannot copy the template database"_s;
        return false;
    }
    // Makes the copy readable and writable by its owner, whatever mode the copy got from the
    // template.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    *settings = ConnectionSettings();
    settings->driver = u"sqlite"_s;
    // Relative on purpose; setUp joins it to the fixture's directory.
    settings->database = u"orvalis.db"_s;
    return true;
}

void DbFixture::dropFresh(const QString &pgName)
{
    if (pgName.isEmpty())
        return;
    Database admin;
    // WITH (FORCE) ends sessions still connected, for example from killed workers; if the admin
    // connection cannot open, the database is left in place.
    if (admin.open(pgAdmin()))
        admin.exec(u"DROP DATABASE IF EXISTS "_s + pgName + u" WITH (FORCE)"_s);
}

DbFixture::DbFixture() = default;

DbFixture::~DbFixture() { tearDown(); }

bool DbFixture::setUp(QString *error)
{
    // Calling setUp again replaces the previous database.
    tearDown();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!createFresh(m_dir->path(), &m_settings, &m_pgName, error))
        return false;
    if (!m_settings.isPostgres())
        m_settings.database = m_dir->filePath(m_settings.database);
    m_db = std::make_unique<Database>();
    return m_db->open(m_settings, error);
}

void DbFixture::tearDown()
{
    // The connection closes first, so the drop and the removal of the directory holding the SQLite
    // file are not blocked by it.
    m_db.reset();
    dropFresh(m_pgName);
    m_pgName.clear();
    m_dir.reset();
}

std::unique_ptr<Database> DbFixture::connectAgain(QString *error) const
{
    auto other = std::make_unique<Database>();
    if (!other->open(m_settings, error))
        return nullptr;
    return other;
}

bool DbFixture::execOn(Database &db, const QString &sql, const QVariantList &args)
{
    QString e;
    const bool ok = db.exec(sql, args, &e);
    if (!ok)
        qWarning("SQL failed: %s\n%s", qPrintable(e), qPrintable(sql));
    return ok;
}

QVariant DbFixture::scalarOn(Database &db, const QString &sql, const QVariantList &args)
{
    QString e;
    bool ok = false;
    const QVariant v = db.scalar(sql, args, &ok, &e);
    // Logs only when an error text came back; the value is returned either way.
    if (!e.isEmpty())
        qWarning("SQL failed: %s\n%s", qPrintable(e), qPrintable(sql));
    return v;
}
