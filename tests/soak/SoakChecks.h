#pragma once
#include "data/Database.h"

#include <QString>
#include <QStringList>

// What must hold in the database whatever mix of operations ran on it, however
// many workstations ran them at once, and wherever a process was killed.
namespace soak {

// The stock the plentiful gift (L1) starts with.
inline constexpr int GiftStock = 100000;
// The scarce gift (L2): a few pieces that every workstation wants at once.
inline constexpr int ScarceStock = 3;

// Seeds the cards and goods the workers act on: `stored` stored-value cards with
// an opening balance, `count` count cards with uses, one goods item to sell and
// two gifts to exchange, one plentiful and one scarce.
bool seed(Database &db, int stored, int count, QString *error);

// Each broken rule, as a line of text; empty when everything holds:
// - no stored-value or upgrade card below zero;
// - no bill number or card number twice;
// - no bill line without its bill, no bill without lines, every money bill's amount
//   the sum of its lines;
// - no edit of one member's bill aimed at another's, no bill number given twice (also
//   after a delete), no deleted bill given back to another member;
// - no count card below 0 uses, no count-card use storing a negative count after it;
// - the stored value of all cards = openings + renewals − bills still standing ±
//   transfers in and out (a deleted bill was given back);
// - every gift's stock + what was exchanged of it = its opening stock;
// - no gift's stock below 0;
// - every card's points = initial points + bill points − points exchanged;
// - every balance equals its journal.
QStringList violations(Database &db);

} // namespace soak
