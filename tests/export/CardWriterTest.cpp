// The card writer's short way for plain records gives the very bytes of the long way, which
// builds the lines as properties and reads them back to decide Rolvik's exact values.
#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include "interchange/VCard.h"

#include <gtest/gtest.h>

namespace
{

TEST(CardWriter, TheShortWayWritesWhatTheLongWayWrites)
{
    RandomPicks random(20270103);
    // Values a reader keeps as they stand, and values it changes (blanks at an end, line breaks,
    // characters a card escapes or a parameter quotes), for every kind of field.
    const QString texts[] = {"",
                             "Ann",
                             "Ann Lee",
                             "Øystein Ærø",
                             "a,b;c\\d",
                             " lead",
                             "trail ",
                             "two\nlines",
                             "tab\there",
                             "x^y\"z",
                             "tel:+4722",
                             "TEL:%2B47",
                             "ann@ex.org",
                             "ann,  ,bo",
                             " a , b ,",
                             "@handle",
                             "https://www.facebook.com/ann",
                             "日本語",
                             "🙂 smile"};
    const QString years[] = {"", "1990", "1604", "2000", "0000", "abc", " 1990", "19900"};
    // Texts a reader keeps, and a lone half of a character beyond 16 bits, which it does not.
    const QString plainTexts[] = {
        "Ann",        "Ann Lee",    "Øystein Ærø", "a,b;c",
        "ann@ex.org", "ann,  ,bo",  "@handle",     "https://www.facebook.com/ann",
        "日本語",     "🙂 smile", "x^y",         QString(QChar(0xD83D)) + "x"};
    int plain = 0, cards = 0;
    for (int i = 0; i < 4000; ++i) {
        ContactRecord r;
        const bool mostlyPlain = random.Between(0, 1) == 0;
        for (const FieldEntry& f : RecordFields()) {
            if (random.Between(0, 2) == 0)
                continue; // left as a fresh record has it
            if (f.field == Field::Year)
                r.SetText(f.field, random.Pick(years));
            else if (f.isNumber())
                r.SetNumber(f.field, random.Between(-2, 33));
            else if (mostlyPlain && random.Between(0, 40) != 0)
                r.SetText(f.field, random.Pick(plainTexts));
            else
                r.SetText(f.field, random.Pick(texts));
        }
        if (random.Between(0, 3) == 0)
            r.SetNumber(Field::Month, random.Between(0, 11)); // a real month more often
        if (random.Between(0, 5) != 0)
            r.SetText(Field::Name, random.Pick(plainTexts)); // mostly with a name
        const VCard::Entry entry{QStringLiteral("Record %1").arg(i), r,
                                 random.Between(0, 9) == 0 ? MakeJpeg(4, 4) : QByteArray(),
                                 random.Between(0, 1) ? QStringLiteral("urn:uuid:%1").arg(i)
                                                      : QString()};
        for (const VCard::Version v : {VCard::Version::V4, VCard::Version::V3}) {
            ++cards;
            ASSERT_EQ(VCard::Write(entry, v), VCard::WriteThrough(entry, v))
                << "record " << i << " version " << int(v);
        }
        plain += VCard::PlainRecord(r);
    }
    // The short way is taken often enough to be tried, and not for everything.
    EXPECT_GT(plain, 400);
    EXPECT_LT(plain, 3600);
    EXPECT_EQ(cards, 8000);
}

} // namespace
