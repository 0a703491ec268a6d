/*
 * Strips line breaks and control characters from text typed or pasted into line edits. install()
 * watches the application's focus changes and passes each newly focused line edit, or the editor
 * of a focused combo box, to watch(). watch() attaches one textEdited handler per edit; the
 * handler cleans the text and explains the removal in a tool tip.
 */
#include "InputGuard.h"

#include "core/Format.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace InputGuard {

QString removedMessage() { return u"已删除粘贴文字中的换行符和看不见的控制字符。"_s; }

void watch(QLineEdit *edit)
{
    // A dynamic property marks an edit that is already watched, so focusing it again never
    // connects a second handler.
    static const char *const kWatched = "orvalisInputGuard";
    if (!edit || edit->property(kWatched).toBool())
        return;
    edit->setProperty(kWatched, true);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (!fmt::hasControlChars(text, false))
            return;
        const int cursor = edit->cursorPosition();
        const QString clean = fmt::removeControlChars(text, false);
        edit->setText(clean);
        // The cursor is clamped because removal shortens the text and the old position may now lie
        // past its end.
        edit->setCursorPosition(std::min<int>(cursor, int(clean.size())));
        edit->setToolTip(removedMessage());
        if (edit->isVisible())
            QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), removedMessage(), edit);
    });
}

void install(QApplication &app)
{
    QObject::connect(&app, &QApplication::focusChanged, &app, [](QWidget *, QWidget *now) {
        if (auto *edit = qobject_cast<QLineEdit *>(now))
            watch(edit);
        else if (auto *combo = qobject_cast<QComboBox *>(now))
            watch(combo->lineEdit());
    });
}

} // namespace InputGuard
