// The book the pages observe: what its operations leave on disk and what they announce, without
// a window (the window's tests show the same operations through the page).
#include "support/Fixtures.h"

#include "book/Book.h"
#include "book/Record.h"
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// What a page observing the book is told, in order.
struct Observer {
    explicit Observer(Book& book)
    {
        QObject::connect(&book, &Book::groupsChanged, [this] { said << QStringLiteral("groups"); });
        QObject::connect(&book, &Book::recordsChanged, [this](const Book::RecordsChange& c) {
            said << QStringLiteral("records %1%2").arg(c.group, c.change ? "+" : "");
            generations.push_back(c.generation);
        });
    }
    QStringList said;
    std::vector<quint64> generations;
};

TEST(Book, OpeningRecoversTheFolderThenShowsTheFirstGroup)
{
    AppFolder dir;
    dir.Write(QStringLiteral("Rolvik.dat"), "[Old]\r\nName=Old\r\n"); // an earlier version's data
    dir.Write(QStringLiteral("MyID/Work.dat"), "[Bo]\r\nName=Bo\r\n");
    dir.Write(QStringLiteral("MyID/.rolvik-0123456789abcdef-x1.tmp"), "cut short");
    Book book(dir.AppDir());
    Observer seen(book);
    book.Open();
    EXPECT_FALSE(dir.Exists(QStringLiteral("MyID/.rolvik-0123456789abcdef-x1.tmp")));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Rolvik.dat")), QByteArray("[Old]\r\nName=Old\r\n"));
    EXPECT_EQ(book.GroupNames(), QStringList({"Rolvik", "Work"}));
    EXPECT_EQ(book.GroupModel()->stringList(), book.GroupNames());
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Rolvik"));
    EXPECT_EQ(seen.said, QStringList({"groups", "records Rolvik"}));
}

TEST(Book, GroupOperationsLeaveTheFolderAndShowTheGroupTheyName)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), MakeJpeg(4, 4));
    Book book(dir.AppDir());
    book.Open();
    Observer seen(book);

    book.AddGroup(QStringLiteral("friends")); // another case of a group: it stays as it was
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Friends"));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Friends.dat")), QByteArray("[Ann]\r\nName=Ann\r\n"));
    book.AddGroup(QStringLiteral("Work"));
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Work"));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Work.dat")), QByteArray());

    book.SelectGroup(QStringLiteral("Friends"));
    // A name taken is refused before anything moves; the group stays shown.
    EXPECT_ANY_THROW(book.RenameCurrentGroup(QStringLiteral("Work")));
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Friends"));
    book.RenameCurrentGroup(QStringLiteral("Pals"));
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Pals"));
    EXPECT_TRUE(dir.Exists(QStringLiteral("Photos/Pals/Ann.jpg")));

    book.RemoveCurrentGroup();
    EXPECT_FALSE(dir.Exists(QStringLiteral("MyID/Pals.dat")));
    EXPECT_TRUE(dir.Exists(QStringLiteral("Photos/Pals/Ann.jpg"))); // photos stay
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Work"));
    EXPECT_EQ(seen.said, QStringList({"groups", "records Friends", "groups", "records Work",
                                      "groups", "records Pals", "groups", "records Work"}));
    // Every announcement is newer than the one before it.
    EXPECT_TRUE(std::is_sorted(seen.generations.begin(), seen.generations.end()));
    EXPECT_EQ(std::adjacent_find(seen.generations.begin(), seen.generations.end()),
              seen.generations.end());
}

TEST(Book, RecordChangesAreAnnouncedWithWhatAListNeedsToTakeThemInPlace)
{
    AppFolder dir;
    Book book(dir.AppDir());
    book.Open();
    ASSERT_FALSE(book.HasCurrentGroup());
    Observer seen(book);
    // With no group shown a save makes the default group and shows it first.
    book.Save({{}, QStringLiteral("Ann"), QStringLiteral("Ann"), Person("Ann"), {}, {}});
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Rolvik"));
    EXPECT_TRUE(dir.Read(QStringLiteral("MyID/Rolvik.dat")).contains("[Ann]"));
    book.AddGroup(QStringLiteral("Work"));
    book.SelectGroup(QStringLiteral("Rolvik"));
    book.CopyToGroups({QStringLiteral("Work")}, QStringLiteral("Ann"), Person("Ann"), {});
    EXPECT_TRUE(dir.Read(QStringLiteral("MyID/Work.dat")).contains("[Ann]"));
    book.Remove(QStringLiteral("Ann"));
    EXPECT_FALSE(dir.Read(QStringLiteral("MyID/Rolvik.dat")).contains("[Ann]"));
    EXPECT_EQ(seen.said, QStringList({"groups", "records Rolvik+", "groups", "records Work",
                                      "records Work", "records Rolvik+"}));

    // Undo takes the removal back and shows the group again.
    const History::Outcome outcome = book.Undo();
    EXPECT_EQ(outcome.group, QStringLiteral("Rolvik"));
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("Rolvik"));
    EXPECT_TRUE(dir.Read(QStringLiteral("MyID/Rolvik.dat")).contains("[Ann]"));
}

TEST(Book, TwinGroupsAreShownAndChangedEachByItsOwnPlace)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    dir.Write(QStringLiteral("MyID/friends.dat"), "[Ann]\r\nName=Ann\r\n");
    Book book(dir.AppDir());
    book.Open();
    book.SelectIndex(1);
    EXPECT_EQ(book.CurrentGroup(), QStringLiteral("friends"));
    EXPECT_TRUE(book.SelectGroup(QStringLiteral("friends"))); // the one spelt so
    EXPECT_EQ(book.CurrentIndex(), 1);
    book.Remove(QStringLiteral("Ann"));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Friends.dat")), QByteArray("[Ann]\r\nName=Ann\r\n"));
    EXPECT_FALSE(dir.Read(QStringLiteral("MyID/friends.dat")).contains("[Ann]"));
}

} // namespace

namespace
{

// What a record holds beyond the 27 fields (its card's UID and lines, a key another program
// wrote) stays with it through every operation that writes it.
TEST(Book, EveryRecordOperationKeepsWhatTheFieldsDoNotHold)
{
    const QByteArray section = "[Ann]\r\nName=Ann\r\nHPN=+47 900\r\nUID=urn:uuid:1\r\n"
                               "Card1=FN:Ann\r\nCard2=TEL;TYPE=work:+47 22\r\nX-Other=kept\r\n";
    const auto keeps = [](const QByteArray& file, const char* where) {
        for (const char* key :
             {"UID=urn:uuid:1\r\n", "Card2=TEL;TYPE=work:+47 22\r\n", "X-Other=kept\r\n"})
            EXPECT_TRUE(file.contains(key)) << where << " lost " << key << " in\n"
                                            << file.toStdString();
    };
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"), section);
    dir.Write(QStringLiteral("MyID/Work.dat"), "");
    Book book(dir.AppDir());
    book.Open();
    ContactRecord ann = ReadRecord(IniFile(book.CurrentGroupFile()).Snapshot(), "Ann");
    ann.SetText(Field::NName, QStringLiteral("Annie"));

    book.Save({{}, "Ann", "Ann", ann, {}, {}}); // a save over it
    keeps(dir.Read("MyID/Friends.dat"), "a save");
    book.Save({{}, "Ann", "Ann", ann, {}, "Ann"}); // Replace under the same name
    keeps(dir.Read("MyID/Friends.dat"), "a replace");
    book.Save({{}, "Ann Berg", "Ann Berg", ann, {}, "Ann"}); // Replace under a new name
    keeps(dir.Read("MyID/Friends.dat"), "a replace under a new name");
    EXPECT_FALSE(dir.Read("MyID/Friends.dat").contains("[Ann]"));
    book.CopyToGroups({"Work"}, "Ann Berg", ann, {});
    keeps(dir.Read("MyID/Work.dat"), "Add to ...");
    book.RenameCurrentGroup("Pals");
    keeps(dir.Read("MyID/Pals.dat"), "a group rename");
    book.Undo(); // the rename back
    book.Undo(); // the replace under a new name back
    keeps(dir.Read("MyID/Friends.dat"), "Undo");
    EXPECT_TRUE(dir.Read("MyID/Friends.dat").contains("[Ann]"));
}

// A card line the record no longer holds goes; the others are numbered again from one.
TEST(Book, CardLinesTakenOutAreDeletedAndTheRestRenumbered)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"),
              "[Ann]\r\nName=Ann\r\nCard1=FN:Ann\r\nCard2=NOTE:a\r\nCard3=NOTE:b\r\n");
    Book book(dir.AppDir());
    book.Open();
    ContactRecord ann = ReadRecord(IniFile(book.CurrentGroupFile()).Snapshot(), "Ann");
    EXPECT_EQ(ann.CardLines(), QStringList({"FN:Ann", "NOTE:a", "NOTE:b"}));
    ann.SetCardLines({"FN:Ann", "NOTE:b"});
    book.Save({{}, "Ann", "Ann", ann, {}, {}});
    const QByteArray file = dir.Read("MyID/Friends.dat");
    EXPECT_TRUE(file.contains("Card1=FN:Ann\r\nCard2=NOTE:b\r\n")) << file.toStdString();
    EXPECT_FALSE(file.contains("Card3")) << file.toStdString();
}

} // namespace

namespace
{

TEST(Book, ACopyUnderANewNameInTheSameGroupGetsNoUidOfItsOwn)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"),
              "[Ann]\r\nName=Ann\r\nUID=urn:uuid:1\r\nCard1=UID:urn:uuid:1\r\nCard2=NOTE:a\r\n");
    Book book(dir.AppDir());
    book.Open();
    const ContactRecord ann = ReadRecord(IniFile(book.CurrentGroupFile()).Snapshot(), "Ann");
    book.Save({{}, "Ann 2", "Ann 2", ann, {}, {}});
    const IniSnapshot file = IniFile(book.CurrentGroupFile()).Snapshot();
    const ContactRecord copy = ReadRecord(file, "Ann 2");
    EXPECT_EQ(copy.KeptValue("UID"), QString());
    EXPECT_EQ(copy.CardLines(), QStringList{"NOTE:a"});
    EXPECT_EQ(ReadRecord(file, "Ann").KeptValue("UID"), QStringLiteral("urn:uuid:1"));
}

} // namespace
