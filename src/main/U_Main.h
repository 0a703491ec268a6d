#pragma once
#include "app/Commands.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

namespace Ui { class TFrm_Main; }

class QAction;
class QLabel;
class QMenu;
class QMdiArea;
class QTimer;
class QToolButton;

// The frame of the program: menus, tool bar and commands that reach every
// window, the area where child windows live and the status bar. Commands are
// QActions named after their command and registered with Actions, so windows
// and subsystems reach them by name; the operator's rights switch them on and off.
//
// Child windows never reach it by name: what they need of it (the text of the
// status bar's middle panel, switching the reminder timer off) they ask through
// WindowHost::events(), which the main window listens to.
class TFrm_Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrm_Main(QWidget *parent = nullptr);
    ~TFrm_Main() override;

    // Title and grid decimals from T_SoftInfo; caption = title + version.
    void LoadTitleAndOptions();
    // Reloads the operator's rights and switches the gated commands.
    void ApplyRights();

    QAction *action(CommandName name) const { return m_actions.value(name.view().toString().toLower()); }
    QMdiArea *mdiArea() const;
    // A command whose window is not built yet, or a menu entry that runs one.
    bool isPending(CommandName name) const;
    QTimer *Timer1 = nullptr; // reminder: every second while on
    QTimer *Timer2 = nullptr; // opens the member list once after the first show

    // Handlers
    void Sys_ReloginClick();
    void N31Click();
    void N60Click();
    void N2Click();
    void N16Click();
    void N17Click();
    void HelpExecute();
    void Timer1Timer();
    void Timer2Timer();

    // Programs tried, in order, for the calculator and the notepad entries.
    static QStringList calculatorPrograms();
    static QStringList notepadPrograms();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QAction *addCommand(CommandName name, const QString &caption, const QKeySequence &shortcut = {},
                        const QString &icon = {});
    QAction *addEntry(QMenu *menu, CommandName name, const QString &caption, const QKeySequence &shortcut = {});
    QAction *addLinkedEntry(QMenu *menu, CommandName name, CommandName command, const QString &caption = {});
    QMenu *addSubMenu(QMenu *parent, CommandName name, const QString &caption);
    void registerAction(QAction *a);
    QToolButton *addToolButton(const QString &name, QAction *command, QMenu *dropDown = nullptr);
    void createCommands();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void applyRightsToCommands();
    void markPendingCommands();
    void updateCaption();
    void startProgram(const QStringList &candidates, const QString &missingText);
    void writeMemberCount();

    std::unique_ptr<Ui::TFrm_Main> ui;
    QHash<QString, QAction *> m_actions;        // lower-case name → action
    QMultiHash<QAction *, QAction *> m_entries; // command → menu entries that run it
    QLabel *m_panel[3] = {};
    bool m_firstShown = false;
};
