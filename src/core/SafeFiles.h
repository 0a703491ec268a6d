#pragma once
#include <QString>

// Files the program writes beside the operator's own: a backup or an export is
// written under another name first and only then put in place, so a program
// killed or a machine switched off halfway leaves the old file or the new one,
// whole, never neither.
namespace safefiles {

// Creates `path` empty, readable and writable by its owner only (it may hold the
// whole database). An existing file is emptied and gets the same mode.
bool createPrivate(const QString &path, QString *error);

// Moves the finished `partial` over `target`: the file is flushed to the disk, renamed
// over the old one in one step (the old one is never deleted first), and the folder
// is flushed so the new name itself survives a power cut. On failure `partial` is left
// for the caller and `target` is as it was.
bool replace(const QString &partial, const QString &target, QString *error);

// `name` when `folder` holds nothing of that name, else the first free of
// "base(2).ext", "base(3).ext" …
QString unusedName(const QString &folder, const QString &name);

} // namespace safefiles
