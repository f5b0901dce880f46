// A history that is damaged, cut short, copied or raced never harms what it protects: the repair
// acts only on a change it can prove was never made, every readable entry stays readable, a
// copied folder keeps its last save, Undo decides under the lock it writes under, and twin
// groups keep histories of their own.
#include "support/Fixtures.h"

#include "book/Groups.h"
#include "book/History.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{

const QString kG = QStringLiteral("G");

void Save(const DataPaths& paths, const QString& group, const QString& name, const QString& phone,
          const QByteArray& photo = {})
{
    Records::Save(paths, {group, name, name, Person(name, phone), photo, {}});
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString Phone(const DataPaths& paths, const QString& group, const QString& name)
{
    return IniFile(paths.GroupFile(group)).ReadString(name, QStringLiteral("PN"), {});
}

// Three saves of Ann, each with a photo of its own; the third photo and file are current.
struct ThreeSaves {
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    QByteArray photos[3] = {MakeJpeg(8, 8, {10, 10, 10}), MakeJpeg(8, 8, {90, 90, 90}),
                            MakeJpeg(8, 8, {200, 200, 200})};
    QByteArray file, log;
    ThreeSaves()
    {
        dir.Write(QStringLiteral("MyID/G.dat"), "");
        for (int i = 0; i < 3; ++i)
            Save(paths, kG, QStringLiteral("Ann"), QString::number(i), photos[i]);
        file = dir.Read(QStringLiteral("MyID/G.dat"));
        log = ReadAll(History::LogFile(paths, kG));
    }
    QByteArray Photo() const { return dir.Read(QStringLiteral("Photos/G/Ann.jpg")); }
};

// A log cut anywhere (as a disk that lost its last blocks leaves it) is never taken for a
// change that did not happen: the current photo and group file stay as they are.
TEST(HistoryDamage, ALogCutAnywhereLeavesTheCurrentPhotoAndFileAlone)
{
    ThreeSaves s;
    int cuts = 0;
    for (qsizetype at = 0; at < s.log.size(); at += 7) {
        WriteAll(History::LogFile(s.paths, kG), s.log.left(at));
        History::RepairAll(s.paths);
        ASSERT_EQ(s.Photo(), s.photos[2]) << "cut at " << at;
        ASSERT_EQ(s.dir.Read(QStringLiteral("MyID/G.dat")), s.file) << "cut at " << at;
        FileSystem::TakeWarnings();
        ++cuts;
        // Put the kept photos back where a set-aside moved them, for the next cut.
        const QString folder = History::GroupFolder(s.paths, kG);
        QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().absolutePath() != folder)
                QFile::rename(it.filePath(), folder + QLatin1Char('/') + it.fileName());
        }
    }
    EXPECT_GT(cuts, 100);
}

// One byte changed anywhere: start-up changes no current file, and the changes whose entries
// are still whole stay readable.
TEST(HistoryDamage, AFlippedByteHarmsNoCurrentFileAndHidesNoLaterChange)
{
    int stillReadable = 0, runs = 0;
    ThreeSaves first;
    for (qsizetype at = 0; at < first.log.size(); at += 11) {
        ThreeSaves s;
        QByteArray bytes = s.log;
        bytes[at] = char(bytes[at] ^ 0x04);
        WriteAll(History::LogFile(s.paths, kG), bytes);
        History::RepairAll(s.paths);
        FileSystem::TakeWarnings();
        ASSERT_EQ(s.Photo(), s.photos[2]) << "byte " << at;
        ASSERT_EQ(s.dir.Read(QStringLiteral("MyID/G.dat")), s.file) << "byte " << at;
        // The byte lies in one entry at most: at least two of the three stay in the history.
        const std::vector<History::Entry> entries = History::Read(s.paths, kG);
        EXPECT_GE(entries.size(), 2u) << "byte " << at;
        stillReadable += entries.size() >= 2;
        ++runs;
    }
    EXPECT_EQ(stillReadable, runs);
}

QByteArray Damaged(QByteArray log, int entry)
{
    // The entry's "#what" line, misspelt: the entry can no longer be read.
    qsizetype at = -1;
    for (int i = 0; i < entry; ++i)
        at = log.indexOf("#what ", at + 1);
    log[at + 2] = 'X';
    return log;
}

// Saves R1 ... Rn into a new group G, then damages the history's entry of one of them.
void SavedWithOneEntryDamaged(const AppFolder& dir, int saves, int damaged)
{
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    for (int i = 1; i <= saves; ++i)
        Save(paths, kG, QStringLiteral("R%1").arg(i), QString::number(i));
    const QString log = History::LogFile(paths, kG);
    WriteAll(log, Damaged(ReadAll(log), damaged));
}

TEST(HistoryDamage, ADamagedEntryIsSkippedAndReportedAndTheLaterOnesStayUndoable)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    SavedWithOneEntryDamaged(dir, 4, 2);

    int damaged = 0;
    const std::vector<History::Entry> entries = History::Read(paths, kG, &damaged);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(damaged, 1);
    EXPECT_EQ(entries[0].seq, 1u);
    EXPECT_EQ(entries[1].seq, 3u);
    EXPECT_EQ(entries[2].seq, 4u);

    // Undo takes back the newest change, and says once that the log was set aside.
    EXPECT_EQ(History::Undo(paths, kG).text, QStringLiteral("Removed R4"));
    const QStringList warnings = FileSystem::TakeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("damaged"))) << warnings[0].toStdString();
    EXPECT_FALSE(IniFile(paths.GroupFile(kG)).SectionExists(QStringLiteral("R4")));
    EXPECT_EQ(History::Undo(paths, kG).text, QStringLiteral("Removed R3"));
    EXPECT_TRUE(FileSystem::TakeWarnings().isEmpty()) << "reported once";
    // The damaged entry's text is still on disk, in the log set aside.
    const QStringList aside =
        QDir(History::GroupFolder(paths, kG)).entryList({QStringLiteral("damaged-*")}, QDir::Dirs);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(ReadAll(History::GroupFolder(paths, kG) + QLatin1Char('/') + aside[0] +
                        QStringLiteral("/changes.log"))
                    .contains("#wXat Saved R2"));
}

class TightHistory : public ::testing::Test
{
  protected:
    void SetUp() override { History::SetLimits({true, 30, 2 * 1024}); }
    void TearDown() override { History::SetLimits({}); }
};

// The trim drops old entries by their dates and sizes: one it cannot read is never dropped
// with them, it is set aside whole.
TEST_F(TightHistory, TheTrimNeverDropsAnEntryItCannotRead)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    SavedWithOneEntryDamaged(dir, 3, 1);
    for (int i = 4; i <= 40; ++i)
        Save(paths, kG, QStringLiteral("R%1").arg(i), QString(200, QLatin1Char('9')));
    FileSystem::TakeWarnings();
    bool found = false;
    QDirIterator it(History::GroupFolder(paths, kG), {QStringLiteral("changes.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found = found || ReadAll(it.next()).contains("#wXat Saved R1");
    EXPECT_TRUE(found) << "the damaged entry was trimmed away";
    EXPECT_EQ(History::Read(paths, kG).back().seq, 40u);
}

// A save killed after its file was in place and before its entry was marked done, then the
// folder copied to another disk (new inodes and times): the save stands and stays undoable.
TEST(HistoryDamage, ACopiedFolderKeepsTheSaveThatWasNotMarkedDone)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    const QByteArray before = MakeJpeg(8, 8, {1, 2, 3}), after = MakeJpeg(8, 8, {250, 2, 3});
    Save(paths, kG, QStringLiteral("Ann"), QStringLiteral("1"), before);
    Save(paths, kG, QStringLiteral("Ann"), QStringLiteral("2"), after);
    const QString log = History::LogFile(paths, kG);
    QByteArray bytes = ReadAll(log);
    bytes.truncate(bytes.lastIndexOf("#done "));
    WriteAll(log, bytes);

    AppFolder copy;
    QDirIterator it(dir.AppDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        copy.Write(QDir(dir.AppDir()).relativeFilePath(from), ReadAll(from));
    }
    const DataPaths copied(copy.AppDir());
    History::RepairAll(copied);
    EXPECT_EQ(copy.Read(QStringLiteral("Photos/G/Ann.jpg")), after);
    EXPECT_EQ(Phone(copied, kG, QStringLiteral("Ann")), QStringLiteral("2"));
    ASSERT_EQ(History::Read(copied, kG).size(), 2u);
    History::Undo(copied, kG);
    EXPECT_EQ(copy.Read(QStringLiteral("Photos/G/Ann.jpg")), before);
    EXPECT_EQ(Phone(copied, kG, QStringLiteral("Ann")), QStringLiteral("1"));
}

// Undo in one instance while another saves: Undo reads the history under the lock it writes
// under, so it takes back the save it finds there instead of writing over it.
TEST(HistoryDamage, UndoWaitsForASaveOfAnotherWriterAndTakesItBack)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    Save(paths, kG, QStringLiteral("Mia"), QStringLiteral("1"));
    Save(paths, kG, QStringLiteral("Mia"), QStringLiteral("2"));

    std::promise<void> locked;
    std::thread other([&] {
        // Another writer (its own lock: another thread is another holder) is mid-save.
        const FileSystem::FolderLock lock(paths.MyIdFolder());
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Save(paths, kG, QStringLiteral("Mia"), QStringLiteral("3"));
    });
    locked.get_future().wait();
    const History::Outcome undone = History::Undo(paths, kG);
    other.join();
    EXPECT_EQ(undone.text, QStringLiteral("Restored Mia"));
    // The other writer's save is what was taken back; the earlier save stands.
    EXPECT_EQ(Phone(paths, kG, QStringLiteral("Mia")), QStringLiteral("2"));
}

// A rename onto the name of a removed group: the two histories never mix. Undo takes back the
// rename, then the save before it, and the removed group stays listed to be brought back.
TEST(HistoryDamage, ARenameOntoTheNameOfARemovedGroupKeepsTheHistoriesApart)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/Old.dat"), "[Zed]\r\nName=Zed\r\n");
    Groups::RemoveGroupFile(paths, QStringLiteral("Old"));
    dir.Write(QStringLiteral("MyID/Friends.dat"), "");
    Save(paths, QStringLiteral("Friends"), QStringLiteral("Mia"), QStringLiteral("1"));
    Groups::RenameGroup(paths, QStringLiteral("Friends"), QStringLiteral("Old"));
    ASSERT_TRUE(dir.Exists(QStringLiteral("MyID/Old.dat")));

    EXPECT_EQ(History::Undo(paths, QStringLiteral("Old")).text,
              QStringLiteral("Renamed the group back to Friends"));
    EXPECT_EQ(History::Undo(paths, QStringLiteral("Friends")).text, QStringLiteral("Removed Mia"));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Friends.dat")), QByteArray());
    EXPECT_FALSE(dir.Exists(QStringLiteral("MyID/Old.dat")));
    const QStringList histories = History::GroupsWithHistory(paths);
    EXPECT_TRUE(histories.contains(QStringLiteral("Old (removed)")))
        << histories.join(',').toStdString();
    EXPECT_EQ(History::Undo(paths, QStringLiteral("Old (removed)")).text,
              QStringLiteral("Brought back the group Old (removed)"));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Old (removed).dat")), "[Zed]\r\nName=Zed\r\n");
}

// A removed group's photo folder stays where it was: a program that then edits a photo there in
// place does not reach the copy the history keeps, and the group comes back as it was.
TEST(HistoryDamage, ARemovedGroupsPhotosAreCopiesOfTheirOwn)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    const QByteArray photo = MakeJpeg(16, 16, {20, 200, 20});
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    Save(paths, kG, QStringLiteral("Ann"), QStringLiteral("1"), photo);
    Groups::RemoveGroupFile(paths, kG);
    {
        QFile edited(dir.Path(QStringLiteral("Photos/G/Ann.jpg")));
        ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
        edited.seek(100);
        edited.write(QByteArray(200, 'x'));
    }
    EXPECT_EQ(History::Undo(paths, kG).text, QStringLiteral("Brought back the group G"));
    EXPECT_EQ(dir.Read(QStringLiteral("Photos/G/Ann.jpg")), photo);
}

// What a killed writer kept for an entry it never wrote, and what a trim cut short left, go at
// the next change and the next start.
TEST(HistoryDamage, KeptFilesNoEntryNamesGo)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    Save(paths, kG, QStringLiteral("Ann"), QStringLiteral("1"), MakeJpeg(8, 8));
    Save(paths, kG, QStringLiteral("Ann"), QStringLiteral("2"), MakeJpeg(9, 9));
    const QString folder = History::GroupFolder(paths, kG);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/2-1.jpg")));
    // A writer killed after keeping photos for change 3, before writing its entry.
    for (const char* name : {"3-1.jpg", "3-2.jpg", "3.dat"})
        dir.Write(QStringLiteral("History/G/") + QLatin1String(name), "\xFF\xD8\xFF kept");
    Save(paths, kG, QStringLiteral("Bo"), QStringLiteral("3"));
    for (const char* name : {"3-1.jpg", "3-2.jpg", "3.dat"})
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name))) << name;
    // A trim that wrote its new log from change 2 on and was killed before dropping 1's files.
    dir.Write(QStringLiteral("History/G/1-7.jpg"), "\xFF\xD8\xFF left");
    dir.Write(QStringLiteral("History/G/.trim"), "2");
    History::RepairAll(paths);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/1-7.jpg")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.trim")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/2-1.jpg")));
}

// A restore of several steps that fails part way says what it restored before the failure.
TEST(HistoryDamage, ARestoreStoppedPartWaySaysHowFarItGot)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/G.dat"), "");
    Save(paths, kG, QStringLiteral("Ann"), QStringLiteral("1"));
    const quint64 first = History::Read(paths, kG).front().seq;
    Groups::RenameGroup(paths, kG, QStringLiteral("H"));
    Save(paths, QStringLiteral("H"), QStringLiteral("Bo"), QStringLiteral("2"));
    dir.Write(QStringLiteral("MyID/G.dat"), "[Other]\r\n"); // G is taken meanwhile
    try {
        History::RestoreGroup(paths, QStringLiteral("H"), first);
        FAIL() << "restored";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("a group of that name already exists")))
            << e.message().toStdString();
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("restored only part of the way: Removed Bo")))
            << e.message().toStdString();
    }
}

// "Friends.dat" and "friends.dat" (a folder from a case-sensitive disk) are two groups with two
// histories: Undo in one never writes the other's records.
TEST(HistoryDamage, TwinGroupsKeepHistoriesOfTheirOwn)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("MyID/Friends.dat"), "");
    dir.Write(QStringLiteral("MyID/friends.dat"), "");
    Save(paths, QStringLiteral("Friends"), QStringLiteral("Mia"), QStringLiteral("1"));
    EXPECT_TRUE(History::Read(paths, QStringLiteral("friends")).empty());
    EXPECT_EQ(History::Undo(paths, QStringLiteral("friends")).text, QString());
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/friends.dat")), QByteArray());
    EXPECT_EQ(History::Read(paths, QStringLiteral("Friends")).size(), 1u);
    EXPECT_NE(History::GroupFolder(paths, QStringLiteral("Friends")),
              History::GroupFolder(paths, QStringLiteral("friends")));
}

} // namespace
