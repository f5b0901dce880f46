// The text of a card as written: values escaped, lines folded at 75 octets.
#include "interchange/VCard.h"
#include "interchange/VCardWriting.h"

#include "core/TextCodec.h"
#include "core/Words.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace VCard
{

namespace
{

// What a text value escapes: "\\", ",", ";" and line breaks (a CR goes).
bool Special(char16_t c)
{
    // The same five characters are listed again in the search in WriteEscaped, so both lists must
    // change together. One added here but not to EscapeOf would be dropped from the text.
    return c == u'\\' || c == u',' || c == u';' || c == u'\n' || c == u'\r';
}

// The escape a special character becomes (empty for a CR).
QLatin1StringView EscapeOf(char16_t c)
{
    switch (c) {
    case u'\\':
        return QLatin1StringView("\\\\");
    case u',':
        return QLatin1StringView("\\,");
    case u';':
        return QLatin1StringView("\\;");
    case u'\n':
        return QLatin1StringView("\\n");
    default:
        // A CR LF pair comes out as a single \n escape, and a lone CR vanishes.
        return {};
    }
}

} // namespace

QString Escape(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return Special(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (Special(c.unicode()))
            out += EscapeOf(c.unicode());
        else
            out += c;
    }
    return out;
}

void AppendEscaped(QByteArray& into, QStringView text)
{
    // Start of the stretch not yet written. Plain stretches are encoded whole: "a,b" appends "a",
    // then the escaped comma, then "b" after the loop.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!Special(c))
            continue;
        TextCodec::AppendEncoded(into, text.sliced(run, i - run));
        run = i + 1;
        into += EscapeOf(c);
    }
    TextCodec::AppendEncoded(into, text.sliced(run));
}

// Needs room at `o` for twice the input, as one byte becomes at most two. Searching bytes is sound
// because UTF-8 never uses ASCII values inside a longer character. Returns the end of what was
// written.
char* WriteEscaped(char* o, QByteArrayView utf8)
{
    qsizetype run = 0;
    for (qsizetype i; (i = Words::FindAny<'\\', ',', ';', '\n', '\r'>(utf8, run)) >= 0;
         run = i + 1) {
        std::memcpy(o, utf8.data() + run, size_t(i - run));
        o += i - run;
        const QLatin1StringView escape = EscapeOf(char16_t(uchar(utf8[i])));
        std::memcpy(o, escape.data(), size_t(escape.size()));
        o += escape.size();
    }
    if (run < utf8.size()) {
        std::memcpy(o, utf8.data() + run, size_t(utf8.size() - run));
        o += utf8.size() - run;
    }
    return o;
}

void AppendEscaped(QByteArray& into, QByteArrayView utf8)
{
    const qsizetype at = into.size();
    // Grown to the worst case, then cut back to the end WriteEscaped returns. `utf8` must not
    // point into `into`, since resizing may move its buffer.
    into.resize(at + 2 * utf8.size());
    into.truncate(WriteEscaped(into.data() + at, utf8) - into.constData());
}

char* WriteFolded(char* o, QByteArrayView line)
{
    constexpr qsizetype kMax = 75;
    qsizetype pos = 0;
    qsizetype room = kMax;
    // Runs once even for an empty line, which gives a bare CR LF. 160 ASCII bytes come out as
    // pieces of 75, 74 and 11.
    do {
        qsizetype take = std::min(room, line.size() - pos);
        // Never inside a character: back up over UTF-8 continuation bytes.
        while (take > 0 && pos + take < line.size() &&
               (static_cast<unsigned char>(line[pos + take]) & 0xC0) == 0x80)
            --take;
        if (take == 0) // not UTF-8 there: cut where the room ends rather than never
            take = std::min(room, line.size() - pos);
        if (take > 0)
            std::memcpy(o, line.data() + pos, size_t(take));
        o += take;
        *o++ = '\r';
        *o++ = '\n';
        pos += take;
        if (pos < line.size())
            *o++ = ' ';
        // The leading space counts towards the 75 octets of a continuation line.
        room = kMax - 1;
    } while (pos < line.size());
    return o;
}

QByteArray Fold(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 36 + 2);
    FoldInto(out, line);
    return out;
}

void FoldInto(QByteArray& out, QByteArrayView line)
{
    const qsizetype at = out.size();
    // FoldedBound must cover every break and space WriteFolded adds, as that function checks no
    // limit itself.
    out.resize(at + FoldedBound(line.size()));
    out.truncate(WriteFolded(out.data() + at, line) - out.constData());
}

} // namespace VCard
