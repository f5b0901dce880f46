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

    void SetNames(QStringList names); // sorts; nothing selected afterwards
    // Names already in SortNames order (a sorted listing of the group).
    void SetSortedNames(const QStringList& names);
    // One change in place, the list staying sorted and its view where it was: the name goes in
    // unless a name equal to it without regard to case is there; RemoveName takes that name out.
    void InsertName(const QString& name);
    void RemoveName(const QString& name);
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
    // Where the name stands, or would stand, in the sorted list; found: it is there.
    int RowOf(const QString& name, bool& found) const;
    void UpdateColumnWidth();
    int LongestNameWidth(const QStringList& names) const;

    QStringListModel* model_;
    int longestName_ = 0;
    bool programmatic_ = false;
    bool mousePressing_ = false;
};
