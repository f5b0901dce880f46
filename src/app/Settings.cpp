/*
 * Passes registry texts through and reads the birthday settings from them, with defaults for
 * unusable values.
 */
#include "app/Settings.h"

QString ReadRegText(const Registry& registry, const QString& key, const QString& name)
{
    return registry.ReadString(key, name);
}

void CreateRegKey(Registry& registry, const QString& key, const QString& name, const QString& text)
{
    registry.WriteString(key, name, text);
}

bool BirthdayRemindersOn(const Registry& registry)
{
    return ReadRegText(registry, kRegKey, kBirthdayRemindersName) != QLatin1String("0");
}

int BirthdayDays(const Registry& registry)
{
    bool ok = false;
    const int days = ReadRegText(registry, kRegKey, kBirthdayDaysName).toInt(&ok);
    // An empty or non-numeric text leaves ok false and gives 7, as do -1 and 367; 0 and 366 are
    // kept.
    return ok && days >= 0 && days <= kMostBirthdayDays ? days : kDefaultBirthdayDays;
}
