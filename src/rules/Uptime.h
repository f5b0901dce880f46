#pragma once

#include "platform/SystemStatus.h"

#include <QString>

#include <cstdint>

// "D Day(s) H Hour(s) M Minute(s) S Second(s)" of a millisecond count; the parts are cut,
// never rounded.
QString FormatUptime(std::uint32_t ms);

// FormatUptime of the system's tick count.
QString SystemUptime(const SystemStatus& status);
