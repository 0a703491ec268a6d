/*
 * Keeps the two name lists, Dict_Units and Dict_Mz. tableOf picks the table from the List value.
 * add and rename trim the name and check it inside their transaction: it must not be empty, nor
 * equal to another row's name ignoring case and surrounding blanks. remove deletes by ID.
 */
#include "Dictionaries.h"

using namespace Qt::StringLiterals;
using ops::dbFailure;

namespace dictionaries {

QString tableOf(List list) { return list == List::Units ? u"Dict_Units"_s : u"Dict_Mz"_s; }

namespace {
// add passes -1 as exceptId, so every row is compared. rename excludes its own row, so keeping the
// same name is allowed.
OpResult checkName(Database &db, List list, const QString &name, qint64 exceptId)
{
    if (name.isEmpty())
        return OpResult::fail(NameEmpty);
    bool taken = false;
    QString e;
    db.scalar(u"SELECT 1 FROM "_s + tableOf(list) + u" WHERE lower(trim(Name)) = lower(?) AND ID <> ?"_s,
              SqlArgs{name, exceptId}, &taken, &e);
    if (!e.isEmpty())
        return dbFailure(e);
    return taken ? OpResult::fail(NameTaken) : OpResult::done();
}
} // namespace

OpResult add(Database &db, List list, const QString &name, qint64 *newId)
{
    const QString n = name.trimmed();
    return ops::inTransaction(db, [&]() -> OpResult {
        if (OpResult r = checkName(db, list, n, -1); !r)
            return r;
        QVariantList row;
        QString e;
        if (!db.fetchRow(u"INSERT INTO "_s + tableOf(list) + u" (Name) VALUES (?) RETURNING ID"_s, SqlArgs{n}, &row, &e))
            return dbFailure(e);
        if (newId && !row.isEmpty())
            *newId = row[0].toLongLong();
        return OpResult::done();
    });
}

OpResult rename(Database &db, List list, qint64 id, const QString &name)
{
    const QString n = name.trimmed();
    return ops::inTransaction(db, [&]() -> OpResult {
        if (OpResult r = checkName(db, list, n, id); !r)
            return r;
        QVariantList row;
        QString e;
        if (!db.fetchRow(u"UPDATE "_s + tableOf(list) + u" SET Name = ? WHERE ID = ? RETURNING ID"_s, SqlArgs{n, id},
                         &row, &e))
            return dbFailure(e);
        // No returned row means the ID no longer exists.
        return row.isEmpty() ? OpResult::fail(u"记录已被其他用户删除"_s) : OpResult::done();
    });
}

OpResult remove(Database &db, List list, qint64 id)
{
    QString e;
    // Runs outside any transaction here. An ID that matches no row still counts as done.
    if (!db.exec(u"DELETE FROM "_s + tableOf(list) + u" WHERE ID = ?"_s, SqlArgs{id}, &e))
        return dbFailure(e);
    return OpResult::done();
}

} // namespace dictionaries
