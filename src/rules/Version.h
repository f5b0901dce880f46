#pragma once

#include <QString>

// Whether latest is a greater version than current: the first three dotted parts compared in
// order, a part that is not a whole number counting as 0, later parts ignored; false when
// either text is empty.
bool IsNewerVersion(const QString& current, const QString& latest);

// The system's temporary folder, ending with "/".
QString TempFolder();
