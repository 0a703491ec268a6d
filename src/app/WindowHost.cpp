#include "WindowHost.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {
QPointer<QMdiArea> g_area;
QPointer<QWidget> g_main;

// The application's style, except that maximised children fill the frame with
// their own title bar rather than merging into the menu bar and the caption.
class SubWindowStyle : public QProxyStyle
{
public:
    SubWindowStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Workspace_FillSpaceOnMaximize)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

namespace WindowHost {

void setMdiArea(QMdiArea *area) { g_area = area; }
QMdiArea *mdiArea() { return g_area; }
void setMainWindow(QWidget *w) { g_main = w; }
QWidget *mainWindow() { return g_main; }

WindowHostEvents &events()
{
    static WindowHostEvents e;
    return e;
}

void showStatusText(const QString &text) { emit events().statusTextChanged(text); }

void stopReminderTimer() { emit events().reminderTimerStopRequested(); }

void keepOwnTitleBar(QMdiSubWindow *sub)
{
    static QPointer<SubWindowStyle> style;
    if (!style) {
        style = new SubWindowStyle;
        style->setParent(qApp); // lives as long as the application
    }
    sub->setStyle(style);
}

void closeAllChildren()
{
    if (!g_area)
        return;
    // Last opened first, as an operator would close them.
    const auto subs = g_area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->close();
}

} // namespace WindowHost
