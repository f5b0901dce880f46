#pragma once

#include <QString>

#include <optional>

// The date serial of a birthday (whole days since 30 December 1899), or nothing when the day,
// the month index (0 to 11) or the year does not give a real date. A year of one or two digits
// falls in the hundred years that begin 50 years before the current year.
std::optional<int> BirthdaySerial(const QString& year, int monthIndex, int day, int currentYear);

// Writes the birthdays of a group file into section "Birthday" of the target file, one entry per
// Name ("Anonymous" without one; a later record of the same Name wins), keeping every entry
// already there; one atomic rewrite. Returns how many entries were written.
int ExportBirthdays(const QString& groupFile, const QString& targetFile, int currentYear);
