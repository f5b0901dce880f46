#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Searches over a group file's bytes that rule most records out before any of their keys is
// read. Only ASCII is compared here: a record with any other byte goes to the exact, decoded
// comparison, since a letter beyond ASCII can fold to an ASCII one (the Kelvin sign to "k").
namespace AsciiSearch
{

bool IsAscii(QByteArrayView bytes);

// The text lowered, when it is ASCII and not empty; else an empty array.
QByteArray LoweredAscii(const QString& text);

// Whether a character beyond ASCII folds to one of the text's ASCII letters (the Kelvin sign
// to "k"), as Qt folds case: only a text without one is found in its ASCII spellings alone.
bool HasTwin(QByteArrayView lowered);
// The ASCII letters that some character beyond ASCII folds to.
QByteArrayView LettersWithTwins();

// Whether two ASCII texts are equal without regard to letter case; `lowered` is lowered.
bool EqualsLowered(QByteArrayView text, QByteArrayView lowered);

// Finds a lowered ASCII needle in bytes without regard to letter case.
class Finder
{
  public:
    explicit Finder(QByteArray lowered);
    bool In(QByteArrayView haystack) const { return Find(haystack) >= 0; }
    // Where the needle first stands at or after `from`; -1 when nowhere. An empty needle
    // stands at `from`.
    qsizetype Find(QByteArrayView haystack, qsizetype from = 0) const;
    const QByteArray& Needle() const { return needle_; }

  private:
    QByteArray needle_;
    quint64 firstMask_ = 0, lastMask_ = 0; // 0x20 in every byte when that letter is a letter
};

// A Finder's search of a whole file asked record by record, in file order: the file is
// searched once, from each place found on, instead of once per record. Asked out of order, it
// searches again from the record asked about.
class Scan
{
  public:
    // Whether the needle stands whole within `record`, a view into `file`.
    bool In(const Finder& finder, QByteArrayView file, QByteArrayView record);

  private:
    const char* file_ = nullptr;
    qsizetype from_ = 0; // the last search started here...
    qsizetype at_ = -1;  // ...and found the needle here first; -1: nowhere
};

} // namespace AsciiSearch
