#pragma once
#include "data/Database.h"

#include <QDate>
#include <QString>

// The statements behind the member searches and reminders. Every value is bound;
// nothing here touches a window.
namespace members {

// One statement with its bound values.
struct Statement
{
    QString sql;
    SqlArgs args;
    bool isEmpty() const { return sql.isEmpty(); }
};

// What the combined search dialog collects; blank texts and unticked ranges are not searched.
struct SearchCriteria
{
    QString name;  // part of the name, or the Pinyin initials of the name ("zsf")
    QString tel;   // part of the telephone number
    QString code;  // exact card number
    QString level; // exact card level
    QString sex;   // exact sex
    bool byIssue = false;
    QDate issueFrom, issueTo;   // both days included
    bool byExpiry = false;
    QDate expiryFrom, expiryTo; // both days included
};

// The condition "the name contains the text, or its initials do" for a plain
// keyword of letters and digits; just the name otherwise. Appends its values.
QString nameCondition(const QString &column, const QString &text, SqlArgs *args);

// "select * from T_Card where (…)AND(…)…", the filled criteria in the order name,
// telephone, card number, level, sex, issue range, expiry range. Empty when
// nothing is filled in.
Statement CombinedSearch(const SearchCriteria &c);

// The member list's quick search: members whose column contains the text (the name
// also by its initials). An empty text, or a column that is not a plain name, lists everyone.
Statement QuickSearch(const Database &db, const QString &field, const QString &text);

// Members whose card has expired: an expiry date that is set and earlier than today.
Statement ExpiredMembers(const QDate &today);
// Members born in the month (1–12); members without a birthday are not listed.
Statement BirthdaysInMonth(const Database &db, int month);
// Members born on the month and day of `day`.
Statement BirthdaysOn(const Database &db, const QDate &day);
// The one day the by-day reminder looks at: today plus n days (across a year end too).
QDate BirthdayTarget(const QDate &today, int daysAhead);
// The days-ahead box: a whole number from 0 to 366, blanks around it allowed.
bool ParseDaysAhead(const QString &text, int *days);

} // namespace members
