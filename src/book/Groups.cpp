#include "book/Groups.h"

#include "book/History.h"
#include "book/SyncLinks.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace
{

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A group rename moves two things, the group file and the photo folder. What it is about to do
// is written here first, so that a start after a crash between the two can finish it. The name
// has no ".dat", so it is never taken for a group.
QString JournalPath(const DataPaths& paths)
{
    return paths.MyIdFolder() + QStringLiteral("/.rolvik-rename");
}

void RemoveJournal(const DataPaths& paths)
{
    QFile::remove(JournalPath(paths));
    FileSystem::SyncFolder(paths.MyIdFolder());
}

} // namespace

namespace Groups
{

void CheckMyID(const DataPaths& paths)
{
    FileSystem::MakeFolder(paths.MyIdFolder());
}

void CreateGroupFile(const DataPaths& paths, const QString& group)
{
    const QString path = paths.GroupFile(group);
    const FileSystem::FolderLock lock(paths.MyIdFolder());
    if (QFileInfo::exists(path))
        return;
    if (FileSystem::CreateNewFile(path))
        FileSystem::SyncFolder(paths.MyIdFolder());
}

void RemoveGroupFile(const DataPaths& paths, const QString& group) noexcept
{
    if (!DataPaths::IsValidGroupName(group))
        return;
    try {
        // The file goes into the history, with a copy of its photos, so that it can come back.
        if (History::CurrentLimits().enabled) {
            History::RemoveGroup(paths, group, QStringLiteral("remove-group"),
                                 QStringLiteral("Removed the group %1").arg(group));
            return;
        }
        const QString path = paths.GroupFile(group);
        const FileSystem::FolderLock lock(paths.MyIdFolder());
        if (QFileInfo(path).isFile() && QFile::remove(path))
            FileSystem::SyncFolder(paths.MyIdFolder());
    } catch (...) {
        qCDebug(lcStore) << "the group" << group << "was not removed:" << CurrentFailure();
    }
}

namespace
{

// Everything a rename moves, from its place to its new one: the group file, the photo folder
// and the history folder (those two when the group has them), and the group's sync link. The
// journal holds the names, so that the next start finishes a rename a crash cut short, or
// takes back its first steps, whichever keeps the group whole.
struct RenamePlan {
    QString fromGroup, toGroup;
    QString fileFrom, fileTo;       // paths in MyID/
    QString photosFrom, photosTo;   // in Photos/; empty: no photo folder
    QString historyFrom, historyTo; // in History/; empty: no history

    QStringList JournalLines() const
    {
        const auto name = [](const QString& path) {
            return path.isEmpty() ? QString() : QFileInfo(path).fileName();
        };
        return {name(fileFrom),    name(fileTo),    name(photosFrom), name(photosTo),
                name(historyFrom), name(historyTo), fromGroup,        toGroup};
    }
    static std::optional<RenamePlan> FromJournal(const DataPaths& paths, const QStringList& lines)
    {
        // Four lines: a journal of an earlier version, without the history and the link.
        if (lines.size() != 4 && lines.size() != 8)
            return std::nullopt;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!(lines[i].isEmpty() && i >= 2) && !FileNames::IsValid(lines[i]))
                return std::nullopt;
        const auto in = [](const QString& folder, const QString& name) {
            return name.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
        };
        RenamePlan plan;
        plan.fileFrom = in(paths.MyIdFolder(), lines[0]);
        plan.fileTo = in(paths.MyIdFolder(), lines[1]);
        plan.photosFrom = in(paths.PhotosFolder(), lines[2]);
        plan.photosTo = in(paths.PhotosFolder(), lines[3]);
        if (lines.size() == 8) {
            plan.historyFrom = in(History::Folder(paths), lines[4]);
            plan.historyTo = in(History::Folder(paths), lines[5]);
            plan.fromGroup = lines[6];
            plan.toGroup = lines[7];
        }
        return plan;
    }
};

bool Exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Moves one piece on (or back) when it is still where it was and its new place is free.
bool MovePiece(const QString& from, const QString& to)
{
    if (from.isEmpty() || !Exists(from) || Exists(to))
        return true;
    return FileSystem::TryRename(from, to);
}

// The link follows the group; a failure leaves the journal for the next start to try again.
bool MoveLink(const DataPaths& paths, const RenamePlan& plan)
{
    if (plan.fromGroup.isEmpty())
        return true;
    try {
        SyncLinks::RenameGroup(paths, plan.fromGroup, plan.toGroup);
        return true;
    } catch (const RolvikError& e) {
        qCDebug(lcStore) << "the link of" << plan.fromGroup
                         << "follows it at the next start:" << e.message();
        return false;
    }
}

// A history of the new name left by a removed group goes aside under a name of its own (still
// listed, its group can still be brought back), so that the two histories never mix.
void SetOldHistoryAside(const DataPaths& paths, const RenamePlan& plan)
{
    if (plan.historyTo.isEmpty() || !Exists(plan.historyTo) ||
        FileSystem::SameEntry(plan.historyFrom, plan.historyTo))
        return;
    const QString base = QFileInfo(plan.historyTo).fileName() + QStringLiteral(" (removed)");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(History::Folder(paths) + QLatin1Char('/') + aside); ++n)
        aside = base + QStringLiteral(" %1").arg(n);
    FileSystem::Rename(plan.historyTo, History::Folder(paths) + QLatin1Char('/') + aside);
    FileSystem::SyncFolder(History::Folder(paths));
}

RenamePlan PlanRename(const DataPaths& paths, const QString& from, const QString& to)
{
    RenamePlan plan;
    plan.fromGroup = from;
    plan.toGroup = to;
    plan.fileFrom = paths.GroupFile(from);
    plan.fileTo = paths.MyIdFolder() + QLatin1Char('/') + to + QStringLiteral(".dat");
    const QString toFile = paths.GroupFile(to);
    const QString photosFrom = paths.PhotoFolder(from);
    const QString photosTo = paths.PhotoFolder(to);
    const bool hasPhotos = QFileInfo(photosFrom).isDir();

    // A group's records and photos stay together: never rename onto another group's file or
    // photo folder (a case variant of the same name is the same group).
    if (QFileInfo::exists(toFile) && !FileSystem::SameEntry(plan.fileFrom, toFile))
        throw RolvikError(
            QStringLiteral("Cannot rename the group \"%1\" to \"%2\": a group of that name "
                           "already exists (\"%3\").")
                .arg(from, to, Native(toFile)));
    if (hasPhotos && QFileInfo::exists(photosTo) && !FileSystem::SameEntry(photosFrom, photosTo))
        throw RolvikError(
            QStringLiteral("Cannot rename the group \"%1\" to \"%2\": the photo folder \"%3\" "
                           "already exists.")
                .arg(from, to, Native(photosTo)));
    if (hasPhotos) {
        plan.photosFrom = photosFrom;
        plan.photosTo = paths.PhotosFolder() + QLatin1Char('/') + to;
    }
    plan.historyFrom = History::GroupFolder(paths, from);
    plan.historyTo = History::Folder(paths) + QLatin1Char('/') + to;
    return plan;
}

void WriteJournal(const DataPaths& paths, const RenamePlan& plan)
{
    try {
        FileSystem::Write(JournalPath(paths), plan.JournalLines().join(QLatin1Char('\n')).toUtf8());
    } catch (const RolvikError& e) {
        throw RolvikError(QStringLiteral("Cannot rename the group \"%1\" to \"%2\". %3")
                              .arg(plan.fromGroup, plan.toGroup, e.message()));
    }
}

// The steps after the file moved: the photos (a failure moves the file back and throws), then
// the history and the link (a failure leaves the journal for the next start).
void MoveTheRest(const DataPaths& paths, const RenamePlan& plan)
{
    if (!plan.photosFrom.isEmpty()) {
        try {
            FileSystem::Rename(plan.photosFrom, plan.photosTo);
        } catch (const RolvikError& e) {
            // Put the group file back so the group keeps its photos; when even that fails, the
            // journal stays and the next start puts the two together.
            if (!FileSystem::TryRename(plan.fileTo, plan.fileFrom))
                throw RolvikError(e.message() +
                                  QStringLiteral(" The group's records are now in \"%1\" and its "
                                                 "photos still in \"%2\"; the next start of the "
                                                 "program puts them together.")
                                      .arg(Native(plan.fileTo), Native(plan.photosFrom)));
            FileSystem::SyncFolder(paths.MyIdFolder());
            RemoveJournal(paths);
            throw;
        }
        FileSystem::SyncFolder(paths.PhotosFolder());
    }
    const bool history = MovePiece(plan.historyFrom, plan.historyTo);
    if (history && Exists(plan.historyTo))
        FileSystem::SyncFolder(History::Folder(paths));
    if (history && MoveLink(paths, plan))
        RemoveJournal(paths);
}

} // namespace

void RenameGroup(const DataPaths& paths, const QString& from, const QString& to, quint64 undoes)
{
    if (!DataPaths::IsValidGroupName(from))
        return;
    // A name no file can have is refused in words, as adding such a group is.
    if (!DataPaths::IsValidGroupName(to))
        FileNames::ThrowCannotCreate(paths.MyIdFolder() + QLatin1Char('/') + to +
                                     QStringLiteral(".dat"));
    // No other writer may replace the group file while it moves.
    const FileSystem::FolderLock lock(paths.MyIdFolder());
    if (!QFileInfo(paths.GroupFile(from)).isFile())
        return;
    const RenamePlan plan = PlanRename(paths, from, to);

    // The rename is recorded in the group's history, which then moves with the group.
    std::optional<History::Change> history;
    if (History::CurrentLimits().enabled) {
        history.emplace(paths, from, QStringLiteral("rename"),
                        QStringLiteral("Renamed the group from %1 to %2").arg(from, to));
        history->Details().renamedFrom = from;
        history->Details().renamedTo = to;
        history->Details().undoes = undoes;
        // The file keeps its identity and content as it moves.
        std::optional<FileSystem::FileId> moved = FileSystem::IdOfPath(plan.fileFrom);
        if (moved)
            moved->content = FileSystem::ContentOfPath(plan.fileFrom);
        history->Write(plan.fileTo, moved);
    }
    SetOldHistoryAside(paths, plan);
    WriteJournal(paths, plan);
    try {
        FileSystem::Rename(plan.fileFrom, plan.fileTo);
    } catch (const RolvikError&) {
        RemoveJournal(paths);
        throw;
    }
    FileSystem::SyncFolder(paths.MyIdFolder());
    MoveTheRest(paths, plan);
    if (history) {
        if (Exists(plan.historyTo))
            history->MovedTo(to);
        history->Done();
    }
}

void FinishRename(const DataPaths& paths)
{
    const QString journal = JournalPath(paths);
    if (!QFileInfo(journal).isFile())
        return;
    const FileSystem::FolderLock lock(paths.MyIdFolder());
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<RenamePlan> plan =
        RenamePlan::FromJournal(paths, QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
    file.close();
    if (!plan) {
        RemoveJournal(paths);
        return;
    }
    bool whole = true;
    if (!Exists(plan->fileFrom) && Exists(plan->fileTo)) {
        // The file moved: the rest follows it (or, when the photos cannot, the file goes back).
        if (!MovePiece(plan->photosFrom, plan->photosTo))
            whole = FileSystem::TryRename(plan->fileTo, plan->fileFrom) &&
                    MovePiece(plan->historyTo, plan->historyFrom);
        else
            whole = MovePiece(plan->historyFrom, plan->historyTo) && MoveLink(paths, *plan);
    } else if (Exists(plan->fileFrom) && !Exists(plan->fileTo)) {
        // The file never moved: whatever did goes back.
        whole = MovePiece(plan->photosTo, plan->photosFrom) &&
                MovePiece(plan->historyTo, plan->historyFrom);
    }
    FileSystem::SyncFolder(paths.PhotosFolder());
    FileSystem::SyncFolder(History::Folder(paths));
    if (whole)
        RemoveJournal(paths);
}

QString MakePhotoFolder(const DataPaths& paths, const QString& group)
{
    const GroupPhotos photos(paths, group);
    photos.Make();
    return photos.Folder();
}

} // namespace Groups
