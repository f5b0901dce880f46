/*
 * Picks the people whose birthday falls within a span of days from today and words each one as an
 * English sentence. Within tries the calendar years the span touches, has DayIn make a real date
 * of month and day, and sorts what it finds; Text needs only the finished entry, as the age and
 * the day count are already in it.
 */
#include "rules/UpcomingBirthdays.h"

#include <QLocale>

#include <algorithm>

namespace UpcomingBirthdays
{

namespace
{

// The day the birthday falls on in `year`; invalid when the month never has that day.
QDate DayIn(int year, int month, int day)
{
    // 2000 is a leap year, so 29 February passes this check and is settled by the next one.
    if (month < 1 || month > 12 || day < 1 || day > QDate(2000, month, 1).daysInMonth())
        return {};
    if (month == 2 && day == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, month, day);
}

} // namespace

std::vector<Upcoming> Within(const std::vector<Person>& people, const QDate& today, int days)
{
    std::vector<Upcoming> out;
    const QDate last = today.addDays(std::max(days, 0));
    // From 20 December, 30 days reach 19 January, so 5 January is found in the second year tried;
    // the break keeps one entry per person in longer spans.
    for (const Person& p : people)
        for (int year = today.year(); year <= last.year(); ++year) {
            const QDate date = DayIn(year, p.month, p.day);
            if (!date.isValid() || date < today || date > last)
                continue;
            // A birth year that is not before this one counts as unknown, so no age below 1 comes
            // out.
            const int turns = p.year > 0 && p.year < year ? year - p.year : 0;
            out.push_back({p, date, turns, int(today.daysTo(date))});
            break;
        }
    std::sort(out.begin(), out.end(), [](const Upcoming& a, const Upcoming& b) {
        return a.date != b.date ? a.date < b.date
                                : a.person.name.localeAwareCompare(b.person.name) < 0;
    });
    return out;
}

QString Text(const Upcoming& u)
{
    const QLocale english(QLocale::English);
    const QString when =
        u.inDays == 0 ? QStringLiteral("today")
        : u.inDays == 1
            ? QStringLiteral("tomorrow")
            : QStringLiteral("on ") + english.toString(u.date, QStringLiteral("dddd d MMMM"));
    if (u.turns > 0)
        return QStringLiteral("%1 turns %2 %3").arg(u.person.name).arg(u.turns).arg(when);
    return QStringLiteral("%1: birthday %2").arg(u.person.name, when);
}

} // namespace UpcomingBirthdays
