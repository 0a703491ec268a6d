/*
 * Routes every message box, file dialog and external open through one current Prompt, held in a
 * file-level pointer that starts at a static interactive instance. The static functions build a
 * Message and call the current implementation's virtual ask, chooseFile or openExternally.
 * InteractivePrompt shows real Qt dialogs; ScriptedPrompt installs itself when constructed,
 * records each request, answers from its queues and restores the previous prompt when destroyed.
 * All file dialogs share one remembered last folder, updated after each choice, and plain boxes
 * share a settable program title.
 */
#include "Prompt.h"

#include "AppPaths.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
InteractivePrompt g_interactive;
// install() falls back to the static instance when given nullptr, so g_current is never null and
// the static functions call through it unchecked.
Prompt *g_current = &g_interactive;

enum FileKind { OpenFile, SaveFile, Directory };

// Built on first use; the default title stays until setProgramTitle receives a nonempty one.
QString &titleText()
{
    static QString title = u"会员管理系统"_s;
    return title;
}

// Empty until a file dialog returns a choice, and again after forgetLastFolder; while empty,
// dialogs start in the home.
QString &lastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

// Returns the old implementation so the caller can put it back, as ScriptedPrompt's destructor
// does.
Prompt *Prompt::install(Prompt *p)
{
    Prompt *old = g_current;
    g_current = p ? p : &g_interactive;
    return old;
}

Prompt *Prompt::current() { return g_current; }

QMessageBox::StandardButton Prompt::show(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                                         QMessageBox::StandardButtons buttons)
{
    return g_current->ask(parent, {caption, text, icon, buttons});
}

void Prompt::information(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, Icon::Information);
}

void Prompt::warning(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, Icon::Warning);
}

void Prompt::error(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, Icon::Critical);
}

void Prompt::plain(QWidget *parent, const QString &text)
{
    show(parent, programTitle(), text, Icon::None);
}

QString Prompt::programTitle() { return titleText(); }

void Prompt::setProgramTitle(const QString &title)
{
    if (!title.isEmpty())
        titleText() = title;
}

bool Prompt::yesNo(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    return show(parent, caption, text, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool Prompt::yesNoDefaultNo(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    // Calls ask directly because show() cannot pass a default button.
    return g_current->ask(parent, {caption, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No})
        == QMessageBox::Yes;
}

void Prompt::databaseError(QWidget *parent, const QString &serverText)
{
    show(parent, u"错误"_s, u"数据库操作失败:\n"_s + serverText, Icon::Critical);
}

QString Prompt::startFolder(const QString &suggested)
{
    // The process's working folder means nothing to the operator.
    const QString folder = lastFolder().isEmpty() ? AppPaths::home() : lastFolder();
    // For example, with last folder /data/out, "list.xls" becomes /data/out/list.xls, while an
    // absolute suggestion is returned unchanged.
    if (suggested.isEmpty())
        return folder;
    if (QFileInfo(suggested).isRelative())
        return QDir(folder).filePath(suggested);
    return suggested;
}

void Prompt::forgetLastFolder() { lastFolder().clear(); }

QString Prompt::chooseIn(QWidget *parent, int kind, const QString &caption, const QString &dir, const QString &filter)
{
    const QString chosen = g_current->chooseFile(parent, kind, caption, startFolder(dir), filter);
    // A cancelled dialog returns an empty string and leaves the remembered folder as it was.
    if (!chosen.isEmpty())
        lastFolder() = kind == Directory ? QFileInfo(chosen).absoluteFilePath() : QFileInfo(chosen).absolutePath();
    return chosen;
}

QString Prompt::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return chooseIn(parent, OpenFile, caption, dir, filter);
}

QString Prompt::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return chooseIn(parent, SaveFile, caption, dir, filter);
}

QString Prompt::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return chooseIn(parent, Directory, caption, dir, {});
}

bool Prompt::openFile(QWidget *parent, const QString &path)
{
    // Made absolute first, so the warning shows the operator the full location.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (g_current->openExternally(absolute))
        return true;
    warning(parent, u"警告"_s, u"本机没有可以打开这个文件的程序，请自己打开：\n"_s + QDir::toNativeSeparators(absolute));
    return false;
}

// ---------------------------------------------------------------- interactive

QMessageBox::StandardButton InteractivePrompt::ask(QWidget *parent, const Message &m)
{
    QMessageBox box(parent);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(m.buttons);
    // Without an explicit default, a box with Yes makes Yes the Enter button, the same answer
    // ScriptedPrompt gives when nothing is queued.
    if (m.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(m.defaultButton);
    else if (m.buttons & QMessageBox::Yes)
        box.setDefaultButton(QMessageBox::Yes);
    // Chinese captions whatever the desktop's language.
    const std::pair<QMessageBox::StandardButton, QString> captions[] = {
        {QMessageBox::Yes, u"是(&Y)"_s}, {QMessageBox::No, u"否(&N)"_s},
        {QMessageBox::Ok, u"确定"_s}, {QMessageBox::Cancel, u"取消"_s}};
    for (const auto &[b, text] : captions)
        if (QAbstractButton *button = box.button(b))
            button->setText(text);
    return QMessageBox::StandardButton(box.exec());
}

QString InteractivePrompt::chooseFile(QWidget *parent, int kind, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    switch (kind) {
    case OpenFile: return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    case SaveFile: return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    // Any kind other than open or save is treated as a directory choice.
    default: return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
}

bool InteractivePrompt::openExternally(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// ---------------------------------------------------------------- scripted

ScriptedPrompt::ScriptedPrompt()
{
    // The scripted prompt is current from construction on, so every window created afterwards runs
    // without real dialogs.
    m_previous = Prompt::install(this);
    forgetLastFolder(); // every scripted run starts from the program's home
}

ScriptedPrompt::~ScriptedPrompt()
{
    // Restores only while still current, so a prompt installed later is not replaced.
    if (Prompt::current() == this)
        Prompt::install(m_previous);
}

bool ScriptedPrompt::hasText(const QString &text) const
{
    for (const Message &m : messages)
        if (m.text == text)
            return true;
    return false;
}

QStringList ScriptedPrompt::texts() const
{
    QStringList l;
    for (const Message &m : messages)
        l << m.text;
    return l;
}

QMessageBox::StandardButton ScriptedPrompt::ask(QWidget *, const Message &m)
{
    messages << m;
    // Queued answers are used in order, one per message, before any default applies.
    if (!answers.isEmpty())
        return answers.takeFirst();
    if (m.defaultButton != QMessageBox::NoButton)
        return m.defaultButton;
    if (m.buttons & QMessageBox::Yes)
        return QMessageBox::Yes;
    return QMessageBox::Ok;
}

QString ScriptedPrompt::chooseFile(QWidget *, int, const QString &caption, const QString &dir, const QString &)
{
    fileCaptions << caption;
    fileDirs << dir;
    // An empty queue gives an empty string, which chooseIn treats as a cancelled dialog.
    return files.isEmpty() ? QString() : files.takeFirst();
}

bool ScriptedPrompt::openExternally(const QString &path)
{
    opened << path;
    // The path is recorded whether or not opening is made to succeed.
    return openSucceeds;
}
