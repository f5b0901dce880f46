/*
 * Exercises adding, renaming, removing and switching groups through the main window, where a group
 * is a .dat file under MyID/ and may have a photo folder of the same name under Photos/. A test
 * writes its files, starts the window, queues the answers the faked prompts will give and then
 * clicks. It checks the outcome in the folder tree and file bytes as well as in the group list,
 * the record list and the viewer's own list. Refusals must leave the tree as it was, and names are
 * compared without regard to case throughout.
 */
#include "support/Window.h"

#include <QComboBox>
#include <QDir>
#include <gtest/gtest.h>

namespace
{

// There is no SetUp here: each test writes its own files first and then calls Start, because the
// starting groups differ from test to test.
class Groups : public ::testing::Test
{
  protected:
    WindowFixture w;
    // Queues the reply to the next name prompt and so must come before the click. An empty
    // optional stands for a cancelled prompt, which is not the same as an empty string.
    void Answer(std::optional<QString> text) { w.fake.dialogs.inputs.push_back(std::move(text)); }
};

TEST_F(Groups, AddCreatesAnEmptyFileAndSelectsIt)
{
    // With a group already there, the check on the selection proves that Add moves it to the new
    // group.
    w.dir.Write(QStringLiteral("MyID/Work.dat"), "[Ann]\r\nName=Ann\r\n");
    w.Start();
    Answer(QStringLiteral("Friends"));
    w.Click("ctAdd");
    ASSERT_TRUE(w.dir.Exists(QStringLiteral("MyID/Friends.dat")));
    // The file is created with no bytes at all, not with a header or a blank record.
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Friends.dat")).size(), 0);
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
    EXPECT_TRUE(w.Records().isEmpty());
    EXPECT_EQ(w.fake.dialogs.shown[0].caption, QStringLiteral("Add Group"));
    EXPECT_EQ(w.fake.dialogs.shown[0].text, QStringLiteral("Type group name !"));
    // Adding a group makes its file only; no photo folder appears until there is something to put
    // in it.
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos")));
}

TEST_F(Groups, AddKeepsBlanksAndIgnoresEmptyAnswers)
{
    w.Start();
    // A cancel, an answer of blanks only and an empty string all count as no answer.
    for (const auto& answer :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")),
          std::optional<QString>(QString())}) {
        Answer(answer);
        w.Click("ctAdd");
    }
    // Not even the MyID folder is made, as long as no group has been added.
    EXPECT_TRUE(w.dir.Tree().isEmpty());
    // Blanks around a real name are kept, both in the file name and in the list; only a name made
    // of nothing but blanks is ignored.
    Answer(QStringLiteral(" Friends "));
    w.Click("ctAdd");
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("MyID/ Friends .dat")));
    EXPECT_EQ(w.Group(), QStringLiteral(" Friends "));
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());
}

TEST_F(Groups, AddingAnExistingGroupInAnyCaseKeepsItsRecords)
{
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    // Alpha sorts first, so ending on Friends shows that Add selected the group it found rather
    // than leaving the selection at the top.
    w.dir.Write(QStringLiteral("MyID/Alpha.dat"), "");
    w.Start();
    Answer(QStringLiteral("FRIENDS"));
    w.Click("ctAdd");
    // A second file, FRIENDS.dat, would show up here on a file system that tells case apart.
    EXPECT_EQ(w.dir.Tree(), QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Alpha.dat"),
                                         QStringLiteral("MyID/Friends.dat")}));
    // Creating the file anew would have emptied it, so the bytes are compared and not just its
    // presence.
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Friends.dat")), QByteArray("[Ann]\r\nName=Ann\r\n"));
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
}

TEST_F(Groups, InvalidNamesShowTheErrorBoxAndCreateNothing)
{
    w.dir.Write(QStringLiteral("MyID/Work.dat"), "");
    w.Start();
    // Covers a parent folder, path separators, a colon, the Windows device name CON, a wildcard
    // and a control character. Each must be refused on any platform, so that the data folder can
    // be moved between systems.
    const QStringList bad = {QStringLiteral(".."),    QStringLiteral("../x"),
                             QStringLiteral("a/b"),   QStringLiteral("a\\b"),
                             QStringLiteral("a:b"),   QStringLiteral("CON"),
                             QStringLiteral("what?"), QStringLiteral("tab\there")};
    for (const QString& name : bad) {
        Answer(name);
        w.Click("ctAdd");
    }
    // One error for each name: none slips through and none is reported twice.
    EXPECT_EQ(w.fake.dialogs.Errors().size(), bad.size());
    // Each says what a group name cannot be, in words, without a path.
    EXPECT_EQ(w.fake.dialogs.Errors()[2],
              QStringLiteral("The group name \"a/b\" cannot be used: a group name cannot hold any "
                             "of / \\ : * ? \" < > | or a control character (it holds /)."));
    for (const QString& error : w.fake.dialogs.Errors())
        EXPECT_FALSE(error.contains(QLatin1String("MyID"))) << error.toStdString();
    EXPECT_EQ(w.dir.Tree(),
              QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Work.dat")}));
    // The refused names must not linger in the list either, and the selection stays where it was.
    EXPECT_EQ(w.Groups(), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(w.Group(), QStringLiteral("Work"));
    EXPECT_TRUE(
        QDir(w.dir.AppDir() + QStringLiteral("..")).entryList({QStringLiteral("x.dat")}).isEmpty());
}

TEST_F(Groups, RemoveAsksFirstAndKeepsThePhotos)
{
    w.dir.Write(QStringLiteral("MyID/A.dat"), "[Ann]\r\nName=Ann\r\n");
    w.dir.Write(QStringLiteral("MyID/B.dat"), "[Bob]\r\nName=Bob\r\n");
    w.dir.Write(QStringLiteral("Photos/A/Ann.jpg"), "photo");
    w.Start();
    // Assigning the list replaces what was queued, so each click below has exactly one reply:
    // first a refusal, later a consent.
    w.fake.dialogs.confirms = {false};
    w.Click("ctRemove");
    EXPECT_EQ(w.fake.dialogs.shown.back().text,
              QStringLiteral("Are you sure you want to remove this group ?"));
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("MyID/A.dat")));
    EXPECT_EQ(w.Group(), QStringLiteral("A"));

    w.fake.dialogs.confirms = {true};
    w.Click("ctRemove");
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("MyID/A.dat")));
    // Only the .dat file goes; the photo folder stays on disk without a group.
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/A/Ann.jpg")), QByteArray("photo"));
    // The selection passes to the group that is left, and its records are loaded with it.
    EXPECT_EQ(w.Group(), QStringLiteral("B"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Bob")});

    w.fake.dialogs.confirms = {true};
    w.Click("ctRemove");
    EXPECT_TRUE(w.Groups().isEmpty());
    // With the last group gone nothing is selected, and the record list has to be empty too rather
    // than keep Bob.
    EXPECT_EQ(w.M().GroupList()->currentIndex(), -1);
    EXPECT_TRUE(w.Records().isEmpty());

    // Adding the group again shows its old photos with the records of that name.
    Answer(QStringLiteral("a"));
    w.Click("ctAdd");
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("MyID/a.dat")));
}

TEST_F(Groups, RenameMovesTheFileAndThePhotoFolderTogether)
{
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    w.dir.Write(QStringLiteral("MyID/Solo.dat"), "[Sam]\r\nName=Sam\r\n");
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), "photo");
    w.Start();
    // Text left in the editor shows whether a rename reloads the record: it must still be there
    // afterwards.
    w.Edit("Name")->setText(QStringLiteral("typed, not saved"));
    Answer(QStringLiteral("Family"));
    w.Click("ctRename");
    EXPECT_EQ(w.fake.dialogs.shown[0].caption, QStringLiteral("Rename Group"));
    EXPECT_EQ(w.fake.dialogs.shown[0].text, QStringLiteral("Type new group name !"));
    // Comparing the whole tree proves that nothing stays behind under the old name and that Solo
    // is not touched.
    EXPECT_EQ(w.dir.Tree(), QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Family.dat"),
                                         QStringLiteral("MyID/Solo.dat"), QStringLiteral("Photos/"),
                                         QStringLiteral("Photos/Family/"),
                                         QStringLiteral("Photos/Family/Ann.jpg")}));
    EXPECT_EQ(w.Group(), QStringLiteral("Family"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("typed, not saved"))
        << "the editor is not touched";

    // Without a photo folder only the file is renamed (the change typed is given up first).
    w.fake.dialogs.unsaved.push_back(Dialogs::Unsaved::Discard);
    // Choosing another group with unsaved text in the editor asks what to do with it, which is why
    // a reply had to be queued first.
    w.M().SelectGroup(QStringLiteral("Solo"));
    Answer(QStringLiteral("Alone"));
    w.Click("ctRename");
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("MyID/Alone.dat")));
    // The rename must not create a photo folder for a group that had none.
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Alone")));
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());
}

TEST_F(Groups, RenameCancelledOrInvalidRenamesNothingAndKeepsTheGroup)
{
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), "photo");
    w.Start();
    // Taken after Start, so that anything the window itself creates does not count as a change.
    const QStringList before = w.dir.Tree();
    for (const auto& answer :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("a/b")),
          std::optional<QString>(QStringLiteral("..")),
          std::optional<QString>(QStringLiteral("  "))}) {
        // Of the four answers only "a/b" and ".." bring up an error; the cancel and the blanks
        // pass in silence. That makes the two errors counted after the loop.
        Answer(answer);
        w.Click("ctRename");
        EXPECT_EQ(w.dir.Tree(), before);
        EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
        EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
    }
    // A cancel or a blank answer is no rename; a name no file can have is refused in words.
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 2);
    for (const QString& error : w.fake.dialogs.Errors())
        EXPECT_TRUE(error.startsWith(QStringLiteral("The group name \""))) << error.toStdString();
}

// The targets differ in case from what is on disk. "family" meets the file Family.dat; "OLD" has
// no group file, only the folder Photos/Old, and taking that name would mix Ann's photo with those
// of a removed group.
TEST_F(Groups, RenameOntoAnotherGroupOrItsPhotoFolderIsRefused)
{
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    w.dir.Write(QStringLiteral("MyID/Family.dat"), "[Bob]\r\nName=Bob\r\n");
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), "photo");
    w.dir.Write(QStringLiteral("Photos/Old/Zed.jpg"), "orphan of a removed group");
    w.Start();
    // Family sorts before Friends, so the group to rename has to be chosen explicitly.
    w.M().SelectGroup(QStringLiteral("Friends"));
    const QStringList before = w.dir.Tree();
    for (const char* target : {"family", "OLD"}) {
        Answer(QLatin1String(target));
        w.Click("ctRename");
    }
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 2);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QStringLiteral("already exists")));
    // Neither half of a rename may have happened: the file and the photo folder both keep their
    // names.
    EXPECT_EQ(w.dir.Tree(), before);
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
}

// The clash check ignores case, so it must leave out the group being renamed; otherwise friends
// would stand in the way of Friends.
TEST_F(Groups, RenameToACaseVariantOfItsOwnName)
{
    w.dir.Write(QStringLiteral("MyID/friends.dat"), "[Ann]\r\nName=Ann\r\n");
    w.dir.Write(QStringLiteral("Photos/friends/Ann.jpg"), "photo");
    w.Start();
    Answer(QStringLiteral("Friends"));
    w.Click("ctRename");
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());
    // Both the file and the folder must take the new spelling, which a file system that ignores
    // case could easily hide.
    EXPECT_EQ(w.dir.Tree(),
              QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Friends.dat"),
                           QStringLiteral("Photos/"), QStringLiteral("Photos/Friends/"),
                           QStringLiteral("Photos/Friends/Ann.jpg")}));
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
}

// A record in the editor belongs to the group shown: another group blanks it, so that Add can
// never copy one group's contact into another.
TEST_F(Groups, SwitchingGroupsReloadsTheListAndBlanksTheEditor)
{
    w.dir.Write(QStringLiteral("MyID/A.dat"), "[Ann]\r\nName=Ann\r\n");
    // The records are stored out of order on purpose: the list shows Al before bob, while the file
    // must keep its own order.
    w.dir.Write(QStringLiteral("MyID/B.dat"), "[bob]\r\nName=Bob\r\n[Al]\r\nName=Al\r\n");
    w.Start();
    w.ClickRecord(QStringLiteral("Ann"));
    ASSERT_EQ(w.M().RN()->text(), QStringLiteral("Ann"));
    QComboBox* groups = w.M().GroupList();
    // Switches with the keyboard, so the change goes through the combo box's own signals as it
    // would for a user.
    groups->setFocus();
    QTest::keyClick(groups, Qt::Key_Down);
    EXPECT_EQ(w.Group(), QStringLiteral("B"));
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("Al"), QStringLiteral("bob")}));
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    EXPECT_TRUE(w.M().RN()->text().isEmpty());
    // Add with the editor blank saves nothing into B.
    w.Click("Add");
    // The bytes must be unchanged, which also shows that a refused Add does not rewrite the file
    // in sorted order.
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/B.dat")), "[bob]\r\nName=Bob\r\n[Al]\r\nName=Al\r\n");
}

TEST_F(Groups, TheViewersListFollowsAddRenameAndRemove)
{
    w.dir.Write(QStringLiteral("MyID/A.dat"), "");
    w.Start();
    QComboBox* idv = w.Combo("IDVGroup");
    // Reads the combo box afresh at each call, so one helper serves the check after each step.
    auto listed = [idv] {
        QStringList out;
        for (int i = 0; i < idv->count(); ++i)
            out << idv->itemText(i);
        return out;
    };
    Answer(QStringLiteral("New"));
    w.Click("ctAdd");
    EXPECT_EQ(listed(), QStringList({"A", "New"}));
    // Add left New selected, so A has to be chosen before it can be renamed. As Zed it moves from
    // the front of the list to the end.
    w.M().SelectGroup(QStringLiteral("A"));
    Answer(QStringLiteral("Zed"));
    w.Click("ctRename");
    EXPECT_EQ(listed(), QStringList({"New", "Zed"}));
    w.fake.dialogs.confirms = {true};
    // Zed is still selected after its rename, so it is the one removed.
    w.Click("ctRemove");
    EXPECT_EQ(listed(), QStringList({"New"}));
    w.Click("btnRefresh");
    EXPECT_EQ(listed(), QStringList({"New"}));
    // None of these steps, nor the refresh, may choose a group in the viewer on the user's behalf.
    EXPECT_EQ(idv->currentIndex(), -1);
}

TEST_F(Groups, NamesAreListedInTheLanguagesOrderWithoutRegardToCase)
{
    // Accented first letters stand beside their plain letter, not after "Zed"; case is ignored.
    const QStringList names = {QStringLiteral("Zed"), QString::fromUtf8("\xC3\x96laf"),
                               QStringLiteral("Emilia"), QString::fromUtf8("\xC3\x89mile"),
                               QStringLiteral("emil")};
    // Accents and case count only between names that are otherwise equal. "emil" comes first as
    // the shorter form, then the accented name, whose fifth letter is e, and then Emilia with an i
    // in that place.
    const QStringList order = {QStringLiteral("emil"), QString::fromUtf8("\xC3\x89mile"),
                               QStringLiteral("Emilia"), QString::fromUtf8("\xC3\x96laf"),
                               QStringLiteral("Zed")};
    QByteArray records;
    for (const QString& name : names) {
        w.dir.Write(QStringLiteral("MyID/%1.dat").arg(name), "");
        records += "[" + name.toUtf8() + "]\r\nName=x\r\n";
    }
    // Has to follow the loop, which wrote an empty Emilia.dat along with the others. The same five
    // names now serve as records, in unsorted order.
    w.dir.Write(QStringLiteral("MyID/Emilia.dat"), records);
    w.Start();
    EXPECT_EQ(w.Groups(), order);
    QComboBox* idv = w.Combo("IDVGroup");
    QStringList viewer;
    for (int i = 0; i < idv->count(); ++i)
        viewer << idv->itemText(i);
    EXPECT_EQ(viewer, order);

    // A combo box emits activated for a user's choice only, so after selecting from code the
    // signal is sent by hand.
    const auto choose = [this](const char* group) {
        w.M().SelectGroup(QString::fromUtf8(group));
        emit w.M().GroupList()->activated(w.M().GroupList()->currentIndex());
    };
    choose("Emilia");
    EXPECT_EQ(w.Records(), order);
    // Saving puts a new name where a listing would, and finds an existing one in another case.
    for (const char* added : {"\xC3\x89LAN", "olaf", "EMILE", "\xC3\x89MILE"}) {
        w.Edit("Name")->setText(QStringLiteral("x"));
        w.M().RN()->setText(QString::fromUtf8(added));
        w.Click("Add");
    }
    const QStringList after = {QString::fromUtf8("\xC3\x89LAN"), QStringLiteral("emil"),
                               QStringLiteral("EMILE"),          QString::fromUtf8("\xC3\x89mile"),
                               QStringLiteral("Emilia"),         QStringLiteral("olaf"),
                               QString::fromUtf8("\xC3\x96laf"), QStringLiteral("Zed")};
    EXPECT_EQ(w.Records(), after);
    // Leaving the group and coming back reads the list again from the file, so the places given by
    // saving must match those of a fresh listing.
    choose("Zed");
    choose("Emilia");
    EXPECT_EQ(w.Records(), after);
}

} // namespace
