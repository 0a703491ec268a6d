#include "MemberSearch.h"

#include "ops/MemberRules.h"
#include "core/Format.h"
#include "core/Pinyin.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace members {

namespace {

const QString AllMembers = u"select * from T_Card"_s;
// A member list is shown in the order members were registered.
const QString ByRegistration = u" order by UserID"_s;

// The last day a stored date counts as "not set" (day 1857 after 30 December 1899).
QDate lastUnsetDay() { return fmt::dayZero().addDays(1857); }

void addRange(QStringList *conditions, SqlArgs *args, const QString &column, const QDate &from, const QDate &to)
{
    // Both days count; "before the day after" also holds for a value stored with a time.
    conditions->append(u"("_s + column + u" >= ? and "_s + column + u" < ?)"_s);
    args->append(from);
    args->append(to.addDays(1));
}

} // namespace

QString nameCondition(const QString &column, const QString &text, SqlArgs *args)
{
    args->append(containsPattern(text));
    const QString key = pinyin::searchableKeyword(text);
    if (key.isEmpty())
        return QString(column + u" like ? escape '\\'"_s);
    args->append(containsPattern(key));
    return QString(u"("_s + column + u" like ? escape '\\' or NameKey like ? escape '\\')"_s);
}

Statement CombinedSearch(const SearchCriteria &c)
{
    QStringList conditions;
    SqlArgs args;
    if (const QString name = c.name.trimmed(); !name.isEmpty())
        conditions << u"("_s + nameCondition(u"MemName"_s, name, &args) + u")"_s;
    if (const QString tel = c.tel.trimmed(); !tel.isEmpty()) {
        conditions << u"(tel like ? escape '\\')"_s;
        args << containsPattern(tel);
    }
    if (const QString code = c.code.trimmed(); !code.isEmpty()) {
        // Rows stored before codes were trimmed are found too.
        conditions << u"(lower(trim(CardCode)) = lower(?))"_s;
        args << code;
    }
    if (const QString level = c.level.trimmed(); !level.isEmpty()) {
        conditions << u"(CardLevel = ?)"_s;
        args << level;
    }
    if (const QString sex = c.sex.trimmed(); !sex.isEmpty()) {
        conditions << u"(Sex = ?)"_s;
        args << sex;
    }
    if (c.byIssue)
        addRange(&conditions, &args, u"BeginDate"_s, c.issueFrom, c.issueTo);
    if (c.byExpiry)
        addRange(&conditions, &args, u"EndDate"_s, c.expiryFrom, c.expiryTo);
    if (conditions.isEmpty())
        return {};
    return {AllMembers + u" where "_s + conditions.join(u"AND"_s) + ByRegistration, args};
}

Statement QuickSearch(const Database &db, const QString &field, const QString &typed)
{
    // A reader's or a typist's blanks around the key are not part of it.
    const QString text = typed.trimmed();
    // The column comes from the grid configuration and goes into the statement as
    // a name, so only a plain name will do.
    static const QRegularExpression plainName(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (text.isEmpty() || !plainName.match(field).hasMatch())
        return {AllMembers + ByRegistration, {}};
    SqlArgs args;
    if (field.compare(u"MemName"_s, Qt::CaseInsensitive) == 0)
        return {AllMembers + u" where "_s + nameCondition(field, text, &args) + ByRegistration, args};
    return {AllMembers + u" where "_s + db.likeCI(field, u"?"_s) + ByRegistration, {containsPattern(text)}};
}

Statement ExpiredMembers(const QDate &today)
{
    return {AllMembers + u" where EndDate > ? and EndDate < ?"_s + ByRegistration, {lastUnsetDay(), today}};
}

Statement BirthdaysInMonth(const Database &db, int month)
{
    return {AllMembers + u" where Birthday > ? and "_s + db.monthOf(u"Birthday"_s) + u" = ?"_s + ByRegistration,
            {lastUnsetDay(), month}};
}

Statement BirthdaysOn(const Database &db, const QDate &day)
{
    return {AllMembers + u" where Birthday > ? and "_s + db.monthOf(u"Birthday"_s) + u" = ? and "_s
                + db.dayOf(u"Birthday"_s) + u" = ?"_s + ByRegistration,
            {lastUnsetDay(), day.month(), day.day()}};
}

QDate BirthdayTarget(const QDate &today, int daysAhead) { return today.addDays(daysAhead); }

bool ParseDaysAhead(const QString &text, int *days)
{
    static const QRegularExpression whole(u"^[0-9]{1,3}$"_s);
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return false;
    const int n = t.toInt();
    if (n > 366)
        return false;
    *days = n;
    return true;
}

} // namespace members
