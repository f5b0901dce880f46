#include "core/SaveFile.h"

#include "core/Error.h"
#include "core/FileSystem.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The names in the folder that are not the target's.
QStringList Beside(const AppFolder& dir, const char* target)
{
    QStringList out =
        QDir(dir.Path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
    out.removeAll(QLatin1String(target));
    return out;
}

TEST(SaveFile, AKilledExportLeavesOnlyAHiddenFileThatTheNextWriteClears)
{
    AppFolder dir;
    dir.Write(QStringLiteral("out/birthdays.ics"), "old");
    dir.Write(QStringLiteral("out/notes.txt"), "the user's");
    const QString target = dir.Path(QStringLiteral("out/birthdays.ics"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed halfway through: nothing after the write runs, not even the destructor.
        SaveFile file(target);
        file.write(QByteArray(100000, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that crashed in the write would not exit with 0, so the checks below rest on a write
    // that returned.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dir.Read(QStringLiteral("out/birthdays.ics")), QByteArray("old"));
    const QStringList left = Beside(dir, "birthdays.ics");
    // Two names: the seeded notes.txt and the dead child's one temporary file.
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : left)
        if (name != QLatin1String("notes.txt")) {
            EXPECT_TRUE(name.startsWith(QLatin1Char('.'))) << "hidden: " << name.toStdString();
            EXPECT_TRUE(FileSystem::IsTemporaryName(name)) << name.toStdString();
        }

    SaveWholeFile(target, "new");
    EXPECT_EQ(dir.Read(QStringLiteral("out/birthdays.ics")), QByteArray("new"));
    EXPECT_EQ(Beside(dir, "birthdays.ics"), QStringList(QStringLiteral("notes.txt")));
}

TEST(SaveFile, WithoutCommitTheTargetStaysAsItWas)
{
    AppFolder dir;
    dir.Write(QStringLiteral("out/list.csv"), "old");
    const QString target = dir.Path(QStringLiteral("out/list.csv"));
    {
        SaveFile file(target); // a Cancel or a failure halfway
        file.write("half");
    }
    EXPECT_EQ(dir.Read(QStringLiteral("out/list.csv")), QByteArray("old"));
    EXPECT_TRUE(Beside(dir, "list.csv").isEmpty());
    EXPECT_THROW(SaveWholeFile(dir.Path(QStringLiteral("missing/list.csv")), "x"), RolvikError);
}

} // namespace

namespace
{

// A failure of the file layer is data (kind, file, cause); the sentence comes from it.
TEST(FileErrors, CarryTheirKindFileAndCauseAndReadAsTheSentenceShown)
{
    AppFolder dir;
    dir.Write(QStringLiteral("plain.txt"), "x"); // a file where a folder is asked for
    const QString file = dir.Path(QStringLiteral("plain.txt"));
    const QString missing = dir.Path(QStringLiteral("missing.txt"));
    const struct {
        ErrorKind kind;
        std::function<void()> fail;
        QString file;
        QString sentence; // up to the cause
        const char* cause;
    } cases[] = {
        {ErrorKind::CreateFolder, [&] { FileSystem::MakeFolder(file + "/sub"); }, file + "/sub",
         QStringLiteral("Cannot create folder \"%1/sub\": ").arg(file), "Not a directory"},
        {ErrorKind::Rename, [&] { FileSystem::Rename(missing, file + ".b"); }, missing,
         QStringLiteral("Cannot rename \"%1\" to \"%2.b\": ").arg(missing, file),
         "No such file or directory"},
        {ErrorKind::Write, [&] { FileSystem::Write(file + "/new.txt", "y"); }, file + "/new.txt",
         QStringLiteral("Cannot write \"%1/new.txt\": ").arg(file), "Not a directory"},
    };
    for (const auto& c : cases) {
        try {
            c.fail();
            ADD_FAILURE() << c.sentence.toStdString() << " did not fail";
        } catch (const RolvikError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.file(), c.file);
            EXPECT_TRUE(e.cause().contains(QLatin1String(c.cause))) << e.cause().toStdString();
            EXPECT_EQ(e.message(), c.sentence + e.cause() + QLatin1Char('.'));
        }
    }
}

} // namespace
