#include "core/IniFile.h"

#include "core/Collation.h"
#include "core/IniData.h"
#include "core/Parallel.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

QStringList IniSnapshot::ReadSectionsSorted() const
{
    // One pass over the headers copies each name, and its sort key (Collation: letters lowered
    // for ASCII names, the full folding for others, then keyed), into one block, so that the
    // sort and the decoding of the names kept never go back to the file's bytes. The first
    // sixteen key bytes, packed into two numbers, settle most comparisons. A large group is
    // keyed and sorted in parts side by side, the parts merged, and its names decoded in parts.
    struct Key {
        quint64 high, low;
        quint32 sortKey, name; // offsets in the part's block
        quint32 sortKeyLength, nameLength;
        int section;
        quint16 part;
        bool ascii;
    };
    const auto& sections = data_->sections;
    const size_t n = sections.size();
    constexpr size_t kSideBySide = 16384; // fewer sections are done on the calling thread
    const size_t parts = n < kSideBySide ? 1 : std::min<size_t>(Parallel::Threads(), 64);
    const auto firstOf = [n, parts](size_t p) { return n * p / parts; };
    // Both the blocks and the keys are file-sized scratch memory: a Buffer takes it in huge
    // pages, which on some machines halves the cost of a listing.
    std::vector<FileSystem::Buffer> blocks(parts);
    std::vector<size_t> counts(parts);
    FileSystem::Buffer keyMemory;
    keyMemory.resize(static_cast<qsizetype>(n * sizeof(Key)));
    Key* const keys = reinterpret_cast<Key*>(keyMemory.data());
    const char* base = data_->bytes.constData();
    std::vector<const char*> texts(parts);
    const auto compare = [&texts](const Key& a, const Key& b) {
        if (a.high != b.high)
            return a.high < b.high ? -1 : 1;
        if (a.low != b.low)
            return a.low < b.low ? -1 : 1;
        const quint32 shorter = std::min(a.sortKeyLength, b.sortKeyLength);
        if (shorter > 16)
            if (const int c = std::memcmp(texts[a.part] + a.sortKey + 16,
                                          texts[b.part] + b.sortKey + 16, shorter - 16))
                return c;
        return a.sortKeyLength == b.sortKeyLength ? 0 : a.sortKeyLength < b.sortKeyLength ? -1 : 1;
    };
    // Equal names stand together, first in file order: that one is kept, as reads see it.
    const auto before = [&compare](const Key& a, const Key& b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a.section < b.section;
    };
    Parallel::Each(parts, [&](size_t part) {
        FileSystem::Buffer& block = blocks[part];
        qsizetype total = 0;
        for (size_t i = firstOf(part); i < firstOf(part + 1); ++i)
            total += sections[i].nameLen;
        block.resize(2 * total + 16);
        qsizetype used = 0;
        auto append = [&block, &used](const char* p, qsizetype size) {
            if (used + size > block.size())
                block.resize(2 * (used + size));
            std::memcpy(block.data() + used, p, static_cast<size_t>(size));
            used += size;
        };
        Key* const own = keys + firstOf(part);
        size_t count = 0;
        QByteArray folded, scratch;
        for (size_t i = firstOf(part); i < firstOf(part + 1); ++i) {
            const auto& s = sections[i];
            if (s.nameLen == 0)
                continue;
            const char* p = base + s.nameOff;
            Key key{0,
                    0,
                    0,
                    static_cast<quint32>(used),
                    0,
                    static_cast<quint32>(s.nameLen),
                    static_cast<int>(i),
                    static_cast<quint16>(part),
                    true};
            append(p, s.nameLen);
            key.sortKey = static_cast<quint32>(used);
            for (qsizetype k = 0; k < s.nameLen; ++k) {
                if (static_cast<unsigned char>(p[k]) >= 0x80) {
                    key.ascii = false;
                    break;
                }
            }
            scratch.resize(0);
            if (key.ascii) {
                folded.resize(s.nameLen);
                for (qsizetype k = 0; k < s.nameLen; ++k)
                    folded[k] =
                        p[k] >= 'A' && p[k] <= 'Z' ? static_cast<char>(p[k] + ('a' - 'A')) : p[k];
                Collation::AppendKeyOfFolded(folded.constData(), folded.size(), scratch);
            } else {
                const QByteArray full = TextCodec::FoldCase(p, s.nameLen);
                Collation::AppendKeyOfFolded(full.constData(), full.size(), scratch);
            }
            append(scratch.constData(), scratch.size());
            key.sortKeyLength = static_cast<quint32>(used - key.sortKey);
            const auto* f = reinterpret_cast<const unsigned char*>(block.constData() + key.sortKey);
            for (quint32 b = 0; b < 16; ++b) {
                const quint64 c = b < key.sortKeyLength ? f[b] : 0;
                (b < 8 ? key.high : key.low) = (b < 8 ? key.high : key.low) << 8 | c;
            }
            new (own + count++) Key(key);
        }
        counts[part] = count;
        texts[part] = block.constData(); // the block grows no more
        std::sort(own, own + count, before);
    });
    // The sorted parts, put end to end, merged.
    std::vector<size_t> bounds{0};
    for (size_t part = 0; part < parts; ++part) {
        if (bounds.back() != firstOf(part))
            std::memmove(static_cast<void*>(keys + bounds.back()), keys + firstOf(part),
                         counts[part] * sizeof(Key));
        bounds.push_back(bounds.back() + counts[part]);
    }
    Parallel::MergeParts(keys, bounds, before);
    const Key* const sorted = keys;
    const size_t count = bounds.back();
    // Each name once: the first of equal keys.
    const auto kept = [&](size_t i) { return i == 0 || compare(sorted[i - 1], sorted[i]) != 0; };
    const auto firstSorted = [count, parts](size_t p) { return count * p / parts; };
    std::vector<qsizetype> keptBefore(parts + 1, 0);
    Parallel::Each(parts, [&](size_t part) {
        qsizetype k = 0;
        for (size_t i = firstSorted(part); i < firstSorted(part + 1); ++i)
            k += kept(i) ? 1 : 0;
        keptBefore[part + 1] = k;
    });
    for (size_t part = 0; part < parts; ++part)
        keptBefore[part + 1] += keptBefore[part];
    QStringList names;
    names.resize(keptBefore[parts]);
    QString* const out = names.data();
    Parallel::Each(parts, [&](size_t part) {
        QString* at = out + keptBefore[part];
        for (size_t i = firstSorted(part); i < firstSorted(part + 1); ++i) {
            if (!kept(i))
                continue;
            const Key& k = sorted[i];
            const char* name = texts[k.part] + k.name;
            *at++ = k.ascii ? QString::fromLatin1(name, k.nameLength)
                            : TextCodec::Decode(name, k.nameLength);
        }
    });
    return names;
}
