/*
 * Reads memory use and battery charge from small kernel text files and the uptime from the boot
 * clock. Nothing is cached, so each call reads afresh, and a reading that cannot be had becomes a
 * fixed fallback value instead of an error.
 */
#include "platform/SystemStatus.h"

#include <QDir>
#include <QFile>

#include <ctime>

namespace
{

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// The number after the key, or -1 when no line starts with it: "MemTotal:  16000 kB" gives 16000.
// Text that is not a number gives 0.
qint64 MeminfoKb(const QByteArray& text, const char* key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> parts = line.mid(qsizetype(qstrlen(key))).simplified().split(' ');
        return parts.isEmpty() ? -1 : parts[0].toLongLong();
    }
    return -1;
}

} // namespace

LinuxSystemStatus::LinuxSystemStatus(QString procMeminfo, QString powerSupply)
    : meminfo_(std::move(procMeminfo)), powerSupply_(std::move(powerSupply))
{
}

int LinuxSystemStatus::MemoryLoad() const
{
    const QByteArray text = ReadSmallFile(meminfo_);
    const qint64 total = MeminfoKb(text, "MemTotal:");
    const qint64 available = MeminfoKb(text, "MemAvailable:");
    // Also catches an unreadable file, whose empty text makes both values -1, and keeps the result
    // within 0 to 100.
    if (total <= 0 || available < 0 || available > total)
        return 0;
    // Rounds down: 16000 in total with 4000 available gives 75.
    return int(100 * (total - available) / total);
}

int LinuxSystemStatus::BatteryCharge() const
{
    const QDir dir(powerSupply_);
    for (const QString& supply : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (ReadSmallFile(dir.filePath(supply + QStringLiteral("/type"))).trimmed() != "Battery")
            continue;
        bool ok = false;
        const int capacity =
            ReadSmallFile(dir.filePath(supply + QStringLiteral("/capacity"))).trimmed().toInt(&ok);
        // A battery without a usable capacity is passed over for the next one by name.
        if (ok && capacity >= 0)
            return capacity;
    }
    return 255;
}

std::uint32_t LinuxSystemStatus::TickCount() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // Computed in 64 bits so that only the final cast wraps: 4294967296 ms becomes 0.
    const std::uint64_t ms =
        std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms); // modulo 2^32, as the tick count wraps
}
