/*
 * Copies the record in the editor into other groups, previews it as a card and exports the
 * birthdays of whole groups, by pressing the real buttons on a temporary data folder. The copy
 * tests share a fixture that starts the window with Ann selected; each queues its answer to the
 * group dialog, then clicks the copy button, which blocks until that answer closes the dialog.
 * Results are read back from the files, the record list and the fakes.
 */
#include "support/Window.h"

#include "dialogs/AddToGroups.h"
#include "dialogs/BirthdayExport.h"

#include <QApplication>
#include <QListWidget>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Groups are listed by name, so the rows to tick are Friends 0, Work 1 and Zoo 2. Work already
// holds "Anna (work)", with a Fax the editor leaves empty and a key X it does not know.
class Copy : public ::testing::Test
{
  protected:
    WindowFixture w;
    void SetUp() override
    {
        w.dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf("[Ann]\nName=Ann\nPN=1\n"));
        w.dir.Write(QStringLiteral("MyID/Work.dat"),
                    Crlf("[Anna (work)]\nName=Old\nFax=9\nX=keep\n"));
        w.dir.Write(QStringLiteral("MyID/Zoo.dat"), "");
        w.Start();
        w.ClickRecord(QStringLiteral("Ann"));
    }
    // Answers the "Add to..." dialog by ticking these rows and pressing OK (or Cancel).
    void Answer(std::initializer_list<int> list, bool ok = true)
    {
        // A copy: the list's own storage is gone by the time the dialog opens.
        QTimer::singleShot(0, [rows = std::vector<int>(list), ok] {
            // This runs inside the dialog's own event loop, so Answer has to be called before the
            // click that opens the dialog; that click does not return until the dialog is closed.
            auto* d = qobject_cast<TfrmACM*>(QApplication::activeModalWidget());
            if (!d)
                return;
            auto* list = d->findChild<QListWidget*>(QStringLiteral("List"));
            for (int row : rows)
                list->item(row)->setCheckState(Qt::Checked);
            QTest::mouseClick(d->findChild<QAbstractButton*>(ok ? QStringLiteral("Button1")
                                                                : QStringLiteral("Button2")),
                              Qt::LeftButton);
        });
    }
};

TEST_F(Copy, NoGroupTickedWritesNothing)
{
    const QStringList before = w.dir.Tree();
    const QByteArray work = w.dir.Read(QStringLiteral("MyID/Work.dat"));
    w.M().RN()->setText(QStringLiteral("Ann [x]"));
    Answer({});
    w.Click("Button4");
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Work.dat")), work);
    EXPECT_EQ(w.dir.Tree(), before);
    // Square brackets delimit a section header in the group file, so they become round ones in the
    // name, even when no group is ticked and nothing is written.
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann (x)"));
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("1"));
    Answer({1}, false); // Cancel hands back nothing
    w.Click("Button4");
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Work.dat")), work);
}

TEST_F(Copy, IntoOtherGroupsWithThePhotoAndTheSaveRules)
{
    w.M().Editor()->SetPhoto(Photos::Load([this] {
        w.dir.Write(QStringLiteral("picked/p.jpg"), MakeJpeg(20, 20));
        return w.dir.Path(QStringLiteral("picked/p.jpg"));
    }()));
    // With round brackets this is the name of the record Work already holds, so Work shows the
    // merge into an old record and Zoo the making of a new one.
    w.M().RN()->setText(QStringLiteral("Anna [work]"));
    Answer({1, 2}); // Work, Zoo (no photo folder yet)
    w.Click("Button4");
    EXPECT_EQ(w.frm->findChild<QStatusBar*>(QStringLiteral("SB"))->currentMessage(),
              QStringLiteral("Copied \"Anna (work)\" to Work, Zoo"));
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Anna (work)"));
    EXPECT_EQ(w.M().TargetGroups(), QStringList({"Work", "Zoo"}));
    // The existing record: known keys take the editor's values, an empty Fax goes, X stays.
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Work.dat")),
              Crlf("[Anna (work)]\nName=Ann\nX=keep\nGen=2\nMonth=12\nDate=0\nBG=4\nHeight=0\n"
                   "Weight=0\nPN=1\n"));
    // Keys a record already had keep their place and new ones follow, so Work's record still opens
    // with Name, while one made from nothing opens with Gen.
    EXPECT_TRUE(w.dir.Read(QStringLiteral("MyID/Zoo.dat")).startsWith("[Anna (work)]\r\nGen=2"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Zoo/Anna (work).jpg")), MakeJpeg(20, 20));
    EXPECT_EQ(w.Records(), QStringList(QStringLiteral("Ann")))
        << "the current group is not reloaded";
}

// The record's name and its Name field are separate values: only the first is changed here, so the
// list gains "Ann 2" while the field still reads Ann.
TEST_F(Copy, IntoTheCurrentGroupReloadsItAndLoadsTheRecord)
{
    w.M().RN()->setText(QStringLiteral("Ann 2"));
    Answer({0});
    w.Click("Button4");
    EXPECT_EQ(w.Records(), QStringList({"Ann", "Ann 2"}));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Ann 2"));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Ann"));
}

TEST_F(Copy, AfterACopyUnderAnotherNameTheOldRecordIsNoLongerSelected)
{
    // Ann is selected; the editor now holds Zed, copied into Zoo alone. A Remove next (it asks
    // nothing) must not take Ann.
    w.Edit("Name")->setText(QStringLiteral("Zed"));
    w.M().RN()->setText(QStringLiteral("Zed"));
    Answer({2});
    w.Click("Button4");
    ASSERT_TRUE(w.dir.Read(QStringLiteral("MyID/Zoo.dat")).startsWith("[Zed]"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QString());
    const QByteArray friends = w.dir.Read(QStringLiteral("MyID/Friends.dat"));
    w.Click("Remove");
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Friends.dat")), friends);
    // Copied under the name of a record the group holds, that record is the one selected.
    w.M().RN()->setText(QStringLiteral("ann"));
    Answer({2});
    w.Click("Button4");
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Ann"));
}

TEST_F(Copy, AFailingTargetStopsTheCopyWithTheErrorBox)
{
    // The middle target cannot be read (it fails every read, as a damaged disk does).
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"),
                            w.dir.Path(QStringLiteral("MyID/Middle.dat"))));
    // The link was made after the window had listed its groups, so the list is read again. Middle
    // now takes row 1 and moves Work to 2 and Zoo to 3.
    w.M().ReadCategory();
    w.M().SelectGroup(QStringLiteral("Friends"));
    w.M().ReadMyID();
    w.ClickRecord(QStringLiteral("Ann"));
    w.M().RN()->setText(QStringLiteral("Copy"));
    const QByteArray zoo = w.dir.Read(QStringLiteral("MyID/Zoo.dat"));
    Answer({0, 1, 3}); // Friends, Middle, Zoo
    w.Click("Button4");
    // Targets are written one after another in list order, with no rollback: Friends is done
    // before Middle fails, and Zoo is not reached.
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QStringLiteral("Middle.dat")));
    EXPECT_TRUE(w.dir.Read(QStringLiteral("MyID/Friends.dat")).contains("[Copy]"))
        << "the group before keeps its copy";
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Zoo.dat")), zoo) << "the later group gets none";
}

TEST_F(Copy, PreviewShowsTheEditorsCardInAMessageBox)
{
    w.Edit("txtCompany")->setText(QStringLiteral("Smith & Sons"));
    w.Click("Preview");
    ASSERT_EQ(w.fake.dialogs.Kinds(), QStringList(QStringLiteral("message")));
    const QStringList lines = w.fake.dialogs.shown[0].text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[1], QStringLiteral("Name \t\t\t: Ann"));
    // The ampersand reaches the box doubled, the usual escape where a single one would mark a
    // shortcut key.
    EXPECT_EQ(lines[8], QStringLiteral("Company \t\t: Smith && Sons"));
    EXPECT_EQ(lines[10], QStringLiteral("Phone  \t\t\t: 1"));
}

// Export is enabled once the dialog has a location, picked by browsing or found in the registry;
// blanks do not count as one.
TEST(Birthday, TheDialogFindsDayloomAndWritesOneFilePerTickedGroup)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                Crlf("[Ann]\nName=Ann\nDate=15\nMonth=0\nYear=1990\n"));
    w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf("[Bo]\nName=Bo\nDate=1\nMonth=0\nYear=20\n"));
    w.Start();
    {
        TfrmExport empty(DataPaths(w.dir.AppDir()), w.fake.Get(), [] { return 2026; });
        EXPECT_FALSE(empty.findChild<QPushButton*>(QStringLiteral("btnExport"))->isEnabled());
        empty.findChild<QLineEdit*>(QStringLiteral("txtMCLoc"))->setText(QStringLiteral("  "));
        EXPECT_FALSE(empty.findChild<QPushButton*>(QStringLiteral("btnExport"))->isEnabled());
        // The fake file dialog answers with a queued path, so the path is queued before the click.
        // The test makes no such file, and Export is enabled all the same.
        w.fake.dialogs.opens.push_back(w.dir.Path(QStringLiteral("Day/Dayloom.exe")));
        QTest::mouseClick(empty.findChild<QPushButton*>(QStringLiteral("frmExport")),
                          Qt::LeftButton);
        EXPECT_TRUE(empty.findChild<QPushButton*>(QStringLiteral("btnExport"))->isEnabled());
        EXPECT_EQ(w.fake.dialogs.shown.back().caption, QStringLiteral("Browse \"Dayloom.exe\""));
    }
    QDir().mkpath(w.dir.Path(QStringLiteral("Dayloom")));
    w.fake.registry.values.insert(FakeRegistry::Id(QStringLiteral("Tandrel"), QStringLiteral("12")),
                                  w.dir.Path(QStringLiteral("Dayloom/Dayloom.exe")));
    const auto registryBefore = w.fake.registry.values;
    // The second run meets the files of the first: each must still hold a single entry, replaced
    // and not added to.
    for (int run = 0; run < 2; ++run) {
        TfrmExport dialog(DataPaths(w.dir.AppDir()), w.fake.Get(), [] { return 2026; });
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export to \"Dayloom - Birthday Manager\""));
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("btnExport"))->isEnabled());
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("chkExpList"));
        ASSERT_EQ(list->count(), 2);
        list->item(0)->setCheckState(Qt::Checked);
        list->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnExport")),
                          Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The value counts days from 30 December 1899, and Month counts from 0. For Ann, 1 January
    // 1990 is 32874, plus 14 days gives 32888. Bo's Year=20 is taken as 2020, whose 1 January is
    // 43831.
    EXPECT_EQ(w.dir.Read(QStringLiteral("Dayloom/Birthday/Friends.dat")),
              Crlf("[Birthday]\nAnn=32888\n"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Dayloom/Birthday/Work.dat")),
              Crlf("[Birthday]\nBo=43831\n"));
    EXPECT_EQ(w.fake.registry.values, registryBefore) << "the location is never written";
}

} // namespace
