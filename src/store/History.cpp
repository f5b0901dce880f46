#include "store/History.h"
#include "store/HistoryLog.h"

#include "store/Error.h"
#include "store/Photo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace History
{

namespace
{

// Guards `limits`, which CurrentLimits and SetLimits copy as a whole, so a reader cannot see half
// of a new setting.
std::mutex limitsMutex;
Limits limits;

QString Absolute(const DataPaths& paths, const QString& path)
{
    // AppDir() is joined without a slash, here and in Folder, so it has to end with one. Write
    // cuts the same prefix off, and this puts it back.
    return QDir::isAbsolutePath(path) ? path : paths.AppDir() + path;
}

bool Made(const DataPaths& paths, const Entry& e)
{
    const QString path = Absolute(paths, e.afterPath);
    return FileSystem::IdOfPath(path) == e.after || e.afterContent.IsAt(path);
}

// The file a change of this group can leave: the group file (a rename's new one too), or for a
// change of one photo alone, that photo.
bool OwnFile(const DataPaths& paths, const QString& group, const Entry& e)
{
    const QString path = Absolute(paths, e.afterPath);
    const auto same = [&](const QString& a, const QString& b) {
        return QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    try {
        if (same(path, paths.GroupFile(group)) ||
            (!e.renamedTo.isEmpty() && same(path, paths.GroupFile(e.renamedTo))))
            return true;
        return e.sections.empty() && e.photos.size() == 1 &&
               same(path, GroupPhotos(paths, group).File(e.photos.front().record));
    } catch (const RolvikError&) {
        return false;
    }
}

// Proof that a change never replaced its file: the file holds what it held before.
bool ProvenNotMade(const DataPaths& paths, const QString& group, const Entry& e)
{
    return OwnFile(paths, group, e) && e.before.IsAt(Absolute(paths, e.afterPath)) &&
           !Made(paths, e);
}

// An entry not marked done that a later one stands on: the later change began from the file
// this one left, so this one was made.
bool MadeBefore(const Entry& e, const Entry& next)
{
    return e.afterContent.known && next.before.known &&
           e.afterContent.content == next.before.content;
}

// The entries whose changes were made, as far as the log itself tells (the last one not marked
// done needs a look at its file).
std::vector<const Stored*> MadeEntries(const Parsed& parsed)
{
    std::vector<const Stored*> made;
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        const Stored& s = parsed.entries[i];
        if (s.done ||
            (i + 1 < parsed.entries.size() && MadeBefore(s.entry, parsed.entries[i + 1].entry)))
            made.push_back(&s);
    }
    return made;
}

// The number a kept file's name starts with ("12-1.jpg", "12.dat", "12.photos"); 0: none.
quint64 SeqOfFile(const QString& name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name[digits].isDigit())
        ++digits;
    // "12-1.jpg" has two leading digits and gives 12. A number too large for 64 bits also gives 0,
    // and RemoveKept then leaves the file alone.
    return digits == 0 ? 0 : name.left(digits).toULongLong();
}

// Removes the kept files and folders whose entry number `drop` accepts. Names without a leading
// number do not belong to an entry and stay.
void RemoveKept(const QString& folder, const std::function<bool(quint64)>& drop)
{
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const quint64 seq = SeqOfFile(info.fileName());
        if (seq == 0 || !drop(seq))
            continue;
        // isDir() follows links, so a link to a folder is removed as a link and the folder it
        // points to keeps its contents.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

// Where the log ends and what comes next, after taking out what a dead writer left.
struct State {
    // Numbers start at 1 because SeqOfFile uses 0 for "no number". `total` is the sum of the
    // entries' weights up to the last one.
    quint64 nextSeq = 1;
    qint64 total = 0;
};

// A history that holds nothing leaves no folder behind.
void RemoveIfEmpty(const DataPaths& paths, const QString& folder)
{
    // rmdir removes only empty folders, so both calls do nothing while this group, or another one,
    // still has something kept.
    QDir().rmdir(folder);
    QDir().rmdir(Folder(paths));
}

// Sets a log that cannot be read whole aside: the whole log, and every kept file that no
// readable entry names, go into a folder of their own beside it; the log goes on with the entries
// that can be read and were made. Nothing is put back: what a damaged log says is not acted on.
State SetAside(const DataPaths& paths, const QString& group, const QString& folder,
               const QByteArray& bytes, const Parsed& parsed)
{
    std::vector<const Stored*> kept = MadeEntries(parsed);
    if (!parsed.entries.empty() && !parsed.entries.back().done &&
        Made(paths, parsed.entries.back().entry))
        kept.push_back(&parsed.entries.back());
    const QString aside = folder + QStringLiteral("/damaged-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
    FileSystem::MakeFolder(aside);
    FileSystem::Write(aside + QLatin1Char('/') + kLog, bytes);
    QSet<quint64> live;
    for (const Stored* s : kept)
        live.insert(s->entry.seq);
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const quint64 seq = SeqOfFile(info.fileName());
        if (seq != 0 && !live.contains(seq))
            FileSystem::TryRename(info.filePath(), aside + QLatin1Char('/') + info.fileName());
    }
    FileSystem::SyncFolder(aside);
    const QByteArray rewritten = Rewritten(bytes, kept);
    FileSystem::Write(folder + QLatin1Char('/') + kLog, rewritten);
    FileSystem::AddWarning(
        QStringLiteral("The history of the group \"%1\" was damaged: %2 of its changes could not "
                       "be read or told apart from changes never made. The %3 that could are "
                       "kept and can be undone; the whole history as it was is in \"%4\".")
            .arg(group)
            .arg(qsizetype(parsed.damaged) + qsizetype(parsed.entries.size() - kept.size()))
            .arg(kept.size())
            .arg(QDir::toNativeSeparators(aside)));
    const Parsed now = Parse(rewritten);
    return {now.entries.empty() ? 1 : now.entries.back().entry.seq + 1,
            now.entries.empty() ? 0 : now.entries.back().total};
}

// Whether a log needs setting aside: a stretch that is no entry, or an entry not done that no
// later one shows was made.
bool NeedsSettingAside(const Parsed& parsed)
{
    if (parsed.damaged > 0)
        return true;
    const size_t made = MadeEntries(parsed).size();
    const bool lastOpen = !parsed.entries.empty() && !parsed.entries.back().done;
    return made + (lastOpen ? 1 : 0) != parsed.entries.size();
}

// `whole`: read the whole log even when its last line says it is done, to find damage further
// up (Undo and the trim do, before they act on what the log says).
State RepairFolder(const DataPaths& paths, const QString& group, const QString& folder,
                   bool whole = false)
{
    const QString log = folder + QLatin1Char('/') + kLog;
    if (!whole) {
        // The common case reads a line: the last entry is done.
        const QByteArray tail = FileSystem::ReadTail(log, 160);
        if (tail.isEmpty())
            return {};
        if (tail.endsWith('\n')) {
            const qsizetype from = tail.lastIndexOf('\n', tail.size() - 2) + 1;
            const QList<QByteArray> done = tail.mid(from, tail.size() - from - 1).split(' ');
            if (from > 0 && done.size() == 4 && done[0] == "#done")
                return {done[1].toULongLong() + 1, done[3].toLongLong()};
        }
    }
    const QByteArray bytes = ReadLog(log);
    if (bytes.isEmpty())
        return {};
    Parsed parsed = Parse(bytes);
    if (NeedsSettingAside(parsed))
        return SetAside(paths, group, folder, bytes, parsed);
    qint64 keep = parsed.validEnd;
    if (!parsed.entries.empty() && !parsed.entries.back().done) {
        Stored& last = parsed.entries.back();
        if (Made(paths, last.entry)) {
            keep = last.end;
            FileSystem::Truncate(log, keep);
            FileSystem::AppendDurably(log, "#done " + QByteArray::number(last.entry.seq) + ' ' +
                                               QByteArray::number(last.start) + ' ' +
                                               QByteArray::number(last.total) + '\n');
            return {last.entry.seq + 1, last.total};
        }
        // Only a change proven never made is taken back; anything else is not ours to guess.
        if (!ProvenNotMade(paths, group, last.entry))
            return SetAside(paths, group, folder, bytes, parsed);
        // The change never replaced its file: what it did to photos goes back, and so does
        // the entry.
        try {
            std::vector<PhotoWas> photos = last.entry.photos;
            for (PhotoWas& p : photos)
                if (!p.kept.isEmpty())
                    p.kept = folder + QLatin1Char('/') + p.kept;
            PutPhotos(paths, group, photos);
        } catch (const RolvikError&) {
            return {last.entry.seq + 1, last.total}; // kept for the next start to try again
        }
        keep = last.start;
        parsed.entries.pop_back();
    }
    const quint64 next = parsed.entries.empty() ? 1 : parsed.entries.back().entry.seq + 1;
    FileSystem::Truncate(log, keep);
    RemoveKept(folder, [next](quint64 seq) { return seq >= next; });
    if (keep == 0) {
        QFile::remove(log);
        RemoveIfEmpty(paths, folder);
    }
    return {next, parsed.entries.empty() ? 0 : parsed.entries.back().total};
}

QString TrimNote(const QString& folder)
{
    return folder + QStringLiteral("/.trim");
}

// Drops the kept files a trim cut short left behind.
void FinishTrim(const QString& folder)
{
    QFile note(TrimNote(folder));
    if (!note.open(QIODevice::ReadOnly))
        return;
    bool ok = false;
    const quint64 firstKept = note.readAll().trimmed().toULongLong(&ok);
    note.close();
    if (ok)
        RemoveKept(folder, [firstKept](quint64 seq) { return seq < firstKept; });
    QFile::remove(note.fileName());
}

// Drops the oldest entries beyond the limits, down to three quarters of the bytes kept, so that
// a full history is not rewritten on every change; the newest entry always stays.
void Compact(const DataPaths& paths, const QString& group, const QString& folder, qint64 total)
{
    const Limits now = CurrentLimits();
    const QString log = folder + QLatin1Char('/') + kLog;
    qint64 groupBytes = 0;
    try {
        groupBytes = QFileInfo(paths.GroupFile(group)).size();
    } catch (const RolvikError&) {
    }
    const qint64 limit = std::max(now.minBytes, 2 * groupBytes);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-now.days);
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = file.read(64);
    const QList<QByteArray> words = head.left(head.indexOf('\n')).split(' ');
    const QDateTime oldest =
        QDateTime::fromString(QString::fromLatin1(words.value(2)), Qt::ISODateWithMs);
    if (total <= limit && (!oldest.isValid() || oldest >= cutoff))
        return;
    file.seek(0);
    const QByteArray bytes = file.readAll();
    file.close();
    const Parsed parsed = Parse(bytes);
    // A trim never drops what it cannot read the date of: such a log is set aside instead.
    if (NeedsSettingAside(parsed)) {
        SetAside(paths, group, folder, bytes, parsed);
        return;
    }
    if (parsed.entries.empty() || !parsed.entries.back().done)
        return;
    size_t from = parsed.entries.size() - 1;
    qint64 kept = parsed.entries.back().entry.weight;
    while (from > 0) {
        const Stored& s = parsed.entries[from - 1];
        if (s.entry.time < cutoff || kept + s.entry.weight > limit * 3 / 4)
            break;
        kept += s.entry.weight;
        --from;
    }
    if (from == 0 && total <= limit)
        return;
    std::vector<const Stored*> staying;
    for (size_t i = from; i < parsed.entries.size(); ++i)
        staying.push_back(&parsed.entries[i]);
    const QByteArray out = Rewritten(bytes, staying);
    // What the trim drops is noted first: a kill between the new log and the last file dropped
    // leaves the note, and the next start drops the rest.
    const quint64 firstKept = parsed.entries[from].entry.seq;
    const QString note = TrimNote(folder);
    FileSystem::Write(note, QByteArray::number(firstKept));
    FileSystem::Write(log, out);
    RemoveKept(folder, [firstKept](quint64 seq) { return seq < firstKept; });
    QFile::remove(note);
}

} // namespace

// Brings photos back to their state before a change. An empty `kept` means the record had no photo
// then, so one that is there now is deleted; otherwise `kept` must be a full path. Running it
// twice does no harm, which RepairFolder depends on.
void PutPhotos(const DataPaths& paths, const QString& group, const std::vector<PhotoWas>& photos)
{
    const GroupPhotos folder(paths, group);
    for (const PhotoWas& p : photos) {
        const auto now = folder.Existing(p.record);
        if (p.kept.isEmpty()) {
            if (now)
                Photos::Delete(*now);
            continue;
        }
        // A photo a change never reached is still the file kept (a second name of it).
        if (now && FileSystem::SameEntry(*now, p.kept))
            continue;
        const QByteArray bytes = Photos::ReadFile(p.kept);
        // A photo with the same bytes is not written again.
        if (now) {
            QFile current(*now);
            if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
                continue;
        }
        folder.Make();
        Photos::Write(folder.File(p.record), bytes);
    }
}

bool Held::IsAt(const QString& path) const
{
    if (!known)
        return false;
    if (this->id)
        return FileSystem::IdOfPath(path) == this->id;
    const std::optional<FileSystem::FileId> id = FileSystem::IdOfPath(path);
    if (!content || !id)
        return !content && !id;
    if (id->size != content->size)
        return false;
    try {
        return FileSystem::ContentOfPath(path) == content;
    } catch (const RolvikError&) {
        return false;
    }
}

void RepairForUndo(const DataPaths& paths, const QString& group)
{
    const QString folder = GroupFolder(paths, group);
    if (QFileInfo::exists(folder + QLatin1Char('/') + kLog))
        RepairFolder(paths, group, folder, true);
}

Limits CurrentLimits()
{
    const std::lock_guard lock(limitsMutex);
    return limits;
}

void SetLimits(const Limits& value)
{
    const std::lock_guard lock(limitsMutex);
    limits = value;
}

QString Folder(const DataPaths& paths)
{
    return paths.AppDir() + QStringLiteral("History");
}

QString GroupFolder(const DataPaths& paths, const QString& group)
{
    if (!DataPaths::IsValidGroupName(group))
        FileNames::ThrowCannotCreate(Folder(paths) + QLatin1Char('/') + group);
    return paths.FolderOfGroup(Folder(paths), group);
}

QString LogFile(const DataPaths& paths, const QString& group)
{
    return GroupFolder(paths, group) + QLatin1Char('/') + kLog;
}

qint64 SizeOnDisk(const DataPaths& paths, const QString& group)
{
    qint64 bytes = 0;
    // Subfolders are included for the ".photos" folders of removed groups. A photo kept as a hard
    // link counts in full, though it shares its bytes with the live photo.
    QDirIterator it(GroupFolder(paths, group), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

Change::Change(const DataPaths& paths, const QString& group, const QString& kind,
               const QString& what, const QStringList& records)
    : paths_(paths), group_(group), folder_(GroupFolder(paths, group))
{
    const State state = RepairFolder(paths, group, folder_);
    entry_.seq = state.nextSeq;
    // A writer killed before its entry was written left what it kept under this number.
    for (int k = 1; QFile::remove(folder_ + QStringLiteral("/%1-%2.jpg").arg(entry_.seq).arg(k)); ++k) {
    }
    QFile::remove(folder_ + QStringLiteral("/%1.dat").arg(entry_.seq));
    if (const QString photos = folder_ + QStringLiteral("/%1.photos").arg(entry_.seq);
        QFileInfo(photos).isDir())
        QDir(photos).removeRecursively();
    totalBefore_ = state.total;
    entry_.time = QDateTime::currentDateTimeUtc();
    entry_.kind = kind;
    entry_.what = what;
    entry_.records = records;
}

Change::~Change()
{
    if (written_ && !done_) {
        // The change failed after its entry was written: the entry goes, and so does whatever
        // the change did to photos.
        try {
            // The file's id decides here too. If RenameGroup put the group file back, the entry is
            // dropped; if the file stayed under its new name, the entry is completed instead. An
            // error must not leave a destructor, so the entry then waits for the next repair.
            RepairFolder(paths_, group_, folder_);
        } catch (...) {
        }
        return;
    }
    // No entry refers to the kept files, either because Write was not reached or because it
    // failed, so they are removed.
    if (!written_) {
        for (const QString& file : keptFiles_) {
            if (QFileInfo(file).isDir())
                QDir(file).removeRecursively();
            else
                QFile::remove(file);
        }
        RemoveIfEmpty(paths_, folder_);
    }
}

void Change::MakeFolder()
{
    Guarded([this] {
        FileSystem::MakeFolder(Folder(paths_));
        FileSystem::MakeFolder(folder_);
    });
}

// The message promises an unchanged group, so this may wrap only steps that run before the group's
// own files are touched.
void Change::Guarded(const std::function<void()>& step) const
{
    try {
        step();
    } catch (const RolvikError& e) {
        throw RolvikError(QStringLiteral("The group \"%1\" was not changed: what the change "
                                         "replaces could not be kept in its history. %2")
                              .arg(group_, e.message()));
    }
}

void Change::KeepSections(IniFile::Batch& batch)
{
    batch.IdentifyWritten();
    entry_.sections.clear();
    for (auto& r : batch.ReplacedSections())
        entry_.sections.push_back(
            {std::move(r.name), std::move(r.text), std::move(r.follows), r.inPlace});
    entry_.created = !QFileInfo::exists(batch.FileName());
    entry_.before.known = true;
    // The batch holds the lock, so the file is the one it stands on: its content when a save
    // of ours hashed it, else its identity (no second read of a large file on every save).
    if (!entry_.created) {
        entry_.before.content = batch.BaseContent();
        if (!entry_.before.content)
            entry_.before.id = FileSystem::IdOfPath(batch.FileName());
    }
}

QString Change::KeptName(const QString& suffix)
{
    return QString::number(entry_.seq) + suffix;
}

// Must run before the photo is changed. Only the first call for a record counts, in any letter
// case, so a second step of the same change cannot overwrite the original state.
void Change::KeepPhoto(const QString& record)
{
    const QString folded = record.toCaseFolded();
    if (photoRecords_.contains(folded))
        return;
    photoRecords_.insert(folded);
    std::optional<QString> photo;
    try {
        photo = GroupPhotos(paths_, group_).Existing(record);
    } catch (const RolvikError&) {
    }
    PhotoWas was{record, {}};
    if (photo) {
        MakeFolder();
        was.kept = KeptName(QStringLiteral("-%1.jpg").arg(++kept_));
        const QString to = folder_ + QLatin1Char('/') + was.kept;
        // Listed before the copy is made, so that the destructor also removes one that failed
        // halfway.
        keptFiles_ << to;
        Guarded([&] { FileSystem::LinkOrCopy(*photo, to); });
        entry_.weight += QFileInfo(to).size();
    }
    // A record without a photo is noted as well, with an empty name, so that undoing the change
    // deletes a photo it added.
    entry_.photos.push_back(was);
}

void Change::KeepGroup(const QString& groupFile, const QString& photoFolder)
{
    MakeFolder();
    entry_.groupFile = KeptName(QStringLiteral(".dat"));
    entry_.weight += QFileInfo(groupFile).size();
    if (QFileInfo(photoFolder).isDir()) {
        entry_.groupPhotos = KeptName(QStringLiteral(".photos"));
        const QString to = folder_ + QLatin1Char('/') + entry_.groupPhotos;
        keptFiles_ << to;
        Guarded([&] { FileSystem::MakeFolder(to); });
        QDir dir(photoFolder);
        for (const QFileInfo& photo : dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files)) {
            Guarded([&] {
                // The photo folder stays where it is: a second name of each photo would take
                // any later edit of it in place into the history.
                FileSystem::CloneOrCopy(photo.filePath(), to + QLatin1Char('/') + photo.fileName());
            });
            entry_.weight += photo.size();
        }
        FileSystem::SyncFolder(to);
    }
    FileSystem::SyncFolder(folder_);
}

QString Change::KeptGroupFile() const
{
    return folder_ + QLatin1Char('/') + entry_.groupFile;
}

void Change::Write(const QString& path, const std::optional<FileSystem::FileId>& after)
{
    const QString app = paths_.AppDir();
    entry_.afterPath = path.startsWith(app) ? path.mid(app.size()) : path;
    entry_.after = after;
    // The file is still as it was: what it holds now is what the change replaces.
    if (!entry_.before.known)
        Guarded([&] { entry_.before = {true, FileSystem::ContentOfPath(path)}; });
    if (!after)
        entry_.afterContent = {true, std::nullopt};
    else if (after->content)
        entry_.afterContent = {true, after->content};
    MakeFolder();
    if (!keptFiles_.isEmpty())
        FileSystem::SyncFolder(folder_);
    const QString log = folder_ + QLatin1Char('/') + kLog;
    const qint64 start = QFileInfo(log).size();
    qint64 total = 0;
    const QByteArray bytes = Serialized(entry_, start, totalBefore_, total);
    try {
        Guarded([&] { FileSystem::AppendDurably(log, bytes); });
    } catch (...) {
        // What part of the entry got in goes again; the change is not made.
        if (start == 0)
            QFile::remove(log);
        else
            QFile(log).resize(start);
        throw;
    }
    start_ = start;
    totalBefore_ = total; // from here: the total with this entry
    written_ = true;
}

void Change::Done() noexcept
{
    if (!written_)
        return;
    // Set before the append, so that a failure there does not make the destructor undo a finished
    // change; Made still recognises the entry. Compact comes after the line because it leaves a
    // log with an open last entry alone.
    done_ = true;
    try {
        FileSystem::AppendDurably(folder_ + QLatin1Char('/') + kLog,
                                  "#done " + QByteArray::number(entry_.seq) + ' ' +
                                      QByteArray::number(start_) + ' ' +
                                      QByteArray::number(totalBefore_) + '\n',
                                  false);
        Compact(paths_, group_, folder_, totalBefore_);
    } catch (...) { // the change is made; a history that cannot be trimmed now is next time
    }
}

// Moves nothing itself: the caller has already renamed the folder. It must come before Done, which
// would otherwise look for the log under the old name.
void Change::MovedTo(const QString& group)
{
    group_ = group;
    folder_ = GroupFolder(paths_, group);
}

std::vector<Entry> Read(const DataPaths& paths, const QString& group, int* damaged)
{
    const Parsed parsed = ParseFile(LogFile(paths, group));
    std::vector<const Stored*> made = MadeEntries(parsed);
    if (!parsed.entries.empty() && !parsed.entries.back().done &&
        Made(paths, parsed.entries.back().entry))
        made.push_back(&parsed.entries.back());
    if (damaged)
        *damaged = parsed.damaged;
    std::vector<Entry> out;
    out.reserve(made.size());
    for (const Stored* s : made)
        out.push_back(s->entry);
    return out;
}

QStringList GroupsWithHistory(const DataPaths& paths)
{
    QStringList names;
    QDir dir(Folder(paths));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (DataPaths::IsValidGroupName(name) &&
            QFileInfo::exists(dir.filePath(name + QLatin1Char('/') + kLog)))
            names << name;
    SortNames(names);
    return names;
}

void RepairAll(const DataPaths& paths)
{
    if (!QFileInfo(Folder(paths)).isDir() || !QFileInfo(paths.MyIdFolder()).isDir())
        return;
    const FileSystem::FolderLock lock(paths.MyIdFolder(), false);
    if (!lock.Held())
        return; // a writer is at work: it repairs what it touches
    for (const QString& group : GroupsWithHistory(paths)) {
        try {
            const QString folder = GroupFolder(paths, group);
            FileSystem::RemoveLeftovers(folder);
            FinishTrim(folder);
            RepairFolder(paths, group, folder);
        } catch (const RolvikError&) {
        }
    }
}

} // namespace History
