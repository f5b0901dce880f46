#include "store/Records.h"

#include "store/Error.h"
#include "store/FileSystem.h"
#include "store/Groups.h"
#include "store/IniFile.h"
#include "store/Photo.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace
{

// The kind of note that names photos to delete once their records are gone.
const QString kPhotoRemoval = QStringLiteral("photo-removal");

} // namespace

namespace Records
{

namespace
{

// The photos of these records that exist, each once (a name and its typed spelling may name
// the same file), less `keep`.
QStringList PhotosToRemove(const DataPaths& paths, const QString& group, const QStringList& records,
                           const QString& keep = QString())
{
    QStringList out;
    QList<QFileInfo> files;
    for (const QString& record : records) {
        if (record.isEmpty())
            continue;
        const auto path = paths.ExistingPhotoFile(group, record);
        if (!path || (!keep.isEmpty() && QFileInfo(*path) == QFileInfo(keep)) ||
            files.contains(QFileInfo(*path)))
            continue;
        files << QFileInfo(*path);
        out << record;
    }
    return out;
}

// A record's photos are deleted only after the group file no longer holds the record; a note
// written before the group changes lets the next start finish the deletion if the program
// dies in between, so no photo outlives its record and turns up for the next record of that
// name. Nothing is noted when there is nothing to delete.
class PhotoRemoval
{
  public:
    PhotoRemoval(const DataPaths& paths, const QString& group, const QStringList& records)
        : paths_(paths), group_(group), records_(records)
    {
        if (!records_.isEmpty())
            note_.emplace(paths.PhotosFolder(), kPhotoRemoval,
                          QStringList(QStringList{group} + records).join(QLatin1Char('\n')).toUtf8());
    }

    // After the group file was written.
    void Finish() noexcept
    {
        for (const QString& record : records_)
            if (const auto path = paths_.ExistingPhotoFile(group_, record))
                Photos::Delete(*path);
    }

  private:
    const DataPaths& paths_;
    QString group_;
    QStringList records_;
    std::optional<FileSystem::IntentNote> note_;
};

} // namespace

GroupChange Save(const DataPaths& paths, const SaveRequest& request)
{
    // The replaced record's photo, and one named after the text as typed, unless that is the
    // photo this save writes.
    QString written;
    if (!request.photo.isEmpty() && FileNames::IsValid(request.recordName + QStringLiteral(".jpg")))
        written = paths.PhotoFile(request.group, request.recordName);
    const QStringList stale =
        request.replacing.isEmpty()
            ? QStringList()
            : PhotosToRemove(paths, request.group, {request.replacing, request.typedName}, written);
    PhotoRemoval removal(paths, request.group, stale);
    GroupChange change;
    {
        IniFile::Batch batch(IniFile(paths.GroupFile(request.group)));
        if (!request.replacing.isEmpty())
            batch.EraseSection(request.replacing);
        WriteRecord(batch, request.recordName, request.record);
        batch.Commit();
        change = {batch.BaseGeneration(), batch.Generation()};
    }

    try {
        Groups::MakePhotoFolder(paths, request.group);
        if (!request.photo.isEmpty())
            Photos::Write(paths.PhotoFile(request.group, request.recordName), request.photo);
    } catch (...) {
        removal.Finish(); // the replaced record is gone whether or not the new photo could be
        throw;
    }
    removal.Finish();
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
    PhotoRemoval removal(paths, group, PhotosToRemove(paths, group, {record}));
    GroupChange change;
    {
        IniFile::Batch batch(IniFile(paths.GroupFile(group)));
        batch.EraseSection(record);
        batch.Commit();
        change = {batch.BaseGeneration(), batch.Generation()};
    }
    removal.Finish();
    return change;
}

void AddWithPhotos(const DataPaths& paths, const QString& group,
                   const std::vector<std::pair<QString, QByteArray>>& photos,
                   const std::function<void()>& commit)
{
    if (photos.empty()) {
        commit();
        return;
    }
    Groups::MakePhotoFolder(paths, group);
    QStringList records;
    for (const auto& photo : photos)
        records << photo.first;
    // The same note as a removal: a photo whose record the group does not hold goes.
    PhotoRemoval added(paths, group, records);
    try {
        for (const auto& [record, bytes] : photos)
            Photos::Write(paths.PhotoFile(group, record), bytes);
        commit();
    } catch (...) {
        added.Finish();
        throw;
    }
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
    if (QFileInfo(paths.PhotosFolder()).isDir()) {
        FileSystem::RemoveNotedLeftovers(paths.PhotosFolder());
        // Photos whose records a change took out when the program died before deleting them;
        // a record still in its group (the change never reached the disk) keeps its photo.
        FileSystem::FinishAbandonedNotes(
            paths.PhotosFolder(), kPhotoRemoval, [&paths](const QByteArray& content) {
                const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
                const QString group = lines.first();
                if (!DataPaths::IsValidGroupName(group))
                    return true;
                try {
                    const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
                    for (const QString& record : lines.mid(1))
                        if (!record.isEmpty() && !file.SectionExists(record))
                            if (const auto path = paths.ExistingPhotoFile(group, record))
                                Photos::Delete(*path);
                    return true;
                } catch (const RolvikError&) {
                    return false; // the group cannot be read now: the next start tries again
                }
            });
    }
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
