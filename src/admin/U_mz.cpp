/*
 * Opens the shared dictionary dialog on the Nationalities list, under its own object name.
 */
#include "U_mz.h"

using namespace Qt::StringLiterals;

TFrm_mz::TFrm_mz(QWidget *parent) : TFrm_Dictionary(dictionaries::List::Nationalities, u"民族信息管理"_s, u"民族"_s, parent)
{
    setObjectName(u"TFrm_mz"_s);
}
