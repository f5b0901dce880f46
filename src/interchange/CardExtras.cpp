/*
 * Turns a record's card lines into labelled items for a person to read, and writes edits back into
 * those lines. Of parses the lines afresh on each call and drops the properties that fill a field.
 * Each item carries the index of its line, which SetValue and Remove take to find what to change.
 * The record is the only state, so an index holds only until the lines change: after a removal,
 * the items that followed it are one too high and Of must be called again. Add may fill an empty
 * field instead of writing a line, and then Of shows no new item.
 */
#include "interchange/CardExtras.h"

#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"

#include <QHash>

#include <optional>

namespace CardExtras
{

namespace
{

using VCard::Property;

// Apple writes its own labels as "_$!<Anniversary>!$_".
QString Readable(QString label)
{
    // The two marks are four characters each and cannot overlap, so the length left is never
    // negative: "_$!<Anniversary>!$_" has 19 characters, and the 11 from index 4 on are
    // "Anniversary".
    if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
        label = label.mid(4, label.size() - 8);
    return label;
}

QString Capitalised(const QString& s)
{
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower();
}

// The TYPE values worth saying ("work", "home"), without those every such line has.
QString Types(const Property& p, const QString& label)
{
    // A label from the property's group wins over its TYPE values.
    if (!label.isEmpty())
        return label;
    static const QStringList plain = {"voice", "pref", "internet", "x400"};
    QStringList out;
    for (const QString& t : p.Types())
        if (!plain.contains(t) && !t.isEmpty())
            out << t;
    return out.join(QStringLiteral(", "));
}

QString WithTypes(const QString& what, const QString& types)
{
    return types.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, types);
}

// Decides both how a value is shown and how SetValue encodes it again; a name not listed here is
// Other, which Of marks as not editable.
Kind KindOf(const Property& p)
{
    static const QHash<QString, Kind> kinds = {
        {"TEL", Kind::Phone},
        {"EMAIL", Kind::Email},
        {"ADR", Kind::Address},
        {"NOTE", Kind::Note},
        {"ANNIVERSARY", Kind::Date},
        {"X-ANNIVERSARY", Kind::Date},
        {"X-EVOLUTION-ANNIVERSARY", Kind::Date},
        {"X-ABDATE", Kind::Date},
    };
    return kinds.value(p.name, Kind::Other);
}

QString LabelOf(const Property& p, Kind kind, const QString& groupLabel)
{
    switch (kind) {
    case Kind::Phone:
        return WithTypes(QStringLiteral("Phone"), Types(p, groupLabel));
    case Kind::Email:
        return WithTypes(QStringLiteral("E-mail"), Types(p, groupLabel));
    case Kind::Address:
        return WithTypes(QStringLiteral("Address"), Types(p, groupLabel));
    case Kind::Note:
        return QStringLiteral("Note");
    case Kind::Date:
        return groupLabel.isEmpty() ? QStringLiteral("Anniversary") : groupLabel;
    case Kind::Other:
        break;
    }
    // These names are all Kind::Other and are told apart only here; one that matches none shows
    // its group label, or else its bare property name.
    if (p.name == QLatin1String("RELATED"))
        return Capitalised(Types(p, groupLabel).isEmpty() ? QStringLiteral("related")
                                                          : Types(p, groupLabel));
    if (p.name == QLatin1String("X-SPOUSE") || p.name == QLatin1String("X-EVOLUTION-SPOUSE"))
        return QStringLiteral("Spouse");
    if (p.name == QLatin1String("X-ABRELATEDNAMES"))
        return groupLabel.isEmpty() ? QStringLiteral("Related") : groupLabel;
    if (p.name == QLatin1String("IMPP")) {
        QString service = p.Param(QStringLiteral("X-SERVICE-TYPE"));
        if (service.isEmpty())
            service = Capitalised(p.Text().section(QLatin1Char(':'), 0, 0));
        return WithTypes(QStringLiteral("Messenger"), service);
    }
    if (p.name == QLatin1String("X-JABBER"))
        return QStringLiteral("Messenger (Jabber)");
    return groupLabel.isEmpty() ? p.name : groupLabel;
}

QString ValueOf(const Property& p, Kind kind)
{
    if (kind == Kind::Address) {
        // Empty components go first, or ";;Main St 1;Town;;;" would read ", , Main St 1, Town, , ,
        // " instead of "Main St 1, Town".
        QStringList parts = p.Components();
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    }
    QString text = p.Text();
    if (p.name == QLatin1String("CATEGORIES"))
        text.replace(QLatin1Char(','), QStringLiteral(", "));
    return text;
}

// An address goes whole into the third of ADR's seven components, the street. One that was read
// from several parts and then edited therefore comes back as a single part.
QString Encoded(Kind kind, const QString& value)
{
    QString plain = value;
    plain.remove(QLatin1Char('\r'));
    if (kind == Kind::Address)
        return QStringLiteral(";;") + VCard::Escape(plain) + QStringLiteral(";;;;");
    return VCard::Escape(plain);
}

} // namespace

std::vector<Item> Of(const ContactRecord& record)
{
    const QStringList lines = record.CardLines();
    QList<Property> props;
    std::vector<int> lineOf;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (auto p = VCard::ParseLine(lines[i])) {
            props << *p;
            lineOf.push_back(int(i));
        }
    std::vector<std::vector<Field>> fieldsOf;
    VCard::Mapping::StandardOnly(props, &fieldsOf);
    // The labels Apple gives grouped properties ("item1.X-ABLabel").
    QHash<QString, QString> groupLabels;
    // Labels are gathered in a pass of their own, because a label's line may stand after the
    // property it names. Group names are compared in lower case.
    for (const Property& p : props)
        if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty())
            groupLabels.insert(p.group.toLower(), Readable(p.Text()));
    static const QStringList frame = {"VERSION",   "UID",     "N",         "FN",
                                      "X-ABLABEL", "X-ABADR", "CATEGORIES"};
    std::vector<Item> out;
    for (qsizetype i = 0; i < props.size(); ++i) {
        const Property& p = props[i];
        if (!fieldsOf[size_t(i)].empty() || frame.contains(p.name))
            continue;
        const QString groupLabel = groupLabels.value(p.group.toLower());
        const Kind kind = KindOf(p);
        out.push_back({lineOf[size_t(i)], kind, LabelOf(p, kind, groupLabel), ValueOf(p, kind),
                       kind != Kind::Other});
    }
    return out;
}

void SetValue(ContactRecord& record, int line, const QString& value)
{
    QStringList lines = record.CardLines();
    // An index outside the card changes nothing, and neither does a line that does not parse or
    // has no colon.
    if (line < 0 || line >= lines.size())
        return;
    if (value.isEmpty()) {
        lines.removeAt(line);
    } else {
        const auto p = VCard::ParseLine(lines[line]);
        const qsizetype colon = CardLineColon(lines[line]);
        if (!p || colon < 0)
            return;
        // Everything up to and including the colon is kept as it stands. Encoded treats only
        // addresses differently, so the other kinds can all pass as Other.
        lines[line] = lines[line].left(colon + 1) +
                      Encoded(KindOf(*p) == Kind::Address ? Kind::Address : Kind::Other, value);
    }
    record.SetCardLines(lines);
}

// The field a new line of the kind would give its value to, as every reader of the card sees it
// first; none for the kinds no field holds.
std::optional<Field> FieldFor(Kind kind, const QString& type)
{
    switch (kind) {
    // Types other than "cell" and "fax" mean the plain phone field, so a "work" number lands there
    // if it is empty, and its type is not kept.
    case Kind::Phone:
        return type == QLatin1String("cell")  ? Field::HPN
               : type == QLatin1String("fax") ? Field::Fax
                                              : Field::PN;
    case Kind::Email:
        return Field::Mail;
    case Kind::Address:
        return Field::Address;
    // With no field to fill, Add always writes a note or a date as a card line.
    default:
        return std::nullopt;
    }
}

QString LabelFor(Kind kind, const QString& type)
{
    // A nameless property with just the TYPE goes through LabelOf, so a new line is named as Of
    // will name it later; Kind::Other gives an empty label.
    Property p;
    if (!type.isEmpty())
        p.params.push_back({QStringLiteral("TYPE"), type});
    return LabelOf(p, kind, {});
}

void Add(ContactRecord& record, Kind kind, const QString& type, const QString& value)
{
    if (value.isEmpty())
        return;
    // An empty field takes the value: a second number needs a first.
    if (const auto field = FieldFor(kind, type); field && record.Text(*field).isEmpty()) {
        record.SetText(*field, value);
        return;
    }
    // A record that came from no card gets the lines its fields make first, so that the new
    // line stands after the one its field reads.
    if (record.CardLines().isEmpty()) {
        QStringList fresh = VCard::Mapping::FreshLines(record, record.Text(Field::Name), false);
        fresh.removeIf([](const QString& l) { return l.startsWith(QLatin1String("X-ROLVIK-")); });
        record.SetCardLines(fresh);
    }
    // Each name must be one that KindOf maps back to the same kind, or the new line would show up
    // as another kind. Other has none, so no line is added for it.
    static const QHash<Kind, QString> names = {{Kind::Phone, "TEL"},
                                               {Kind::Email, "EMAIL"},
                                               {Kind::Address, "ADR"},
                                               {Kind::Note, "NOTE"},
                                               {Kind::Date, "X-ANNIVERSARY"}};
    const QString name = names.value(kind);
    if (name.isEmpty())
        return;
    QStringList lines = record.CardLines();
    // A second work number becomes "TEL;TYPE=work:" and the escaped value.
    lines << name + (type.isEmpty() ? QString() : QStringLiteral(";TYPE=") + type) +
                 QLatin1Char(':') + Encoded(kind, value);
    record.SetCardLines(lines);
}

void Remove(ContactRecord& record, int line)
{
    SetValue(record, line, QString());
}

QString Note(const ContactRecord& record)
{
    for (const Item& item : Of(record))
        if (item.kind == Kind::Note)
            return item.value;
    return {};
}

void SetNote(ContactRecord& record, const QString& note)
{
    for (const Item& item : Of(record))
        if (item.kind == Kind::Note) {
            // An unchanged note leaves its line untouched. An empty one removes the line, and if
            // the card has another note, that becomes the first.
            if (item.value != note)
                SetValue(record, item.line, note);
            return;
        }
    // Reached only when the card has no note; Add ignores an empty text, so clearing a missing
    // note does nothing.
    Add(record, Kind::Note, {}, note);
}

} // namespace CardExtras
