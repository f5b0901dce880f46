#include "app/RecordList.h"

#include "book/DataPaths.h"
#include "core/Collation.h"

#include <algorithm>
#include <numeric>

#include <QResizeEvent>
#include <QScrollBar>
#include <QStringListModel>

namespace
{
// Names cut short by the three columns show whole in their tooltip.
class NameModel : public QStringListModel
{
  public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        return QStringListModel::data(index, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};
} // namespace

RecordList::RecordList(QWidget* parent) : QListView(parent), model_(new NameModel(this))
{
    setModel(model_);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setFlow(TopToBottom);
    setWrapping(true);
    setResizeMode(Adjust);
    setUniformItemSizes(true);
    setLayoutMode(Batched);
    setBatchSize(2000);
    // A click loads the record even when it is already selected.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && selectionModel()->isSelected(index))
            emit userSelected();
    });
}

void RecordList::mousePressEvent(QMouseEvent* event)
{
    mousePressing_ = true;
    QListView::mousePressEvent(event);
    mousePressing_ = false;
}

void RecordList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    UpdateColumnWidth();
}

void RecordList::UpdateColumnWidth()
{
    // Columns of a third of the width, widened to the longest name (up to the whole width), so
    // that names show whole; only names longer than the list itself are cut (tooltip).
    const int available = qMax(40, viewport()->width() - 4);
    const int width = qBound(available / 3, longestName_ + 12, available);
    setGridSize(QSize(width, fontMetrics().height() + 3));
}

int RecordList::LongestNameWidth(const QStringList& names) const
{
    // Measuring 100,000 names costs more than the rest of a listing: the longest by their
    // number of characters are measured, and the widest of them taken.
    constexpr qsizetype kMeasured = 64;
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    const qsizetype count = qMin(kMeasured, order.size());
    std::partial_sort(order.begin(), order.begin() + count, order.end(),
                      [&](qsizetype a, qsizetype b) { return names[a].size() > names[b].size(); });
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (qsizetype i = 0; i < count; ++i)
        widest = qMax(widest, metrics.horizontalAdvance(names[order[i]]));
    return widest;
}

void RecordList::SetNames(const QStringList& names)
{
    programmatic_ = true;
    longestName_ = LongestNameWidth(names);
    model_->setStringList(names);
    UpdateColumnWidth();
    clearSelection();
    setCurrentIndex(QModelIndex());
    // A new list starts at its first column.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    programmatic_ = false;
}

void RecordList::InsertAt(int row, const QString& name)
{
    programmatic_ = true;
    model_->insertRows(row, 1);
    model_->setData(model_->index(row), name);
    programmatic_ = false;
    const int width = fontMetrics().horizontalAdvance(name);
    if (width > longestName_) {
        longestName_ = width;
        UpdateColumnWidth();
    }
}

void RecordList::RemoveAt(int row)
{
    const bool widest =
        fontMetrics().horizontalAdvance(model_->index(row).data().toString()) >= longestName_;
    // Nothing stays selected, as after reading the list again.
    programmatic_ = true;
    clearSelection();
    setCurrentIndex(QModelIndex());
    model_->removeRows(row, 1);
    programmatic_ = false;
    if (widest) {
        longestName_ = LongestNameWidth(model_->stringList());
        UpdateColumnWidth();
    }
}

QStringList RecordList::Names() const
{
    return model_->stringList();
}

int RecordList::Count() const
{
    return model_->rowCount();
}

QString RecordList::SelectedName() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

bool RecordList::HasSelection() const
{
    return selectionModel()->hasSelection();
}

bool RecordList::SelectName(const QString& name)
{
    bool found = false;
    const int row = SortedPosition(model_->stringList(), name, found);
    if (!found)
        return false;
    programmatic_ = true;
    const QModelIndex index = model_->index(row);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    programmatic_ = false;
    return true;
}

void RecordList::ClearSelection()
{
    programmatic_ = true;
    clearSelection();
    setCurrentIndex(QModelIndex());
    programmatic_ = false;
}

void RecordList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (!programmatic_ && !mousePressing_ && !selected.isEmpty())
        emit userSelected();
}
