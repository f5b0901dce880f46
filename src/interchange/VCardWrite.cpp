// Writing a record as a card: the standard properties, then Rolvik's own exact value of every
// key the standard ones cannot carry.
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"
#include "interchange/VCardWriting.h"

#include "book/RecordTexts.h"
#include "core/TextCodec.h"
#include "rules/ProfileLink.h"

#include <QDate>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <optional>

namespace VCard
{

using namespace Mapping;
using namespace Writing;

namespace Writing
{

Names::Names()
{
    for (const FieldEntry& f : RecordFields()) {
        card[size_t(f.field)] = QLatin1String(f.card.name);
        own[size_t(f.field)] = QLatin1String(f.own);
        if (f.card.type)
            typeParam[size_t(f.field)] = QStringLiteral(";TYPE=") + QLatin1String(f.card.type);
        cardBytes[size_t(f.field)] = card[size_t(f.field)].toLatin1();
        ownBytes[size_t(f.field)] = own[size_t(f.field)].toLatin1();
        typeParamBytes[size_t(f.field)] = typeParam[size_t(f.field)].toLatin1();
    }
}

const Names& CardNames()
{
    static const Names names;
    return names;
}

std::optional<Birthday> BirthdayOf(const ContactRecord& r)
{
    return BirthdayOf(r.Number(Field::Month), r.Number(Field::Date), r.Text(Field::Year));
}

std::optional<Birthday> BirthdayOf(int month, int day, const QString& yearText)
{
    if (month < 0 || month >= 12 || day < 1 || day > QDate(2000, month + 1, 1).daysInMonth())
        return std::nullopt;
    const char digits[] = {char('0' + (month + 1) / 10), char('0' + (month + 1) % 10),
                           char('0' + day / 10), char('0' + day % 10)};
    const QString mmdd = QString::fromLatin1(digits, 4);
    // Four digits that make a year (only ASCII ones read as a number); an export asks this of
    // every record.
    const QString year = yearText.trimmed();
    const bool fourDigits =
        year.size() == 4 && std::all_of(year.cbegin(), year.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (fourDigits && QDate(year.toInt(), month + 1, day).isValid())
        return Birthday{year + mmdd, year};
    return Birthday{QStringLiteral("--") + mmdd, {}};
}

} // namespace Writing

namespace
{

QByteArray Line(const QString& text)
{
    return Fold(text.toUtf8());
}

QString QuotedParam(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('^'), QStringLiteral("^^"))
        .replace(QLatin1Char('"'), QStringLiteral("^'"))
        .replace(QLatin1Char('\n'), QStringLiteral("^n"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// The lines of one card as they are built, and what a reader of the standard properties alone
// will make of them (so that Rolvik's own exact values are added only where needed).
class CardLines
{
  public:
    explicit CardLines(const ContactRecord& record) : r_(record) {}

    void Add(const QString& name, const QString& params, const QString& escapedValue)
    {
        lines_ << name + params + QLatin1Char(':') + escapedValue;
        Property p;
        p.name = name;
        if (params.startsWith(QLatin1String(";TYPE=")))
            p.params.push_back({QStringLiteral("TYPE"), params.mid(6)});
        if (params.startsWith(QLatin1String(";LABEL=")))
            p.params.push_back({QStringLiteral("LABEL"), r_.Text(Field::Address)});
        p.value = escapedValue;
        standard_ << p;
    }
    // The property with the field's text, when there is any.
    void AddText(const QString& name, Field field, const QString& params = {})
    {
        if (!r_.Text(field).isEmpty())
            Add(name, params, Escape(r_.Text(field)));
    }
    // The same under the field's own standard property.
    void AddText(Field field, const QString& params = {})
    {
        AddText(CardNames().card[size_t(field)], field, params);
    }
    // A line no standard reader takes as anything.
    void AddOwn(const QString& line) { lines_ << line; }
    // A line added whole, which readers see as the property it is.
    void Take(const Property& p) { standard_ << p; }
    const QList<Property>& Standard() const { return standard_; }
    const QList<QString>& Lines() const { return lines_; }

  private:
    const ContactRecord& r_;
    QList<Property> standard_;
    QList<QString> lines_;
};

void AddNames(CardLines& card, const Entry& entry, bool v3)
{
    const ContactRecord& r = entry.record;
    const QString name = r.Text(Field::Name).isEmpty() ? entry.recordName : r.Text(Field::Name);
    card.Add(QStringLiteral("FN"), {}, Escape(name));
    const QString trimmed = name.trimmed();
    const qsizetype space = trimmed.lastIndexOf(QLatin1Char(' '));
    const QString family = space < 0 ? trimmed : trimmed.mid(space + 1);
    const QString given = space < 0 ? QString() : trimmed.left(space);
    card.Add(QStringLiteral("N"), {},
             Escape(family) + QLatin1Char(';') + Escape(given) + QStringLiteral(";;;"));
    card.AddText(Field::NName);
    const int gen = r.Number(Field::Gen);
    card.Add(v3 ? QStringLiteral("X-GENDER") : QStringLiteral("GENDER"), {},
             gen == 0   ? QStringLiteral("F")
             : gen == 1 ? QStringLiteral("M")
                        : QStringLiteral("U"));
}

void AddBirthday(CardLines& card, const ContactRecord& r)
{
    if (const auto birthday = BirthdayOf(r))
        card.Add(QStringLiteral("BDAY"), {}, birthday->value);
}

void AddContact(CardLines& card, const ContactRecord& r, bool v3)
{
    for (const FieldEntry& f : RecordFields())
        if (f.phone)
            card.AddText(f.field, CardNames().typeParam[size_t(f.field)]);
    card.AddText(Field::Mail);
    card.AddText(Field::Web);
    if (!r.Text(Field::Address).isEmpty())
        card.Add(QStringLiteral("ADR"),
                 v3 ? QString() : QStringLiteral(";LABEL=") + QuotedParam(r.Text(Field::Address)),
                 QStringLiteral(";;") + Escape(r.Text(Field::Address)) + QStringLiteral(";;;;"));
    card.AddText(Field::Company);
    card.AddText(Field::Occupation);
    QStringList tags;
    for (const QString& t : r.Text(Field::Tag).split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty())
            tags << Escape(t.trimmed());
    if (!tags.isEmpty())
        card.Add(QStringLiteral("CATEGORIES"), {}, tags.join(QLatin1Char(',')));
}

void AddProfilesAndOwn(CardLines& card, const ContactRecord& r)
{
    for (const Social& s : kSocial)
        if (!r.Text(s.field).isEmpty())
            card.Add(CardNames().card[size_t(s.field)], CardNames().typeParam[size_t(s.field)],
                     Escape(ProfileLink(s.site, r.Text(s.field))));
    const int bg = r.Number(Field::BG);
    if (bg >= 0 && bg < BloodGroupNames().size() && bg != kBloodUnknown)
        card.Add(CardNames().card[size_t(Field::BG)], {}, BloodGroupNames()[bg]);
    if (r.Number(Field::Height) != 0)
        card.Add(CardNames().card[size_t(Field::Height)], {},
                 QString::number(r.Number(Field::Height)));
    if (r.Number(Field::Weight) != 0)
        card.Add(CardNames().card[size_t(Field::Weight)], {},
                 QString::number(r.Number(Field::Weight)));
    for (const Field f : OwnFields())
        card.AddText(CardNames().own[size_t(f)], f);
}

bool Differs(const FieldEntry& f, const ContactRecord& a, const ContactRecord& b)
{
    return f.isNumber() ? a.Number(f.field) != b.Number(f.field)
                        : a.Text(f.field) != b.Text(f.field);
}

// Whatever the standard properties cannot say exactly goes in as the stored value, so that
// Rolvik reads back every key as it was.
void AddExactValues(CardLines& card, const ContactRecord& r, const QList<Property>& standard)
{
    const ContactRecord seen = StandardOnly(standard);
    for (const FieldEntry& f : RecordFields()) {
        if (Differs(f, seen, r))
            card.AddOwn(
                ExactProperty(f.field) + QLatin1Char(':') +
                (f.isNumber() ? QString::number(r.Number(f.field)) : Escape(r.Text(f.field))));
    }
}

// The properties whose value alone is the field's: an edit changes the value and leaves the
// group and parameters as the card had them.
bool ValueIsTheField(const QString& name)
{
    static const QStringList names = {"FN",    "NICKNAME",       "TEL", "EMAIL", "URL",
                                      "TITLE", "X-SOCIALPROFILE"};
    return names.contains(name);
}

// The card a record came with, with only what was changed here written again: each property
// that gave a field a value the record no longer holds is replaced by Rolvik's property for it
// (its value alone where the value is the field), or goes when the field is now empty; a field
// no property held is added after them. Everything else stays as it was, in its order.
QStringList MergedLines(const ContactRecord& r, const QStringList& keptLines,
                        const CardLines& fresh)
{
    QList<Property> kept;
    QStringList keptText;
    for (const QString& line : keptLines)
        if (auto p = ParseLine(line)) {
            kept << *p;
            keptText << line;
        }
    std::vector<std::vector<Field>> keptFields, freshFields;
    const ContactRecord seen = StandardOnly(kept, &keptFields);
    StandardOnly(fresh.Standard(), &freshFields);
    std::array<bool, kFieldCount> changed{};
    for (const FieldEntry& f : RecordFields())
        changed[size_t(f.field)] = Differs(f, seen, r);
    const auto anyChanged = [&changed](const std::vector<Field>& fields) {
        return std::any_of(fields.begin(), fields.end(),
                           [&changed](Field f) { return changed[size_t(f)]; });
    };
    const auto shared = [](const std::vector<Field>& a, const std::vector<Field>& b) {
        return std::any_of(a.begin(), a.end(),
                           [&b](Field f) { return std::find(b.begin(), b.end(), f) != b.end(); });
    };
    const QList<Property>& freshProps = fresh.Standard();
    const QList<QString>& freshText = fresh.Lines();
    std::vector<bool> used(size_t(freshProps.size()), false);
    QStringList out;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (!anyChanged(keptFields[size_t(i)])) {
            out << keptText[i];
            continue;
        }
        for (qsizetype j = 0; j < freshProps.size(); ++j) {
            if (used[size_t(j)] || freshProps[j].name != kept[i].name ||
                !shared(freshFields[size_t(j)], keptFields[size_t(i)]))
                continue;
            used[size_t(j)] = true;
            const qsizetype colon = CardLineColon(keptText[i]);
            out << (ValueIsTheField(kept[i].name) && colon > 0
                        ? keptText[i].left(colon + 1) + freshProps[j].value
                        : freshText[j]);
            break;
        }
    }
    for (qsizetype j = 0; j < freshProps.size(); ++j)
        if (!used[size_t(j)] && anyChanged(freshFields[size_t(j)]))
            out << freshText[j];
    return out;
}

// The card's lines for the version written: the frame's VERSION goes (the file has its own),
// and where the card came in the other version, what has another name there is renamed and
// what that version cannot hold is left out and named in `leftOut`.
QStringList ForVersion(const QStringList& lines, bool v3, QStringList* leftOut)
{
    QString from;
    for (const QString& line : lines)
        if (CardLineName(line).first == QLatin1String("VERSION"))
            from = line.mid(CardLineColon(line) + 1).trimmed();
    const bool convert = !from.isEmpty() && (from == QLatin1String("4.0")) == v3;
    // What each version calls a property the other names otherwise, and what it has no room for.
    static const QHash<QString, QString> toV3 = {{"ANNIVERSARY", "X-ANNIVERSARY"},
                                                 {"GENDER", "X-GENDER"}};
    static const QHash<QString, QString> toV4 = {{"X-ANNIVERSARY", "ANNIVERSARY"},
                                                 {"X-GENDER", "GENDER"}};
    static const QStringList notInV3 = {"KIND",      "XML",        "CLIENTPIDMAP", "MEMBER",
                                        "LANG",      "BIRTHPLACE", "DEATHPLACE",   "DEATHDATE",
                                        "EXPERTISE", "HOBBY",      "INTEREST",     "ORG-DIRECTORY"};
    static const QStringList notInV4 = {"LABEL",       "NAME",  "MAILER", "CLASS",
                                        "SORT-STRING", "AGENT", "PROFILE"};
    QStringList out;
    for (const QString& line : lines) {
        const QString name = CardLineName(line).first;
        if (name == QLatin1String("VERSION"))
            continue;
        if (convert && (v3 ? notInV3 : notInV4).contains(name)) {
            if (leftOut)
                *leftOut << line;
            continue;
        }
        const QHash<QString, QString>& renames = v3 ? toV3 : toV4;
        if (convert && renames.contains(name)) {
            const qsizetype at = line.indexOf(name, 0, Qt::CaseInsensitive);
            out << line.left(at) + renames.value(name) + line.mid(at + name.size());
            continue;
        }
        out << line;
    }
    return out;
}

} // namespace

QStringList Mapping::FreshLines(const ContactRecord& record, const QString& recordName, bool v3)
{
    CardLines card(record);
    AddNames(card, {recordName, record, {}, {}}, v3);
    AddBirthday(card, record);
    AddContact(card, record, v3);
    AddProfilesAndOwn(card, record);
    return card.Lines();
}

QByteArray WriteThrough(const Entry& entry, Version version, QStringList* leftOut)
{
    const bool v3 = version == Version::V3;
    const ContactRecord& r = entry.record;
    CardLines card(r);
    AddNames(card, entry, v3);
    AddBirthday(card, r);
    AddContact(card, r, v3);
    AddProfilesAndOwn(card, r);
    // A record that came with a card goes out as that card, changed only where it was here.
    std::optional<CardLines> merged;
    if (const QStringList kept = r.CardLines(); !kept.isEmpty()) {
        merged.emplace(r);
        for (const QString& line : ForVersion(MergedLines(r, kept, card), v3, leftOut))
            if (auto p = ParseLine(line)) {
                merged->AddOwn(line);
                merged->Take(*p);
            }
    }
    CardLines& out = merged ? *merged : card;
    AddExactValues(out, r, out.Standard());
    // A card kept whole says the record's name only where its own name would not give it.
    if (!merged ||
        RecordNameFrom(StandardOnly(out.Standard()).Text(Field::Name)) != entry.recordName)
        out.AddOwn(QStringLiteral("X-ROLVIK-RECORD:") + Escape(entry.recordName));
    const auto uid = std::find_if(out.Standard().cbegin(), out.Standard().cend(),
                                  [](const Property& p) { return p.name == QLatin1String("UID"); });
    if (!entry.uid.isEmpty() && uid == out.Standard().cend())
        out.AddOwn(QStringLiteral("UID:") + Escape(entry.uid));

    QByteArray bytes;
    bytes.reserve(1024 + entry.photo.size() * 4 / 3 + entry.photo.size() / 50);
    bytes += v3 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (const QString& l : out.Lines())
        bytes += Line(l);
    if (!entry.photo.isEmpty())
        bytes += Fold((v3 ? "PHOTO;ENCODING=b;TYPE=JPEG:" : "PHOTO:data:image/jpeg;base64,") +
                      entry.photo.toBase64());
    bytes += "END:VCARD\r\n";
    return bytes;
}

QByteArray Write(const Entry& entry, Version version, QStringList* leftOut)
{
    if (std::optional<QByteArray> card = WriteFast(entry, version))
        return *std::move(card);
    return WriteThrough(entry, version, leftOut);
}

QString CardUid(const QString& group, const QString& record, const QString& kept)
{
    if (!kept.isEmpty())
        return kept;
    // A name-based UUID (RFC 9562 version 5) in a namespace of Rolvik's own.
    static const QUuid kNamespace(QStringLiteral("{6f1c2a7e-5b3d-4e8a-9c41-2d7b8e0f3a55}"));
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(kNamespace,
                               group.toCaseFolded() + QChar(0x1F) + record.toCaseFolded())
               .toString(QUuid::WithoutBraces);
}

} // namespace VCard
