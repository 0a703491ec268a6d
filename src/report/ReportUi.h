#pragma once
#include <QString>
#include <functional>

class QWidget;
class Report;

// The few places where the report windows talk to the operator. The program
// routes them through its own message and file dialogs (so its tests can script
// them); without a handler, plain Qt dialogs are used.
namespace ReportUi {

using MessageHandler = std::function<void(QWidget *parent, const QString &text)>;
// Answers QMessageBox::Yes, No or Cancel.
using QuestionHandler = std::function<int(QWidget *parent, const QString &text)>;
using SaveFileHandler = std::function<QString(QWidget *parent, const QString &caption,
                                              const QString &suggestedPath, const QString &filter)>;
// True when the existing file may be written over (the question defaults to No).
using OverwriteHandler = std::function<bool(QWidget *parent, const QString &path)>;

void setMessageHandler(MessageHandler handler);
void setSaveFileHandler(SaveFileHandler handler);
void setQuestionHandler(QuestionHandler handler);
void setOverwriteHandler(OverwriteHandler handler);

void showMessage(QWidget *parent, const QString &text);
int askYesNoCancel(QWidget *parent, const QString &text);
QString askSaveFile(QWidget *parent, const QString &caption, const QString &suggestedPath, const QString &filter);

// A file name typed without the given suffix gets it ("bill" → "bill.pdf"); an empty name stays empty.
QString withSuffix(const QString &path, const QString &suffix);
// Asks for a file to save and gives it the suffix. The file dialog checked the name as
// typed, so a file that exists under the completed name is only written over when the
// operator agrees. Empty when cancelled.
QString askSaveFileWithSuffix(QWidget *parent, const QString &caption, const QString &suggestedPath,
                              const QString &filter, const QString &suffix);

// A damaged template was loaded into this report: tell the operator once per
// print or design, then carry on with the empty report.
void reportLoadError(QWidget *parent, const Report &report);
// Printing a report whose template file is not there: say so, naming the file,
// so an empty preview never comes without a reason.
void reportFileMissing(QWidget *parent, const Report &report);

} // namespace ReportUi
