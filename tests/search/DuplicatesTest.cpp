// Which records are found as probably one person, why, and how strongly.
#include "support/Fixtures.h"

#include "search/Duplicates.h"

#include <gtest/gtest.h>

namespace
{

TEST(DuplicateKeys, PhonesAgreeWithAndWithoutTheirCountryCode)
{
    using Duplicates::PhoneKey;
    using Duplicates::SamePhone;
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"+47 22 00 00 00", "22 00 00 00", true},           // Norway has no national 0
        {"+47 22 00 00 00", "0047-22000000", true},         // 00 for +
        {"+44 20 7946 0958", "020 7946 0958", true},        // the national 0 dropped
        {"+44 20 7946 0958", "+44 (0)20 7946 0958", false}, // written wrongly: digits differ
        {"+47 22 12 34 56", "+46 8 12 34 56", false},       // two countries, the same end
        {"22 00 00 00", "22 00 00 01", false},
        {"+1 212 555 0100", "212 555 0100", true},
        {"+1234 22 00 00 00", "22 00 00 00", false}, // no country code has four digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(SamePhone(PhoneKey(QString::fromUtf8(c.a)), PhoneKey(QString::fromUtf8(c.b))),
                  c.same)
            << c.a << " / " << c.b;
    EXPECT_EQ(PhoneKey(QStringLiteral("112")), QString()) << "too short to say who it is";
    EXPECT_EQ(Duplicates::NameKey(QStringLiteral("Bjørn  DÆHLIE")),
              Duplicates::NameKey(QStringLiteral("bjorn daehlie")));
    EXPECT_NE(Duplicates::NameKey(QStringLiteral("Ann")),
              Duplicates::NameKey(QStringLiteral("Anna")));
    EXPECT_EQ(Duplicates::MailKey(QStringLiteral(" Ann@Example.ORG ")),
              Duplicates::MailKey(QStringLiteral("ann@example.org")));
}

TEST(DuplicateCandidates, FoundByWhatAgreesAndNeverByLikeness)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Phone.dat"),
              Crlf("[John Doe]\nName=John Doe\nHPN=+47 900 11 222\nMail=John@Doe.no\n"
                   "[Ann]\nName=Ann\n"
                   "[Kari Nord]\nName=Kari Nord\nMail=kari@a.no\nYear=1988\nMonth=4\nDate=12\n"
                   "[Bo]\nName=Bo\nUID=urn:uuid:1\n"
                   "[Per]\nName=Per\nCard1=EMAIL;TYPE=work:per@work.no\n"
                   "[Sam]\nName=Sam\nPN=112\n"
                   "[Eva]\nName=Eva\n"));
    dir.Write(QStringLiteral("MyID/Outlook.dat"),
              Crlf("[John Doe (2)]\nName=JOHN DOE\nPN=0047 900 11 222\n"
                   "[Anna]\nName=Anna\n"
                   "[Kari Nord]\nName=Kari Nord\nMail=kari@b.no\nYear=1990\nMonth=5\nDate=3\n"
                   "[Robert]\nName=Robert\nUID=urn:uuid:1\n"
                   "[Per Hansen]\nName=Per Hansen\nMail=PER@work.no\n"
                   "[Sam Lee]\nName=Sam Lee\nPN=112\n"
                   "[Eva]\nName=Eva\n"));
    const auto found = Duplicates::Find(DataPaths(dir.AppDir()),
                                        {QStringLiteral("Phone"), QStringLiteral("Outlook")});
    struct Expected {
        QStringList records; // group/record
        QStringList reasons;
        bool strong;
        QStringList clashes;
    };
    std::vector<Expected> got;
    for (const auto& c : found) {
        Expected e{{}, c.reasons, c.strong, c.clashes};
        for (const auto& m : c.members)
            e.records << m.group + QLatin1Char('/') + m.record;
        got.push_back(e);
    }
    const std::vector<Expected> expected = {
        // The same phone written two ways, and a name in another case.
        {{"Phone/John Doe", "Outlook/John Doe (2)"},
         {"name John Doe", "phone +47 900 11 222"},
         true,
         {}},
        // The same UID under different names.
        {{"Phone/Bo", "Outlook/Robert"}, {"UID urn:uuid:1"}, true, {}},
        // A card's further e-mail address and a record's, in another case.
        {{"Phone/Per", "Outlook/Per Hansen"}, {"e-mail per@work.no"}, true, {}},
        // Same name, different e-mail and birth date: weak, and marked as clashing.
        {{"Phone/Kari Nord", "Outlook/Kari Nord"},
         {"name Kari Nord"},
         false,
         {"birth date 12 May 1988 / 3 June 1990"}},
        // Nothing but a name: weak.
        {{"Phone/Eva", "Outlook/Eva"}, {"name Eva"}, false, {}},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (const Expected& e : expected) {
        const auto it = std::find_if(got.begin(), got.end(),
                                     [&e](const Expected& g) { return g.records == e.records; });
        ASSERT_NE(it, got.end()) << e.records.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(it->reasons, e.reasons) << e.records.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(it->strong, e.strong) << e.records.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(it->clashes, e.clashes) << e.records.join(QLatin1Char(',')).toStdString();
    }
    // Strong ones come first; "Ann" and "Anna", and two people sharing 112, are not candidates.
    EXPECT_TRUE(found.front().strong);
    EXPECT_FALSE(found.back().strong);
}

} // namespace
