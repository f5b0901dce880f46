#pragma once

#include "book/Book.h"
#include "book/DataPaths.h"
#include "book/Listing.h"
#include "book/ListingReader.h"
#include "book/Records.h"
#include "platform/Platform.h"

#include <QWidget>

namespace Sync
{
class AutoSync;
}

class QComboBox;
class QFileSystemWatcher;
class QTimer;
class FilterBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class RecordEditor;
class RecordList;

// The ID Manager page: the group row, the record name and its buttons, the record list and the
// record editor. It wires the store to the editor; every handler runs guarded.
class IdManagerPage : public QWidget
{
    Q_OBJECT
  public:
    // The photo picker's file types.
    static const QString kPhotoFilter;

    IdManagerPage(Book& book, const Platform& platform, QWidget* parent = nullptr);

    // Operations the main window and other pages call.
    void CheckMyID();
    void ReadCategory();
    void ReadMyID();
    // The first group read ahead at start, which the first ReadMyID takes if it is its group.
    void ListAhead(std::unique_ptr<ListingAhead> ahead) { ahead_ = std::move(ahead); }
    void ReadData(const QString& recordName);
    // The record into the editor, or only the zodiac of the blank one when it has no name.
    void LoadRecord(const ContactRecord& record);
    void AllClear();
    QString CurrentGroup() const;
    bool SelectGroup(const QString& name); // without regard to case; false when not listed
    void SelectFirstGroup();
    QStringList GroupNames() const;
    // Runs the filter when "Auto Filter" is ticked.
    void AutoFilter();
    // Selects the group (cmbCategoryChange) and the record (IDListClick), as the user does;
    // false when either is not listed, which leaves what those handlers do with no selection.
    bool ShowRecord(const QString& group, const QString& record);
    // vCard files into the group shown, in order (an import's dialog, or files dropped).
    void ImportVCardFiles(const QStringList& files);
    // Whether the editor may be left for another record, group or the end of the program: yes
    // when nothing in it changed since it was loaded or saved, or when the user saves or
    // discards the change; no when they cancel.
    bool MayLeaveEditor();

    // Handlers.
    void cmbCategoryChange();
    void ctAddClick();
    void ctRemoveClick();
    void ctRenameClick();
    void AddData();
    void ReplaceClick();
    void RemoveClick();
    void IDListClick();
    void CPhotoClick();
    void RPhotoClick();
    void SFClick();
    void Button2Click(); // "Search this Person"
    void PreviewClick();
    void Button4Click();   // "Add to ..."
    void btnExportClick(); // the birthday export
    // The "Import/Export" menu: groups to a vCard file, a vCard file into this group,
    // birthdays of groups to an iCalendar file.
    void ExportGroupsVCard();
    void ImportVCard();
    void ExportBirthdaysCalendar();
    // Links the group to a CardDAV address book and syncs it.
    void SyncClick();
    // "Find Duplicates...": records of the chosen groups that are one person, and their merge.
    void FindDuplicatesClick();
    // The birthdays of the next days in every group, each opening its record; the reminders'
    // settings with them.
    void UpcomingBirthdaysClick();
    // Where the Sync window finds the last report of a sync the program ran by itself.
    void SetAutoSync(Sync::AutoSync* autoSync) { autoSync_ = autoSync; }
    // Takes back the current group's last change (then the one before); Ctrl+Z outside text.
    void UndoClick();
    // The group's history: restore the group or a record to an earlier moment.
    void HistoryClick();
    const QStringList& TargetGroups() const { return targetGroups_; }
    // Key handler of RN: Enter saves, Escape empties it; true when the key was taken.
    bool AddKeyPress(int key);

    QComboBox* GroupList() const { return cmbCategory_; }
    RecordList* IDList() const { return idList_; }
    RecordEditor* Editor() const { return editor_; }
    QLineEdit* RN() const { return rn_; }
    FilterBox* Filter() const { return filterBox_; }

  signals:
    // Another window or program changed the group's records on disk.
    void changedElsewhere(const QString& group);
    // After every reload of the record list by a group or record operation.
    void autoFilterRequested();
    // After every reading of the group list (start, a group added, removed or renamed).
    void groupsChanged();
    // A short word on what was just done, for the status bar.
    void done(const QString& what);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildGroupRow();
    void BuildRecordColumn();
    void BuildUnderEditor();
    QWidget* BuildExchangeMenu();
    void AnchorControls(QWidget* exchange);
    void ConnectControls();
    // What the page shows follows the book: its groups, the group shown, that group's records.
    void ObserveBook();
    void TakeRecords(const Book::RecordsChange& change);
    void Run(void (IdManagerPage::*handler)());
    QString GroupFile() const { return book_.CurrentGroupFile(); }
    // Shows a save or removal in the list: in place when the list showed the file it was built
    // on, else by reading the group again.
    void TakeChange(const Records::GroupChange& change, const QString& removed,
                    const QString& added);
    void SaveRecord(const QString& replacing);
    // Shows the group as the history left it, with the record named (when it is there) loaded.
    void ShowAfterHistory(const QString& group, const QString& record);
    // After the book read the group again: the filter, and the record named loaded again.
    void AfterReload(const QString& record);
    // A record in the editor belongs to the group shown: another group shown blanks it.
    void KeepEditorInGroup();
    void BlankEditor();
    // What the editor holds now is what it was loaded with or saved as (record: its name).
    void KeepBaseline(const QString& record);
    // The user chose a record in the list: the editor's changes first.
    void RecordChosen();
    // The data folder changed: the group list, the record list and the editor's record follow
    // what another window or program wrote.
    void FilesChanged();
    // The group shown read again, and what that read found.
    void ReadGroupAgain();
    void GroupRead(ListingReader::Result& read);
    void Watch();

    Book& book_;
    const DataPaths& paths_;
    Platform platform_;
    Sync::AutoSync* autoSync_ = nullptr;
    // The editor as last loaded, saved or blanked, and the record that was (empty: a new one).
    ContactRecord baseline_;
    QString baselineName_;
    ContactRecord onDisk_;  // the editor's record as the group file held it then
    bool shownFull_ = true; // the list shows every record of the group, not the filter's
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    ListingReader* reader_ = nullptr;
    bool leaving_ = false; // a question about the editor is open
    QString photoFolder_;  // where the photo picker opens
    QString editorGroup_;  // the group of the record in the editor
    QComboBox* cmbCategory_;
    QPushButton* ctAdd_;
    QPushButton* ctRemove_;
    QPushButton* ctRename_;
    QLineEdit* rn_;
    QPushButton* add_;
    QPushButton* addTo_;
    QPushButton* remove_;
    QPushButton* replace_;
    RecordList* idList_;
    // The parse of the group file the record list shows whole (0: a filtered list, or none), so
    // that a save or removal built on it updates the list in place.
    GroupListing listing_; // what idList_ shows, and the parse it came from
    // A listing read already (beside the window, or to compare), which the next ReadMyID takes
    // instead of sorting the group again when it is of the parse the group file has then.
    std::optional<GroupListing> prepared_;
    std::unique_ptr<ListingAhead> ahead_;
    QPushButton* btnExport_;
    FilterBox* filterBox_;
    RecordEditor* editor_;
    QPushButton* button2_;
    QPushButton* preview_;
    QStringList targetGroups_; // the last "Add to ..." choice
    QComboBox* cmbON_;
    QComboBox* cmbBy_;
    QToolButton* undo_;
};
