#pragma once

class Database;

// The hourglass over every window of the program for as long as this object lives.
// Nests: the cursor comes back when the last one ends.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Shows the hourglass while a statement on `db` waits for another workstation that
// holds the database, so an operator who pressed a button sees the program is busy
// rather than stuck. Installed once on the shared connection: every window's
// operations pass there.
void showWaitCursorWhileLocked(Database &db);
