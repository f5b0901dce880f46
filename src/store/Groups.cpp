#include "store/Groups.h"

#include "store/Error.h"
#include "store/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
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
        const QString path = paths.GroupFile(group);
        const FileSystem::FolderLock lock(paths.MyIdFolder());
        if (QFileInfo(path).isFile() && QFile::remove(path))
            FileSystem::SyncFolder(paths.MyIdFolder());
    } catch (...) {
    }
}

void RenameGroup(const DataPaths& paths, const QString& from, const QString& to)
{
    if (!DataPaths::IsValidGroupName(from) || !DataPaths::IsValidGroupName(to))
        return;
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
    FileSystem::Rename(fromFile, newFile);
    FileSystem::SyncFolder(paths.MyIdFolder());

    if (!hasFolder)
        return;
    const QString newFolder = paths.PhotosFolder() + QLatin1Char('/') + to;
    try {
        FileSystem::Rename(fromFolder, newFolder);
    } catch (const RolvikError&) {
        // Put the group file back so the group keeps its photos.
        FileSystem::TryRename(newFile, fromFile);
        FileSystem::SyncFolder(paths.MyIdFolder());
        throw;
    }
    FileSystem::SyncFolder(paths.PhotosFolder());
}

QString MakePhotoFolder(const DataPaths& paths, const QString& group)
{
    FileSystem::MakeFolder(paths.PhotosFolder());
    const QString folder = paths.PhotoFolder(group);
    FileSystem::MakeFolder(folder);
    return folder;
}

} // namespace Groups
