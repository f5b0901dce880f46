#include "app/IdManagerPage.h"

#include "app/RecordList.h"
#include "book/Groups.h"
#include "book/History.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "dialogs/AddToGroups.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SyncDialog.h"
#include "editor/RecordEditor.h"
#include "filter/FilterBox.h"
#include "photo/PhotoDecoder.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "rules/PreviewCard.h"
#include "rules/ProfileLink.h"
#include "sync/AutoSync.h"
#include "widgets/Guard.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>

void IdManagerPage::Run(void (IdManagerPage::*handler)())
{
    RunGuarded(*platform_.dialogs, this, handler);
}

// Watches the record name field for key presses; a key that was taken returns true and does not
// reach the field itself.
bool IdManagerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rn_ && event->type() == QEvent::KeyPress)
        return AddKeyPress(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

bool IdManagerPage::AddKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Goes through Run because the key arrives by the event filter, not by a guarded
        // connection.
        Run(&IdManagerPage::AddData);
        return true;
    }
    if (key == Qt::Key_Escape) {
        rn_->clear();
        return true;
    }
    return false;
}

// --- groups --------------------------------------------------------------------------------

QString IdManagerPage::CurrentGroup() const
{
    return book_.CurrentGroup();
}

QStringList IdManagerPage::GroupNames() const
{
    return book_.GroupNames();
}

void IdManagerPage::SelectFirstGroup()
{
    book_.SelectFirstGroup();
}

void IdManagerPage::AutoFilter()
{
    if (filterBox_->AutoFilterTicked())
        SFClick();
}

bool IdManagerPage::ShowRecord(const QString& group, const QString& record)
{
    bool go = false;
    Guarded(*platform_.dialogs, [&] { go = MayLeaveEditor(); });
    if (!go)
        return true; // the user stays with the change they typed

    // What a missing group or record leaves is what the handlers do with no selection.
    const bool groupFound = SelectGroup(group);
    cmbCategoryChange();
    bool recordFound = idList_->SelectName(record);
    if (!recordFound && groupFound) {
        // Hidden by the filter, not gone: the whole group is shown, as a choice of group shows
        // it, and the record opens.
        ReadMyID();
        recordFound = idList_->SelectName(record);
    }
    if (!recordFound)
        idList_->ClearSelection();
    IDListClick();
    return groupFound && recordFound;
}

bool IdManagerPage::SelectGroup(const QString& name)
{
    return book_.SelectGroup(name);
}

void IdManagerPage::ObserveBook()
{
    // The list shows the book's current group; a choice in the list (by the user or by a
    // program) makes it the book's.
    connect(cmbCategory_, &QComboBox::currentIndexChanged, &book_, &Book::SelectIndex);
    connect(&book_, &Book::currentGroupChanged, this, [this] {
        if (cmbCategory_->currentIndex() != book_.CurrentIndex())
            cmbCategory_->setCurrentIndex(book_.CurrentIndex());
    });
    connect(&book_, &Book::groupsChanged, this, &IdManagerPage::groupsChanged);
    connect(&book_, &Book::recordsChanged, this, &IdManagerPage::TakeRecords);
}

void IdManagerPage::TakeRecords(const Book::RecordsChange& change)
{
    if (change.group != book_.CurrentGroup())
        return;
    KeepEditorInGroup();
    if (change.change)
        TakeChange(*change.change, change.removed, change.added);
    else
        ReadMyID();
}

void IdManagerPage::CheckMyID()
{
    Groups::CheckMyID(paths_);
}

void IdManagerPage::ReadCategory()
{
    book_.ReadGroups();
}

void IdManagerPage::ReadMyID()
{
    const QString file = GroupFile();
    if (ahead_) {
        if (!prepared_)
            prepared_ = ahead_->Take(file);
        ahead_.reset();
    }
    const IniSnapshot snapshot = file.isEmpty() ? IniSnapshot() : IniFile(file).Snapshot();
    if (prepared_ && prepared_->IsOf(snapshot))
        listing_ = std::move(*prepared_);
    else
        listing_.Read(snapshot);
    prepared_.reset();
    idList_->SetNames(listing_.Names());
    shownFull_ = true;
}

void IdManagerPage::TakeChange(const Records::GroupChange& change, const QString& removed,
                               const QString& added)
{
    // The list is read again when it did not show the file the change was built on (filtered,
    // or the file changed on disk in between).
    const std::optional<GroupListing::Edit> edit = listing_.Take(change, removed, added);
    if (!edit) {
        ReadMyID();
        return;
    }
    // The removal comes first, and the insert position counts in the list without that row. With
    // removed 2 and inserted 5, the new name becomes row 5 of the shortened list. A negative
    // position means there is nothing to do on that side.
    if (edit->removed >= 0)
        idList_->RemoveAt(edit->removed);
    if (edit->inserted >= 0)
        idList_->InsertAt(edit->inserted, added);
}

void IdManagerPage::cmbCategoryChange()
{
    KeepEditorInGroup();
    ReadMyID();
    emit autoFilterRequested();
}

void IdManagerPage::BlankEditor()
{
    editor_->AllClear();
    rn_->clear();
    KeepBaseline(QString());
}

void IdManagerPage::ctAddClick()
{
    const QString answer = platform_.dialogs->InputBox(
        QStringLiteral("Add Group"), QStringLiteral("Type group name !"), QString());
    if (answer.trimmed().isEmpty())
        return;
    book_.AddGroup(answer);
}

void IdManagerPage::ctRemoveClick()
{
    if (!platform_.dialogs->ConfirmYesNo(
            QStringLiteral("Are you sure you want to remove this group ?")))
        return;
    book_.RemoveCurrentGroup();
    emit autoFilterRequested();
}

void IdManagerPage::ctRenameClick()
{
    const QString current = CurrentGroup();
    const bool selected = book_.HasCurrentGroup();
    const QString answer =
        selected ? platform_.dialogs->InputBox(QStringLiteral("Rename Group"),
                                               QStringLiteral("Type new group name !"), current)
                 : QString();
    if (answer.trimmed().isEmpty())
        return;
    // The record in the editor moves with its group.
    const QString editorGroup = editorGroup_;
    if (editorGroup_ == current)
        editorGroup_ = answer;
    try {
        book_.RenameCurrentGroup(answer);
    } catch (...) {
        editorGroup_ = editorGroup;
        throw;
    }
    if (editorGroup_ == answer)
        editorGroup_ = CurrentGroup(); // as the list spells it
    emit autoFilterRequested();
}

// --- records -------------------------------------------------------------------------------

void IdManagerPage::AllClear()
{
    editor_->AllClear();
    KeepBaseline(QString());
}

void IdManagerPage::ReadData(const QString& recordName)
{
    const QString file = GroupFile();
    const IniSnapshot snapshot = file.isEmpty() ? IniSnapshot() : IniFile(file).Snapshot();
    LoadRecord(ReadRecord(snapshot, recordName));
}

void IdManagerPage::LoadRecord(const ContactRecord& record)
{
    if (!record.Text(Field::Name).isEmpty())
        editor_->LoadRecord(record);
    else
        editor_->DateChange();
}

void IdManagerPage::IDListClick()
{
    if (!idList_->HasSelection())
        return;
    const QString name = idList_->SelectedName();
    const QString file = GroupFile();
    const IniSnapshot snapshot = file.isEmpty() ? IniSnapshot() : IniFile(file).Snapshot();
    if (!file.isEmpty() && !snapshot.SectionExists(name)) {
        // Removed by another window or program since the list showed it: nothing of it is
        // loaded, so nothing of another record can be saved under its name.
        BlankEditor();
        ReadMyID();
        emit done(QStringLiteral("\"%1\" is no longer in the group \"%2\": another window or "
                                 "program removed it.")
                      .arg(name, CurrentGroup()));
        return;
    }
    onDisk_ = ReadRecord(snapshot, name);
    editor_->ClearPhoto();
    LoadRecord(onDisk_);
    rn_->setText(name);
    editorGroup_ = CurrentGroup();
    KeepBaseline(name);
    const QString group = CurrentGroup();
    if (!book_.HasCurrentGroup())
        return;
    if (const auto photo = paths_.ExistingPhotoFile(group, name))
        editor_->SetPhoto(Photos::Load(*photo));
}

void IdManagerPage::AddData()
{
    // The empty name means nothing is taken out: a save under a new name leaves the selected
    // record in the group.
    SaveRecord(QString());
}

void IdManagerPage::ReplaceClick()
{
    if (editor_->Record().Text(Field::Name).isEmpty())
        return;
    // With "Old" selected and "New" in the name field, "Old" is passed as the record to take out.
    // With nothing selected this is a plain save.
    SaveRecord(idList_->HasSelection() ? idList_->SelectedName() : QString());
    emit autoFilterRequested();
}

// Saves the editor under the name in RN; `replacing` names the record a replace takes out.
void IdManagerPage::SaveRecord(const QString& replacing)
{
    const QString typed = rn_->text();
    const QString recordName = RecordNameFrom(typed);
    rn_->setText(recordName);
    const ContactRecord record = editor_->Record();
    if (record.Text(Field::Name).isEmpty() || recordName.isEmpty())
        return;

    // With no group shown the book saves into the default group, made and shown first; the
    // record is that group's then.
    editorGroup_ = book_.HasCurrentGroup() ? CurrentGroup() : Records::kDefaultGroup;
    book_.Save({{}, recordName, typed, record, editor_->CurrentPhoto().bytes, replacing});
    editorGroup_ = CurrentGroup();
    KeepBaseline(recordName);
    onDisk_ = ReadRecord(IniFile(GroupFile()).Snapshot(), recordName);
    emit done(QStringLiteral("Saved %1 in %2").arg(recordName, CurrentGroup()));
    emit autoFilterRequested();
    if (idList_->SelectName(recordName))
        IDListClick();
}

void IdManagerPage::RemoveClick()
{
    if (!idList_->HasSelection() || GroupFile().isEmpty())
        return;
    const QString name = idList_->SelectedName();
    book_.Remove(name);
    // The removed person leaves the editor too, so that Add does not bring them back.
    BlankEditor();
    emit done(QStringLiteral("Removed %1 (Ctrl+Z undoes it)").arg(name));
    emit autoFilterRequested();
}

// JPEG pictures by their usual extensions in any letter case (file names on this system are
// case-sensitive, and cameras write "IMG_0001.JPG").
const QString IdManagerPage::kPhotoFilter = QStringLiteral(
    "JPEG Picture (*.jpg;*.jpeg;*.jpe)|*.[jJ][pP][gG];*.[jJ][pP][eE][gG];*.[jJ][pP][eE]");

void IdManagerPage::CPhotoClick()
{
    // The photo belongs to a record on disk: with none chosen there is nothing to give it to.
    if (!idList_->HasSelection()) {
        platform_.dialogs->Message(
            QStringLiteral("Choose a record in the list first (or type its record name and save "
                           "it), then change its photo."));
        return;
    }
    const QString group = CurrentGroup();
    const QString record = idList_->SelectedName();
    Groups::MakePhotoFolder(paths_, group);
    // The picker opens where the last photo came from, the first time in the user's pictures.
    if (photoFolder_.isEmpty())
        photoFolder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const auto picked = platform_.dialogs->OpenFile(
        {QStringLiteral("Browse"), kPhotoFilter, QStringLiteral("*.jpg"), photoFolder_});
    if (picked) {
        photoFolder_ = QFileInfo(*picked).absolutePath();
        editor_->SetPhoto(Photos::Load(*picked));
    }
    if (!editor_->CurrentPhoto().IsEmpty())
        book_.WritePhoto(record, editor_->CurrentPhoto().bytes);
}

void IdManagerPage::RPhotoClick()
{
    if (!idList_->HasSelection())
        return;
    book_.RemovePhoto(idList_->SelectedName());
    editor_->ClearPhoto();
}

void IdManagerPage::SFClick()
{
    // Showing the filter's records clears the editor: a change typed in it is asked about.
    if (!MayLeaveEditor())
        return;
    // One repaint at the end, also when a step fails.
    idList_->setUpdatesEnabled(false);
    const auto repaint = qScopeGuard([this] { idList_->setUpdatesEnabled(true); });
    AllClear();
    const QString file = GroupFile();
    const IniSnapshot snapshot = file.isEmpty() ? IniSnapshot() : IniFile(file).Snapshot();
    listing_.Show(FilterRecords(snapshot, filterBox_->Choice()));
    idList_->SetNames(listing_.Names());
    shownFull_ = false;
}

void IdManagerPage::Button2Click()
{
    if (!idList_->HasSelection())
        return;
    // The order must match the entries of cmbBy_, as its index picks the field: 1 searches by
    // NName. An index outside 0 to 2 gives an empty search term.
    static const Field kBy[] = {Field::Name, Field::NName, Field::Mail};
    const int by = cmbBy_->currentIndex();
    const QString term = by >= 0 && by < 3 ? editor_->Input(kBy[by]) : QString();
    platform_.shell->OpenUrl(PersonSearchAddress(cmbON_->currentIndex(), term));
}

void IdManagerPage::PreviewClick()
{
    platform_.dialogs->Message(PreviewCard(editor_->ForPreview()));
}

void IdManagerPage::Button4Click()
{
    targetGroups_.clear();
    const QString recordName = RecordNameFrom(rn_->text());
    rn_->setText(recordName);
    const ContactRecord record = editor_->Record();
    // An empty record name stops silently, as a save does: no empty section is ever written.
    if (record.Text(Field::Name).isEmpty() || book_.GroupNames().isEmpty() || recordName.isEmpty())
        return;
    TfrmACM dialog(GroupNames(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    targetGroups_ = dialog.Chosen();
    book_.CopyToGroups(targetGroups_, recordName, record, editor_->CurrentPhoto().bytes);
    if (!targetGroups_.isEmpty())
        emit done(QStringLiteral("Copied \"%1\" to %2")
                      .arg(recordName, targetGroups_.join(QStringLiteral(", "))));
    // The selection follows the record name: a record selected before, under another name,
    // must not stay selected for the next Remove, which asks nothing.
    if (!idList_->SelectName(recordName))
        idList_->ClearSelection();
    if (!targetGroups_.contains(CurrentGroup()) || !book_.HasCurrentGroup())
        return;
    // The book has read the group shown again; the filter follows, as after a choice of group.
    emit autoFilterRequested();
    if (idList_->SelectName(recordName))
        IDListClick();
}

void IdManagerPage::UndoClick()
{
    if (!book_.HasCurrentGroup()) {
        emit done(QStringLiteral("Nothing to undo"));
        return;
    }
    const QString group = CurrentGroup();
    const History::Outcome outcome = book_.Undo();
    AfterReload(rn_->text());
    emit done(outcome.text.isEmpty() ? QStringLiteral("Nothing to undo in %1").arg(group)
                                     : outcome.text);
}

void IdManagerPage::HistoryClick()
{
    HistoryDialog dialog(paths_, platform_, book_.HasCurrentGroup() ? CurrentGroup() : QString(),
                         this);
    dialog.exec();
    if (!dialog.Changed())
        return;
    ShowAfterHistory(dialog.Group(), rn_->text());
    emit done(dialog.Done());
}

void IdManagerPage::SyncClick()
{
    if (!book_.HasCurrentGroup())
        throw RolvikError(QStringLiteral("Add a group first: a group is what is synced."));
    SyncDialog dialog(paths_, platform_, CurrentGroup(), autoSync_, this);
    connect(&dialog, &SyncDialog::done, this, &IdManagerPage::done);
    if (autoSync_)
        dialog.ShowReport(autoSync_->LastText(CurrentGroup()));
    dialog.exec();
    if (dialog.Changed())
        ShowAfterHistory(CurrentGroup(), rn_->text());
}

void IdManagerPage::ShowAfterHistory(const QString& group, const QString& record)
{
    book_.Reload(group);
    AfterReload(record);
}

void IdManagerPage::AfterReload(const QString& record)
{
    emit autoFilterRequested();
    // The record shown comes back as the history left it; one that is gone stays in the
    // editor as typed, unselected.
    if (!record.isEmpty() && idList_->SelectName(record))
        IDListClick();
}
