/*
 * Checks LinuxSystemStatus first against small fixture files with known answers, then against the
 * running machine, where only ranges and the clock can be checked.
 */
#include "platform/SystemStatus.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

TEST(LinuxSystemStatus, ReadsTheKernelsFiguresFromFixtures)
{
    AppFolder dir;
    dir.Write(QStringLiteral("meminfo"), "MemTotal:       16000000 kB\nMemFree:  1000 kB\n"
                                         "MemAvailable:    4000000 kB\n");
    dir.Write(QStringLiteral("ps/AC/type"), "Mains\n");
    dir.Write(QStringLiteral("ps/BAT0/type"), "Battery\n");
    dir.Write(QStringLiteral("ps/BAT0/capacity"), "57\n");
    const LinuxSystemStatus status(dir.Path(QStringLiteral("meminfo")),
                                   dir.Path(QStringLiteral("ps")));
    // Load comes from MemAvailable, not MemFree: (16000000 - 4000000) / 16000000 is 75%, while
    // MemFree would give about 99%.
    EXPECT_EQ(status.MemoryLoad(), 75);
    EXPECT_EQ(status.BatteryCharge(), 57);
    const LinuxSystemStatus noBattery(dir.Path(QStringLiteral("missing")),
                                      dir.Path(QStringLiteral("ps/AC")));
    // With no battery entry the charge is 255, outside 0 to 100; a missing meminfo gives load 0.
    EXPECT_EQ(noBattery.BatteryCharge(), 255);
    EXPECT_EQ(noBattery.MemoryLoad(), 0);
}

TEST(LinuxSystemStatus, OnThisMachineTheFiguresAreInRange)
{
    const LinuxSystemStatus status;
    EXPECT_GE(status.MemoryLoad(), 1);
    EXPECT_LE(status.MemoryLoad(), 100);
    const int battery = status.BatteryCharge();
    EXPECT_TRUE((battery >= 0 && battery <= 100) || battery == 255) << battery;
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // Milliseconds are computed in 64 bits, then cut to 32, so the count wraps after about 49.7
    // days.
    const auto expected = static_cast<std::uint32_t>(std::uint64_t(ts.tv_sec) * 1000u +
                                                     std::uint64_t(ts.tv_nsec) / 1000000u);
    // Unsigned subtraction stays right across a wrap.
    EXPECT_LE(status.TickCount() - expected, 1000u); // the same clock, taken a moment later
}

} // namespace
