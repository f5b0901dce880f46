/*
 * Reads and writes text values by passing each call straight to the given Registry.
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
