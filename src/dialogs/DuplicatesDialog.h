#pragma once

#include "book/DataPaths.h"
#include "interchange/RecordMerge.h"
#include "platform/Platform.h"
#include "search/Duplicates.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

// "Find Duplicates...": the records of the chosen groups that are probably one person, each
// candidate with why (the values that agree), how strong, and what clashes; Merge opens the
// merge of the one selected.
class DuplicatesDialog : public QDialog
{
    Q_OBJECT
  public:
    // `merge` carries a merge out (the book's, so that the window follows).
    using MergeFn = std::function<void(const std::vector<RecordMerge::Source>&,
                                       const QString& group, const QString& record,
                                       const ContactRecord& merged, const QByteArray& photo)>;
    DuplicatesDialog(const DataPaths& paths, const Platform& platform, QStringList groups,
                     QStringList allGroups, MergeFn merge, QWidget* parent = nullptr);

    const std::vector<Duplicates::Candidate>& Candidates() const { return candidates_; }
    // How many merges were made.
    int Merges() const { return merges_; }
    void FindAgain();
    void MergeClick();

  private:
    DataPaths paths_;
    Platform platform_;
    QStringList groups_, allGroups_;
    MergeFn merge_;
    std::vector<Duplicates::Candidate> candidates_;
    QTreeWidget* list_;
    QLabel* summary_;
    QPushButton* merge_button_;
    int merges_ = 0;
};

// The merge of one candidate: each field the records give different values shows them to
// choose from (the fullest first); the group and the record name to merge into; the values
// kept besides. Accepted, Result() is what to write.
class MergeDialog : public QDialog
{
    Q_OBJECT
  public:
    MergeDialog(std::vector<RecordMerge::Source> sources, const QStringList& groups,
                QWidget* parent = nullptr);

    const std::vector<RecordMerge::Source>& Sources() const { return sources_; }
    QString Group() const;
    QString RecordName() const;
    ContactRecord Merged() const;
    // The photo of the first record that has one.
    QByteArray Photo() const;
    // The combo box of a field's choices, when its records differ (tests choose with it).
    QComboBox* ChoiceOf(Field field) const { return choice_[size_t(field)]; }

  private:
    void ShowKept();

    std::vector<RecordMerge::Source> sources_;
    std::array<int, kFieldCount> fixed_{};         // the one value, when they agree
    std::array<QComboBox*, kFieldCount> choice_{}; // where they differ
    QComboBox* group_;
    QComboBox* record_;
    QListWidget* kept_;
};
