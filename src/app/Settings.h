#pragma once

#include "platform/Registry.h"
#include "rules/SupportLinks.h"

#include <QString>

// The program's registry values: its path under Software\Tandrel, and whether the donation
// prompt shows at start under Software\Tandrel\Support; both named by the product key.
inline const QString kRegKey = QStringLiteral("Software\\Tandrel");
inline constexpr int kProductNumber = 11;
inline const QString kProductKey = ProductKey(kProductNumber);
// Minutes between syncs of linked groups by themselves, under kRegKey; 0: only when asked.
inline const QString kSyncMinutesName = QStringLiteral("SyncMinutes");
inline constexpr int kDefaultSyncMinutes = 15;

// Birthday reminders, under kRegKey: "0" turns the notifications at start and each day off;
// how many days ahead they look (and the ID Manager's list), 0 for today only.
inline const QString kBirthdayRemindersName = QStringLiteral("BirthdayReminders");
inline const QString kBirthdayDaysName = QStringLiteral("BirthdayDays");
inline constexpr int kDefaultBirthdayDays = 7;
inline constexpr int kMostBirthdayDays = 366;

// The text of a registry value, empty when the key or value is missing.
QString ReadRegText(const Registry& registry, const QString& key, const QString& name);
// Creates the key when missing and sets the value; throws RolvikError on failure.
void CreateRegKey(Registry& registry, const QString& key, const QString& name, const QString& text);

// The birthday reminders' settings as the registry holds them (on, and 7 days, unless set).
bool BirthdayRemindersOn(const Registry& registry);
int BirthdayDays(const Registry& registry);
