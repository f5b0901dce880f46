// A record save and a photo save, killed at every write, writev, fsync and rename in turn: each
// file must be byte-identical to its state before or after the save, the next start must clear
// what the killed write left behind, and the history must hold the change exactly when it was
// made.
#include "Harness.h"

#include "book/History.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

const QString kCase = QStringLiteral(ROLVIK_FAULT_CASE);

// The fault case's arguments under strace, which does what `inject` says ("fsync:error=EIO:
// when=2", "rename:signal=KILL:when=5") to the traced call.
QStringList StraceArgs(const QString& inject, const ContactBook& book, const QString& operation)
{
    return {QStringLiteral("-f"),
            QStringLiteral("-qq"),
            QStringLiteral("-o"),
            QStringLiteral("/dev/null"),
            QStringLiteral("-e"),
            QStringLiteral("trace=") + inject.section(QLatin1Char(':'), 0, 0),
            QStringLiteral("-e"),
            QStringLiteral("inject=") + inject,
            kCase,
            book.appDir,
            operation,
            book.Report(),
            book.pickedJpg};
}

// The operation, killed at the nth call of that name.
Outcome KilledAt(const char* call, int n, const ContactBook& book, const QString& operation)
{
    return RunCommand(
        QStringLiteral("strace"),
        StraceArgs(QStringLiteral("%1:signal=KILL:when=%2").arg(QLatin1String(call)).arg(n), book,
                   operation));
}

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

// After the start that follows a kill, the group and its history tell the same story: a change
// that reached the disk has its entry, and undoing it gives the files before it; one that did
// not has none.
void ExpectHistoryAgrees(const ContactBook& book, const Snapshot& before, const Snapshot& after,
                         const char* call, int n)
{
    const DataPaths paths(book.appDir);
    const Snapshot now = Files(book.appDir);
    const std::vector<History::Entry> entries = History::Read(paths, QStringLiteral("Friends"));
    const bool made =
        before.group != after.group ? now.group == after.group : now.photo == after.photo;
    ASSERT_EQ(entries.size(), made ? 1u : 0u) << call << " #" << n;
    if (!made)
        return;
    History::Undo(paths, QStringLiteral("Friends"));
    const Snapshot undone = Files(book.appDir);
    EXPECT_TRUE(undone.group == before.group) << call << " #" << n;
    EXPECT_TRUE(undone.photo == before.photo) << call << " #" << n;
}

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
    for (const char* call : {"write", "writev", "fsync", "rename"}) {
        for (int n = 1; n <= 400; ++n) {
            ContactBook book;
            const Outcome outcome = KilledAt(call, n, book, operation);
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
            ExpectHistoryAgrees(book, before, after, call, n);
            if (::testing::Test::HasFailure())
                return;
        }
    }
    std::printf("[ figures  ] %s: %d kill points tried\n", GetParam(), killPoints);
    EXPECT_GT(killPoints, 3);
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashPoints, ::testing::Values("save", "photo"),
                         [](const auto& info) { return TestName(info.param, info.index); });

// Removing Ann, or replacing her by Anna, killed at every write, fsync, rename and unlink in
// turn: after the next start, a photo is there exactly when its record is, so no photo outlives
// its record (to turn up for the next record of that name) and none is lost while it stands.
class PhotoOwnership : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PhotoOwnership, AfterAKillAnywhereAPhotoIsThereExactlyWhenItsRecordIs)
{
    if (!HaveTool("strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    const QString operation = QLatin1String(GetParam());
    int killPoints = 0;
    for (const char* call : {"write", "writev", "fsync", "rename", "unlink"}) {
        for (int n = 1; n <= 400; ++n) {
            ContactBook book;
            const Outcome outcome = KilledAt(call, n, book, operation);
            RunCommand(kCase, {book.appDir, QStringLiteral("start"), book.Report()});
            const IniFile ini(book.appDir + QStringLiteral("MyID/Friends.dat"));
            for (const char* record : {"Ann", "Anna"}) {
                const bool photo = QFileInfo::exists(
                    book.appDir +
                    QStringLiteral("Photos/Friends/%1.jpg").arg(QLatin1String(record)));
                EXPECT_EQ(photo, ini.SectionExists(QLatin1String(record)))
                    << record << " after " << call << " #" << n;
            }
            EXPECT_TRUE(Leftovers(book.appDir).isEmpty()) << call << " #" << n;
            if (!outcome.killed || ::testing::Test::HasFailure())
                break;
            ++killPoints;
        }
        if (::testing::Test::HasFailure())
            return;
    }
    std::printf("[ figures  ] %s: %d kill points tried\n", GetParam(), killPoints);
    EXPECT_GT(killPoints, 3);
}

INSTANTIATE_TEST_SUITE_P(Changes, PhotoOwnership, ::testing::Values("remove", "replace"),
                         [](const auto& info) { return TestName(info.param, info.index); });

// Where the group Friends stands after a rename to Family was cut short and the program started
// again: the name whose file exists, and whether that name's photo folder holds Ann's photo.
struct GroupState {
    QStringList files;
    bool photoWithIt = false;
    bool journalLeft = false;
};

GroupState StateOf(const QString& appDir)
{
    GroupState state;
    for (const char* name : {"Friends", "Family"}) {
        if (QFileInfo::exists(appDir + QStringLiteral("MyID/%1.dat").arg(QLatin1String(name)))) {
            state.files << QLatin1String(name);
            state.photoWithIt = QFileInfo::exists(
                appDir + QStringLiteral("Photos/%1/Ann.jpg").arg(QLatin1String(name)));
        }
    }
    state.journalLeft = QFileInfo::exists(appDir + QStringLiteral("MyID/.rolvik-rename"));
    return state;
}

TEST(GroupRename, KilledAnywhereTheNextStartShowsTheGroupWithItsPhotosUnderOneName)
{
    if (!HaveTool("strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    int killPoints = 0;
    for (const char* call : {"write", "fsync", "rename", "unlink"}) {
        for (int n = 1; n <= 100; ++n) {
            ContactBook book;
            const DataPaths paths(book.appDir);
            // The group has a history and a link to an address book: both follow it.
            Records::Remove(paths, QStringLiteral("Friends"), QStringLiteral("Person 7"));
            SyncLinks::Add(paths, {{},
                                   QStringLiteral("Friends"),
                                   QStringLiteral("https://dav.example.org/"),
                                   QStringLiteral("mia"),
                                   QStringLiteral("https://dav.example.org/mia/book/"),
                                   {},
                                   false});
            const QByteArray group = TreeOf(book.appDir).value(QStringLiteral("MyID/Friends.dat"));
            const Outcome outcome = KilledAt(call, n, book, QStringLiteral("rename"));
            RunCommand(kCase, {book.appDir, QStringLiteral("start"), book.Report()});
            const GroupState state = StateOf(book.appDir);
            ASSERT_EQ(state.files.size(), 1) << call << " #" << n;
            const QString now = state.files[0], other = now == QLatin1String("Friends")
                                                            ? QStringLiteral("Family")
                                                            : QStringLiteral("Friends");
            EXPECT_TRUE(state.photoWithIt) << call << " #" << n << ": " << qPrintable(now);
            EXPECT_FALSE(state.journalLeft) << call << " #" << n;
            EXPECT_EQ(TreeOf(book.appDir).value(QStringLiteral("MyID/%1.dat").arg(now)), group);
            ASSERT_TRUE(SyncLinks::OfGroup(paths, now)) << call << " #" << n << ": the link";
            EXPECT_FALSE(QFileInfo::exists(book.appDir + QStringLiteral("History/") + other))
                << call << " #" << n << ": the history stayed behind";
            // The history is the group's: a rename that happened is the next to undo, and the
            // removal before it stays undoable.
            const std::vector<History::Entry> entries = History::Read(paths, now);
            ASSERT_EQ(entries.size(), now == QLatin1String("Family") ? 2u : 1u)
                << call << " #" << n;
            if (now == QLatin1String("Family")) {
                EXPECT_EQ(History::Undo(paths, now).text,
                          QStringLiteral("Renamed the group back to Friends"))
                    << call << " #" << n;
                EXPECT_TRUE(SyncLinks::OfGroup(paths, QStringLiteral("Friends")));
            }
            EXPECT_EQ(History::Undo(paths, QStringLiteral("Friends")).text,
                      QStringLiteral("Restored Person 7"))
                << call << " #" << n;
            if (!outcome.killed)
                break;
            ++killPoints;
        }
    }
    std::printf("[ figures  ] group rename: %d kill points tried\n", killPoints);
    EXPECT_GT(killPoints, 3);
}

// The photo folder cannot be moved (rename #3; #1 writes the journal, #2 moves the file): the
// file is moved back. When moving it back fails too (#4), the box says so, and the next start
// puts the group together.
TEST(GroupRename, AFailedPhotoFolderMoveUndoesOrIsFinishedAtTheNextStart)
{
    if (!HaveTool("strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    for (const char* inject : {"rename:error=EIO:when=3", "rename:error=EIO:when=3+"}) {
        ContactBook book;
        const auto before = TreeOf(book.appDir);
        RunCommand(QStringLiteral("strace"),
                   StraceArgs(QLatin1String(inject), book, QStringLiteral("rename")));
        const QString report = book.ReportText();
        EXPECT_TRUE(report.contains(QStringLiteral("error: Cannot rename"))) << inject;
        if (QLatin1String(inject).endsWith(QLatin1Char('+'))) {
            EXPECT_TRUE(report.contains(QStringLiteral("the next start of the program puts them")))
                << report.toStdString();
            RunCommand(kCase, {book.appDir, QStringLiteral("start"), book.Report()});
            const GroupState state = StateOf(book.appDir);
            ASSERT_EQ(state.files.size(), 1) << inject;
            EXPECT_TRUE(state.photoWithIt) << inject;
            EXPECT_FALSE(state.journalLeft) << inject;
        } else {
            EXPECT_TRUE(TreeOf(book.appDir) == before) << inject << ": a file changed";
            EXPECT_TRUE(report.contains(QStringLiteral("group=Friends")));
        }
    }
}

} // namespace
