#pragma once
#include "OpResult.h"

class IniFile;

// The reminder window's two settings in Config.ini, section "other".
namespace reminders {

// Whether the reminder window opens at every start (awoke: 0 yes, 1 no; missing = no).
bool opensAtStart(const IniFile &ini);
OpResult setOpensAtStart(IniFile &ini, bool open);

// The text of the days-ahead box, as the operator left it (empty when never saved).
QString daysAhead(const IniFile &ini);
OpResult setDaysAhead(IniFile &ini, const QString &text);

} // namespace reminders
