#pragma once
#include "data/Database.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A fresh database holding the shipped schema and seed rows, for tests that need
// no window (operations, data layer). The backend comes from ORVALIS_TEST_BACKEND
// ("sqlite" by default, or "postgres" with ORVALIS_TEST_PG naming a server as
// "host=… port=… user=… dbname=…").
class DbFixture
{
public:
    DbFixture();
    ~DbFixture();

    static bool postgres();
    static bool pgAvailable();

    bool setUp(QString *error = nullptr);
    void tearDown();

    Database &db() const { return *m_db; }
    // Where the database lives: the SQLite file is relative to home().
    ConnectionSettings settings() const { return m_settings; }
    QString home() const { return m_dir ? m_dir->path() : QString(); }
    // Another connection to the same database: a second workstation.
    std::unique_ptr<Database> connectAgain(QString *error = nullptr) const;

    // Runs a statement with positional values and fails loudly in the test log.
    bool exec(const QString &sql, const QVariantList &args = {}) { return execOn(db(), sql, args); }
    QVariant scalar(const QString &sql, const QVariantList &args = {}) { return scalarOn(db(), sql, args); }
    static bool execOn(Database &db, const QString &sql, const QVariantList &args);
    static QVariant scalarOn(Database &db, const QString &sql, const QVariantList &args);

    // Creates a fresh database in `dir` (SQLite: file orvalis.db) from a per-process
    // template; *pgName gets the PostgreSQL database's name to drop afterwards.
    static bool createFresh(const QString &dir, ConnectionSettings *settings, QString *pgName, QString *error);
    static void dropFresh(const QString &pgName);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
    ConnectionSettings m_settings;
    QString m_pgName;
};

// Skips on PostgreSQL runs without a server, else sets up the fixture or fails.
#define ORVALIS_INIT_DBFIXTURE(f)                                               \
    do {                                                                        \
        if (DbFixture::postgres() && !DbFixture::pgAvailable())                 \
            QSKIP("ORVALIS_TEST_PG does not name a PostgreSQL server");         \
        QString fixtureError_;                                                  \
        QVERIFY2((f).setUp(&fixtureError_), qPrintable(fixtureError_));         \
    } while (0)
