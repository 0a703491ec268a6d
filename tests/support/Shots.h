#pragma once
#include "TestDb.h"

#include <QString>

class QApplication;
class QWidget;

// The start of every screenshot program: the font the pictures are judged in,
// Qt's own texts in Chinese as the program shows them, the output folder (the
// first argument, else the default) and a fresh database opened as the data
// module, with Admin logged in holding every right.
struct Shots
{
    QString out;
    TestDb tdb;

    // Call once the QApplication exists. False (said in the log) when the
    // database could not be set up.
    bool start(QApplication &app, int argc, char **argv, const QString &defaultFolder);
    // Shows the window, lets it lay itself out (adjust: to its size hint) and
    // saves its picture to the file.
    static void shoot(QWidget *w, const QString &file, bool adjust = false);
};
