// What a file holds, told by its size and an XXH3-128 hash of its bytes.
#include "core/FileSystem.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace FileSystem
{

namespace
{

// Hashes bytes as they are added and counts them, so pieces added in order give the same Content
// as one block holding them all.
struct ContentHasher {
    XXH3_state_t state{};
    std::int64_t size = 0;
    ContentHasher() { XXH3_128bits_reset(&state); }
    void Add(const char* data, qsizetype n)
    {
        XXH3_128bits_update(&state, data, static_cast<size_t>(n));
        size += n;
    }
    Content Result() const
    {
        const XXH128_hash_t h = XXH3_128bits_digest(&state);
        return {size, h.low64, h.high64};
    }
};

} // namespace

// A size of 5 gives "5:" and 32 hex digits, the high half first. The zero padding matters because
// FromText finds the halves by position.
QByteArray Content::ToText() const
{
    return QByteArray::number(static_cast<qint64>(size)) + ':' +
           QByteArray::number(static_cast<qulonglong>(high), 16).rightJustified(16, '0') +
           QByteArray::number(static_cast<qulonglong>(low), 16).rightJustified(16, '0');
}

std::optional<Content> Content::FromText(const QByteArray& text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0 || text.size() - colon - 1 != 32)
        return std::nullopt;
    bool ok[3];
    const qint64 size = text.left(colon).toLongLong(&ok[0]);
    const quint64 high = text.mid(colon + 1, 16).toULongLong(&ok[1], 16);
    const quint64 low = text.mid(colon + 17, 16).toULongLong(&ok[2], 16);
    // Only the size as ToText writes it is accepted: "05" would parse as 5 but differs from "5",
    // so it is refused.
    if (!ok[0] || !ok[1] || !ok[2] || size < 0 || text.left(colon) != QByteArray::number(size))
        return std::nullopt;
    return Content{size, low, high};
}

Content ContentOf(const char* data, qsizetype size)
{
    ContentHasher hasher;
    hasher.Add(data, size);
    return hasher.Result();
}

Content ContentOf(const std::vector<Piece>& pieces)
{
    ContentHasher hasher;
    for (const Piece& piece : pieces)
        hasher.Add(piece.data, piece.size);
    return hasher.Result();
}

// Empty only for a missing file; one that cannot be read in full is an error. The whole file is
// held in memory while it is hashed.
std::optional<Content> ContentOfPath(const QString& path)
{
    const std::optional<ReadHandle> handle = ReadHandle::Open(path);
    if (!handle)
        return std::nullopt;
    Buffer bytes;
    handle->ReadAll(bytes);
    return ContentOf(bytes.constData(), bytes.size());
}

} // namespace FileSystem
