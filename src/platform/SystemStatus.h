#pragma once

#include <QString>

#include <cstdint>

// The machine's readings the status bar shows.
class SystemStatus
{
  public:
    virtual ~SystemStatus() = default;
    // Share of physical memory in use, 0 to 100.
    virtual int MemoryLoad() const = 0;
    // Remaining battery charge in percent; 255 when there is no battery or it is not known.
    virtual int BatteryCharge() const = 0;
    // Milliseconds since the system started, as an unsigned 32-bit count (wraps after ~49.7 days).
    virtual std::uint32_t TickCount() const = 0;
};

// The readings of a Linux kernel: /proc/meminfo (total less available), the power-supply class
// under /sys (the first battery's capacity), and CLOCK_BOOTTIME. The folders are parameters so
// that tests can point them at fixtures.
class LinuxSystemStatus : public SystemStatus
{
  public:
    explicit LinuxSystemStatus(QString procMeminfo = QStringLiteral("/proc/meminfo"),
                               QString powerSupply = QStringLiteral("/sys/class/power_supply"));
    int MemoryLoad() const override;
    int BatteryCharge() const override;
    std::uint32_t TickCount() const override;

  private:
    QString meminfo_;
    QString powerSupply_;
};
