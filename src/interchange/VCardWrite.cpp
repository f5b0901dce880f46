// Writing a record as a card: the standard properties, then Rolvik's own exact value of every
// key the standard ones cannot carry.
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"

#include "book/RecordTexts.h"
#include "rules/ProfileLink.h"

#include <QDate>
#include <QRegularExpression>
#include <QUuid>

namespace VCard
{

using namespace Mapping;

namespace
{

const QRegularExpression kYear(QStringLiteral("^\\d{4}$"));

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
        AddText(QLatin1String(Info(field).card.name), field, params);
    }
    // A line no standard reader takes as anything.
    void AddOwn(const QString& line) { lines_ << line; }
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

// Only a date that is one: 29 February of a year that is not a leap year goes without its year
// ("--0229"), and the year then goes in the record's own X-ROLVIK-YEAR.
void AddBirthday(CardLines& card, const ContactRecord& r)
{
    const int month = r.Number(Field::Month), day = r.Number(Field::Date);
    if (month < 0 || month >= 12 || day < 1 || day > QDate(2000, month + 1, 1).daysInMonth())
        return;
    const QString mmdd = QStringLiteral("%1%2")
                             .arg(month + 1, 2, 10, QLatin1Char('0'))
                             .arg(day, 2, 10, QLatin1Char('0'));
    const QString year = r.Text(Field::Year).trimmed();
    const bool dated =
        kYear.match(year).hasMatch() && QDate(year.toInt(), month + 1, day).isValid();
    card.Add(QStringLiteral("BDAY"), {}, dated ? year + mmdd : QStringLiteral("--") + mmdd);
}

void AddContact(CardLines& card, const ContactRecord& r, bool v3)
{
    for (const FieldEntry& f : RecordFields())
        if (f.phone)
            card.AddText(f.field, QStringLiteral(";TYPE=") + QLatin1String(f.card.type));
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
            card.Add(QLatin1String(Info(s.field).card.name),
                     QStringLiteral(";TYPE=") + QLatin1String(Info(s.field).card.type),
                     Escape(ProfileLink(s.site, r.Text(s.field))));
    const int bg = r.Number(Field::BG);
    if (bg >= 0 && bg < BloodGroupNames().size() && bg != kBloodUnknown)
        card.Add(QLatin1String(Info(Field::BG).card.name), {}, BloodGroupNames()[bg]);
    if (r.Number(Field::Height) != 0)
        card.Add(QLatin1String(Info(Field::Height).card.name), {},
                 QString::number(r.Number(Field::Height)));
    if (r.Number(Field::Weight) != 0)
        card.Add(QLatin1String(Info(Field::Weight).card.name), {},
                 QString::number(r.Number(Field::Weight)));
    for (const Field f : OwnFields())
        card.AddText(QLatin1String(Info(f).own), f);
}

// Whatever the standard properties cannot say exactly goes in as the stored value, so that
// Rolvik reads back every key as it was.
void AddExactValues(CardLines& card, const ContactRecord& r)
{
    const ContactRecord seen = StandardOnly(card.Standard());
    for (const FieldEntry& f : RecordFields()) {
        if (f.isNumber() ? seen.Number(f.field) != r.Number(f.field)
                         : seen.Text(f.field) != r.Text(f.field))
            card.AddOwn(
                ExactProperty(f.field) + QLatin1Char(':') +
                (f.isNumber() ? QString::number(r.Number(f.field)) : Escape(r.Text(f.field))));
    }
}

} // namespace

QByteArray Write(const Entry& entry, Version version)
{
    const bool v3 = version == Version::V3;
    const ContactRecord& r = entry.record;
    CardLines card(r);
    AddNames(card, entry, v3);
    AddBirthday(card, r);
    AddContact(card, r, v3);
    AddProfilesAndOwn(card, r);
    AddExactValues(card, r);
    card.AddOwn(QStringLiteral("X-ROLVIK-RECORD:") + Escape(entry.recordName));
    if (!entry.uid.isEmpty())
        card.AddOwn(QStringLiteral("UID:") + Escape(entry.uid));

    QByteArray out;
    out.reserve(1024 + entry.photo.size() * 4 / 3 + entry.photo.size() / 50);
    out += v3 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (const QString& l : card.Lines())
        out += Line(l);
    if (!entry.photo.isEmpty())
        out += Fold((v3 ? "PHOTO;ENCODING=b;TYPE=JPEG:" : "PHOTO:data:image/jpeg;base64,") +
                    entry.photo.toBase64());
    out += "END:VCARD\r\n";
    return out;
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
