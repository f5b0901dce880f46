#pragma once

#include <QDate>
#include <QString>

#include <vector>

// The birthdays of the next days, for reminders: who, on which day, and how old they turn when
// the year of birth is known.
namespace UpcomingBirthdays
{

struct Person {
    QString group;
    QString record;
    QString name;
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
    int year = 0;  // 0: not known
};

struct Upcoming {
    Person person;
    QDate date;    // the day it falls on this time
    int turns = 0; // the age reached that day; 0 when the year is not known
    int inDays = 0;
};

// Those whose birthday falls from `today` up to `days` days after it (0: today only), soonest
// first, then by name. 29 February falls on 28 February in a year without it; a day the month
// never has (31 April) is no birthday.
std::vector<Upcoming> Within(const std::vector<Person>& people, const QDate& today, int days);

// "Ann Berg turns 40 on Friday 8 January", "Ann Berg turns 40 today", "Ola Nord: birthday
// tomorrow", in English.
QString Text(const Upcoming& upcoming);

} // namespace UpcomingBirthdays
