// A plain record's card, written straight as bytes.
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"
#include "interchange/VCardWriting.h"

#include "book/RecordTexts.h"
#include "rules/ProfileLink.h"

#include <array>
#include <optional>

namespace VCard
{

using namespace Mapping;
using namespace Writing;

namespace
{

// The common record, written straight as bytes: no card it came with, every text plain (as a
// reader keeps it: no control character, no blank at either end). What a reader of the standard
// properties makes of each field is decided from the record itself, by the rules the reader
// follows (VCardRecord.cpp), so the card is never parsed back. Any other record goes the long
// way (WriteThrough), which gives the same bytes for every record this way takes; a test holds
// the two to that.
class FastCard
{
  public:
    FastCard(QByteArray& out) : out_(out) {}

    static bool Plain(const QString& text)
    {
        if (text.isEmpty())
            return true;
        if (text.front().isSpace() || text.back().isSpace())
            return false;
        for (const QChar c : text)
            if (c.unicode() < 0x20)
                return false;
        return text.isValidUtf16(); // characters beyond 16 bits are whole pairs
    }

    // Whether this way can write the record (else the long way must), and the profile links it
    // writes.
    static bool Takes(const ContactRecord& r, std::array<QString, 3>& links)
    {
        if (r.Text(Field::Name).isEmpty() || r.HasCardLines())
            return false;
        for (const FieldEntry& f : RecordFields())
            if (!f.isNumber() && !Plain(r.Text(f.field)))
                return false;
        for (const FieldEntry& f : RecordFields())
            if (f.phone && r.Text(f.field).startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                return false;
        for (size_t s = 0; s < 3; ++s)
            if (const QString& text = r.Text(kSocial[s].field); !text.isEmpty()) {
                links[s] = ProfileLink(kSocial[s].site, text);
                if (!Plain(links[s]))
                    return false;
            }
        const QString& address = r.Text(Field::Address);
        return !address.contains(QLatin1Char('^')) && !address.contains(QLatin1Char('"')) &&
               !address.contains(QLatin1Char('\\'));
    }

    // A line is written into the card as it is built, and folded there when it is long.
    void Line(QByteArrayView name)
    {
        start_ = out_.size();
        AppendBytes(out_, name);
    }
    void Raw(QByteArrayView bytes) { AppendBytes(out_, bytes); }
    void Escaped(QStringView text) { AppendEscaped(out_, text); }
    void End()
    {
        if (out_.size() - start_ <= 75) {
            AppendBytes(out_, "\r\n");
            return;
        }
        scratch_ = QByteArrayView(out_).sliced(start_).toByteArray();
        out_.truncate(start_);
        FoldInto(out_, scratch_);
    }
    void Whole(QByteArrayView name, QStringView text)
    {
        Line(name);
        AppendBytes(out_, ":");
        Escaped(text);
        End();
    }

  private:
    QByteArray& out_;
    qsizetype start_ = 0;
    QByteArray scratch_;
};

// The tags as a standard reader takes them: each one trimmed, the empty ones gone.
QStringList TagsAsRead(const QString& tags)
{
    QStringList out;
    for (const QString& t : tags.split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty())
            out << t.trimmed();
    return out;
}

void WriteFields(const Entry& entry, const std::array<QString, 3>& links, bool v3,
                 QByteArray& bytes)
{
    const ContactRecord& r = entry.record;
    const ContactRecord blank;
    FastCard card(bytes);
    // What a standard reader will see of each number and of the texts that are not read back
    // as they stand; every other text is read back as it is.
    std::array<int, kFieldCount> seenNumber{};
    for (const FieldEntry& f : RecordFields())
        seenNumber[size_t(f.field)] = blank.Number(f.field);
    std::array<std::optional<QString>, kFieldCount> seenText;

    const QString& name = r.Text(Field::Name);
    card.Whole("FN", name);
    const QString trimmed = name.trimmed();
    const qsizetype space = trimmed.lastIndexOf(QLatin1Char(' '));
    card.Line("N:");
    card.Escaped(space < 0 ? trimmed : trimmed.mid(space + 1));
    card.Raw(";");
    card.Escaped(space < 0 ? QString() : trimmed.left(space));
    card.Raw(";;;");
    card.End();
    if (!r.Text(Field::NName).isEmpty())
        card.Whole(CardNames().cardBytes[size_t(Field::NName)], r.Text(Field::NName));
    const int gen = r.Number(Field::Gen);
    card.Whole(v3 ? "X-GENDER" : "GENDER", gen == 0   ? QStringLiteral("F")
                                           : gen == 1 ? QStringLiteral("M")
                                                      : QStringLiteral("U"));
    seenNumber[size_t(Field::Gen)] = gen == 0 || gen == 1 ? gen : kGenUnknown;

    seenText[size_t(Field::Year)] = QString();
    if (const auto birthday = BirthdayOf(r)) {
        card.Whole("BDAY", birthday->value);
        seenNumber[size_t(Field::Month)] = r.Number(Field::Month);
        seenNumber[size_t(Field::Date)] = r.Number(Field::Date);
        // 1604 is the year Apple and others write for "no year".
        if (!birthday->year.isEmpty() && birthday->year.toInt() != 1604)
            seenText[size_t(Field::Year)] = birthday->year;
    }

    for (const FieldEntry& f : RecordFields())
        if (f.phone && !r.Text(f.field).isEmpty()) {
            card.Line("TEL");
            card.Raw(CardNames().typeParamBytes[size_t(f.field)]);
            card.Raw(":");
            card.Escaped(r.Text(f.field));
            card.End();
        }
    if (!r.Text(Field::Mail).isEmpty())
        card.Whole("EMAIL", r.Text(Field::Mail));
    if (!r.Text(Field::Web).isEmpty())
        card.Whole("URL", r.Text(Field::Web));
    if (const QString& address = r.Text(Field::Address); !address.isEmpty()) {
        card.Line("ADR");
        if (!v3) {
            // The label is quoted, not escaped: no character of it needs either here.
            card.Raw(";LABEL=\"");
            card.Raw(address.toUtf8());
            card.Raw("\"");
        }
        card.Raw(":;;");
        card.Escaped(address);
        card.Raw(";;;;");
        card.End();
    }
    if (!r.Text(Field::Company).isEmpty())
        card.Whole("ORG", r.Text(Field::Company));
    if (!r.Text(Field::Occupation).isEmpty())
        card.Whole("TITLE", r.Text(Field::Occupation));
    {
        const QStringList tags = TagsAsRead(r.Text(Field::Tag));
        if (!tags.isEmpty()) {
            card.Line("CATEGORIES:");
            for (qsizetype i = 0; i < tags.size(); ++i) {
                if (i)
                    card.Raw(",");
                card.Escaped(tags[i]);
            }
            card.End();
        }
        seenText[size_t(Field::Tag)] = tags.join(QStringLiteral(", "));
    }
    for (size_t n = 0; n < 3; ++n)
        if (const Social& s = kSocial[n]; !r.Text(s.field).isEmpty()) {
            const QString& link = links[n];
            card.Line("X-SOCIALPROFILE");
            card.Raw(CardNames().typeParamBytes[size_t(s.field)]);
            card.Raw(":");
            card.Escaped(link);
            card.End();
            seenText[size_t(s.field)] = link;
        }
    const int bg = r.Number(Field::BG);
    if (bg >= 0 && bg < BloodGroupNames().size() && bg != kBloodUnknown) {
        card.Whole(CardNames().cardBytes[size_t(Field::BG)], BloodGroupNames()[bg]);
        seenNumber[size_t(Field::BG)] = bg;
    }
    for (const Field f : {Field::Height, Field::Weight})
        if (r.Number(f) != 0) {
            card.Whole(CardNames().cardBytes[size_t(f)], QString::number(r.Number(f)));
            seenNumber[size_t(f)] = r.Number(f);
        }
    for (const Field f : OwnFields())
        if (!r.Text(f).isEmpty())
            card.Whole(CardNames().ownBytes[size_t(f)], r.Text(f));

    // Rolvik's exact value of what the standard properties do not say as it stands.
    for (const FieldEntry& f : RecordFields()) {
        const size_t i = size_t(f.field);
        if (f.isNumber() ? seenNumber[i] != r.Number(f.field)
                         : seenText[i] && *seenText[i] != r.Text(f.field)) {
            card.Line(ExactProperty(f.field).toLatin1());
            card.Raw(":");
            if (f.isNumber())
                card.Raw(QByteArray::number(r.Number(f.field)));
            else
                card.Escaped(r.Text(f.field));
            card.End();
        }
    }
    card.Whole("X-ROLVIK-RECORD", entry.recordName);
    if (!entry.uid.isEmpty())
        card.Whole("UID", entry.uid);
}

} // namespace

bool PlainRecord(const ContactRecord& record)
{
    std::array<QString, 3> links;
    return FastCard::Takes(record, links);
}

std::optional<QByteArray> Writing::WriteFast(const Entry& entry, Version version)
{
    std::array<QString, 3> links;
    if (!FastCard::Takes(entry.record, links))
        return std::nullopt;
    const bool v3 = version == Version::V3;
    QByteArray bytes;
    bytes.reserve(640 + entry.photo.size() * 4 / 3 + entry.photo.size() / 50);
    bytes += v3 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    WriteFields(entry, links, v3, bytes);
    if (!entry.photo.isEmpty())
        FoldInto(bytes, (v3 ? "PHOTO;ENCODING=b;TYPE=JPEG:" : "PHOTO:data:image/jpeg;base64,") +
                            entry.photo.toBase64());
    bytes += "END:VCARD\r\n";
    return bytes;
}

} // namespace VCard
