// Saving a record, renaming a group and writing a photo on a full disk, a read-only file
// system, a folder the user may not write, a disk that fails to flush and a rename that
// fails: either the action completes, or every file stays as it was, the error box names
// the file, and the editor keeps what the user typed.
#include "Harness.h"

#include "core/IniFile.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString kCase = QStringLiteral(ROLVIK_FAULT_CASE);

enum class Fault {
    DiskFull,
    ReadOnly,
    AccessDenied,
    FlushFails,
    RenameFails,
    ReadFails,
    ShortRead,
    OpenDenied
};

struct Case {
    Fault fault;
    const char* operation;
    bool mayComplete; // whether the action can honestly succeed despite the fault
};

std::string Name(Fault f)
{
    switch (f) {
    case Fault::DiskFull:
        return "disk full (ENOSPC)";
    case Fault::ReadOnly:
        return "read-only file system (EROFS)";
    case Fault::AccessDenied:
        return "permission denied (EACCES)";
    case Fault::FlushFails:
        return "I/O error on flush (EIO)";
    case Fault::RenameFails:
        return "failed rename";
    case Fault::ReadFails:
        return "I/O error reading the group (EIO)";
    case Fault::ShortRead:
        return "short read of the group";
    case Fault::OpenDenied:
        return "group cannot be opened (EACCES)";
    }
    return {};
}

bool Works(const QString& program, const QStringList& args)
{
    return !RunCommand(program, args).killed && RunCommand(program, args).exitCode == 0;
}

// Why a mechanism cannot run here, or empty when it can.
QString Unavailable(Fault f)
{
    switch (f) {
    case Fault::DiskFull:
    case Fault::ReadOnly:
        return Works(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")})
                   ? QString()
                   : QStringLiteral("no private mount namespace (unshare -m) here");
    case Fault::AccessDenied:
        return ::geteuid() == 0 && HaveTool("setpriv")
                   ? QString()
                   : QStringLiteral("needs root and setpriv to run as another user");
    case Fault::FlushFails:
    case Fault::RenameFails:
    case Fault::ReadFails:
    case Fault::ShortRead:
    case Fault::OpenDenied:
        return HaveTool("strace") ? QString() : QStringLiteral("strace is not installed");
    }
    return {};
}

void OpenUp(const QString& root)
{
    // Readable by everyone, writable by root only: what another user meets.
    QProcess::execute(QStringLiteral("chmod"),
                      {QStringLiteral("-R"), QStringLiteral("a+rX,go-w"), root});
}

// Runs the action under the fault; returns the folder that holds the result.
QString RunUnderFault(Fault fault, ContactBook& book, const QString& operation)
{
    const QString app = book.appDir;
    const QString report = book.Report();
    const QString picked = book.pickedJpg;
    switch (fault) {
    case Fault::DiskFull: {
        // A small private file system, filled up after the contact book is copied in.
        const QString mount = book.base.path() + QStringLiteral("/full");
        const QString out = book.base.path() + QStringLiteral("/out/");
        QDir().mkpath(mount);
        QDir().mkpath(out);
        RunCommand(
            QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral(
                 "mount -t tmpfs -o size=4m tmpfs \"$1\" && cp -a \"$2\"/. \"$1\"/ && "
                 "{ dd if=/dev/zero of=\"$1/.fill\" bs=1k 2>/dev/null; true; } && "
                 "\"$3\" \"$1/\" \"$4\" \"$5\" \"$6\"; rm -f \"$1/.fill\"; cp -a \"$1\"/. \"$7\""),
             QStringLiteral("sh"), mount, app, kCase, operation, report, picked, out});
        return out;
    }
    case Fault::ReadOnly:
        RunCommand(
            QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
                            "\"$2\" \"$1\" \"$3\" \"$4\" \"$5\""),
             QStringLiteral("sh"), app, kCase, operation, report, picked});
        return app;
    case Fault::AccessDenied:
        OpenUp(book.base.path());
        ::chmod(QFile::encodeName(book.reportDir).constData(), 0777);
        RunCommand(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), kCase, app, operation, report, picked});
        return app;
    case Fault::FlushFails:
    case Fault::RenameFails: {
        const QString call =
            fault == Fault::FlushFails ? QStringLiteral("fsync") : QStringLiteral("rename");
        RunCommand(QStringLiteral("strace"),
                   {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), QStringLiteral("-e"),
                    QStringLiteral("trace=") + call, QStringLiteral("-e"),
                    QStringLiteral("inject=%1:error=EIO").arg(call), kCase, app, operation, report,
                    picked});
        return app;
    }
    case Fault::ReadFails:
    case Fault::ShortRead:
    case Fault::OpenDenied: {
        // Only the calls on the group file fail (-P), for the whole run: listing the group at
        // start and the save's own read.
        const QString inject = fault == Fault::ReadFails   ? QStringLiteral("read:error=EIO")
                               : fault == Fault::ShortRead ? QStringLiteral("read:retval=0")
                                                           : QStringLiteral("openat:error=EACCES");
        RunCommand(QStringLiteral("strace"),
                   {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), QStringLiteral("-P"),
                    app + QStringLiteral("MyID/Friends.dat"), QStringLiteral("-e"),
                    QStringLiteral("trace=") + inject.section(QLatin1Char(':'), 0, 0),
                    QStringLiteral("-e"), QStringLiteral("inject=") + inject, kCase, app, operation,
                    report, picked});
        return app;
    }
    }
    return app;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << Name(c.fault) << " / " << c.operation;
}

class Faults : public ::testing::TestWithParam<Case>
{
};

TEST_P(Faults, NothingIsLostAndTheUserIsTold)
{
    const Case& c = GetParam();
    const QString why = Unavailable(c.fault);
    if (!why.isEmpty()) {
        GTEST_SKIP() << Name(c.fault) << ": " << why.toStdString();
    }
    const QString operation = QLatin1String(c.operation);
    ContactBook book;
    const auto before = TreeOf(book.appDir);
    const QString result = RunUnderFault(c.fault, book, operation);
    const auto after = TreeOf(result);
    const QString report = book.ReportText();
    ASSERT_FALSE(report.isEmpty()) << "the action did not run";
    const QString error =
        report.section(QStringLiteral("error: "), 1, 1).section(QLatin1Char('\n'), 0, 0);

    if (error.isEmpty()) {
        EXPECT_TRUE(c.mayComplete) << Name(c.fault) << " / " << c.operation << ": no error shown";
        EXPECT_NE(after, before) << "no error, yet nothing was done";
        return;
    }
    EXPECT_EQ(after.keys(), before.keys()) << Name(c.fault) << " / " << c.operation;
    EXPECT_TRUE(after == before) << Name(c.fault) << " / " << c.operation << ": a file changed";
    const bool namesFile =
        error.contains(QStringLiteral("Friends")) || error.contains(QStringLiteral("Ann.jpg"));
    EXPECT_TRUE(namesFile) << error.toStdString();
    if (operation == QLatin1String("save") || operation == QLatin1String("add")) {
        EXPECT_TRUE(report.contains(QStringLiteral("PN=+47 999 00 111")))
            << "the editor lost the typed phone";
        EXPECT_TRUE(report.contains(operation == QLatin1String("add")
                                        ? QStringLiteral("Name=Zed")
                                        : QStringLiteral("Name=Ann")));
    }
    if (operation == QLatin1String("rename")) {
        EXPECT_TRUE(report.contains(QStringLiteral("group=Friends")));
    }
    std::printf("[ figures  ] %s / %s: %s\n", Name(c.fault).c_str(), c.operation,
                qPrintable(error));
}

const Case kCases[] = {
    {Fault::DiskFull, "save", false},
    {Fault::DiskFull, "photo", false},
    {Fault::DiskFull, "rename", true}, // a rename needs no space
    {Fault::ReadOnly, "save", false},
    {Fault::ReadOnly, "photo", false},
    {Fault::ReadOnly, "rename", false},
    {Fault::AccessDenied, "save", false},
    {Fault::AccessDenied, "photo", false},
    {Fault::AccessDenied, "rename", false},
    {Fault::FlushFails, "save", false},
    {Fault::FlushFails, "photo", false},
    {Fault::FlushFails, "rename", true}, // flushing the folder after a rename is best effort
    {Fault::RenameFails, "save", false},
    {Fault::RenameFails, "photo", false},
    {Fault::RenameFails, "rename", false},
    // A group that cannot be read whole must never be taken for an empty one: the save would
    // then write a file holding only the new record.
    {Fault::ReadFails, "add", false},
    {Fault::ShortRead, "add", false},
    {Fault::OpenDenied, "add", false},
};

INSTANTIATE_TEST_SUITE_P(Injected, Faults, ::testing::ValuesIn(kCases), [](const auto& info) {
    return TestName(Name(info.param.fault).substr(0, Name(info.param.fault).find(" (")) + " " +
                        info.param.operation,
                    info.index);
});

// The folder flush after the new group file is in place fails: the change was made, so the
// replace finishes (list, photos) and the box says what is true, not that nothing happened.
TEST(FolderFlush, FailingAfterTheRenameFinishesTheReplaceAndSaysItWasSaved)
{
    if (!HaveTool("strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    ContactBook book;
    // The only flush of MyID/ itself in a replace is the one after the rename.
    RunCommand(QStringLiteral("strace"),
               {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                QStringLiteral("/dev/null"), QStringLiteral("-P"),
                book.appDir + QStringLiteral("MyID"), QStringLiteral("-e"),
                QStringLiteral("trace=fsync"), QStringLiteral("-e"),
                QStringLiteral("inject=fsync:error=EIO:when=1"), kCase, book.appDir,
                QStringLiteral("replace"), book.Report(), book.pickedJpg});
    const QString report = book.ReportText();
    const IniFile ini(book.appDir + QStringLiteral("MyID/Friends.dat"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Anna")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Ann")));
    EXPECT_TRUE(report.contains(QStringLiteral("listed: Anna")));
    EXPECT_FALSE(report.contains(QStringLiteral("listed: Ann\n")));
    EXPECT_TRUE(QFileInfo::exists(book.appDir + QStringLiteral("Photos/Friends/Anna.jpg")));
    EXPECT_FALSE(QFileInfo::exists(book.appDir + QStringLiteral("Photos/Friends/Ann.jpg")));
    EXPECT_TRUE(report.contains(QStringLiteral("Friends.dat\" was saved, but the folder")))
        << report.toStdString();
}

} // namespace
