#pragma once

// What the two ways of writing a card share (VCardWrite.cpp, the long way through the mapping;
// VCardWriteFast.cpp, a plain record straight as bytes). Nothing outside them includes this.

#include "book/Fields.h"
#include "book/Record.h"
#include "interchange/VCard.h"

#include <QString>

#include <array>
#include <optional>

namespace VCard::Writing
{

// The catalogue's property names and types as strings, made once: an export writes them for
// every record.
struct Names {
    std::array<QString, kFieldCount> card, own, typeParam;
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

// The card of a record PlainRecord takes, written straight as bytes: the same bytes the long way
// writes.
QByteArray WriteFast(const Entry& entry, Version version);

} // namespace VCard::Writing
