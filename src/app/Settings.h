#pragma once

#include "platform/Registry.h"

#include <QString>

// The program's registry values: its path under Software\Tandrel, and whether the donation
// prompt shows at start under Software\Tandrel\Support; both named by the product key.
inline const QString kRegKey = QStringLiteral("Software\\Tandrel");
inline const QString kRegSupportKey = QStringLiteral("Software\\Tandrel\\Support");
inline const QString kProductKey = QStringLiteral("11");

// Whether the donation prompt shows at start, by the stored "Support" value: "1", empty or
// missing show it; anything else keeps it away.
bool DonationPromptWanted(const QString& storedValue);

// The text of a registry value, empty when the key or value is missing.
QString ReadRegText(const Registry& registry, const QString& key, const QString& name);
// Creates the key when missing and sets the value; throws RolvikError on failure.
void CreateRegKey(Registry& registry, const QString& key, const QString& name, const QString& text);
