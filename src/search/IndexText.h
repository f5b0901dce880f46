#pragma once

// How the search's index lays out a group's text (see GroupIndex): the bytes that lead fields,
// and the reading of a record's regions, shared by the index's build and its search.

#include <QByteArrayView>

#include <algorithm>

namespace Search::IndexText
{

inline constexpr char kName = 0x02; // the Name key: the first text of RecordFields

inline bool IsLead(char c)
{
    return static_cast<unsigned char>(c) < 0x20;
}

inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Names compared as the index orders them: ASCII letters without regard to case, then bytes.
inline int CompareKeys(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The region that starts at `from` (after its lead byte), up to the next lead or `end`.
inline QByteArrayView Region(const char* base, qsizetype from, qsizetype end)
{
    qsizetype to = from;
    while (to < end && !IsLead(base[to]))
        ++to;
    return QByteArrayView(base + from, to - from);
}

} // namespace Search::IndexText
