#pragma once

// The tables the card reader and writer share. Nothing outside src/interchange includes this.

#include "book/Record.h"
#include "interchange/VCard.h"
#include "rules/ProfileLink.h"

#include <vector>

namespace VCard::Mapping
{

// The profiles of X-SOCIALPROFILE, told apart by the TYPE of their field's card property.
struct Social {
    SocialSite site;
    Field field;
};
extern const Social kSocial[3];

// The keys no standard property holds, each with a property of Rolvik's own (FieldEntry::own).
const std::vector<Field>& OwnFields();

// The property that carries a key's exact value.
QString ExactProperty(Field f);

// What the standard properties say, without the exact values of Rolvik's own; with `fieldsOf`,
// also the fields each property gave a value, by its place.
ContactRecord StandardOnly(const QList<Property>& props,
                           std::vector<std::vector<Field>>* fieldsOf = nullptr);

// Whether a property is one a record keeps as a card line: all but the card's frame (BEGIN,
// END, PRODID, REV), its photo (kept as a file) and Rolvik's own properties, which the fields
// give again. The UID stays in its place too (and as the record's UID key), and the VERSION, so
// that a card written in the other version is converted where that version needs it.
bool KeptAsCardLine(const Property& p);

// The standard lines Rolvik writes for a record (names, birthday, contact, profiles and own
// properties), without its exact values, name and UID.
QStringList FreshLines(const ContactRecord& record, const QString& recordName, bool v3);

} // namespace VCard::Mapping
