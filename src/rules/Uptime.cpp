/*
 * Splits a tick count in milliseconds into days, hours, minutes and seconds, each part taken from
 * the remainder of the next larger unit: 90061000 gives 1, 1, 1 and 1.
 */
#include "rules/Uptime.h"

QString FormatUptime(std::uint32_t t)
{
    const std::uint32_t days = t / 86400000u;
    const std::uint32_t hours = (t % 86400000u) / 3600000u;
    const std::uint32_t minutes = (t % 3600000u) / 60000u;
    const std::uint32_t seconds = (t % 60000u) / 1000u;
    return QStringLiteral("%1 Day(s) %2 Hour(s) %3 Minute(s) %4 Second(s)")
        .arg(days)
        .arg(hours)
        .arg(minutes)
        .arg(seconds);
}

QString SystemUptime(const SystemStatus& status)
{
    return FormatUptime(status.TickCount());
}
