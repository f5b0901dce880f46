/*
 * Reads and edits sectioned key=value text files by byte offset, so that sections nobody edits
 * keep their exact bytes. Load compares the open file's stat data with a small process-wide cache
 * and parses only on a mismatch; a parse records where sections lie, and values are looked up by
 * scanning lines on demand. Snapshots share one parse by reference count, so their answers stay
 * the same while the file changes. Writes collect in a Batch as line lists per section and reach
 * the disk together in Commit; without Commit nothing is written. A mutex guards the cache, and a
 * once_flag guards the name index built lazily inside a shared parse.
 */
#include "store/IniFile.h"

#include "store/AtomicFile.h"
#include "store/Error.h"
#include "store/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <string>
#include <string_view>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Declared ahead because IniData::FindAll compares names with it, while its body stands with the
// line helpers further down.
bool KeyEquals(const char* p, qsizetype n, const QByteArray& folded);
}

// One parse of a file: its bytes and where each section lies. Entries are found by scanning
// the lines of their section when read, so listing a group never looks at its values.
struct IniData {
    // All offsets count from the start of `bytes`. For "[A]\nx=1\n[B]\n" the first section has
    // headerBegin 0, bodyBegin 4, end 8, nameOff 1 and nameLen 1. Text before the first header
    // belongs to no section.
    struct Section {
        qsizetype headerBegin; // start of the header line
        qsizetype bodyBegin;   // start of the line after the header
        qsizetype end;         // start of the next header line, or the end of the file
        // The first byte after "[". Blanks inside the brackets are part of the name.
        qsizetype nameOff;
        qsizetype nameLen;
    };

    // Must not change once parsed, as every section offset points into it.
    QByteArray bytes;
    // In file order. A position in this vector is the section number used by the index, by
    // snapshots and by batches.
    std::vector<Section> sections;

    // Expects a name that is already folded. Probing starts at hash & mask_ and goes on slot by
    // slot; an empty slot proves the name absent, and there is always one because the table is at
    // most half full.
    int Find(const QByteArray& folded) const
    {
        BuildIndex();
        if (slots_.empty())
            return -1;
        const std::string_view key(folded.constData(), static_cast<size_t>(folded.size()));
        const quint64 hash = Hash(key);
        // Reused between lookups to save allocations, and kept per thread because several threads
        // may search the same const parse at once.
        thread_local std::string scratch;
        for (size_t j = hash & mask_;; j = (j + 1) & mask_) {
            const int k = slots_[j];
            if (k < 0)
                return -1;
            // The stored hash rules out most slots cheaply; the text still decides, since two
            // names can share a hash.
            if (hashes_[static_cast<size_t>(k)] == hash && Fold(k, scratch) == key)
                return k;
        }
    }
    // The first section of that name: through the index when a read has built it, else by
    // one pass over the headers, which is cheaper than building it for a single write.
    int FindForWrite(const QByteArray& folded) const
    {
        // Pairs with the release store in BuildIndex: a thread that sees true here also sees the
        // filled tables.
        if (indexBuilt_.load(std::memory_order_acquire))
            return Find(folded);
        const std::vector<int> first = FindAll(folded, 1);
        return first.empty() ? -1 : first.front();
    }
    // The sections of that name in file order, at most `limit` of them.
    std::vector<int> FindAll(const QByteArray& folded, size_t limit = SIZE_MAX) const
    {
        std::vector<int> found;
        for (size_t i = 0; i < sections.size() && found.size() < limit; ++i) {
            const Section& s = sections[i];
            // A header without a name, "[]", matches nothing, not even an empty search name.
            if (s.nameLen > 0 && KeyEquals(bytes.constData() + s.nameOff, s.nameLen, folded))
                found.push_back(static_cast<int>(i));
        }
        return found;
    }
    // The index of the first section whose name equals that of section i.
    int FirstOfName(int i) const
    {
        BuildIndex();
        // Sections [A], [B], [a] give 0, 1, 0, so a section is the visible one of its name exactly
        // when the result is i itself.
        return firstOf_[static_cast<size_t>(i)];
    }
    // Gives the spelling that stands in the file, decoded but not folded.
    QString Name(const Section& s) const
    {
        return TextCodec::Decode(bytes.constData() + s.nameOff, s.nameLen);
    }

  private:
    // FoldedHash repeats this loop and must keep the same constants and steps, or Find would start
    // probing at a different slot than the one BuildIndex filled.
    static quint64 Hash(std::string_view s)
    {
        quint64 h = 14695981039346656037ull; // FNV-1a
        // The cast stops bytes from 0x80 up from being sign-extended before the xor.
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }

    // Hash(Fold(i)) without copying: ASCII names are lowered on the fly.
    quint64 FoldedHash(int i, std::string& scratch) const
    {
        const Section& s = sections[static_cast<size_t>(i)];
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + s.nameOff);
        quint64 h = 14695981039346656037ull;
        for (qsizetype k = 0; k < s.nameLen; ++k) {
            unsigned char c = p[k];
            // A non-ASCII byte cannot be lowered alone, so the partial hash is thrown away and the
            // whole folded name is hashed instead.
            if (c >= 0x80)
                return Hash(Fold(i, scratch));
            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c + ('a' - 'A'));
            h = (h ^ c) * 1099511628211ull;
        }
        return h;
    }

    // The name of section i folded to compare without regard to case, in a reused buffer:
    // ASCII names are lowered in place, others go through the decoder.
    std::string_view Fold(int i, std::string& out) const
    {
        const Section& s = sections[static_cast<size_t>(i)];
        const char* p = bytes.constData() + s.nameOff;
        // Sized first so that the ASCII loop can write by position. When the decoder takes over,
        // assign replaces both the content and the length.
        out.resize(static_cast<size_t>(s.nameLen));
        for (qsizetype k = 0; k < s.nameLen; ++k) {
            auto c = static_cast<unsigned char>(p[k]);
            if (c >= 0x80) {
                const QByteArray folded = TextCodec::FoldCase(p, s.nameLen);
                out.assign(folded.constData(), static_cast<size_t>(folded.size()));
                break;
            }
            out[static_cast<size_t>(k)] =
                static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        // The view points into `out` and holds only until that buffer is used again.
        return out;
    }

    // An open-addressing table of section indexes by folded name; for a name that stands
    // twice only its first section is in it.
    void BuildIndex() const
    {
        // The first lookup on a shared parse builds the tables; other threads that arrive
        // meanwhile wait here until they are complete.
        std::call_once(indexed_, [this] {
            const size_t n = sections.size();
            // A power of two lets a mask replace the modulo, and at least twice as many slots as
            // sections keeps probe chains short and finite. With 9 sections 16 is less than 18, so
            // the capacity becomes 32 and the mask 31.
            size_t capacity = 16;
            while (capacity < 2 * n)
                capacity *= 2;
            mask_ = capacity - 1;
            slots_.assign(capacity, -1);
            hashes_.resize(n);
            firstOf_.resize(n);
            // Two buffers, because the comparison below needs both folded names alive at the same
            // time.
            std::string name, other;
            for (size_t i = 0; i < n; ++i) {
                const quint64 hash = FoldedHash(static_cast<int>(i), name);
                hashes_[i] = hash;
                // Holds unless an earlier section of the same name turns up while probing.
                firstOf_[i] = static_cast<int>(i);
                for (size_t j = hash & mask_;; j = (j + 1) & mask_) {
                    const int k = slots_[j];
                    if (k < 0) {
                        slots_[j] = static_cast<int>(i);
                        break;
                    }
                    if (hashes_[static_cast<size_t>(k)] == hash &&
                        Fold(k, other) == Fold(static_cast<int>(i), name)) {
                        // Only first sections enter the table, so k is already the first of its
                        // name and no chain has to be followed later.
                        firstOf_[i] = k;
                        break;
                    }
                }
            }
            indexBuilt_.store(true, std::memory_order_release);
        });
    }

    // The index members are mutable because a lookup through a const parse may be what builds
    // them.
    mutable std::once_flag indexed_;
    // Lets FindForWrite ask whether the index exists without causing it to be built, which the
    // once_flag cannot tell.
    mutable std::atomic<bool> indexBuilt_{false};
    // Holds section numbers; -1 marks an empty slot.
    mutable std::vector<int> slots_;
    // The full hash by section number, not by slot.
    mutable std::vector<quint64> hashes_;
    mutable std::vector<int> firstOf_;
    mutable size_t mask_ = 0;
};

namespace
{

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Offsets count from the start of the line, not of the file.
struct Entry {
    qsizetype keyOff, keyLen, valOff, valLen;
};

// Splits a line at its first "=", so a value may contain more of them. Of `  Name = "Ann" ` it
// gives keyOff 2, keyLen 4, valOff 10 and valLen 3: blanks around both parts and one pair of
// quotes are left out. On false, e is untouched.
bool ParseEntry(const char* p, qsizetype n, Entry& e)
{
    qsizetype i = 0;
    while (i < n && IsBlank(p[i]))
        ++i;
    // Blank lines, comments and header-like lines are no entries, even when they contain "=".
    if (i >= n || p[i] == ';' || p[i] == '[')
        return false;
    const void* eqp = std::memchr(p + i, '=', static_cast<size_t>(n - i));
    if (!eqp)
        return false;
    const qsizetype eq = static_cast<const char*>(eqp) - p;
    qsizetype ke = eq;
    while (ke > i && IsBlank(p[ke - 1]))
        --ke;
    qsizetype vb = eq + 1, ve = n;
    while (vb < ve && IsBlank(p[vb]))
        ++vb;
    while (ve > vb && IsBlank(p[ve - 1]))
        --ve;
    // Needs two bytes, so a lone quote stays part of the value. Both ends must be the same quote
    // character, and only the outermost pair goes.
    if (ve - vb >= 2 && p[vb] == p[ve - 1] && (p[vb] == '"' || p[vb] == '\'')) {
        ++vb;
        --ve;
    }
    e = {i, ke - i, vb, ve - vb};
    return true;
}

// Compares a key as it stands in the file with a folded key, without allocating for ASCII.
bool KeyEquals(const char* p, qsizetype n, const QByteArray& folded)
{
    const char* f = folded.constData();
    const qsizetype fn = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        // From here the whole key goes through the decoder. This stands before the length check
        // because folding can change the number of bytes, so the raw length proves nothing for
        // such a key.
        if (c >= 0x80)
            return TextCodec::FoldCase(p, n) == folded;
        if (i >= fn)
            return false;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        if (c != static_cast<unsigned char>(f[i]))
            return false;
    }
    // Rejects a file key that is only the beginning of the wanted one, such as "Na" for "name".
    return n == fn;
}

// Whether the line is an entry of the folded key, filling e when it is. Most lines differ
// from the key in their first letters, so the key is compared before anything is parsed.
bool MatchKeyLine(const char* p, qsizetype n, const QByteArray& folded, Entry& e)
{
    qsizetype i = 0;
    while (i < n && IsBlank(p[i]))
        ++i;
    const qsizetype keyStart = i;
    for (char f : folded) {
        if (i >= n)
            return false;
        auto c = static_cast<unsigned char>(p[i]);
        // A non-ASCII byte on either side makes the byte-by-byte comparison meaningless, so the
        // line is parsed and its key folded as a whole.
        if (c >= 0x80 || static_cast<unsigned char>(f) >= 0x80)
            return ParseEntry(p, n, e) && KeyEquals(p + e.keyOff, e.keyLen, folded);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        if (c != static_cast<unsigned char>(f))
            return false;
        ++i;
    }
    // Only blanks may stand between the key and "=", so "Name2=x" does not match "name".
    while (i < n && IsBlank(p[i]))
        ++i;
    if (i >= n || p[i] != '=' || folded.isEmpty() || p[keyStart] == ';' || p[keyStart] == '[')
        return false;
    return ParseEntry(p, n, e);
}

// Calls fn(lineBegin, contentLength, nextLineBegin) for each line of [begin, end), without its
// line end; fn returns false to stop.
template <typename Fn> void ForEachLine(const char* base, qsizetype begin, qsizetype end, Fn fn)
{
    // A last line without a line feed is still reported, and an empty range calls fn not at all.
    qsizetype pos = begin;
    while (pos < end) {
        const void* nl = std::memchr(base + pos, '\n', static_cast<size_t>(end - pos));
        const qsizetype lineEnd = nl ? static_cast<const char*>(nl) - base : end;
        const qsizetype next = nl ? lineEnd + 1 : end;
        qsizetype contentEnd = lineEnd;
        // Drops only the one carriage return next to the line end; any others stay in the content.
        if (contentEnd > pos && base[contentEnd - 1] == '\r')
            --contentEnd;
        if (!fn(pos, contentEnd - pos, next))
            return;
        pos = next;
    }
}

std::shared_ptr<IniData> Parse(QByteArray bytes)
{
    auto data = std::make_shared<IniData>();
    data->bytes = std::move(bytes);
    // Taken after the move, so that it points into the buffer the parse owns.
    const char* base = data->bytes.constData();
    const qsizetype size = data->bytes.size();
    // Headers are rare among the lines: jump from "[" to "[" and keep those that stand first
    // on their line, after blanks only.
    qsizetype pos = 0;
    while (pos < size) {
        const void* found = std::memchr(base + pos, '[', static_cast<size_t>(size - pos));
        if (!found)
            break;
        const qsizetype open = static_cast<const char*>(found) - base;
        // Steps back over the indent, which then counts as part of this header's line and not of
        // the section before it.
        qsizetype lineStart = open;
        while (lineStart > 0 && IsBlank(base[lineStart - 1]))
            --lineStart;
        const void* nl = std::memchr(base + open, '\n', static_cast<size_t>(size - open));
        const qsizetype lineEnd = nl ? static_cast<const char*>(nl) - base : size;
        const qsizetype next = nl ? lineEnd + 1 : size;
        // A "[" further inside a line, as in "x=[1]", is no header. The rest of that line can be
        // skipped, since no later "[" on it could stand first either.
        if (lineStart == 0 || base[lineStart - 1] == '\n') {
            const void* close =
                std::memchr(base + open + 1, ']', static_cast<size_t>(lineEnd - open - 1));
            // Without a "]" on the same line the text stays in the body of the section before it.
            // With several, the first one ends the name: "[a]b]" is named "a".
            if (close) {
                if (!data->sections.empty())
                    data->sections.back().end = lineStart;
                const qsizetype nameOff = open + 1;
                // The end is set to the end of the file for now; the next header found moves it
                // back to its own line start.
                data->sections.push_back({lineStart, next, size, nameOff,
                                          static_cast<const char*>(close) - (base + nameOff)});
            }
        }
        pos = next;
    }
    return data;
}

const std::shared_ptr<const IniData>& EmptyData()
{
    // One shared empty parse serves default snapshots and files that do not exist, so data_ and
    // base_ need no null checks.
    static const std::shared_ptr<const IniData> empty = std::make_shared<IniData>();
    return empty;
}

// The four stat fields identify the state of the file that was parsed; a difference in one of them
// makes the entry stale.
struct CacheEntry {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    // Shared, so dropping the entry does not take the parse away from snapshots or batches that
    // still hold it.
    std::shared_ptr<const IniData> data;
    quint64 lastUse;
};

// The mutex covers both the map and the clock. Load takes it directly for its lookup, so Put and
// Forget must not be called while it is held there.
struct Cache {
    std::mutex mutex;
    // Keyed by the path as the caller spelled it; two spellings of one file get an entry each.
    QHash<QString, CacheEntry> entries;
    // A count of uses, not a time. The entry with the smallest lastUse is the one to evict.
    quint64 clock = 0;
    static constexpr int kMaxEntries = 8;

    static Cache& Instance()
    {
        static Cache cache;
        return cache;
    }
    void Forget(const QString& path)
    {
        std::lock_guard lock(mutex);
        entries.remove(path);
    }
    void Put(const QString& path, const struct stat& st, std::shared_ptr<const IniData> data)
    {
        std::lock_guard lock(mutex);
        // Replacing the entry of a known path needs no room, so only a new path pushes out the
        // least recently used one.
        if (entries.size() >= kMaxEntries && !entries.contains(path)) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->lastUse < oldest->lastUse)
                    oldest = it;
            entries.erase(oldest);
        }
        entries.insert(path,
                       {st.st_dev, st.st_ino, st.st_size, st.st_mtim, std::move(data), ++clock});
    }
};

// Pass 0 as the error when no system call failed; the system's text in brackets is then left out.
[[noreturn]] void ThrowReadError(const QString& path, const QString& what, int error)
{
    QString message =
        QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), what);
    if (error != 0)
        message += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    throw RolvikError(message + QLatin1Char('.'));
}

bool SameStat(const CacheEntry& e, const struct stat& st)
{
    return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size &&
           e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Reads the whole file, which must hold exactly `size` bytes: a read that fails or stops short
// is an error, never a shorter file, since a write built on it would drop the rest.
QByteArray ReadAll(int fd, off_t size, const QString& path)
{
    // One byte more than the size, so that a file that grew is noticed without a second buffer.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(size) + 1);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        // A signal interrupted the call before it delivered any data, so the same read is simply
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowReadError(path, QStringLiteral("the file cannot be read"), errno);
        if (n == 0)
            break;
        got += n;
    }
    // Catches both directions. For a size of 10 the buffer holds 11: a shortened file stops below
    // 10, and a grown one fills all 11.
    if (got != static_cast<qsizetype>(size))
        ThrowReadError(path,
                       QStringLiteral("%1 of its %2 bytes were read; the file may be damaged or "
                                      "in use")
                           .arg(got)
                           .arg(size),
                       0);
    bytes.resize(got);
    return bytes;
}

// Copies the lines without their ends. Commit adds CR LF to each, so an edited section comes out
// with uniform line ends whatever it had before.
std::vector<QByteArray> SplitLines(const QByteArray& bytes, qsizetype begin, qsizetype end)
{
    std::vector<QByteArray> lines;
    ForEachLine(bytes.constData(), begin, end, [&](qsizetype pos, qsizetype len, qsizetype) {
        lines.emplace_back(bytes.constData() + pos, len);
        return true;
    });
    return lines;
}

QString DisplayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void CheckSection(const QString& path, const QString& section)
{
    if (section.isEmpty())
        throw RolvikError(QStringLiteral("Cannot write to \"%1\": a record needs a name.")
                              .arg(DisplayPath(path)));
    // Parse ends a name at the first "]", so "a]b" would read back as "a"; a line break would tear
    // the header apart.
    if (section.contains(QLatin1Char('\r')) || section.contains(QLatin1Char('\n')) ||
        section.contains(QLatin1Char(']')))
        throw RolvikError(
            QStringLiteral("Cannot write to \"%1\": the name \"%2\" holds a line break or \"]\".")
                .arg(DisplayPath(path), section));
}

// Refuses keys that ParseEntry could not give back: outer blanks would be stripped, "=" would
// split the key early, and a leading ";" or "[" would make the line no entry at all.
void CheckKey(const QString& path, const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || trimmed != key || key.contains(QLatin1Char('=')) ||
        key.contains(QLatin1Char('\r')) || key.contains(QLatin1Char('\n')) ||
        key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('[')))
        throw RolvikError(QStringLiteral("Cannot write to \"%1\": \"%2\" is not a valid key name.")
                              .arg(DisplayPath(path), key));
}

// The text after a line break would be read as a line of its own, possibly as another key or a
// section header.
void CheckValue(const QString& path, const QString& key, const QString& value)
{
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw RolvikError(
            QStringLiteral("Cannot write to \"%1\": the value of \"%2\" holds a line break.")
                .arg(DisplayPath(path), key));
}

} // namespace

// ---------------------------------------------------------------------------------------------

IniSnapshot::IniSnapshot() : data_(EmptyData()) {}

// The parse must not be null, as the methods use it unchecked.
IniSnapshot::IniSnapshot(std::shared_ptr<const IniData> data) : data_(std::move(data)) {}

// Lists each name once, in file order and in the spelling of its first header: [Ann], [Bob], [ann]
// give Ann and Bob.
QStringList IniSnapshot::ReadSections() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(data_->sections.size()));
    for (size_t i = 0; i < data_->sections.size(); ++i) {
        const auto& s = data_->sections[i];
        // An empty name is never a record; it would hide the records after it on Windows.
        if (s.nameLen > 0 && data_->FirstOfName(static_cast<int>(i)) == static_cast<int>(i))
            names.append(data_->Name(s));
    }
    return names;
}

bool IniSnapshot::SectionExists(const QString& section) const
{
    return IndexOf(section) >= 0;
}

// Counts every header, also nameless and repeated ones, so a loop by position has to ask IsListed
// to match ReadSections.
int IniSnapshot::SectionCount() const
{
    return static_cast<int>(data_->sections.size());
}

// Returns early when nothing can match, which also avoids building the index for an empty file.
int IniSnapshot::IndexOf(const QString& section) const
{
    return data_->sections.empty() || section.isEmpty() ? -1
                                                        : data_->Find(TextCodec::FoldCase(section));
}

// The same test as in ReadSections. The position must lie between 0 and SectionCount() - 1; it is
// not checked here.
bool IniSnapshot::IsListed(int section) const
{
    return data_->sections[static_cast<size_t>(section)].nameLen > 0 &&
           data_->FirstOfName(section) == section;
}

QString IniSnapshot::SectionName(int section) const
{
    return data_->Name(data_->sections[static_cast<size_t>(section)]);
}

// Folds the section and the key on every call. To read many keys, find the section once and use
// the overload below with prepared keys.
QString IniSnapshot::ReadString(const QString& section, const QString& key,
                                const QString& def) const
{
    const int idx = IndexOf(section);
    return idx < 0 ? def : ReadString(idx, IniKey(key), def);
}

// The first line of the key wins and ends the scan. A key that is present with an empty value does
// not fall back to def.
QString IniSnapshot::ReadString(int section, const IniKey& key, const QString& def) const
{
    const auto& s = data_->sections[static_cast<size_t>(section)];
    const char* base = data_->bytes.constData();
    QString result = def;
    ForEachLine(base, s.bodyBegin, s.end, [&](qsizetype pos, qsizetype len, qsizetype) {
        Entry e;
        if (MatchKeyLine(base + pos, len, key.folded, e)) {
            result = TextCodec::Decode(base + pos + e.valOff, e.valLen);
            return false;
        }
        return true;
    });
    return result;
}

int IniSnapshot::ReadInteger(const QString& section, const QString& key, int def) const
{
    const int idx = IndexOf(section);
    return idx < 0 ? def : ReadInteger(idx, IniKey(key), def);
}

// A missing key reads as an empty string, which ParseInteger refuses, so missing, empty and
// malformed values all give def.
int IniSnapshot::ReadInteger(int section, const IniKey& key, int def) const
{
    int value;
    return IniFile::ParseInteger(ReadString(section, key, QString()), value) ? value : def;
}

// Folding once here lets the same key be compared with many lines and sections without decoding it
// again.
IniKey::IniKey(const QString& key) : folded(TextCodec::FoldCase(key)) {}

// ---------------------------------------------------------------------------------------------

IniFile::IniFile(QString path) : path_(std::move(path)) {}

std::shared_ptr<const IniData> IniFile::Load() const
{
    // Only a file that is not there reads as empty. Any other failure is an error: an empty
    // parse of a file that exists would make the next write drop every record in it.
    const QByteArray native = QFile::encodeName(path_);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ENOTDIR: a folder on the way is a file, so this file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR)
            return EmptyData();
        ThrowReadError(path_, QStringLiteral("the file cannot be opened"), errno);
    }
    // Closes the descriptor on every way out, including the exceptions thrown below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {
    };
    // Examines the open descriptor rather than the path, so the size and identity belong to the
    // very file that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        ThrowReadError(path_, QStringLiteral("the file cannot be examined"), errno);
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (!S_ISREG(st.st_mode))
        ThrowReadError(path_, QStringLiteral("it is not a file"), 0);
    Cache& cache = Cache::Instance();
    {
        // Held only for the lookup and not while reading. Two threads may therefore parse the same
        // file at once, and the later Put replaces the earlier entry.
        std::lock_guard lock(cache.mutex);
        auto it = cache.entries.find(path_);
        if (it != cache.entries.end() && SameStat(*it, st)) {
            it->lastUse = ++cache.clock;
            return it->data;
        }
    }
    std::shared_ptr<const IniData> data = Parse(ReadAll(fd, st.st_size, path_));
    cache.Put(path_, st, data);
    return data;
}

// Snapshots and batches already taken keep their own parse; only later loads read the disk again.
void IniFile::DropCache()
{
    Cache& cache = Cache::Instance();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

// Each call checks the file anew. Values that must belong together should be read from one
// snapshot, since separate reads on IniFile may see different states.
IniSnapshot IniFile::Snapshot() const
{
    return IniSnapshot(Load());
}

void IniFile::ReadSections(QStringList& list) const
{
    list = ReadSections();
}

QStringList IniFile::ReadSections() const
{
    return Snapshot().ReadSections();
}

bool IniFile::SectionExists(const QString& section) const
{
    return Snapshot().SectionExists(section);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return Snapshot().ReadString(section, key, def);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    return Snapshot().ReadInteger(section, key, def);
}

// A batch of one key, so every call rewrites the whole file; use a Batch for several keys. Refused
// names and failed writes reach the caller as exceptions.
void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Batch batch(*this);
    batch.WriteString(section, key, value);
    batch.Commit();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

void IniFile::DeleteKey(const QString& section, const QString& key) noexcept
{
    try {
        // Constructing the batch loads the file, so it stands inside the try as well.
        Batch batch(*this);
        batch.DeleteKey(section, key);
        batch.Commit();
    } catch (...) {
        // A key that cannot be deleted stays; deleting never reports a failure.
    }
}

void IniFile::EraseSection(const QString& section)
{
    Batch batch(*this);
    batch.EraseSection(section);
    batch.Commit();
}

// Accepts a decimal with an optional sign, or "0x" with hex digits. On false, value is left as it
// was.
bool IniFile::ParseInteger(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    // "0x" alone is too short for this branch and fails below at the "x".
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        // The digits are checked by hand because toULongLong is more lenient and would accept, for
        // example, a second "0x" prefix.
        const QStringView digits = QStringView(text).mid(2);
        for (QChar c : digits)
            if (!c.isDigit() &&
                !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        value = static_cast<int>(static_cast<quint32>(v)); // 0xFFFFFFFF reads as -1
        return true;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    const qlonglong v = text.toLongLong(&ok, 10);
    // Numbers outside the range of int are refused, not wrapped: "2147483648" returns false.
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
// QString::number uses a point whatever the locale.
QString IniFile::FormatFloat(double value)
{
    return QString::number(value, 'g', 15);
}

// ---------------------------------------------------------------------------------------------

IniFile::Batch::Batch(const IniFile& file) : path_(file.FileName()), base_(file.Load()) {}

// Looks in the edited sections, then the added ones, then the base parse, whose section is copied
// into edited_ on first use. The copy alone does not set dirty_, so a search that changes nothing
// causes no write. Returns null when the section does not exist.
IniFile::Batch::Lines* IniFile::Batch::Find(const QByteArray& folded)
{
    // Sections this batch already holds first: a record's keys are written one after another.
    bool erased = false;
    for (auto& [idx, lines] : edited_) {
        if (lines.folded == folded) {
            if (!lines.erased)
                return &lines;
            // Not the final answer yet: a section of the same name may have been added after the
            // erasure.
            erased = true;
        }
    }
    for (Lines& lines : added_)
        if (lines.folded == folded)
            return &lines;
    // Falling through to the base parse would bring back the section this batch has erased.
    if (erased)
        return nullptr;
    const int idx = base_->FindForWrite(folded);
    if (idx < 0)
        return nullptr;
    // The copy starts at the header line, so element 0 of the lines is the header and the entries
    // begin at 1.
    const auto& s = base_->sections[static_cast<size_t>(idx)];
    return &edited_.emplace(idx, Lines{folded, SplitLines(base_->bytes, s.headerBegin, s.end)})
                .first->second;
}

IniFile::Batch::Lines& IniFile::Batch::FindOrAdd(const QString& section, const QByteArray& folded)
{
    if (Lines* lines = Find(folded))
        return *lines;
    // A new section starts with only its header, in the caller's spelling, and Commit puts it at
    // the end of the file.
    added_.push_back(Lines{folded, {'[' + TextCodec::Encode(section) + ']'}});
    return added_.back();
}

void IniFile::Batch::WriteString(const QString& section, const QString& key, const QString& value)
{
    // The checks come before any change, so a refused write leaves the batch as it was.
    CheckSection(path_, section);
    CheckKey(path_, key);
    CheckValue(path_, key, value);
    Lines& sec = FindOrAdd(section, TextCodec::FoldCase(section));
    const QByteArray foldedKey = TextCodec::FoldCase(key);
    const QByteArray encodedValue = TextCodec::Encode(value);
    auto& lines = sec.lines;
    size_t lastFilled = 0;
    // Skips the header. Only the first line of the key is replaced, which is also the one
    // ReadString finds.
    for (size_t i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        Entry e;
        if (ParseEntry(line.constData(), line.size(), e) &&
            KeyEquals(line.constData() + e.keyOff, e.keyLen, foldedKey)) {
            // In place, keeping the key's spelling as it stands.
            lines[i] = line.mid(e.keyOff, e.keyLen) + '=' + encodedValue;
            dirty_ = true;
            return;
        }
        // Remembers the last line with content, so that a new key goes above the blank lines that
        // separate this section from the next.
        if (!line.trimmed().isEmpty())
            lastFilled = i;
    }
    // For a header, "A=1" and a blank line, lastFilled is 1 and the key is inserted at 2, before
    // the blank. In an empty section it is 0 and the key follows the header.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled) + 1,
                 TextCodec::Encode(key) + '=' + encodedValue);
    dirty_ = true;
}

void IniFile::Batch::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::Batch::DeleteKey(const QString& section, const QString& key)
{
    if (section.isEmpty())
        return;
    // Uses Find and not FindOrAdd, so deleting from an unknown section does not create it.
    Lines* sec = Find(TextCodec::FoldCase(section));
    if (!sec)
        return;
    const QByteArray foldedKey = TextCodec::FoldCase(key);
    // Every line of the key goes, so that a duplicate behind it cannot take its place.
    auto& lines = sec->lines;
    // Runs backwards so that an erased line does not shift those still to be visited, and stops at
    // 1 to keep the header. With three lines it visits 2 and then 1.
    for (size_t i = lines.size(); i-- > 1;) {
        Entry e;
        if (ParseEntry(lines[i].constData(), lines[i].size(), e) &&
            KeyEquals(lines[i].constData() + e.keyOff, e.keyLen, foldedKey)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            dirty_ = true;
        }
    }
}

void IniFile::Batch::EraseSection(const QString& section)
{
    if (section.isEmpty())
        return;
    const QByteArray folded = TextCodec::FoldCase(section);
    // Every section of that name goes: a hidden duplicate must not come back as the record.
    for (int i : base_->FindAll(folded)) {
        // Creates an entry if the section was not touched yet; edits already pending for it are
        // discarded below.
        Lines& lines = edited_[i];
        if (!lines.erased || lines.folded != folded) {
            lines.folded = folded;
            lines.erased = true;
            lines.lines.clear();
            dirty_ = true;
        }
    }
    // Sections of that name added by this batch go too. Writing the name again afterwards starts a
    // new section at the end of the file.
    const auto before = added_.size();
    std::erase_if(added_, [&folded](const Lines& lines) { return lines.folded == folded; });
    if (added_.size() != before)
        dirty_ = true;
}

void IniFile::Batch::Commit()
{
    if (!dirty_)
        return;
    const QByteArray& in = base_->bytes;
    QByteArray out;
    out.reserve(in.size() + 4096);
    // The first byte of the input not yet copied or replaced.
    qsizetype pos = 0;
    auto appendLines = [&out](const std::vector<QByteArray>& lines) {
        for (const QByteArray& line : lines) {
            out += line;
            out += "\r\n";
        }
    };
    // Relies on edited_ running in ascending section order, as pos only moves forward. With one
    // edited section at bytes 20 to 50 of 100, bytes 0 to 20 are copied, the new lines follow, and
    // the tail from 50 is copied after the loop.
    for (const auto& [idx, lines] : edited_) {
        const auto& s = base_->sections[static_cast<size_t>(idx)];
        out.append(in.constData() + pos, s.headerBegin - pos);
        // An erased section adds nothing; moving pos to its end is what drops its bytes.
        if (!lines.erased)
            appendLines(lines.lines);
        pos = s.end;
    }
    out.append(in.constData() + pos, in.size() - pos);
    for (const Lines& lines : added_) {
        // End the last line first; a lone CR there becomes its CR LF.
        if (out.endsWith('\r'))
            out += '\n';
        else if (!out.isEmpty() && !out.endsWith('\n'))
            out += "\r\n";
        appendLines(lines.lines);
    }
    // Forgotten before the write, so that a failure halfway leaves no old parse in the cache.
    Cache::Instance().Forget(path_);
    // If this throws, the edits and dirty_ are still in place and Commit can be called again.
    const struct stat written = AtomicFile::Write(path_, out);
    // The next write of a group also clears what a killed write of it left behind.
    AtomicFile::RemoveLeftovers(QFileInfo(path_).absolutePath(), QFileInfo(path_).fileName());
    // The next operation (reloading the list, loading the record) reads this parse.
    base_ = Parse(std::move(out));
    // Stored with the stat data of the file just written, so the next Load finds a match and need
    // not read it back.
    Cache::Instance().Put(path_, written, base_);
    // The section numbers in edited_ belong to the old parse and mean nothing in the new one.
    // After the reset the batch can collect further edits on top of what it wrote.
    edited_.clear();
    added_.clear();
    dirty_ = false;
}
