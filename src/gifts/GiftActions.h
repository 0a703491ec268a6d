#pragma once
class QWidget;

namespace gifts {
// Connects the main window's exchange-goods commands (M_DHGoods and its record
// commands) and the exchange records (M_DHRecord) to their windows.
void installActions(QWidget *mainWindow);

// The current member's exchange records; without a current member it says so.
void DHRecordExecute(QWidget *parent);
} // namespace gifts
