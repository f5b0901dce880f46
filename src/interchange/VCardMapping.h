#pragma once

// The tables the card reader and writer share. Nothing outside src/interchange includes this.

#include "book/Record.h"
#include "interchange/VCard.h"
#include "rules/ProfileLink.h"

#include <algorithm>
#include <iterator>
#include <optional>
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
// The key whose exact value a property carries, if any; by its name in upper case.
std::optional<Field> ExactField(const QString& name);
std::optional<Field> ExactField(QByteArrayView name);

// What the reader does with a property, by its name in upper case.
enum class Kind {
    Other,
    Ignored,
    FN,
    N,
    Nickname,
    Gender,
    Bday,
    Tel,
    Email,
    Url,
    Adr,
    Org,
    Title,
    Categories,
    Social,
    BloodGroup,
    Height,
    Weight,
    Own
};
Kind KindOf(const QString& name);
Kind KindOf(QByteArrayView name);

// The phone fields by the TYPE their card property carries: voice, cell, fax.
enum class Phone { Voice, Cell, Fax, None };
// A TEL's kind by its types (QString or QLatin1StringView, compared without case).
template <typename Types> Phone PhoneKindOf(const Types& types)
{
    const auto is = [](const auto& t, const char* type) {
        return t.compare(QLatin1StringView(type), Qt::CaseInsensitive) == 0;
    };
    const auto has = [&](const char* type) {
        return std::any_of(std::begin(types), std::end(types),
                           [&](const auto& t) { return is(t, type); });
    };
    if (has("fax"))
        return Phone::Fax;
    if (has("cell") || has("mobile"))
        return Phone::Cell;
    static constexpr const char* kVoice[] = {"voice", "home", "work",    "pref",
                                             "main",  "msg",  "internet"};
    for (const auto& t : types)
        if (!t.startsWith(QLatin1StringView("x-"), Qt::CaseInsensitive) &&
            std::none_of(std::begin(kVoice), std::end(kVoice),
                         [&](const char* v) { return is(t, v); }))
            return Phone::None;
    return Phone::Voice;
}
// The field whose card property carries the kind's TYPE.
Field PhoneField(Phone kind);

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
