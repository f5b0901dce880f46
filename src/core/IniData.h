#pragma once

// Internals of the INI store shared by its files: one parse of a file and the line rules.
// Nothing outside src/core includes this.

#include "core/FileSystem.h"
#include "core/Words.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One parse of a file: its bytes and where each section lies. Entries are found by scanning
// the lines of their section when read, so listing a group never looks at its values.
struct IniData {
    struct Section {
        qsizetype headerBegin; // start of the header line
        qsizetype bodyBegin;   // start of the line after the header
        qsizetype end;         // start of the next header line, or the end of the file
        qsizetype nameOff;
        qsizetype nameLen;
        // The name folded and hashed, taken while the parse has the header at hand: the index
        // of names is then built without going back to each header in the file.
        quint64 hash;
    };

    using Sections = std::vector<Section, FileSystem::LargeAllocator<Section>>;

    FileSystem::Buffer bytes; // UTF-8 or 8-bit text; a UTF-16 file is held converted to UTF-8
    Sections sections;
    bool utf16 = false; // the file on disk is UTF-16 LE with its byte-order mark
    // Tells parses apart: each parse, and each rewrite's result, gets a number of its own.
    quint64 generation = 0;
    // Handed to a reader that may run on another thread (the search): such a parse is never
    // edited in place or reused, since that thread's reads are not ordered before our writes
    // by anything a holder count can tell. Set under the cache's mutex, which a save takes (to
    // let go of the cached parse) before it looks.
    mutable std::atomic<bool> shared{false};
    // What the bytes hash to, when the write that made this parse hashed them.
    std::optional<FileSystem::Content> content;

    // The first section of that folded name, or -1.
    int Find(const QByteArray& folded) const;
    // The same through the index when a read has built it, else by one pass over the headers,
    // which is cheaper than building it for a single write.
    int FindForWrite(const QByteArray& folded) const;
    // The sections of that name in file order, at most `limit` of them.
    std::vector<int> FindAll(const QByteArray& folded, size_t limit = SIZE_MAX) const;
    // The same by one pass over the headers, without the index.
    std::vector<int> ScanAll(const QByteArray& folded, size_t limit = SIZE_MAX) const;
    // The index of the first section whose name equals that of section i.
    int FirstOfName(int i) const;
    QString Name(const Section& s) const;
    // After a rewrite built from `old`: takes over its name index when it has one, instead of
    // hashing every name again. newOf[i] is where old section i stands now (-1: erased); the
    // sections after the last one mapped are new and are added to the index.
    void CarryIndex(const IniData& old, const std::vector<int>& newOf) const;

  private:
    std::string_view Fold(int i, std::string& out) const;
    void BuildIndex() const;
    void SizeIndex(size_t sections) const;
    // Files section i: in the table when its name is new, else as a later section of the name
    // found there.
    void Insert(int i, std::string& name, std::string& other) const;

    mutable std::once_flag indexed_;
    mutable std::atomic<bool> indexBuilt_{false};
    mutable std::vector<int, FileSystem::LargeAllocator<int>> slots_;
    mutable std::vector<int, FileSystem::LargeAllocator<int>> firstOf_;
    // Whether a name stands twice; written with the index, read once it is built.
    mutable bool anyDuplicate_ = false;
    mutable size_t mask_ = 0;
};

namespace Ini
{

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

struct Entry {
    qsizetype keyOff, keyLen, valOff, valLen;
};

// Compares a key as it stands in the file with a folded key, without allocating for ASCII.
bool KeyEquals(const char* p, qsizetype n, const QByteArray& folded);

// What a section's name hashes to once folded, as IniData::Section::hash holds it.
quint64 NameHash(const char* name, qsizetype size);
// The same for a name folded already.
quint64 FoldedNameHash(QByteArrayView folded);

using Words::Repeated;
using Words::ZeroBytes;

// The end of the line that starts at pos (its first CR or LF, or end) and where the next line
// starts: CR LF, LF and a lone CR each end a line, as Windows reads profile files.
inline qsizetype LineEnd(const char* base, qsizetype pos, qsizetype end, qsizetype& next)
{
    // Eight bytes at a time: lines are short, but a record has dozens of them.
    qsizetype i = pos;
    for (; end - i >= 8; i += 8) {
        quint64 word;
        std::memcpy(&word, base + i, 8);
        if (const quint64 ends =
                ZeroBytes(word ^ Repeated('\n')) | ZeroBytes(word ^ Repeated('\r'))) {
            i += std::countr_zero(ends) / 8;
            break;
        }
    }
    while (i < end && base[i] != '\n' && base[i] != '\r')
        ++i;
    if (i < end && base[i] == '\r' && i + 1 < end && base[i + 1] == '\n')
        next = i + 2;
    else
        next = i < end ? i + 1 : end;
    return i;
}

// Calls fn(lineBegin, contentLength, nextLineBegin) for each line of [begin, end), without its
// line end; fn returns false to stop.
template <typename Fn> void ForEachLine(const char* base, qsizetype begin, qsizetype end, Fn fn)
{
    qsizetype pos = begin;
    while (pos < end) {
        qsizetype next;
        const qsizetype lineEnd = LineEnd(base, pos, end, next);
        if (!fn(pos, lineEnd - pos, next))
            return;
        pos = next;
    }
}

// The one reading of a line of a section, by the dialect's rules: a key, "=", its value; blanks
// around both trimmed and one pair of quotes around the value removed; a NUL ends the key or
// value it stands in; a line whose first non-blank character is ";" or "[", or without "=" or
// key, carries nothing. Reads the line that starts at `line` up to its first CR or LF (or
// `stop`), eight bytes at a time, and returns where the next line starts (CR LF, LF and a lone
// CR each end a line); `entry` tells whether it holds one, `e` (offsets from `line`) which.
// With `keyStart` (the first byte of a folded key, ASCII), a line whose key cannot start with it
// is only skipped: a reader after one key reads the few lines that may hold it.
inline const char* ScanLine(const char* line, const char* stop, bool& entry, Entry& e,
                            char keyStart = 0)
{
    const char* p = line;
    while (p < stop && IsBlank(*p))
        ++p;
    if (keyStart != 0 && p < stop) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        // A byte beyond ASCII may fold to the letter; it is read whole.
        if (c < 0x80 && c != static_cast<unsigned char>(keyStart)) {
            entry = false;
            qsizetype next;
            LineEnd(line, p - line, stop - line, next);
            return line + next;
        }
    }
    // One pass finds where the line ends, its first "=", and whether it holds a NUL.
    const char* eq = nullptr;
    bool nul = false;
    const char* q = p;
    for (;;) {
        if (stop - q < 8) {
            for (; q < stop && *q != '\n' && *q != '\r'; ++q) {
                if (*q == '=' && !eq)
                    eq = q;
                nul = nul || *q == '\0';
            }
            break;
        }
        quint64 word;
        std::memcpy(&word, q, 8);
        const quint64 ends = ZeroBytes(word ^ Repeated('\n')) | ZeroBytes(word ^ Repeated('\r'));
        const int endAt = ends ? std::countr_zero(ends) / 8 : 8;
        if (const quint64 equals = eq ? 0 : ZeroBytes(word ^ Repeated('='));
            equals && std::countr_zero(equals) / 8 < endAt)
            eq = q + std::countr_zero(equals) / 8;
        if (const quint64 zeros = ZeroBytes(word); zeros && std::countr_zero(zeros) / 8 < endAt)
            nul = true;
        q += endAt;
        if (ends)
            break;
    }
    const char* const lineEnd = q;
    const char* next = q;
    if (q < stop && *q == '\r' && q + 1 < stop && q[1] == '\n')
        next = q + 2;
    else if (q < stop)
        ++next;
    entry = false;
    if (!eq || *p == ';' || *p == '[')
        return next;
    const char* ke = eq;
    const char* ve = lineEnd;
    if (nul) {
        if (const void* cut = std::memchr(p, '\0', static_cast<size_t>(eq - p)))
            ke = static_cast<const char*>(cut);
        if (const void* cut = std::memchr(eq + 1, '\0', static_cast<size_t>(lineEnd - eq - 1)))
            ve = static_cast<const char*>(cut);
    }
    while (ke > p && IsBlank(ke[-1]))
        --ke;
    if (ke == p)
        return next;
    const char* vb = eq + 1;
    while (vb < ve && IsBlank(*vb))
        ++vb;
    while (ve > vb && IsBlank(ve[-1]))
        --ve;
    if (ve - vb >= 2 && *vb == ve[-1] && (*vb == '"' || *vb == '\'')) {
        ++vb;
        --ve;
    }
    e = {p - line, ke - p, vb - line, ve - vb};
    entry = true;
    return next;
}

// The entry of one line held on its own (no line end in it), as ScanLine reads it.
inline bool ParseEntry(const char* p, qsizetype n, Entry& e)
{
    bool entry;
    ScanLine(p, p + n, entry, e);
    return entry;
}

// Whether two keys as they stand in the file are the same key (letter case aside).
bool SameKey(QByteArrayView a, QByteArrayView b);

// Calls fn(key, value) with the first line of each key of [begin, end) of base, in file order,
// as every reader takes it (a later line of a key is never seen); fn returns false to stop.
template <typename Fn>
void ForEachFirstEntry(const char* base, qsizetype begin, qsizetype end, Fn fn)
{
    // A key is compared with the earlier ones only when its bit (from its first letter and
    // length) is taken already: a section's few dozen keys mostly differ there, so the section
    // is read in one pass without allocating.
    struct Seen {
        QByteArrayView key;
        int bit;
    };
    Seen first[64];
    std::vector<Seen> more; // past 64 keys
    int count = 0;
    quint64 bits = 0;
    const char* const stop = base + end;
    for (const char* line = base + begin; line < stop;) {
        bool entry;
        Entry e;
        const char* const next = ScanLine(line, stop, entry, e);
        if (entry) {
            const QByteArrayView key(line + e.keyOff, e.keyLen);
            // Keys beyond ASCII share the last bit, as their folding can change both.
            unsigned char any = 0;
            for (const char c : key)
                any |= static_cast<unsigned char>(c);
            const auto initial = static_cast<unsigned char>(key[0]);
            const unsigned lowered =
                initial >= 'A' && initial <= 'Z' ? initial + ('a' - 'A') : initial;
            const int bit = any < 0x80 ? static_cast<int>((lowered * 31u + key.size()) % 63) : 63;
            bool duplicate = false;
            if (bits & (quint64(1) << bit)) {
                for (int i = 0; i < count && !duplicate; ++i) {
                    const Seen& earlier = i < 64 ? first[i] : more[size_t(i - 64)];
                    duplicate = earlier.bit == bit && SameKey(earlier.key, key);
                }
            }
            if (!duplicate) {
                bits |= quint64(1) << bit;
                if (count < 64)
                    first[count] = {key, bit};
                else
                    more.push_back({key, bit});
                ++count;
                if (!fn(key, QByteArrayView(line + e.valOff, e.valLen)))
                    return;
            }
        }
        line = next;
    }
}

// A name as callers pass it, without the blanks around it (Windows trims them).
QString TrimBlanks(const QString& name);

// `sections` may bring the memory of an earlier parse's table.
std::shared_ptr<IniData> Parse(FileSystem::Buffer bytes, IniData::Sections sections = {});
// The same for a file as it is read (exactly as Parse would read its bytes), a piece at a time.
std::shared_ptr<IniData> ParseFile(const FileSystem::ReadHandle& file, FileSystem::Buffer buffer,
                                   IniData::Sections sections = {});
// Finds the sections of data.bytes in [from, to) (from a line start), after the sections
// already listed, which must all lie before it.
void IndexSections(IniData& data, qsizetype from, qsizetype to);
// The same for the bytes at base, into any list of sections.
void IndexInto(const char* base, IniData::Sections& sections, qsizetype from, qsizetype to);
// A number for a new parse.
quint64 NextGeneration();
// How many parses this thread made, for tests that check an operation parses nothing.
std::atomic<quint64>& ParseCounter();
std::vector<QByteArray> SplitLines(const FileSystem::Buffer& bytes, qsizetype begin, qsizetype end);

// The parse of a missing file.
const std::shared_ptr<const IniData>& EmptyData();
// The parse itself, to reuse its memory, when the caller's pointer is its only holder (and it
// is not the shared empty parse); else null, because a reader holding it would see it change.
IniData* SoleHolder(const std::shared_ptr<const IniData>& data);

// Parses shared between IniFile objects of one path while the file is unchanged.
std::shared_ptr<const IniData> Load(const QString& path);
// The same parse when one is shared and current; else a fresh one that is not kept, for a
// reader of every file (the search) that must not push the pages' parses out.
std::shared_ptr<const IniData> Current(const QString& path);
// Whether this parse is the one shared for the file as it is on disk now: a look at the file's
// identity, no read.
bool IsCurrent(const QString& path, const IniData* data);

// Throws RolvikError naming the file when a batch cannot write that section name.
void CheckSection(const QString& path, const QString& section);
void Forget(const QString& path);
void Remember(const QString& path, const FileSystem::FileId& id,
              std::shared_ptr<const IniData> data);
void DropAll();

} // namespace Ini
