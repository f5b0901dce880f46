/*
 * Presents a RecordTable to a Qt view. shown_ is the number of rows the view has been told of; it
 * lags behind the table while Show fills it, and it changes only between Qt's begin and end calls.
 * SortBy keeps the number of rows and carries the view's persistent indexes and the selection to
 * their new places.
 */
#include "rules/ViewerModel.h"

int ViewerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int ViewerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kViewerColumnCount;
}

QVariant ViewerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return table_.Cell(index.column(), index.row());
}

QVariant ViewerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return HeaderCaption(section);
}

void ViewerModel::Clear()
{
    beginResetModel();
    table_.Clear();
    shown_ = 0;
    selected_ = -1;
    endResetModel();
}

GridRows GroupRows(const DataPaths& paths, const QString& group)
{
    RecordTable table;
    ShowRequest request;
    request.groups << group;
    ListRecords(paths, request, table, [](int) {});
    // Counted in a statement of its own: the order in which the arguments below are evaluated is
    // not fixed, and the table is moved from there.
    const int rows = table.Count();
    return GridRows(std::move(table), rows, -1);
}

void ViewerModel::Show(const DataPaths& paths, const ShowRequest& request,
                       const std::function<void()>& progress)
{
    Clear();
    // The table fills record by record; the view hears of the new rows a batch at a time,
    // and until then the model does not count them.
    ListRecords(paths, request, table_, [&](int) {
        // With 100 rows shown and 150 in the table, the view is told of rows 100 to 149.
        beginInsertRows({}, shown_, table_.Count() - 1);
        shown_ = table_.Count();
        endInsertRows();
        if (progress)
            progress();
    });
}

void ViewerModel::Take(RecordTable table)
{
    beginResetModel();
    table_ = std::move(table);
    shown_ = table_.Count();
    selected_ = -1;
    endResetModel();
}

void ViewerModel::SortBy(int column, bool ascending)
{
    const std::vector<int> order = table_.SortOrder(column, ascending);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order, from old row to new: order {2, 0, 1} gives {1, 2, 0}.
    std::vector<int> newPosition(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newPosition[static_cast<size_t>(order[i])] = static_cast<int>(i);
    // Read only after layoutAboutToBeChanged, since a view may make its persistent indexes in
    // answer to that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(newPosition[static_cast<size_t>(index.row())], index.column());
    table_.Reorder(order);
    changePersistentIndexList(before, after);
    if (selected_ >= 0)
        selected_ = newPosition[static_cast<size_t>(selected_)];
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
