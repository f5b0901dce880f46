// Reading a card into a record: which property holds which key. VCardWrite.cpp goes the other
// way with the same tables (VCardMapping.h).
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"

#include "book/RecordTexts.h"
#include "core/TextCodec.h"
#include "rules/ProfileLink.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace VCard
{

using namespace Mapping;

namespace
{

// Text fit for a record: no line breaks (they become blanks or, in addresses, ", "), no NUL,
// no half characters.
QString ForRecord(QString text, const QString& lineBreak = QStringLiteral(" "))
{
    const auto plain = [](QChar c) {
        return c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0) &&
               !c.isSurrogate();
    };
    if (std::all_of(text.cbegin(), text.cend(), plain) &&
        (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace())))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    text = lines.join(lineBreak);
    text.remove(QChar(0));
    return TextCodec::WithoutLoneSurrogates(text);
}

// A stored value as Rolvik wrote it: kept exactly, only what no record can hold taken out.
QString Exact(QString text)
{
    text.remove(QChar(0)).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return TextCodec::WithoutLoneSurrogates(text);
}

// How much of a property found its place in the record.
enum class Placed { No, Partly, Whole };

// The year that stands for "no year": Apple writes it with X-APPLE-OMIT-YEAR, Thunderbird's
// CardBook without a word.
constexpr int kNoYear = 1604;

// BDAY as "YYYYMMDD", "YYYY-MM-DD", "--MMDD", "--MM-DD", a date-time, or a year alone. A date
// that is no date (31 February), a text birthday or a year of "no year" is not placed as one;
// the time of a date-time is left out.
Placed ReadBirthday(const Property& p, ContactRecord& r)
{
    static const QRegularExpression full(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(T.*)?$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression yearOnly(QStringLiteral("^(\\d{4})$"));
    if (p.Param(QStringLiteral("VALUE")).compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
        return Placed::No;
    const QString t = p.Text().trimmed();
    const QString omitted = p.Param(QStringLiteral("X-APPLE-OMIT-YEAR"));
    const auto isYear = [&omitted](const QString& year) {
        return year.toInt() != kNoYear && year != omitted;
    };
    QRegularExpressionMatch m;
    QString year;
    int month = 0, day = 0;
    bool timeLeftOut = false;
    if ((m = full.match(t)).hasMatch()) {
        year = m.captured(1);
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        timeLeftOut = !m.captured(4).isEmpty();
    } else if ((m = noYear.match(t)).hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
    } else if ((m = yearOnly.match(t)).hasMatch()) {
        if (!isYear(m.captured(1)))
            return Placed::No;
        r.SetText(Field::Year, m.captured(1));
        return Placed::Whole;
    } else {
        return Placed::No;
    }
    // A day the month never has is no date; 29 February stands in every year, as the record
    // keeps no leap-year rule.
    if (month < 1 || month > 12 || day < 1 || day > QDate(2000, month, 1).daysInMonth())
        return Placed::No;
    if (!year.isEmpty() && isYear(year))
        r.SetText(Field::Year, year);
    r.SetNumber(Field::Month, month - 1);
    r.SetNumber(Field::Date, day);
    return timeLeftOut ? Placed::Partly : Placed::Whole;
}

// Where a card has several properties of one kind, the one it prefers: the lowest PREF, or
// one typed "pref"; the first among equals.
int Preference(const Property& p)
{
    bool ok = false;
    const int pref = p.Param(QStringLiteral("PREF")).toInt(&ok);
    if (ok && pref >= 1)
        return pref;
    return p.HasType("pref") ? 1 : 101;
}

Phone PhoneKind(const Property& p)
{
    return PhoneKindOf(p.Types());
}

QString PhoneNumber(const Property& p)
{
    QString v = p.Text().trimmed();
    if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        v = QUrl::fromPercentEncoding(v.mid(4).toUtf8());
    return v;
}

// The standard properties of one card read into a record: each property takes its place, whole
// or in part, or is left (for Rolvik's own exact values and the import report). A card may hold
// several of a kind: the first, or the card's preferred one, takes the place.
class StandardReader
{
  public:
    StandardReader(const QList<Property>& props, QString& formatted)
        : props_(props), formatted_(formatted)
    {
        ChoosePreferred();
    }

    // With `attribute`, also which fields each property gave a value (FieldsOf); an import
    // does without.
    ContactRecord Read(QList<Placed>& placed, bool attribute = false)
    {
        if (attribute)
            fieldsOf_.assign(size_t(props_.size()), {});
        for (current_ = 0; current_ < props_.size(); ++current_)
            if (const Placed how = Take(current_); how != Placed::No)
                placed[current_] = how;
        current_ = -1;
        if (!tags_.isEmpty())
            r_.SetText(Field::Tag, tags_.join(QStringLiteral(", ")));
        return r_;
    }

    // The fields each property gave a value, by its place in the card.
    const std::vector<std::vector<Field>>& FieldsOf() const { return fieldsOf_; }

  private:
    static constexpr int kEmail = 3, kAdr = 4;

    void SetText(Field f, const QString& value)
    {
        r_.SetText(f, value);
        Attribute(f);
    }
    void SetNumber(Field f, int value)
    {
        r_.SetNumber(f, value);
        Attribute(f);
    }
    void Attribute(Field f)
    {
        if (current_ >= 0 && !fieldsOf_.empty())
            fieldsOf_[size_t(current_)].push_back(f);
    }

    // Telephones of each kind, e-mail addresses and addresses: the card's preferred one of each.
    void ChoosePreferred()
    {
        for (int i = 0; i < props_.size(); ++i) {
            const Property& p = props_[i];
            const Kind kind = KindOf(p.name);
            int slot = kind == Kind::Email ? kEmail : kind == Kind::Adr ? kAdr : -1;
            if (kind == Kind::Tel && PhoneKind(p) != Phone::None)
                slot = int(PhoneKind(p));
            if (slot >= 0 &&
                (chosen_[slot] < 0 || Preference(p) < Preference(props_[chosen_[slot]])))
                chosen_[slot] = i;
        }
    }

    // The text of the first property of its kind, into the field.
    Placed First(bool& seen, Field field, const Property& p)
    {
        if (seen)
            return Placed::No;
        SetText(field, ForRecord(p.Text()));
        seen = true;
        return Placed::Whole;
    }

    Placed Take(int i)
    {
        const Property& p = props_[i];
        switch (KindOf(p.name)) {
        case Kind::Other:
            return Placed::No;
        case Kind::Ignored:
            return Placed::Whole;
        case Kind::N: // the name is taken from FN when there is one
            Attribute(Field::Name);
            return Placed::Whole;
        case Kind::FN:
            if (!formatted_.isEmpty())
                return Placed::No;
            formatted_ = ForRecord(p.Text());
            Attribute(Field::Name);
            return Placed::Whole;
        case Kind::Nickname:
            return First(nick_, Field::NName, p);
        case Kind::Gender:
            return Gender(p);
        case Kind::Bday:
            if (bday_)
                return Placed::No;
            {
                const Placed how = ReadBirthday(p, r_);
                bday_ = how != Placed::No;
                if (bday_)
                    for (const Field f : {Field::Year, Field::Month, Field::Date})
                        Attribute(f);
                return how;
            }
        case Kind::Tel:
            return Telephone(p, i);
        case Kind::Email:
            if (chosen_[kEmail] != i)
                return Placed::No;
            SetText(Field::Mail, ForRecord(p.Text()));
            return Placed::Whole;
        case Kind::Url:
            return First(url_, Field::Web, p);
        case Kind::Adr:
            return chosen_[kAdr] == i ? Address(p) : Placed::No;
        case Kind::Org:
            return Organisation(p);
        case Kind::Title:
            return First(title_, Field::Occupation, p);
        case Kind::Categories:
            for (const QString& t : p.Components(QLatin1Char(',')))
                if (const QString tag = ForRecord(t); !tag.isEmpty())
                    tags_ << tag;
            Attribute(Field::Tag);
            return Placed::Whole;
        case Kind::Social:
            return SocialProfile(p);
        case Kind::BloodGroup:
            return BloodGroup(p);
        case Kind::Height:
        case Kind::Weight:
            return Measure(p);
        case Kind::Own:
            return OwnProperty(p);
        }
        return Placed::No;
    }

    Placed Gender(const Property& p)
    {
        if (gender_)
            return Placed::No;
        const QStringList parts = p.Components();
        const QString g = parts.value(0).trimmed().toUpper();
        SetNumber(Field::Gen, g.startsWith(QLatin1Char('F'))   ? 0
                              : g.startsWith(QLatin1Char('M')) ? 1
                                                               : kGenUnknown);
        gender_ = true;
        // The identity text after ";" has no place.
        return parts.size() > 1 && !parts.mid(1).join(QString()).trimmed().isEmpty()
                   ? Placed::Partly
                   : Placed::Whole;
    }

    Placed Telephone(const Property& p, int i)
    {
        const Phone kind = PhoneKind(p);
        if (kind == Phone::None || chosen_[int(kind)] != i)
            return Placed::No;
        SetText(PhoneField(kind), ForRecord(PhoneNumber(p)));
        return Placed::Whole;
    }

    Placed Address(const Property& p)
    {
        QStringList parts = p.Components();
        for (QString& part : parts)
            part = ForRecord(part, QStringLiteral(", "));
        parts.removeAll(QString());
        const QString joined = parts.join(QStringLiteral(", "));
        const QString label = ForRecord(p.Param(QStringLiteral("LABEL")), QStringLiteral(", "));
        SetText(Field::Address, label.isEmpty() ? joined : label);
        // The label is the address; parts that say something else have no place.
        return !label.isEmpty() && !joined.isEmpty() && joined != label ? Placed::Partly
                                                                        : Placed::Whole;
    }

    Placed Organisation(const Property& p)
    {
        if (org_)
            return Placed::No;
        // The company is the organisation's name; its units have no place.
        const QStringList units = p.Components();
        SetText(Field::Company, ForRecord(units.value(0)));
        org_ = true;
        return units.mid(1).join(QString()).trimmed().isEmpty() ? Placed::Whole : Placed::Partly;
    }

    Placed SocialProfile(const Property& p)
    {
        const QStringList types = p.Types();
        bool took = false;
        for (int s = 0; s < 3; ++s)
            if (types.contains(QLatin1String(Info(kSocial[s].field).card.type)) && !social_[s]) {
                SetText(kSocial[s].field, ForRecord(p.Text()));
                took = social_[s] = true;
            }
        return took ? Placed::Whole : Placed::No;
    }

    Placed BloodGroup(const Property& p)
    {
        const int index = int(BloodGroupNames().indexOf(p.Text().trimmed().toUpper()));
        if (index < 0)
            return Placed::No;
        SetNumber(Field::BG, index);
        return Placed::Whole;
    }

    Placed Measure(const Property& p)
    {
        bool ok = false;
        const int value = p.Text().trimmed().toInt(&ok);
        if (!ok)
            return Placed::No;
        SetNumber(KindOf(p.name) == Kind::Height ? Field::Height : Field::Weight, value);
        return Placed::Whole;
    }

    Placed OwnProperty(const Property& p)
    {
        bool took = false;
        for (const Field f : OwnFields())
            if (p.name == QLatin1String(Info(f).own)) {
                SetText(f, ForRecord(p.Text()));
                took = true;
            }
        return took ? Placed::Whole : Placed::No;
    }

    const QList<Property>& props_;
    QString& formatted_;
    ContactRecord r_;
    bool url_ = false, org_ = false, title_ = false, nick_ = false, gender_ = false, bday_ = false;
    bool social_[3] = {};
    QStringList tags_;
    int chosen_[5] = {-1, -1, -1, -1, -1};
    int current_ = -1;
    std::vector<std::vector<Field>> fieldsOf_;
};

ContactRecord Standard(const QList<Property>& props, QList<Placed>& placed, QString& formatted,
                       std::vector<std::vector<Field>>* fieldsOf = nullptr)
{
    StandardReader reader(props, formatted);
    ContactRecord r = reader.Read(placed, fieldsOf != nullptr);
    if (fieldsOf)
        *fieldsOf = reader.FieldsOf();
    return r;
}

} // namespace

namespace Mapping
{

// What the standard properties say, without the exact values of Rolvik's own.
ContactRecord StandardOnly(const QList<Property>& props, std::vector<std::vector<Field>>* fieldsOf)
{
    QList<Placed> placed(props.size(), Placed::No);
    QString formatted;
    ContactRecord r = Standard(props, placed, formatted, fieldsOf);
    r.SetText(Field::Name, formatted);
    return r;
}

} // namespace Mapping

bool IsOwnProperty(const QString& name)
{
    switch (KindOf(name)) {
    case Kind::Own:
    case Kind::BloodGroup:
    case Kind::Height:
    case Kind::Weight:
        return true;
    default:
        return false;
    }
}

Imported FromCard(const Card& card)
{
    Imported out;
    const QList<Property>& props = card.properties;
    QList<Placed> placed(props.size(), Placed::No);
    QString formatted;
    out.record = Standard(props, placed, formatted);
    out.record.SetText(Field::Name, formatted);
    QString exactRecord;
    for (int i = 0; i < props.size(); ++i) {
        const Property& p = props[i];
        if (p.name == QLatin1String("X-ROLVIK-RECORD")) {
            exactRecord = p.Text();
            placed[i] = Placed::Whole;
            continue;
        }
        if (p.name == QLatin1String("UID") && out.uid.isEmpty()) {
            out.uid = ForRecord(p.Text());
            placed[i] = Placed::Whole;
            continue;
        }
        if (p.name == QLatin1String("PHOTO") && out.photo.isEmpty() && p.hasBinary) {
            out.photo = p.binary;
            out.photoType = p.Param(QStringLiteral("X-MEDIATYPE"));
            if (out.photoType.isEmpty())
                for (const QString& t : p.Types())
                    out.photoType = t.startsWith(QLatin1String("image/")) ? t.mid(6) : t;
            if (!p.Param(QStringLiteral("X-ROLVIK-BAD-DATA")).isEmpty())
                out.photoType = QStringLiteral("bad");
            placed[i] = Placed::Whole;
            continue;
        }
        if (const std::optional<Field> exact = ExactField(p.name)) {
            const FieldEntry& f = Info(*exact);
            if (f.isNumber()) {
                bool ok = false;
                const int v = p.Text().toInt(&ok);
                if (ok)
                    out.record.SetNumber(f.field, v);
                placed[i] = ok ? Placed::Whole : Placed::No;
            } else {
                out.record.SetText(f.field, Exact(p.Text()));
                placed[i] = Placed::Whole;
            }
        }
    }
    // The record's name: Rolvik's own, else the formatted name, the structured name or the
    // e-mail address.
    QString name = Exact(exactRecord);
    if (name.isEmpty())
        name = formatted;
    if (name.isEmpty())
        for (const Property& p : props)
            if (p.name == QLatin1String("N")) {
                const QStringList c = p.Components();
                QStringList parts = {c.value(3), c.value(1), c.value(2), c.value(0), c.value(4)};
                for (QString& part : parts)
                    part = ForRecord(part);
                parts.removeAll(QString());
                name = parts.join(QLatin1Char(' '));
                if (out.record.Text(Field::Name).isEmpty())
                    out.record.SetText(Field::Name, name);
                break;
            }
    if (name.isEmpty())
        name = out.record.Text(Field::Mail);
    out.recordName = RecordNameFrom(name);
    // Every other property stays with the record as a card line, unless the card is one this
    // program wrote (it names its record) and the fields took every property whole: then the
    // fields give it back, and the group file does not hold it twice.
    const bool ours =
        !exactRecord.isEmpty() && std::all_of(placed.cbegin(), placed.cend(),
                                              [](Placed how) { return how == Placed::Whole; });
    QStringList kept;
    if (!ours)
        for (const Property& p : props)
            if (KeptAsCardLine(p))
                kept << p.ContentLine();
    out.record.SetCardLines(kept);
    // A text that did not decode is placed as it stands, and listed all the same, as is a
    // property only part of which found a place.
    for (int i = 0; i < props.size(); ++i) {
        const bool damaged =
            !props[i].hasBinary && !props[i].Param(QStringLiteral("X-ROLVIK-BAD-DATA")).isEmpty();
        if (damaged)
            out.unplaced << props[i].Describe() + QStringLiteral(" (could not be decoded)");
        else if (!kept.isEmpty() && KeptAsCardLine(props[i]))
            continue; // kept whole, whatever part of it the fields show
        else if (placed[i] == Placed::Partly)
            out.unplaced << props[i].Describe() + QStringLiteral(" (only part of it placed)");
        else if (placed[i] == Placed::No)
            out.unplaced << props[i].Describe();
    }
    return out;
}

std::vector<std::pair<QString, QString>> SectionEntries(const Imported& card)
{
    std::vector<std::pair<QString, QString>> entries = RecordEntries(card.record);
    if (!card.uid.isEmpty())
        entries.emplace_back(QLatin1String(kUidKey), card.uid);
    return entries;
}

} // namespace VCard
