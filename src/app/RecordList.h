#pragma once

#include <QListView>
#include <QStringList>

class QStringListModel;

// The record list IDList: record names sorted without regard to case, in columns of a third of
// its width or as wide as the longest name.
// userSelected() fires only for a change the user made, by mouse or keyboard.
class RecordList : public QListView
{
    Q_OBJECT
  public:
    explicit RecordList(QWidget* parent = nullptr);

    // Names in SortNames order; nothing selected afterwards.
    void SetNames(const QStringList& names);
    // One change in place, the view staying where it was (GroupListing tells the rows).
    void InsertAt(int row, const QString& name);
    void RemoveAt(int row);
    QStringList Names() const;
    int Count() const;
    QString SelectedName() const; // empty when nothing is selected
    bool HasSelection() const;
    // Selects the entry equal to name without regard to case; false when there is none.
    bool SelectName(const QString& name);
    void ClearSelection();

  signals:
    void userSelected();

  protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void UpdateColumnWidth();
    int LongestNameWidth(const QStringList& names) const;

    QStringListModel* model_;
    int longestName_ = 0;
    bool programmatic_ = false;
    bool mousePressing_ = false;
};
