/*
 * A line edit for an optional date. One static parser turns text into a QDate and serves date(),
 * isValidText() and checkTyped(), while a calendar popup fills the box through setDate(). When an
 * edit is finished, an accepted date is rewritten as yyyy-MM-dd; otherwise the operator is warned
 * and the text is selected. Every text change emits dateChanged.
 */
#include "DateBox.h"

#include "Prompt.h"
#include "core/Format.h"

#include <QAction>
#include <QCalendarWidget>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kShown = u"yyyy-MM-dd"_s;
}

DateBox::DateBox(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(u"年-月-日"_s);
    QAction *pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName(u"CalendarButton"_s);
    pick->setToolTip(u"从日历中选择"_s);
    connect(pick, &QAction::triggered, this, &DateBox::showCalendar);

    // Parented to the box, so it is deleted with it; Qt::Popup makes it a separate top-level
    // window that closes on a click outside it.
    m_popup = new QWidget(this, Qt::Popup);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    auto *lay = new QVBoxLayout(m_popup);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        setDate(d);
        m_popup->hide();
        // Focus goes back to the box, so the operator can keep typing or tab on.
        setFocus();
    });
    // Enter or a double click on a day takes the same path as a single click.
    connect(m_calendar, &QCalendarWidget::activated, m_calendar, &QCalendarWidget::clicked);
    connect(this, &QLineEdit::editingFinished, this, &DateBox::checkTyped);
    connect(this, &QLineEdit::textChanged, this, &DateBox::dateChanged);
}

QDate DateBox::parse(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    // Empty text counts as valid: ok stays true and the date is invalid.
    if (t.isEmpty())
        return {};
    // Four-digit year, then a one- or two-digit month and day, separated by -, /, . or 年/月, with
    // spaces allowed around each separator and an optional trailing 日, e.g. "2025年1月15日".
    static const QRegularExpression separated(u"^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"_s);
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    QRegularExpressionMatch m = separated.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (m.hasMatch()) {
        // QDate rejects impossible days, so 2025-02-30 matches the pattern yet falls through to ok
        // false.
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            return d;
    }
    *ok = false;
    return {};
}

QDate DateBox::date() const
{
    bool ok = false;
    return parse(text(), &ok);
}

bool DateBox::isValidText() const
{
    bool ok = false;
    parse(text(), &ok);
    return ok;
}

void DateBox::setDate(const QDate &date)
{
    setText(fmt::isDateSet(date) ? date.toString(kShown) : QString());
}

void DateBox::checkTyped()
{
    bool ok = false;
    const QDate d = parse(text(), &ok);
    if (ok) {
        // An empty box is valid too; it is left as it is.
        if (d.isValid())
            setText(d.toString(kShown)); // one way of writing it, whatever was typed
        return;
    }
    // The text stays as typed, so the operator can correct it.
    Prompt::warning(this, u"警告"_s,
                    u"“%1”不是日期，请按 2025-01-15、2025/1/15 或 20250115 的样子输入。"_s.arg(text().trimmed()));
    setFocus();
    selectAll();
}

void DateBox::showCalendar()
{
    const QDate shown = date();
    // An invalid date here means the box is empty or holds no date, so the calendar opens at
    // today.
    const QDate at = shown.isValid() ? shown : QDate::currentDate();
    m_calendar->setSelectedDate(at);
    m_calendar->setCurrentPage(at.year(), at.month());
    m_popup->adjustSize();
    // Places the popup below the box's bottom-left corner, in global coordinates because the popup
    // is a top-level window.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}
