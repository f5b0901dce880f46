/*
 * Puts back what recorded changes replaced, for a whole group or for one record, and tells what a
 * record was before a given change. The calls that change files work under the lock of MyID/. For
 * ordinary changes, Collect reduces the chosen entries to the oldest kept state of each record and
 * Apply writes that as a new entry, so an undo adds to the log and erases nothing. Removals,
 * renames and returns of a whole group go through UndoGroupChange. Apply, BringBack and
 * RemoveGroup keep the old state first, log the entry next and call Done last, which the repair
 * relies on.
 */
#include "book/History.h"
#include "book/HistoryLog.h"

#include "book/Groups.h"
#include "book/Photo.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>

namespace History
{

namespace
{

// The kinds written into new entries: Undo and UndoEntry use this one, RestoreGroup and
// RestoreRecord the next. NextToUndo goes by `undoes`, not by the kind.
const QString kUndo = QStringLiteral("undo");
const QString kRestore = QStringLiteral("restore");

// What a set of changes replaced, as it was before the oldest of them: each section and photo
// with the text or file the oldest change that touched it kept.
struct Before {
    std::vector<std::vector<SectionWas>> names; // the sections of each name, in file order
    std::vector<PhotoWas> photos;               // kept: a path, not a name in the folder
};

// Entries must come newest first: an insert replaces the value already under its key, so the
// oldest entry has the last word. If entries 12 and 9 both touched a record, the text kept by 12
// goes in first and that of 9 takes its place.
Before Collect(const std::vector<const Entry*>& newestFirst, const QString& folder,
               const QString& onlyRecord = QString())
{
    // Each name's sections as the oldest change that touched the name kept them; ordered by
    // where that change had them, so that sections taken out together come back in order.
    struct Found {
        std::vector<SectionWas> was;
        quint64 seq;
        size_t index;
    };
    QHash<QString, Found> sections;
    QHash<QString, PhotoWas> photos;
    // Names are matched case-folded, here and in the keys below. An empty `onlyRecord` means no
    // filter at all.
    const QString only = onlyRecord.toCaseFolded();
    for (const Entry* e : newestFirst) {
        // One entry can hold several sections of the same name. They are gathered here first so
        // that the entry's whole set replaces that of a newer entry; appending straight to
        // `sections` would mix the two.
        QHash<QString, Found> mine;
        for (size_t i = 0; i < e->sections.size(); ++i) {
            const QString key = e->sections[i].name.toCaseFolded();
            if (!only.isEmpty() && key != only)
                continue;
            auto it = mine.find(key);
            if (it == mine.end())
                it = mine.insert(key, {{}, e->seq, i});
            it->was.push_back(e->sections[i]);
        }
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            sections.insert(it.key(), it.value());
        // An empty `kept` has to stay empty, because it says that the record had no photo; with
        // the folder put before it, it would look like a path.
        for (const PhotoWas& p : e->photos) {
            const QString key = p.record.toCaseFolded();
            if (only.isEmpty() || key == only)
                photos.insert(
                    key,
                    {p.record, p.kept.isEmpty() ? QString() : folder + QLatin1Char('/') + p.kept});
        }
    }
    std::vector<Found> ordered;
    for (const Found& f : sections)
        ordered.push_back(f);
    // A QHash iterates in no fixed order, so the order is made here. Names first at places 0 and 2
    // of entry 9 come before one at place 1 of entry 12.
    std::sort(ordered.begin(), ordered.end(), [](const Found& a, const Found& b) {
        return a.seq != b.seq ? a.seq < b.seq : a.index < b.index;
    });
    Before before;
    for (Found& f : ordered)
        before.names.push_back(std::move(f.was));
    for (const PhotoWas& p : photos)
        before.photos.push_back(p);
    // Besides giving a stable order, this decides which photo Apply takes as the first when there
    // are photos alone.
    std::sort(before.photos.begin(), before.photos.end(),
              [](const PhotoWas& a, const PhotoWas& b) { return a.record < b.record; });
    return before;
}

QString Listed(const QStringList& names)
{
    // Two names read "A and B"; three give "3 records".
    if (names.size() <= 2)
        return names.join(QStringLiteral(" and "));
    return QStringLiteral("%1 records").arg(names.size());
}

// What putting these back does, as the status bar says it: "Restored Mia Strand".
QString Describe(const Before& before)
{
    QStringList restored, removed, photos;
    // Empty text in the first section means the name was not there before the change, so putting
    // it back takes the record out.
    for (const std::vector<SectionWas>& name : before.names)
        (name.front().text.isEmpty() ? removed : restored) << name.front().name;
    QStringList parts;
    if (!restored.isEmpty())
        parts << QStringLiteral("Restored ") + Listed(restored);
    if (!removed.isEmpty())
        parts << (parts.isEmpty() ? QStringLiteral("Removed ") : QStringLiteral("removed ")) +
                     Listed(removed);
    // Photos are mentioned only when no section is, so a record restored with its photo is named
    // once.
    if (parts.isEmpty()) {
        for (const PhotoWas& p : before.photos)
            photos << p.record;
        if (!photos.isEmpty())
            parts << QStringLiteral("Restored the photo of ") + Listed(photos);
    }
    return parts.join(QStringLiteral(", "));
}

// Puts sections and photos back as one recorded change.
void Apply(const DataPaths& paths, const QString& group, const Before& before, const QString& kind,
           const QString& what, quint64 undoes, bool made = false)
{
    const QString groupFile = paths.GroupFile(group);
    IniFile::Batch batch{IniFile(groupFile)};
    QStringList records;
    for (const std::vector<SectionWas>& name : before.names) {
        std::vector<std::pair<QByteArray, QString>> texts;
        bool inPlace = true;
        for (const SectionWas& s : name) {
            texts.emplace_back(s.text, s.follows);
            // A single section that is not in place makes the whole name count as not in place.
            inPlace = inPlace && s.inPlace;
        }
        batch.PutSections(name.front().name, texts, inPlace);
        records << name.front().name;
    }
    // Up to 20 names are listed in the entry; with 21 the list is left empty.
    Change change(paths, group, kind, what, records.size() <= 20 ? records : QStringList());
    change.Details().undoes = undoes;
    // Sections and photos are kept before anything is overwritten, so that this change can be
    // undone in its turn.
    change.KeepSections(batch);
    for (const PhotoWas& p : before.photos)
        change.KeepPhoto(p.record);
    if (batch.Dirty()) {
        // The entry is logged before the photos are touched. If the writer dies before the group
        // file is replaced, RepairFolder finds the entry not done and puts the photos back from
        // it; photos changed ahead of the entry would leave nothing to go by.
        batch.Commit([&](const FileSystem::FileId& id) {
            change.Write(groupFile, id);
            PutPhotos(paths, group, before.photos);
        });
    } else if (!before.photos.empty()) {
        // Photos alone: the first one's new state tells whether the change was made.
        const PhotoWas& first = before.photos.front();
        const GroupPhotos folder(paths, group);
        const QString path = folder.File(first.record);
        // An empty `kept` means the photo is to go, so the entry is logged with no file expected
        // at the path, and PutPhotos below does the removing.
        if (first.kept.isEmpty()) {
            change.Write(path, std::nullopt);
        } else {
            folder.Make();
            const QByteArray bytes = Photos::ReadFile(first.kept);
            Photos::Write(path, bytes,
                          [&](const FileSystem::FileId& id) { change.Write(path, id); });
        }
        // This handles the remaining photos too; the first one, if written above, is already as
        // wanted and is left alone.
        PutPhotos(paths, group, before.photos);
    } else {
        return; // nothing to put back: no change, no entry
    }
    // Only now is the entry marked done: the quick check in RepairFolder takes a last entry so
    // marked as made, without looking at the files.
    change.Done();
    // Taking back what made the group (an import into a new one) leaves no empty group behind.
    if (made && QFileInfo(groupFile).isFile() && QFileInfo(groupFile).size() == 0)
        QFile::remove(groupFile);
}

// The result points into `entries`, so the caller's list has to outlive it.
const Entry& Find(const std::vector<Entry>& entries, quint64 seq)
{
    for (const Entry& e : entries)
        if (e.seq == seq)
            return e;
    throw RolvikError(QStringLiteral("That change is no longer in the history."));
}

QString Quoted(const QString& what)
{
    return QStringLiteral("\"%1\"").arg(what);
}

// A group file that holds no record, such as "Add Group" makes: a removed group may come back
// over it.
bool EmptyGroupFile(const QString& file)
{
    // A missing file gives false, as does one with any section in it.
    return QFileInfo(file).isFile() && IniFile(file).ReadSections().isEmpty();
}

// Brings back a group that a change removed: its file and photos as they were.
QString BringBack(const DataPaths& paths, const QString& group, const Entry& removal,
                  const QString& kind, const QString& what)
{
    const QString folder = GroupFolder(paths, group);
    Groups::CheckMyID(paths);
    // Undo, UndoEntry and RestoreGroup already hold this lock through Locked when they get here,
    // so it is taken a second time within the first.
    const FileSystem::FolderLock lock(paths.MyIdFolder());
    const QString groupFile = paths.GroupFile(group);
    if (QFileInfo::exists(groupFile) && !EmptyGroupFile(groupFile))
        throw RolvikError(QStringLiteral("The group \"%1\" cannot come back: a group of that name "
                                         "holds records now. Rename or remove it first.")
                              .arg(group));
    QFile kept(folder + QLatin1Char('/') + removal.groupFile);
    if (!kept.open(QIODevice::ReadOnly))
        throw RolvikError(QStringLiteral("The removed file of the group \"%1\" is no longer in "
                                         "the history (\"%2\").")
                              .arg(group, QDir::toNativeSeparators(kept.fileName())));
    const QByteArray bytes = kept.readAll();
    std::vector<PhotoWas> photos;
    if (!removal.groupPhotos.isEmpty()) {
        const QDir dir(folder + QLatin1Char('/') + removal.groupPhotos);
        // The record's name is the file name without its last suffix: "A.B.jpg" belongs to "A.B".
        for (const QFileInfo& photo : dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files))
            photos.push_back({photo.completeBaseName(), photo.filePath()});
    }
    Change change(paths, group, kind, what, {});
    change.Details().undoes = removal.seq;
    change.Details().created = true;
    // This flag makes IsGroupChange true for the new entry, so undoing it removes the group again
    // instead of putting single sections back.
    change.Details().broughtBack = true;
    for (const PhotoWas& p : photos)
        change.KeepPhoto(p.record);
    // As in Apply, the entry goes into the log before the photos change.
    FileSystem::Write(
        groupFile, {{bytes.constData(), bytes.size()}},
        [&](const FileSystem::FileId& id) {
            change.Write(groupFile, id);
            PutPhotos(paths, group, photos);
        },
        true);
    change.Done();
    return QStringLiteral("Brought back the group %1").arg(group);
}

// Takes back one change that moved or made the group. Returns what it did and the name the
// group has afterwards.
QString UndoGroupChange(const DataPaths& paths, QString& group, const Entry& e, const QString& kind,
                        const QString& what)
{
    // The order of the tests matters: what is neither a removal nor a rename is taken to be a
    // group brought back. Call this only for entries that IsGroupChange accepts.
    if (e.kind == QLatin1String("remove-group"))
        return BringBack(paths, group, e, kind, what);
    if (!e.renamedFrom.isEmpty() && !e.renamedTo.isEmpty()) {
        Groups::RenameGroup(paths, e.renamedTo, e.renamedFrom, e.seq);
        // RenameGroup's outcome is judged by the file: without one under the old name, the rename
        // counts as failed and `group` keeps its value.
        if (!QFileInfo::exists(paths.GroupFile(e.renamedFrom)))
            throw RolvikError(
                QStringLiteral("The group \"%1\" could not be renamed back to \"%2\".")
                    .arg(e.renamedTo, e.renamedFrom));
        // The caller's name changes with the group, so that RestoreGroup looks for the older steps
        // under the name they belong to.
        group = e.renamedFrom;
        return QStringLiteral("Renamed the group back to %1").arg(group);
    }
    // A group brought back: taking that back removes it again, into the history.
    RemoveGroup(paths, group, kind, what, e.seq);
    return QStringLiteral("Removed the group %1").arg(group);
}

Outcome UndoOne(const DataPaths& paths, const QString& group, const Entry& e)
{
    const QString what = QStringLiteral("Undo of ") + Quoted(e.what);
    if (IsGroupChange(e)) {
        QString name = group;
        const QString text = UndoGroupChange(paths, name, e, kUndo, what);
        return {text, name};
    }
    // With a single entry, Collect gives just what that entry kept. `created` lets Apply delete
    // the group file if taking the change back leaves it empty.
    const Before before = Collect({&e}, GroupFolder(paths, group));
    Apply(paths, group, before, kUndo, what, e.seq, e.created);
    const QString text = Describe(before);
    return {text.isEmpty() ? QStringLiteral("Undid ") + Quoted(e.what) : text, group};
}

// The group's history read under the lock of MyID/, which stays held while a change is chosen
// and taken back, so that no other instance's save lands in between unseen. What a dead writer
// left is repaired first, and a damaged log set aside.
struct Locked {
    // The lock is taken in the initializer list, before the body runs, so both the repair and the
    // reading happen under it.
    Locked(const DataPaths& paths, const QString& group) : lock(LockFor(paths))
    {
        RepairForUndo(paths, group);
        entries = Read(paths, group);
    }
    static FileSystem::FolderLock LockFor(const DataPaths& paths)
    {
        Groups::CheckMyID(paths);
        return FileSystem::FolderLock(paths.MyIdFolder());
    }
    FileSystem::FolderLock lock;
    std::vector<Entry> entries;
};

} // namespace

// A group made by an import has `created` but not `broughtBack`, so it does not count here and is
// undone section by section.
bool IsGroupChange(const Entry& e)
{
    return e.broughtBack || e.kind == QLatin1String("remove-group") ||
           (!e.renamedFrom.isEmpty() && !e.renamedTo.isEmpty());
}

// An entry that undoes another cancels it and is passed over itself. With 3 undoing 2, the answer
// is 1. If 4 then undoes 3, entry 3 is skipped before its own `undoes` counts, so 2 is next again.
// The pointer leads into `entries`; null means nothing is left to undo.
const Entry* NextToUndo(const std::vector<Entry>& entries)
{
    QSet<quint64> cancelled;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (cancelled.contains(it->seq))
            continue;
        if (it->undoes != 0) {
            cancelled.insert(it->undoes);
            continue;
        }
        return &*it;
    }
    return nullptr;
}

Outcome Undo(const DataPaths& paths, const QString& group)
{
    const Locked locked(paths, group);
    const Entry* next = NextToUndo(locked.entries);
    // With nothing to undo, the text is empty and the group keeps its name.
    return next ? UndoOne(paths, group, *next) : Outcome{QString(), group};
}

Outcome UndoEntry(const DataPaths& paths, const QString& group, quint64 seq)
{
    const Locked locked(paths, group);
    // The entry need not be the newest: its records go back to what it kept, even where later
    // entries changed them again.
    return UndoOne(paths, group, Find(locked.entries, seq));
}

Outcome RestoreGroup(const DataPaths& paths, const QString& group, quint64 seq)
{
    const Locked locked(paths, group);
    const std::vector<Entry>& entries = locked.entries;
    const Entry& target = Find(entries, seq);
    const QString what =
        QStringLiteral("Restored the group as it was before ") + Quoted(target.what);
    QString current = group;
    QStringList done;
    std::vector<const Entry*> run;
    const auto flush = [&] {
        if (run.empty())
            return;
        const Before before = Collect(run, GroupFolder(paths, current));
        // The run is newest first, so its back is the oldest entry, the one that can have made the
        // group. The 0 for `undoes` leaves the restore an ordinary change, which Undo can take
        // back.
        Apply(paths, current, before, kRestore, what, 0, run.back()->created);
        if (const QString text = Describe(before); !text.isEmpty())
            done << text;
        run.clear();
    };
    try {
        // The target itself is included, since the aim is the state before it. Ordinary changes
        // between two group changes go back as one. With 5 an edit, 6 a rename from A to B, and 7
        // and 8 edits, restoring to 5 applies 8 and 7 together under B, renames to A, then applies
        // 5 there. Entries written on the way are not in `entries`, so the loop does not meet
        // them.
        for (auto it = entries.rbegin(); it != entries.rend() && it->seq >= seq; ++it) {
            if (IsGroupChange(*it)) {
                flush();
                done << UndoGroupChange(paths, current, *it, kRestore, what);
            } else {
                run.push_back(&*it);
            }
        }
        flush();
    } catch (const RolvikError& e) {
        // Each step taken stays taken (and can be undone): the message says how far it got.
        if (done.isEmpty())
            throw;
        throw RolvikError(QStringLiteral("%1 The group was restored only part of the way: %2. "
                                         "Undo takes those steps back.")
                              .arg(e.message(), done.join(QStringLiteral("; "))));
    }
    return {done.join(QStringLiteral("; ")), current};
}

Outcome RestoreRecord(const DataPaths& paths, const QString& group, quint64 seq,
                      const QString& record)
{
    const Locked locked(paths, group);
    const std::vector<Entry>& entries = locked.entries;
    const Entry& target = Find(entries, seq);
    std::vector<const Entry*> run;
    // The whole range is checked before anything is written, so a refusal leaves the group as it
    // was.
    for (auto it = entries.rbegin(); it != entries.rend() && it->seq >= seq; ++it) {
        if (IsGroupChange(*it))
            throw RolvikError(QStringLiteral("The group was removed, renamed or made after that "
                                             "change: restore the whole group to that moment "
                                             "instead."));
        run.push_back(&*it);
    }
    const Before before = Collect(run, GroupFolder(paths, group), record);
    // No entry from `seq` on touched the record, so it is already as it was then.
    if (before.names.empty() && before.photos.empty())
        return {QString(), group};
    Apply(paths, group, before, kRestore,
          QStringLiteral("Restored %1 as it was before %2").arg(record, Quoted(target.what)), 0);
    return {Describe(before), group};
}

// Only reads, and takes no lock. Text and photo are settled separately: what an entry from `seq`
// on touched comes from the history, the rest from the files as they are now. If only the photo
// changed since, the text is today's.
RecordState RecordBefore(const DataPaths& paths, const QString& group,
                         const std::vector<Entry>& entries, quint64 seq, const QString& record)
{
    std::vector<const Entry*> run;
    for (auto it = entries.rbegin(); it != entries.rend() && it->seq >= seq; ++it)
        run.push_back(&*it);
    const Before before = Collect(run, GroupFolder(paths, group), record);
    RecordState state;
    bool sectionFound = !before.names.empty(), photoFound = !before.photos.empty();
    // Only the first section of the name is given, and empty text means the record was not there.
    if (sectionFound)
        state.text = before.names.front().front().text;
    if (photoFound)
        state.photo = before.photos.front().kept;
    if (!sectionFound || !photoFound) {
        const QString file = paths.GroupFile(group);
        if (!sectionFound && QFileInfo(file).isFile()) {
            const IniSnapshot now = IniFile(file).Snapshot();
            const int at = now.IndexOf(record);
            if (at >= 0)
                state.text = now.SectionBytes(at).toByteArray();
        }
        if (!photoFound)
            if (const auto photo = paths.ExistingPhotoFile(group, record))
                state.photo = *photo;
    }
    return state;
}

// Returns false, with nothing logged, when the group has no file. The file is moved into the
// history, where BringBack finds it.
bool RemoveGroup(const DataPaths& paths, const QString& group, const QString& kind,
                 const QString& what, quint64 undoes)
{
    const FileSystem::FolderLock lock(paths.MyIdFolder());
    const QString file = paths.GroupFile(group);
    if (!QFileInfo(file).isFile())
        return false;
    Change change(paths, group, kind, what, {});
    change.Details().undoes = undoes;
    change.KeepGroup(file, paths.PhotoFolder(group));
    // Logged before the move, with no file expected at the path afterwards; that is how the repair
    // can tell whether an interrupted removal took place.
    change.Write(file, std::nullopt);
    FileSystem::Rename(file, change.KeptGroupFile());
    // The move has to reach the disk before Done, or a crash could leave an entry marked done
    // whose group file is still in place.
    FileSystem::SyncFolder(paths.MyIdFolder());
    change.Done();
    return true;
}

} // namespace History
