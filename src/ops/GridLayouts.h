#pragma once
#include "OpResult.h"

#include <QList>
#include <QString>

// What T_FieldShow says about a grid: which columns it shows, in which order and
// how wide. Each grid is named by its configuration name (T_FieldShow.TableName).
namespace gridlayout {

struct ColumnWidth
{
    QString field;
    int width = 0;
};

// Stores the order (the list's order) and width of the grid's columns, all or none.
OpResult saveColumns(Database &db, const QString &configName, const QList<ColumnWidth> &columns);

struct Shown
{
    QString caption; // T_FieldShow.Name; blanks around it do not count
    bool show = false;
};

// Shows or hides columns by their captions, all or none. A caption that names no
// column of the grid refuses the whole change: nothing would have been saved for it.
OpResult setShown(Database &db, const QString &configName, const QList<Shown> &columns);

} // namespace gridlayout
