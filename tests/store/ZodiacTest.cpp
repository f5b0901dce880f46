/*
 * Checks the date helpers: which sign a day and month give, which names can come out at all, and
 * what the day list holds for a month index. The first test fixes the sign on both sides of each
 * boundary; the second compares the names found by walking the calendar with ZodiacNames().
 */
#include "book/RecordTexts.h"

#include <gtest/gtest.h>

namespace
{

TEST(ZodiacSign, EveryBoundaryAndEveryInvalidInput)
{
    // No year is passed, so 29 February counts as a date while 30 February gives an empty sign.
    const struct {
        int day, month;
        const char* sign;
    } cases[] = {
        {1, 1, "Capricornus"},
        {19, 1, "Capricornus"},
        {20, 1, "Aquarius"},
        {31, 1, "Aquarius"},
        {18, 2, "Aquarius"},
        {19, 2, "Pisces"},
        {29, 2, "Pisces"},
        {30, 2, ""},
        {31, 2, ""},
        {20, 3, "Pisces"},
        {21, 3, "Aries"},
        {31, 3, "Aries"},
        {19, 4, "Aries"},
        {20, 4, "Taurus"},
        {30, 4, "Taurus"},
        {31, 4, ""},
        {20, 5, "Taurus"},
        {21, 5, "Gemini"},
        {21, 6, "Gemini"},
        {22, 6, "Cancer"},
        {31, 6, ""},
        {22, 7, "Cancer"},
        {23, 7, "Leo"},
        {22, 8, "Leo"},
        {23, 8, "Virgo"},
        {31, 8, "Virgo"},
        {22, 9, "Virgo"},
        {23, 9, "Libra"},
        {31, 9, ""},
        {23, 10, "Libra"},
        {24, 10, "Scorpio"},
        {21, 11, "Scorpio"},
        {22, 11, "Sagitarius"},
        {31, 11, ""},
        {21, 12, "Sagitarius"},
        {22, 12, "Capricornus"},
        {31, 12, "Capricornus"},
        {0, 1, ""},
        {-1, 5, ""},
        {32, 1, ""},
        {15, 0, ""},
        {15, 13, ""},
        {15, -1, ""},
        {1, 2147483647, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZodiacSign(c.day, c.month), QLatin1String(c.sign)) << c.day << "/" << c.month;
}

TEST(ZodiacSign, NamesAreTheFiltersNames)
{
    QStringList seen;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d)
            if (!ZodiacSign(d, m).isEmpty() && !seen.contains(ZodiacSign(d, m)))
                seen << ZodiacSign(d, m);
    // The walk meets Capricornus first, so the names are sorted before the comparison, which holds
    // ZodiacNames() to sorted order too.
    seen.sort();
    EXPECT_EQ(seen, ZodiacNames());
}

TEST(DayItems, LengthByMonthWithoutLeapRule)
{
    // Item 0 is "0", so a list is one longer than its month: index 1 gives 30 items, "0" to "29".
    // Index 12, "[Unknown]", gives 32.
    const struct {
        int monthIndex;
        int count;
    } cases[] = {{0, 32}, {1, 30},  {2, 32},  {3, 31},  {5, 31},
                 {8, 31}, {10, 31}, {11, 32}, {12, 32}, {-1, 0}};
    for (const auto& c : cases) {
        const QStringList days = DayItems(c.monthIndex);
        ASSERT_EQ(days.size(), c.count) << c.monthIndex;
        for (int i = 0; i < days.size(); ++i)
            EXPECT_EQ(days[i], QString::number(i));
    }
    EXPECT_EQ(MonthNames().size(), 13);
    EXPECT_EQ(MonthNames().last(), QStringLiteral("[Unknown]"));
}

} // namespace
