#pragma once
#include <functional>

class QWidget;

namespace transactions {
// Connects the main window's card-transaction commands (AddCash, EditCash, DelCash,
// CardPass, Card_GS, Card_CancalGS, HuanCard) to their windows, and puts the
// card password in front of the member editor for stored-value cards.
void installActions(QWidget *mainWindow);

void AddCashExecute(QWidget *parent);
void EditCashExecute(QWidget *parent);
void DelCashExecute(QWidget *parent);
void CardPassExecute(QWidget *parent);
void HuanCardExecute(QWidget *parent);
void LossExecute(QWidget *parent, int lossMode);

// Opens the bill window in new mode for the current member (after the card password).
void OpenNewBill(QWidget *parent);

// A count card's "新增消费" opens the count-card window, installed by its own subsystem.
void setCountCardOpener(std::function<void(QWidget *parent)> opener);
} // namespace transactions
