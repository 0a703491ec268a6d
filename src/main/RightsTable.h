#pragma once
#include "app/Commands.h"
#include "app/Rights.h"

#include <QList>

// Which of the operator's rights enables which main-window command or menu
// entry. Rights missing here are group entries of the catalogue or are read by
// the windows themselves when they are shown.
struct GatedCommands
{
    Right right;
    QList<CommandName> names; // commands or menu entries
};

const QList<GatedCommands> &mainWindowRights();
