#include "store/History.h"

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

std::mutex limitsMutex;
Limits limits;

const QString kLog = QStringLiteral("changes.log");

QString IdText(const std::optional<FileSystem::FileId>& id)
{
    if (!id)
        return QStringLiteral("absent");
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(id->device)
        .arg(id->inode)
        .arg(id->size)
        .arg(id->mtimeSec)
        .arg(id->mtimeNsec);
}

bool ParseId(const QString& text, std::optional<FileSystem::FileId>& id)
{
    if (text == QLatin1String("absent")) {
        id.reset();
        return true;
    }
    const QStringList p = text.split(QLatin1Char(':'));
    if (p.size() != 5)
        return false;
    bool ok[5];
    id = FileSystem::FileId{p[0].toULongLong(&ok[0]), p[1].toULongLong(&ok[1]),
                            p[2].toLongLong(&ok[2]), p[3].toLongLong(&ok[3]),
                            p[4].toLongLong(&ok[4])};
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
}

// One entry as it stands in the log.
struct Stored {
    Entry entry;
    qint64 start = 0;   // its "#change" line
    qint64 endLine = 0; // its "#end" line
    qint64 end = 0;     // after "#end", or after "#done" when done
    bool done = false;
    qint64 total = 0; // the weight of the log up to and with this entry
};

// The whole log: its complete entries, and where what follows them (half an entry) starts.
struct Parsed {
    std::vector<Stored> entries;
    qint64 validEnd = 0;
};

QByteArray Line(const QByteArray& bytes, qint64& at)
{
    const qint64 nl = bytes.indexOf('\n', at);
    if (nl < 0) {
        at = -1;
        return {};
    }
    QByteArray line = bytes.mid(at, nl - at);
    at = nl + 1;
    return line;
}

QString Rest(const QByteArray& line, int words)
{
    qsizetype at = 0;
    for (int i = 0; i < words && at >= 0; ++i) {
        at = line.indexOf(' ', at);
        if (at >= 0)
            ++at;
    }
    return at < 0 ? QString() : QString::fromUtf8(line.mid(at));
}

Parsed Parse(const QByteArray& bytes)
{
    Parsed parsed;
    qint64 at = 0;
    while (at < bytes.size()) {
        Stored s;
        s.start = at;
        QByteArray line = Line(bytes, at);
        const QList<QByteArray> head = line.split(' ');
        if (at < 0 || head.size() < 4 || head[0] != "#change")
            break;
        Entry& e = s.entry;
        e.seq = head[1].toULongLong();
        e.time = QDateTime::fromString(QString::fromLatin1(head[2]), Qt::ISODateWithMs);
        e.kind = QString::fromUtf8(head[3]);
        bool complete = false, bad = false;
        while (!complete && !bad) {
            const qint64 lineAt = at;
            line = Line(bytes, at);
            if (at < 0) {
                bad = true;
                break;
            }
            const QByteArray word =
                line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' '));
            if (word == "#what") {
                e.what = Rest(line, 1);
            } else if (word == "#record") {
                e.records << Rest(line, 1);
            } else if (word == "#undoes") {
                e.undoes = line.mid(8).toULongLong();
            } else if (word == "#created") {
                e.created = true;
            } else if (word == "#brought-back") {
                e.broughtBack = true;
            } else if (word == "#renamed-from") {
                e.renamedFrom = Rest(line, 1);
            } else if (word == "#renamed-to") {
                e.renamedTo = Rest(line, 1);
            } else if (word == "#group-file") {
                e.groupFile = Rest(line, 1);
            } else if (word == "#group-photos") {
                e.groupPhotos = Rest(line, 1);
            } else if (word == "#photo") {
                const QString kept = Rest(line, 1).section(QLatin1Char(' '), 0, 0);
                e.photos.push_back({Rest(line, 2), kept == QLatin1String("-") ? QString() : kept});
            } else if (word == "#section") {
                const qint64 length = line.split(' ').value(1).toLongLong();
                if (length < 0 || at + length + 1 > bytes.size() || bytes[at + length] != '\n') {
                    bad = true;
                    break;
                }
                e.sections.push_back({Rest(line, 2), bytes.mid(at, length), {}});
                at += length + 1;
            } else if (word == "#in-place" && !e.sections.empty()) {
                e.sections.back().inPlace = true;
            } else if (word == "#follows" && !e.sections.empty()) {
                e.sections.back().follows = Rest(line, 1);
            } else if (word == "#after") {
                const QString rest = Rest(line, 1);
                if (!ParseId(rest.section(QLatin1Char(' '), 0, 0), e.after))
                    bad = true;
                e.afterPath = rest.section(QLatin1Char(' '), 1);
            } else if (word == "#end") {
                const QList<QByteArray> end = line.split(' ');
                if (end.size() != 4 || end[1].toULongLong() != e.seq ||
                    end[2].toLongLong() != s.start) {
                    bad = true;
                    break;
                }
                s.total = end[3].toLongLong();
                s.endLine = lineAt;
                complete = true;
            } else {
                bad = true;
            }
        }
        // Files an entry keeps are its own, in its folder: a log edited to name any other file
        // is not followed there.
        const auto kept = [&e](const QString& name, const char* suffix) {
            return name.isEmpty() || QRegularExpression(QStringLiteral("^%1%2$").arg(e.seq).arg(
                                                            QLatin1String(suffix)))
                                         .match(name)
                                         .hasMatch();
        };
        for (const PhotoWas& p : e.photos)
            complete = complete && kept(p.kept, "-\\d+\\.jpg");
        complete = complete && kept(e.groupFile, "\\.dat") && kept(e.groupPhotos, "\\.photos");
        if (!complete)
            break;
        s.end = at;
        const qint64 doneAt = at;
        line = Line(bytes, at);
        if (at >= 0 && line == "#done " + QByteArray::number(e.seq) + ' ' +
                                   QByteArray::number(s.start) + ' ' +
                                   QByteArray::number(s.total)) {
            s.done = true;
            s.end = at;
        } else {
            at = doneAt;
        }
        const qint64 previous = parsed.entries.empty() ? 0 : parsed.entries.back().total;
        e.weight = s.total - previous;
        parsed.entries.push_back(std::move(s));
        parsed.validEnd = at;
        // Only the last entry may be waiting for its change: an entry after one not done means
        // the one before was taken back by hand, or the log is not ours from here on.
        if (parsed.entries.size() > 1 && !parsed.entries[parsed.entries.size() - 2].done)
            break;
    }
    return parsed;
}

Parsed ParseFile(const QString& log)
{
    QFile file(log);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw RolvikError(QStringLiteral("Cannot read \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(log), file.errorString()));
    return Parse(file.readAll());
}

QString Absolute(const DataPaths& paths, const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : paths.AppDir() + path;
}

bool Made(const DataPaths& paths, const Entry& e)
{
    return FileSystem::IdOfPath(Absolute(paths, e.afterPath)) == e.after;
}

// The number a kept file's name starts with ("12-1.jpg", "12.dat", "12.photos"); 0: none.
quint64 SeqOfFile(const QString& name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name[digits].isDigit())
        ++digits;
    return digits == 0 ? 0 : name.left(digits).toULongLong();
}

void RemoveKept(const QString& folder, const std::function<bool(quint64)>& drop)
{
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const quint64 seq = SeqOfFile(info.fileName());
        if (seq == 0 || !drop(seq))
            continue;
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

// Puts back the photos an entry names, as they were before its change.
void PutBackPhotos(const DataPaths& paths, const QString& group, const QString& folder,
                   const Entry& e)
{
    const GroupPhotos photos(paths, group);
    for (const PhotoWas& p : e.photos) {
        const auto now = photos.Existing(p.record);
        if (p.kept.isEmpty()) {
            if (now)
                Photos::Delete(*now);
            continue;
        }
        const QString kept = folder + QLatin1Char('/') + p.kept;
        // A photo the change never reached is still the file kept (a second name of it).
        if (now && FileSystem::SameEntry(*now, kept))
            continue;
        const QByteArray bytes = Photos::ReadFile(kept);
        if (now) {
            QFile current(*now);
            if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
                continue;
        }
        photos.Make();
        Photos::Write(photos.File(p.record), bytes);
    }
}

// Where the log ends and what comes next, after taking out what a dead writer left.
struct State {
    quint64 nextSeq = 1;
    qint64 total = 0;
};

// A history that holds nothing leaves no folder behind.
void RemoveIfEmpty(const DataPaths& paths, const QString& folder)
{
    QDir().rmdir(folder);
    QDir().rmdir(Folder(paths));
}

State RepairFolder(const DataPaths& paths, const QString& group, const QString& folder)
{
    const QString log = folder + QLatin1Char('/') + kLog;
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
    Parsed parsed = ParseFile(log);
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
        // The change never replaced its file: what it did to photos goes back, and so does
        // the entry.
        try {
            PutBackPhotos(paths, group, folder, last.entry);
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

QByteArray Serialized(const Entry& e, qint64 start, qint64 totalBefore, qint64& total)
{
    QByteArray out;
    out += "#change " + QByteArray::number(e.seq) + ' ' +
           e.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + ' ' + e.kind.toUtf8() + '\n';
    out += "#what " + e.what.toUtf8() + '\n';
    for (const QString& r : e.records)
        out += "#record " + r.toUtf8() + '\n';
    if (e.undoes)
        out += "#undoes " + QByteArray::number(e.undoes) + '\n';
    if (e.created)
        out += "#created\n";
    if (e.broughtBack)
        out += "#brought-back\n";
    if (!e.renamedFrom.isEmpty())
        out += "#renamed-from " + e.renamedFrom.toUtf8() + '\n';
    if (!e.renamedTo.isEmpty())
        out += "#renamed-to " + e.renamedTo.toUtf8() + '\n';
    if (!e.groupFile.isEmpty())
        out += "#group-file " + e.groupFile.toUtf8() + '\n';
    if (!e.groupPhotos.isEmpty())
        out += "#group-photos " + e.groupPhotos.toUtf8() + '\n';
    for (const PhotoWas& p : e.photos)
        out += "#photo " + (p.kept.isEmpty() ? QByteArray("-") : p.kept.toUtf8()) + ' ' +
               p.record.toUtf8() + '\n';
    for (const SectionWas& s : e.sections) {
        out += "#section " + QByteArray::number(s.text.size()) + ' ' + s.name.toUtf8() + '\n';
        out += s.text;
        out += '\n';
        if (s.inPlace)
            out += "#in-place\n";
        if (!s.follows.isEmpty())
            out += "#follows " + s.follows.toUtf8() + '\n';
    }
    out += "#after " + IdText(e.after).toLatin1() + ' ' + e.afterPath.toUtf8() + '\n';
    total = totalBefore + out.size() + e.weight;
    out += "#end " + QByteArray::number(e.seq) + ' ' + QByteArray::number(start) + ' ' +
           QByteArray::number(total) + '\n';
    return out;
}

qint64 FileBytes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    qint64 bytes = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// Drops the oldest entries beyond the limits, down to three quarters of the bytes kept, so that
// a full history is not rewritten on every change; the newest entry always stays.
void Compact(const DataPaths& paths, const QString& group, const QString& folder)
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
    const QByteArray tail = FileSystem::ReadTail(log, 160);
    const qint64 total = tail.mid(tail.lastIndexOf('\n', tail.size() - 2) + 1)
                             .split(' ')
                             .value(3)
                             .trimmed()
                             .toLongLong();
    if (total <= limit && (!oldest.isValid() || oldest >= cutoff))
        return;
    file.seek(0);
    const QByteArray bytes = file.readAll();
    file.close();
    const Parsed parsed = Parse(bytes);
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
    QByteArray out;
    qint64 running = 0;
    for (size_t i = from; i < parsed.entries.size(); ++i) {
        const Stored& s = parsed.entries[i];
        const qint64 start = out.size();
        QByteArray body = bytes.mid(s.start, s.endLine - s.start);
        // The first line stays; only the numbers of "#end" and "#done" change with the place.
        running += s.entry.weight;
        const QByteArray numbers = QByteArray::number(s.entry.seq) + ' ' +
                                   QByteArray::number(start) + ' ' + QByteArray::number(running);
        out += body + "#end " + numbers + '\n';
        if (s.done)
            out += "#done " + numbers + '\n';
    }
    FileSystem::Write(log, out);
    const quint64 firstKept = parsed.entries[from].entry.seq;
    RemoveKept(folder, [firstKept](quint64 seq) { return seq < firstKept; });
}

} // namespace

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
    return FileNames::Resolve(Folder(paths), group);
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

void Change::KeepSections(const IniFile::Batch& batch)
{
    entry_.sections.clear();
    for (auto& r : batch.ReplacedSections())
        entry_.sections.push_back(
            {std::move(r.name), std::move(r.text), std::move(r.follows), r.inPlace});
    entry_.created = !QFileInfo::exists(batch.FileName());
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
    } catch (const RolvikError&) {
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
                FileSystem::LinkOrCopy(photo.filePath(), to + QLatin1Char('/') + photo.fileName());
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
        Compact(paths_, group_, folder_);
    } catch (...) { // the change is made; a history that cannot be trimmed now is next time
    }
}

void Change::MovedTo(const QString& group)
{
    group_ = group;
    folder_ = GroupFolder(paths_, group);
}

std::vector<Entry> Read(const DataPaths& paths, const QString& group)
{
    Parsed parsed = ParseFile(LogFile(paths, group));
    std::vector<Entry> out;
    out.reserve(parsed.entries.size());
    for (Stored& s : parsed.entries)
        if (s.done || Made(paths, s.entry))
            out.push_back(std::move(s.entry));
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
            RepairFolder(paths, group, folder);
        } catch (const RolvikError&) {
        }
    }
}

} // namespace History
