/*
 * Tests which records of a group file survive a category choice. The filtering tests each write a
 * file into an AppFolder, take a snapshot of it and give FilterRecords that snapshot with a
 * category index, a typed text and a sub-item index. Hand-written cases state the expected names
 * outright, while the random test works them out again from the decoded values. The last test pins
 * the category table, whose positions the cases rely on.
 */
#include "rules/CategoryFilter.h"

#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include <gtest/gtest.h>

namespace
{

// Cases name a category by its label, so they don't depend on its position. ADD_FAILURE doesn't
// stop the test, hence the -1 that follows it.
int CategoryIndex(const char* item)
{
    const auto& all = Categories();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].item == QLatin1String(item))
            return int(i);
    ADD_FAILURE() << "no category " << item;
    return -1;
}

// One record per line of the fixture: its name, then the keys it holds.
const char* const kGroup =
    "[John]\nName=John\nGen=1\nMonth=0\nDate=15\nBG=3\nAddress=Joensuu Road\nHobby=Chess, jogging\n"
    "[JOANNA]\nName=JOANNA\nGen=0\nMonth=11\nDate=25\nPN=+47 123\nMail=jo@example.org\n"
    "[Bojo]\nName=Bojo\nGen=2\nMonth=1\nDate=30\nAddress=12 BOJO street\n"
    "[J]\nName=J\nMonth=5\nDate=22\nFFood=Éclair\n"
    "[Bare]\n"
    "[Hex]\nName=Hexa\nGen=0x1\nDate=0x1F\nMonth=0x0B\n";

struct Case {
    const char* category;
    const char* text;
    // Position in the category's sub-items, or -1 when none is chosen.
    int subIndex;
    const char* kept; // the names that match, comma separated, in file order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.category << " / " << c.text;
}

class FilterRules : public ::testing::TestWithParam<Case>
{
};

TEST_P(FilterRules, KeepsExactlyTheMatchingRecords)
{
    const Case& c = GetParam();
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), Crlf(kGroup));
    const IniSnapshot file = IniFile(dir.Path(QStringLiteral("g.dat"))).Snapshot();
    const FilterChoice choice{CategoryIndex(c.category), QString::fromUtf8(c.text), c.subIndex};
    const QStringList kept = FilterRecords(file, choice);
    // Joining the names checks their order as well as their presence; an empty string means
    // nothing is kept.
    EXPECT_EQ(kept.join(QLatin1Char(',')), QLatin1String(c.kept)) << c.category << " / " << c.text;
}

// Months count from 0: J has Month=5 and Date=22, which is 22 June, so Cancer and not Gemini.
// Bojo's Month=1 and Date=30 is no real day and falls under the blank sign. Hex shows that numbers
// may be hexadecimal, 0x1F being 31. Empty text keeps every record under Name (E) but none under
// Address (R).
const Case kCases[] = {
    {"[ Show All ]", "[ Show All ]", 0, "John,JOANNA,Bojo,J,Bare,Hex"},
    {"Gender", "Male", 1, "John,Hex"},
    {"Gender", "[Unknown]", 2, "Bojo,J,Bare"},
    {"Gender", "", -1, ""},
    {"Name (E)", "jo", 0, "John,JOANNA"},
    {"Name (E)", "JO", 0, "John,JOANNA"},
    {"Name (E)", "", -1, "John,JOANNA,Bojo,J,Bare,Hex"},
    {"Name (E)", "John Smith", -1, ""},
    {"Birth Month", "December", 11, "JOANNA,Hex"},
    {"Birth Month", "[Unknown]", 12, "Bare"},
    {"Birth Date", "0", 0, "Bare"},
    {"Birth Date", "31", 31, "Hex"},
    {"Zodiac", "Capricornus", 3, "John,JOANNA,Hex"},
    {"Zodiac", "capricornus", 3, ""},
    {"Zodiac", "Gemini", 4, ""},
    {"Zodiac", "Cancer", 2, "J"},
    {"Zodiac", "", 12, "Bojo,Bare"},
    {"Blood Group", "O", 3, "John"},
    {"Blood Group", "[Unknown]", 4, "JOANNA,Bojo,J,Bare,Hex"},
    {"Address (R)", "jo", -1, "John,Bojo"},
    {"Address (R)", "", -1, ""},
    {"Phone Number (R)", "123", -1, "JOANNA"},
    {"E-Mail (R)", "EXAMPLE", -1, "JOANNA"},
    {"Hobby (R)", "chess", -1, "John"},
    {"Favorite Food (R)", "éclair", -1, ""},
    {"Favorite Food (R)", "Éclair", -1, "J"},
    {"Favorite Drink (R)", "a", -1, ""},
};

// These run as Categories/FilterRules, apart from the plain FilterRules tests below.
INSTANTIATE_TEST_SUITE_P(
    Categories, FilterRules, ::testing::ValuesIn(kCases), [](const auto& info) {
        return TestName(std::string(info.param.category) + " " + info.param.text, info.index);
    });

// The text rules are decided on the file's bytes when the typed text is ASCII; on random
// records of ASCII, UTF-8 and Windows-1252 text, keys written twice and quoted values, they must
// keep what the rules say on the decoded values.
TEST(FilterRules, TextRulesOnTheBytesKeepWhatTheDecodedRulesKeep)
{
    // The literal before "9" is split because a hex escape would otherwise take in the 9 as
    // another digit.
    const char* pieces[] = {"Chess",
                            "chess",
                            "CHESS club",
                            "Tromsø",
                            "tromsø",
                            "caf\xe9",
                            "café",
                            "Éclair",
                            "éclair",
                            "\"Oslo\"",
                            "oslo",
                            " ",
                            "",
                            "\xe2\x84\xaa"
                            "9",
                            "k9",
                            "K9",
                            "jo",
                            "Joensuu"};
    const char* keys[] = {"Hobby", "Address", "Name", "FFood", "hobby", "Note", "PN"};
    // The seed is fixed so that a failure can be repeated.
    RandomPicks random(20261217);
    const QByteArray bytes = random.GroupFile(300, 6, [&] {
        return QByteArray(random.Pick(keys)) + "=" + random.Pick(pieces) + random.Pick(pieces);
    });
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), bytes);
    const IniSnapshot file = IniFile(dir.Path(QStringLiteral("g.dat"))).Snapshot();
    const char* typed[] = {"chess", "CHESS", "ess c", "troms", "tromsø", "ø",  "é", "café",
                           "caf",   "oslo",  "\"",    "k9",    "K",      "jo", "e", " "};
    int kept = 0;
    for (const char* category : {"Hobby (R)", "Address (R)", "Name (E)", "Favorite Food (R)"}) {
        const int index = CategoryIndex(category);
        const Category& c = Categories()[size_t(index)];
        for (const char* text : typed) {
            const QString t = Lowered(QString::fromUtf8(text));
            QStringList expected;
            for (const QString& name : file.ReadSections()) {
                const QString value = file.ReadString(name, c.key, QString());
                // Rules other than Contains are treated as a prefix match, so only categories with
                // one of these two rules belong in the loop. For "jo", "Joensuu" gives left(2)
                // "Jo", lowered to "jo", and matches.
                const bool match =
                    c.rule == MatchRule::Contains
                        ? !t.isEmpty() && Lowered(value).contains(t)
                        : Lowered(value.left(t.size())) == t && value.size() >= t.size();
                if (match)
                    expected << name;
            }
            kept += int(expected.size());
            EXPECT_EQ(FilterRecords(file, {index, QString::fromUtf8(text), -1}), expected)
                << category << " / " << text;
        }
    }
    // Without this, empty lists on both sides would pass unnoticed.
    EXPECT_GT(kept, 300) << "the records must match often enough to test the rules";
}

TEST(FilterRules, NoCategoryKeepsEverything)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), Crlf(kGroup));
    const IniSnapshot file = IniFile(dir.Path(QStringLiteral("g.dat"))).Snapshot();
    // All six sections stay, even [Bare]; the text "x" plays no part.
    EXPECT_EQ(FilterRecords(file, {-1, QStringLiteral("x"), 0}).size(), 6);
}

TEST(FilterRules, TheCategoryTable)
{
    const auto& all = Categories();
    // An assert, since the lines below index up to 8.
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all[8].item, QStringLiteral("Zodiac"));
    // The order is alphabetical, not by date, and the blank entry for no sign comes last, at 12.
    EXPECT_EQ(
        all[8].subItems,
        QStringList({QStringLiteral("Aquarius"), QStringLiteral("Aries"), QStringLiteral("Cancer"),
                     QStringLiteral("Capricornus"), QStringLiteral("Gemini"), QStringLiteral("Leo"),
                     QStringLiteral("Libra"), QStringLiteral("Pisces"),
                     QStringLiteral("Sagitarius"), QStringLiteral("Scorpio"),
                     QStringLiteral("Taurus"), QStringLiteral("Virgo"), QString()}));
    // Days 0 to 31, so the index equals the day; the months below are twelve plus [Unknown].
    EXPECT_EQ(all[7].subItems.size(), 32);
    EXPECT_EQ(all[6].subItems.size(), 13);
    // Only A to Z are lowered: É stays, as do [ and @, the ASCII neighbours of Z and A.
    EXPECT_EQ(Lowered(QStringLiteral("ÉAZ[@")), QStringLiteral("Éaz[@"));
}

} // namespace
