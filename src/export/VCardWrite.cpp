// Writing a record as a card: the standard properties, then Rolvik's own exact value of every
// key the standard ones cannot carry.
#include "export/VCard.h"
#include "export/VCardMapping.h"

#include "editor/ProfileLink.h"
#include "store/RecordTexts.h"

#include <QDate>
#include <QRegularExpression>
#include <QUuid>

namespace VCard
{

using namespace Mapping;

namespace
{

// Four ASCII digits and nothing else, so the toInt() done on a matching year below cannot fail.
const QRegularExpression kYear(QStringLiteral("^\\d{4}$"));

QByteArray Line(const QString& text)
{
    return Fold(text.toUtf8());
}

// Puts a parameter value in double quotes with caret escapes, since a quote or line break may not
// stand inside one. The caret is doubled first; done later, it would also double the carets that
// the other two replacements bring in. For example, a "b" becomes "a ^'b^'".
QString QuotedParam(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('^'), QStringLiteral("^^"))
        .replace(QLatin1Char('"'), QStringLiteral("^'"))
        .replace(QLatin1Char('\n'), QStringLiteral("^n"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace

// Builds the card in two parallel lists: the text lines to write, and the same properties in
// parsed form. The parsed list is read back through StandardOnly, and a field that does not come
// back equal gets an exact line of its own. Lines are folded as they are joined at the end, so the
// steps before work on whole lines.
QByteArray Write(const Entry& entry, Version version)
{
    const bool v3 = version == Version::V3;
    const ContactRecord& r = entry.record;
    QList<Property> standard; // what a reader of the standard properties will see
    QList<QString> lines;
    // Keeps both lists in step. Only parameters that start with ";TYPE=" (six characters, hence
    // mid(6)) or ";LABEL=" reach the parsed list; another kind would be written but go unseen by
    // the comparison below. The label is taken straight from the record, which saves undoing
    // QuotedParam.
    auto add = [&](const QString& name, const QString& params, const QString& escapedValue) {
        lines << name + params + QLatin1Char(':') + escapedValue;
        Property p;
        p.name = name;
        if (params.startsWith(QLatin1String(";TYPE=")))
            p.params.push_back({QStringLiteral("TYPE"), params.mid(6)});
        if (params.startsWith(QLatin1String(";LABEL=")))
            p.params.push_back({QStringLiteral("LABEL"), r.Text(Field::Address)});
        p.value = escapedValue;
        standard << p;
    };

    // FN is written even when the Name field is empty; the record's own name then stands in for
    // it.
    const QString name = r.Text(Field::Name).isEmpty() ? entry.recordName : r.Text(Field::Name);
    add(QStringLiteral("FN"), {}, Escape(name));
    {
        const QString trimmed = name.trimmed();
        // The last space divides the name: "Anna Maria Berg" gives family "Berg" and given "Anna
        // Maria", while a single word is all family name. Each part is escaped on its own so that
        // the semicolons between the five N components stay separators.
        const qsizetype space = trimmed.lastIndexOf(QLatin1Char(' '));
        const QString family = space < 0 ? trimmed : trimmed.mid(space + 1);
        const QString given = space < 0 ? QString() : trimmed.left(space);
        add(QStringLiteral("N"), {},
            Escape(family) + QLatin1Char(';') + Escape(given) + QStringLiteral(";;;"));
    }
    if (!r.Text(Field::NName).isEmpty())
        add(QStringLiteral("NICKNAME"), {}, Escape(r.Text(Field::NName)));
    const int gen = r.Number(Field::Gen);
    add(v3 ? QStringLiteral("X-GENDER") : QStringLiteral("GENDER"), {},
        gen == 0   ? QStringLiteral("F")
        : gen == 1 ? QStringLiteral("M")
                   : QStringLiteral("U"));
    // Only a date that is one: 29 February of a year that is not a leap year goes without its
    // year ("--0229"), and the year then goes in the record's own X-ROLVIK-YEAR below.
    const int month = r.Number(Field::Month), day = r.Number(Field::Date);
    // The month is stored from 0 and the day from 1. The month range is tested first, so QDate
    // gets a real month, and 2000 is a leap year, so 29 February passes here. Month 1, day 29
    // gives "0229": with year 2024 the value is "20240229", with 2023 it is "--0229".
    if (month >= 0 && month < 12 && day >= 1 && day <= QDate(2000, month + 1, 1).daysInMonth()) {
        const QString mmdd = QStringLiteral("%1%2")
                                 .arg(month + 1, 2, 10, QLatin1Char('0'))
                                 .arg(day, 2, 10, QLatin1Char('0'));
        const QString year = r.Text(Field::Year).trimmed();
        // The pattern is tested before the conversion. "0000" passes it, but QDate has no year 0,
        // so that birthday is also written without a year.
        const bool dated =
            kYear.match(year).hasMatch() && QDate(year.toInt(), month + 1, day).isValid();
        add(QStringLiteral("BDAY"), {}, dated ? year + mmdd : QStringLiteral("--") + mmdd);
    }
    const struct {
        Field field;
        const char* type;
    } phones[] = {{Field::PN, "voice"}, {Field::HPN, "cell"}, {Field::Fax, "fax"}};
    for (const auto& ph : phones)
        if (!r.Text(ph.field).isEmpty())
            add(QStringLiteral("TEL"), QStringLiteral(";TYPE=") + QLatin1String(ph.type),
                Escape(r.Text(ph.field)));
    if (!r.Text(Field::Mail).isEmpty())
        add(QStringLiteral("EMAIL"), {}, Escape(r.Text(Field::Mail)));
    if (!r.Text(Field::Web).isEmpty())
        add(QStringLiteral("URL"), {}, Escape(r.Text(Field::Web)));
    // ADR has seven components. The whole address goes into the third, the street, with two empty
    // ones before it and four after. Version 4 also carries the unsplit text as LABEL, a parameter
    // that version 3 does not have.
    if (!r.Text(Field::Address).isEmpty())
        add(QStringLiteral("ADR"),
            v3 ? QString() : QStringLiteral(";LABEL=") + QuotedParam(r.Text(Field::Address)),
            QStringLiteral(";;") + Escape(r.Text(Field::Address)) + QStringLiteral(";;;;"));
    if (!r.Text(Field::Company).isEmpty())
        add(QStringLiteral("ORG"), {}, Escape(r.Text(Field::Company)));
    if (!r.Text(Field::Occupation).isEmpty())
        add(QStringLiteral("TITLE"), {}, Escape(r.Text(Field::Occupation)));
    {
        QStringList tags;
        // Split before escaping, so that the commas joining the tags remain separators. Blank
        // pieces are dropped: "a, ,b" is written as "a,b".
        for (const QString& t : r.Text(Field::Tag).split(QLatin1Char(',')))
            if (!t.trimmed().isEmpty())
                tags << Escape(t.trimmed());
        if (!tags.isEmpty())
            add(QStringLiteral("CATEGORIES"), {}, tags.join(QLatin1Char(',')));
    }
    for (const Social& s : kSocial)
        if (!r.Text(s.field).isEmpty())
            add(QStringLiteral("X-SOCIALPROFILE"), QStringLiteral(";TYPE=") + QLatin1String(s.type),
                Escape(ProfileLink(s.site, r.Text(s.field))));
    const int bg = r.Number(Field::BG);
    // The range test also guards the index into BloodGroupNames(). An unknown or out-of-range
    // group gets no line here and is left to the comparison below.
    if (bg >= 0 && bg < BloodGroupNames().size() && bg != kBloodUnknown)
        add(QStringLiteral("X-ROLVIK-BLOODGROUP"), {}, BloodGroupNames()[bg]);
    if (r.Number(Field::Height) != 0)
        add(QStringLiteral("X-ROLVIK-HEIGHT"), {}, QString::number(r.Number(Field::Height)));
    if (r.Number(Field::Weight) != 0)
        add(QStringLiteral("X-ROLVIK-WEIGHT"), {}, QString::number(r.Number(Field::Weight)));
    for (const Own& own : kOwn)
        if (!r.Text(own.field).isEmpty())
            add(QLatin1String(own.property), {}, Escape(r.Text(own.field)));

    // Whatever the standard properties cannot say exactly goes in as the stored value, so that
    // Rolvik reads back every key as it was.
    const ContactRecord seen = StandardOnly(standard);
    // Runs after the last add(): a property added later would be missing from the read-back, and
    // its field could be written a second time as an exact value.
    for (const FieldInfo& f : RecordFields()) {
        if (f.isNumber ? seen.Number(f.field) != r.Number(f.field)
                       : seen.Text(f.field) != r.Text(f.field))
            lines << ExactProperty(f.field) + QLatin1Char(':') +
                         (f.isNumber ? QString::number(r.Number(f.field))
                                     : Escape(r.Text(f.field)));
    }
    // These two lines bypass add() because they come from the entry and not from a record field,
    // so they have no part in the comparison.
    lines << QStringLiteral("X-ROLVIK-RECORD:") + Escape(entry.recordName);
    if (!entry.uid.isEmpty())
        lines << QStringLiteral("UID:") + Escape(entry.uid);

    QByteArray out;
    // An estimate to avoid regrowth, not a limit. Base64 turns 3 bytes into 4, and a fiftieth is
    // added on top: a photo of 300000 bytes reserves 1024 + 400000 + 6000 = 407024.
    out.reserve(1024 + entry.photo.size() * 4 / 3 + entry.photo.size() / 50);
    out += v3 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (const QString& l : lines)
        out += Line(l);
    // Version 3 names the encoding and type in parameters, version 4 in a data URI. Both declare
    // JPEG without looking at the bytes, so the entry must hold a JPEG.
    if (!entry.photo.isEmpty())
        out += Fold((v3 ? "PHOTO;ENCODING=b;TYPE=JPEG:" : "PHOTO:data:image/jpeg;base64,") +
                    entry.photo.toBase64());
    out += "END:VCARD\r\n";
    return out;
}

// Returns a kept identifier unchanged, otherwise derives one from the names, so that exporting the
// same record again gives the same UID without storing it. Case is folded, so "Anna" and "ANNA"
// agree. The separator keeps "ab" + "c" apart from "a" + "bc". Changing the namespace, the folding
// or the separator would change the derived UIDs, and so does renaming a record that has no kept
// one.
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
