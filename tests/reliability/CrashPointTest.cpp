// A record save and a photo save, killed at every write, fsync and rename in turn: each
// file must be byte-identical to its state before or after the save, and the next start
// must clear what the killed write left behind.
#include "Harness.h"

#include "store/FileSystem.h"
#include "store/IniFile.h"

#include <gtest/gtest.h>

namespace
{

const QString kCase = QStringLiteral(ROLVIK_FAULT_CASE);

struct Snapshot {
    QByteArray group;
    QByteArray photo;
};

Snapshot Files(const QString& appDir)
{
    const auto tree = TreeOf(appDir);
    return {tree.value(QStringLiteral("MyID/Friends.dat")),
            tree.value(QStringLiteral("Photos/Friends/Ann.jpg"))};
}

QStringList Leftovers(const QString& appDir)
{
    QStringList found;
    for (const QString& name : TreeOf(appDir).keys())
        if (FileSystem::IsTemporaryName(name))
            found << name;
    return found;
}

class CrashPoints : public ::testing::TestWithParam<const char*>
{
};

TEST_P(CrashPoints, EveryFileIsBeforeOrAfterAndLeftoversGo)
{
    if (!HaveTool("strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    const QString operation = QLatin1String(GetParam());

    // The states before and after an uninterrupted run.
    ContactBook reference;
    const Snapshot before = Files(reference.appDir);
    ASSERT_FALSE(
        RunCommand(kCase, {reference.appDir, operation, reference.Report(), reference.pickedJpg})
            .killed);
    const Snapshot after = Files(reference.appDir);
    ASSERT_TRUE(before.group != after.group || before.photo != after.photo)
        << "the operation changed nothing";

    int killPoints = 0;
    for (const char* call : {"write", "fsync", "rename"}) {
        for (int n = 1; n <= 400; ++n) {
            ContactBook book;
            const Outcome outcome = RunCommand(
                QStringLiteral("strace"),
                {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                 QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("trace=%1").arg(QLatin1String(call)), QStringLiteral("-e"),
                 QStringLiteral("inject=%1:signal=KILL:when=%2").arg(QLatin1String(call)).arg(n),
                 kCase, book.appDir, operation, book.Report(), book.pickedJpg});
            const Snapshot now = Files(book.appDir);
            EXPECT_TRUE(now.group == before.group || now.group == after.group) << call << " #" << n;
            EXPECT_TRUE(now.photo == before.photo || now.photo == after.photo) << call << " #" << n;
            const IniFile ini(book.appDir + QStringLiteral("MyID/Friends.dat"));
            EXPECT_EQ(ini.ReadSections().size(), 300) << call << " #" << n;
            if (!outcome.killed)
                break;
            ++killPoints;
            // The next start clears the temporary files of the write it cut short.
            RunCommand(kCase, {book.appDir, QStringLiteral("start"), book.Report()});
            EXPECT_TRUE(Leftovers(book.appDir).isEmpty())
                << call << " #" << n << ": "
                << Leftovers(book.appDir).join(QLatin1Char(' ')).toStdString();
            if (::testing::Test::HasFailure())
                return;
        }
    }
    std::printf("[ figures  ] %s: %d kill points tried\n", GetParam(), killPoints);
    EXPECT_GT(killPoints, 3);
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashPoints, ::testing::Values("save", "photo"),
                         [](const auto& info) { return TestName(info.param, info.index); });

} // namespace
