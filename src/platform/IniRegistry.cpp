/*
 * Keeps string values in one INI file; each read or write builds a new IniFile on the stored path,
 * so no values are held here between calls.
 */
#include "platform/Registry.h"

#include "core/Error.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFileInfo>

IniRegistry::IniRegistry(QString file) : file_(std::move(file)) {}

QString IniRegistry::DefaultFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset, as the XDG rules ask: "conf" gives ~/.config too.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tandrel/registry.ini");
}

QString IniRegistry::ReadString(const QString& key, const QString& name) const
{
    return IniFile(file_).ReadString(key, name, QString());
}

void IniRegistry::WriteString(const QString& key, const QString& name, const QString& value)
{
    const QString folder = QFileInfo(file_).absolutePath();
    // mkpath also succeeds when the folder already exists, so later writes pass here too.
    if (!QDir().mkpath(folder))
        throw RolvikError(QStringLiteral("Failed to set data for '%1': cannot create \"%2\".")
                              .arg(name, QDir::toNativeSeparators(folder)));
    try {
        IniFile(file_).WriteString(key, name, value);
    } catch (const RolvikError& e) {
        throw RolvikError(QStringLiteral("Failed to set data for '%1'. %2").arg(name, e.message()));
    }
}
