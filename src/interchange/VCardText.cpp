// The text of a card as written: values escaped, lines folded at 75 octets.
#include "interchange/VCard.h"
#include "interchange/VCardWriting.h"

#include "core/TextCodec.h"

#include <algorithm>

namespace VCard
{

namespace
{

// What a text value escapes: "\\", ",", ";" and line breaks (a CR goes).
bool Special(char16_t c)
{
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

void AppendEscaped(QByteArray& into, QByteArrayView utf8)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (!Special(char16_t(uchar(c))))
            continue;
        Writing::AppendBytes(into, utf8.sliced(run, i - run));
        run = i + 1;
        const QLatin1StringView escape = EscapeOf(char16_t(uchar(c)));
        Writing::AppendBytes(into, QByteArrayView(escape.data(), escape.size()));
    }
    Writing::AppendBytes(into, utf8.sliced(run));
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
    constexpr qsizetype kMax = 75;
    if (line.size() <= kMax) {
        out += line;
        out += "\r\n";
        return;
    }
    qsizetype pos = 0;
    qsizetype room = kMax;
    while (pos < line.size()) {
        qsizetype take = std::min(room, line.size() - pos);
        // Never inside a character: back up over UTF-8 continuation bytes.
        while (take > 0 && pos + take < line.size() &&
               (static_cast<unsigned char>(line[pos + take]) & 0xC0) == 0x80)
            --take;
        out += line.sliced(pos, take);
        out += "\r\n";
        pos += take;
        if (pos < line.size())
            out += ' ';
        room = kMax - 1;
    }
}

} // namespace VCard
