/*
 * Turns file bytes into text and back, and builds the keys by which names are compared. Decode
 * tries the cheapest reading first: plain ASCII, then UTF-8 if IsValidUtf8 accepts the whole
 * input, and last Windows-1252, which takes any byte and so must stay the final choice. FoldCase
 * lowers ASCII directly and decodes only when it meets a character it has no shortcut for. The
 * functions keep no state between calls.
 */
#include "core/TextCodec.h"

#include "core/Words.h"

#include <QStringDecoder>

#include <cstring>

namespace TextCodec
{

bool IsValidUtf8(const char* data, qsizetype size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        // Eight bytes of ASCII at a time: most text is, and every card read is checked.
        quint64 word = 0;
        // A byte is ASCII when its high bit is clear, so one mask tests eight. The bound is
        // checked before the memcpy, which keeps the load inside the data.
        while (i + 8 <= size && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080u) == 0))
            i += 8;
        if (i >= size)
            break;
        // A short rest of ASCII (most values end so) in one look.
        if (size - i < 8 && (Words::LoadPadded(data + i, size - i) & 0x8080808080808080u) == 0)
            break;
        unsigned char c = s[i];
        // ASCII in front of a longer character in the same word: step over one byte, then try
        // whole words again.
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        // The lead byte gives the number of continuation bytes and the first bits of the code
        // point. 0xC0 and 0xC1 could only start overlong forms and bytes from 0xF5 on would pass
        // U+10FFFF, so they fall to the last branch, as does a continuation byte without a lead.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A character cut off at the end is invalid: E2 82 alone has i = 0, extra = 2 and size =
        // 2. The test also keeps the loop below from reading past the data.
        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro
            // sign.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString DecodeWindows1252(const char* data, qsizetype size)
{
    // 0x80..0x9F; the five unassigned bytes keep their C1 code points, so nothing is replaced.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        // Unsigned before comparing: where char is signed, 0x80 would be negative and miss the
        // table. Here it takes high[0], U+20AC.
        auto c = static_cast<unsigned char>(data[i]);
        d[i] = (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(c);
    }
    return out;
}

QString Decode(const char* data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(data, size);
    // A lone E9 before a space, an accented e in Windows-1252, fails this check because a space is
    // no continuation byte, and so reaches the fallback.
    if (IsValidUtf8(data, size))
        return FromUtf8(data, size);
    return DecodeWindows1252(data, size);
}

QString FromUtf8(const char* data, qsizetype size)
{
    // QString::fromUtf8 drops a leading U+FEFF; in a value or a name it is a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

QByteArray FoldCase(const char* data, qsizetype size)
{
    QByteArray out(data, size);
    for (qsizetype i = 0; i < size; ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        // The letters of U+00C0 to U+00FF (most names beyond ASCII here) fold without decoding:
        // the capitals but U+00D7 fold to the character 0x20 on; the rest stand as they are.
        if (c == 0xC3 && i + 1 < size) {
            const auto second = static_cast<unsigned char>(out[i + 1]);
            if (second >= 0x80 && second <= 0xBF) {
                // C3 89 becomes C3 A9, capital to small e with acute. The skipped 0x97 is U+00D7,
                // the multiplication sign.
                if (second <= 0x9E && second != 0x97)
                    out[i + 1] = static_cast<char>(second + 0x20);
                ++i;
                continue;
            }
        }
        // Starts over from the untouched input, so letters already lowered in `out` do not matter.
        // A 0xC3 without a continuation byte after it also ends here.
        if (c >= 0x80)
            return Decode(data, size).toCaseFolded().toUtf8();
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

QByteArray FoldCase(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded().toUtf8();
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return out;
}

namespace
{

bool IsLoneAt(const QString& text, qsizetype i)
{
    // A half is paired only with its direct neighbour: in high, high, low the first is lone and
    // the other two belong together.
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isSurrogate() && IsLoneAt(text, i))
            return true;
    return false;
}

QString WithoutLoneSurrogates(const QString& text)
{
    if (!HasLoneSurrogate(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text[i].isSurrogate() || !IsLoneAt(text, i))
            out += text[i];
    return out;
}

void AppendEncoded(QByteArray& into, QStringView text)
{
    const qsizetype start = into.size();
    // A surrogate pair takes four bytes for its two units, so three per unit covers it too. Sizing
    // once lets `out` be written without bounds checks; the truncate at the end drops the surplus.
    into.resize(start + 3 * text.size()); // the most a UTF-16 unit becomes
    char* out = into.data() + start;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // Takes the second half as well, so the loop does not meet it again. D83D DE00 is
            // U+1F600 and becomes F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            const char16_t u = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    into.truncate(out - into.constData());
}

QByteArray EncodeUtf16File(const QByteArray& utf8)
{
    const QString text = FromUtf8(utf8.constData(), utf8.size());
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    // Low byte first, to match the FF FE mark: 'A' is written as 41 00. Surrogate pairs pass
    // through as two units.
    for (const QChar c : text) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

} // namespace TextCodec
