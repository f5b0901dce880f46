#include "book/History.h"
#include "book/HistoryLog.h"

#include "book/Photo.h"
#include "core/Error.h"
#include "core/Log.h"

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

std::mutex limitsMutex;
Limits limits;

// Drops the oldest entries beyond the limits, down to three quarters of the bytes kept, so that
// a full history is not rewritten on every change; the newest entry always stays.
void Compact(const DataPaths& paths, const QString& group, const QString& folder, qint64 total)
{
    const Limits now = CurrentLimits();
    const QString log = folder + QLatin1Char('/') + kLog;
    qint64 groupBytes = 0;
    try {
        groupBytes = QFileInfo(paths.GroupFile(group)).size();
    } catch (const RolvikError& e) {
        qCDebug(lcStore) << "trim of" << group << "without the group file's size:" << e.message();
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
        if (now) {
            QFile current(*now);
            if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
                continue;
        }
        folder.Make();
        Photos::Write(folder.File(p.record), bytes);
    }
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
    for (int k = 1; QFile::remove(folder_ + QStringLiteral("/%1-%2.jpg").arg(entry_.seq).arg(k));
         ++k) {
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
            RepairFolder(paths_, group_, folder_);
        } catch (...) {
            qCDebug(lcStore) << "the entry of a failed change of" << group_
                             << "is left for the next repair:" << CurrentFailure();
        }
        return;
    }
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

void Change::KeepPhoto(const QString& record)
{
    const QString folded = record.toCaseFolded();
    if (photoRecords_.contains(folded))
        return;
    photoRecords_.insert(folded);
    std::optional<QString> photo;
    try {
        photo = GroupPhotos(paths_, group_).Existing(record);
    } catch (const RolvikError& e) {
        qCDebug(lcStore) << "no photo of" << record << "to keep:" << e.message();
    }
    PhotoWas was{record, {}};
    if (photo) {
        MakeFolder();
        was.kept = KeptName(QStringLiteral("-%1.jpg").arg(++kept_));
        const QString to = folder_ + QLatin1Char('/') + was.kept;
        keptFiles_ << to;
        Guarded([&] { FileSystem::LinkOrCopy(*photo, to); });
        entry_.weight += QFileInfo(to).size();
    }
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
    // The file is still as it was: its identity now names what the change replaces (no read of
    // it; a save's batch gave its content already where a save of ours had hashed it).
    if (!entry_.before.known)
        entry_.before = {true, std::nullopt, FileSystem::IdOfPath(path)};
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
    done_ = true;
    try {
        FileSystem::AppendDurably(folder_ + QLatin1Char('/') + kLog,
                                  "#done " + QByteArray::number(entry_.seq) + ' ' +
                                      QByteArray::number(start_) + ' ' +
                                      QByteArray::number(totalBefore_) + '\n',
                                  false);
        Compact(paths_, group_, folder_, totalBefore_);
    } catch (...) { // the change is made; a history that cannot be trimmed now is next time
        qCDebug(lcStore) << "the history of" << group_
                         << "is marked done or trimmed next time:" << CurrentFailure();
    }
}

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

} // namespace History
