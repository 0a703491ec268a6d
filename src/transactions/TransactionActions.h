#pragma once
class QWidget;

namespace transactions {
// Connects the main window's card-transaction commands (AddCash, EditCash, DelCash,
// CardPass, Card_GS, Card_CancalGS, HuanCard, Card_XF, CardPast, M_CashPercent and
// the ratio dialog's commands) to their windows, and puts the card password in
// front of the member editor for stored-value cards and in front of transfers.
void installActions(QWidget *mainWindow);

void AddCashExecute(QWidget *parent);
void EditCashExecute(QWidget *parent);
void DelCashExecute(QWidget *parent);
void CardPassExecute(QWidget *parent);
void HuanCardExecute(QWidget *parent);
void LossExecute(QWidget *parent, int lossMode);
void Card_XFExecute(QWidget *parent);
void CardPastExecute(QWidget *parent);

// Opens the bill window in new mode for the current member (after the card password).
void OpenNewBill(QWidget *parent);
} // namespace transactions
