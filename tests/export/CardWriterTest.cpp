// The card writer's short way for plain records gives the very bytes of the long way, which
// builds the lines as properties and reads them back to decide Rolvik's exact values.
#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include "book/DataPaths.h"
#include "core/IniFile.h"
#include "interchange/Interchange.h"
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

// An export writes a plain record straight from the group file's bytes, and gives the cards
// that reading each record and writing it give: texts outside UTF-8, numbers in other forms,
// keys that stand twice and kept card lines included.
TEST(CardWriter, AnExportFromTheFileBytesWritesWhatTheRecordsWrite)
{
    RandomPicks random(20270105);
    const QByteArray lines[] = {"Name=Ann Lee",
                                "Name= Ann ",
                                "Name=\xEF\xBB\xBFMark",
                                "Name=Caf\xE9",
                                "Gen=1",
                                "Gen=0x1",
                                "Gen=+1",
                                "Gen=",
                                "Month=1",
                                "Month=-3",
                                "Date=29",
                                "Date=123456789012",
                                "Year=1992",
                                "Year=\xEF\xBC\x91",
                                "Year= 1991",
                                "Tag=a, b,,c",
                                "Tag= x ",
                                "Mail=a@example.org",
                                "Mail=a@example.org",
                                "FB=ann.lee",
                                "TWT=@ann",
                                "Instagram=http://instagram.com/x",
                                "Height=170",
                                "Height=abc",
                                "BG=2",
                                "Company=Acme; Sales",
                                "Address=Storgata 1, Oslo",
                                "Address=a\\b",
                                "PN=tel:+47",
                                "HPN=+47 900",
                                "Hobby=sail",
                                "Card1=NOTE:kept",
                                "UID=urn:uuid:1",
                                "Other=x"};
    const QByteArray file =
        random.GroupFile(400, 8, [&] { return QByteArray(random.Pick(lines)); });
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), file);
    const IniSnapshot snapshot = IniFile(paths.GroupFile(QStringLiteral("G"))).Snapshot();
    for (const VCard::Version v : {VCard::Version::V4, VCard::Version::V3}) {
        QByteArray expected;
        int plain = 0;
        for (int i = 0; i < snapshot.SectionCount(); ++i) {
            if (!snapshot.IsListed(i))
                continue;
            const QString section = snapshot.SectionName(i);
            const ContactRecord r = ReadRecord(snapshot, i);
            plain += VCard::PlainRecord(r);
            expected += VCard::Write(
                {section, r, {}, VCard::CardUid(QStringLiteral("G"), section, r.KeptValue("UID"))},
                v);
        }
        EXPECT_EQ(Interchange::VCardOfGroups(paths, {QStringLiteral("G")}, v), expected);
        EXPECT_GT(plain, 20); // the short way is tried
    }
}

} // namespace
