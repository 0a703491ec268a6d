#pragma once
#include "data/Database.h"

#include <QString>
#include <memory>

class DataGrid;
class DataSet;
class QMenu;
class QWidget;

// The grid operations every list window uses: columns from T_FieldShow, the
// operator's layout saved back, sort markers turned into a client sort, export
// to a spreadsheet and printing.

// Rebuilds the grid's columns from the shown rows of the configuration, by ShowID.
// False when a configured field is missing from the query or the database fails
// (the columns built before stay).
bool BuildGridColumns(DataGrid *grid, DataSet *ds, const QString &configName);
// Writes every shown column's position (0, 1, 2 … in screen order) and width back;
// announce 1 tells the operator.
bool SaveGridLayout(DataGrid *grid, const QString &configName, int announce);
// The sort text of the grid's markers: "  CardCode DESC , MemName".
QString GridSortText(const DataGrid *grid);
void ApplyGridSort(DataGrid *grid, DataSet *ds);
// The markers that show a data set's sort text (the reverse of GridSortText).
QList<QPair<QString, Qt::SortOrder>> SortMarkersOf(const QString &sortText);
// File name as the operator typed it, made into a workbook name.
QString ExportFileName(const QString &typed);
// Asks where to save a workbook; empty when cancelled. A name that got its ".xlsx" here
// was not the one the file dialog checked, so an existing file of that name is only
// written over when the operator agrees (default No).
QString ChooseExportFile(QWidget *parent, const QString &caption);
bool ExportGridToExcel(DataSet *ds, DataGrid *grid, QWidget *parent = nullptr);
// Writes the workbook without asking anything; false with *error on failure.
bool WriteGridWorkbook(DataSet *ds, DataGrid *grid, const QString &fileName, QString *error = nullptr,
                       QWidget *progressParent = nullptr);
void PrintGrid(DataGrid *grid, const QString &title, bool fitToPageWidth, QWidget *parent = nullptr);

// Opens the statement into a new data set. On success the grid shows it (sort markers
// cleared, columns from configName) and it replaces *result; on failure the server's
// text is shown and the grid keeps what it showed before.
bool ShowQueryInGrid(DataGrid *grid, std::unique_ptr<DataSet> *result, Database &db, const QString &sql,
                     const SqlArgs &args, const QString &configName, QWidget *parent);
// Count cards keep uses in the money columns: on their rows these fields read and
// sum as uses ("9次"), apart from the money of the other rows. A row is a count
// card's when its NewCard says so; in a list of bills that carries no card kind,
// when the bill records uses (Time above 0).
void ShowCountCardUsesApart(DataGrid *grid, const QStringList &fields);
// The menu pops up where the grid's rows are right-clicked.
void SetGridPopupMenu(DataGrid *grid, QMenu *menu);
