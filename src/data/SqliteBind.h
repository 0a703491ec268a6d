#pragma once

#include <QVariant>

struct sqlite3_stmt;

namespace sqlitebind {

// Binds a value Database::toSql() made ready to parameter `index` (from 1) of a
// sqlite3 statement: NULL, integers, doubles, blobs, and everything else as its
// text. Texts and blobs are copied, so the value need not outlive the statement.
void bind(sqlite3_stmt *st, int index, const QVariant &sqlValue);

} // namespace sqlitebind
