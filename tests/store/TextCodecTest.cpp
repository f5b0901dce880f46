#include "core/TextCodec.h"

#include "core/AsciiSearch.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(TextCodec, ValidUtf8ReadsAsUtf8AndAnythingElseAsWindows1252)
{
    // Refused input gives one character per byte: E2 82, a three-byte sequence without its last
    // byte, becomes the two characters â and ‚.
    const struct {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("plain")},
        {"Zo\xC3\xAB", QString::fromUtf8("Zoë")},
        {"Zo\xEB", QString::fromUtf8("Zoë")},            // Windows-1252
        {"\x80\x9F", QString::fromUtf8("€Ÿ")},           // Windows-1252 high range
        {"\xC0\xAF", QString::fromUtf8("À¯")},           // overlong UTF-8 is not UTF-8
        {"\xED\xA0\x80", QString::fromUtf8("í\u00A0€")}, // a surrogate is not UTF-8
        {"\xF0\x9F\x98\x80", QString::fromUtf8("😀")},
        {"\xE2\x82", QString::fromUtf8("â‚")}, // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCodec::Decode(c.bytes), c.expected) << c.bytes.toHex().toStdString();
}

TEST(TextCodec, AByteBeyondAsciiIsSeenAtEveryPlaceOfTextsOfEveryLength)
{
    // The check reads words and a padded rest: a byte missed at the end of a short text would
    // pass a Windows-1252 value off as UTF-8. Each text is its own allocation, so a read past
    // it shows under the address sanitizer.
    for (int n = 1; n <= 20; ++n)
        for (int at = 0; at < n; ++at) {
            QByteArray bytes(n, 'a');
            bytes[at] = '\xE9'; // Windows-1252 é: a lead byte without what must follow
            std::vector<char> own(bytes.begin(), bytes.end());
            EXPECT_FALSE(TextCodec::IsValidUtf8(own.data(), n)) << n << " " << at;
            bytes[at] = 'b';
            own.assign(bytes.begin(), bytes.end());
            EXPECT_TRUE(TextCodec::IsValidUtf8(own.data(), n)) << n << " " << at;
        }
}

TEST(TextCodec, EveryWindows1252ByteMapsToADistinctCharacter)
{
    QSet<QChar> seen;
    // The counter is an int because a char could never reach 0x100, and the loop would not end.
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        const QString s = TextCodec::DecodeWindows1252(&byte, 1);
        ASSERT_EQ(s.size(), 1);
        EXPECT_NE(s[0], QChar::ReplacementCharacter);
        seen.insert(s[0]);
    }
    // 0x80 to 0xFF are 128 values, so a smaller set would mean that two bytes share a character.
    EXPECT_EQ(seen.size(), 128);
}

TEST(TextCodec, FoldCaseMatchesAcrossEncodings)
{
    EXPECT_EQ(TextCodec::FoldCase(QByteArrayLiteral("ANN").constData(), 3), QByteArray("ann"));
    // DC is Ü in Windows-1252; followed by L it cannot be UTF-8.
    const QByteArray legacy = "M\xDCLLER";
    EXPECT_EQ(TextCodec::FoldCase(legacy.constData(), legacy.size()),
              TextCodec::FoldCase(QString::fromUtf8("müller")));
}

// Folding the bytes of a name is folding the text they decode to, whatever the way taken: every
// character up to U+07FF alone and among others, and bytes that only look like UTF-8.
TEST(TextCodec, FoldingTheBytesIsFoldingTheirText)
{
    std::vector<QByteArray> names = {"\xC3",
                                     "A\xC3",
                                     "\xC3\xC3",
                                     "\xC3\x80\xFF",
                                     "\xC3\xC0",
                                     "\xC3\x9F\xC3\x97",
                                     "\xC3\x80\xC2\xB5",
                                     "\xC3\x98RJAN \xC3\x85SE",
                                     "\xC3\x89\xE2\x84\xAA"};
    for (char32_t c = 1; c < 0x800; ++c) {
        const QByteArray one = QString::fromUcs4(&c, 1).toUtf8();
        names.push_back(one);
        names.push_back("Ab" + one + "\xC3\x84" + one + "Z");
    }
    for (const QByteArray& name : names)
        EXPECT_EQ(TextCodec::FoldCase(name.constData(), name.size()),
                  TextCodec::Decode(name).toCaseFolded().toUtf8())
            << name.toHex().toStdString();
}

// The searches that find a text by its ASCII bytes alone know which letters another character
// can stand for; that list is Qt's folding of every character.
TEST(TextCodec, TheLettersWithTwinsAreThoseQtFoldsTo)
{
    QByteArray letters;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
        if (const char32_t folded = QChar::toCaseFolded(c);
            folded < 0x80 && !letters.contains(char(folded)))
            letters += char(folded);
    std::sort(letters.begin(), letters.end());
    QByteArray known = AsciiSearch::LettersWithTwins().toByteArray();
    std::sort(known.begin(), known.end());
    EXPECT_EQ(known, letters);
}

TEST(TextCodec, ALeadingZeroWidthNoBreakSpaceIsKeptAsACharacter)
{
    // U+FEFF at the start of a value or a name is text, not a byte-order mark to drop.
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "Ann";
    EXPECT_EQ(TextCodec::Decode(bytes), QString(QChar(0xFEFF)) + QStringLiteral("Ann"));
    EXPECT_EQ(TextCodec::FoldCase(bytes.constData(), bytes.size()),
              TextCodec::FoldCase(QString(QChar(0xFEFF)) + QStringLiteral("ann")));
}

} // namespace
