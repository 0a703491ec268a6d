#pragma once
#include "U_Dictionary.h"

// Nationalities (Dict_Mz), offered by the member editor.
class TFrm_mz : public TFrm_Dictionary
{
    Q_OBJECT
public:
    explicit TFrm_mz(QWidget *parent = nullptr);
};
