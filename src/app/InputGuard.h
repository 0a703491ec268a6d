#pragma once
#include <QObject>

class QApplication;
class QLineEdit;

// A single-line box never holds line breaks or invisible control characters (NUL …):
// pasted text loses them as it arrives, and the box says so in a tool tip. Stored
// text is checked again where every statement binds its values (Database).
namespace InputGuard {

// Watches every line edit (also those inside editable combo boxes) when it first gets the focus.
void install(QApplication &app);
// Watches one line edit from now on.
void watch(QLineEdit *edit);
// What the tool tip says.
QString removedMessage();

} // namespace InputGuard
