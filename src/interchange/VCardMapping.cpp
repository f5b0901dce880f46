// The tables the card reader and writer share, and which properties a record keeps as card
// lines.
#include "interchange/VCardMapping.h"

#include <QHash>

#include <type_traits>

namespace VCard::Mapping
{

// Property names and record fields are matched here in both directions. The lookup tables are
// filled from RecordFields() on first use, held in function-local statics and only read
// afterwards, so threads can share them. Each lookup exists for QString and for raw bytes, and
// both forms come from one template so that they cannot drift apart. The hashes compare exactly,
// so a name must arrive in upper case.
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
    // Upper case because ExactField() looks names up as they stand: a key "Abc" would travel as
    // "X-ROLVIK-ABC".
    return QStringLiteral("X-ROLVIK-") + QString(Info(f).key).toUpper();
}

namespace
{

// One lookup a property instead of a comparison with every known name; by QString and by bytes.
template <typename Name> QHash<Name, Kind> KindTable()
{
    QHash<Name, Kind> k;
    const auto add = [&k](const char* name, Kind kind) { k.insert(Name(name), kind); };
    add("BEGIN", Kind::Ignored);
    add("END", Kind::Ignored);
    add("VERSION", Kind::Ignored);
    add("PRODID", Kind::Ignored);
    add("REV", Kind::Ignored);
    add("FN", Kind::FN);
    add("N", Kind::N);
    add("NICKNAME", Kind::Nickname);
    add("GENDER", Kind::Gender);
    add("X-GENDER", Kind::Gender);
    add("BDAY", Kind::Bday);
    add("TEL", Kind::Tel);
    add("EMAIL", Kind::Email);
    add("URL", Kind::Url);
    add("ADR", Kind::Adr);
    add("ORG", Kind::Org);
    add("TITLE", Kind::Title);
    add("CATEGORIES", Kind::Categories);
    add("X-SOCIALPROFILE", Kind::Social);
    add(Info(Field::BG).card.name, Kind::BloodGroup);
    add(Info(Field::Height).card.name, Kind::Height);
    add(Info(Field::Weight).card.name, Kind::Weight);
    // These go in last, and insert() replaces, so an own property sharing a name with an entry
    // above would take it over.
    for (const Field f : OwnFields())
        add(Info(f).own, Kind::Own);
    return k;
}

template <typename Name> QHash<Name, Field> ExactTable()
{
    QHash<Name, Field> out;
    for (const FieldEntry& f : RecordFields()) {
        const QString name = ExactProperty(f.field);
        // The byte table holds Latin-1, which equals a card's UTF-8 only for ASCII, so a key with
        // other letters would be found by QString but not by bytes.
        if constexpr (std::is_same_v<Name, QString>)
            out.insert(name, f.field);
        else
            out.insert(name.toLatin1(), f.field);
    }
    return out;
}

// The bytes as a key of those tables, without a copy.
QByteArray Key(QByteArrayView name)
{
    // The key points at the caller's bytes, so it may serve one lookup but must not be stored in a
    // table.
    return QByteArray::fromRawData(name.data(), name.size());
}

template <typename Table, typename Name>
std::optional<Field> Found(const Table& table, const Name& name)
{
    const auto it = table.constFind(name);
    return it == table.cend() ? std::nullopt : std::optional<Field>(*it);
}

} // namespace

std::optional<Field> ExactField(const QString& name)
{
    static const QHash<QString, Field> table = ExactTable<QString>();
    return Found(table, name);
}

std::optional<Field> ExactField(QByteArrayView name)
{
    static const QHash<QByteArray, Field> table = ExactTable<QByteArray>();
    return Found(table, Key(name));
}

Kind KindOf(const QString& name)
{
    static const QHash<QString, Kind> kinds = KindTable<QString>();
    return kinds.value(name, Kind::Other);
}

Kind KindOf(QByteArrayView name)
{
    static const QHash<QByteArray, Kind> kinds = KindTable<QByteArray>();
    return kinds.value(Key(name), Kind::Other);
}

Field PhoneField(Phone kind)
{
    // Voice and None both end up as "voice"; the first phone field in RecordFields() order with
    // that type wins.
    const char* type = kind == Phone::Fax ? "fax" : kind == Phone::Cell ? "cell" : "voice";
    for (const FieldEntry& f : RecordFields())
        if (f.phone && qstrcmp(f.card.type, type) == 0)
            return f.field;
    return Field::PN; // every kind has its field
}

bool KeptAsCardLine(const Property& p)
{
    static const QStringList frame = {"BEGIN", "END", "PRODID", "REV"};
    if (frame.contains(p.name) || p.name.startsWith(QLatin1String("X-ROLVIK-")))
        return false;
    // Only inline photo data is held back; a PHOTO that merely gives a link has no binary and
    // stays as a line.
    return !(p.name == QLatin1String("PHOTO") && p.hasBinary);
}

} // namespace VCard::Mapping
