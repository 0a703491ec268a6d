/*
 * Each widget in the list gets the table column's box limit as its maximum length, whether it is a
 * line edit or the editor of an editable combo box.
 */
#include "ColumnBoxes.h"

#include "data/ColumnSizes.h"

#include <QComboBox>
#include <QLineEdit>

namespace boxes {

void limitToColumns(const QString &table, std::initializer_list<std::pair<QWidget *, const char16_t *>> list)
{
    for (const auto &[w, column] : list) {
        const int limit = columns::boxLimit(table, QString::fromUtf16(column));
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setMaxLength(limit);
        else if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
            c->lineEdit()->setMaxLength(limit);
    }
}

} // namespace boxes
