#pragma once
#include <QString>
#include <QStringList>

class Database;

// Creates the shipped database (schema and seed rows) and upgrades an older one.
namespace schema {

// The version this program's code expects.
int currentVersion();
// Splits a shipped SQL file into statements: each ends with ";" at the end of a
// line, and whole-line "--" comments are dropped.
QStringList splitStatements(const QString &text);
// Creates every table, view and seed row in an empty database, in one transaction.
bool install(Database &db, QString *error);
// True when the schema-version table exists.
bool isInstalled(Database &db);
// True when the database holds no table or view at all (only such a database is installed into).
bool isEmpty(Database &db);
// Runs the upgrade steps from the stored version to currentVersion(), each in a transaction.
bool upgrade(Database &db, QString *error);
// Makes card numbers (T_Card.CardCode), goods codes (T_Goods.GoodsCode) and the
// category codes (Mem_Category.code, Goods_Category.code) unique keys, compared as the columns compare (without case). A key whose column
// already holds duplicates is not created: the duplicates are returned, one text
// each ("会员卡号 A001 (2 条)"), and nothing is changed or dropped; the next start
// tries again. Runs at every connection; cheap once the keys exist.
QStringList ensureUniqueKeys(Database &db, QString *error = nullptr);
// Refreshes the query planner's statistics of `tables` after many rows came or went at
// once (import, data initialisation, the upgrade that adds indexes), so the planner
// sees the new sizes and uses the date indexes: PostgreSQL would wait for its
// autovacuum, and SQLite has none until ANALYZE is run (SQLite samples a limited number of
// rows per index, which keeps this quick on a million bills).
bool analyze(Database &db, const QStringList &tables, QString *error = nullptr);
// The tables that grow with the shop's business: members, bills and their lines,
// top-ups, exchanges, the balance journal, goods.
QStringList businessTables();
// Lists the tables and views of the open database with their columns in order (names lower-case).
QStringList describe(Database &db);

} // namespace schema
