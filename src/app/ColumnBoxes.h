#pragma once
#include <QString>
#include <initializer_list>
#include <utility>

class QWidget;

// Text boxes take at most what their column holds (line edits and editable
// combo boxes; other widgets are left alone).
namespace boxes {

void limitToColumns(const QString &table, std::initializer_list<std::pair<QWidget *, const char16_t *>> boxes);

} // namespace boxes
