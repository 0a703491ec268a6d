/*
 * Answers rights questions for the session's operator and builds the refusal text; check() joins
 * the two, warning and returning false when the right is missing.
 */
#include "Permission.h"

#include "Prompt.h"
#include "Session.h"

using namespace Qt::StringLiterals;

namespace permission {

bool granted(Right r) { return Session::instance().right(r); }

QString refusalText(Right r)
{
    const QString name = Session::instance().rightName(r);
    // A right with no stored name is called 这项操作 instead of a quoted name.
    const QString which = name.isEmpty() ? u"这项操作"_s : u"“"_s + name + u"”"_s;
    return u"对不起，您没有%1的权限！\n如需使用，请让系统管理员在操作员管理中给您这项权限。"_s.arg(which);
}

bool check(QWidget *parent, Right r)
{
    if (granted(r))
        return true;
    Prompt::warning(parent, u"警告"_s, refusalText(r));
    return false;
}

bool showsCostPrices() { return granted(Right::QueryGoods); }

bool isCostPriceField(QStringView field) { return field.trimmed().compare(u"InPrice", Qt::CaseInsensitive) == 0; }

} // namespace permission
