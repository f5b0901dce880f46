#pragma once

#include "rules/RecordTable.h"

#include <QAbstractTableModel>

// The grid's rows: what the list writers and the export read. A copy is the rows as they are
// now, for a reader on another thread (a list saved beside the window): the parses the rows
// stand on are shared, not copied, and none of them ever changes.
class GridRows : public GridView
{
  public:
    GridRows() = default;
    GridRows(RecordTable table, int shown, int selected)
        : table_(std::move(table)), shown_(shown), selected_(selected)
    {
    }
    int RowCount() const override { return shown_; }
    QString CellText(int column, int row) const override
    {
        return row < shown_ ? table_.Cell(column, row) : QString();
    }
    int SelectedRow() const override { return selected_; }
    void RowTexts(int row, std::array<QString, kViewerColumnCount>& cells) const override
    {
        table_.Cells(row, cells);
    }
    void RowUtf8(int row, Utf8Row& out) const override { table_.CellsUtf8(row, out); }

  protected:
    RecordTable table_;
    int shown_ = 0; // the rows the view has been told of
    int selected_ = -1;
};

// The rows Show lists for one group in group mode, without a view: what the CSV export writes
// of each ticked group, read beside the window.
GridRows GroupRows(const DataPaths& paths, const QString& group);

// The grid's rows as a table model: cells are decoded when the view asks for them; the page
// tells it the selection.
class ViewerModel : public QAbstractTableModel, public GridRows
{
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetSelectedRow(int row) { selected_ = row; }
    GridRows Rows() const { return static_cast<const GridRows&>(*this); }

    // Removes every row (and so the selection).
    void Clear();
    // Lists the request's records in listing order; progress runs after each batch of rows
    // the view has taken, so that it can repaint.
    void Show(const DataPaths& paths, const ShowRequest& request,
              const std::function<void()>& progress = {});
    // The rows of a listing made elsewhere (beside the window), in place of those shown.
    void Take(RecordTable table);
    // Sorts the rows present by the column's text in character-code order; the selected
    // record stays selected.
    void SortBy(int column, bool ascending);
};
