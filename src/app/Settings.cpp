#include "app/Settings.h"

bool DonationPromptWanted(const QString& storedValue)
{
    return storedValue.isEmpty() || storedValue == QLatin1String("1");
}

QString ReadRegText(const Registry& registry, const QString& key, const QString& name)
{
    return registry.ReadString(key, name);
}

void CreateRegKey(Registry& registry, const QString& key, const QString& name, const QString& text)
{
    registry.WriteString(key, name, text);
}
