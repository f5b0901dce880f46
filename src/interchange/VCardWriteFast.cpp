// A plain record's card, written straight from the UTF-8 of its texts: the group file's own
// bytes in an export, or the record's texts encoded once.
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"
#include "interchange/VCardWriting.h"

#include "book/RecordTexts.h"
#include "core/TextCodec.h"
#include "core/Words.h"
#include "rules/ProfileLink.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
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

    // No control character and no blank at either end (the text is valid UTF-8).
    static bool Plain(QByteArrayView text)
    {
        if (text.isEmpty())
            return true;
        // Eight bytes at a time: a byte below 0x20 or beyond ASCII shows in the high bits.
        using Words::Repeated;
        quint64 odd = 0;
        qsizetype i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            const quint64 w = Words::LoadPadded(text.data() + i, 8);
            odd |= ((w - Repeated(0x20)) & ~w) | w;
        }
        if (i < text.size()) {
            // The rest padded with blanks, which are neither.
            const qsizetype rest = text.size() - i;
            const quint64 w = Words::LoadPadded(text.data() + i, rest) |
                              (Repeated(' ') & ~(~quint64(0) >> (8 * (8 - rest))));
            odd |= ((w - Repeated(0x20)) & ~w) | w;
        }
        if ((odd & Repeated(char(0x80))) == 0) // ASCII: the blanks at its ends are spaces
            return text.front() != ' ' && text.back() != ' ';
        if (std::any_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) < 0x20; }))
            return false;
        return TrimmedUtf8(text).size() == text.size();
    }

    // Whether this way can write the record (else the long way must), and the profile links it
    // writes, as UTF-8.
    static bool Takes(const PlainFields& r, std::array<QByteArray, 3>& links)
    {
        if (!r.whole || r.text[size_t(Field::Name)].isEmpty())
            return false;
        for (const FieldEntry& f : RecordFields())
            if (!f.isNumber() && !Plain(r.text[size_t(f.field)]))
                return false;
        for (const FieldEntry& f : RecordFields())
            if (const QByteArrayView t = r.text[size_t(f.field)];
                f.phone && t.size() >= 4 && qstrnicmp(t.data(), "tel:", 4) == 0)
                return false;
        for (size_t s = 0; s < 3; ++s)
            if (const QByteArrayView text = r.text[size_t(kSocial[s].field)]; !text.isEmpty()) {
                links[s] = ProfileLinkUtf8(kSocial[s].site, text);
                if (!Plain(links[s]))
                    return false;
            }
        const QByteArrayView address = r.text[size_t(Field::Address)];
        return !address.contains('^') && !address.contains('"') && !address.contains('\\');
    }

    // A line is written into the card as it is built, and folded there when it is long. The
    // card is written through a pointer into room made ahead: a card is dozens of short pieces.
    void Line(QByteArrayView name)
    {
        start_ = used_;
        Raw(name);
    }
    void Raw(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return; // an empty view may have no data at all
        std::memcpy(Room(bytes.size()), bytes.data(), size_t(bytes.size()));
        used_ += bytes.size();
    }
    void Escaped(QByteArrayView text)
    {
        char* const o = Room(2 * text.size());
        used_ += WriteEscaped(o, text) - o;
    }
    void End()
    {
        if (used_ - start_ <= 75) {
            Raw("\r\n");
            return;
        }
        scratch_ = QByteArrayView(out_).sliced(start_, used_ - start_).toByteArray();
        used_ = start_;
        char* const o = Room(FoldedBound(scratch_.size()));
        used_ += WriteFolded(o, scratch_) - o;
    }
    void Whole(QByteArrayView name, QByteArrayView text)
    {
        Line(name);
        Raw(":");
        Escaped(text);
        End();
    }
    // The card's bytes end where it was written to.
    void Finish() { out_.truncate(used_); }

  private:
    char* Room(qsizetype n)
    {
        if (used_ + n > out_.size())
            out_.resize(used_ + std::max<qsizetype>(n, 4096));
        return out_.data() + used_;
    }
    QByteArray& out_;
    qsizetype used_ = out_.size();
    qsizetype start_ = 0;
    QByteArray scratch_;
};

QByteArray Number(int n)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return QByteArray(digits, end - digits);
}

// The tags as a standard reader takes them: each one trimmed, the empty ones gone.
template <typename Take> void ForEachTagAsRead(QByteArrayView tags, Take take)
{
    for (qsizetype from = 0; from <= tags.size();) {
        qsizetype end = tags.indexOf(',', from);
        if (end < 0)
            end = tags.size();
        if (const QByteArrayView t = TrimmedUtf8(tags.sliced(from, end - from)); !t.isEmpty())
            take(t);
        from = end + 1;
    }
}

void WriteFields(const PlainFields& r, const std::array<QByteArray, 3>& links, bool v3,
                 QByteArray& bytes)
{
    const auto text = [&r](Field f) { return r.text[size_t(f)]; };
    const auto number = [&r](Field f) { return r.number[size_t(f)]; };
    FastCard card(bytes);
    // What a standard reader will see of each number and of the texts that are not read back
    // as they stand; every other text is read back as it is.
    std::array<int, kFieldCount> seenNumber{};
    for (const FieldEntry& f : RecordFields())
        seenNumber[size_t(f.field)] = f.numberDefault;
    std::array<QByteArrayView, kFieldCount> seenText{};
    std::array<bool, kFieldCount> told{}; // seenText holds what a reader sees of it
    QByteArray seenYear, seenTags;

    const QByteArrayView name = text(Field::Name); // plain: nothing to trim
    card.Whole("FN", name);
    const qsizetype space = name.lastIndexOf(' ');
    card.Line("N:");
    card.Escaped(space < 0 ? name : name.sliced(space + 1));
    card.Raw(";");
    card.Escaped(space < 0 ? QByteArrayView() : name.first(space));
    card.Raw(";;;");
    card.End();
    if (!text(Field::NName).isEmpty())
        card.Whole(CardNames().cardBytes[size_t(Field::NName)], text(Field::NName));
    const int gen = number(Field::Gen);
    card.Whole(v3 ? "X-GENDER" : "GENDER", gen == 0 ? "F" : gen == 1 ? "M" : "U");
    seenNumber[size_t(Field::Gen)] = gen == 0 || gen == 1 ? gen : kGenUnknown;

    told[size_t(Field::Year)] = true;
    if (const auto birthday =
            BirthdayOf(number(Field::Month), number(Field::Date),
                       TextCodec::FromUtf8(text(Field::Year).data(), text(Field::Year).size()))) {
        card.Whole("BDAY", birthday->value.toUtf8());
        seenNumber[size_t(Field::Month)] = number(Field::Month);
        seenNumber[size_t(Field::Date)] = number(Field::Date);
        // 1604 is the year Apple and others write for "no year".
        if (!birthday->year.isEmpty() && birthday->year.toInt() != 1604)
            seenText[size_t(Field::Year)] = seenYear = birthday->year.toUtf8();
    }

    for (const FieldEntry& f : RecordFields())
        if (f.phone && !text(f.field).isEmpty()) {
            card.Line("TEL");
            card.Raw(CardNames().typeParamBytes[size_t(f.field)]);
            card.Raw(":");
            card.Escaped(text(f.field));
            card.End();
        }
    if (!text(Field::Mail).isEmpty())
        card.Whole("EMAIL", text(Field::Mail));
    if (!text(Field::Web).isEmpty())
        card.Whole("URL", text(Field::Web));
    if (const QByteArrayView address = text(Field::Address); !address.isEmpty()) {
        card.Line("ADR");
        if (!v3) {
            // The label is quoted, not escaped: no character of it needs either here.
            card.Raw(";LABEL=\"");
            card.Raw(address);
            card.Raw("\"");
        }
        card.Raw(":;;");
        card.Escaped(address);
        card.Raw(";;;;");
        card.End();
    }
    if (!text(Field::Company).isEmpty())
        card.Whole("ORG", text(Field::Company));
    if (!text(Field::Occupation).isEmpty())
        card.Whole("TITLE", text(Field::Occupation));
    {
        QByteArray& seen = seenTags;
        bool first = true;
        ForEachTagAsRead(text(Field::Tag), [&](QByteArrayView tag) {
            if (first)
                card.Line("CATEGORIES:");
            else
                card.Raw(",");
            card.Escaped(tag);
            if (!first)
                seen += ", ";
            seen += tag;
            first = false;
        });
        if (!first)
            card.End();
        seenText[size_t(Field::Tag)] = seen;
        told[size_t(Field::Tag)] = true;
    }
    for (size_t n = 0; n < 3; ++n)
        if (const Social& s = kSocial[n]; !text(s.field).isEmpty()) {
            card.Line("X-SOCIALPROFILE");
            card.Raw(CardNames().typeParamBytes[size_t(s.field)]);
            card.Raw(":");
            card.Escaped(links[n]);
            card.End();
            seenText[size_t(s.field)] = links[n];
            told[size_t(s.field)] = true;
        }
    const int bg = number(Field::BG);
    if (bg >= 0 && bg < BloodGroupNames().size() && bg != kBloodUnknown) {
        card.Whole(CardNames().cardBytes[size_t(Field::BG)], BloodGroupNames()[bg].toUtf8());
        seenNumber[size_t(Field::BG)] = bg;
    }
    for (const Field f : {Field::Height, Field::Weight})
        if (number(f) != 0) {
            card.Whole(CardNames().cardBytes[size_t(f)], Number(number(f)));
            seenNumber[size_t(f)] = number(f);
        }
    for (const Field f : OwnFields())
        if (!text(f).isEmpty())
            card.Whole(CardNames().ownBytes[size_t(f)], text(f));

    // Rolvik's exact value of what the standard properties do not say as it stands.
    for (const FieldEntry& f : RecordFields()) {
        const size_t i = size_t(f.field);
        if (f.isNumber() ? seenNumber[i] != number(f.field)
                         : told[i] && seenText[i] != text(f.field)) {
            card.Line(ExactProperty(f.field).toLatin1());
            card.Raw(":");
            if (f.isNumber())
                card.Raw(Number(number(f.field)));
            else
                card.Escaped(text(f.field));
            card.End();
        }
    }
    card.Whole("X-ROLVIK-RECORD", r.recordName);
    if (!r.uid.isEmpty())
        card.Whole("UID", r.uid);
    card.Finish();
}

} // namespace

bool PlainRecord(const ContactRecord& record)
{
    if (record.HasCardLines())
        return false;
    PlainFieldsOf fields(record, {}, {});
    std::array<QByteArray, 3> links;
    return FastCard::Takes(fields.fields, links);
}

PlainFieldsOf::PlainFieldsOf(const ContactRecord& record, const QString& recordName,
                             const QString& uid)
{
    // One buffer for every text, so that their views stay where they are.
    qsizetype size = 3 * (recordName.size() + uid.size());
    for (const FieldEntry& f : RecordFields())
        size += 3 * record.Text(f.field).size();
    bytes_.reserve(size);
    const auto add = [this](const QString& text) {
        const qsizetype from = bytes_.size();
        TextCodec::AppendEncoded(bytes_, text);
        return QByteArrayView(bytes_.constData() + from, bytes_.size() - from);
    };
    for (const FieldEntry& f : RecordFields()) {
        fields.number[size_t(f.field)] = record.Number(f.field);
        fields.text[size_t(f.field)] = add(record.Text(f.field));
        fields.whole = fields.whole && !TextCodec::HasLoneSurrogate(record.Text(f.field));
    }
    fields.recordName = add(recordName);
    fields.uid = add(uid);
}

std::optional<QByteArray> Writing::WriteFast(const Entry& entry, Version version)
{
    if (entry.record.HasCardLines())
        return std::nullopt;
    const PlainFieldsOf fields(entry.record, entry.recordName, entry.uid);
    QByteArray bytes;
    bytes.reserve(640 + entry.photo.size() * 4 / 3 + entry.photo.size() / 50);
    if (!WritePlain(fields.fields, entry.photo, version, bytes))
        return std::nullopt;
    return bytes;
}

bool WritePlain(const PlainFields& fields, const QByteArray& photo, Version version,
                QByteArray& bytes)
{
    std::array<QByteArray, 3> links;
    if (!FastCard::Takes(fields, links))
        return false;
    const bool v3 = version == Version::V3;
    AppendBytes(bytes, v3 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n");
    WriteFields(fields, links, v3, bytes);
    if (!photo.isEmpty())
        FoldInto(bytes, (v3 ? "PHOTO;ENCODING=b;TYPE=JPEG:" : "PHOTO:data:image/jpeg;base64,") +
                            photo.toBase64());
    AppendBytes(bytes, "END:VCARD\r\n");
    return true;
}

} // namespace VCard
