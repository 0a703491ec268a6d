/*
 * Installs the program's Prompt dialogs as the ReportUi handlers and binds each print or design
 * command to a report looked up by name. The table pairs a command with a report name and a flag
 * that picks the designer over the preview.
 */
#include "ReportActions.h"

#include "U_R_Count.h"

#include "app/Actions.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "app/WindowHost.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"
#include "report/ReportUi.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

void connectEntry(QWidget *mainWindow, CommandName entry, const QString &report, bool design)
{
    // The report is found when the command fires, not at install, so a missing data module or an
    // unknown name just makes the command do nothing.
    Actions::onTrigger(entry, mainWindow, [mainWindow, report, design] {
        TFrm_Data *dm = Frm_Data();
        Report *r = dm ? dm->report(report) : nullptr;
        if (!r)
            return;
        if (design)
            ReportDesigner::designReport(mainWindow, *r);
        else
            ReportPreview::showReport(mainWindow, *r);
    });
}

} // namespace

void installActions(QWidget *mainWindow)
{
    // The report windows speak through the program's own dialogs.
    ReportUi::setMessageHandler([](QWidget *parent, const QString &text) { Prompt::information(parent, u"提示"_s, text); });
    ReportUi::setQuestionHandler([](QWidget *parent, const QString &text) {
        // The Prompt result goes back as the int that QuestionHandler expects: Yes, No or Cancel.
        return int(Prompt::show(parent, u"提示"_s, text, Prompt::Icon::Question,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    });
    ReportUi::setOverwriteHandler([](QWidget *parent, const QString &path) { return Prompt::mayOverwrite(parent, path); });
    ReportUi::setSaveFileHandler([](QWidget *parent, const QString &caption, const QString &path, const QString &filter) {
        return Prompt::saveFileName(parent, caption, path, filter);
    });

    // One report name may serve both printing and design, e.g. frx_bill under N4 and N9.
    const struct { CommandName entry; const char16_t *report; bool design; } entries[] = {
        {Cmd::N_R_Card, u"frx_huiyuan", false}, {Cmd::N_R_Label, u"frx_xinfeng", false}, {Cmd::N4, u"frx_bill", false},
        {Cmd::N39, u"frx_huiyuan", true},       {Cmd::N8, u"frx_xinfeng", true},         {Cmd::N9, u"frx_bill", true},
        {Cmd::N40, u"frx_goods", true},         {Cmd::N56, u"frx_yiyong", true},         {Cmd::N57, u"frx_xufei", true},
        {Cmd::N58, u"frx_JCxufei", true},
    };
    for (const auto &e : entries)
        connectEntry(mainWindow, e.entry, QStringView(e.report).toString(), e.design);

    // The statistics command opens TFrm_R_Count through ShowChildForm.
    Actions::onTrigger(Cmd::M_Reports, mainWindow, [] { ShowChildForm<TFrm_R_Count>(); });
}

} // namespace reports
