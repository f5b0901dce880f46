// The search's index kept beside the data for a process that searches once: taken only for the
// group file it was built from, never stored for a file that may still change unseen, and
// refused whole when damaged.
#include "support/Fixtures.h"

#include "search/BookIndex.h"
#include "search/StoredIndex.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

namespace
{

using Search::BookIndex;
namespace Stored = Search::StoredIndex;

const char* const kFamily = "[Anna M\xC3\xBCller]\nName=Anna M\xC3\xBCller\nMail=anna@example.org\n"
                            "Card1=EMAIL;TYPE=work:anna.m@work.example\n"
                            "[Per Berg]\nName=Per Berg\nMail=per@example.org\n";

QStringList Found(const DataPaths& paths, const QString& typed, bool stored = true)
{
    BookIndex index(paths);
    index.UseStoredIndexes(stored);
    index.Refresh();
    QStringList out;
    for (const Search::Hit& hit : index.Find(SearchText::Query(typed), 50).hits)
        out << hit.record + QLatin1Char(' ') + index.MailAddresses(hit).join(QLatin1Char(','));
    return out;
}

// Waits until the file's times are old enough for its index to be stored.
void Settle(const QString& file)
{
    const QFileInfo info(file);
    const qint64 at = std::max(info.lastModified().toMSecsSinceEpoch(),
                               info.metadataChangeTime().toMSecsSinceEpoch()) +
                      3100;
    if (const qint64 wait = at - QDateTime::currentMSecsSinceEpoch(); wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
}

// Writes the file's bytes in place (same inode) and puts its modification time back, as a
// program that restores times would: only its change time tells.
void RewriteInPlace(const QString& path, const QByteArray& bytes)
{
    struct stat before {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct StoredIndex : ::testing::Test {
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    QString group = dir.Path(QStringLiteral("MyID/Family.dat"));
    QString stored = dir.Path(QStringLiteral("Search/Family.idx"));
    void SetUp() override { dir.Write(QStringLiteral("MyID/Family.dat"), Crlf(kFamily)); }
};

TEST_F(StoredIndex, TakenWhileTheFileIsAsItWasAndNeverAfter)
{
    // Just written: its times may not change at the next write within the same clock tick.
    EXPECT_EQ(Found(paths, QStringLiteral("muller")),
              QStringList{QStringLiteral("Anna Müller anna@example.org,anna.m@work.example")});
    EXPECT_FALSE(QFileInfo::exists(stored));
    Settle(group);
    Found(paths, QStringLiteral("muller"));
    ASSERT_TRUE(QFileInfo::exists(stored));

    // What is stored is what a later search reads: a name changed in the stored index is found.
    QByteArray bytes = dir.Read(QStringLiteral("Search/Family.idx"));
    ASSERT_EQ(bytes.count("Per Berg"), 2) << "the record's name and its Name key";
    bytes.replace("Per Berg", "Pia Berg");
    dir.Write(QStringLiteral("Search/Family.idx"), bytes);
    EXPECT_EQ(Found(paths, QStringLiteral("pia")),
              QStringList{QStringLiteral("Pia Berg per@example.org")});

    // The group changed in place with its size and modification time kept: read again.
    QByteArray changed = Crlf(kFamily);
    changed.replace("per@example.org", "per@example.net");
    RewriteInPlace(group, changed);
    EXPECT_EQ(Found(paths, QStringLiteral("berg")),
              QStringList{QStringLiteral("Per Berg per@example.net")});
    EXPECT_TRUE(Found(paths, QStringLiteral("pia")).isEmpty());
}

TEST_F(StoredIndex, GroupsGoneTakeTheirIndexWith)
{
    Settle(group);
    Found(paths, QStringLiteral("berg"));
    ASSERT_TRUE(QFileInfo::exists(stored));
    QFile::remove(group);
    EXPECT_TRUE(Found(paths, QStringLiteral("berg")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(stored));
}

// Any damage makes the index refused whole, and the group is read instead.
TEST_F(StoredIndex, DamagedIndexIsRefused)
{
    Settle(group);
    Found(paths, QStringLiteral("berg"));
    const QByteArray good = dir.Read(QStringLiteral("Search/Family.idx"));
    ASSERT_GT(good.size(), 100);
    const std::optional<Stored::Stamp> stamp = Stored::StampOf(group);
    ASSERT_TRUE(stamp);
    ASSERT_TRUE(Stored::Decode(good, *stamp));
    const qsizetype header = 72, counts = header + 16;
    const auto patched = [&good](qsizetype at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut short", good.left(good.size() - 1)},
        {"one byte more", good + 'x'},
        {"header only", good.left(header)},
        {"another magic", patched(0, "XLVK")},
        {"another layout of fields", patched(8, QByteArray(4, '\x7f'))},
        {"another file size in the stamp", patched(32, QByteArray(1, '\x01'))},
        {"a record count that does not fit", patched(header, QByteArray(8, '\xff'))},
        {"the first record not at the start", patched(counts, QByteArray(1, '\x01'))},
        {"a record not led by its name", patched(good.lastIndexOf('\x01'), "A")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Stored::Decode(c.bytes, *stamp)) << c.what;
        dir.Write(QStringLiteral("Search/Family.idx"), c.bytes);
        EXPECT_EQ(Found(paths, QStringLiteral("berg")),
                  QStringList{QStringLiteral("Per Berg per@example.org")})
            << c.what;
    }
}

} // namespace
