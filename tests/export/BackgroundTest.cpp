// Exports and imports on a worker thread, as the window runs them, while this thread reads the
// same group, and cancelled part-way: ThreadSanitizer runs these.
#include "support/Fixtures.h"

#include "book/Groups.h"
#include "book/ListingReader.h"
#include "book/Records.h"
#include "core/IniFile.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/SaveFile.h"
#include "interchange/Birthdays.h"
#include "interchange/CsvWriter.h"
#include "interchange/Interchange.h"
#include "interchange/ListWriters.h"
#include "rules/CategoryFilter.h"
#include "rules/RecordTable.h"
#include "rules/ViewerModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{

class BackgroundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Groups::CheckMyID(paths);
        for (int i = 0; i < 300; ++i)
            Records::Save(paths, {QStringLiteral("Friends"),
                                  QStringLiteral("Person %1").arg(i),
                                  {},
                                  Person(QStringLiteral("Person %1").arg(i), "+47 22 00 00 00"),
                                  i % 50 == 0 ? MakeJpeg(8, 8) : QByteArray(),
                                  {}});
        cards = Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")});
        dir.Write(QStringLiteral("in.vcf"), cards);
    }

    // Runs `work` on a thread of its own while this one reads the group as the window does.
    void AlongsideReads(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        int reads = 0;
        while (!done || reads == 0) {
            const IniSnapshot file = IniFile(paths.GroupFile(QStringLiteral("Friends"))).Snapshot();
            EXPECT_GE(file.SectionCount(), 300);
            ++reads;
        }
        worker.join();
    }

    // A group of 2,600 records, written directly: several blocks of the exports that write
    // blocks of records on several threads. One record of 97 keeps a card line, one of 83 has a
    // value outside UTF-8, and three have photos.
    QString WriteLargeGroup()
    {
        const QString group = QStringLiteral("Large");
        {
            IniFile::Batch batch{IniFile(paths.GroupFile(group))};
            for (int i = 0; i < 2600; ++i) {
                const QString name = QStringLiteral("Member %1").arg(i);
                std::vector<std::pair<QString, QString>> entries = {
                    {QStringLiteral("Name"), name},
                    {QStringLiteral("PN"), QStringLiteral("+47 %1").arg(i)},
                    {QStringLiteral("Tag"), QStringLiteral("a, b")}};
                if (i % 97 == 0)
                    entries.emplace_back(QStringLiteral("Card1"),
                                         QStringLiteral("NOTE:kept %1").arg(i));
                batch.WriteSection(name, entries);
            }
            batch.Commit();
        }
        // One record of 83 has a value outside UTF-8: the long way reads it as Windows-1252.
        QByteArray bytes = dir.Read(QStringLiteral("MyID/Large.dat"));
        for (int i = 0; i < 2600; i += 83) {
            const QByteArray line = "PN=+47 " + QByteArray::number(i) + "\r\n";
            const qsizetype at = bytes.indexOf("[Member " + QByteArray::number(i) + "]");
            bytes.replace(bytes.indexOf(line, at), line.size(),
                          "PN=+47 " + QByteArray::number(i) + " caf\xE9\r\n");
        }
        dir.Write(QStringLiteral("MyID/Large.dat"), bytes);
        for (const int i : {5, 700, 1999})
            Records::WritePhoto(paths, group, QStringLiteral("Member %1").arg(i), MakeJpeg(8, 8));
        return group;
    }

    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    QByteArray cards;
};

TEST_F(BackgroundTest, AnExportCancelledPartWayLeavesTheOldFileAndOneFinishedCountsEveryRecord)
{
    const QString target = dir.Path(QStringLiteral("out.vcf"));
    dir.Write(QStringLiteral("out.vcf"), "the old file");
    Progress progress;
    progress.CancelAfter(120);
    bool cancelled = false;
    AlongsideReads([&] {
        SaveFile file(target);
        try {
            Interchange::WriteVCardOfGroups(paths, {QStringLiteral("Friends")}, VCard::Version::V4,
                                            file, nullptr, &progress);
            file.Commit();
        } catch (const Progress::Cancelled&) {
            cancelled = true;
        }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progress.Done(), 120);
    EXPECT_EQ(progress.Total(), 300);
    EXPECT_EQ(dir.Read(QStringLiteral("out.vcf")), "the old file");
    EXPECT_EQ(QDir(dir.AppDir()).entryList(QDir::Files | QDir::Hidden).size(), 2) // in, out
        << QDir(dir.AppDir())
               .entryList(QDir::Files | QDir::Hidden)
               .join(QLatin1Char(' '))
               .toStdString();

    Progress whole;
    AlongsideReads([&] {
        SaveFile file(target);
        Interchange::WriteVCardOfGroups(paths, {QStringLiteral("Friends")}, VCard::Version::V4,
                                        file, nullptr, &whole);
        file.Commit();
    });
    EXPECT_EQ(whole.Done(), 300);
    EXPECT_EQ(dir.Read(QStringLiteral("out.vcf")), cards);
}

// A large group's cards are written a block at a time on several threads: the file holds
// every card in the group's order, each as the record written alone gives it, the ones that
// take the long way (a value outside UTF-8, a kept card line) at their places among them.
TEST_F(BackgroundTest, ALargeGroupsCardsWrittenOnSeveralThreadsComeInTheGroupsOrder)
{
    const QString group = WriteLargeGroup();
    const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
    QByteArray expected;
    for (int s = 0; s < file.SectionCount(); ++s) {
        const QString name = file.SectionName(s);
        QFile photo(paths.PhotoFile(group, name));
        expected += VCard::Write({name, ReadRecord(file, s),
                                  photo.open(QIODevice::ReadOnly) ? photo.readAll() : QByteArray(),
                                  VCard::CardUid(group, name, QString())},
                                 VCard::Version::V4);
    }
    const QString target = dir.Path(QStringLiteral("large.vcf"));
    Progress progress;
    AlongsideReads([&] {
        SaveFile out(target);
        Interchange::WriteVCardOfGroups(paths, {group}, VCard::Version::V4, out, nullptr,
                                        &progress);
        out.Commit();
    });
    EXPECT_EQ(progress.Done(), 2600);
    EXPECT_EQ(dir.Read(QStringLiteral("large.vcf")), expected);
    EXPECT_TRUE(expected.contains("caf\xC3\xA9") && expected.contains("NOTE:kept 97") &&
                expected.contains("PHOTO:"));

    // Read back on several threads, those cards give the group one thread gives.
    Parallel::MaxThreads() = 1;
    const auto one = Interchange::ImportVCard(paths, target, QStringLiteral("One"));
    Parallel::MaxThreads() = 4;
    Interchange::ImportReport several;
    AlongsideReads(
        [&] { several = Interchange::ImportVCard(paths, target, QStringLiteral("Several")); });
    Parallel::MaxThreads() = 0;
    EXPECT_EQ(several.records, one.records);
    EXPECT_EQ(several.records.size(), 2600);
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Several.dat")),
              dir.Read(QStringLiteral("MyID/One.dat")));
    EXPECT_EQ(dir.Tree().filter(QStringLiteral("Several")).size(),
              dir.Tree().filter(QStringLiteral("One")).size()); // the photos

    // Cancelled while the file is still being read ahead: nothing changes, the reader stops.
    const QStringList tree = dir.Tree();
    Parallel::MaxThreads() = 2;
    Progress cut;
    cut.CancelAfter(300);
    AlongsideReads([&] {
        EXPECT_THROW(Interchange::ImportVCard(paths, target, QStringLiteral("Cut"), &cut),
                     Progress::Cancelled);
    });
    Parallel::MaxThreads() = 0;
    EXPECT_EQ(dir.Tree(), tree);
}

// A file of 17 MB read as blocks side by side gives what one pass over it gives: the same
// group, every card counted, and a fault in a late block told in the same words, with the
// same line. Among the faults, places a block must not be cut: a soft break of a
// quoted-printable value that takes the "END:VCARD" after it in, and a line that only looks
// like "BEGIN:VCARD".
TEST_F(BackgroundTest, AFileReadInBlocksSideBySideGivesWhatOnePassGives)
{
    const QByteArray ambition = QByteArray("Sail around Troms and climb every peak ").repeated(22);
    const auto file = [&](int cards, const std::function<QByteArray(int)>& extra) {
        QByteArray bytes;
        for (int i = 0; i < cards; ++i) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Person " + QByteArray::number(i) +
                              "\r\nX-ROLVIK-AMBITION:";
            for (qsizetype at = 0; at < ambition.size(); at += 60)
                card += (at ? "\r\n " : "") + ambition.mid(at, 60);
            card += "\r\nX-ROLVIK-RECORD:Person " + QByteArray::number(i) + "\r\n" + extra(i) +
                    "END:VCARD\r\n";
            bytes += card;
        }
        return bytes;
    };
    const auto lineOf = [](const QByteArray& bytes, qsizetype at) {
        return int(QByteArrayView(bytes).first(at).count('\n')) + 1;
    };
    // Each file imported by one pass and in blocks: the error's words, or the group's file.
    const auto both = [&](const QByteArray& bytes) {
        dir.Write(QStringLiteral("in/big.vcf"), bytes);
        std::array<QString, 2> outcome;
        for (const size_t threads : {1, 4}) {
            Parallel::MaxThreads() = threads;
            const QString group = QStringLiteral("Big%1").arg(threads);
            Progress progress;
            try {
                const auto report = Interchange::ImportVCard(
                    paths, dir.Path(QStringLiteral("in/big.vcf")), group, &progress);
                EXPECT_EQ(progress.Total(), report.cards);
                outcome[threads == 4] = QString::fromUtf8(dir.Read("MyID/" + group + ".dat"));
            } catch (const RolvikError& e) {
                outcome[threads == 4] = e.message();
            }
        }
        Parallel::MaxThreads() = 0;
        return outcome;
    };

    const QByteArray plain = file(17000, [](int i) {
        return i % 1000 == 7 ? QByteArray("NOTE:kept as a card line\r\n") : QByteArray();
    });
    // Counted in two parts on four threads: blank lines at its end make a card's "BEGIN:VCARD"
    // stand across the place where they meet.
    QByteArray good = plain;
    const qsizetype across = good.indexOf("BEGIN:VCARD", good.size() / 2) + 5;
    good += QByteArray("\r\n").repeated((2 * across - good.size()) / 2);
    if (good.size() % 2)
        good += '\n';
    ASSERT_EQ(good.size() / 2, across);
    ASSERT_GT(good.size(), 16 << 20);
    const auto whole = both(good);
    EXPECT_EQ(whole[1], whole[0]);
    EXPECT_EQ(whole[0].count(QStringLiteral("[Person ")), 17000);

    // A card without a name late in the file.
    QByteArray nameless = good;
    const qsizetype at = nameless.indexOf("FN:Person 15000\r\n");
    nameless.remove(at, qstrlen("FN:Person 15000\r\n"));
    const qsizetype record = nameless.indexOf("X-ROLVIK-RECORD:Person 15000");
    nameless.replace(record, qstrlen("X-ROLVIK-RECORD"), "X-OTHER");
    const auto told = both(nameless);
    EXPECT_EQ(told[1], told[0]);
    EXPECT_TRUE(told[0].contains(QStringLiteral("card 15001 (line %1)")
                                     .arg(lineOf(nameless, nameless.lastIndexOf("BEGIN", at)))))
        << told[0].toStdString();

    // A soft break before "END:VCARD", then a line that looks like a card's beginning.
    for (const QByteArray& trap :
         {QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:soft=\r\n"), QByteArray()}) {
        QByteArray bytes = file(17000, [&trap](int i) { return i == 12000 ? trap : QByteArray(); });
        if (trap.isEmpty())
            bytes.replace(bytes.indexOf("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Person 13000"),
                          qstrlen("BEGIN:VCARD"), "BEGIN:VCARDS");
        const auto outcome = both(bytes);
        EXPECT_EQ(outcome[1], outcome[0]);
        EXPECT_FALSE(outcome[0].startsWith(QLatin1Char('['))) << "refused";
    }
}

TEST_F(BackgroundTest, AnImportCancelledAtAnyCardChangesNothing)
{
    const QStringList tree = dir.Tree();
    const QByteArray group = dir.Read(QStringLiteral("MyID/Friends.dat"));
    for (const qint64 at : {1, 150, 300}) {
        Progress progress;
        progress.CancelAfter(at);
        bool cancelled = false;
        AlongsideReads([&] {
            try {
                Interchange::ImportVCard(paths, dir.Path(QStringLiteral("in.vcf")),
                                         QStringLiteral("Friends"), &progress);
            } catch (const Progress::Cancelled&) {
                cancelled = true;
            }
        });
        EXPECT_TRUE(cancelled) << at;
        EXPECT_EQ(progress.Total(), 300);
        EXPECT_EQ(dir.Read(QStringLiteral("MyID/Friends.dat")), group) << at;
        EXPECT_EQ(dir.Tree(), tree) << at;
    }

    Progress whole;
    Interchange::ImportReport report;
    AlongsideReads([&] {
        report = Interchange::ImportVCard(paths, dir.Path(QStringLiteral("in.vcf")),
                                          QStringLiteral("Friends"), &whole);
    });
    EXPECT_EQ(report.records.size(), 300);
    EXPECT_EQ(whole.Done(), 300);
    EXPECT_EQ(IniFile(paths.GroupFile(QStringLiteral("Friends"))).ReadSections().size(), 600);
}

// A list saved from the grid's rows on a worker thread while this one reads the same parses:
// the same bytes as on this thread, and a Cancel part way leaves no file.
TEST_F(BackgroundTest, AListFromTheGridsRowsOnAWorker)
{
    RecordTable table;
    ListRecords(paths, {false, {QStringLiteral("Friends")}, {}, true}, table, [](int) {});
    const GridRows rows(table, table.Count(), -1);
    const QDateTime now(QDate(2027, 1, 3), QTime(12, 0), Qt::UTC);
    const QString here = dir.Path(QStringLiteral("here.xml")),
                  there = dir.Path(QStringLiteral("there.xml"));
    SaveList(rows, ListType::Xml, here, now);
    AlongsideReads([&] {
        Progress progress;
        SaveList(rows, ListType::Xml, there, now, &progress);
        EXPECT_EQ(progress.Done(), 300);
    });
    EXPECT_EQ(dir.Read(QStringLiteral("there.xml")), dir.Read(QStringLiteral("here.xml")));
    AlongsideReads([&] {
        Progress progress;
        progress.CancelAfter(150);
        EXPECT_THROW(
            SaveList(rows, ListType::Text, dir.Path(QStringLiteral("cut.txt")), now, &progress),
            Progress::Cancelled);
    });
    EXPECT_FALSE(dir.Exists(QStringLiteral("cut.txt")));

    // A grid of many blocks, written on several threads, gives the list one thread writes.
    const GridRows large = GroupRows(paths, WriteLargeGroup());
    for (const ListType type : {ListType::Html, ListType::Xml, ListType::Text}) {
        Parallel::MaxThreads() = 1;
        SaveList(large, type, here, now);
        Parallel::MaxThreads() = 4;
        AlongsideReads([&] { SaveList(large, type, there, now); });
        Parallel::MaxThreads() = 0;
        EXPECT_EQ(dir.Read(QStringLiteral("there.xml")), dir.Read(QStringLiteral("here.xml")));
        EXPECT_GT(dir.Read(QStringLiteral("here.xml")).size(), 2600 * 27 * 4);
    }
}

// The CSV export's group mode: the group listed and written on a worker gives the bytes this
// thread gives.
TEST_F(BackgroundTest, ACsvOfAGroupListedOnAWorker)
{
    const std::vector<bool> every(kViewerColumnCount, true);
    const auto csv = [&](const GridRows& rows) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CsvWriter writer(out, every);
        writer.WriteRows(rows);
        writer.Flush();
        return out.data();
    };
    const QByteArray here = csv(GroupRows(paths, QStringLiteral("Friends")));
    QByteArray there;
    AlongsideReads([&] { there = csv(GroupRows(paths, QStringLiteral("Friends"))); });
    EXPECT_EQ(there, here);
    EXPECT_EQ(here.count('\n'), 301); // the header and every record

    // A group of many blocks, written on several threads: its rows in order, each as written
    // alone.
    const GridRows large = GroupRows(paths, WriteLargeGroup());
    QByteArray expected = CsvHeader(every).toUtf8() + "\r\n";
    for (int r = 0; r < large.RowCount(); ++r)
        expected += CsvRow(large, r, every).toUtf8() + "\r\n";
    AlongsideReads([&] { there = csv(large); });
    EXPECT_EQ(there, expected);
    EXPECT_EQ(large.RowCount(), 2600);
}

// What follows another program's writes reads the group on a thread of its own while this one
// (the window's) goes on writing it: each read comes back here, one asked for during another
// comes after it, and the last sees the file as it is. A reader destroyed mid-read hands
// nothing back, and a file that cannot be read comes back as its error.
TEST_F(BackgroundTest, AGroupReadAgainBesideTheWindowEndsOnTheFileAsItIsNow)
{
    const QString file = paths.GroupFile(QStringLiteral("Friends"));
    std::vector<ListingReader::Result> results;
    const auto arrived = [&](size_t count, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (results.size() < count && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return results.size() == count;
    };
    ListingReader reader([&](ListingReader::Result& read) { results.push_back(read); });
    GroupListing shown;
    shown.Read(IniFile(file).Snapshot());

    // Unchanged since it was listed: nothing is sorted again.
    reader.Read(file, shown);
    ASSERT_TRUE(arrived(1));
    EXPECT_FALSE(results[0].failure);
    EXPECT_FALSE(results[0].listing);
    EXPECT_TRUE(IniFile(file).Holds(results[0].snapshot));

    // Written while it is read, and asked again: two more reads, the last of the file now.
    reader.Read(file, shown);
    Records::Save(paths, {QStringLiteral("Friends"),
                          QStringLiteral("Added Here"),
                          {},
                          Person(QStringLiteral("Added Here"), "+47 22 00 00 01"),
                          {},
                          {}});
    reader.Read(file, shown);
    ASSERT_TRUE(arrived(3));
    EXPECT_FALSE(reader.Busy());
    EXPECT_FALSE(IniFile(file).Holds(results[0].snapshot));
    const ListingReader::Result& last = results.back();
    EXPECT_TRUE(IniFile(file).Holds(last.snapshot));
    ASSERT_TRUE(last.listing);
    EXPECT_EQ(last.listing->Names().size(), 301);
    EXPECT_TRUE(last.listing->Names().contains(QStringLiteral("Added Here")));
    EXPECT_TRUE(last.listing->IsOf(last.snapshot));

    // A file that cannot be read.
    QDir().mkpath(paths.GroupFile(QStringLiteral("Folder")));
    reader.Read(paths.GroupFile(QStringLiteral("Folder")), GroupListing());
    ASSERT_TRUE(arrived(4));
    EXPECT_TRUE(results[3].failure);

    // Gone before its read ends: nothing comes back.
    {
        ListingReader gone([&](ListingReader::Result& read) { results.push_back(read); });
        gone.Read(file, GroupListing());
    }
    EXPECT_FALSE(arrived(5, 500));
}

// At start the first group by name is read and sorted on a thread of its own while the window
// is built: its listing is handed over for that file alone, and only once.
TEST_F(BackgroundTest, TheFirstGroupReadAheadIsOfItsFileAsItWas)
{
    Records::Save(paths, {QStringLiteral("Acquaintances"),
                          QStringLiteral("Early Bird"),
                          {},
                          Person(QStringLiteral("Early Bird"), "+47 22 00 00 02"),
                          {},
                          {}});
    const QString first = paths.GroupFile(QStringLiteral("Acquaintances"));
    {
        ListingAhead ahead(paths);
        EXPECT_FALSE(ahead.Take(paths.GroupFile(QStringLiteral("Friends"))));
        const std::optional<GroupListing> listing = ahead.Take(first);
        ASSERT_TRUE(listing);
        EXPECT_EQ(listing->Names(), QStringList{QStringLiteral("Early Bird")});
        EXPECT_TRUE(listing->IsOf(IniFile(first).Snapshot()));
        EXPECT_FALSE(ahead.Take(first)) << "handed over once";
    }
    // Destroyed untaken, or with no group at all: it waits for its read and hands nothing.
    {
        ListingAhead untaken(paths);
    }
    const DataPaths empty(dir.Path(QStringLiteral("Nowhere/")));
    ListingAhead none(empty);
    EXPECT_FALSE(none.Take(empty.GroupFile(QStringLiteral("Friends"))));
}

// A grid of 40,000 rows is listed in blocks side by side, and a header click on it reads and
// sorts its keys in parts side by side: the order is one pass's, rows of equal keys (many
// here, in both directions) in listing order.
TEST_F(BackgroundTest, AGridListedAndSortedInPartsKeepsTheOrderOfOnePass)
{
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text += "[Rec " + QByteArray::number(i) + "]\r\nName=" +
                (i % 11 == 0   ? "\x80uro " // Windows-1252: U+20AC, before U+FF21
                 : i % 13 == 0 ? "\xEF\xBC\xA1uro "
                 : i % 5 == 0  ? "\xC3\x86rlig "
                 : i % 3 == 0  ? "ann "
                               : "Ann ") +
                QByteArray::number(i * 7 % 50) + "\r\n" + (i % 2 == 0 ? "Tag=chess, Ann\r\n" : "");
    dir.Write(QStringLiteral("MyID/Big.dat"), text);
    RecordTable table;
    ListRecords(paths, {false, {QStringLiteral("Big")}, {}, true}, table, [](int) {});
    ASSERT_EQ(table.Count(), 40000);
    constexpr int kName = 3;
    // Listed in blocks side by side, and by tag over several groups side by side: the rows of
    // one pass, in its order.
    const auto rows = [&](const ShowRequest& request, size_t threads) {
        Parallel::MaxThreads() = threads;
        RecordTable listed;
        ListRecords(paths, request, listed, [](int) {});
        Parallel::MaxThreads() = 0;
        QStringList cells;
        for (int row = 0; row < listed.Count(); ++row)
            cells << listed.Cell(0, row) + QLatin1Char('/') + listed.Cell(1, row);
        return cells;
    };
    const ShowRequest byTag{
        true, {"Big", "Friends", "Missing", "Big"}, QStringLiteral("ann"), true};
    for (const ShowRequest& request : {ShowRequest{false, {"Big"}, {}, true}, byTag}) {
        const QStringList inOne = rows(request, 1);
        EXPECT_EQ(rows(request, 4), inOne);
        // By tag: Big's every other record, twice; Friends has no tag "Ann".
        EXPECT_EQ(inOne.size(), 40000) << request.tagMode;
    }
    for (const bool ascending : {true, false}) {
        Parallel::MaxThreads() = 1;
        const std::vector<int> inOne = table.SortOrder(kName, ascending);
        Parallel::MaxThreads() = 4;
        const std::vector<int> inParts = table.SortOrder(kName, ascending);
        Parallel::MaxThreads() = 0;
        ASSERT_EQ(inParts, inOne);
        for (size_t i = 1; i < inParts.size(); ++i) {
            const QString a = table.Cell(kName, inParts[i - 1]), b = table.Cell(kName, inParts[i]);
            ASSERT_TRUE(a == b ? inParts[i - 1] < inParts[i] : (ascending ? a < b : b < a))
                << i << ": " << a.toStdString() << " before " << b.toStdString();
        }
    }
}

// The category filter runs over a group of 30,000 records in blocks side by side: it keeps the
// names one pass keeps, in file order, the search for the text going on through each block.
TEST_F(BackgroundTest, AFilterRunInBlocksKeepsWhatOnePassKeeps)
{
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += "[Rec " + QByteArray::number(i) + "]\r\nName=Rec " + QByteArray::number(i) +
                (i % 3 == 0 ? "\r\nHobby=hiking, Chess\r\n" : "\r\nNote=chess\r\n");
    dir.Write(QStringLiteral("MyID/Big.dat"), text);
    const IniSnapshot file = IniFile(paths.GroupFile(QStringLiteral("Big"))).Snapshot();
    const FilterChoice hobby{15, QStringLiteral("chess"), -1}; // "Hobby (R)" contains "chess"
    Parallel::MaxThreads() = 1;
    const QStringList inOne = FilterRecords(file, hobby);
    Parallel::MaxThreads() = 4;
    const QStringList inBlocks = FilterRecords(file, hobby);
    Parallel::MaxThreads() = 0;
    EXPECT_EQ(inBlocks, inOne);
    ASSERT_EQ(inOne.size(), 10000);
    EXPECT_EQ(inOne.first(), QStringLiteral("Rec 0"));
    EXPECT_EQ(inOne.last(), QStringLiteral("Rec 29997"));
}

// A group of 20,000 records read in blocks on several threads: the entries come in the order
// each name first stands, each with the birthday of its last record, as one pass over the file
// gives them; a name that stands twice in different blocks and records without a birthday
// among them.
TEST_F(BackgroundTest, BirthdaysOfALargeGroupReadInBlocksComeInTheFilesOrder)
{
    QByteArray bytes;
    QStringList order;
    QHash<QString, int> last;
    for (int i = 0; i < 20000; ++i) {
        const QString name = QStringLiteral("Friend %1").arg((i * 7919) % 61);
        const int year = 1950 + i % 50, month = i % 12, day = 1 + i % 28;
        bytes += "[R" + QByteArray::number(i) + "]\r\nName=" + name.toUtf8() + "\r\n";
        if (i % 5 == 0)
            continue; // no birthday
        bytes += "Year=" + QByteArray::number(year) + "\r\nMonth=" + QByteArray::number(month) +
                 "\r\nDate=" + QByteArray::number(day) + "\r\n";
        if (!last.contains(name))
            order << name;
        last[name] = *BirthdaySerial(QString::number(year), month, day, 2026);
    }
    dir.Write(QStringLiteral("MyID/Many.dat"), bytes);
    const QString target = dir.Path(QStringLiteral("Birthday/Many.dat"));
    QDir().mkpath(dir.Path(QStringLiteral("Birthday")));
    EXPECT_EQ(ExportBirthdays(paths.GroupFile(QStringLiteral("Many")), target, 2026), 16000);
    QByteArray expected = "[Birthday]\r\n";
    for (const QString& name : order)
        expected += name.toUtf8() + '=' + QByteArray::number(last[name]) + "\r\n";
    EXPECT_EQ(dir.Read(QStringLiteral("Birthday/Many.dat")), expected);
}

} // namespace
