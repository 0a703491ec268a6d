#pragma once
#include <QString>

// How many characters a text column holds, as the schema declares it
// (VARCHAR(n)). PostgreSQL's citext columns have no limit of their own, so both
// backends take the sizes from the one declared schema. 0 when the column has
// no declared size (TEXT, numbers, dates) or is unknown.
namespace columns {

int textSize(const QString &table, const QString &column);

// The column's size as a limit for a text box: its size, or a generous limit
// for columns without one.
int boxLimit(const QString &table, const QString &column);

} // namespace columns
