#pragma once

// What the two ways of writing a card share (VCardWrite.cpp, the long way through the mapping;
// VCardWriteFast.cpp, a plain record straight as bytes), and the reader's way of adding bytes.
// Nothing outside src/interchange includes this.

#include "book/Fields.h"
#include "book/Record.h"
#include "interchange/VCard.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace VCard::Writing
{

// The catalogue's property names and types as strings, made once: an export writes them for
// every record.
struct Names {
    std::array<QString, kFieldCount> card, own, typeParam;
    std::array<QByteArray, kFieldCount> cardBytes, ownBytes, typeParamBytes; // the same, Latin-1
    Names();
};
const Names& CardNames();

// The BDAY a record is written with: only a date that is one. 29 February of a year that is
// not a leap year goes without its year ("--0229"), and the year then goes in the record's own
// X-ROLVIK-YEAR.
struct Birthday {
    QString value;
    QString year; // the year written; empty for none
};
std::optional<Birthday> BirthdayOf(const ContactRecord& r);
std::optional<Birthday> BirthdayOf(int month, int day, const QString& year);

// The card of a record PlainRecord takes, written straight as bytes: the same bytes the long way
// writes; none for any other record.
std::optional<QByteArray> WriteFast(const Entry& entry, Version version);

// QString::trimmed() on valid UTF-8: white space as QChar::isSpace() tells it.
inline QByteArrayView TrimmedUtf8(QByteArrayView s)
{
    // The code point that starts at `at`, and its length.
    const auto at = [&s](qsizetype i, int& length) {
        const auto c = uchar(s[i]);
        if (c < 0x80) {
            length = 1;
            return char32_t(c);
        }
        length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t cp = c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (uchar(s[i + k]) & 0x3F);
        return cp;
    };
    qsizetype from = 0, to = s.size();
    int length = 0;
    while (from < to && QChar::isSpace(at(from, length)))
        from += length;
    while (to > from) {
        qsizetype last = to - 1;
        while (last > from && (uchar(s[last]) & 0xC0) == 0x80)
            --last;
        if (!QChar::isSpace(at(last, length)))
            break;
        to = last;
    }
    return s.sliced(from, to - from);
}

// QByteArray::append() without its general insert(), for the many short pieces of a card (and
// the lines the reader joins).
inline void AppendBytes(QByteArray& into, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const qsizetype at = into.size();
    if (into.capacity() < at + bytes.size())
        into.reserve(std::max(at + bytes.size(), 2 * into.capacity()));
    into.resize(at + bytes.size());
    std::memcpy(into.data() + at, bytes.data(), size_t(bytes.size()));
}

} // namespace VCard::Writing
