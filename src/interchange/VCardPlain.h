#pragma once

// The pieces of the card reader's short way (VCardReadFast.cpp) that work on a card's bytes: a
// property's head, a value's escapes and lines, numbers. Each follows the long way's rule for
// the same thing (VCard.cpp, VCardProperty.cpp, VCardRecord.cpp). Nothing outside
// src/interchange includes this.

#include "core/IniFile.h"
#include "interchange/VCardMapping.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace VCard::Plain
{

inline bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
}

inline bool Equals(QByteArrayView a, const char* b)
{
    return a.size() == qsizetype(qstrlen(b)) && qstrnicmp(a.data(), b, size_t(a.size())) == 0;
}

// Bytes added at the end with no call per addition (QByteArray::append() costs more than the
// few bytes of most values it adds). Room made by reserve() stays where it is.
class Bytes
{
  public:
    qsizetype size() const { return size_; }
    const char* constData() const { return data_.data(); }
    QByteArrayView View(qsizetype from, qsizetype n) const { return {data_.data() + from, n}; }
    void clear() { size_ = 0; }
    void reserve(qsizetype n)
    {
        if (n > qsizetype(data_.size()))
            data_.resize(size_t(std::max<qsizetype>(n, 2 * qsizetype(data_.size()))));
    }
    Bytes& append(QByteArrayView bytes)
    {
        if (!bytes.isEmpty()) {
            reserve(size_ + bytes.size());
            std::memcpy(data_.data() + size_, bytes.data(), size_t(bytes.size()));
            size_ += bytes.size();
        }
        return *this;
    }
    Bytes& append(char c)
    {
        reserve(size_ + 1);
        data_[size_t(size_++)] = c;
        return *this;
    }
    Bytes& operator+=(QByteArrayView bytes) { return append(bytes); }
    Bytes& operator+=(char c) { return append(c); }

  private:
    std::vector<char> data_ = std::vector<char>(4096);
    qsizetype size_ = 0;
};

// Property::Text(): the escapes undone. Runs without one go in whole: a byte at a time costs
// most of a card's reading.
void AppendText(Bytes& out, QByteArrayView value);
// `text` with one byte left out wherever it stands.
void AppendWithout(Bytes& out, QByteArrayView text, char left);
// The record's text of a card's text (ForRecord): each line trimmed, the empty ones left out,
// the rest joined with `lineBreak`; no NUL.
void AppendForRecord(Bytes& out, QByteArrayView text, QByteArrayView lineBreak);
// A stored value as Rolvik wrote it (Exact): no NUL, no CR, a line break as a blank.
void AppendExact(Bytes& out, QByteArrayView text);

// Property::Components(): the value split at `separator`, an escaped one not counted.
template <typename Take> void ForEachComponent(QByteArrayView value, char separator, Take take)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            continue;
        }
        if (value[i] == separator) {
            take(value.sliced(from, i - from));
            from = i + 1;
        }
    }
    take(value.sliced(from));
}

// A number as QString::toInt() reads it, for the plain form only ("-12", "152"); none for every
// other, which the long way reads.
inline std::optional<int> PlainNumber(QByteArrayView s)
{
    int n = 0;
    return IniFile::ParsePlainInteger(s, n) ? std::optional<int>(n) : std::nullopt;
}

enum class Placed { No, Partly, Whole };

struct HeadParam {
    QByteArrayView name;  // as written (compared without case)
    QByteArrayView value; // trimmed and unquoted
};

// A property's head parsed as ParseProperty parses it, where that is plain: names and types in
// ASCII, no group, no bare parameter ("TEL;CELL"), no encoding, charset or caret escape.
struct Prop {
    std::array<char, 40> name{}; // upper case
    qsizetype nameSize = 0;
    Mapping::Kind kind = Mapping::Kind::Other;
    QVarLengthArray<HeadParam, 4> params;
    QVarLengthArray<QLatin1StringView, 4> types; // Property::Types(), not yet lower case
    QByteArrayView value;                        // still escaped
    Placed placed = Placed::No;

    QByteArrayView Name() const { return QByteArrayView(name.data(), nameSize); }
    bool Is(const char* n) const { return Name() == QByteArrayView(n); }
    QByteArrayView Param(const char* n) const
    {
        for (const auto& p : params)
            if (Equals(p.name, n))
                return p.value;
        return {};
    }
    bool HasType(const char* type) const
    {
        return std::any_of(types.cbegin(), types.cend(), [type](QLatin1StringView t) {
            return t.compare(QLatin1StringView(type), Qt::CaseInsensitive) == 0;
        });
    }

    // Parses the line's head; false where the long way must read it.
    bool Parse(QByteArrayView line);

  private:
    bool Part(QByteArrayView part, bool first);
};

} // namespace VCard::Plain
