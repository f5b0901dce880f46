// The day arithmetic of birthday reminders: which fall within the lead time, on which day, and
// how they read.
#include "support/Fixtures.h"

#include "rules/UpcomingBirthdays.h"

#include <gtest/gtest.h>

namespace
{

using UpcomingBirthdays::Person;

TEST(UpcomingBirthdays, TheDaysWithinTheLeadTime)
{
    const std::vector<Person> people = {
        {"Family", "Ann", "Ann Berg", 1, 8, 1987}, // Friday 8 January 2027
        {"Family", "Ola", "Ola Nord", 2, 29, 0},   // no year; 2027 has no 29 February
        {"Work", "Kim", "Kim Lee", 12, 31, 1990},
        {"Work", "Bo", "Bo", 4, 31, 0}, // a day April never has
        {"Work", "Eva", "Eva", 1, 2, 2000},
    };
    const struct {
        const char* today;
        int days;
        QStringList expected;
    } cases[] = {
        {"2027-01-02", 0, {"Eva turns 27 today"}},
        {"2027-01-02", 1, {"Eva turns 27 today"}},
        {"2027-01-02", 7, {"Eva turns 27 today", "Ann Berg turns 40 on Friday 8 January"}},
        {"2027-02-27", 1, {"Ola Nord: birthday tomorrow"}},
        {"2028-02-28", 1, {"Ola Nord: birthday tomorrow"}}, // a leap year: the 29th
        // Over the year's end, and a lead time that reaches a week into the next year.
        {"2027-12-30", 7, {"Kim Lee turns 37 tomorrow", "Eva turns 28 on Sunday 2 January"}},
        {"2027-12-30",
         9,
         {"Kim Lee turns 37 tomorrow", "Eva turns 28 on Sunday 2 January",
          "Ann Berg turns 41 on Saturday 8 January"}},
        {"2027-03-01", 30, {}},
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const auto& u : UpcomingBirthdays::Within(
                 people, QDate::fromString(QLatin1String(c.today), Qt::ISODate), c.days))
            got << UpcomingBirthdays::Text(u);
        EXPECT_EQ(got, c.expected) << c.today << " +" << c.days;
    }
    // 29 February in a year without it falls on the 28th.
    const auto ola = UpcomingBirthdays::Within(people, QDate(2027, 2, 28), 0);
    ASSERT_EQ(ola.size(), 1u);
    EXPECT_EQ(ola[0].date, QDate(2027, 2, 28));
}

} // namespace
