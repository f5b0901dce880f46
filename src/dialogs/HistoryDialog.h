#pragma once

#include "book/DataPaths.h"
#include "book/History.h"
#include "platform/Platform.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// The history of a group: its changes newest first, a preview of a record as it was before one
// of them, and restoring the group or that record to that moment. Groups that were removed are
// listed too, so that they can be brought back.
class HistoryDialog : public QDialog
{
    Q_OBJECT
  public:
    HistoryDialog(const DataPaths& paths, const Platform& platform, const QString& group,
                  QWidget* parent = nullptr);

    // The group shown last, under the name it has now, and whether anything was restored.
    const QString& Group() const { return group_; }
    bool Changed() const { return changed_; }
    // What the last restore did, as the status bar says it.
    const QString& Done() const { return done_; }

    // Handlers.
    void GroupChosen();
    void ChangeChosen();
    void RecordChosen();
    void RestoreGroupClick();
    void RestoreRecordClick();

  private:
    void ReadGroups();
    void ReadChanges();
    const History::Entry* Chosen() const;
    void Run(void (HistoryDialog::*handler)());
    void Took(const History::Outcome& outcome);

    DataPaths paths_;
    Platform platform_;
    QString group_;
    bool changed_ = false;
    QString done_;
    std::vector<History::Entry> entries_;
    QComboBox* cmbGroup_;
    QTreeWidget* lstChanges_;
    QComboBox* cmbRecord_;
    QPlainTextEdit* txtPreview_;
    QLabel* imgPreview_;
    QLabel* lblStatus_;
    QPushButton* btnRestoreGroup_;
    QPushButton* btnRestoreRecord_;
};
