#include "core/IniData.h"

#include "core/Parallel.h"
#include "core/TextCodec.h"

#include <QStringDecoder>

int IniData::Find(const QByteArray& folded) const
{
    BuildIndex();
    if (slots_.empty())
        return -1;
    const std::string_view key(folded.constData(), static_cast<size_t>(folded.size()));
    const quint64 hash = Ini::FoldedNameHash(folded);
    thread_local std::string scratch;
    for (size_t j = hash & mask_;; j = (j + 1) & mask_) {
        const int k = slots_[j];
        if (k < 0)
            return -1;
        if (sections[static_cast<size_t>(k)].hash == hash && Fold(k, scratch) == key)
            return k;
    }
}

int IniData::FindForWrite(const QByteArray& folded) const
{
    if (indexBuilt_.load(std::memory_order_acquire))
        return Find(folded);
    const std::vector<int> first = ScanAll(folded, 1);
    return first.empty() ? -1 : first.front();
}

std::vector<int> IniData::FindAll(const QByteArray& folded, size_t limit) const
{
    std::vector<int> found;
    // A batch that writes many sections asks once for each: through the index (built once),
    // not a pass over every header each time.
    if (sections.size() > 16 && limit > 0) {
        const int first = Find(folded);
        if (first < 0)
            return found;
        found.push_back(first);
        if (anyDuplicate_)
            for (size_t i = size_t(first) + 1; i < sections.size() && found.size() < limit; ++i)
                if (firstOf_[i] == first)
                    found.push_back(int(i));
        return found;
    }
    return ScanAll(folded, limit);
}

std::vector<int> IniData::ScanAll(const QByteArray& folded, size_t limit) const
{
    std::vector<int> found;
    for (size_t i = 0; i < sections.size() && found.size() < limit; ++i) {
        const Section& s = sections[i];
        if (s.nameLen > 0 && Ini::KeyEquals(bytes.constData() + s.nameOff, s.nameLen, folded))
            found.push_back(static_cast<int>(i));
    }
    return found;
}

int IniData::FirstOfName(int i) const
{
    BuildIndex();
    return firstOf_[static_cast<size_t>(i)];
}

QString IniData::Name(const Section& s) const
{
    return TextCodec::Decode(bytes.constData() + s.nameOff, s.nameLen);
}

std::string_view IniData::Fold(int i, std::string& out) const
{
    const Section& s = sections[static_cast<size_t>(i)];
    const char* p = bytes.constData() + s.nameOff;
    out.resize(static_cast<size_t>(s.nameLen));
    for (qsizetype k = 0; k < s.nameLen; ++k) {
        auto c = static_cast<unsigned char>(p[k]);
        if (c >= 0x80) {
            const QByteArray folded = TextCodec::FoldCase(p, s.nameLen);
            out.assign(folded.constData(), static_cast<size_t>(folded.size()));
            break;
        }
        out[static_cast<size_t>(k)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return out;
}

void IniData::CarryIndex(const IniData& old, const std::vector<int>& newOf) const
{
    if (!old.indexBuilt_.load(std::memory_order_acquire))
        return; // nothing to carry: the index is built when a read first needs it
    const size_t n = sections.size();
    std::vector<int, FileSystem::LargeAllocator<int>> firstOf(n, -1);
    std::vector<bool> carried(n, false);
    bool duplicate = false;
    for (size_t i = 0; i < newOf.size(); ++i) {
        const int now = newOf[i];
        if (now < 0)
            continue;
        const int first = newOf[static_cast<size_t>(old.firstOf_[i])];
        if (first < 0)
            return; // the first of its name went while it stayed: build afresh when needed
        firstOf[static_cast<size_t>(now)] = first;
        duplicate = duplicate || first != now;
        carried[static_cast<size_t>(now)] = true;
    }
    std::call_once(indexed_, [&] {
        SizeIndex(n);
        firstOf_ = std::move(firstOf);
        anyDuplicate_ = duplicate;
        // The names carried over are distinct where they are the first of their name: they go
        // into the table by their hashes alone.
        for (size_t i = 0; i < n; ++i) {
            if (!carried[i] || firstOf_[i] != static_cast<int>(i))
                continue;
            size_t j = sections[i].hash & mask_;
            while (slots_[j] >= 0)
                j = (j + 1) & mask_;
            slots_[j] = static_cast<int>(i);
        }
        // The others (new sections, or sections whose text the rewrite replaced) are looked up.
        std::string name, other;
        for (size_t i = 0; i < n; ++i) {
            if (carried[i])
                continue;
            Insert(static_cast<int>(i), name, other);
        }
        indexBuilt_.store(true, std::memory_order_release);
    });
}

void IniData::Insert(int i, std::string& name, std::string& other) const
{
    const quint64 hash = sections[static_cast<size_t>(i)].hash;
    firstOf_[static_cast<size_t>(i)] = i;
    for (size_t j = hash & mask_;; j = (j + 1) & mask_) {
        const int k = slots_[j];
        if (k < 0) {
            slots_[j] = i;
            return;
        }
        if (sections[static_cast<size_t>(k)].hash == hash && Fold(k, other) == Fold(i, name)) {
            firstOf_[static_cast<size_t>(i)] = k;
            anyDuplicate_ = true;
            return;
        }
    }
}

void IniData::SizeIndex(size_t n) const
{
    size_t capacity = 16;
    while (capacity < 2 * n)
        capacity *= 2;
    mask_ = capacity - 1;
    slots_.assign(capacity, -1);
}

void IniData::BuildIndex() const
{
    std::call_once(indexed_, [this] {
        const size_t n = sections.size();
        SizeIndex(n);
        firstOf_.resize(n);
        std::string name, other;
        // The table is larger than the caches: each slot is fetched a few names ahead, so
        // the pass does not wait for each fetch in turn.
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(&slots_[sections[i + kAhead].hash & mask_]);
            Insert(static_cast<int>(i), name, other);
        }
        indexBuilt_.store(true, std::memory_order_release);
    });
}

namespace Ini
{

QString TrimBlanks(const QString& name)
{
    qsizetype b = 0, e = name.size();
    while (b < e && (name[b] == QLatin1Char(' ') || name[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (name[e - 1] == QLatin1Char(' ') || name[e - 1] == QLatin1Char('\t')))
        --e;
    return b == 0 && e == name.size() ? name : name.mid(b, e - b);
}

namespace
{

constexpr quint64 kMix = 0x9E3779B97F4A7C15ull;

// Eight bytes at a time; a last short word is read padded with zeros. With `lower`, ASCII
// letters are lowered on the way, and a byte beyond ASCII gives up (nullopt).
template <bool lower> std::optional<quint64> HashWords(const char* p, qsizetype n)
{
    quint64 h = kMix ^ static_cast<quint64>(n);
    for (qsizetype i = 0; i < n; i += 8) {
        quint64 word = Words::LoadPadded(p + i, n - i);
        if constexpr (lower) {
            if (word & Repeated(char(0x80)))
                return std::nullopt;
            word = Words::LowerAscii(word);
        }
        h = (h ^ word) * kMix;
        h ^= h >> 32;
    }
    h *= kMix;
    return h ^ (h >> 29);
}

} // namespace

quint64 FoldedNameHash(QByteArrayView folded)
{
    return *HashWords<false>(folded.data(), folded.size());
}

quint64 NameHash(const char* name, qsizetype size)
{
    if (const std::optional<quint64> ascii = HashWords<true>(name, size))
        return *ascii;
    return FoldedNameHash(TextCodec::FoldCase(name, size));
}

bool KeyEquals(const char* p, qsizetype n, const QByteArray& folded)
{
    const char* f = folded.constData();
    const qsizetype fn = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80)
            return TextCodec::FoldCase(p, n) == folded;
        if (i >= fn)
            return false;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        if (c != static_cast<unsigned char>(f[i]))
            return false;
    }
    return n == fn;
}

namespace
{

bool IsAscii(QByteArrayView text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool SameKey(QByteArrayView a, QByteArrayView b)
{
    if (IsAscii(a) && IsAscii(b))
        return a.compare(b, Qt::CaseInsensitive) == 0;
    return TextCodec::FoldCase(a.data(), a.size()) == TextCodec::FoldCase(b.data(), b.size());
}

std::atomic<quint64>& ParseCounter()
{
    // Per thread: the search reads the groups on a thread of its own, which must not count
    // against what an operation of the window parses.
    thread_local std::atomic<quint64> count{0};
    return count;
}

quint64 NextGeneration()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace
{

std::shared_ptr<IniData> Begin(IniData::Sections sections, qsizetype size)
{
    ParseCounter().fetch_add(1, std::memory_order_relaxed);
    auto data = std::make_shared<IniData>();
    data->generation = NextGeneration();
    data->sections = std::move(sections);
    data->sections.clear();
    // Records are a few hundred bytes: room for all of them at once, in memory that is only
    // touched as far as it is used.
    data->sections.reserve(static_cast<size_t>(size / 256 + 16));
    return data;
}

// A file that starts with the UTF-16 LE byte-order mark is UTF-16, as Windows reads it.
bool IsUtf16(const char* p, qsizetype n)
{
    return n >= 2 && static_cast<unsigned char>(p[0]) == 0xFF &&
           static_cast<unsigned char>(p[1]) == 0xFE;
}

// Where the first line starts: a UTF-8 byte-order mark (editors' "UTF-8 with BOM") is not
// part of it.
qsizetype FirstLine(const char* p, qsizetype n)
{
    return QByteArrayView(p, n).startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

void IndexWhole(IniData& data, FileSystem::Buffer bytes)
{
    if (IsUtf16(bytes.constData(), bytes.size())) {
        data.utf16 = true;
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
        bytes = FileSystem::Buffer(
            QString(decoder.decode(QByteArrayView(bytes.constData() + 2, bytes.size() - 2)))
                .toUtf8());
    }
    data.bytes = std::move(bytes);
    data.sections.clear();
    IndexSections(data, FirstLine(data.bytes.constData(), data.bytes.size()), data.bytes.size());
}

} // namespace

std::shared_ptr<IniData> Parse(FileSystem::Buffer bytes, IniData::Sections sections)
{
    auto data = Begin(std::move(sections), bytes.size());
    IndexWhole(*data, std::move(bytes));
    return data;
}

namespace
{

// A large file read and indexed in parts side by side, each part starting on a line of its own:
// the sections found are those one pass over the file finds.
void ParseInParts(IniData& data, const FileSystem::ReadHandle& file, size_t parts)
{
    file.ReadAllInParts(data.bytes, parts);
    const char* base = data.bytes.constData();
    const qsizetype size = data.bytes.size();
    if (IsUtf16(base, size)) {
        IndexWhole(data, std::move(data.bytes));
        return;
    }
    std::vector<qsizetype> cuts(parts + 1);
    cuts[0] = FirstLine(base, size);
    cuts[parts] = size;
    for (size_t p = 1; p < parts; ++p) {
        const qsizetype from =
            std::max(cuts[p - 1], static_cast<qsizetype>(size * qint64(p) / qint64(parts)));
        const void* feed = std::memchr(base + from, '\n', static_cast<size_t>(size - from));
        cuts[p] = feed ? static_cast<const char*>(feed) - base + 1 : size;
    }
    // The first part's sections go straight to the file's list, the others' after them.
    std::vector<IniData::Sections> found(parts);
    Parallel::Each(parts, [&](size_t p) {
        if (p > 0)
            found[p].reserve(static_cast<size_t>((cuts[p + 1] - cuts[p]) / 256 + 16));
        IndexInto(base, p == 0 ? data.sections : found[p], cuts[p], cuts[p + 1]);
    });
    size_t total = data.sections.size();
    for (const IniData::Sections& part : found)
        total += part.size();
    data.sections.reserve(total);
    for (size_t p = 1; p < parts; ++p) {
        // A section runs on to the next part's first header, or through a part without one.
        if (!data.sections.empty())
            data.sections.back().end =
                found[p].empty() ? cuts[p + 1] : found[p].front().headerBegin;
        data.sections.insert(data.sections.end(), found[p].begin(), found[p].end());
    }
}

} // namespace

std::shared_ptr<IniData> ParseFile(const FileSystem::ReadHandle& file, FileSystem::Buffer buffer,
                                   IniData::Sections sections)
{
    auto data = Begin(std::move(sections), static_cast<qsizetype>(file.Id().size));
    data->bytes = std::move(buffer);
    // Below this size the pieces' copy is short next to starting threads for it.
    constexpr qint64 kInParts = qint64(8) << 20;
    if (file.Id().size >= kInParts && Parallel::Threads() > 1) {
        ParseInParts(*data, file, Parallel::Threads());
        return data;
    }
    // The sections of each piece read are found while it is in the cache, up to its last
    // line feed: a line, and so a header, is never cut. A UTF-16 file is converted whole first.
    qsizetype done = -1; // where the lines looked at end; -1: none yet, -2: the file is UTF-16
    file.ReadAll(data->bytes, [&](qsizetype have) {
        const char* base = data->bytes.constData();
        if (done == -1)
            done = IsUtf16(base, have) ? -2 : FirstLine(base, have);
        if (done < 0)
            return;
        if (const void* last = memrchr(base + done, '\n', static_cast<size_t>(have - done))) {
            const qsizetype cut = static_cast<const char*>(last) - base + 1;
            IndexSections(*data, done, cut);
            done = cut;
        }
    });
    if (done < 0)
        IndexWhole(*data, std::move(data->bytes));
    else
        IndexSections(*data, done, data->bytes.size());
    return data;
}

void IndexSections(IniData& data, qsizetype from, qsizetype size)
{
    IndexInto(data.bytes.constData(), data.sections, from, size);
}

void IndexInto(const char* base, IniData::Sections& sections, qsizetype from, qsizetype size)
{
    // Headers are rare among the lines: jump from "[" to "[" and keep those that stand first
    // on their line, after blanks only.
    qsizetype pos = from;
    while (pos < size) {
        const void* found = std::memchr(base + pos, '[', static_cast<size_t>(size - pos));
        if (!found)
            break;
        const qsizetype open = static_cast<const char*>(found) - base;
        qsizetype lineStart = open;
        while (lineStart > from && IsBlank(base[lineStart - 1]))
            --lineStart;
        qsizetype next;
        const qsizetype lineEnd = LineEnd(base, open, size, next);
        if (lineStart == from || base[lineStart - 1] == '\n' || base[lineStart - 1] == '\r') {
            // The name ends at the first "]", or before it at a NUL (Windows strings stop there):
            // one pass finds both.
            qsizetype close = open + 1, nameEnd = -1;
            for (; lineEnd - close >= 8; close += 8) {
                quint64 word;
                std::memcpy(&word, base + close, 8);
                if (const quint64 m = ZeroBytes(word ^ Repeated(']')) | ZeroBytes(word)) {
                    close += std::countr_zero(m) / 8;
                    break;
                }
            }
            for (; close < lineEnd; ++close) {
                const char c = base[close];
                if (c == ']')
                    break;
                if (c == '\0' && nameEnd < 0)
                    nameEnd = close;
            }
            if (close < lineEnd) {
                if (!sections.empty())
                    sections.back().end = lineStart;
                // The name, without the blanks inside the brackets.
                qsizetype nameOff = open + 1;
                if (nameEnd < 0)
                    nameEnd = close;
                while (nameOff < nameEnd && IsBlank(base[nameOff]))
                    ++nameOff;
                while (nameEnd > nameOff && IsBlank(base[nameEnd - 1]))
                    --nameEnd;
                sections.push_back({lineStart, next, size, nameOff, nameEnd - nameOff,
                                    NameHash(base + nameOff, nameEnd - nameOff)});
            }
        }
        pos = next;
    }
    if (!sections.empty())
        sections.back().end = size;
}

std::vector<QByteArray> SplitLines(const FileSystem::Buffer& bytes, qsizetype begin, qsizetype end)
{
    std::vector<QByteArray> lines;
    ForEachLine(bytes.constData(), begin, end, [&](qsizetype pos, qsizetype len, qsizetype) {
        lines.emplace_back(bytes.constData() + pos, len);
        return true;
    });
    return lines;
}

const std::shared_ptr<const IniData>& EmptyData()
{
    static const std::shared_ptr<const IniData> empty = std::make_shared<IniData>();
    return empty;
}

IniData* SoleHolder(const std::shared_ptr<const IniData>& data)
{
    if (data.use_count() != 1 || data == EmptyData() || data->shared.load())
        return nullptr;
    return const_cast<IniData*>(data.get());
}

} // namespace Ini
