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

// What the standard properties say, without the exact values of Rolvik's own.
ContactRecord StandardOnly(const QList<Property>& props);

} // namespace VCard::Mapping
