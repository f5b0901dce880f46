#include "store/Records.h"

#include "store/FileSystem.h"
#include "store/Groups.h"
#include "store/IniFile.h"
#include "store/Photo.h"

#include <QDir>
#include <QFileInfo>

namespace Records
{

GroupChange Save(const DataPaths& paths, const SaveRequest& request)
{
    GroupChange change;
    {
        IniFile::Batch batch(IniFile(paths.GroupFile(request.group)));
        if (!request.replacing.isEmpty())
            batch.EraseSection(request.replacing);
        WriteRecord(batch, request.recordName, request.record);
        batch.Commit();
        change = {batch.BaseGeneration(), batch.Generation()};
    }

    Groups::MakePhotoFolder(paths, request.group);
    QString written;
    if (!request.photo.isEmpty()) {
        written = paths.PhotoFile(request.group, request.recordName);
        Photos::Write(written, request.photo);
    }
    if (request.replacing.isEmpty())
        return change;
    // The replaced record's photo, and one named after the text as typed, unless that is the
    // photo just written.
    for (const QString& old : {request.replacing, request.typedName}) {
        const auto path = paths.ExistingPhotoFile(request.group, old);
        if (path && (written.isEmpty() || QFileInfo(*path) != QFileInfo(written)))
            Photos::Delete(*path);
    }
    return change;
}

void CopyToGroups(const DataPaths& paths, const QStringList& groups, const QString& recordName,
                  const ContactRecord& record, const QByteArray& photo)
{
    for (const QString& group : groups) {
        {
            IniFile::Batch batch(IniFile(paths.GroupFile(group)));
            WriteRecord(batch, recordName, record);
            batch.Commit();
        }
        Groups::MakePhotoFolder(paths, group);
        if (!photo.isEmpty())
            Photos::Write(paths.PhotoFile(group, recordName), photo);
    }
}

GroupChange Remove(const DataPaths& paths, const QString& group, const QString& record)
{
    GroupChange change;
    {
        IniFile::Batch batch(IniFile(paths.GroupFile(group)));
        batch.EraseSection(record);
        batch.Commit();
        change = {batch.BaseGeneration(), batch.Generation()};
    }
    RemovePhoto(paths, group, record);
    return change;
}

void WritePhoto(const DataPaths& paths, const QString& group, const QString& record,
                const QByteArray& bytes)
{
    Groups::MakePhotoFolder(paths, group);
    Photos::Write(paths.PhotoFile(group, record), bytes);
}

void RemovePhoto(const DataPaths& paths, const QString& group, const QString& record) noexcept
{
    if (const auto photo = paths.ExistingPhotoFile(group, record))
        Photos::Delete(*photo);
}

} // namespace Records

namespace DataFolder
{

void RemoveLeftovers(const DataPaths& paths)
{
    if (QFileInfo(paths.MyIdFolder()).isDir())
        FileSystem::RemoveLeftoversOfDeadWriters(paths.MyIdFolder());
    // Photo writes leave a note in Photos/ while they run: only the folders noted are looked at.
    if (QFileInfo(paths.PhotosFolder()).isDir())
        FileSystem::RemoveNotedLeftovers(paths.PhotosFolder());
}

void MoveLegacyData(const DataPaths& paths)
{
    if (!QFileInfo(paths.AppDir() + QStringLiteral("Rolvik.dat")).isFile())
        return;
    Groups::CheckMyID(paths);
    QDir app(paths.AppDir());
    if (!FileNames::Exists(paths.MyIdFolder(), QStringLiteral("Rolvik.dat")))
        app.rename(QStringLiteral("Rolvik.dat"), QStringLiteral("MyID/Rolvik.dat"));
    app.mkpath(QStringLiteral("Photos/Rolvik"));
    QDir photos(paths.PhotosFolder());
    const QStringList jpgs =
        photos.entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    for (const QString& name : jpgs)
        if (!FileNames::Exists(photos.filePath(QStringLiteral("Rolvik")), name))
            photos.rename(name, QStringLiteral("Rolvik/") + name);
}

} // namespace DataFolder
