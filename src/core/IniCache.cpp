#include "core/IniData.h"

#include <QHash>

// Parses are shared between IniFile objects of one path while the file's identity, size and
// modification time are unchanged.
namespace
{

struct CacheEntry {
    FileSystem::FileId id;
    std::shared_ptr<const IniData> data;
    quint64 lastUse;
};

struct Cache {
    std::mutex mutex;
    QHash<QString, CacheEntry> entries;
    quint64 clock = 0;
    // A Show by tag reads every group in turn: more groups than the cache keeps would push
    // each other out on every Show. Bytes bound it as well, but the newest parse always stays.
    static constexpr int kMaxEntries = 64;
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    static Cache& Instance()
    {
        static Cache cache;
        return cache;
    }
};

} // namespace

namespace Ini
{

namespace
{

std::shared_ptr<const IniData> Read(const QString& path, bool remember)
{
    const std::optional<FileSystem::ReadHandle> file = FileSystem::ReadHandle::Open(path);
    if (!file)
        return EmptyData();
    Cache& cache = Cache::Instance();
    FileSystem::Buffer buffer;
    IniData::Sections sections;
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.entries.find(path);
        if (it != cache.entries.end()) {
            if (it->id == file->Id()) {
                it->lastUse = ++cache.clock;
                if (!remember)
                    it->data->shared = true;
                return it->data;
            }
            // The file changed. When nobody else holds the old parse, its memory takes the new
            // bytes: memory already in use costs no page faults. Not for a reader of another
            // thread: the last holder's reads may not be ordered before its writes.
            if (IniData* old = remember ? SoleHolder(it->data) : nullptr) {
                buffer = std::move(old->bytes);
                sections = std::move(old->sections);
            }
            cache.entries.erase(it);
        }
    }
    // A read that fails throws here, before anything is remembered.
    std::shared_ptr<const IniData> data = ParseFile(*file, std::move(buffer), std::move(sections));
    if (remember)
        Remember(path, file->Id(), data);
    return data;
}

} // namespace

std::shared_ptr<const IniData> Load(const QString& path)
{
    return Read(path, true);
}

std::shared_ptr<const IniData> Current(const QString& path)
{
    return Read(path, false);
}

bool IsCurrent(const QString& path, const IniData* data)
{
    const std::optional<FileSystem::FileId> id = FileSystem::IdOfPath(path);
    Cache& cache = Cache::Instance();
    std::lock_guard lock(cache.mutex);
    const auto it = cache.entries.constFind(path);
    if (it == cache.entries.cend())
        return !id && data == EmptyData().get();
    return id && it->id == *id && it->data.get() == data;
}

void Forget(const QString& path)
{
    Cache& cache = Cache::Instance();
    std::lock_guard lock(cache.mutex);
    cache.entries.remove(path);
}

void Remember(const QString& path, const FileSystem::FileId& id,
              std::shared_ptr<const IniData> data)
{
    Cache& cache = Cache::Instance();
    std::lock_guard lock(cache.mutex);
    cache.entries.insert(path, {id, std::move(data), ++cache.clock});
    const auto bytes = [&cache] {
        qint64 total = 0;
        for (const CacheEntry& entry : cache.entries)
            total += entry.data->bytes.size();
        return total;
    };
    while (cache.entries.size() > 1 &&
           (cache.entries.size() > Cache::kMaxEntries || bytes() > Cache::kMaxBytes)) {
        auto oldest = cache.entries.begin();
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        cache.entries.erase(oldest);
    }
}

void DropAll()
{
    Cache& cache = Cache::Instance();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

} // namespace Ini
