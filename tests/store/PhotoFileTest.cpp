#include "book/Photo.h"

#include "book/DataFolder.h"
#include "book/DataPaths.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A picked photo is read only when it is a regular file of sensible size: a FIFO would block
// the window for ever, a link to /dev/zero would read until memory runs out.
TEST(PhotoFile, OnlyRegularFilesOfAPhotosSizeAreRead)
{
    AppFolder dir;
    dir.Write(QStringLiteral("good.jpg"), MakeJpeg(8, 8));
    dir.Write(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n0000", 12));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.Path(QStringLiteral("fifo.jpg"))).constData(), 0600),
              0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.Path(QStringLiteral("zero.jpg"))));
    QDir().mkpath(dir.Path(QStringLiteral("folder.jpg")));
    {
        QFile huge(dir.Path(QStringLiteral("huge.jpg"))); // sparse: takes no disk space
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(Photos::kMaxFileBytes + 1));
    }
    EXPECT_EQ(Photos::ReadFile(dir.Path(QStringLiteral("good.jpg"))), MakeJpeg(8, 8));
    const struct {
        const char* file;
        const char* says;
    } refused[] = {
        {"fifo.jpg", "not a file"},        {"zero.jpg", "not a file"},
        {"folder.jpg", "not a file"},      {"huge.jpg", "too large"},
        {"missing.jpg", "does not exist"}, {"picture.png", "only JPEG photos"},
    };
    for (const auto& c : refused) {
        const QString path = dir.Path(QLatin1String(c.file));
        try {
            Photos::ReadFile(path);
            ADD_FAILURE() << c.file << ": read";
        } catch (const RolvikError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.what();
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
    }
}

} // namespace

namespace
{

TEST(PhotoFile, StartClearsPhotoLeftoversOnlyWhereANoteSaysAWriteWasCutShort)
{
    // Temporary files as writers name them; notes in Photos/ name the folder being written
    // (their tag is that of the name "note", so that notes of other kinds are left alone).
    AppFolder dir;
    const QByteArray partial("partial");
    for (const char* file :
         {"MyID/.rolvik-0123456789abcdef-x1.tmp", "Photos/Friends/.rolvik-0123456789abcdef-a1.tmp",
          "Photos/Other/.rolvik-0123456789abcdef-b1.tmp",
          "Photos/Busy/.rolvik-0123456789abcdef-c1.tmp"})
        dir.Write(QLatin1String(file), partial);
    dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\n");
    dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), MakeJpeg(8, 8));
    dir.Write(QStringLiteral("Photos/.rolvik-3bf8fbbad1587cdd-n1.tmp"), "Friends");
    dir.Write(QStringLiteral("Photos/.rolvik-3bf8fbbad1587cdd-n2.tmp"), ""); // died at once
    dir.Write(QStringLiteral("Photos/.rolvik-3bf8fbbad1587cdd-n3.tmp"), "Busy");
    dir.Write(QStringLiteral("Photos/.rolvik-3bf8fbbad1587cdd-n4.tmp"), "../MyID");
    // Another instance is still writing into Busy.
    const FileSystem::FolderLock writer(dir.Path(QStringLiteral("Photos/Busy")));
    DataFolder::RemoveLeftovers(DataPaths(dir.AppDir()));
    EXPECT_EQ(
        dir.Tree(),
        QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Friends.dat"),
                     QStringLiteral("Photos/"),
                     QStringLiteral("Photos/.rolvik-3bf8fbbad1587cdd-n3.tmp"),
                     QStringLiteral("Photos/Busy/"),
                     QStringLiteral("Photos/Busy/.rolvik-0123456789abcdef-c1.tmp"),
                     QStringLiteral("Photos/Friends/"), QStringLiteral("Photos/Friends/Ann.jpg"),
                     QStringLiteral("Photos/Other/"),
                     QStringLiteral("Photos/Other/.rolvik-0123456789abcdef-b1.tmp")}))
        << "Other has no note: its folder is not listed at start";
}

TEST(PhotoFile, AFinishedPhotoWriteLeavesNoNote)
{
    AppFolder dir;
    QDir().mkpath(dir.Path(QStringLiteral("Photos/Friends")));
    Photos::Write(dir.Path(QStringLiteral("Photos/Friends/Ann.jpg")), MakeJpeg(8, 8));
    EXPECT_EQ(dir.Tree(), QStringList({QStringLiteral("Photos/"), QStringLiteral("Photos/Friends/"),
                                       QStringLiteral("Photos/Friends/Ann.jpg")}));
}

} // namespace

// A folder listed once finds every photo where a lookup of its own would: the exact name first,
// else the first name in another letter case, never a temporary file, else the name as asked.
TEST(PhotoFile, AFolderListedOnceFindsWhatEachLookupFinds)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    for (const char* file : {"Ann.jpg", "ann.jpg", "BO.jpg", "Zoë.JPG", "cy.jpg.txt"})
        dir.Write(QStringLiteral("Photos/Friends/") + QString::fromUtf8(file), "x");
    dir.Write(QStringLiteral("Photos/Friends/.rolvik-0123456789abcdef-ABCDEF.tmp"), "x");
    GroupPhotos listed(paths, QStringLiteral("Friends"));
    listed.ListOnce();
    const GroupPhotos each(paths, QStringLiteral("Friends"));
    for (const char* record : {"Ann", "ann", "ANN", "bo", "Bo", "zoë", "ZOË", "cy", "Di",
                               ".rolvik-0123456789abcdef-ABCDEF"}) {
        const QString name = QString::fromUtf8(record);
        EXPECT_EQ(listed.File(name), each.File(name)) << record;
    }
    EXPECT_EQ(listed.File(QStringLiteral("bo")), dir.Path(QStringLiteral("Photos/Friends/BO.jpg")));
}
