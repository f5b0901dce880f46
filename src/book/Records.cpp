#include "book/Records.h"

#include "book/Groups.h"
#include "book/History.h"
#include "book/Photo.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "core/Log.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <optional>

namespace Records
{

namespace
{

// The photos of these records that exist, each once (a name and its typed spelling may name
// the same file), less `keep`.
QStringList PhotosToRemove(const GroupPhotos& photos, const QStringList& records,
                           const QString& keep = QString())
{
    QStringList out;
    QList<QFileInfo> files;
    for (const QString& record : records) {
        if (record.isEmpty())
            continue;
        const auto path = photos.Existing(record);
        if (!path || (!keep.isEmpty() && QFileInfo(*path) == QFileInfo(keep)) ||
            files.contains(QFileInfo(*path)))
            continue;
        files << QFileInfo(*path);
        out << record;
    }
    return out;
}

// A record's photo never outlives it, and a new record's photo is on disk before the record:
// photos to delete go only after the group file no longer holds their records, and photos of
// records the group does not hold yet go in before it does. A note written before either lists
// both kinds, so that a start after a crash deletes the photo of every listed record its group
// does not hold, whichever side of the group's rewrite the program died on. Nothing is noted
// when nothing is listed.
void DeletePhotos(const GroupPhotos& photos, const QStringList& records) noexcept
{
    for (const QString& record : records)
        if (const auto path = photos.Existing(record))
            Photos::Delete(*path);
}

class PhotoChange
{
  public:
    PhotoChange(const DataPaths& paths, const QString& group, const GroupPhotos& photos,
                const QStringList& stale, const QStringList& arriving = {})
        : photos_(photos), stale_(stale), arriving_(arriving)
    {
        if (!stale_.isEmpty() || !arriving_.isEmpty())
            note_.emplace(paths.PhotosFolder(), kPhotoRemovalNote,
                          QStringList(QStringList{group} + stale_ + arriving_)
                              .join(QLatin1Char('\n'))
                              .toUtf8());
    }

    // After the group file was written: the stale photos go.
    void Finish() noexcept { DeletePhotos(photos_, stale_); }
    // The group file was not written: the arriving photos go.
    void Withdraw() noexcept { DeletePhotos(photos_, arriving_); }

  private:
    const GroupPhotos& photos_;
    QStringList stale_;
    QStringList arriving_;
    std::optional<FileSystem::IntentNote> note_;
};

// The file's bytes as they are, when it exists; a stored photo need not be a good one.
std::optional<QByteArray> ExistingBytes(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Starts the history of a change about to be made with this batch (which holds the lock);
// nothing when the history is off.
void Recorded(std::optional<History::Change>& change, const DataPaths& paths, const QString& group,
              const QString& kind, const QString& what, const QStringList& records,
              IniFile::Batch& batch)
{
    if (!History::CurrentLimits().enabled)
        return;
    change.emplace(paths, group, kind, what, records);
    change->KeepSections(batch);
}

// A UID names one contact. A record saved under a new name while another record of the group
// still carries its card's UID is a copy, a contact of its own: it keeps what the card holds,
// but not the UID.
ContactRecord WithoutBorrowedUid(const QString& groupFile, const SaveRequest& request)
{
    const QString uidKey = QLatin1String(kCardUidKey);
    const QString uid = request.record.KeptValue(uidKey);
    const IniSnapshot file = IniFile(groupFile).Snapshot();
    if (uid.isEmpty() || !request.replacing.isEmpty() || file.IndexOf(request.recordName) >= 0)
        return request.record;
    const IniKey key(uidKey);
    bool borrowed = false;
    for (int i = 0; i < file.SectionCount() && !borrowed; ++i)
        borrowed = file.ReadString(i, key, QString()) == uid;
    if (!borrowed)
        return request.record;
    ContactRecord copy = request.record;
    copy.DropUid();
    return copy;
}

} // namespace

GroupChange Save(const DataPaths& paths, const SaveRequest& request)
{
    // The replaced record's photo, and one named after the text as typed, unless that is the
    // photo this save writes.
    const bool withPhoto =
        !request.photo.isEmpty() && FileNames::IsValid(request.recordName + QStringLiteral(".jpg"));
    const GroupPhotos photos(paths, request.group);
    const QString written = withPhoto ? photos.File(request.recordName) : QString();
    const QString groupFile = paths.GroupFile(request.group);
    IniFile::Batch batch{IniFile(groupFile)};
    const QStringList stale =
        request.replacing.isEmpty()
            ? QStringList()
            : PhotosToRemove(photos, {request.replacing, request.typedName}, written);
    if (!request.replacing.isEmpty())
        batch.EraseSection(request.replacing);
    WriteRecord(batch, request.recordName, WithoutBorrowedUid(groupFile, request));

    const bool replaces = !request.replacing.isEmpty() &&
                          request.replacing.compare(request.recordName, Qt::CaseInsensitive) != 0;
    QStringList records{request.recordName};
    if (replaces)
        records << request.replacing;
    std::optional<History::Change> history;
    Recorded(history, paths, request.group,
             replaces ? QStringLiteral("replace") : QStringLiteral("save"),
             replaces
                 ? QStringLiteral("Replaced %1 by %2").arg(request.replacing, request.recordName)
                 : QStringLiteral("Saved %1").arg(request.recordName),
             records, batch);
    // The photo there now: put back should the group file fail, and kept in the history unless
    // it is saved again unchanged (the editor holds the one on disk).
    const std::optional<QByteArray> existing =
        withPhoto ? ExistingBytes(written) : std::optional<QByteArray>();
    if (history) {
        if (withPhoto && existing != std::optional<QByteArray>(request.photo))
            history->KeepPhoto(request.recordName);
        for (const QString& record : stale)
            history->KeepPhoto(record);
    }

    // The photo goes in before the record, so that the record is never on disk without it
    // (and after the history has what it replaces). Should it fail, the record is saved all the
    // same and the failure reported after; should the group file fail, the photo is put back
    // as it was.
    std::exception_ptr photoFailed;
    std::optional<QByteArray> previous;
    std::optional<PhotoChange> change;
    const auto writePhoto = [&] {
        try {
            if (withPhoto || !stale.isEmpty())
                photos.Make();
            change.emplace(paths, request.group, photos, stale,
                           withPhoto ? QStringList{request.recordName} : QStringList());
            if (withPhoto) {
                previous = existing;
                Photos::Write(written, request.photo);
            }
        } catch (...) {
            photoFailed = std::current_exception();
            previous.reset();
        }
    };

    GroupChange result;
    try {
        batch.Commit([&](const FileSystem::FileId& id) {
            if (history)
                history->Write(groupFile, id);
            writePhoto();
        });
        result = {batch.BaseGeneration(), batch.Generation()};
    } catch (...) {
        if (withPhoto && !photoFailed) {
            if (previous) {
                try {
                    Photos::Write(written, *previous);
                } catch (const RolvikError& e) { // the record keeps the new photo
                    qCDebug(lcStore) << "the photo of" << request.recordName
                                     << "could not be put back:" << e.message();
                }
            } else if (change) {
                change->Withdraw();
            }
        }
        throw;
    }
    // The replaced record is gone whether or not the new photo could be written.
    if (change)
        change->Finish();
    else
        DeletePhotos(photos, stale);
    if (history)
        history->Done();
    // The record is saved either way; the error says so, so that nobody saves it again.
    const auto savedWithout = [&](const QString& why) {
        return RolvikError(QStringLiteral("%1 The record \"%2\" was saved in the group \"%3\", "
                                          "without its photo.")
                               .arg(why, request.recordName, request.group));
    };
    if (photoFailed) {
        try {
            std::rethrow_exception(photoFailed);
        } catch (const RolvikError& e) {
            throw savedWithout(e.message());
        }
    }
    if (!withPhoto)
        photos.Make();
    if (!request.photo.isEmpty() && !withPhoto) { // a name no file can have
        try {
            FileNames::ThrowCannotCreate(photos.Folder() + QLatin1Char('/') + request.recordName +
                                         QStringLiteral(".jpg"));
        } catch (const RolvikError& e) {
            throw savedWithout(e.message());
        }
    }
    return result;
}

void CopyToGroups(const DataPaths& paths, const QStringList& groups, const QString& recordName,
                  const ContactRecord& record, const QByteArray& photo)
{
    for (const QString& group : groups) {
        const QString groupFile = paths.GroupFile(group);
        IniFile::Batch batch{IniFile(groupFile)};
        WriteRecord(batch, recordName, record);
        std::optional<History::Change> history;
        Recorded(history, paths, group, QStringLiteral("copy"),
                 QStringLiteral("Added %1 with \"Add to ...\"").arg(recordName), {recordName},
                 batch);
        if (history && !photo.isEmpty())
            history->KeepPhoto(recordName);
        batch.Commit([&](const FileSystem::FileId& id) {
            if (history)
                history->Write(groupFile, id);
        });
        const GroupPhotos photos(paths, group);
        photos.Make();
        if (!photo.isEmpty())
            Photos::Write(photos.File(recordName), photo);
        if (history)
            history->Done();
    }
}

GroupChange Remove(const DataPaths& paths, const QString& group, const QString& record)
{
    const GroupPhotos photos(paths, group);
    const QString groupFile = paths.GroupFile(group);
    IniFile::Batch batch{IniFile(groupFile)};
    batch.EraseSection(record);
    std::optional<History::Change> history;
    if (batch.Dirty())
        Recorded(history, paths, group, QStringLiteral("remove"),
                 QStringLiteral("Removed %1").arg(record), {record}, batch);
    const QStringList stale = PhotosToRemove(photos, {record});
    if (history)
        for (const QString& r : stale)
            history->KeepPhoto(r);
    PhotoChange removal(paths, group, photos, stale);
    batch.Commit([&](const FileSystem::FileId& id) {
        if (history)
            history->Write(groupFile, id);
    });
    const GroupChange change{batch.BaseGeneration(), batch.Generation()};
    removal.Finish();
    if (history)
        history->Done();
    return change;
}

GroupChange Apply(const DataPaths& paths, const QString& group, const QString& kind,
                  const QString& what, const std::vector<Write>& writes, const QStringList& erase)
{
    const GroupPhotos photos(paths, group);
    const QString groupFile = paths.GroupFile(group);
    IniFile::Batch batch{IniFile(groupFile)};
    const IniSnapshot before = IniFile(groupFile).Snapshot();
    QStringList records, removedPhotos, arriving;
    std::vector<std::pair<QString, std::optional<QByteArray>>> replaced; // put back on failure
    for (const QString& record : erase) {
        batch.EraseSection(record);
        records << record;
        removedPhotos << record;
    }
    for (const Write& w : writes) {
        batch.WriteSection(w.record, w.entries);
        records << w.record;
        if (!w.photo)
            continue;
        if (w.photo->isEmpty())
            removedPhotos << w.record;
        else if (before.SectionExists(w.record))
            replaced.emplace_back(w.record, ExistingBytes(photos.File(w.record)));
        else
            arriving << w.record;
    }
    const QStringList stale = PhotosToRemove(photos, removedPhotos);
    if (!batch.Dirty() && stale.isEmpty() && arriving.isEmpty() && replaced.empty())
        return {batch.BaseGeneration(), batch.Generation()};
    std::optional<History::Change> history;
    Recorded(history, paths, group, kind, what, records, batch);
    if (history) {
        for (const QString& r : stale + arriving)
            history->KeepPhoto(r);
        for (const auto& r : replaced)
            history->KeepPhoto(r.first);
    }
    if (!arriving.isEmpty() || !replaced.empty())
        photos.Make();
    std::optional<PhotoChange> change;
    try {
        batch.Commit([&](const FileSystem::FileId& id) {
            if (history)
                history->Write(groupFile, id);
            change.emplace(paths, group, photos, stale, arriving);
            for (const Write& w : writes)
                if (w.photo && !w.photo->isEmpty())
                    Photos::Write(photos.File(w.record), *w.photo);
        });
    } catch (...) {
        if (change)
            change->Withdraw();
        for (const auto& [record, bytes] : replaced) {
            try {
                if (bytes)
                    Photos::Write(photos.File(record), *bytes);
                else if (const auto path = photos.Existing(record))
                    Photos::Delete(*path);
            } catch (const RolvikError& e) { // the record keeps the new photo
                qCDebug(lcStore) << "the photo of" << record
                                 << "could not be put back:" << e.message();
            }
        }
        throw;
    }
    const GroupChange result{batch.BaseGeneration(), batch.Generation()};
    if (change)
        change->Finish();
    if (history)
        history->Done();
    return result;
}

void AddWithPhotos(const DataPaths& paths, const QString& group,
                   const std::vector<std::pair<QString, QByteArray>>& photos,
                   const std::function<void()>& commit)
{
    if (photos.empty()) {
        commit();
        return;
    }
    GroupPhotos folder(paths, group);
    folder.Make();
    // Each photo goes in under a name no other photo of the import has: the folder is listed
    // once for names in another letter case, not once a photo.
    folder.ListOnce();
    QStringList records;
    for (const auto& photo : photos)
        records << photo.first;
    PhotoChange added(paths, group, folder, {}, records);
    try {
        for (const auto& [record, bytes] : photos)
            Photos::Write(folder.File(record), bytes);
        commit();
    } catch (...) {
        added.Withdraw();
        throw;
    }
}

namespace
{

// A change of one photo alone, recorded under the data folder's lock.
void ChangePhoto(const DataPaths& paths, const QString& group, const QString& record,
                 const QString& what, const std::function<void(History::Change*)>& change)
{
    if (!History::CurrentLimits().enabled || !QFileInfo(paths.MyIdFolder()).isDir()) {
        change(nullptr);
        return;
    }
    const FileSystem::FolderLock lock(paths.MyIdFolder());
    History::Change history(paths, group, QStringLiteral("photo"), what, {record});
    history.KeepPhoto(record);
    change(&history);
    history.Done();
}

} // namespace

void WritePhoto(const DataPaths& paths, const QString& group, const QString& record,
                const QByteArray& bytes)
{
    const GroupPhotos photos(paths, group);
    photos.Make();
    const QString path = photos.File(record);
    ChangePhoto(paths, group, record, QStringLiteral("Changed the photo of %1").arg(record),
                [&](History::Change* history) {
                    Photos::Write(path, bytes, [&](const FileSystem::FileId& id) {
                        if (history)
                            history->Write(path, id);
                    });
                });
}

void RemovePhoto(const DataPaths& paths, const QString& group, const QString& record) noexcept
{
    try {
        const auto photo = paths.ExistingPhotoFile(group, record);
        if (!photo)
            return;
        ChangePhoto(paths, group, record, QStringLiteral("Removed the photo of %1").arg(record),
                    [&](History::Change* history) {
                        if (history)
                            history->Write(*photo, std::nullopt);
                        Photos::Delete(*photo);
                    });
    } catch (...) { // a photo that cannot be deleted stays
        qCDebug(lcStore) << "a photo of" << group << "stays:" << CurrentFailure();
    }
}

void ForEachRecord(
    const DataPaths& paths, const QStringList& groups, Progress* progress,
    const std::function<void(const QString& group, const IniSnapshot& file, int section)>& each)
{
    for (const QString& group : groups) {
        const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
        if (progress)
            progress->SetTotal(progress->Total() + file.SectionCount());
        for (int s = 0; s < file.SectionCount(); ++s) {
            if (progress) {
                progress->Check();
                progress->Add();
            }
            if (file.IsListed(s))
                each(group, file, s);
        }
    }
}

} // namespace Records
