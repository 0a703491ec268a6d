#pragma once
#include "OpResult.h"
#include "data/RowWriter.h"

#include <QList>
#include <QVariant>

// What the catalogues (goods, exchange goods) share: a code that only one row may
// hold, and deletion of the rows the operator picked, by their keys.
namespace catalogue {

// Whether a row other than exceptKey (none when invalid or null) holds the code in
// codeColumn, compared as the database compares names: without case.
OpResult codeTaken(Database &db, const rows::Target &t, const QString &codeColumn, const QString &code,
                   const QVariant &exceptKey, bool *taken);

// Deletes the rows with these keys, each in a transaction of its own, so a failure
// on one leaves the others deleted. A row with the same code as a deleted one stays:
// only keys are named. Returns the keys that could not be deleted; *firstError gets
// the database's text of the first failure.
QList<QVariant> removeEach(Database &db, const rows::Target &t, const QList<QVariant> &keys,
                           QString *firstError = nullptr);

} // namespace catalogue
