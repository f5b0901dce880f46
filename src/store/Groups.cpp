#include "store/Groups.h"

#include "store/AtomicFile.h"
#include "store/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SameEntry(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void SyncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

void MakeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
        throw RolvikError(QStringLiteral("Cannot create folder \"%1\": %2.")
                              .arg(Native(path), SystemMessage(errno)));
}

} // namespace

namespace Groups
{

void CheckMyID(const DataPaths& paths)
{
    MakeFolder(paths.MyIdFolder());
}

void CreateGroupFile(const DataPaths& paths, const QString& group)
{
    const QString path = paths.GroupFile(group);
    if (QFileInfo::exists(path))
        return;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw RolvikError(QStringLiteral("Cannot create file \"%1\". %2.")
                              .arg(Native(path), SystemMessage(errno)));
    }
    ::close(fd);
    SyncFolder(paths.MyIdFolder());
}

void RemoveGroupFile(const DataPaths& paths, const QString& group) noexcept
{
    if (!DataPaths::IsValidGroupName(group))
        return;
    try {
        const QString path = paths.GroupFile(group);
        if (QFileInfo(path).isFile() && QFile::remove(path))
            SyncFolder(paths.MyIdFolder());
    } catch (...) {
    }
}

void RenameGroup(const DataPaths& paths, const QString& from, const QString& to)
{
    if (!DataPaths::IsValidGroupName(from) || !DataPaths::IsValidGroupName(to))
        return;
    const QString fromFile = paths.GroupFile(from);
    if (!QFileInfo(fromFile).isFile())
        return;
    const QString toFile = paths.GroupFile(to);
    const QString fromFolder = paths.PhotoFolder(from);
    const QString toFolder = paths.PhotoFolder(to);
    const bool hasFolder = QFileInfo(fromFolder).isDir();

    // A group's records and photos stay together: never rename onto another group's file or
    // photo folder (a case variant of the same name is the same group).
    if (QFileInfo::exists(toFile) && !SameEntry(fromFile, toFile))
        throw RolvikError(
            QStringLiteral("Cannot rename the group \"%1\" to \"%2\": a group of that name "
                           "already exists (\"%3\").")
                .arg(from, to, Native(toFile)));
    if (hasFolder && QFileInfo::exists(toFolder) && !SameEntry(fromFolder, toFolder))
        throw RolvikError(
            QStringLiteral("Cannot rename the group \"%1\" to \"%2\": the photo folder \"%3\" "
                           "already exists.")
                .arg(from, to, Native(toFolder)));

    const QString newFile = paths.MyIdFolder() + QLatin1Char('/') + to + QStringLiteral(".dat");
    if (::rename(QFile::encodeName(fromFile).constData(), QFile::encodeName(newFile).constData()) !=
        0)
        throw RolvikError(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3.")
                              .arg(Native(fromFile), Native(newFile), SystemMessage(errno)));
    SyncFolder(paths.MyIdFolder());

    if (!hasFolder)
        return;
    const QString newFolder = paths.PhotosFolder() + QLatin1Char('/') + to;
    if (::rename(QFile::encodeName(fromFolder).constData(),
                 QFile::encodeName(newFolder).constData()) != 0) {
        const int error = errno;
        // Put the group file back so the group keeps its photos.
        (void)::rename(QFile::encodeName(newFile).constData(),
                       QFile::encodeName(fromFile).constData());
        SyncFolder(paths.MyIdFolder());
        throw RolvikError(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3.")
                              .arg(Native(fromFolder), Native(newFolder), SystemMessage(error)));
    }
    SyncFolder(paths.PhotosFolder());
}

QString MakePhotoFolder(const DataPaths& paths, const QString& group)
{
    MakeFolder(paths.PhotosFolder());
    const QString folder = paths.PhotoFolder(group);
    MakeFolder(folder);
    return folder;
}

} // namespace Groups
