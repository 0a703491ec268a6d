/*
 * Reads and writes two keys of the "other" section through IniFile, turning a failed write into a
 * message naming the file.
 */
#include "ReminderSettings.h"

#include "core/IniFile.h"

using namespace Qt::StringLiterals;

namespace reminders {

namespace {
const QString Section = u"other"_s;

OpResult written(bool ok, const IniFile &ini)
{
    return ok ? OpResult::done() : OpResult::fail(u"无法写入配置文件 "_s + ini.path());
}
} // namespace

// The default -1 stands for a missing key, which reads as no.
bool opensAtStart(const IniFile &ini) { return ini.readInteger(Section, u"awoke"_s, -1) == 0; }

OpResult setOpensAtStart(IniFile &ini, bool open)
{
    // Stored inverted: opening writes 0, not opening writes 1.
    return written(ini.writeInteger(Section, u"awoke"_s, open ? 0 : 1), ini);
}

QString daysAhead(const IniFile &ini) { return ini.readString(Section, u"BirthdayDays"_s); }

OpResult setDaysAhead(IniFile &ini, const QString &text)
{
    return written(ini.writeString(Section, u"BirthdayDays"_s, text), ini);
}

} // namespace reminders
