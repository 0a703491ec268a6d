/*
 * Starts the program either as a console tool run without widgets or as the desktop application
 * with its main window.
 */
#include "app/Startup.h"

#include <QApplication>
#include <QMainWindow>

#include "main/U_Main.h"

int main(int argc, char *argv[])
{
    if (startup::isConsoleRun(argc, argv)) {
        QCoreApplication app(argc, argv);
        app.setApplicationVersion(QStringLiteral(ORVALIS_VERSION));
        startup::Options opt;
        // A non-negative result from parse means it has already answered, and that result becomes
        // the exit code.
        if (int rc = startup::parse(app, &opt); rc >= 0)
            return rc;
        return startup::runTools(opt);
    }
    QApplication app(argc, argv);
    startup::setUpApplication(app);
    startup::Options opt;
    if (int rc = startup::parse(app, &opt); rc >= 0)
        return rc;
    // A negative result means no tool ran, so the main window starts.
    if (int rc = startup::runTools(opt); rc >= 0)
        return rc;
    return startup::run(app, [] { return static_cast<QMainWindow *>(new TFrm_Main); });
}
