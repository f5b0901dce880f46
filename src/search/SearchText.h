#pragma once

#include "core/AsciiSearch.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

// How the search compares text: without regard to letter case or accents ("muller" finds
// Müller, "emile" finds Émile), with letters that have no accent to drop spelled as people type
// them without the key (ø as o, æ as ae, ß as ss), and compatibility forms as their plain
// letters (ﬁ as fi, fullwidth digits as digits). The folded text is UTF-8.
namespace SearchText
{

// The folded text. ASCII letters may stay in either case: every comparison of folded text
// ignores the case of ASCII letters, which lets ASCII text be searched as it is stored.
QByteArray Fold(QStringView text);
// The same with, for each byte of the result, the position in `text` of the character it
// came from: for showing where a match stands in the text as written.
QByteArray Fold(QStringView text, std::vector<int>& origin);

// Whether the byte may stand inside a word: a letter, a digit, or part of a character beyond
// ASCII. A match starts a word when the byte before it is not one.
inline bool IsWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

// What the user typed, as words that must all be found in one record (in any of its fields).
// A word of digits and the signs phone numbers are written with ("+47", "(0)22", "900-01") is
// its digits alone, which also finds a phone number however it is spaced or punctuated.
class Query
{
  public:
    explicit Query(const QString& typed = {});

    struct Word {
        AsciiSearch::Finder finder; // the folded word
        bool digits;                // made of digits only
        // A number written with signs ("12-14", "17.05.1990") is also found as typed, in any
        // field: its digits alone are found in phone numbers only.
        std::optional<AsciiSearch::Finder> asTyped = {};
    };
    const std::vector<Word>& Words() const { return words_; }
    bool IsEmpty() const { return words_.empty(); }
    const QString& Typed() const { return typed_; }

    // Where the words stand in a text as written: character ranges (start, length), sorted and
    // merged. In a phone number a digits word is also found across the blanks and signs
    // between its digits.
    std::vector<std::pair<int, int>> Matches(const QString& text, bool phone) const;

  private:
    QString typed_;
    std::vector<Word> words_;
};

} // namespace SearchText
