#pragma once
#include "core/Money.h"

#include <QString>

// The rules a value keeps before a member, a goods item or a card level is
// written: required texts, texts that fit their column, numbers that are finite
// and in range, amounts that Money holds. The editors, the import and the
// operations all check through these, so what one of them refuses all refuse.
namespace fields {

// A broken rule: the column it is about and what its value must be, without the
// field's name ("必须是数字"), so each caller puts its own caption in front.
struct Fault
{
    QString column;
    QString rule;
    explicit operator bool() const { return !column.isEmpty(); }
};

// Points and stock are doubles that may go below zero; beyond twelve whole digits
// they would no longer add up to the hundredth, and a sum of huge ones overflows.
inline constexpr double CountLimit = 1e12;

inline const QString MustBeNumber = QStringLiteral("必须是数字");
inline const QString MustNotBeNegative = QStringLiteral("不能为负数");
inline const QString OutOfRange = QStringLiteral("超出范围");

// A text that must not be empty once trimmed; `rule` is the caller's wording ("不得为空").
Fault required(const QString &column, const QString &text, const QString &rule);
// A text no longer than the column the schema declares (a column without a size takes any length).
Fault fitsColumn(const QString &table, const QString &column, const QString &text);

// A finite number ("inf", "nan" and 1e999 are none).
Fault number(const QString &column, const QString &text, double *out);
// Points or stock: a number below CountLimit in size.
Fault count(const QString &column, const QString &text, double *out);
Fault countValue(const QString &column, double value);
// A discount: the factor paid (bills::IsDiscount).
Fault discount(const QString &column, const QString &text, double *out);
Fault discountValue(const QString &column, double value);
// An amount of money, not below zero: a decimal with at most four places that Money holds.
Fault amount(const QString &column, const QString &text, Money *out);
Fault amountValue(const QString &column, const Money &value);

// As a window says it: caption + rule + "!" ("初始积分必须是数字!").
QString windowText(const Fault &f, const QString &caption);
// As an import row's reason says it, with the cell's text: "折扣“95”必须大于0且不大于1…".
QString cellText(const Fault &f, const QString &caption, const QString &text);

} // namespace fields
