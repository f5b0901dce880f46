/*
 * Checks which records a tag search lists and what text the viewer's cells show for a record. The
 * table-driven cases and the cell test write a small group file into an AppFolder and load it
 * through ListRecords, so parsing, filtering and conversion run together. The comma and splitting
 * rules are also checked directly on the helper functions. The random test runs a prepared
 * TagQuery against RecordTable::MatchesTags on one snapshot and wants the same answer from both.
 * Each test builds its own data, so they can run in any order.
 */
#include "rules/RecordTable.h"

#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include <gtest/gtest.h>

namespace
{

// One record per case, matched against the case's tag text: the edge cases as a table.
struct TagCase {
    // Goes into the failure message and, through TestName, into the name of the test.
    const char* name;
    const char* keys; // the record's lines, "\n" between them
    // The search text as typed, in UTF-8, with commas between the terms.
    const char* tag2;
    // True lets values such as gender, month, day, company and phone count as tags beside the Tag
    // line.
    bool builtIn;
    // Whether the single record must end up in the table.
    bool listed;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TagCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.name;
}

class TagRules : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(TagRules, ATermMatchesAWholeTagOrBuiltInValueWithoutRegardToCase)
{
    const TagCase& c = GetParam();
    AppFolder dir;
    // Name=R is in every record because ListRecords leaves out a record without Name, and then the
    // tag rule would not be what decides the case.
    dir.Write(QStringLiteral("MyID/G.dat"),
              Crlf((std::string("[R]\nName=R\n") + c.keys + "\n").c_str()));
    RecordTable table;
    ShowRequest request;
    request.tagMode = true;
    request.groups = {QStringLiteral("G")};
    request.tagText = QString::fromUtf8(c.tag2);
    request.builtInTags = c.builtIn;
    ListRecords(DataPaths(dir.AppDir()), request, table, [](int) {});
    EXPECT_EQ(table.Count(), c.listed ? 1 : 0) << c.name;
}

// Gender and month are stored as numbers from 0: Gen=0 is Female, Month=2 is March. A missing key
// still yields a value: no Date reads as day 0, no gender as [Unknown]. Empty terms count too. ","
// splits into one empty term, which needs an empty piece to match: "a,,b" has one, "a,b" has none.
// In the last case the gender text is empty, so the match comes from another value that is
// missing.
const TagCase kCases[] = {
    {"friend in 'Friend, work'", "Tag=Friend, work", "friend", true, true},
    {"friend in 'work,friend'", "Tag=work,friend", "friend", true, true},
    {"friend is not friends", "Tag=friends", "friend", true, false},
    {"no partial match", "Tag=bestfriend", "friend", false, false},
    {"every term must be found", "Tag=friend", "friend, work", true, false},
    {"terms trimmed", "Tag=friend,work", "  friend ,\twork ", false, true},
    {"trailing comma dropped", "Tag=friend", "friend,", false, true},
    {"male with built-in tags", "Gen=1", "male", true, true},
    {"male is not Female", "Gen=0", "male", true, false},
    {"male without built-in tags", "Gen=1", "male", false, false},
    {"male in Tag without built-in", "Gen=0\nTag=male", "male", false, true},
    {"company and phone", "Company=Acme\nPN=555-1234", "Acme, 555-1234", true, true},
    {"company not without built-in", "Company=Acme", "acme", false, false},
    {"[Unknown] gender", "Gen=2\nMonth=3\nBG=0", "[unknown]", true, true},
    {"[Unknown] by default", "", "[Unknown]", true, true},
    {"nothing unknown", "Gen=1\nMonth=3\nBG=0", "[Unknown]", true, false},
    {"day number", "Month=3\nDate=14", "14", true, true},
    {"day 0 of everyone", "", "0", true, true},
    {"zodiac", "Month=2\nDate=21", "aries", true, true},
    {"31 February has no sign", "Month=1\nDate=31", "February, 31", true, true},
    {"name is not a tag", "Tag=x", "R", true, false},
    {"address is not a tag", "Address=Main St", "Main St", true, false},
    {"empty term, empty Tag, built-in on", "Tag=", ",", true, true},
    {"empty term, own tags only", "Tag=a,b", ",", false, false},
    {"empty term, empty piece in Tag", "Tag=a,,b", ",", false, true},
    {"middle empty piece kept", "Tag=a,b", "a,,b", false, false},
    {"gender out of range is empty", "Gen=7\nTag=x", "[Unknown]", true, true},
};

// gtest takes only letters, digits and underscores in a test name and needs each name to be
// unique, while the case names hold spaces and quotes; hence TestName, with the index. The cases
// run as Show/TagRules, apart from the plain TagRules tests below.
INSTANTIATE_TEST_SUITE_P(Show, TagRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return TestName(info.param.name, info.index); });

TEST(TagRules, BuiltInTextDropsOneCommaOfEachPairInOnePass)
{
    EXPECT_EQ(BuiltInTagText({QStringLiteral("a"), QString(), QString(), QStringLiteral("b")}),
              QStringLiteral(",a,,b")); // ",a,,,b": three commas become two
    // The text starts with a comma of its own, so an empty first value gives ",,x", and that pair
    // shrinks to one comma.
    EXPECT_EQ(BuiltInTagText({QString(), QStringLiteral("x")}), QStringLiteral(",x"));
    EXPECT_EQ(SplitTerms(QStringLiteral(",")), QStringList(QString()));
    // Only the empty piece after the last comma goes; the one in the middle stays as a term that
    // must be found.
    EXPECT_EQ(SplitTerms(QStringLiteral("a,,b,")),
              QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_FALSE(ContainsAllTags({}, {QStringLiteral("a")}));
    // Case folding has to reach beyond ASCII, and blanks and tabs around a term do not count.
    EXPECT_TRUE(ContainsAllTags({QString::fromUtf8("ÅSE")}, {QString::fromUtf8(" åse\t")}));
}

// The prepared search rules records out on their bytes and matches the rest value by value;
// on random records of ASCII, UTF-8 (with letters that fold to ASCII ones) and Windows-1252
// text it must list exactly the records the reference rule lists.
TEST(TagRules, ThePreparedSearchListsWhatTheReferenceRuleLists)
{
    // Includes near misses and awkward letters: the Kelvin sign folds to k and the long s to s, so
    // both must be found by plain ASCII searches. Its literal is split because a hex escape takes
    // in every hex digit that follows, and the "a" of "ate" is one. The word café comes both as
    // UTF-8 and with a single Windows-1252 byte.
    const char* pieces[] = {"friend",
                            "Friend",
                            " FRIEND ",
                            "friends",
                            "work",
                            "Tromsø",
                            "\xe2\x84\xaa"
                            "ate",
                            "kate",
                            "Kate",
                            "ſam",
                            "sam",
                            "SAM",
                            "\"friend\"",
                            "'work'",
                            "male",
                            "March",
                            "aries",
                            "14",
                            "0x0E",
                            "a,,b",
                            "\t",
                            "caf\xe9",
                            "café",
                            "",
                            " ",
                            "[Unknown]",
                            "Oslo"};
    const char* keys[] = {"Tag", "Company", "Hobby", "PN", "Mail", "Address", "Note",
                          "Gen", "Month",   "Date",  "BG", "Name", "tag",     "Year"};
    // The fixed seed makes a failing record come up again on the next run.
    RandomPicks random(20261217);
    const QByteArray file = random.GroupFile(400, 7, [&] {
        QByteArray value;
        // p counts down, so a comma follows each piece but the last: with three pieces, "work,"
        // then "kate," then "sam".
        for (int p = random.Between(1, 3); p > 0; --p)
            value += QByteArray(random.Pick(pieces)) + (p > 1 ? "," : "");
        const QByteArray key = random.Pick(keys);
        // Numeric keys get a number instead of the text, with bounds that reach past the valid
        // genders, months and days, so out-of-range values are compared as well.
        if (key == "Gen" || key == "Month" || key == "Date" || key == "BG")
            value = QByteArray::number(random.Between(-1, 32));
        return key + "=" + value;
    });
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/G.dat"), file);
    RecordTable table;
    const int source = table.AddSource(QStringLiteral("G"),
                                       IniFile(dir.Path(QStringLiteral("MyID/G.dat"))).Snapshot());
    const IniSnapshot& snapshot = table.File(source);
    const char* searches[] = {"friend",    "FRIEND", "kate",  "KATE",  "sam",    "friend, work",
                              "male",      "march",  "aries", "14",    "tromsø", "café",
                              "[unknown]", "a",      ",",     "work,", "oslo",   "\"friend\""};
    int listed = 0;
    for (const char* text : searches) {
        for (const bool builtIn : {true, false}) {
            const QStringList terms = SplitTerms(QString::fromUtf8(text));
            // One query serves all sections, so anything it wrongly kept from one record to the
            // next would show up as a mismatch.
            TagQuery query(terms, builtIn);
            for (int section = 0; section < snapshot.SectionCount(); ++section) {
                const bool expected = table.MatchesTags(source, section, terms, builtIn);
                // Counts matches over all 36 passes (18 searches, with and without built-in tags),
                // so one record can count many times.
                listed += expected;
                ASSERT_EQ(query.Matches(table, source, section), expected)
                    << "search \"" << text << "\", built-in " << builtIn << ", record "
                    << snapshot.SectionName(section).toStdString();
            }
        }
    }
    EXPECT_GT(listed, 400) << "the records must match often enough to test the matching";
}

// The cells of a record, column by column, with the value conversions.
TEST(ViewerRows, CellsFollowTheColumnTable)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"),
              Crlf("[Ann]\nName=Ann Lee\nGen=0\nMonth=1\nDate=31\nBG=9\nCompany=Acme\nPN=1\n"
                   "Tag=a,b\nInstagram=ann\n[Ghost]\nTag=x\n[Bob]\nName=Bob\nMonth=2\nDate=21\n"));
    RecordTable table;
    ShowRequest request;
    // The second group has no file; it must add no rows and not disturb the first.
    request.groups = {QStringLiteral("Friends"), QStringLiteral("Missing")};
    ListRecords(DataPaths(dir.AppDir()), request, table, [](int) {});
    ASSERT_EQ(table.Count(), 2) << "a record without Name is not listed";
    QStringList ann, bob;
    for (int c = 0; c < kViewerColumnCount; ++c) {
        ann << table.Cell(c, 0);
        bob << table.Cell(c, 1);
    }
    // Ann's day 31 in February gives no sign and her BG=9 is out of range, so both cells are
    // empty. Her company appears in no column. The comparison also fixes the number of columns at
    // 27.
    EXPECT_EQ(ann,
              QStringList({"Friends", "Ann", "Female", "Ann Lee", "", "", "", "February", "31",
                           "",        "",    "",       "1",       "", "", "", "",         "",
                           "",        "",    "",       "ann",     "", "", "", "",         "a,b"}));
    EXPECT_EQ(bob[7], QStringLiteral("March"));
    EXPECT_EQ(bob[9], QStringLiteral("Aries"));
    // Bob has no Gen or BG line at all, which reads as [Unknown], unlike Ann's out-of-range BG,
    // which is empty.
    EXPECT_EQ(bob[2], QStringLiteral("[Unknown]"));
    EXPECT_EQ(bob[10], QStringLiteral("[Unknown]"));
    EXPECT_EQ(GridView::HeaderCaption(11), QStringLiteral("Ocupation"));
    EXPECT_EQ(GridView::HeaderCaption(22), QStringLiteral("Hoby"));
}

} // namespace
