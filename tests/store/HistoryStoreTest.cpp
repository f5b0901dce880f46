// The history beside the data: any record change taken back gives the group file byte for byte,
// whatever the file looks like, and the history stays within its limits without ever losing
// the change just made.
#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include "book/Groups.h"
#include "book/History.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/IniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{

// Every parse the store keeps after the undo reads like a fresh parse of the file.
void ExpectParseIsFresh(const QString& path)
{
    const IniSnapshot kept = IniFile(path).Snapshot();
    IniFile::DropCache();
    EXPECT_EQ(kept.DifferenceFrom(IniFile(path).Snapshot()), QString());
}

// Files as people and other programs leave them: LF or CR LF line ends, text before the first
// section, comments, a name that stands twice, blank lines, Windows-1252 bytes. No lone CR and
// no unfinished last line: a change that adds a section after such a line ends it with LF first,
// and that line end stays after an undo (it reads the same; see the test after this one).
QByteArray UnusualFile(RandomPicks& pick)
{
    static const char* const ends[] = {"\r\n", "\n"};
    static const char* const lines[] = {"Name=x",       "PN=+47 1",      "; a comment",   "",
                                        "  Tag = a,b ", "Hobby=caf\xe9", "no equals sign"};
    QByteArray file = pick.Between(0, 1) ? "; made by hand\r\n" : "";
    const int records = pick.Between(1, 7);
    for (int r = 0; r < records; ++r) {
        const char* end = pick.Pick(ends);
        // Now and then a name stands twice: reads see the first one.
        const int name = pick.Between(0, 5) == 0 && r > 0 ? r - 1 : r;
        file += "[R" + QByteArray::number(name) + "]" + end;
        for (int n = pick.Between(0, 4); n > 0; --n)
            file += QByteArray(pick.Pick(lines)) + end;
    }
    if (!file.endsWith('\n'))
        file += "\r\n";
    return file;
}

TEST(History, EveryRecordChangeTakenBackGivesTheFileByteForByte)
{
    int checked = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomPicks pick(seed);
        AppFolder dir;
        const DataPaths paths(dir.AppDir());
        const QByteArray file = UnusualFile(pick);
        dir.Write(QStringLiteral("MyID/G.dat"), file);
        dir.Write(QStringLiteral("Photos/G/R0.jpg"), MakeJpeg(8, 8));
        const QString path = dir.Path(QStringLiteral("MyID/G.dat"));
        const QStringList names = IniFile(path).ReadSections();
        const QString some = names.value(pick.Between(0, int(names.size()) - 1));
        const QString fresh = QStringLiteral("New %1").arg(seed);
        QString what;
        switch (pick.Between(0, 3)) {
        case 0: // save over a record that is there, with a photo
            Records::Save(paths, {QStringLiteral("G"),
                                  some,
                                  some,
                                  Person(some, QStringLiteral("9")),
                                  MakeJpeg(9, 9),
                                  {}});
            what = QStringLiteral("save over ") + some;
            break;
        case 1:
            Records::Save(paths, {QStringLiteral("G"), fresh, fresh, Person(fresh, {}), {}, {}});
            what = QStringLiteral("new record");
            break;
        case 2:
            Records::Remove(paths, QStringLiteral("G"), some);
            what = QStringLiteral("remove ") + some;
            break;
        default:
            Records::Save(paths, {QStringLiteral("G"), fresh, fresh, Person(fresh, {}), {}, some});
            what = QStringLiteral("replace ") + some;
            break;
        }
        ASSERT_NE(dir.Read(QStringLiteral("MyID/G.dat")), file) << seed;
        const History::Outcome undone = History::Undo(paths, QStringLiteral("G"));
        EXPECT_FALSE(undone.text.isEmpty());
        EXPECT_EQ(dir.Read(QStringLiteral("MyID/G.dat")), file)
            << "seed " << seed << ", " << qPrintable(what) << ":\n"
            << file.toPercentEncoding().constData();
        EXPECT_EQ(dir.Read(QStringLiteral("Photos/G/R0.jpg")), MakeJpeg(8, 8)) << seed;
        EXPECT_FALSE(dir.Exists(QStringLiteral("Photos/G/%1.jpg").arg(fresh))) << seed;
        ExpectParseIsFresh(path);
        if (::testing::Test::HasFailure())
            return;
        ++checked;
    }
    EXPECT_EQ(checked, 300);
}

// A section that ended the file without a line end comes back with one: anywhere but last it
// would run into the next header. (A section added after an unfinished last line ends that line
// first; taking the section back leaves the line end.)
TEST(History, ASectionWithoutItsLineEndComesBackWholeBeforeTheNextOne)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "[A]\r\nName=A\r\n[B]\r\nName=B");
    Records::Remove(paths, QStringLiteral("G"), QStringLiteral("B"));
    Records::Save(paths, {QStringLiteral("G"),
                          QStringLiteral("C"),
                          QStringLiteral("C"),
                          Person(QStringLiteral("C"), {}),
                          {},
                          {}});
    History::RestoreGroup(paths, QStringLiteral("G"),
                          History::Read(paths, QStringLiteral("G")).front().seq);
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/G.dat")), "[A]\r\nName=A\r\n[B]\r\nName=B\r\n");
}

// The files an entry keeps are its own, beside the log: a log edited to name another file (to
// have a restore read it into the group) is not followed there.
TEST(History, AnEntryNamingAFileOutsideItsFolderIsNotTaken)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), Crlf("[A]\nName=A\n"));
    dir.Write(QStringLiteral("secret.txt"), "not a group");
    Groups::RemoveGroupFile(paths, QStringLiteral("G"));
    ASSERT_EQ(History::Read(paths, QStringLiteral("G")).size(), 1u);
    const QString log = History::LogFile(paths, QStringLiteral("G"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    bytes.replace("#group-file 1.dat", "#group-file ../../secret.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_TRUE(History::Read(paths, QStringLiteral("G")).empty());
    EXPECT_EQ(History::Undo(paths, QStringLiteral("G")).text, QString());
    EXPECT_FALSE(dir.Exists(QStringLiteral("MyID/G.dat")));
}

qint64 Bytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

class Bounded : public ::testing::Test
{
  protected:
    void SetUp() override { History::SetLimits({true, 30, 40 * 1024}); }
    void TearDown() override { History::SetLimits({}); }
};

TEST_F(Bounded, OldestChangesGoFirstAndTheHistoryStaysWithinItsSize)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    const QByteArray photo = MakeJpeg(64, 64); // a few kilobytes a save
    for (int i = 0; i < 300; ++i)
        Records::Save(paths, {QStringLiteral("G"),
                              QStringLiteral("Ann"),
                              QStringLiteral("Ann"),
                              Person(QStringLiteral("Ann"), QString::number(i)),
                              photo,
                              {}});
    const std::vector<History::Entry> kept = History::Read(paths, QStringLiteral("G"));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().seq, 300u) << "the newest change stays";
    EXPECT_LT(kept.size(), 300u) << "nothing was dropped";
    EXPECT_LE(Bytes(History::GroupFolder(paths, QStringLiteral("G"))), 40 * 1024 + 8 * 1024);
    // Dropped entries take their photos with them: each kept photo belongs to a kept entry.
    for (const QString& name : QDir(History::GroupFolder(paths, QStringLiteral("G")))
                                   .entryList({QStringLiteral("*.jpg")}, QDir::Files))
        EXPECT_GE(name.section(QLatin1Char('-'), 0, 0).toULongLong(), kept.front().seq)
            << name.toStdString();
    // What is kept still works: the last change goes back.
    History::Undo(paths, QStringLiteral("G"));
    EXPECT_EQ(IniFile(paths.GroupFile(QStringLiteral("G")))
                  .ReadString(QStringLiteral("Ann"), QStringLiteral("PN"), {}),
              QStringLiteral("298"));
}

TEST_F(Bounded, ChangesOlderThanTheDaysKeptGoAndTheChangeJustMadeStaysWhateverItsSize)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    for (int i = 0; i < 5; ++i)
        Records::Save(paths, {QStringLiteral("G"),
                              QStringLiteral("R%1").arg(i),
                              QStringLiteral("R%1").arg(i),
                              Person(QStringLiteral("R"), {}),
                              {},
                              {}});
    // Five changes made 40 days ago: their times in the log say so.
    const QString log = History::LogFile(paths, QStringLiteral("G"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray old =
        QDateTime::currentDateTimeUtc().addDays(-40).toString(Qt::ISODateWithMs).toLatin1();
    bytes = QString::fromLatin1(bytes)
                .replace(QRegularExpression(QStringLiteral("^(#change \\d+ )\\S+"),
                                            QRegularExpression::MultilineOption),
                         QStringLiteral("\\1") + QString::fromLatin1(old))
                .toLatin1();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(History::Read(paths, QStringLiteral("G")).size(), 5u);

    // A group far larger than the bytes kept, removed: its entry stays, alone.
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "[P" + QByteArray::number(i) + "]\r\nName=Person " + QByteArray::number(i) + "\r\n";
    dir.Write(QStringLiteral("MyID/G.dat"), big);
    Groups::RemoveGroupFile(paths, QStringLiteral("G"));
    const std::vector<History::Entry> kept = History::Read(paths, QStringLiteral("G"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().kind, QStringLiteral("remove-group"));
    History::Undo(paths, QStringLiteral("G"));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/G.dat")), big);
}

} // namespace
