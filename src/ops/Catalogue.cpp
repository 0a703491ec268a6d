#include "Catalogue.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace catalogue {

OpResult codeTaken(Database &db, const rows::Target &t, const QString &codeColumn, const QString &code,
                   const QVariant &exceptKey, bool *taken)
{
    // Table and column names are the callers' constants; the code is bound. Blanks
    // around a code never make it another code, also in rows stored before codes
    // were trimmed.
    const QString base = u"select "_s + t.key + u" from "_s + t.table + u" where lower(trim("_s + codeColumn
                         + u")) = lower(?)"_s;
    const bool editing = exceptKey.isValid() && !exceptKey.isNull();
    QSqlQuery q;
    QString e;
    const bool ran = editing ? db.query(q, base + u" and "_s + t.key + u" <> ?"_s, SqlArgs{code.trimmed(), exceptKey}, &e)
                             : db.query(q, base, SqlArgs{code.trimmed()}, &e);
    if (!ran)
        return ops::dbFailure(e);
    *taken = q.next();
    return OpResult::done();
}

QList<QVariant> removeEach(Database &db, const rows::Target &t, const QList<QVariant> &keys, QString *firstError)
{
    QList<QVariant> failed;
    for (const QVariant &key : keys) {
        const OpResult r = ops::inTransaction(db, [&]() -> OpResult {
            QString e;
            if (!rows::remove(db, t, key, &e))
                return ops::dbFailure(e);
            return OpResult::done();
        });
        if (!r) {
            failed << key;
            if (firstError && firstError->isEmpty())
                *firstError = r.error;
        }
    }
    return failed;
}

} // namespace catalogue
