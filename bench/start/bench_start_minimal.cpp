// The baseline of bench_start: the least a Qt widget program does before its first
// window shows (application, platform, fonts, one window), ending at that moment.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <cstdio>
#include <unistd.h>

namespace {

class Shown : public QObject
{
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Shown watch;
    app.installEventFilter(&watch);
    QLabel w(QStringLiteral("会员管理"));
    w.show();
    return app.exec();
}
