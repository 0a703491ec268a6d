/*
 * Opens the shared dictionary dialog on the Units list, under its own object name.
 */
#include "U_timer.h"

using namespace Qt::StringLiterals;

Tfrm_timer::Tfrm_timer(QWidget *parent)
    : TFrm_Dictionary(dictionaries::List::Units, u"计量单位管理"_s, u"计量单位"_s, parent)
{
    setObjectName(u"Tfrm_timer"_s);
}
