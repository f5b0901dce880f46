#include "app/RecordList.h"

#include "store/DataPaths.h"

#include <QResizeEvent>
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
    // Three columns across the visible width, scrolled sideways as the list grows.
    setGridSize(QSize(qMax(40, (event->size().width() - 4) / 3), fontMetrics().height() + 3));
    QListView::resizeEvent(event);
}

void RecordList::SetNames(QStringList names)
{
    SortNames(names);
    programmatic_ = true;
    model_->setStringList(names);
    clearSelection();
    setCurrentIndex(QModelIndex());
    programmatic_ = false;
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
    const QStringList names = model_->stringList();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            programmatic_ = true;
            const QModelIndex index = model_->index(int(i));
            setCurrentIndex(index);
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
            programmatic_ = false;
            return true;
        }
    }
    return false;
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
