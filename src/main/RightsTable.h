#pragma once
#include "app/Commands.h"
#include "app/Rights.h"

#include <QList>
#include <QStringView>

// What each right of the catalogue gates, in catalogue order. A right gates
//  - main-window commands and menu entries: greyed without the right, and their
//    handlers refuse when they are reached anyway (Actions::onTrigger);
//  - controls of other windows, greyed when those windows are shown (the window
//    class and the control's object name), whose handlers check the right too;
//  - operations without a control of their own, refused where they start.
// The group rows of the catalogue gate nothing of their own, except the import
// group; the reserved entries (18xx) gate nothing.
struct WindowControl
{
    QStringView window;  // class name, "TFrm_Card"
    QStringView control; // object name of a widget or an action in it
};

struct RightGates
{
    Right right;
    QList<CommandName> commands;
    QList<WindowControl> controls = {};
    // Named in plain words: "成本价" (cost prices hidden without the right) …
    QList<QStringView> operations = {};
};

// Every entry of the catalogue that is not reserved, by position.
const QList<RightGates> &rightsTable();
// Catalogue positions that gate nothing: the groups (but the import group) and the reserved entries.
bool gatesNothing(int position);
