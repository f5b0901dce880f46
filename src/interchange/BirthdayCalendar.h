#pragma once

#include "rules/UpcomingBirthdays.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Birthdays as an iCalendar file (RFC 5545), written with libical: one yearly all-day event per
// record with a known day and month.
// Who, on which day (a record with a known day and month), as the reminders read them too.
using BirthdayEvent = UpcomingBirthdays::Person;

// The same group and record always get the same UID, so a calendar that imports the file twice
// keeps one event.
QString BirthdayUid(const QString& group, const QString& record);

// Events whose day does not exist in its month (31 April) are left out. A 29 February birthday
// recurs on the last day of February: the 29th in leap years, the 28th in the others. A birthday
// without a year recurs from 2000 on. With `remindDaysBefore`, each event has an alarm
// (VALARM, shown) that many days before the day, at its start (0: on the day).
QByteArray BirthdayCalendar(const QList<BirthdayEvent>& events, const QDateTime& stamp,
                            std::optional<int> remindDaysBefore = std::nullopt);
