#pragma once

// Eight bytes at a time: the byte tests the hot loops over file bytes share.

#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstring>

namespace Words
{

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "words are read little endian");

// Bytes of a word that are zero get their high bit set; the lowest one set is exact (the word
// read little endian: the first byte in memory), and one is set whenever any byte is zero.
constexpr quint64 ZeroBytes(quint64 x)
{
    return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

constexpr quint64 Repeated(char c)
{
    return 0x0101010101010101ull * static_cast<unsigned char>(c);
}

// The n bytes at p (n from 0 to 8) as a word, the bytes past them zero, without reading past
// them: two loads that may overlap, not a loop.
inline quint64 LoadPadded(const char* p, qsizetype n)
{
    if (n >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        return word;
    }
    if (n >= 4) {
        quint32 lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        return quint64(lo) | (quint64(hi) << (8 * (n - 4)));
    }
    if (n == 0)
        return 0;
    const auto byte = [p](qsizetype i) { return quint64(static_cast<unsigned char>(p[i])); };
    return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

// The ASCII letters of a word of ASCII bytes lowered.
constexpr quint64 LowerAscii(quint64 word)
{
    // A byte's high bit is set from 'A' on and again past 'Z': between, it is upper case.
    const quint64 fromA = word + Repeated(char(0x80 - 'A'));
    const quint64 pastZ = word + Repeated(char(0x80 - 'Z' - 1));
    return word | ((fromA & ~pastZ & Repeated(char(0x80))) >> 2);
}

// Where the first of the bytes `Cs` stands in text from `from` on; -1 when none does. Eight
// bytes at a time: most texts hold none of them.
template <char... Cs> qsizetype FindAny(QByteArrayView text, qsizetype from = 0)
{
    static_assert(((Cs != 0) && ...), "the padding of the last word is zeros");
    for (qsizetype i = from; i < text.size(); i += 8) {
        const quint64 word = LoadPadded(text.data() + i, std::min<qsizetype>(8, text.size() - i));
        // The lowest byte found is exact.
        if (const quint64 found = (ZeroBytes(word ^ Repeated(Cs)) | ...))
            return i + std::countr_zero(found) / 8;
    }
    return -1;
}

} // namespace Words
