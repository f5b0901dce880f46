// The tables the card reader and writer share, and which properties a record keeps as card
// lines.
#include "interchange/VCardMapping.h"

namespace VCard::Mapping
{

const Social kSocial[3] = {{SocialSite::Facebook, Field::FB},
                           {SocialSite::Twitter, Field::TWT},
                           {SocialSite::Instagram, Field::Instagram}};

const std::vector<Field>& OwnFields()
{
    static const std::vector<Field> fields = [] {
        std::vector<Field> out;
        for (const FieldEntry& f : RecordFields())
            if (f.own)
                out.push_back(f.field);
        return out;
    }();
    return fields;
}

QString ExactProperty(Field f)
{
    return QStringLiteral("X-ROLVIK-") + QString(Info(f).key).toUpper();
}

bool KeptAsCardLine(const Property& p)
{
    static const QStringList frame = {"BEGIN", "END", "PRODID", "REV"};
    if (frame.contains(p.name) || p.name.startsWith(QLatin1String("X-ROLVIK-")))
        return false;
    return !(p.name == QLatin1String("PHOTO") && p.hasBinary);
}

} // namespace VCard::Mapping
