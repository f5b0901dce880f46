#include "book/History.h"
#include "book/HistoryLog.h"

#include "book/Photo.h"
#include "core/Error.h"
#include "core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Telling what a writer that died left from what it made, and taking out only what is proven:
// the repair at start, before a change and before Undo, and the setting aside of a damaged log.
namespace History
{

namespace
{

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

} // namespace

QString Absolute(const DataPaths& paths, const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : paths.AppDir() + path;
}

bool Made(const DataPaths& paths, const Entry& e)
{
    const QString path = Absolute(paths, e.afterPath);
    return FileSystem::IdOfPath(path) == e.after || e.afterContent.IsAt(path);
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

// A history that holds nothing leaves no folder behind.
void RemoveIfEmpty(const DataPaths& paths, const QString& folder)
{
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
    const QString aside =
        folder + QStringLiteral("/damaged-") +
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
State RepairFolder(const DataPaths& paths, const QString& group, const QString& folder, bool whole)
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
        } catch (const RolvikError& e) {
            qCDebug(lcStore) << "photos of a change of" << group << "never made are put back at the"
                             << "next start:" << e.message();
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
    } catch (const RolvikError& e) {
        qCDebug(lcStore) << "cannot tell what" << path << "holds:" << e.message();
        return false;
    }
}

void RepairForUndo(const DataPaths& paths, const QString& group)
{
    const QString folder = GroupFolder(paths, group);
    if (QFileInfo::exists(folder + QLatin1Char('/') + kLog))
        RepairFolder(paths, group, folder, true);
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
        } catch (const RolvikError& e) {
            qCDebug(lcStore) << "the history of" << group
                             << "is repaired next time:" << e.message();
        }
    }
}

} // namespace History
