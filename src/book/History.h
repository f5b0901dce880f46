#pragma once

#include "book/DataPaths.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What every change to a group replaced, so that it can be taken back. Beside the data, in
// History/<group>/ (no group listing or leftover clean-up looks there):
//   changes.log      one entry per change, appended: the text each touched section had (as
//                    it stood in the group file) and the photos it replaced
//   <n>-<k>.jpg      a photo as it was before change n
//   <n>.dat          the file of a group that change n removed, <n>.photos/ its photos
// An entry is on disk (flushed) before its change replaces anything, and names the file the
// change leaves with the identity that file will have; so after a crash an entry whose file is
// not that one describes a change never made, and the next writer or start takes it out again
// (putting back a photo the change had already replaced). Entries older than the days kept, or
// beyond the bytes kept, go oldest first; never the newest.
namespace History
{

struct Limits {
    bool enabled = true; // off only to measure what keeping the history costs
    int days = 30;
    qint64 minBytes = 50LL * 1024 * 1024; // or twice the group's file, whichever is larger
};
Limits CurrentLimits();
void SetLimits(const Limits& limits); // for tests

QString Folder(const DataPaths& paths);
// The group's history folder (an existing one in another letter case is found); throws as
// DataPaths' paths do for a name that cannot be a folder's.
QString GroupFolder(const DataPaths& paths, const QString& group);

struct SectionWas {
    QString name;
    QByteArray text;      // the section as it stood, header line first; empty: there was none
    QString follows;      // the section after it then, where it goes back when it is gone now
    bool inPlace = false; // the change edited it where it stood (else it erased it)
};

struct PhotoWas {
    QString record;
    QString kept; // file in the group's history folder; empty: the record had no photo
};

// What a file held, as an entry names it: by content, so that a copy of the data folder (new
// inodes, new times) still tells whether a change was made. Entries of older logs do not say.
struct Held {
    bool known = false;
    std::optional<FileSystem::Content> content; // none: there was no file (unless `id` says)
    // Where hashing the file would cost a read of it, its identity on this disk instead: proof
    // on this disk only, which a copy of the folder does not keep.
    std::optional<FileSystem::FileId> id;
    // Whether the file at `path` holds exactly that now (reads it only when its size agrees).
    bool IsAt(const QString& path) const;
};

struct Entry {
    quint64 seq = 0;
    QDateTime time; // UTC
    QString kind;   // save, remove, copy, import, photo, remove-group, rename, undo, restore
    QString what;   // as the user reads it: "Saved Mia Strand"
    QStringList records;
    std::vector<SectionWas> sections;
    std::vector<PhotoWas> photos;
    quint64 undoes = 0;       // an undo: the entry it took back
    bool created = false;     // the change made the group file
    bool broughtBack = false; // the change brought back a removed group
    QString groupFile;        // remove-group: the file kept in the history folder
    QString groupPhotos;      // and the folder with its photos
    QString renamedFrom, renamedTo;
    // Where the change leaves a file and the identity it has after it (none: removed).
    QString afterPath; // relative to AppDir, or absolute for a file outside it
    std::optional<FileSystem::FileId> after;
    Held before, afterContent; // the file at afterPath before and after the change
    qint64 weight = 0;         // bytes of the entry and of the files it keeps
};

// One change to one group, recorded as it is made. The caller holds the lock of MyID/ from
// before it reads what it changes until Done; a change that fails before Write leaves nothing
// behind, one that fails between Write and its file's replacement is taken out by the next
// writer or start.
class Change
{
  public:
    Change(const DataPaths& paths, const QString& group, const QString& kind, const QString& what,
           const QStringList& records = {});
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change();

    Entry& Details() { return entry_; }
    // What the batch's commit will replace, and whether it makes the file.
    void KeepSections(IniFile::Batch& batch);
    // Keeps the record's photo as it is now (or that it has none) before the change touches
    // it. Once per record; throws naming the file when the copy cannot be made.
    void KeepPhoto(const QString& record);
    // The group file as it is now, moved into the history (a group removal), with a copy of
    // its photos; what the change leaves is then no file at all.
    void KeepGroup(const QString& groupFile, const QString& photoFolder);
    // Where KeepGroup wants the group file moved once the entry is written.
    QString KeptGroupFile() const;
    // Appends the entry and flushes it; `path` is the file the change leaves and `after` its
    // identity then (nothing: the change removes it).
    void Write(const QString& path, const std::optional<FileSystem::FileId>& after);
    // After the change: marks the entry done and drops what the limits no longer keep.
    void Done() noexcept;
    // The group was renamed, and its history folder with it.
    void MovedTo(const QString& group);

  private:
    void MakeFolder();
    // Runs a step of keeping the history; its failure says that the group was not changed.
    void Guarded(const std::function<void()>& step) const;
    QString KeptName(const QString& suffix);
    const DataPaths& paths_;
    QString group_, folder_;
    Entry entry_;
    qint64 start_ = -1;      // where the entry stands in the log, once written
    qint64 totalBefore_ = 0; // the weight of the log's entries before it
    int kept_ = 0;
    QStringList keptFiles_; // removed again when the entry is never written
    QSet<QString> photoRecords_;
    bool written_ = false;
    bool done_ = false;
};

// The group's changes that were made, oldest first (an entry whose change a crash cut short
// is left out). Each entry stands on its own: one that cannot be read is skipped, and counted
// in `damaged` when given.
std::vector<Entry> Read(const DataPaths& paths, const QString& group, int* damaged = nullptr);

// The groups with a history, as their folders are named, sorted.
QStringList GroupsWithHistory(const DataPaths& paths);

// Takes out what writers that died left in every group's history (an entry of a change never
// made, putting back the photos it names, or half an entry) and their temporary files: at
// start, while no other instance writes. Only a change proven not made (the file it names
// holds what it held before, by content) is taken back, and only the last one; a log that
// cannot be read whole is set aside (its readable entries stay in use, the whole log goes into
// a "damaged-<time>" folder beside them, and a warning says so), never acted on.
void RepairAll(const DataPaths& paths);

// --- taking changes back ---------------------------------------------------------------------

// Whether the entry removes, renames or brings back the group itself (its undo is not a matter
// of sections).
bool IsGroupChange(const Entry& e);

// What Undo takes back next: the newest change that is no undo and whose effect still stands
// (an undo that was itself undone brings its change back). Null when there is none.
const Entry* NextToUndo(const std::vector<Entry>& entries);

// What taking changes back did, as the status bar says it ("Restored Mia Strand"; empty when
// there was nothing to do), and the name the group has afterwards (a rename taken back).
struct Outcome {
    QString text;
    QString group;
};

// Takes back the group's next change (see NextToUndo), as a change of its own with history.
Outcome Undo(const DataPaths& paths, const QString& group);
// Takes back one listed change, whatever came after it.
Outcome UndoEntry(const DataPaths& paths, const QString& group, quint64 seq);
// Puts the group back as it was before change seq: every later change taken back, newest first,
// in as few changes as the history allows.
Outcome RestoreGroup(const DataPaths& paths, const QString& group, quint64 seq);
// Puts one record (and its photo) back as it was before change seq.
Outcome RestoreRecord(const DataPaths& paths, const QString& group, quint64 seq,
                      const QString& record);

// A record as it was before change seq: its section's text (empty: it did not exist) and its
// photo file (empty: none), for a preview.
struct RecordState {
    QByteArray text;
    QString photo;
};
RecordState RecordBefore(const DataPaths& paths, const QString& group,
                         const std::vector<Entry>& entries, quint64 seq, const QString& record);

// Moves the group file into the history with a copy of its photos, as one recorded change;
// false when there is no such file. `undoes` marks an undo of the change that made the group.
bool RemoveGroup(const DataPaths& paths, const QString& group, const QString& kind,
                 const QString& what, quint64 undoes = 0);

// The log and the files beside it, for tests and benchmarks.
QString LogFile(const DataPaths& paths, const QString& group);
qint64 SizeOnDisk(const DataPaths& paths, const QString& group);

} // namespace History
