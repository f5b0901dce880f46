// The text of a card as written: values escaped, lines folded at 75 octets.
#include "interchange/VCard.h"

#include <algorithm>

namespace VCard
{

QString Escape(const QString& text)
{
    const auto special = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';') ||
               c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case ',':
            out += QStringLiteral("\\,");
            break;
        case ';':
            out += QStringLiteral("\\;");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            break;
        default:
            out += c;
        }
    }
    return out;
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
