/*
 * Prepares the common state of a screenshot program and saves window pictures. start sets up the
 * application, the output folder and the test database, in that order. shoot renders any widget to
 * a file.
 */
#include "Shots.h"

#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

using namespace Qt::StringLiterals;

bool Shots::start(QApplication &app, int argc, char **argv, const QString &defaultFolder)
{
    Q_INIT_RESOURCE(db);
    app.setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    startup::useChinese(app);
    // A first argument, when present, overrides the default folder, and mkpath also creates any
    // missing parent folders.
    out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : defaultFolder;
    QDir().mkpath(out);
    QString error;
    if (!tdb.setUp(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    loginWithAllRights();
    return true;
}

void Shots::shoot(QWidget *w, const QString &file, bool adjust)
{
    w->show();
    // Pending events are processed first so that the window has shown and laid itself out before
    // grab draws it.
    QApplication::processEvents();
    if (adjust) {
        w->adjustSize();
        QApplication::processEvents();
    }
    w->grab().save(file);
}
