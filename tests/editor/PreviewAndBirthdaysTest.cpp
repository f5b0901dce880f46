/*
 * Checks two kinds of output made from a record: the text of the preview card and the day numbers
 * written to a birthday file. The card is compared line by line, first for a blank editor and then
 * with a few fields filled. Birthdays are tested first as single date conversions and then as an
 * export into a file that already has an entry. The current year is passed in as 2026, so the
 * results do not depend on the day the tests run.
 */
#include "interchange/Birthdays.h"
#include "rules/PreviewCard.h"

#include "support/Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

TEST(PreviewCard, TwentyFiveLinesWithTheirLabelsAndTypedAmpersandsDoubled)
{
    PreviewInputs blank; // a cleared editor
    blank.gender = blank.blood = blank.month = QStringLiteral("[Unknown]");
    blank.day = QStringLiteral("0");
    const QString card = PreviewCard(blank);
    const QStringList lines = card.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 25);
    // Lines are separated by a carriage return alone, which is why the card is split at \r.
    EXPECT_FALSE(card.contains(QLatin1Char('\n')));
    const QStringList expected = {
        "Gender \t\t\t: [Unknown]",
        "Name \t\t\t: ",
        "Nick Name \t\t: ",
        "&Birth Place && Birth Date\t: , 0 [Unknown] ",
        "Zodiac \t\t\t: ",
        "Blood Group \t\t: [Unknown]",
        "Height \t\t\t: 0 cm",
        "Weight \t\t\t: 0 kg",
        "Company \t\t: ",
        "Occupation \t\t: ",
        "Phone  \t\t\t: ",
        "Mobile Phone \t\t: ",
        "Fax \t\t\t: ",
        "BB PIN \t\t\t: ",
        "Address \t\t\t: ",
        "E-Mail \t\t\t: ",
        "Website \t\t\t: ",
        "Facebook \t\t: ",
        "Twitter \t\t\t: ",
        "Instagram \t\t: ",
        "Hobby \t\t\t: ",
        "Ambition \t\t: ",
        "Favorite Food \t\t: ",
        "Favorite Drink \t\t: ",
        "Tag \t\t\t: ",
    };
    EXPECT_EQ(lines, expected);

    // Starts from the blank inputs, so the changed lines differ only through the fields set here.
    // The typed & is doubled because a label would otherwise take it as a shortcut mark.
    PreviewInputs filled = blank;
    filled.record.SetText(Field::Company, QStringLiteral("Smith & Sons"));
    filled.record.SetText(Field::BP, QStringLiteral("Bergen"));
    filled.record.SetText(Field::Year, QStringLiteral("1990"));
    filled.record.SetNumber(Field::Height, 170);
    const QStringList more = PreviewCard(filled).split(QLatin1Char('\r'));
    ASSERT_EQ(more.size(), 25);
    EXPECT_EQ(more[8], QStringLiteral("Company \t\t: Smith && Sons"));
    EXPECT_EQ(more[3], QStringLiteral("&Birth Place && Birth Date\t: Bergen, 0 [Unknown] 1990"));
    EXPECT_EQ(more[6], QStringLiteral("Height \t\t\t: 170 cm"));
}

// Months count from 0, and day 0 is 30 December 1899, so 28 December 1899 gives -2. With 2026 as
// the current year, two-digit years fall within 1976 to 2075: "76" is 1976 and "75" is 2075.
// "0001" has four digits and is taken as it stands.
TEST(Birthdays, SerialsAndTheTwoDigitYearWindow)
{
    const struct {
        const char* year;
        int month, day;
        int serial; // -1: no entry
    } cases[] = {
        {"1990", 0, 15, 32888},  {"1990", 0, 1, 32874},     {"1990", 3, 31, -1}, // 31 April
        {"1990", 12, 5, -1},     {"1990", 0, 0, -1},        {"", 0, 5, -1},
        {"abc", 0, 5, -1},       {"76", 0, 1, 27760},       // 1976
        {"75", 0, 1, 63920},                                // 2075
        {"20", 0, 1, 43831},                                // 2020
        {"1899", 11, 28, -2},                               // before day 0: negative
        {"0001", 0, 1, -693593}, {"9999", 11, 31, 2958465}, // the calendar's first and last day
        {"-5", 0, 1, -1},        {"0", 0, 1, -1},           {"10000", 0, 1, -1}, // no such year
    };
    for (const auto& c : cases) {
        // A missing result is turned into -1, which is also the serial of 29 December 1899; that
        // day cannot be told apart here and must stay out of the table.
        const auto serial = BirthdaySerial(QLatin1String(c.year), c.month, c.day, 2026);
        EXPECT_EQ(serial.value_or(-1), c.serial) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(Birthdays, OneFileOfEntriesThatKeepsEarlierOnes)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"),
              Crlf("[A]\nName=Ann\nDate=15\nMonth=0\nYear=1990\n[B]\nName=Bo\nDate=31\nMonth=3\n"
                   "Year=1990\n[C]\nDate=1\nMonth=0\nYear=76\n[D]\nName=Ann\nDate=1\nMonth=0\n"
                   "Year=1990\n"));
    dir.Write(QStringLiteral("Birthday/g.dat"), Crlf("[Birthday]\nOld Friend=30000\n"));
    const QString target = dir.Path(QStringLiteral("Birthday/g.dat"));
    // Three records have a usable date: A, C and D. B's 31 April is skipped. The count is of
    // records and not of lines, as A and D share the key Ann.
    EXPECT_EQ(ExportBirthdays(dir.Path(QStringLiteral("g.dat")), target, 2026), 3);
    // D's 32874 replaces A's 32888 in the same place, and C, which has no name, is entered as
    // Anonymous.
    EXPECT_EQ(dir.Read(QStringLiteral("Birthday/g.dat")),
              Crlf("[Birthday]\nOld Friend=30000\nAnn=32874\nAnonymous=27760\n"));
    // Entries are written by name, so a second export overwrites the same keys and adds no
    // duplicates.
    ExportBirthdays(dir.Path(QStringLiteral("g.dat")), target, 2026); // again: the same
    EXPECT_EQ(dir.Read(QStringLiteral("Birthday/g.dat")),
              Crlf("[Birthday]\nOld Friend=30000\nAnn=32874\nAnonymous=27760\n"));
}

} // namespace
