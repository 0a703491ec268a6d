/*
 * A table widget over a DataSet. GridModel wraps the data set's own model and adds the grid's
 * display text and editability. The header paints sort markers, the footer paints per-column sums,
 * and the delegate draws ellipsis buttons and pick-list combo editors. Private holds the state all
 * of these share: the column list, the sort markers, the sums cache and flags. The grid's current
 * row and the data set's current row are kept in step both ways, and the syncing flag stops each
 * side from echoing the other's move. Column order and widths are saved before each model reset
 * and reapplied after it, and sums are recomputed only when a paint asks for them after the data
 * has changed.
 */
#include "DataGrid.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "core/Format.h"
#include "core/Money.h"
#include "data/DataSet.h"
#include "data/DataSetModel.h"

#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Width in pixels of the button area kept free at the right of a button column's cells.
constexpr int EllipsisWidth = 18;
} // namespace

// The model the grid shows: the data set's own model, with the grid's display
// rules (number formats, dates) and editing when the grid is not read-only.
class GridModel : public DataSetModel
{
public:
    GridModel(DataSet *ds, DataGrid *grid) : DataSetModel(ds, grid), m_grid(grid) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Display text goes through the grid's displayText, which applies the column's decimals,
        // uses cells and date rules; every other role, and any row beyond rowCount, comes from the
        // base model.
        if (role == Qt::DisplayRole && index.isValid() && index.row() < dataSet()->rowCount())
            return m_grid->displayText(index.row(), dataSet()->field(index.column()).name);
        return DataSetModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = DataSetModel::flags(index);
        // A cell is editable only when the grid is not read-only, the field is not calculated, and
        // its column is not marked read-only.
        if (!m_grid->isReadOnly() && index.isValid() && !dataSet()->field(index.column()).calculated
            && !m_grid->isColumnReadOnly(dataSet()->field(index.column()).name))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || m_grid->isReadOnly())
            return false;
        DataSet *ds = dataSet();
        // Editing another row first posts the row being edited. A failed post rejects the new
        // value and the data set stays where it was.
        if (ds->currentRow() != index.row()) {
            if (ds->isEditing() && !ds->post())
                return false;
            ds->moveTo(index.row());
        }
        // Enters edit mode when needed; if that fails the value is rejected. The value is posted
        // later, when the row is left.
        if (!ds->isEditing() && !ds->edit())
            return false;
        ds->setValue(ds->field(index.column()).name, value);
        emit dataChanged(index, index);
        return true;
    }

private:
    DataGrid *m_grid;
};

// Title buttons: the caption, and the sort marker (▼ ascending, ▲ descending,
// with the marking order when several columns are marked).
class DataGridHeader : public QHeaderView
{
public:
    DataGridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal), m_grid(grid) {}

protected:
    // The base class paints the caption, then the marker is drawn at the right in a font 80% as
    // large. With markers (Name, ascending) and (Price, descending), Name shows ▼1 and Price ▲2; a
    // single marker carries no number.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        const auto markers = m_grid->sortMarkers();
        DataSet *ds = m_grid->dataSet();
        if (!ds || logicalIndex >= ds->fieldCount())
            return;
        const QString name = ds->field(logicalIndex).name;
        for (int i = 0; i < markers.size(); ++i) {
            // Field names match case-insensitively, and the first marker that matches is the one
            // drawn.
            if (markers[i].first.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            QString mark = markers[i].second == Qt::DescendingOrder ? u"▲"_s : u"▼"_s;
            if (markers.size() > 1)
                mark += QString::number(i + 1);
            painter->save();
            QRect r = rect.adjusted(0, 0, -3, 0);
            painter->setPen(palette().color(QPalette::ButtonText));
            QFont f = painter->font();
            f.setPointSizeF(f.pointSizeF() * 0.8);
            painter->setFont(f);
            painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, mark);
            painter->restore();
            break;
        }
    }

private:
    DataGrid *m_grid;
};

// The footer row of sums, drawn under the columns and scrolled with them.
class DataGridFooter : public QWidget
{
public:
    DataGridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) { setObjectName(u"footer"_s); }

protected:
    // Each column's sum is drawn at the section's viewport position plus the frame and any
    // vertical header width, so the footer lines up with the columns and scrolls with them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        QTableView *v = m_grid->view();
        QHeaderView *h = v->horizontalHeader();
        DataSet *ds = m_grid->dataSet();
        if (!ds)
            return;
        const int offset = v->frameWidth() + (v->verticalHeader()->isVisible() ? v->verticalHeader()->width() : 0);
        p.setPen(palette().color(QPalette::ButtonText));
        for (int logical = 0; logical < h->count(); ++logical) {
            if (h->isSectionHidden(logical) || logical >= ds->fieldCount())
                continue;
            const QString text = m_grid->footerText(ds->field(logical).name);
            const int x = offset + h->sectionViewportPosition(logical);
            const int w = h->sectionSize(logical);
            // Every visible column gets its right-hand separator line, including columns without a
            // sum.
            p.drawLine(x + w - 1, 0, x + w - 1, height());
            if (text.isEmpty())
                continue;
            p.drawText(QRect(x + 2, 0, w - 6, height()), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid *m_grid;
};

// Cells of a column with ShowButton carry an ellipsis button at their right.
class EllipsisDelegate : public QStyledItemDelegate
{
public:
    EllipsisDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // For a cell whose right edge is at x 199, the button covers x 182 to 199 over the full cell
    // height.
    static QRect buttonRect(const QRect &cell) { return {cell.right() - EllipsisWidth + 1, cell.top(), EllipsisWidth, cell.height()}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const DataGrid::Column *c = m_grid->columnFor(index.column());
        if (!c || !c->button) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        // The cell's own text is narrowed so it is not drawn under the button.
        o.rect.setRight(o.rect.right() - EllipsisWidth);
        QStyledItemDelegate::paint(painter, o, index);
        const QRect b = buttonRect(option.rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->fillRect(b, option.palette.color(QPalette::Button));
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawRect(b.adjusted(0, 0, -1, -1));
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(b, Qt::AlignCenter, u"…"_s);
        painter->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const DataGrid::Column *c = m_grid->columnFor(index.column());
        // Only a left-button release inside the button area emits ellipsisClicked and is consumed;
        // every other event goes to the base delegate.
        if (c && c->button && event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
                emit m_grid->ellipsisClicked(c->field, index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // A column with a pick list is edited in a combo box that offers the list and
    // still takes any typed text (an empty text clears the cell).
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList items = pickListAt(index);
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(items);
        box->setMaxVisibleItems(20);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor); box && !pickListAt(index).isEmpty()) {
            // The combo shows the stored text trimmed, even when it is not one of the list's
            // items.
            box->setEditText(index.data(Qt::EditRole).toString().trimmed());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor); box && !pickListAt(index).isEmpty()) {
            // The typed or picked text is written as is, so a value outside the list is accepted
            // and an empty text clears the cell.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QStringList pickListAt(const QModelIndex &index) const
    {
        DataSet *ds = m_grid->dataSet();
        if (!ds || index.column() >= ds->fieldCount())
            return {};
        return m_grid->pickList(ds->field(index.column()).name);
    }
    DataGrid *m_grid;
};

struct DataGrid::Private
{
    DataSet *ds = nullptr;
    GridModel *model = nullptr;
    QTableView *view = nullptr;
    DataGridHeader *header = nullptr;
    DataGridFooter *footer = nullptr;
    QList<Column> cols;
    // The sort markers in priority order: the first entry sorts first.
    QList<QPair<QString, Qt::SortOrder>> markers;
    std::function<QColor(int)> rowColor;
    bool footerOn = false;
    bool readOnly = true;
    // Set while either sync method is moving a row, so the move it causes on the other side is not
    // echoed back.
    bool syncing = false;
    // Set by any data or column change; the next footerText call recomputes the sums.
    bool sumsDirty = true;
    QHash<QString, QString> sums; // lower-case field → formatted sum
    QSet<QString> usesFields;     // lower-case
    std::function<bool(int)> isUses;
    QSet<QString> readOnlyFields;             // lower-case
    QHash<QString, QStringList> pickLists;    // lower-case field → items
    // The connections made to the current data set and model, kept so that switching data sets can
    // cut them.
    QList<QMetaObject::Connection> dsConnections;
};

DataGrid::DataGrid(QWidget *parent) : QWidget(parent), d(new Private)
{
    d->view = new QTableView(this);
    d->header = new DataGridHeader(this);
    d->view->setHorizontalHeader(d->header);
    d->header->setSectionsClickable(true);
    d->header->setSectionsMovable(true);
    d->header->setHighlightSections(false);
    d->header->setDefaultAlignment(Qt::AlignCenter);
    d->header->setSectionResizeMode(QHeaderView::Interactive);
    d->header->setStretchLastSection(false);
    d->header->setMinimumHeight(d->view->fontMetrics().height() + 8);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Starts in the read-only setup (single row selection, no edit triggers), matching readOnly
    // being true.
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->view->setWordWrap(false);
    d->view->setAlternatingRowColors(false);
    // Uniform row heights keep 100 000 rows cheap to lay out and scroll.
    QHeaderView *vh = d->view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    // A row is the font height plus 6 pixels, and the footer below is 2 pixels taller than a row.
    vh->setDefaultSectionSize(d->view->fontMetrics().height() + 6);
    vh->setVisible(false);
    d->view->setItemDelegate(new EllipsisDelegate(this));

    d->footer = new DataGridFooter(this);
    d->footer->setFixedHeight(vh->defaultSectionSize() + 2);
    d->footer->setVisible(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(d->view);
    lay->addWidget(d->footer);

    // The inner view's object name follows the grid's, with _view appended.
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString &name) { d->view->setObjectName(name + u"_view"_s); });
    // A title click marks that field for sorting; with Ctrl held, the field is added to the
    // existing sort instead.
    connect(d->header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!d->ds || logical >= d->ds->fieldCount())
            return;
        clickTitle(d->ds->field(logical).name, QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    // The footer repaints on any resize, move or horizontal scroll, so its sums stay under their
    // columns.
    auto repaintFooter = [this] { d->footer->update(); };
    connect(d->header, &QHeaderView::sectionResized, this, repaintFooter);
    connect(d->header, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(d->view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(d->view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            emit rowDoubleClicked(i.row());
    });
}

DataGrid::~DataGrid()
{
    delete d;
}

void DataGrid::setDataSet(DataSet *ds)
{
    // Setting the same data set again keeps the model and the column state.
    if (ds == d->ds)
        return;
    for (const auto &c : std::as_const(d->dsConnections))
        disconnect(c);
    d->dsConnections.clear();
    GridModel *old = d->model;
    d->ds = ds;
    // The view is switched to the new model before the old one is deleted, so the view never holds
    // a deleted model.
    d->model = ds ? new GridModel(ds, this) : nullptr;
    d->view->setModel(d->model);
    delete old;
    d->sumsDirty = true;
    if (!ds)
        return;
    // Rows take the colour from rowColor; an invalid colour, or no function set, keeps the default
    // text colour.
    d->model->setRowForeground([this](int row) -> QVariant {
        if (!d->rowColor)
            return {};
        const QColor c = d->rowColor(row);
        return c.isValid() ? QVariant(c) : QVariant();
    });
    // A reset (open, sort, refresh) forgets the header's state: keep the
    // operator's order and widths across it.
    d->dsConnections << connect(d->model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A model with no columns yet, such as an unopened data set, leaves the stored columns as
        // they are instead of replacing them with an empty list.
        if (d->model->columnCount() > 0)
            d->cols = columns();
    });
    d->dsConnections << connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        syncFromDataSet();
    });
    auto dirty = [this] {
        d->sumsDirty = true;
        d->footer->update();
    };
    d->dsConnections << connect(ds, &DataSet::layoutChanged, this, dirty);
    d->dsConnections << connect(ds, &DataSet::rowInserted, this, dirty);
    d->dsConnections << connect(ds, &DataSet::rowRemoved, this, dirty);
    d->dsConnections << connect(ds, &DataSet::rowChanged, this, dirty);
    d->dsConnections << connect(ds, &DataSet::afterPost, this, dirty);
    // A cursor move in the data set moves the grid's current row with it.
    d->dsConnections << connect(ds, &DataSet::afterScroll, this, [this] { syncFromDataSet(); });
    // When the data set is destroyed the grid drops it and its model, so later calls see no data
    // set rather than a dangling one.
    d->dsConnections << connect(ds, &QObject::destroyed, this, [this] {
        d->ds = nullptr;
        d->view->setModel(nullptr);
        d->model = nullptr;
    });
    // A current-row change in the view moves the data set and then reports the row, or -1 when
    // there is none.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                syncToDataSet();
                emit currentRowChanged(cur.isValid() ? cur.row() : -1);
            });
    applyColumns();
    syncFromDataSet();
}

DataSet *DataGrid::dataSet() const { return d->ds; }
QTableView *DataGrid::view() const { return d->view; }
DataSetModel *DataGrid::model() const { return d->model; }

void DataGrid::setColumns(const QList<Column> &cols)
{
    d->cols = cols;
    d->sumsDirty = true;
    // The footer is shown exactly when at least one column sums.
    d->footerOn = std::any_of(cols.cbegin(), cols.cend(), [](const Column &c) { return c.sum; });
    applyColumns();
}

void DataGrid::clearColumns() { setColumns({}); }

int DataGrid::sectionOf(const QString &field) const
{
    // The logical section equals the field's index, since the model's columns are the data set's
    // fields.
    return d->ds ? d->ds->fieldIndex(field) : -1;
}

const DataGrid::Column *DataGrid::columnFor(int logical) const
{
    if (!d->ds || logical < 0 || logical >= d->ds->fieldCount())
        return nullptr;
    const QString name = d->ds->field(logical).name;
    // The first column whose field matches the name case-insensitively; a later duplicate is never
    // returned.
    for (const Column &c : d->cols)
        if (c.field.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void DataGrid::applyColumns()
{
    d->footer->setVisible(d->footerOn);
    if (!d->model)
        return;
    QHeaderView *h = d->header;
    const int n = h->count();
    // Every section is hidden first, then each listed column is shown in list order. For columns
    // Name and Price, Name moves to visual position 0 and Price to position 1, and every other
    // field stays hidden.
    for (int i = 0; i < n; ++i)
        h->setSectionHidden(i, true);
    int visual = 0;
    for (const Column &c : std::as_const(d->cols)) {
        const int logical = sectionOf(c.field);
        // A field that is missing from the data set, or listed a second time, is skipped.
        if (logical < 0 || logical >= n || !h->isSectionHidden(logical))
            continue;
        h->setSectionHidden(logical, false);
        h->resizeSection(logical, c.width);
        h->moveSection(h->visualIndex(logical), visual++);
        d->model->setHeaderCaption(c.field, c.caption);
    }
    d->footer->update();
}

QList<DataGrid::Column> DataGrid::columns() const
{
    if (!d->model || d->header->count() == 0)
        return d->cols;
    QList<Column> out;
    QHeaderView *h = d->header;
    // Walks the header in visual order, so the result carries the operator's order and current
    // widths; visible sections with no listed column are left out.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical))
            continue;
        if (const Column *c = columnFor(logical)) {
            Column col = *c;
            col.width = h->sectionSize(logical);
            out << col;
        }
    }
    return out;
}

int DataGrid::columnCount() const { return int(columns().size()); }

void DataGrid::setFooterVisible(bool on)
{
    d->footerOn = on;
    d->footer->setVisible(on);
}

bool DataGrid::footerVisible() const { return d->footerOn; }

int DataGrid::columnDecimals(const QString &field) const
{
    for (const Column &c : d->cols)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) {
            // The session turns the column's dotsize into a count of decimals; a count outside 0
            // to 10 gives -1, which means no fixed format.
            const int n = Session::instance().decimalsFor(c.dotsize);
            return n >= 0 && n <= 10 ? n : -1;
        }
    return -1;
}

void DataGrid::refreshFooter()
{
    d->sums.clear();
    // Cleared first, so a closed data set or a column missing from it shows no sum at all.
    d->sumsDirty = false;
    if (!d->ds || !d->ds->isOpen())
        return;
    for (const Column &c : std::as_const(d->cols)) {
        if (!c.sum)
            continue;
        const int col = d->ds->fieldIndex(c.field);
        if (col < 0)
            continue;
        const int decimals = columnDecimals(c.field);
        const int rows = d->ds->rowCount();
        // Uses are counted apart from the money beside them, never added to it.
        const bool splitsUses = d->isUses && d->usesFields.contains(c.field.toLower());
        Money uses;
        bool anyUses = false;
        auto isUses = [&](int r) {
            if (!splitsUses || !d->isUses(r))
                return false;
            anyUses = true;
            uses += Money::fromVariant(d->ds->value(r, col));
            return true;
        };
        QString text;
        // Money and integer columns add up exactly as Money. Up to 4 decimals they are formatted
        // as Money, beyond that through a double, and with no decimals set in plain form.
        if (d->ds->field(col).kind == DataSet::FieldKind::Money || d->ds->field(col).kind == DataSet::FieldKind::Integer) {
            // Exact: money in ten-thousandths, counts as whole numbers.
            Money total;
            for (int r = 0; r < rows; ++r)
                if (!isUses(r))
                    total += Money::fromVariant(d->ds->value(r, col));
            text = decimals < 0 ? total.toPlainString()
                   : decimals <= 4 ? total.toString(decimals)
                                   : fmt::fixed(total.toDouble(), decimals);
        } else {
            double total = 0;
            // Other columns add up as doubles, skipping nulls.
            for (int r = 0; r < rows; ++r) {
                const QVariant v = d->ds->value(r, col);
                if (!v.isNull() && !isUses(r))
                    total += v.toDouble();
            }
            text = decimals < 0 ? fmt::general(total) : fmt::fixed(total, decimals);
        }
        // With values 10, 20 and 5 where 20 is a uses row, the footer reads 15 / 20次.
        if (anyUses)
            text += u" / "_s + uses.toPlainString() + u"次"_s;
        d->sums.insert(c.field.toLower(), text);
    }
}

QString DataGrid::footerText(const QString &field) const
{
    // The const_cast lets the lazy recompute happen from this const getter, which a paint calls.
    if (d->sumsDirty)
        const_cast<DataGrid *>(this)->refreshFooter();
    return d->sums.value(field.toLower());
}

QList<QPair<QString, Qt::SortOrder>> DataGrid::sortMarkers() const { return d->markers; }

void DataGrid::setSortMarkers(const QList<QPair<QString, Qt::SortOrder>> &m)
{
    d->markers = m;
    d->header->viewport()->update();
}

void DataGrid::clickTitle(const QString &field, bool addToSort)
{
    int at = -1;
    // The last marker that matches is the one found.
    for (int i = 0; i < d->markers.size(); ++i)
        if (d->markers[i].first.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
    auto reversed = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    // With markers (A, ascending): a Ctrl-click on B appends (B, ascending), and a Ctrl-click on A
    // flips A alone. A plain click on B leaves only (B, ascending), and a plain click on A leaves
    // (A, descending). The grid itself never sorts: whoever handles sortMarkingChanged reorders
    // the data.
    if (addToSort) {
        if (at >= 0)
            d->markers[at].second = reversed(d->markers[at].second);
        else
            d->markers.append({field, Qt::AscendingOrder});
    } else {
        const Qt::SortOrder o = at >= 0 ? reversed(d->markers[at].second) : Qt::AscendingOrder;
        d->markers = {{field, o}};
    }
    d->header->viewport()->update();
    emit sortMarkingChanged();
}

void DataGrid::setMultiSelect(bool on)
{
    d->view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *sm = d->view->selectionModel())
        for (const QModelIndex &i : sm->selectedRows())
            rows << i.row();
    // Sorted ascending whatever order the rows were selected in. With no selection, the data set's
    // current row is returned, if it has one.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && d->ds && d->ds->currentRow() >= 0)
        rows << d->ds->currentRow();
    return rows;
}

void DataGrid::setRowColor(std::function<QColor(int)> fn)
{
    d->rowColor = std::move(fn);
    d->view->viewport()->update();
}

QString DataGrid::format(const Column &c, const QVariant &v) const
{
    // A null value gives an empty text, and so does a non-numeric value or a column with no
    // decimals; an empty result makes displayText fall back to its other rules.
    if (v.isNull())
        return {};
    const int decimals = columnDecimals(c.field);
    if (decimals >= 0) {
        bool ok = false;
        const double x = v.toDouble(&ok);
        if (ok)
            return v.typeId() != QMetaType::Double && decimals <= 4 ? Money::fromVariant(v).toString(decimals)
                                                                    : fmt::fixed(x, decimals);
    }
    return {};
}

void DataGrid::setUsesRows(const QStringList &fields, std::function<bool(int row)> isUses)
{
    d->usesFields.clear();
    for (const QString &f : fields)
        d->usesFields.insert(f.toLower());
    // The test receives a data set row. The footer and the cells are repainted at once, and the
    // sums are recomputed on their next paint.
    d->isUses = std::move(isUses);
    d->sumsDirty = true;
    d->footer->update();
    d->view->viewport()->update();
}

bool DataGrid::isUsesCell(int row, const QString &field) const
{
    return d->isUses && d->usesFields.contains(field.toLower()) && d->isUses(row);
}

QString DataGrid::displayText(int row, const QString &field) const
{
    if (!d->ds)
        return {};
    const int col = d->ds->fieldIndex(field);
    if (col < 0 || row < 0 || row >= d->ds->rowCount())
        return {};
    const QVariant v = d->ds->value(row, col);
    // The order of rules: null is empty, then uses cells, then columns with dotsize 1 to 3, then
    // dates, then the model's own text.
    if (v.isNull())
        return {};
    if (isUsesCell(row, field))
        return Money::fromVariant(v).toPlainString() + u"次"_s;
    for (const Column &c : d->cols)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0 && c.dotsize >= 1 && c.dotsize <= 3) {
            const QString s = format(c, v);
            if (!s.isEmpty())
                return s;
        }
    switch (d->ds->field(col).kind) {
    case DataSet::FieldKind::Date:
    case DataSet::FieldKind::DateTime: {
        const QDateTime dt = fmt::toDateTime(v);
        // A date that is not set shows as empty. Date fields, and date-times at midnight, show the
        // date alone.
        if (!fmt::isDateSet(dt.date()))
            return {};
        if (d->ds->field(col).kind == DataSet::FieldKind::Date || dt.time() == QTime(0, 0))
            return dt.date().toString(u"yyyy-MM-dd"_s);
        return dt.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    default:
        return d->model ? d->model->displayText(row, col) : v.toString();
    }
}

void DataGrid::setReadOnly(bool on)
{
    d->readOnly = on;
    d->view->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Editable grids select single cells so one cell can be edited, while read-only grids select
    // whole rows.
    d->view->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

bool DataGrid::isReadOnly() const { return d->readOnly; }

void DataGrid::setColumnReadOnly(const QString &field, bool on)
{
    if (on)
        d->readOnlyFields.insert(field.toLower());
    else
        d->readOnlyFields.remove(field.toLower());
}

bool DataGrid::isColumnReadOnly(const QString &field) const { return d->readOnlyFields.contains(field.toLower()); }

void DataGrid::setPickList(const QString &field, const QStringList &items)
{
    if (items.isEmpty())
        d->pickLists.remove(field.toLower());
    else
        d->pickLists.insert(field.toLower(), items);
}

QStringList DataGrid::pickList(const QString &field) const { return d->pickLists.value(field.toLower()); }

void DataGrid::syncFromDataSet()
{
    if (!d->ds || !d->model || d->syncing)
        return;
    const int row = d->ds->currentRow();
    QItemSelectionModel *sm = d->view->selectionModel();
    if (!sm || row < 0 || row >= d->model->rowCount())
        return;
    // Already on the data set's row: nothing moves, and the column the operator is in is kept.
    if (sm->currentIndex().row() == row)
        return;
    d->syncing = true;
    int col = sm->currentIndex().isValid() ? sm->currentIndex().column() : -1;
    // Keeps the current column when it is visible, otherwise takes the first visual section.
    if (col < 0 || d->header->isSectionHidden(col))
        col = d->header->logicalIndex(0);
    // Walks the visual positions until a visible section is found. If every section is hidden, the
    // last one tried is used, and never an index below 0.
    for (int v = 0; v < d->header->count() && d->header->isSectionHidden(col); ++v)
        col = d->header->logicalIndex(v);
    const QModelIndex idx = d->model->index(row, std::max(0, col));
    sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    d->view->scrollTo(idx);
    d->syncing = false;
}

void DataGrid::syncToDataSet()
{
    if (!d->ds || d->syncing)
        return;
    const QModelIndex cur = d->view->selectionModel()->currentIndex();
    if (!cur.isValid() || cur.row() == d->ds->currentRow())
        return;
    d->syncing = true;
    // Leaving an edited row saves it, as in every data-aware grid.
    if (d->ds->isEditing() && !d->ds->post())
        Prompt::databaseError(this, d->ds->lastError());
    d->ds->moveTo(cur.row());
    d->syncing = false;
}
