/*
 * Stores a grid's column layout in T_FieldShow, the rows of one configuration named by TableName.
 * saveColumns writes each listed field's position and width. setShown switches columns on or off
 * by caption. Each runs its updates in one transaction.
 */
#include "GridLayouts.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace gridlayout {

OpResult saveColumns(Database &db, const QString &configName, const QList<ColumnWidth> &columns)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        // ShowID takes the list position, so the order of the list becomes the order of the grid's
        // columns.
        for (int i = 0; i < columns.size(); ++i) {
            QString e;
            if (!db.exec(u"update T_FieldShow set ShowID = ?, Width = ? where TableName = ? and Field = ?"_s,
                         SqlArgs{i, columns[i].width, configName, columns[i].field}, &e))
                return ops::dbFailure(e);
        }
        return OpResult::done();
    });
}

OpResult setShown(Database &db, const QString &configName, const QList<Shown> &columns)
{
    return ops::inTransaction(db, [&]() -> OpResult {
        for (const Shown &c : columns) {
            const QString caption = c.caption.trimmed();
            // Captions stored with blanks around them still name their row.
            QVariantList row;
            QString e;
            // RETURNING ID shows whether a row matched. One caption with no row fails the whole
            // transaction, so none of the list's changes are kept.
            if (!db.fetchRow(u"update T_FieldShow set Show = ? where trim(Name) = ? and TableName = ? returning ID"_s,
                             SqlArgs{c.show ? 1 : 0, caption, configName}, &row, &e))
                return ops::dbFailure(e);
            if (row.isEmpty())
                return OpResult::fail(u"找不到字段“%1”，修改没有保存。"_s.arg(caption));
        }
        return OpResult::done();
    });
}

} // namespace gridlayout
