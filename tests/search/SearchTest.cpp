// The search over every group: what a typed text finds and in which order, and that it always
// answers for the group files as they are.
#include "support/Fixtures.h"

#include "core/IniData.h"
#include "core/IniFile.h"
#include "search/BookIndex.h"
#include "search/SearchService.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace
{

using Search::BookIndex;
using SearchText::Query;

QStringList Found(const BookIndex& index, const QString& typed, int limit = 50)
{
    QStringList out;
    for (const Search::Hit& hit : index.Find(Query(typed), limit).hits)
        out << hit.group + QLatin1Char('/') + hit.record;
    return out;
}

struct Book : ::testing::Test {
    AppFolder dir;
    void SetUp() override
    {
        dir.Write(QStringLiteral("MyID/Friends.dat"),
                  Crlf("[Ann Lee]\nGen=1\nName=Ann Lee\nHPN=+47 900 01 122\n"
                       "Mail=ann@example.org\nAddress=Strandgaten 4, Bergen\n"
                       "[Jonas M\xC3\xBCller]\nName=Jonas M\xC3\xBCller\nPN=22 33 44 55\n"
                       "Address=Hauptstra\xC3\x9F"
                       "e 5\n"
                       "[\xC3\x89mile Zola]\nName=\xC3\x89mile Zola\nHobby=Writing\n"
                       "[Bj\xC3\xB8rn D\xC3\xA6hlie]\nName=Bj\xC3\xB8rn D\xC3\xA6hlie\n"
                       "Occupation=Skier\n"));
        dir.Write(QStringLiteral("MyID/Work.dat"),
                  Crlf("[Berg Hansen]\nName=Berg Hansen\n"
                       "[Ola Lindberg]\nName=Ola Lindberg\n"
                       "[Hanna Moe]\nName=Hanna Moe\nCompany=Bergen Bank\n"
                       "[Kari Dahl]\nName=Kari Dahl\nAddress=Isberget 3\n"
                       "[Per Muller]\nName=Per Muller\nTag=work\n"
                       "[Ivar Lund]\nName=Ivar Lund\nAddress=Storgata 12-14\n"
                       "Hobby=Running since 17.05.1990\n"
                       // Written by the Windows version: Windows-1252.
                       "[Sm\xF8rbr\xF8"
                       "d]\nName=Sm\xF8rbr\xF8"
                       "d\n"));
    }
};

TEST_F(Book, MatchingRules)
{
    BookIndex index{DataPaths(dir.AppDir())};
    index.Refresh();
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        // Letter case and accents, both ways.
        {"muller", {"Friends/Jonas Müller", "Work/Per Muller"}},
        {"MÜLLER", {"Friends/Jonas Müller", "Work/Per Muller"}},
        {"emile", {"Friends/Émile Zola"}},
        {"ÉMILE", {"Friends/Émile Zola"}},
        // Letters with no accent to drop, as typed without the key.
        {"bjorn daehlie", {"Friends/Bjørn Dæhlie"}},
        {"smorbrod", {"Work/Smørbrød"}},
        {"hauptstrasse", {"Friends/Jonas Müller"}},
        // Phone numbers by their digits, whatever the spacing and signs.
        {"4790 01", {"Friends/Ann Lee"}},
        {"90001122", {"Friends/Ann Lee"}},
        {"+47 900", {"Friends/Ann Lee"}},
        {"(22) 33-44", {"Friends/Jonas Müller"}},
        // A number written with signs is found as typed outside the phone fields too.
        {"12-14", {"Work/Ivar Lund"}},
        {"17.05.1990", {"Work/Ivar Lund"}},
        {"storgata 12-14", {"Work/Ivar Lund"}},
        // Several words: all of them, in any fields of one record.
        {"ann bergen", {"Friends/Ann Lee", "Work/Hanna Moe"}},
        {"ann zola", {}},
        {"example.org strandgaten", {"Friends/Ann Lee"}},
        // Start of a word of the name, inside the name, start of a word of another field,
        // inside another field.
        {"berg",
         {"Work/Berg Hansen", "Work/Ola Lindberg", "Friends/Ann Lee", "Work/Hanna Moe",
          "Work/Kari Dahl"}},
        // The name before other fields, then by name without regard to accents, across groups.
        {"er",
         {"Work/Berg Hansen", "Friends/Jonas Müller", "Work/Ola Lindberg", "Work/Per Muller",
          "Friends/Ann Lee", "Friends/Bjørn Dæhlie", "Work/Hanna Moe", "Work/Kari Dahl"}},
        {"zzz", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(index, QString::fromUtf8(c.typed)), c.found) << c.typed;
}

TEST_F(Book, AHitSaysWhichFieldMatchedAndWhere)
{
    BookIndex index{DataPaths(dir.AppDir())};
    index.Refresh();
    const struct {
        const char* typed;
        std::optional<Field> field;
        const char* text;
        std::vector<std::pair<int, int>> marks; // in the field, or in the name without one
    } cases[] = {
        {"4790 01", Field::HPN, "+47 900 01 122", {{1, 5}, {8, 2}}},
        {"bergen", Field::Address, "Strandgaten 4, Bergen", {{15, 6}}},
        {"mull", std::nullopt, "Jonas Müller", {{6, 4}}},
        {"skier dae", Field::Occupation, "Skier", {{0, 5}}},
    };
    for (const auto& c : cases) {
        const Search::Results results = index.Find(Query(QString::fromUtf8(c.typed)), 1);
        ASSERT_EQ(results.hits.size(), 1u) << c.typed;
        const Search::Hit& hit = results.hits[0];
        EXPECT_EQ(hit.field, c.field) << c.typed;
        const QString text = QString::fromUtf8(c.text);
        if (c.field)
            EXPECT_EQ(hit.fieldText, text) << c.typed;
        else
            EXPECT_EQ(hit.record, text) << c.typed;
        EXPECT_EQ(Query(QString::fromUtf8(c.typed)).Matches(text, c.field == Field::HPN), c.marks)
            << c.typed;
    }
}

TEST_F(Book, AnswersForTheFilesAsTheyAreNow)
{
    BookIndex index{DataPaths(dir.AppDir())};
    index.Refresh();
    EXPECT_EQ(Found(index, QStringLiteral("quist")), QStringList());
    // A record saved, one removed, a group made and one deleted, by this program or another.
    IniFile friends(dir.Path(QStringLiteral("MyID/Friends.dat")));
    {
        IniFile::Batch batch(friends);
        batch.WriteString(QStringLiteral("Zed Quist"), QStringLiteral("Name"),
                          QStringLiteral("Zed"));
        batch.EraseSection(QStringLiteral("Ann Lee"));
        batch.Commit();
    }
    dir.Write(QStringLiteral("MyID/Club.dat"), Crlf("[Tor Quist]\nName=Tor Quist\n"));
    QFile::remove(dir.Path(QStringLiteral("MyID/Work.dat")));
    index.Refresh();
    EXPECT_EQ(Found(index, QStringLiteral("quist")),
              QStringList({"Club/Tor Quist", "Friends/Zed Quist"}));
    EXPECT_EQ(Found(index, QStringLiteral("ann lee")), QStringList());
    EXPECT_EQ(Found(index, QStringLiteral("berg")), QStringList());
}

// The search reads the groups on its own thread (a fresh or shared parse, through Ini::Current)
// while the window saves into them. Here the search's thread lets go of the parse a save started
// from in the middle of that save, the moment a holder count alone would take for "nobody else
// holds it": the save must still not edit that parse in place (ThreadSanitizer watches this test
// in the test run; the hand-overs below are relaxed on purpose, so that they order nothing).
TEST_F(Book, ASaveNeverEditsInPlaceAParseTheSearchHeld)
{
    const QString path = dir.Path(QStringLiteral("MyID/Friends.dat"));
    std::atomic<int> step{0};
    const auto waitFor = [&step](int n) {
        while (step.load(std::memory_order_relaxed) < n)
            std::this_thread::yield();
    };
    const auto go = [&step](int n) { step.store(n, std::memory_order_relaxed); };
    (void)IniFile(path).ReadSections(); // the window's parse, in the cache
    IniFile::Batch batch{IniFile(path)};
    QString seen;
    std::thread search([&] {
        std::optional<IniSnapshot> file(Ini::Current(path));
        for (int i = 0; i < file->SectionCount(); ++i)
            seen += file->SectionName(i);
        go(1);
        waitFor(2);
        file.reset(); // let go while the save is being written
        go(3);
    });
    waitFor(1);
    batch.WriteString(QStringLiteral("Zed"), QStringLiteral("Name"), QStringLiteral("Zed"));
    batch.Commit([&](const FileSystem::FileId&) {
        go(2);
        waitFor(3);
    });
    search.join();
    EXPECT_TRUE(seen.contains(QStringLiteral("Ann Lee")));
    EXPECT_EQ(IniFile(path).ReadString(QStringLiteral("Zed"), QStringLiteral("Name"), {}),
              QStringLiteral("Zed"));
    IniFile::DropCache();
    EXPECT_EQ(IniFile(path).ReadString(QStringLiteral("Zed"), QStringLiteral("Name"), {}),
              QStringLiteral("Zed"));
}

TEST_F(Book, AChangedGroupReusesWhatItCanAndIndexesAsAFreshRead)
{
    const QString path = dir.Path(QStringLiteral("MyID/Friends.dat"));
    const auto indexOf = [&](const Search::GroupIndex* before) {
        const auto id = FileSystem::IdOfPath(path);
        return Search::GroupIndex(IniSnapshot(Ini::Current(path)), *id, before);
    };
    const Search::GroupIndex first = indexOf(nullptr);
    IniFile file(path);
    {
        IniFile::Batch batch(file);
        batch.WriteString(QStringLiteral("Ann Lee"), QStringLiteral("Hobby"),
                          QStringLiteral("Chess"));
        batch.WriteString(QStringLiteral("Aaron"), QStringLiteral("Name"), QStringLiteral("Aaron"));
        batch.Commit();
    }
    const Search::GroupIndex reused = indexOf(&first);
    const Search::GroupIndex fresh = indexOf(nullptr);
    EXPECT_EQ(reused.Text().toByteArray(), fresh.Text().toByteArray());
    EXPECT_NE(reused.Text().toByteArray(), first.Text().toByteArray());
    EXPECT_EQ(reused.RecordName(0), QStringLiteral("Aaron")) << "records stand in name order";
}

// Exactly as many matches as the limit: nothing says there are more, though records beyond hold
// one of the words typed.
TEST(BookLimit, ExactlyTheLimitIsNotMore)
{
    for (const int matching : {50, 51}) {
        AppFolder dir;
        QByteArray text;
        for (int r = 0; r < matching; ++r)
            text += "[Ann Berg " + QByteArray::number(r) + "]\r\nName=Ann Berg\r\n";
        for (int r = 0; r < 10; ++r)
            text += "[Ann Other " + QByteArray::number(r) + "]\r\nName=Ann Other\r\n";
        dir.Write(QStringLiteral("MyID/Friends.dat"), text);
        BookIndex index{DataPaths(dir.AppDir())};
        index.Refresh();
        const Search::Results found = index.Find(Query(QStringLiteral("ann be")), 50);
        EXPECT_EQ(found.hits.size(), 50u);
        EXPECT_EQ(found.more, matching > 50) << matching;
    }
}

// The best few must be the first few of everything found, whatever the limit cuts off early.
TEST(BookLimit, TheBestFewAreTheFirstOfAllFound)
{
    AppFolder dir;
    QRandomGenerator rng(7);
    const char* syllables[] = {"an", "be", "ka", "ri", "mo", "ul", "se", "to"};
    const auto word = [&] {
        QString w;
        for (int i = 0, n = 1 + int(rng.bounded(3)); i < n; ++i)
            w += QLatin1String(syllables[rng.bounded(8)]);
        return w;
    };
    for (const char* group : {"One", "Two", "Three"}) {
        QByteArray text;
        for (int r = 0; r < 400; ++r) {
            const QString name = word() + QLatin1Char(' ') + word() + QString::number(r);
            text += "[" + name.toUtf8() + "]\r\nName=" + word().toUtf8() +
                    "\r\nHobby=" + word().toUtf8() + " " + word().toUtf8() + "\r\n";
        }
        dir.Write(QStringLiteral("MyID/%1.dat").arg(QLatin1String(group)), text);
    }
    BookIndex index{DataPaths(dir.AppDir())};
    index.Refresh();
    for (const char* typed :
         {"a", "an", "be ri", "ka", "mo ul se", "s", "r 1", "anbe", "e", "ri", "to", "ul"}) {
        const QStringList all = Found(index, QLatin1String(typed), 1 << 20);
        // Exactly as many as were found too: then nothing more is there to find.
        for (const int limit : {1, 7, 50, int(all.size())}) {
            if (limit <= 0)
                continue;
            const Search::Results few = index.Find(Query(QLatin1String(typed)), limit);
            QStringList got;
            for (const Search::Hit& hit : few.hits)
                got << hit.group + QLatin1Char('/') + hit.record;
            EXPECT_EQ(got, all.mid(0, limit)) << typed << " limit " << limit;
            // Cut short by the limit, it says so; it never claims more than there are.
            EXPECT_EQ(few.more, all.size() > limit) << typed << " limit " << limit;
        }
    }
}

} // namespace

namespace
{

// What a card holds beyond the fields is found too: a second number by its digits, a note by
// its words; the hit names the card line that matched.
TEST(CardLinesSearch, ASecondNumberAndANoteAreFoundAndShown)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"),
              Crlf("[Ann]\nName=Ann\nHPN=+47 900\nCard1=FN:Ann\nCard2=TEL;TYPE=cell:+47 900\n"
                   "Card3=item1.TEL;TYPE=work:+47 22 33 44 55\n"
                   "Card4=NOTE:Met at the conference\\, 2019\\nLikes sailing\n"
                   "[Bo]\nName=Bo\n"));
    BookIndex index{DataPaths(dir.AppDir())};
    index.Refresh();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"22334455", "+47 22 33 44 55"},
        {"sailing", "Met at the conference, 2019 Likes sailing"},
    };
    for (const auto& c : cases) {
        const Search::Results results = index.Find(Query(QLatin1String(c.typed)), 5);
        ASSERT_EQ(results.hits.size(), 1u) << c.typed;
        EXPECT_EQ(results.hits[0].record, QStringLiteral("Ann"));
        EXPECT_TRUE(results.hits[0].more) << c.typed;
        EXPECT_EQ(results.hits[0].fieldText, QString::fromUtf8(c.shown)) << c.typed;
    }
    // The name a card repeats is found once, as the name.
    const Search::Results ann = index.Find(Query(QStringLiteral("ann")), 5);
    ASSERT_EQ(ann.hits.size(), 1u);
    EXPECT_FALSE(ann.hits[0].more);
}

} // namespace

namespace
{

// A group far too large to read in the moment a window closes, and how long a full read takes.
struct LargeBook : ::testing::Test {
    AppFolder dir;
    void SetUp() override
    {
        QByteArray group;
        for (int i = 0; i < 150000; ++i)
            group += "[Person " + QByteArray::number(i) + "]\r\nName=Person " +
                     QByteArray::number(i) + "\r\nPN=+47 22 " + QByteArray::number(i * 7) +
                     "\r\nMail=p" + QByteArray::number(i) + "@example.org\r\n";
        dir.Write(QStringLiteral("MyID/Company.dat"), group);
    }
};

TEST_F(LargeBook, StoppingDuringTheReadOfALargeGroupEndsAtOnceAndKeepsNothingHalfRead)
{
    QElapsedTimer timer;
    timer.start();
    {
        BookIndex whole{DataPaths(dir.AppDir())};
        whole.Refresh();
        ASSERT_EQ(Found(whole, QStringLiteral("person 149999")).size(), 1);
    }
    const qint64 full = timer.elapsed();

    // Stopped from another thread a little into the read, as a window that closes does.
    BookIndex index{DataPaths(dir.AppDir())};
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(full / 5));
        stop = true;
    });
    timer.restart();
    index.Refresh(&stop);
    closer.join();
    const qint64 stopped = timer.elapsed() - full / 5;
    EXPECT_LT(stopped, full / 4) << "a full read takes " << full << " ms";
    EXPECT_TRUE(Found(index, QStringLiteral("person")).isEmpty()) << "nothing half read is kept";
}

// The first search after start, while a large group is still being read: answered at once from
// the groups read so far, naming the one still being read, then again from every group.
TEST_F(LargeBook, AFirstSearchAnswersFromTheGroupsReadAndNamesTheOthers)
{
    dir.Write(QStringLiteral("MyID/Aa Family.dat"), Crlf("[Per Son]\nName=Person Small\n"));
    Search::Service service{DataPaths(dir.AppDir())};
    std::vector<std::shared_ptr<const Search::Results>> answers;
    QObject::connect(
        &service, &Search::Service::found,
        [&answers](const std::shared_ptr<const Search::Results>& r) { answers.push_back(r); });
    // Typed while the large group is being read (the small one is read in a moment).
    service.Prepare();
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    service.Request(QStringLiteral("person"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 60000));
    const qint64 first = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.back()->reading.isEmpty(); }, 60000));
    const qint64 whole = clock.elapsed();
    const auto names = [](const Search::Results& r) {
        QStringList out;
        for (const Search::Hit& hit : r.hits)
            out << hit.group + QLatin1Char('/') + hit.record;
        return out;
    };
    EXPECT_EQ(answers.front()->reading, QStringList{QStringLiteral("Company")});
    EXPECT_EQ(names(*answers.front()), QStringList{QStringLiteral("Aa Family/Per Son")});
    EXPECT_LT(first * 4, whole) << "the first answer came after " << first << " ms of " << whole;
    EXPECT_EQ(answers.back()->hits.size(), size_t(Search::Service::kLimit));
    EXPECT_TRUE(answers.back()->more);
}

} // namespace
