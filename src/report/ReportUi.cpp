/*
 * Routes the report windows' messages, yes/no/cancel questions, save-file dialogs and overwrite
 * questions through replaceable handlers, and uses plain Qt dialogs when a handler is empty. Each
 * handler is a function-local static created on first use, so setting an empty function brings
 * back the Qt dialog.
 */
#include "ReportUi.h"
#include "Report.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace ReportUi {

namespace {
// Function-local statics keep the handlers independent of the order in which globals of different
// files are initialised.
MessageHandler &messageHandler()
{
    static MessageHandler h;
    return h;
}
SaveFileHandler &saveFileHandler()
{
    static SaveFileHandler h;
    return h;
}
QuestionHandler &questionHandler()
{
    static QuestionHandler h;
    return h;
}
OverwriteHandler &overwriteHandler()
{
    static OverwriteHandler h;
    return h;
}
} // namespace

void setOverwriteHandler(OverwriteHandler handler) { overwriteHandler() = std::move(handler); }

QString askSaveFileWithSuffix(QWidget *parent, const QString &caption, const QString &suggestedPath,
                              const QString &filter, const QString &suffix)
{
    const QString typed = askSaveFile(parent, caption, suggestedPath, filter);
    const QString path = withSuffix(typed, suffix);
    // There is no second question when the dialog was cancelled, when the suffix was already typed
    // (the dialog saw that very name), or when nothing exists under the completed name. For
    // example, typing "bill" with suffix "pdf" while bill.pdf exists leads to the question.
    if (path.isEmpty() || path == typed.trimmed() || !QFileInfo::exists(path))
        return path;
    const bool overwrite = overwriteHandler()
        ? overwriteHandler()(parent, path)
        : QMessageBox::question(parent, u"警告"_s, u"文件“%1”已经存在，覆盖后它原来的内容将丢失。要覆盖吗？"_s.arg(path),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    // Refusing gives an empty path, the same as cancelling.
    return overwrite ? path : QString();
}

void setQuestionHandler(QuestionHandler handler) { questionHandler() = std::move(handler); }

int askYesNoCancel(QWidget *parent, const QString &text)
{
    if (questionHandler())
        return questionHandler()(parent, text);
    return QMessageBox::question(parent, u"提示"_s, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void setMessageHandler(MessageHandler handler) { messageHandler() = std::move(handler); }
void setSaveFileHandler(SaveFileHandler handler) { saveFileHandler() = std::move(handler); }

void showMessage(QWidget *parent, const QString &text)
{
    if (messageHandler())
        messageHandler()(parent, text);
    else
        QMessageBox::warning(parent, u"提示"_s, text);
}

QString askSaveFile(QWidget *parent, const QString &caption, const QString &suggestedPath, const QString &filter)
{
    if (saveFileHandler())
        return saveFileHandler()(parent, caption, suggestedPath, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

QString withSuffix(const QString &path, const QString &suffix)
{
    const QString p = path.trimmed();
    // The name is trimmed first, so " bill " with "pdf" becomes "bill.pdf", while "bill.PDF" is
    // kept because the match ignores case.
    if (p.isEmpty() || p.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        return p;
    return p + u'.' + suffix;
}

void reportLoadError(QWidget *parent, const Report &report)
{
    if (!report.loadError().isEmpty())
        showMessage(parent, report.loadError());
}

void reportFileMissing(QWidget *parent, const Report &report)
{
    // Speaks only when the report is empty, has a file name and that file is absent, so a report
    // without a file name stays silent.
    if (report.isEmpty() && !report.fileName().isEmpty() && !QFileInfo::exists(report.fileName()))
        showMessage(parent, u"找不到报表模板文件 %1, 报表为空。"_s.arg(QDir::toNativeSeparators(report.fileName())));
}

} // namespace ReportUi
