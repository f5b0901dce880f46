// The vCard file syntax: lines, folding, parameters, encodings and escapes.
#include "interchange/VCard.h"
#include "interchange/VCardPlain.h"
#include "interchange/VCardWriting.h"

#include "core/Error.h"
#include "core/Words.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace VCard
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QString Upper(const QString& s)
{
    return s.toUpper();
}

// "^n", "^^" and "^'" in a parameter value, quoted or not (RFC 6868).
QString CaretDecoded(const QString& v)
{
    if (!v.contains(QLatin1Char('^')))
        return v;
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('^') && i + 1 < v.size()) {
            const QChar n = v[i + 1];
            if (n == QLatin1Char('n') || n == QLatin1Char('N')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('^')) {
                out += QLatin1Char('^');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\'')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `clean` turns false on an "=" that starts no escape; it is kept as it stands.
QByteArray QuotedPrintableDecoded(const QByteArray& in, bool& clean)
{
    QByteArray out;
    out.reserve(in.size());
    clean = true;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=') {
            const int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
            const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
            clean = false;
        }
        out += in[i];
    }
    return out;
}

QString DecodeText(const QByteArray& bytes, const QString& charset)
{
    if (Plain::IsAscii(bytes))
        return QString::fromLatin1(bytes); // plain ASCII reads the same in every charset
    // A byte-order mark at the start of a value is a character of the value: the file's own
    // mark, if any, was skipped before the first line.
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData(),
                               QStringConverter::Flag::ConvertInitialBom);
        if (decoder.isValid()) {
            const QString text = decoder(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Old writers put the system's 8-bit text in without saying which.
    QStringDecoder cp1252("windows-1252", QStringConverter::Flag::ConvertInitialBom);
    return cp1252.isValid() ? cp1252(bytes) : QString::fromLatin1(bytes);
}

bool HoldsMedia(const QString& name)
{
    return name == QLatin1String("PHOTO") || name == QLatin1String("LOGO") ||
           name == QLatin1String("SOUND") || name == QLatin1String("KEY");
}

// Where the first `C` outside a quoted parameter value stands; -1 when none does (or a quote is
// not closed). Looked for a word at a time: every line is searched, and few hold a quote.
template <char C> qsizetype FirstOutsideQuotes(QByteArrayView line)
{
    for (qsizetype i = 0;;) {
        i = Words::FindAny<C, '"'>(line, i);
        if (i < 0 || line[i] == C)
            return i;
        const qsizetype close = line.indexOf('"', i + 1);
        if (close < 0)
            return -1;
        i = close + 1;
    }
}

// The part before the value: where the first ":" outside a quoted parameter value stands.
qsizetype ValueStart(QByteArrayView line)
{
    return FirstOutsideQuotes<':'>(line);
}

bool IsQuotedPrintable(QByteArrayView line)
{
    const qsizetype colon = ValueStart(line);
    return colon > 0 && line.first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// Base64 as 2.1 marks it (a bare "BASE64"), as 3.0 does ("ENCODING=b"), or as Apple and
// others do ("TYPE=base64", "ENCODING=BASE64").
bool IsBase64(QByteArrayView line)
{
    const qsizetype colon = ValueStart(line);
    if (colon <= 0)
        return false;
    const QByteArray head = line.first(colon).toByteArray().toUpper();
    return head.contains("ENCODING=B") || head.contains(";BASE64") || head.contains("=BASE64") ||
           head.contains(",BASE64");
}

// Whether the line, trimmed, is the word (without regard to case).
bool IsWord(QByteArrayView trimmed, const char* word)
{
    return trimmed.size() == qsizetype(qstrlen(word)) &&
           qstrnicmp(trimmed.data(), word, size_t(trimmed.size())) == 0;
}

// QByteArrayView::trimmed(), with no call for a line that needs none, as nearly every one.
QByteArrayView Trimmed(QByteArrayView line)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    return !line.isEmpty() && !blank(line.front()) && !blank(line.back()) ? line : line.trimmed();
}

// Physical lines joined into logical ones, one at a time: folded lines (a blank at the start),
// quoted-printable soft breaks ("=" at the end) and old-style base64 runs.
// The longest line of a card (a photo's base64 in one line); and of what comes before the first
// card, which a vCard file starts at once.
constexpr qsizetype kMaxLine = qsizetype(256) << 20;
constexpr qsizetype kMaxLineBeforeCards = qsizetype(64) << 10;

class LineReader
{
  public:
    // The whole file in memory.
    explicit LineReader(const QByteArray& bytes) : buffer_(bytes), ended_(true) { SkipBom(); }
    // A file read `chunk` bytes at a time: only the lines not yet taken are held.
    LineReader(QIODevice& in, qsizetype chunk) : in_(&in), chunk_(std::max<qsizetype>(chunk, 1))
    {
        while (!ended_ && buffer_.size() < 3)
            Refill();
        SkipBom();
    }

    // The next logical line added to the end of `into`, and the number of its first physical
    // line; false at the end of the input. Nothing is copied but into `into`.
    bool Next(QByteArray& into, int& number)
    {
        const qsizetype start = into.size();
        QByteArrayView physical;
        if (hasPending_) {
            hasPending_ = false;
            physical = pending_;
            number = pendingNumber_;
        } else if (!Physical(physical, number)) {
            return false;
        }
        Writing::AppendBytes(into, physical);
        int next = 0;
        while (Physical(physical, next)) {
            const QByteArrayView current(into.constData() + start, into.size() - start);
            if (!physical.isEmpty() && IsBlank(physical[0])) {
                Writing::AppendBytes(into, physical.sliced(1));
                continue;
            }
            if (current.endsWith('=') && IsQuotedPrintable(current)) {
                into.chop(1);
                into.append(physical);
                continue;
            }
            if (!physical.isEmpty() && ValueStart(physical) < 0 && IsBase64(current)) {
                into.append(physical.trimmed());
                continue;
            }
            // Stays valid until the next call: only a refill moves the bytes, and the next
            // call takes this line before it reads another.
            pending_ = physical;
            pendingNumber_ = next;
            hasPending_ = true;
            break;
        }
        return true;
    }

    // The physical lines read so far.
    int Lines() const { return number_; }

  private:
    void SkipBom()
    {
        if (buffer_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }
    // The lines taken go, the next chunk comes; at the end of the input, ended_.
    // Where the next `c` at or after `from` stands (the end of the buffer if none), found by
    // memchr and kept until it is passed: a file with no CR is not searched again for each line.
    qsizetype NextOf(char c, qsizetype& found, qsizetype from) const
    {
        if (from >= buffer_.size())
            return from; // past the last line, which had no end
        if (found < from) {
            const char* data = buffer_.constData();
            const void* hit = std::memchr(data + from, c, size_t(buffer_.size() - from));
            found = hit ? static_cast<const char*>(hit) - data : buffer_.size();
        }
        return found;
    }
    void Refill()
    {
        nextLf_ = nextCr_ = -1;
        if (pos_ > 0) {
            buffer_.remove(0, pos_);
            pos_ = 0;
        }
        const qsizetype had = buffer_.size();
        buffer_.resize(had + chunk_);
        const qint64 got = in_->read(buffer_.data() + had, chunk_);
        if (got < 0)
            throw RolvikError(
                QStringLiteral("The file could not be read: %1").arg(in_->errorString()));
        buffer_.resize(had + qsizetype(got));
        ended_ = got == 0;
    }
    // The next physical line, a view of the buffer valid until the next refill.
    bool Physical(QByteArrayView& line, int& number)
    {
        qsizetype end = pos_;
        for (;;) {
            end = std::min(NextOf('\n', nextLf_, end), NextOf('\r', nextCr_, end));
            // A line end is taken once the two bytes after it are here too (CR CR LF).
            if (end - pos_ > limit_)
                throw RolvikError(QStringLiteral("Line %1 is longer than %2: this is not a "
                                                 "vCard file.")
                                      .arg(number_ + 1)
                                      .arg(limit_ >= (1 << 20)
                                               ? QStringLiteral("%1 MB").arg(limit_ >> 20)
                                               : QStringLiteral("%1 KB").arg(limit_ >> 10)));
            if (ended_ || end + 2 < buffer_.size())
                break;
            end -= pos_;
            Refill();
            end += pos_;
        }
        if (pos_ >= buffer_.size())
            return false;
        const char* data = buffer_.constData();
        line = QByteArrayView(data + pos_, end - pos_);
        number = ++number_;
        if (limit_ < kMaxLine && IsWord(Trimmed(line), "BEGIN:VCARD"))
            limit_ = kMaxLine;
        // CR LF, LF and a lone CR each end a line; so does CR CR LF, what a text-mode copy
        // makes of CR LF, which an editor shows as one line end too.
        if (end < buffer_.size() && data[end] == '\r') {
            if (end + 1 < buffer_.size() && data[end + 1] == '\n')
                ++end;
            else if (end + 2 < buffer_.size() && data[end + 1] == '\r' && data[end + 2] == '\n')
                end += 2;
        }
        pos_ = end + 1;
        return true;
    }

    QByteArray buffer_; // the whole file, or what is left of the chunks read
    QIODevice* in_ = nullptr;
    qsizetype chunk_ = 0;
    qsizetype limit_ = kMaxLineBeforeCards; // the longest line taken; kMaxLine once a card began
    bool ended_ = false;
    qsizetype pos_ = 0;
    int number_ = 0;
    qsizetype nextLf_ = -1, nextCr_ = -1; // see NextOf
    QByteArrayView pending_;
    int pendingNumber_ = 0;
    bool hasPending_ = false;
};

struct RawLine {
    QByteArray text;
    int line = 0;
};

std::optional<Property> ParseProperty(const RawLine& raw)
{
    const qsizetype colon = ValueStart(raw.text);
    if (colon <= 0)
        return std::nullopt;
    const QString head = DecodeText(raw.text.left(colon), QString());
    QByteArray value = raw.text.mid(colon + 1);
    Property p;
    p.line = raw.line;
    // Split the head at ";" outside quotes.
    QStringList parts;
    if (!head.contains(QLatin1Char('"'))) {
        parts = head.split(QLatin1Char(';')); // no quotes: every ";" splits
    } else {
        QString current;
        bool quoted = false;
        for (const QChar c : head) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            if (c == QLatin1Char(';') && !quoted) {
                parts << current;
                current.clear();
            } else {
                current += c;
            }
        }
        parts << current;
    }
    QString name = parts.takeFirst().trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        p.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    p.name = Upper(name);
    if (p.name.isEmpty())
        return std::nullopt;
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // 2.1 names the type alone ("TEL;CELL"), and the encoding too ("N;QUOTED-PRINTABLE").
            const QString bare = part.trimmed();
            const QString upper = Upper(bare);
            const bool encoding = upper == QLatin1String("QUOTED-PRINTABLE") ||
                                  upper == QLatin1String("BASE64") ||
                                  upper == QLatin1String("8BIT") || upper == QLatin1String("7BIT");
            p.params.push_back({encoding ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"),
                                CaretDecoded(bare)});
            continue;
        }
        QString v = part.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        p.params.push_back({Upper(part.left(eq).trimmed()), CaretDecoded(v)});
    }
    QString encoding = Upper(p.Param(QStringLiteral("ENCODING")));
    // Media marked base64 by its type ("PHOTO;TYPE=base64") is base64 all the same.
    if (encoding.isEmpty() && HoldsMedia(p.name) && (p.HasType("base64") || p.HasType("b")))
        encoding = QStringLiteral("B");
    if (encoding == QLatin1String("QUOTED-PRINTABLE")) {
        bool clean = true;
        value = QuotedPrintableDecoded(value, clean);
        if (!clean)
            p.params.push_back({QStringLiteral("X-ROLVIK-BAD-DATA"), QStringLiteral("1")});
    } else if (encoding == QLatin1String("B") || encoding == QLatin1String("BASE64")) {
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray(value).replace(' ', "").replace('\t', ""),
                                           QByteArray::AbortOnBase64DecodingErrors);
        p.hasBinary = true;
        p.binary = decoded ? *decoded : QByteArray();
        if (!decoded)
            p.params.push_back({QStringLiteral("X-ROLVIK-BAD-DATA"), QStringLiteral("1")});
        return p;
    }
    // Only the properties that hold media take a data: address; any other value starting
    // with "data:" is text.
    if (HoldsMedia(p.name) && value.left(5).toLower() == "data:") {
        // Writers that treat the address as text escape its ";" and "," ("data:image/png\;
        // base64\,iVBOR"): undone first, as the address itself never holds a backslash.
        if (value.contains('\\')) {
            Property text;
            text.value = QString::fromLatin1(value);
            value = text.Text().toLatin1();
        }
        const qsizetype comma = value.indexOf(',');
        if (comma > 0) {
            const QByteArray meta = value.mid(5, comma - 5);
            const QByteArray data = value.mid(comma + 1);
            p.hasBinary = true;
            if (meta.toLower().endsWith(";base64")) {
                QByteArray compact = data;
                compact.removeIf(
                    [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
                const auto decoded = QByteArray::fromBase64Encoding(
                    compact, QByteArray::AbortOnBase64DecodingErrors);
                p.binary = decoded ? *decoded : QByteArray();
                if (!decoded)
                    p.params.push_back({QStringLiteral("X-ROLVIK-BAD-DATA"), QStringLiteral("1")});
            } else {
                p.binary = QByteArray::fromPercentEncoding(data);
            }
            const QByteArray type = meta.split(';').value(0).toLower();
            if (type.startsWith("image/"))
                p.params.push_back(
                    {QStringLiteral("X-MEDIATYPE"), QString::fromLatin1(type.mid(6))});
            return p;
        }
    }
    p.value = DecodeText(value, p.Param(QStringLiteral("CHARSET")));
    // Kept as it stands only when nothing had to be decoded to read it.
    if (p.Param(QStringLiteral("ENCODING")).isEmpty() &&
        p.Param(QStringLiteral("CHARSET")).isEmpty())
        p.content = raw.text;
    return p;
}

} // namespace

std::optional<Property> ParseLine(const QString& line)
{
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        return std::nullopt;
    return ParseProperty(RawLine{line.toUtf8(), 0});
}

namespace
{

// Whether ParseProperty takes the line: a ":" after a name. A name in ASCII is told at once
// (whatever the parameters after it hold), the rare other by parsing the line.
bool IsPropertyLine(QByteArrayView line, int number)
{
    const qsizetype colon = ValueStart(line);
    if (colon <= 0)
        return false;
    const QByteArrayView head = line.first(colon);
    // The name: up to the first ";" outside quotes, trimmed, after its group's ".".
    const qsizetype semicolon = FirstOutsideQuotes<';'>(head);
    const QByteArrayView part = head.first(semicolon < 0 ? head.size() : semicolon);
    if (!Plain::IsAscii(part))
        return ParseProperty(RawLine{head.toByteArray() + ':', number}).has_value();
    const QByteArrayView name = Trimmed(part);
    return !name.isEmpty() && name.back() != '.';
}

void ReadCards(LineReader& reader, const std::function<void(const RawCard&)>& take)
{
    RawCard card;
    card.text.reserve(4096);
    int depth = 0;
    bool seenCard = false;
    int number = 0;
    for (;;) {
        const qsizetype from = card.text.size();
        if (!reader.Next(card.text, number))
            break;
        const QByteArrayView line = QByteArrayView(card.text).sliced(from);
        const auto drop = [&card, from] { card.text.truncate(from); };
        const QByteArrayView trimmed = Trimmed(line);
        if (trimmed.isEmpty()) {
            drop();
            continue;
        }
        if (IsWord(trimmed, "BEGIN:VCARD")) {
            if (depth == 0) {
                card.text.resize(0); // keeps its memory for the next card, unlike clear()
                card.lines.clear();
                card.line = number;
                seenCard = true;
            } else {
                drop();
            }
            ++depth;
            continue;
        }
        if (IsWord(trimmed, "END:VCARD")) {
            drop();
            if (depth == 0)
                throw RolvikError(QStringLiteral("Line %1 ends a card that never began: "
                                                 "this is not a vCard file.")
                                      .arg(number));
            if (--depth == 0)
                take(card);
            continue;
        }
        if (depth == 0) {
            if (!seenCard)
                throw RolvikError(QStringLiteral(
                    "This is not a vCard file: it does not start with \"BEGIN:VCARD\"."));
            throw RolvikError(
                QStringLiteral("Line %1 stands outside any card: this is not a vCard file.")
                    .arg(number));
        }
        if (depth > 1) {
            drop(); // a card inside a card (2.1's AGENT) is not a contact of its own
            continue;
        }
        if (!IsPropertyLine(line, number))
            throw RolvikError(QStringLiteral("Line %1 of the card that starts on line %2 is not "
                                             "a vCard property.")
                                  .arg(number)
                                  .arg(card.line));
        card.lines.push_back({from, line.size(), number});
    }
    if (depth > 0)
        throw RolvikError(QStringLiteral("The file ends inside the card that starts on line %1: "
                                         "it was cut short.")
                              .arg(card.line));
    if (!seenCard)
        throw RolvikError(
            QStringLiteral("This is not a vCard file: it does not start with \"BEGIN:VCARD\"."));
}

} // namespace

Card ParseCard(const RawCard& raw)
{
    Card card{{}, raw.line};
    card.properties.reserve(qsizetype(raw.lines.size()));
    for (const RawCard::Line& l : raw.lines)
        if (auto property = ParseProperty(RawLine{raw.Text(l).toByteArray(), l.number}))
            card.properties.push_back(std::move(*property));
    return card;
}

int ForEachRawCard(const QByteArray& bytes, const std::function<void(const RawCard&)>& take)
{
    LineReader reader(bytes);
    ReadCards(reader, take);
    return reader.Lines();
}

void ForEachRawCard(QIODevice& in, const std::function<void(const RawCard&)>& take, qsizetype chunk)
{
    LineReader reader(in, chunk);
    ReadCards(reader, take);
}

void ForEachCard(const QByteArray& bytes, const std::function<void(Card&&)>& take)
{
    ForEachRawCard(bytes, [&take](const RawCard& raw) { take(ParseCard(raw)); });
}

void ForEachCard(QIODevice& in, const std::function<void(Card&&)>& take, qsizetype chunk)
{
    ForEachRawCard(
        in, [&take](const RawCard& raw) { take(ParseCard(raw)); }, chunk);
}

QList<Card> Parse(const QByteArray& bytes)
{
    QList<Card> cards;
    ForEachCard(bytes, [&cards](Card&& card) { cards.push_back(std::move(card)); });
    return cards;
}

} // namespace VCard
