#include "store/Groups.h"

#include "store/Error.h"
#include "store/FileSystem.h"
#include "store/History.h"
#include "store/SyncLinks.h"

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
    }
}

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
    const QString fromFile = paths.GroupFile(from);
    if (!QFileInfo(fromFile).isFile())
        return;
    const QString toFile = paths.GroupFile(to);
    const QString fromFolder = paths.PhotoFolder(from);
    const QString toFolder = paths.PhotoFolder(to);
    const bool hasFolder = QFileInfo(fromFolder).isDir();

    // A group's records and photos stay together: never rename onto another group's file or
    // photo folder (a case variant of the same name is the same group).
    if (QFileInfo::exists(toFile) && !FileSystem::SameEntry(fromFile, toFile))
        throw RolvikError(
            QStringLiteral("Cannot rename the group \"%1\" to \"%2\": a group of that name "
                           "already exists (\"%3\").")
                .arg(from, to, Native(toFile)));
    if (hasFolder && QFileInfo::exists(toFolder) && !FileSystem::SameEntry(fromFolder, toFolder))
        throw RolvikError(
            QStringLiteral("Cannot rename the group \"%1\" to \"%2\": the photo folder \"%3\" "
                           "already exists.")
                .arg(from, to, Native(toFolder)));

    const QString newFile = paths.MyIdFolder() + QLatin1Char('/') + to + QStringLiteral(".dat");
    const QString newFolder = paths.PhotosFolder() + QLatin1Char('/') + to;
    // The rename is recorded in the group's history, which then moves with the group.
    const QString what = QStringLiteral("Renamed the group from %1 to %2").arg(from, to);
    std::optional<History::Change> history;
    if (History::CurrentLimits().enabled) {
        history.emplace(paths, from, QStringLiteral("rename"), what);
        history->Details().renamedFrom = from;
        history->Details().renamedTo = to;
        history->Details().undoes = undoes;
        // The file keeps its identity and content as it moves.
        std::optional<FileSystem::FileId> moved = FileSystem::IdOfPath(fromFile);
        if (moved)
            moved->content = FileSystem::ContentOfPath(fromFile);
        history->Write(newFile, moved);
    }
    const auto finishHistory = [&] {
        // A link to an address book follows the group; it never stands in the rename's way.
        try {
            SyncLinks::RenameGroup(paths, from, to);
        } catch (const RolvikError&) {
        }
        if (!history)
            return;
        const QString fromHistory = History::GroupFolder(paths, from);
        const QString toHistory = History::GroupFolder(paths, to);
        if (!QFileInfo::exists(toHistory) || FileSystem::SameEntry(fromHistory, toHistory)) {
            if (FileSystem::TryRename(fromHistory,
                                      History::Folder(paths) + QLatin1Char('/') + to)) {
                FileSystem::SyncFolder(History::Folder(paths));
                history->MovedTo(to);
            }
        } else {
            // A history of that name was left by an earlier group: the rename stands in both.
            History::Change arrival(paths, to, QStringLiteral("rename"), what);
            arrival.Details().renamedFrom = from;
            arrival.Details().renamedTo = to;
            arrival.Write(newFile, FileSystem::IdOfPath(newFile));
            arrival.Done();
        }
        history->Done();
    };
    if (hasFolder) {
        try {
            FileSystem::Write(JournalPath(paths), QStringList{QFileInfo(fromFile).fileName(),
                                                              QFileInfo(newFile).fileName(),
                                                              QFileInfo(fromFolder).fileName(),
                                                              QFileInfo(newFolder).fileName()}
                                                      .join(QLatin1Char('\n'))
                                                      .toUtf8());
        } catch (const RolvikError& e) {
            throw RolvikError(QStringLiteral("Cannot rename the group \"%1\" to \"%2\". %3")
                                  .arg(from, to, e.message()));
        }
    }
    try {
        FileSystem::Rename(fromFile, newFile);
    } catch (const RolvikError&) {
        if (hasFolder)
            RemoveJournal(paths);
        throw;
    }
    FileSystem::SyncFolder(paths.MyIdFolder());

    if (!hasFolder) {
        finishHistory();
        return;
    }
    try {
        FileSystem::Rename(fromFolder, newFolder);
    } catch (const RolvikError& e) {
        // Put the group file back so the group keeps its photos; when even that fails, the
        // journal stays and the next start puts the two together.
        if (!FileSystem::TryRename(newFile, fromFile))
            throw RolvikError(e.message() +
                              QStringLiteral(" The group's records are now in \"%1\" and its "
                                             "photos still in \"%2\"; the next start of the "
                                             "program puts them together.")
                                  .arg(Native(newFile), Native(fromFolder)));
        FileSystem::SyncFolder(paths.MyIdFolder());
        RemoveJournal(paths);
        throw;
    }
    FileSystem::SyncFolder(paths.PhotosFolder());
    RemoveJournal(paths);
    finishHistory();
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
    const QStringList names = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    if (names.size() != 4 || !std::all_of(names.begin(), names.end(), FileNames::IsValid)) {
        RemoveJournal(paths);
        return;
    }
    const QString fileFrom = paths.MyIdFolder() + QLatin1Char('/') + names[0];
    const QString fileTo = paths.MyIdFolder() + QLatin1Char('/') + names[1];
    const QString folderFrom = paths.PhotosFolder() + QLatin1Char('/') + names[2];
    const QString folderTo = paths.PhotosFolder() + QLatin1Char('/') + names[3];
    auto exists = [](const QString& path) { return QFileInfo::exists(path); };
    bool whole = true;
    if (!exists(fileFrom) && exists(fileTo) && exists(folderFrom) && !exists(folderTo)) {
        // The file moved, the photos did not: move them on, or else the file back.
        whole =
            FileSystem::TryRename(folderFrom, folderTo) || FileSystem::TryRename(fileTo, fileFrom);
    } else if (exists(fileFrom) && !exists(fileTo) && !exists(folderFrom) && exists(folderTo)) {
        whole = FileSystem::TryRename(folderTo, folderFrom);
    }
    FileSystem::SyncFolder(paths.PhotosFolder());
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
