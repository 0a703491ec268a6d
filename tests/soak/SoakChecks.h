#pragma once
#include "data/Database.h"

#include <QString>
#include <QStringList>

// What must hold in the database whatever mix of operations ran on it, however
// many workstations ran them at once, and wherever a process was killed.
namespace soak {

// The stock the one gift starts with.
inline constexpr int GiftStock = 100000;

// Seeds the cards and goods the workers act on: `stored` stored-value cards with
// an opening balance, `count` count cards with uses, one goods item to sell and
// one gift to exchange.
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
// - every card's points = initial points + bill points − points exchanged;
// - every balance equals its journal.
QStringList violations(Database &db);

} // namespace soak
