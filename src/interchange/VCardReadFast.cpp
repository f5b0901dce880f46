// The card reader's short way: a card this program could have written goes from its bytes to
// the lines of its group file's section, with no string per property. Every rule here is the
// long way's (VCard.cpp, VCardProperty.cpp, VCardRecord.cpp) on bytes; whatever it does not
// take on (encodings, groups, photos, quoted-printable, a property placed only in part...) it
// leaves to the long way. The fuzz harness holds the two ways to the same bytes.
#include "interchange/VCard.h"
#include "interchange/VCardMapping.h"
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

namespace
{

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
}

bool Equals(QByteArrayView a, const char* b)
{
    return a.size() == qsizetype(qstrlen(b)) && qstrnicmp(a.data(), b, size_t(a.size())) == 0;
}

// Bytes added at the end with no call per addition (QByteArray::append() costs more than the
// few bytes of most values it adds). Room made by reserve() stays where it is.
class Bytes
{
  public:
    qsizetype size() const { return size_; }
    const char* constData() const { return data_.data(); }
    QByteArrayView View(qsizetype from, qsizetype n) const { return {data_.data() + from, n}; }
    void clear() { size_ = 0; }
    void reserve(qsizetype n)
    {
        if (n > qsizetype(data_.size()))
            data_.resize(size_t(std::max<qsizetype>(n, 2 * qsizetype(data_.size()))));
    }
    Bytes& append(QByteArrayView bytes)
    {
        if (!bytes.isEmpty()) {
            reserve(size_ + bytes.size());
            std::memcpy(data_.data() + size_, bytes.data(), size_t(bytes.size()));
            size_ += bytes.size();
        }
        return *this;
    }
    Bytes& append(char c)
    {
        reserve(size_ + 1);
        data_[size_t(size_++)] = c;
        return *this;
    }
    Bytes& operator+=(QByteArrayView bytes) { return append(bytes); }
    Bytes& operator+=(char c) { return append(c); }

  private:
    std::vector<char> data_ = std::vector<char>(4096);
    qsizetype size_ = 0;
};

// Property::Text(): the escapes undone. Runs without one go in whole: a byte at a time costs
// most of a card's reading.
void AppendText(Bytes& out, QByteArrayView value)
{
    qsizetype from = 0;
    for (qsizetype i = value.indexOf('\\'); i >= 0 && i + 1 < value.size();
         i = value.indexOf('\\', from)) {
        out.append(value.sliced(from, i - from));
        const char n = value[i + 1];
        if (n == 'n' || n == 'N')
            out += '\n';
        else if (n == ',' || n == ';' || n == '\\' || n == ':')
            out += n;
        else
            out.append(value.sliced(i, 2));
        from = i + 2;
    }
    out.append(value.sliced(from));
}

// `text` with one byte left out wherever it stands.
void AppendWithout(Bytes& out, QByteArrayView text, char left)
{
    for (qsizetype at = text.indexOf(left); at >= 0; at = text.indexOf(left)) {
        out.append(text.first(at));
        text = text.sliced(at + 1);
    }
    out.append(text);
}

// The record's text of a card's text (ForRecord): each line trimmed, the empty ones left out,
// the rest joined with `lineBreak`; no NUL.
void AppendForRecord(Bytes& out, QByteArrayView text, QByteArrayView lineBreak)
{
    bool first = true;
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype end = from;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArrayView line = Writing::TrimmedUtf8(text.sliced(from, end - from));
        if (!line.isEmpty()) {
            if (!first)
                out += lineBreak;
            first = false;
            AppendWithout(out, line, '\0');
        }
        from = end + 1;
    }
}

// A stored value as Rolvik wrote it (Exact): no NUL, no CR, a line break as a blank.
void AppendExact(Bytes& out, QByteArrayView text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r' && c != '\0')
            continue;
        out.append(text.sliced(from, i - from));
        if (c == '\n')
            out += ' ';
        from = i + 1;
    }
    out.append(text.sliced(from));
}

// Property::Components(): the value split at `separator`, an escaped one not counted.
template <typename Take> void ForEachComponent(QByteArrayView value, char separator, Take take)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            continue;
        }
        if (value[i] == separator) {
            take(value.sliced(from, i - from));
            from = i + 1;
        }
    }
    take(value.sliced(from));
}

// A number as QString::toInt() reads it, for the plain form only ("-12", "152"); none for every
// other, which the long way reads.
std::optional<int> PlainNumber(QByteArrayView s)
{
    const bool negative = s.startsWith('-');
    const QByteArrayView digits = s.sliced(negative ? 1 : 0);
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

enum class Placed { No, Partly, Whole };

struct HeadParam {
    QByteArrayView name;  // as written (compared without case)
    QByteArrayView value; // trimmed and unquoted
};

// A property's head parsed as ParseProperty parses it, where that is plain: names and types in
// ASCII, no group, no bare parameter ("TEL;CELL"), no encoding, charset or caret escape.
struct Prop {
    std::array<char, 40> name{}; // upper case
    qsizetype nameSize = 0;
    Kind kind = Kind::Other;
    QVarLengthArray<HeadParam, 4> params;
    QVarLengthArray<QLatin1StringView, 4> types; // Property::Types(), not yet lower case
    QByteArrayView value;                        // still escaped
    Placed placed = Placed::No;

    QByteArrayView Name() const { return QByteArrayView(name.data(), nameSize); }
    bool Is(const char* n) const { return Name() == QByteArrayView(n); }
    QByteArrayView Param(const char* n) const
    {
        for (const auto& p : params)
            if (Equals(p.name, n))
                return p.value;
        return {};
    }
    bool HasType(const char* type) const
    {
        return std::any_of(types.cbegin(), types.cend(), [type](QLatin1StringView t) {
            return t.compare(QLatin1StringView(type), Qt::CaseInsensitive) == 0;
        });
    }

    bool Parse(QByteArrayView line)
    {
        bool quoted = false;
        qsizetype colon = 0;
        while (colon < line.size() && (line[colon] != ':' || quoted))
            quoted = quoted != (line[colon++] == '"');
        const QByteArrayView head = line.first(colon);
        if (colon == 0 || colon == line.size() || head.contains('^'))
            return false;
        value = line.sliced(colon + 1);
        params.clear();
        types.clear();
        // The parts at ";" outside quotes.
        qsizetype from = 0;
        quoted = false;
        for (qsizetype i = 0; i <= head.size(); ++i) {
            if (i < head.size() && (head[i] != ';' || quoted)) {
                quoted = quoted != (head[i] == '"');
                continue;
            }
            if (!Part(head.sliced(from, i - from), from == 0))
                return false;
            from = i + 1;
        }
        kind = KindOf(Name());
        return true;
    }

  private:
    bool Part(QByteArrayView part, bool first)
    {
        if (first) {
            const QByteArrayView n = part.trimmed();
            if (n.isEmpty() || n.contains('.') || n.size() > qsizetype(name.size()) || !IsAscii(n))
                return false;
            nameSize = n.size();
            for (qsizetype k = 0; k < n.size(); ++k)
                name[size_t(k)] = char(n[k] >= 'a' && n[k] <= 'z' ? n[k] - 32 : n[k]);
            return true;
        }
        // Names in ASCII only: one outside it may be another in upper case ("ENCODıNG").
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || !IsAscii(part.first(eq)))
            return false;
        QByteArrayView v = Writing::TrimmedUtf8(part.sliced(eq + 1));
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.sliced(1, v.size() - 2);
        const HeadParam param{part.first(eq).trimmed(), v};
        for (const char* changesTheValue :
             {"ENCODING", "CHARSET", "VALUE", "X-APPLE-OMIT-YEAR", "X-ROLVIK-BAD-DATA"})
            if (Equals(param.name, changesTheValue))
                return false;
        params.push_back(param);
        if (Equals(param.name, "TYPE") && !IsAscii(v))
            return false; // a type outside ASCII may be another in lower case
        if (Equals(param.name, "TYPE"))
            for (qsizetype k = 0, at = 0; k <= v.size(); ++k)
                if (k == v.size() || v[k] == ',') {
                    if (k > at) {
                        const QByteArrayView t = v.sliced(at, k - at).trimmed();
                        types.push_back(QLatin1StringView(t.data(), t.size()));
                    }
                    at = k + 1;
                }
        return true;
    }
};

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
