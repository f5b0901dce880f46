#include "core/AsciiSearch.h"

#include "core/IniData.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ROLVIK_AVX2 1
#endif

namespace AsciiSearch
{
namespace
{

constexpr quint64 kHigh = 0x8080808080808080ull;

// Bytes of a word that are zero get their high bit set (Ini::ZeroBytes); above the lowest one
// they may be false, which costs a caller that checks each candidate nothing.
using Ini::Repeated;
using Ini::ZeroBytes;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

#ifdef ROLVIK_AVX2
// The candidates' scan of Finder::Find, 64 places at a time, for processors that have AVX2
// (asked once at run time; the program itself is built for any x86-64). Returns where the
// scan stopped, or a place where the needle stands (with `found` set).
__attribute__((target("avx2"))) inline __m256i HitsAvx2(const char* at, qsizetype k, __m256i first,
                                                        __m256i end, __m256i fm, __m256i lm)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k - 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, fm), first),
                            _mm256_cmpeq_epi8(_mm256_or_si256(b, lm), end));
}

__attribute__((target("avx2"))) qsizetype ScanAvx2(const char* base, qsizetype pos, qsizetype last,
                                                   qsizetype k, char front, char back,
                                                   char firstMask, char lastMask,
                                                   QByteArrayView needle, bool& found)
{
    const __m256i first = _mm256_set1_epi8(front);
    const __m256i end = _mm256_set1_epi8(back);
    const __m256i fm = _mm256_set1_epi8(firstMask);
    const __m256i lm = _mm256_set1_epi8(lastMask);
    for (; pos + 64 <= last + 1; pos += 64) {
        const __m256i h0 = HitsAvx2(base + pos, k, first, end, fm, lm);
        const __m256i h1 = HitsAvx2(base + pos + 32, k, first, end, fm, lm);
        if (_mm256_testz_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h0, h1)))
            continue;
        quint64 hits = static_cast<quint32>(_mm256_movemask_epi8(h0)) |
                       (quint64(static_cast<quint32>(_mm256_movemask_epi8(h1))) << 32);
        while (hits) {
            const qsizetype at = pos + std::countr_zero(hits);
            if (EqualsLowered(QByteArrayView(base + at, k), needle)) {
                found = true;
                return at;
            }
            hits &= hits - 1;
        }
    }
    return pos;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

bool IsAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    quint64 any = 0;
#ifdef __SSE2__
    // A record's few hundred bytes, 32 at a time.
    if (n >= 32) {
        __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
        for (; n >= 32; p += 32, n -= 32) {
            a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            b = _mm_or_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        }
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            return false;
    }
#endif
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; n > 0; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    return (any & kHigh) == 0;
}

QByteArray LoweredAscii(const QString& text)
{
    if (text.isEmpty())
        return {};
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return {};
        out[i] = Lower(static_cast<char>(c));
    }
    return out;
}

QByteArrayView LettersWithTwins()
{
    // The long s (U+017F) and the Kelvin sign (U+212A); a test checks this against Qt's folding
    // of every character, which is too slow to run at every start.
    return "sk";
}

bool HasTwin(QByteArrayView lowered)
{
    return std::any_of(lowered.begin(), lowered.end(),
                       [](char c) { return LettersWithTwins().contains(c); });
}

bool EqualsLowered(QByteArrayView text, QByteArrayView lowered)
{
    if (text.size() != lowered.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != lowered[i])
            return false;
    return true;
}

Finder::Finder(QByteArray lowered) : needle_(std::move(lowered))
{
    if (needle_.isEmpty())
        return;
    firstMask_ = IsLetter(needle_.front()) ? Repeated(char(0x20)) : 0;
    lastMask_ = IsLetter(needle_.back()) ? Repeated(char(0x20)) : 0;
}

qsizetype Finder::Find(QByteArrayView haystack, qsizetype from) const
{
    const qsizetype k = needle_.size();
    from = std::max<qsizetype>(from, 0);
    if (k == 0)
        return from <= haystack.size() ? from : -1;
    if (haystack.size() - from < k)
        return -1;
    const char* const base = haystack.data();
    const qsizetype last = haystack.size() - k; // the last place the needle can start
    const auto matchesAt = [&](qsizetype pos) {
        return EqualsLowered(QByteArrayView(base + pos, k), needle_);
    };
    // Many places at a time: a place is a candidate when its first and last bytes agree with
    // the needle's (letters compared with their 0x20 bit set, which only adds candidates).
    qsizetype pos = from;
#ifdef ROLVIK_AVX2
    if (HasAvx2()) {
        bool found = false;
        pos = ScanAvx2(base, pos, last, k, needle_.front(), needle_.back(),
                       static_cast<char>(firstMask_ & 0xff), static_cast<char>(lastMask_ & 0xff),
                       needle_, found);
        if (found)
            return pos;
    }
#endif
#ifdef __SSE2__
    {
        const __m128i first = _mm_set1_epi8(needle_.front());
        const __m128i end = _mm_set1_epi8(needle_.back());
        const __m128i firstMask = _mm_set1_epi8(static_cast<char>(firstMask_ & 0xff));
        const __m128i lastMask = _mm_set1_epi8(static_cast<char>(lastMask_ & 0xff));
        for (; pos + 16 <= last + 1; pos += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos + k - 1));
            unsigned hits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), first),
                                                _mm_cmpeq_epi8(_mm_or_si128(b, lastMask), end))));
            while (hits) {
                const qsizetype at = pos + std::countr_zero(hits);
                if (matchesAt(at))
                    return at;
                hits &= hits - 1;
            }
        }
    }
#endif
    {
        const quint64 first = Repeated(needle_.front());
        const quint64 end = Repeated(needle_.back());
        for (; pos + 8 <= last + 1; pos += 8) {
            quint64 a, b;
            std::memcpy(&a, base + pos, 8);
            std::memcpy(&b, base + pos + k - 1, 8);
            quint64 hits = ZeroBytes((a | firstMask_) ^ first) & ZeroBytes((b | lastMask_) ^ end);
            while (hits) {
                const qsizetype at = pos + std::countr_zero(hits) / 8;
                if (matchesAt(at))
                    return at;
                hits &= hits - 1;
            }
        }
    }
    for (; pos <= last; ++pos)
        if (matchesAt(pos))
            return pos;
    return -1;
}

bool Scan::In(const Finder& finder, QByteArrayView file, QByteArrayView record)
{
    const qsizetype begin = record.data() - file.data(), end = begin + record.size();
    // Searched again only when the record lies before the last search or past what it found.
    if (file_ != file.data() || begin < from_ || (at_ >= 0 && at_ < begin)) {
        file_ = file.data();
        from_ = begin;
        at_ = finder.Find(file, begin);
    }
    // A place that runs past the record's end: every later one does too.
    return at_ >= 0 && at_ + finder.Needle().size() <= end;
}

} // namespace AsciiSearch
