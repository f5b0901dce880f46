// The card reader's short way: a card this program could have written goes from its bytes to
// the lines of its group file's section, with no string per property. Every rule here is the
// long way's (VCardRecord.cpp) on bytes, with the byte pieces of VCardPlain.h; whatever it does
// not take on (encodings, groups, photos, quoted-printable, a property placed only in part...)
// it leaves to the long way. The fuzz harness holds the two ways to the same bytes.
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"
#include "interchange/VCardPlain.h"
#include "interchange/VCardWriting.h"

#include "book/RecordTexts.h"
#include "core/TextCodec.h"

#include <QChar>
#include <QDate>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <cstring>

namespace VCard
{

using namespace Mapping;
using namespace Plain;

namespace
{

// A stretch of the scratch bytes, which may move as they grow.
struct Span {
    qsizetype from = 0, size = 0;
};

struct Scratch {
    Bytes bytes, entries;
    std::vector<Prop> props;
    std::vector<Span> parts;
};

class PlainReader
{
  public:
    explicit PlainReader(Scratch& scratch)
        : s_(scratch.bytes), entries_(scratch.entries), props_(scratch.props), parts_(scratch.parts)
    {
        number_.fill(0);
        for (const FieldEntry& f : RecordFields())
            number_[size_t(f.field)] = f.numberDefault;
    }

    bool Read(const RawCard& card, PlainCard& out)
    {
        if (!TextCodec::IsValidUtf8(card.text.constData(), card.text.size()))
            return false;
        props_.resize(card.lines.size());
        for (size_t i = 0; i < card.lines.size(); ++i)
            if (!props_[i].Parse(card.Text(card.lines[i])))
                return false;
        if (!ChoosePreferred())
            return false;
        for (size_t i = 0; i < props_.size(); ++i) {
            const auto how = Take(int(i));
            if (!how)
                return false;
            props_[i].placed = *how;
        }
        if (!parts_.empty()) // the tags
            text_[size_t(Field::Tag)] = Joined(", ");
        text_[size_t(Field::Name)] = formatted_;
        if (!ExactValues() || exactRecord_.size == 0)
            return false;
        for (const Prop& p : props_)
            if (p.placed != Placed::Whole)
                return false;
        const Span name = Appended([&] { AppendExact(s_, View(exactRecord_)); }, exactRecord_);
        if (name.size == 0)
            return false;
        out.recordName = RecordNameFrom(TextCodec::FromUtf8(View(name).data(), name.size));
        if (out.recordName.isEmpty())
            return false;
        Entries(entries_);
        out.entries = entries_.View(0, entries_.size());
        return true;
    }

  private:
    static constexpr int kEmail = 3, kAdr = 4;

    QByteArrayView View(Span s) const { return s_.View(s.from, s.size); }
    Span SpanOf(QByteArrayView inScratch) const
    {
        return {inScratch.data() - s_.constData(), inScratch.size()};
    }

    // What `append` adds to the end of the scratch. Room is made first for what it may add from
    // `source` (at most twice its size, as ", " for a line break), so that a view of the scratch
    // it reads stays where it is.
    template <typename Append> Span Appended(Append append, Span source = {})
    {
        s_.reserve(s_.size() + 2 * source.size + 8);
        const Span out{s_.size(), 0};
        append();
        return {out.from, s_.size() - out.from};
    }
    // Text(), of a value in the card's bytes.
    Span Text(QByteArrayView value)
    {
        return Appended([&] { AppendText(s_, value); });
    }
    Span ForRecord(Span text, QByteArrayView lineBreak = " ")
    {
        return Appended([&] { AppendForRecord(s_, View(text), lineBreak); }, text);
    }
    Span RecordText(QByteArrayView value) { return ForRecord(Text(value)); }
    QByteArrayView TrimmedText(QByteArrayView value)
    {
        return Writing::TrimmedUtf8(View(Text(value)));
    }
    // The parts gathered, joined.
    Span Joined(QByteArrayView separator)
    {
        qsizetype size = 0;
        for (const Span& p : parts_)
            size += p.size + separator.size();
        s_.reserve(s_.size() + size);
        const Span out{s_.size(), 0};
        for (size_t i = 0; i < parts_.size(); ++i) {
            if (i > 0)
                s_ += separator;
            s_ += View(parts_[i]);
        }
        return {out.from, s_.size() - out.from};
    }

    // The card's preferred telephone of each kind, e-mail address and address; false where a
    // preference is not plain.
    bool ChoosePreferred()
    {
        const auto preference = [](const Prop& p) -> std::optional<int> {
            const QByteArrayView pref = p.Param("PREF");
            if (!pref.isNull()) {
                const auto n = PlainNumber(pref);
                if (!n)
                    return std::nullopt;
                if (*n >= 1)
                    return n;
            }
            return p.HasType("pref") ? 1 : 101;
        };
        for (int i = 0; i < int(props_.size()); ++i) {
            const Prop& p = props_[size_t(i)];
            int slot = p.kind == Kind::Email ? kEmail : p.kind == Kind::Adr ? kAdr : -1;
            if (p.kind == Kind::Tel && PhoneKindOf(p.types) != Phone::None)
                slot = int(PhoneKindOf(p.types));
            if (slot < 0)
                continue;
            const auto mine = preference(p);
            if (!mine)
                return false;
            if (chosen_[slot] < 0 || *mine < *preference(props_[size_t(chosen_[slot])]))
                chosen_[slot] = i;
        }
        return true;
    }

    Placed First(bool& seen, Field field, const Prop& p)
    {
        if (seen)
            return Placed::No;
        text_[size_t(field)] = RecordText(p.value);
        seen = true;
        return Placed::Whole;
    }

    // StandardReader::Take() on bytes; none where the long way must read the card.
    std::optional<Placed> Take(int i)
    {
        const Prop& p = props_[size_t(i)];
        switch (p.kind) {
        case Kind::Other:
            return Placed::No;
        case Kind::Ignored:
        case Kind::N:
            return Placed::Whole;
        case Kind::FN:
            if (formatted_.size > 0)
                return Placed::No;
            formatted_ = RecordText(p.value);
            return Placed::Whole;
        case Kind::Nickname:
            return First(nick_, Field::NName, p);
        case Kind::Url:
            return First(url_, Field::Web, p);
        case Kind::Title:
            return First(title_, Field::Occupation, p);
        case Kind::Gender:
            return Gender(p);
        case Kind::Bday:
            return bday_ ? std::optional(Placed::No) : Birthday(p);
        case Kind::Tel: {
            const Phone kind = PhoneKindOf(p.types);
            if (kind == Phone::None || chosen_[int(kind)] != i)
                return Placed::No;
            const QByteArrayView number = TrimmedText(p.value);
            if (number.size() >= 4 && qstrnicmp(number.data(), "tel:", 4) == 0)
                return std::nullopt; // a tel: address
            text_[size_t(PhoneField(kind))] = ForRecord(SpanOf(number));
            return Placed::Whole;
        }
        case Kind::Email:
            if (chosen_[kEmail] != i)
                return Placed::No;
            text_[size_t(Field::Mail)] = RecordText(p.value);
            return Placed::Whole;
        case Kind::Adr:
            return chosen_[kAdr] == i ? Address(p) : Placed::No;
        case Kind::Org:
            return Organisation(p);
        case Kind::Categories:
            ForEachComponent(p.value, ',', [this](QByteArrayView raw) {
                if (const Span tag = RecordText(raw); tag.size > 0)
                    parts_.push_back(tag);
            });
            return Placed::Whole;
        case Kind::Social: {
            bool took = false;
            for (int s = 0; s < 3; ++s)
                if (p.HasType(Info(kSocial[s].field).card.type) && !social_[s]) {
                    text_[size_t(kSocial[s].field)] = RecordText(p.value);
                    took = social_[s] = true;
                }
            return took ? Placed::Whole : Placed::No;
        }
        case Kind::BloodGroup: {
            const QByteArray name = TrimmedText(p.value).toByteArray().toUpper();
            if (!IsAscii(name))
                return std::nullopt;
            const int index = int(BloodGroupNames().indexOf(QString::fromLatin1(name)));
            if (index < 0)
                return Placed::No;
            number_[size_t(Field::BG)] = index;
            return Placed::Whole;
        }
        case Kind::Height:
        case Kind::Weight: {
            const auto value = PlainNumber(TrimmedText(p.value));
            if (!value)
                return std::nullopt;
            number_[size_t(p.kind == Kind::Height ? Field::Height : Field::Weight)] = *value;
            return Placed::Whole;
        }
        case Kind::Own:
            for (const Field f : OwnFields())
                if (p.Is(Info(f).own))
                    text_[size_t(f)] = RecordText(p.value);
            return Placed::Whole;
        }
        return std::nullopt;
    }

    // The first component and whether any other holds more than white space.
    template <typename First> bool Rest(const Prop& p, First first)
    {
        int part = 0;
        bool rest = false;
        ForEachComponent(p.value, ';', [&](QByteArrayView raw) {
            if (part++ == 0)
                first(Text(raw));
            else
                rest = rest || !TrimmedText(raw).isEmpty();
        });
        return rest;
    }

    std::optional<Placed> Gender(const Prop& p)
    {
        if (gender_)
            return Placed::No;
        bool plain = true;
        const bool rest = Rest(p, [&](Span text) {
            const QByteArrayView g = Writing::TrimmedUtf8(View(text));
            // A letter outside ASCII may start otherwise in upper case: the long way reads it.
            plain = g.isEmpty() || (g[0] & 0x80) == 0;
            const char c = g.isEmpty() ? ' ' : char(g[0] & ~0x20);
            number_[size_t(Field::Gen)] = c == 'F' ? 0 : c == 'M' ? 1 : kGenUnknown;
        });
        if (!plain)
            return std::nullopt;
        gender_ = true;
        return rest ? Placed::Partly : Placed::Whole;
    }

    std::optional<Placed> Organisation(const Prop& p)
    {
        if (org_)
            return Placed::No;
        const bool rest =
            Rest(p, [&](Span text) { text_[size_t(Field::Company)] = ForRecord(text); });
        org_ = true;
        return rest ? Placed::Partly : Placed::Whole;
    }

    std::optional<Placed> Address(const Prop& p)
    {
        parts_.clear();
        ForEachComponent(p.value, ';', [&](QByteArrayView raw) {
            if (const Span part = ForRecord(Text(raw), ", "); part.size > 0)
                parts_.push_back(part);
        });
        const Span joined = Joined(", ");
        parts_.clear();
        const QByteArrayView labelText = p.Param("LABEL");
        const Span label =
            Appended([&] { AppendForRecord(s_, labelText, ", "); }, {0, labelText.size()});
        text_[size_t(Field::Address)] = label.size == 0 ? joined : label;
        // The label is the address; parts that say something else have no place.
        return label.size > 0 && joined.size > 0 && View(joined) != View(label) ? Placed::Partly
                                                                                : Placed::Whole;
    }

    // ReadBirthday() for the forms without a time: "YYYYMMDD", "YYYY-MM-DD" (and the hyphens
    // one at a time), "--MMDD", "--MM-DD", a year alone. None for every other.
    std::optional<Placed> Birthday(const Prop& p)
    {
        const QByteArrayView t = TrimmedText(p.value);
        const auto digits = [&t](qsizetype at, qsizetype n) {
            int v = 0;
            for (qsizetype k = at; k < at + n; ++k) {
                if (k >= t.size() || t[k] < '0' || t[k] > '9')
                    return -1;
                v = v * 10 + (t[k] - '0');
            }
            return v;
        };
        constexpr int kNoYear = 1604; // as the long way reads it
        if (t.size() == 4 && digits(0, 4) >= 0) {
            if (digits(0, 4) == kNoYear)
                return Placed::No;
            text_[size_t(Field::Year)] = SpanOf(t);
            bday_ = true;
            return Placed::Whole;
        }
        qsizetype at = 2;
        const bool withYear = !t.startsWith("--");
        if (withYear) {
            if (digits(0, 4) < 0)
                return std::nullopt;
            at = t.size() > 4 && t[4] == '-' ? 5 : 4;
        }
        const int month = digits(at, 2);
        at += 2;
        if (at < t.size() && t[at] == '-')
            ++at;
        const int day = digits(at, 2);
        if (month < 0 || day < 0 || at + 2 != t.size())
            return std::nullopt;
        if (month < 1 || month > 12 || day < 1 || day > QDate(2000, month, 1).daysInMonth())
            return Placed::No;
        if (withYear && digits(0, 4) != kNoYear)
            text_[size_t(Field::Year)] = SpanOf(t.first(4));
        number_[size_t(Field::Month)] = month - 1;
        number_[size_t(Field::Date)] = day;
        bday_ = true;
        return Placed::Whole;
    }

    // FromCard()'s second pass: the record's name, its UID and Rolvik's exact values.
    bool ExactValues()
    {
        for (Prop& p : props_) {
            if (p.Is("X-ROLVIK-RECORD")) {
                exactRecord_ = Text(p.value);
                p.placed = Placed::Whole;
                continue;
            }
            if (p.Is("UID") && uid_.size == 0) {
                uid_ = RecordText(p.value);
                p.placed = Placed::Whole;
                continue;
            }
            if (p.Is("PHOTO") || p.Is("LOGO") || p.Is("SOUND") || p.Is("KEY"))
                return false; // media
            if (!p.Name().startsWith("X-ROLVIK-"))
                continue; // no exact value: spares most properties a lookup
            const std::optional<Field> exact = ExactField(p.Name());
            if (!exact)
                continue;
            const Span text = Text(p.value);
            if (Info(*exact).isNumber()) {
                const auto n = PlainNumber(View(text));
                if (!n)
                    return false;
                number_[size_t(*exact)] = *n;
            } else {
                text_[size_t(*exact)] = Appended([&] { AppendExact(s_, View(text)); }, text);
            }
            p.placed = Placed::Whole;
        }
        return true;
    }

    // RecordEntries() and the UID, as Batch::WriteSection writes them.
    void Entries(Bytes& out) const
    {
        out.clear();
        for (const FieldEntry& f : RecordFields()) {
            const size_t i = size_t(f.field);
            if (!f.isNumber() && text_[i].size == 0 && f.field != Field::Name)
                continue;
            out.append(QByteArrayView(f.key.data(), f.key.size())).append('=');
            if (f.isNumber()) {
                char digits[16];
                const auto end = std::to_chars(digits, digits + sizeof digits, number_[i]).ptr;
                out.append(QByteArrayView(digits, end - digits));
            } else
                out += View(text_[i]);
            out += "\r\n";
        }
        if (uid_.size > 0)
            out.append(kUidKey).append('=').append(View(uid_)).append("\r\n");
    }

    Bytes& s_;
    Bytes& entries_;
    std::vector<Prop>& props_;
    std::vector<Span>& parts_;
    std::array<Span, kFieldCount> text_{};
    std::array<int, kFieldCount> number_{};
    Span formatted_, uid_, exactRecord_;
    bool url_ = false, org_ = false, title_ = false, nick_ = false, gender_ = false, bday_ = false;
    bool social_[3] = {};
    int chosen_[5] = {-1, -1, -1, -1, -1};
};

} // namespace

bool ReadPlainCard(const RawCard& card, PlainCard& out)
{
    thread_local Scratch scratch;
    scratch.bytes.clear(); // keeps its memory for the next card
    scratch.parts.clear();
    return PlainReader(scratch).Read(card, out);
}

} // namespace VCard
