// The ID Manager's care for what the user typed and for what others write: a change not saved
// is asked about before it is left, and the page follows the data folder when another window or
// program writes it.
#include "app/IdManagerPage.h"
#include "app/RecordList.h"
#include "book/Listing.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "editor/RecordEditor.h"
#include "platform/Dialogs.h"
#include "widgets/Guard.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>

void IdManagerPage::KeepEditorInGroup()
{
    if (editorGroup_ == CurrentGroup())
        return;
    // Another group is shown: a change typed for the group before is asked about first, and
    // Cancel goes back to that group.
    bool go = false;
    Guarded(*platform_.dialogs, [&] { go = MayLeaveEditor(); });
    if (!go && book_.SelectGroup(editorGroup_))
        return;
    BlankEditor();
    editorGroup_ = CurrentGroup();
}

void IdManagerPage::KeepBaseline(const QString& record)
{
    baseline_ = editor_->Record();
    baselineName_ = record;
}

bool IdManagerPage::MayLeaveEditor()
{
    if (leaving_ || editor_->Record() == baseline_)
        return true;
    const QString who = !baselineName_.isEmpty() ? baselineName_
                        : !editor_->Record().Text(Field::Name).isEmpty()
                            ? editor_->Record().Text(Field::Name)
                            : QStringLiteral("the new record");
    leaving_ = true;
    const auto answer = platform_.dialogs->AskUnsaved(
        QStringLiteral("The changes to \"%1\" are not saved. Save them?").arg(who));
    leaving_ = false;
    if (answer == Dialogs::Unsaved::Cancel)
        return false;
    if (answer == Dialogs::Unsaved::Discard) {
        KeepBaseline(baselineName_); // given up: nothing more to ask about
        return true;
    }
    const ContactRecord record = editor_->Record();
    if (record.Text(Field::Name).isEmpty())
        throw RolvikError(QStringLiteral("Type a name first: a record without one cannot be "
                                         "saved. Nothing was saved."));
    if (rn_->text().trimmed().isEmpty())
        rn_->setText(record.Text(Field::Name));
    if (book_.HasCurrentGroup() && editorGroup_ != CurrentGroup()) {
        // Another group is shown already: the record goes to its own.
        const QString typed = rn_->text();
        const QString name = RecordNameFrom(typed);
        Records::Save(paths_, {editorGroup_, name, typed, record, editor_->CurrentPhoto().bytes,
                               baselineName_});
        KeepBaseline(name);
        emit done(QStringLiteral("Saved %1 in %2").arg(name, editorGroup_));
        return true;
    }
    leaving_ = true;
    try {
        SaveRecord(baselineName_);
    } catch (...) {
        leaving_ = false;
        throw;
    }
    leaving_ = false;
    return true;
}

void IdManagerPage::RecordChosen()
{
    const QString chosen = idList_->HasSelection() ? idList_->SelectedName() : QString();
    // The record being edited stays the one selected while its changes are not settled.
    const auto stay = [this] {
        if (baselineName_.isEmpty() || !idList_->SelectName(baselineName_))
            idList_->ClearSelection();
    };
    bool go = false;
    try {
        go = MayLeaveEditor();
    } catch (...) {
        stay();
        throw;
    }
    if (!go) {
        stay();
        return;
    }
    // A save selects the record saved: the one chosen is loaded.
    if (!chosen.isEmpty())
        idList_->SelectName(chosen);
    IDListClick();
}

void IdManagerPage::Watch()
{
    QStringList paths{paths_.MyIdFolder()};
    if (!GroupFile().isEmpty())
        paths << GroupFile();
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    for (const QString& path : paths)
        if (QFileInfo::exists(path))
            watcher_->addPath(path); // a file replaced by a rename is watched anew
}

void IdManagerPage::FilesChanged()
{
    Watch();
    // Groups made or removed elsewhere.
    QStringList onDisk;
    for (const QFileInfo& file :
         QDir(paths_.MyIdFolder()).entryInfoList({QStringLiteral("*.dat")}, QDir::Files))
        onDisk << file.completeBaseName();
    QStringList listed = book_.GroupNames();
    onDisk.sort();
    listed.sort();
    if (onDisk != listed) {
        const QString current = CurrentGroup();
        book_.ReadGroups();
        if (!book_.SelectGroup(current))
            book_.SelectFirstGroup();
        KeepEditorInGroup();
    }
    if (!GroupFile().isEmpty())
        ReadGroupAgain();
}

void IdManagerPage::ReadGroupAgain()
{
    // Beside the window: a large group takes a while to parse and sort. A list of the parse
    // read is not sorted again.
    reader_->Read(GroupFile(), shownFull_ ? listing_ : GroupListing());
}

void IdManagerPage::GroupRead(ListingReader::Result& read)
{
    const QString file = GroupFile();
    if (read.file != file)
        return; // another group is shown, read when it was chosen
    if (read.failure)
        std::rethrow_exception(read.failure);
    if (!IniFile(file).Holds(read.snapshot)) {
        // Written again since, here or elsewhere: read as it is now.
        if (!reader_->Busy())
            ReadGroupAgain();
        return;
    }
    const IniSnapshot& snapshot = read.snapshot;
    // The group shown, its selection kept: one read for the list and the editor's record.
    const QString selected = idList_->HasSelection() ? idList_->SelectedName() : QString();
    // A change of the folder that left the group as it is listed (a save here, another group's
    // file) changes nothing in the list.
    if (shownFull_ && !listing_.IsOf(snapshot)) {
        if (!read.listing) // the list was of this parse when the read was asked for
            read.listing.emplace().Read(snapshot);
        if (read.listing->Names() != idList_->Names()) {
            emit changedElsewhere(CurrentGroup());
            prepared_ = std::move(read.listing);
            ReadMyID();
            if (!selected.isEmpty() && !idList_->SelectName(selected))
                idList_->ClearSelection();
        }
    }
    // The record in the editor, changed or gone on disk.
    if (baselineName_.isEmpty() || file != GroupFile())
        return;
    if (!snapshot.SectionExists(baselineName_))
        emit done(QStringLiteral("\"%1\" was removed by another window or program; the editor "
                                 "still holds it (Add saves it again).")
                      .arg(baselineName_));
    else if (ReadRecord(snapshot, baselineName_) != onDisk_)
        emit done(QStringLiteral("\"%1\" was changed by another window or program; choose it "
                                 "in the list to see the change.")
                      .arg(baselineName_));
    else
        return;
    onDisk_ = snapshot.SectionExists(baselineName_) ? ReadRecord(snapshot, baselineName_)
                                                    : ContactRecord();
}
