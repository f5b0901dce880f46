#include "search/StoredIndex.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace Search::StoredIndex
{
namespace
{

constexpr char kMagic[8] = {'R', 'L', 'V', 'K', 'S', 'I', 'X', '1'};
// How old a file's times must be at the read: more than the coarsest clock of a file system
// the program may run from (FAT keeps times to 2 s).
constexpr qint64 kSettledMs = 3000;

struct FileHead {
    char magic[8];
    quint32 layout;
    quint32 reserved;
    qint64 device, inode, size, mtimeSec, mtimeNsec, changedMs;
    quint64 reserved2;
};
static_assert(sizeof(FileHead) == 72);

QString FileOf(const DataPaths& paths, const QString& group)
{
    return Folder(paths) + QLatin1Char('/') + group + QStringLiteral(".idx");
}

FileHead HeaderOf(const Stamp& stamp)
{
    FileHead h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.layout = GroupIndex::Layout();
    h.device = qint64(stamp.id.device);
    h.inode = qint64(stamp.id.inode);
    h.size = stamp.id.size;
    h.mtimeSec = stamp.id.mtimeSec;
    h.mtimeNsec = stamp.id.mtimeNsec;
    h.changedMs = stamp.changedMs;
    return h;
}

} // namespace

QString Folder(const DataPaths& paths)
{
    return paths.AppDir() + QStringLiteral("Search");
}

std::optional<Stamp> StampOf(const QString& groupFile)
{
    Stamp stamp;
    stamp.takenMs = QDateTime::currentMSecsSinceEpoch();
    const QFileInfo info(groupFile);
    const std::optional<FileSystem::FileId> id = FileSystem::IdOfPath(groupFile);
    if (!id)
        return std::nullopt;
    stamp.id = *id;
    stamp.changedMs = info.metadataChangeTime().toMSecsSinceEpoch();
    return stamp;
}

QByteArray Header(const Stamp& stamp)
{
    const FileHead h = HeaderOf(stamp);
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

QByteArray Encode(const Stamp& stamp, const GroupIndex& index)
{
    return Header(stamp) + index.Serialize();
}

std::optional<GroupIndex> Decode(QByteArrayView bytes, const Stamp& stamp,
                                 std::shared_ptr<const void> owner)
{
    if (bytes.size() < qsizetype(sizeof(FileHead)))
        return std::nullopt;
    const FileHead want = HeaderOf(stamp);
    // No checksum: the file is only ever put in place whole, and a damaged one that still
    // holds together can only make the search miss or find a record until the group changes.
    if (std::memcmp(bytes.data(), &want, sizeof want) != 0)
        return std::nullopt;
    return GroupIndex::Deserialize(bytes.sliced(sizeof want), stamp.id, std::move(owner));
}

std::optional<GroupIndex> Load(const DataPaths& paths, const QString& group, const Stamp& stamp)
{
    // Mapped, not read: the search then reads the page cache's copy of the text.
    auto file = std::make_shared<QFile>(FileOf(paths, group));
    if (!file->open(QIODevice::ReadOnly) || file->size() < qsizetype(sizeof(FileHead)))
        return std::nullopt;
    const uchar* bytes = file->map(0, file->size());
    if (!bytes)
        return std::nullopt;
    const QByteArrayView view(reinterpret_cast<const char*>(bytes), file->size());
    return Decode(view, stamp, std::shared_ptr<const void>(file, file.get()));
}

void Store(const DataPaths& paths, const QString& group, const Stamp& stamp,
           const GroupIndex& index)
{
    const qint64 modifiedMs = stamp.id.mtimeSec * 1000 + stamp.id.mtimeNsec / 1000000;
    if (stamp.takenMs - std::max(modifiedMs, stamp.changedMs) < kSettledMs)
        return; // the file may change again within the same tick of its clock
    try {
        QDir().mkpath(Folder(paths));
        SaveWholeFile(FileOf(paths, group), Encode(stamp, index));
    } catch (const RolvikError& e) {
        qCDebug(lcStore) << "search index of" << group << "not stored:" << e.message();
    }
}

void RemoveOthers(const DataPaths& paths, const QStringList& groups)
{
    QDir folder(Folder(paths));
    if (!folder.exists())
        return;
    for (const QString& name : folder.entryList({QStringLiteral("*.idx")}, QDir::Files)) {
        const QString group = name.chopped(4);
        if (!groups.contains(group))
            folder.remove(name);
    }
}

} // namespace Search::StoredIndex
