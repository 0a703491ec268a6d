#pragma once
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

// What child windows ask of the main window, without knowing it: the main
// window listens to these signals (WindowHost::events()).
class WindowHostEvents : public QObject
{
    Q_OBJECT
signals:
    // Text for the status bar's free panel (the member list's record count).
    void statusTextChanged(const QString &text);
    // The window the reminder timer would open is no longer needed this session.
    void reminderTimerStopRequested();
};

// Where child windows live: the main window's MDI area. Windows are opened
// through ShowChildForm so each exists at most once.
namespace WindowHost {

WindowHostEvents &events();
void showStatusText(const QString &text);
void stopReminderTimer();

void setMdiArea(QMdiArea *area);
QMdiArea *mdiArea();
// The main window (parent of modal dialogs opened by commands).
void setMainWindow(QWidget *w);
QWidget *mainWindow();

// Closes every child window, last opened first.
void closeAllChildren();

// A maximised child keeps its own title bar inside the frame, so the frame's
// caption stays the program's title instead of gaining "- [child]".
void keepOwnTitleBar(QMdiSubWindow *sub);

} // namespace WindowHost

// Opens a child window of class C once: an existing one is restored (when
// minimised), shown and brought to the front; otherwise a new one is created.
template <class C>
C *ShowChildForm()
{
    QMdiArea *area = WindowHost::mdiArea();
    if (!area)
        return nullptr;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (C *w = qobject_cast<C *>(sub->widget())) {
            if (sub->isMinimized())
                sub->showNormal();
            sub->show();
            area->setActiveSubWindow(sub);
            sub->raise();
            w->setFocus();
            return w;
        }
    }
    auto *w = new C;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    WindowHost::keepOwnTitleBar(sub);
    sub->showMaximized();
    return w;
}

// Finds an open child window of class C, or nullptr.
template <class C>
C *FindChildForm()
{
    if (QMdiArea *area = WindowHost::mdiArea())
        for (QMdiSubWindow *sub : area->subWindowList())
            if (C *w = qobject_cast<C *>(sub->widget()))
                return w;
    return nullptr;
}
