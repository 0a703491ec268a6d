#pragma once
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

// A date box that can be empty. The operator types a date in any of the usual
// forms (2025-01-15, 2025/1/15, 2025.1.15, 20250115) or picks one from the
// calendar, which opens at the shown date or, when the box is empty, at today.
// A typed text that is not a date is kept and the operator is told so.
class DateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // The date shown; an invalid QDate when the box is empty or holds no date.
    QDate date() const;
    // An invalid date, or one that is not set (day 0), empties the box.
    void setDate(const QDate &date);
    bool isEmpty() const { return text().trimmed().isEmpty(); }
    // Whether the text is empty or a date.
    bool isValidText() const;

    // The date of a typed text; *ok is false when the text is neither empty nor a date.
    static QDate parse(const QString &text, bool *ok);

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void dateChanged();

private:
    void checkTyped();
    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
