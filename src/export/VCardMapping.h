#pragma once

// The tables the card reader and writer share. Nothing outside src/export includes this.

#include "editor/ProfileLink.h"
#include "export/VCard.h"
#include "store/Record.h"

namespace VCard::Mapping
{

struct Social {
    SocialSite site;
    Field field;
    const char* type;
};
extern const Social kSocial[3];

// Properties of Rolvik's own for the keys no standard property holds.
struct Own {
    Field field;
    const char* property;
};
extern const Own kOwn[6];

// The property that carries a key's exact value.
QString ExactProperty(Field f);

// What the standard properties say, without the exact values of Rolvik's own.
ContactRecord StandardOnly(const QList<Property>& props);

} // namespace VCard::Mapping
