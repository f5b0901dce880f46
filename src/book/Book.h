#pragma once

#include "book/DataPaths.h"
#include "book/History.h"
#include "book/Records.h"

#include <QObject>
#include <QStringList>
#include <QStringListModel>

// One data folder as the pages see it: it runs the start-up recovery, owns the list of groups
// and which one is shown, performs the group and record operations, and says what changed.
// The pages observe it instead of reading the folder again after each call of their own, so
// every entry point (the window, a second window, a test) gets the same folder in the same
// order.
class Book : public QObject
{
    Q_OBJECT
  public:
    // A change of one group's records: where it came from, for a list that showed the parse the
    // change was built on to take it in place; none when the group must be read again.
    struct RecordsChange {
        QString group;
        quint64 generation = 0;
        const Records::GroupChange* change = nullptr;
        QString removed, added; // the record names the change took out and put in
    };

    explicit Book(const QString& appDir, QObject* parent = nullptr);

    const DataPaths& Paths() const { return paths_; }

    // Start-up: the leftovers of cut writes go, an unfinished rename is finished, the histories
    // are repaired, the data of earlier versions moved; then the groups are listed and the first
    // one shown.
    void Open();

    // --- groups
    QStringListModel* GroupModel() { return &groups_; }
    QStringList GroupNames() const { return groups_.stringList(); }
    // The groups as MyID/ holds them now; none shown until one is chosen.
    void ReadGroups();
    QString CurrentGroup() const { return current_ >= 0 ? GroupNames()[current_] : QString(); }
    bool HasCurrentGroup() const { return current_ >= 0; }
    int CurrentIndex() const { return current_; }
    // The current group's file; empty with no usable group.
    QString CurrentGroupFile() const;
    // The group of that name: the one spelt so, else the first without regard to case (a
    // folder copied from a case-sensitive disk may hold twins); -1 when not listed.
    int IndexOf(const QString& group) const;
    // Shows the group listed under the name; none when there is none.
    bool SelectGroup(const QString& name);
    // Shows the group at that place in the list; none for -1.
    void SelectIndex(int index);
    void SelectFirstGroup();

    // "+": creates the group's file (left as it is when it exists), lists the groups again and
    // shows it.
    void AddGroup(const QString& name);
    // "-": removes the current group's file, lists the groups again and shows the first.
    void RemoveCurrentGroup();
    // "*": renames the current group; a rename that could not be done keeps it shown.
    void RenameCurrentGroup(const QString& to);

    // --- records
    // Saves into the current group; with none, into the default group, made and shown first.
    Records::GroupChange Save(Records::SaveRequest request);
    Records::GroupChange Remove(const QString& record);
    void CopyToGroups(const QStringList& groups, const QString& recordName,
                      const ContactRecord& record, const QByteArray& photo);
    void WritePhoto(const QString& record, const QByteArray& bytes);
    void RemovePhoto(const QString& record);
    // Takes back the current group's last change.
    History::Outcome Undo();
    // After a change made elsewhere (an import, a sync, a restore): the groups listed again and
    // the group shown, else the first.
    void Reload(const QString& group);

  signals:
    // The list of groups was read again.
    void groupsChanged();
    // Another group is shown (empty: none).
    void currentGroupChanged(const QString& group);
    // A group's records changed, or the group shown must be read again.
    void recordsChanged(const Book::RecordsChange& change);
    // The user changed records of the group here (a save, a removal, a copy, an Undo), as
    // opposed to reading what changed elsewhere.
    void edited(const QString& group);

  private:
    void Announce(const QString& group, const Records::GroupChange* change = nullptr,
                  const QString& removed = {}, const QString& added = {});

    DataPaths paths_;
    QStringListModel groups_;
    int current_ = -1;
    quint64 generation_ = 0;
};
