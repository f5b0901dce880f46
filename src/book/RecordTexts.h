#pragma once

#include <QString>
#include <QStringList>

// The texts of a record's pick lists and what is derived from its keys, shared by every part
// that shows a record (editor, filter, viewer, exports). Item index = stored value.

// The sign of a day (1 to 31) and month (1 to 12), or empty for anything else, including days
// past either range of the month. Never stored: every reader derives it again.
QString ZodiacSign(int day, int month);

// "January" ... "December", "[Unknown]": item index = month - 1; index 12 = no month.
const QStringList& MonthNames();

// The day list for a month item index: "0" up to the month's last day (February always 29,
// "[Unknown]" 31); empty for no month (-1).
QStringList DayItems(int monthIndex);

// The twelve sign names in the order of the filter's list, without its trailing empty item.
const QStringList& ZodiacNames();

// "Female", "Male", "[Unknown]".
const QStringList& GenderNames();
// "A", "B", "AB", "O", "[Unknown]".
const QStringList& BloodGroupNames();

// Letters A to Z to a to z; every other character stays as it is.
QString Lowered(const QString& text);
