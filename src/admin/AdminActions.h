#pragma once
class QWidget;

namespace admin {
// Connects the main window's administration entries (operators, options, company
// information, units, nationalities, backup and restore, data initialisation) to their windows.
void installActions(QWidget *mainWindow);
} // namespace admin
