#include "store/Photo.h"

#include "store/Error.h"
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
