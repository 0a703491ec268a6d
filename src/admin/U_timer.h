#pragma once
#include "U_Dictionary.h"

// Units of measure (Dict_Units), offered by the goods editor.
class Tfrm_timer : public TFrm_Dictionary
{
    Q_OBJECT
public:
    explicit Tfrm_timer(QWidget *parent = nullptr);
};
