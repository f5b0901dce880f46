/*
 * Checks a registry kept in an INI file, where the key path names a section and the value name a
 * line in it. Something missing reads as an empty string, while a file that cannot be read or
 * written raises RolvikError, so a caller can tell the two apart. The test of the default location
 * changes the environment of the whole process and puts it back.
 */
#include "platform/Registry.h"

#include "core/Error.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(IniRegistry, ReadsEmptyWhenMissingAndWritesOneSectionPerKey)
{
    AppFolder dir;
    const QString file = dir.Path(QStringLiteral("config/Tandrel/registry.ini"));
    IniRegistry registry(file);
    EXPECT_EQ(registry.ReadString(QStringLiteral("Software\\Tandrel"), QStringLiteral("11")),
              QString());
    EXPECT_FALSE(dir.Exists(QStringLiteral("config"))) << "reading creates nothing";
    registry.WriteString(QStringLiteral("Software\\Tandrel"), QStringLiteral("11"),
                         QStringLiteral("/opt/rolvik/rolvik"));
    // Key paths ignore case, so this replaces the value under the first spelling instead of adding
    // a section.
    registry.WriteString(QStringLiteral("software\\tandrel"), QStringLiteral("11"),
                         QStringLiteral("/moved/rolvik"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("SOFTWARE\\Tandrel"), QStringLiteral("11")),
              QStringLiteral("/moved/rolvik"));
    // A subkey is a section of its own and takes nothing from its parent.
    EXPECT_EQ(
        registry.ReadString(QStringLiteral("Software\\Tandrel\\Support"), QStringLiteral("11")),
        QString());
    EXPECT_EQ(dir.Read(QStringLiteral("config/Tandrel/registry.ini")),
              QByteArray("[Software\\Tandrel]\r\n11=/moved/rolvik\r\n"));
}

TEST(IniRegistry, DefaultFileFollowsXdgConfigHome)
{
    // A null result means unset, which differs from set but empty; the restore at the end depends
    // on it.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(IniRegistry::DefaultFile(), QStringLiteral("/tmp/cfg/Tandrel/registry.ini"));
    // A relative path is not used: the default under .config applies.
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_TRUE(
        IniRegistry::DefaultFile().endsWith(QStringLiteral("/.config/Tandrel/registry.ini")));
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

TEST(IniRegistry, FailedWriteRaisesAnError)
{
    AppFolder dir;
    // A plain file where a folder is needed makes the write fail whatever rights the test runs
    // with.
    dir.Write(QStringLiteral("blocker"), "a file where the folder should be");
    IniRegistry registry(dir.Path(QStringLiteral("blocker/Tandrel/registry.ini")));
    EXPECT_THROW(registry.WriteString(QStringLiteral("Software\\Tandrel"), QStringLiteral("11"),
                                      QStringLiteral("x")),
                 RolvikError);
}

TEST(IniRegistry, AnUnreadableSettingsFileIsAnErrorAndIsNotOverwritten)
{
    // /proc/self/mem opens but fails every read with EIO.
    IniRegistry registry(QStringLiteral("/proc/self/mem"));
    EXPECT_THROW(registry.ReadString(QStringLiteral("Software\\Tandrel"), QStringLiteral("11")),
                 RolvikError);
    EXPECT_THROW(registry.WriteString(QStringLiteral("Software\\Tandrel"), QStringLiteral("11"),
                                      QStringLiteral("x")),
                 RolvikError);
}

} // namespace
