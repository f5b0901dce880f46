// The vCard file syntax: lines, folding, parameters, encodings and escapes.
#include "interchange/VCard.h"

#include "core/Error.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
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
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; }))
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

struct RawLine {
    QByteArray text;
    int line = 0;
};

// The part before the value: where the first ":" outside a quoted parameter value stands.
qsizetype ValueStart(const QByteArray& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return i;
    }
    return -1;
}

bool IsQuotedPrintable(const QByteArray& line)
{
    const qsizetype colon = ValueStart(line);
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// Base64 as 2.1 marks it (a bare "BASE64"), as 3.0 does ("ENCODING=b"), or as Apple and
// others do ("TYPE=base64", "ENCODING=BASE64").
bool IsBase64(const QByteArray& line)
{
    const qsizetype colon = ValueStart(line);
    if (colon <= 0)
        return false;
    const QByteArray head = line.left(colon).toUpper();
    return head.contains("ENCODING=B") || head.contains(";BASE64") || head.contains("=BASE64") ||
           head.contains(",BASE64");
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

    bool Next(RawLine& out)
    {
        RawLine current;
        if (pending_) {
            current = std::move(*pending_);
            pending_.reset();
        } else if (!Physical(current)) {
            return false;
        }
        RawLine next;
        while (Physical(next)) {
            const QByteArray& physical = next.text;
            if (!physical.isEmpty() && IsBlank(physical[0])) {
                current.text += QByteArrayView(physical).sliced(1);
                continue;
            }
            if (current.text.endsWith('=') && IsQuotedPrintable(current.text)) {
                current.text.chop(1);
                current.text += physical;
                continue;
            }
            if (!physical.isEmpty() && ValueStart(physical) < 0 && IsBase64(current.text)) {
                current.text += physical.trimmed();
                continue;
            }
            pending_ = std::move(next);
            break;
        }
        out = std::move(current);
        return true;
    }

  private:
    void SkipBom()
    {
        if (buffer_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }
    // The lines taken go, the next chunk comes; at the end of the input, ended_.
    void Refill()
    {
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
    bool Physical(RawLine& line)
    {
        qsizetype end = pos_;
        for (;;) {
            const char* data = buffer_.constData();
            while (end < buffer_.size() && data[end] != '\n' && data[end] != '\r')
                ++end;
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
        line.text = buffer_.mid(pos_, end - pos_);
        line.line = ++number_;
        if (limit_ < kMaxLine && line.text.trimmed().toUpper() == "BEGIN:VCARD")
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
    std::optional<RawLine> pending_;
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

void ReadCards(LineReader& reader, const std::function<void(Card&&)>& take)
{
    RawLine raw;
    Card card;
    int depth = 0;
    bool seenCard = false;
    while (reader.Next(raw)) {
        const QByteArray trimmed = raw.text.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.size() <= 11) {
            const QByteArray upper = trimmed.toUpper();
            if (upper == "BEGIN:VCARD") {
                if (depth == 0) {
                    card = Card{{}, raw.line};
                    card.properties.reserve(24); // about what a phone's card holds
                    seenCard = true;
                }
                ++depth;
                continue;
            }
            if (upper == "END:VCARD") {
                if (depth == 0)
                    throw RolvikError(QStringLiteral("Line %1 ends a card that never began: "
                                                     "this is not a vCard file.")
                                          .arg(raw.line));
                if (--depth == 0)
                    take(std::move(card));
                continue;
            }
        }
        if (depth == 0) {
            if (!seenCard)
                throw RolvikError(QStringLiteral(
                    "This is not a vCard file: it does not start with \"BEGIN:VCARD\"."));
            throw RolvikError(
                QStringLiteral("Line %1 stands outside any card: this is not a vCard file.")
                    .arg(raw.line));
        }
        if (depth > 1)
            continue; // a card inside a card (2.1's AGENT) is not a contact of its own
        auto property = ParseProperty(raw);
        if (!property)
            throw RolvikError(QStringLiteral("Line %1 of the card that starts on line %2 is not "
                                             "a vCard property.")
                                  .arg(raw.line)
                                  .arg(card.line));
        card.properties.push_back(std::move(*property));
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

void ForEachCard(const QByteArray& bytes, const std::function<void(Card&&)>& take)
{
    LineReader reader(bytes);
    ReadCards(reader, take);
}

void ForEachCard(QIODevice& in, const std::function<void(Card&&)>& take, qsizetype chunk)
{
    LineReader reader(in, chunk);
    ReadCards(reader, take);
}

QList<Card> Parse(const QByteArray& bytes)
{
    QList<Card> cards;
    ForEachCard(bytes, [&cards](Card&& card) { cards.push_back(std::move(card)); });
    return cards;
}

} // namespace VCard
