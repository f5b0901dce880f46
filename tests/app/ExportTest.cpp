/*
 * Drives the viewer's list saving and the CSV export dialog by clicking their widgets, then judges
 * them by the bytes on disk, the messages shown and the dialog's result. The fixture writes four
 * small group files and starts the window; a test then fills the viewer's grid, builds a dialog
 * over that same viewer, sets ticks and path, and clicks. File and message dialogs are faked: a
 * save answer is queued before the click that uses it, and what was shown is recorded for checking
 * afterwards. The cancel tests use 40,000 records and a progress delay of zero, and put the delay
 * back right after the click.
 */
#include "support/Window.h"

#include "widgets/BackgroundWork.h"

#include "dialogs/CsvExport.h"
#include "rules/RecordTable.h"
#include "viewer/ViewerPage.h"

#include <QApplication>
#include <QListWidget>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// Gives each test its own started window over the same four groups. The dialog lists them sorted,
// so the row numbers used with Tick are Empty 0, Friends 1, Work 2 and Zed 3.
class Export : public ::testing::Test
{
  protected:
    WindowFixture w;

    // The files are written before Start so that the window finds the groups as it comes up; a
    // group file added later has to be announced to the viewer with UpdateGroups.
    void SetUp() override
    {
        // Ann's comma, Cid's quote marks and the comma in his fax number exercise the CSV quoting.
        // Ghost has a tag but no Name, and the tests expect it in no list: Friends counts three
        // rows, not four.
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[Ann]\nName=Ann, Lee\nPN=555\n[Ghost]\nTag=x\n[Bob]\nName=Bob\n"
                         "[Cid]\nName=Cid \"C\"\nFax=1,2\n"));
        w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf("[Dee]\nName=Dee\n[Eve]\nName=Eve\n"));
        w.dir.Write(QStringLiteral("MyID/Empty.dat"), "");
        w.dir.Write(QStringLiteral("MyID/Zed.dat"), Crlf("[Zed]\nName=Zed\n"));
        w.Start();
    }
    ViewerPage& V() const { return *w.frm->Viewer(); }
    void ShowGroup(const char* group) { V().ShowGroup(QLatin1String(group)); }
    // The dialog works on the live viewer, not on a snapshot: a group shown after this call still
    // decides what a click on Button8 finds. Hold the result in a local of the test body, so that
    // it is destroyed before the window in the fixture.
    std::unique_ptr<TfrmCSV> Dialog()
    {
        return std::make_unique<TfrmCSV>(DataPaths(w.dir.AppDir()), w.fake.Get(), V());
    }
    // Looks the list up by object name and type; the name has to match, as callers use the pointer
    // without a null check.
    static QListWidget* List(TfrmCSV& d, const char* name)
    {
        return d.findChild<QListWidget*>(QLatin1String(name));
    }
    // Clears the old ticks first, so the rows given are exactly the ones ticked afterwards. It
    // sets the items directly rather than through the mouse, and so works on a disabled list too.
    static void Tick(QListWidget* list, std::initializer_list<int> items)
    {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        for (int i : items)
            list->item(i)->setCheckState(Qt::Checked);
    }
    // Rows come back in ascending order, so the result can be compared with a plain sorted list of
    // numbers.
    static std::vector<int> Ticked(QListWidget* list)
    {
        std::vector<int> on;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                on.push_back(i);
        return on;
    }
    // The click is delivered before this returns, so a test can check the outcome on the next
    // line. Looking for the button base class lets one helper serve the et1 and et2 choices as
    // well as the numbered buttons.
    static void Click(TfrmCSV& d, const char* name)
    {
        QTest::mouseClick(d.findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    // Fills the path box without the browse button, so no save answer has to be queued.
    static void SetPath(TfrmCSV& d, const QString& path)
    {
        d.findChild<QLineEdit*>(QStringLiteral("txtLoc"))->setText(path);
    }
};

// The file type follows the filter number, counted from 1, and not the extension: 2 picks XML out
// of HTML, XML and Text although the path ends in .html.
TEST_F(Export, SaveListByTheChosenTypeAndNothingForAnEmptyGrid)
{
    w.Click("btnSLA"); // empty grid: no dialog
    EXPECT_TRUE(w.fake.dialogs.shown.empty());
    ShowGroup("Friends");
    const QString path = w.dir.Path(QStringLiteral("list.html"));
    w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{path, 2}); // XML, whatever the name
    w.Click("btnSLA");
    EXPECT_TRUE(w.dir.Read(QStringLiteral("list.html")).startsWith("<?xml"));
    EXPECT_TRUE(w.dir.Read(QStringLiteral("list.html")).contains("totalRows=\"3\""));
    w.fake.dialogs.saves.push_back(std::nullopt); // cancelled
    w.Click("btnSLA");
    // Two dialogs, for the save and the cancel; the first click, on the empty grid, added none.
    // The loop below expects both to look the same, so the path saved first is not proposed the
    // second time.
    ASSERT_EQ(w.fake.dialogs.shown.size(), 2u);
    for (const auto& shown : w.fake.dialogs.shown) {
        EXPECT_EQ(shown.caption, QStringLiteral("Save List"));
        EXPECT_EQ(shown.text, QStringLiteral("HTML File (*.html)|*.html|XML File (*.xml)|*.xml|"
                                             "Text File (*.txt)|*.txt"));
        EXPECT_TRUE(shown.proposed.isEmpty());
    }
}

// A list is written beside the window, with progress and Cancel: cancelled, no file is left and
// an older one stays as it was.
TEST(ExportList, ACancelledListLeavesNoFile)
{
    WindowFixture w;
    QByteArray big;
    // The list has to be long enough for the save to be still running when Cancel is pressed.
    for (int i = 0; i < 40000; ++i)
        big += "[P " + QByteArray::number(i) + "]\r\nName=P " + QByteArray::number(i) +
               "\r\nPN=555 " + QByteArray::number(i) + "\r\n";
    w.dir.Write(QStringLiteral("MyID/Big.dat"), big);
    w.Start();
    ViewerPage& viewer = *w.frm->Viewer();
    viewer.ShowGroup(QStringLiteral("Big"));
    ASSERT_EQ(viewer.Grid().RowCount(), 40000);
    w.dir.Write(QStringLiteral("old.txt"), "old list");
    // With no delay the progress dialog comes up at once and there is something to cancel. The
    // setting is static and outlives this test, so it goes back to 400 straight after the click,
    // before a failing assertion could leave early.
    BackgroundWork::SetProgressDelay(0);
    // Has to exist before the click: the click returns only when the save has ended, too late to
    // cancel anything.
    CancelProgress cancel;
    QSignalSpy said(&viewer, &ViewerPage::done);
    w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{w.dir.Path(QStringLiteral("old.txt")), 3});
    w.Click("btnSLA");
    BackgroundWork::SetProgressDelay(400);
    EXPECT_TRUE(cancel.Cancelled());
    EXPECT_EQ(w.dir.Read(QStringLiteral("old.txt")), QByteArray("old list"));
    // The filter matches part of a path, so a leftover such as old.txt.tmp would raise the count
    // to 2.
    EXPECT_EQ(w.dir.Tree().filter(QStringLiteral("old.txt")).size(), 1) << "no temporary file";
    // Guards the call to last() below, which needs at least one recorded signal.
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.last().at(0).toString(),
              QStringLiteral("Saving cancelled: no file was written"));
}

TEST_F(Export, StartsWithEveryColumnTickedAndTheGroupsListed)
{
    auto d = Dialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Export to CSV File"));
    EXPECT_EQ(TfrmCSV::CountChecked(List(*d, "lstColumn")), 27);
    QListWidget* groups = List(*d, "lstGroup");
    ASSERT_EQ(groups->count(), 4);
    EXPECT_FALSE(groups->isEnabled());
    Click(*d, "et2");
    EXPECT_TRUE(groups->isEnabled());
    Click(*d, "et1");
    EXPECT_FALSE(groups->isEnabled());
    // With four groups, inverting {1, 3} must give {0, 2}. The list is disabled at this point, and
    // the button has to work on it all the same.
    Tick(groups, {1, 3});
    Click(*d, "Button3"); // invert, while the list is disabled
    EXPECT_EQ(Ticked(groups), std::vector<int>({0, 2}));
    Click(*d, "Button1");
    EXPECT_EQ(TfrmCSV::CountChecked(groups), 4);
    Click(*d, "Button2");
    EXPECT_EQ(TfrmCSV::CountChecked(groups), 0);
    Click(*d, "Button5");
    EXPECT_EQ(TfrmCSV::CountChecked(List(*d, "lstColumn")), 0);
    // The list has no ticks here, so a number wrongly taken for "all" or "invert" would show up as
    // four.
    TfrmCSV::ApplyCheckCommand(7, groups); // not a command
    EXPECT_EQ(TfrmCSV::CountChecked(groups), 0);
}

TEST_F(Export, EveryCheckListItemShowsItsWholeText)
{
    w.dir.Write(QStringLiteral("MyID/A rather long group name.dat"), "");
    auto d = Dialog();
    // The widths below come from the laid-out list, so the dialog is shown and its pending events
    // are handled before they are read.
    d->show();
    QApplication::processEvents();
    for (const char* name : {"lstColumn", "lstGroup"}) {
        QListWidget* list = List(*d, name);
        QStyleOptionViewItem option;
        // Builds an option like the one a view hands its delegate, so that the delegate's wanted
        // width can be compared with the width the row really got.
        option.initFrom(list);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        for (int i = 0; i < list->count(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            const QRect rect = list->visualRect(index);
            EXPECT_GE(rect.width(), list->itemDelegate()->sizeHint(option, index).width())
                << name << ": " << list->item(i)->text().toStdString();
        }
    }
}

// Each click fails on one missing thing only, and the test mends that before breaking the next, so
// the four messages must come in the order grid, column, path, group.
TEST_F(Export, NothingIsWrittenWithoutColumnsPathOrRows)
{
    auto d = Dialog();
    const QString path = w.dir.Path(QStringLiteral("out.csv"));
    SetPath(*d, path);
    Click(*d, "Button8"); // the grid is empty
    // Unticks the columns while the grid is about to be filled, which leaves the missing column as
    // the only reason for the next refusal.
    Click(*d, "Button5");
    ShowGroup("Friends");
    Click(*d, "Button8"); // no column
    Click(*d, "Button4");
    SetPath(*d, QString());
    Click(*d, "Button8"); // no path
    SetPath(*d, path);
    // Switches from the grid to whole groups. None is ticked yet, so the filled grid no longer
    // counts and the group message is due.
    Click(*d, "et2");
    Click(*d, "Button8"); // no group ticked
    EXPECT_FALSE(QFileInfo::exists(path));
    // Each says what is missing.
    QStringList said;
    for (const FakeDialogs::Shown& s : w.fake.dialogs.shown)
        said << s.text;
    // Comparing the whole list also proves that no click gave a second message.
    EXPECT_EQ(said, QStringList({QStringLiteral("The viewer lists no record: show a group or a "
                                                "tag first, or export whole groups."),
                                 QStringLiteral("Tick at least one column to export."),
                                 QStringLiteral("Choose the file to export to first (the button "
                                                "beside its box)."),
                                 QStringLiteral("Tick at least one group to export.")}));
    // The result stays 0 as long as the dialog has not been accepted: a refusal leaves it open for
    // another try.
    EXPECT_EQ(d->result(), 0);
}

TEST_F(Export, CurrentListWithTheColumnRules)
{
    ShowGroup("Friends");
    auto d = Dialog();
    Tick(List(*d, "lstColumn"), {1, 3, 12, 14});
    SetPath(*d, w.dir.Path(QStringLiteral("out.csv")));
    Click(*d, "Button8");
    // Record Name and Name are quoted only where a comma calls for it, as in "Ann, Lee"; the quote
    // marks inside Cid "C" are written as they stand. Phone and Fax are quoted even when empty.
    // Lines end in CRLF, and Ghost has no row.
    EXPECT_EQ(w.dir.Read(QStringLiteral("out.csv")), QByteArray("Record Name,Name,Phone,Fax\r\n"
                                                                "Ann,\"Ann, Lee\",\"555\",\"\"\r\n"
                                                                "Bob,Bob,\"\",\"\"\r\n"
                                                                "Cid,Cid \"C\",\"\",\"1,2\"\r\n"));
    EXPECT_EQ(w.fake.dialogs.Kinds(), QStringList(QStringLiteral("information")));
    EXPECT_EQ(w.fake.dialogs.shown[0].text, QStringLiteral("Exporting process completed !"));
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// The tag typed is the one Ghost carries, yet the output must hold the named records of the two
// ticked groups and no row for Ghost.
TEST_F(Export, CheckedGroupsAreListedByGroupWhateverTheViewersMode)
{
    w.Click("rTag"); // the viewer in tag mode: each group is still listed as a group
    w.Edit("tag2")->setText(QStringLiteral("x"));
    auto d = Dialog();
    Click(*d, "et2");
    Tick(List(*d, "lstGroup"), {1, 2}); // Friends, Work (sorted: Empty, Friends, Work, Zed)
    Tick(List(*d, "lstColumn"), {0, 1});
    SetPath(*d, w.dir.Path(QStringLiteral("out.csv")));
    Click(*d, "Button8");
    EXPECT_EQ(w.dir.Read(QStringLiteral("out.csv")),
              QByteArray("Group,Record Name\r\nFriends,Ann\r\nFriends,Bob\r\nFriends,Cid\r\n"
                         "Work,Dee\r\nWork,Eve\r\n"));
    // The export takes the viewer through the groups, so it ends on the last one ticked, with the
    // two records of Work in its grid.
    EXPECT_EQ(w.Find<QComboBox>("IDVGroup")->currentText(), QStringLiteral("Work"));
    EXPECT_EQ(V().Grid().RowCount(), 2);
}

TEST_F(Export, AFailedOrCancelledExportLeavesTheOldFileWholeAndTheDialogOpen)
{
    ShowGroup("Friends");
    w.dir.Write(QStringLiteral("old.csv"), "old content");
    {
        auto d = Dialog();
        SetPath(*d, w.dir.Path(QStringLiteral("MyID"))); // a folder: it cannot be written
        Click(*d, "Button8");
        ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
        EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QStringLiteral("MyID")));
        EXPECT_EQ(d->result(), 0);
    }
    // Cancelled beside the window, in either mode: a grid of 40,000 rows, then the same group
    // ticked.
    QByteArray big;
    for (int i = 0; i < 40000; ++i)
        big += "[P " + QByteArray::number(i) + "]\r\nName=P " + QByteArray::number(i) + "\r\n";
    w.dir.Write(QStringLiteral("MyID/Big.dat"), big);
    // Big.dat was written after the window started, so the viewer must be told of the group before
    // it can show it.
    V().UpdateGroups({QStringLiteral("Big"), QStringLiteral("Friends")});
    ShowGroup("Big");
    ASSERT_EQ(V().Grid().RowCount(), 40000);
    // The first pass exports the grid as it stands, the second reads the ticked group. Big sorts
    // before the other groups, which makes it row 0.
    for (const bool groups : {false, true}) {
        auto d = Dialog();
        SetPath(*d, w.dir.Path(QStringLiteral("old.csv")));
        if (groups) {
            Click(*d, "et2");
            Tick(List(*d, "lstGroup"), {0}); // Big
        }
        d->show();
        BackgroundWork::SetProgressDelay(0);
        CancelProgress cancel;
        Click(*d, "Button8");
        BackgroundWork::SetProgressDelay(400);
        EXPECT_TRUE(cancel.Cancelled());
        EXPECT_EQ(w.dir.Read(QStringLiteral("old.csv")), QByteArray("old content"));
        EXPECT_EQ(w.dir.Tree().filter(QStringLiteral("old.csv")).size(), 1) << "no temporary file";
        EXPECT_EQ(d->result(), 0);
        // The completion message is the only information box an export shows, so none may appear
        // after a cancel.
        EXPECT_TRUE(w.fake.dialogs.Kinds().filter(QStringLiteral("information")).isEmpty());
        EXPECT_EQ(w.fake.dialogs.Errors().size(), 1) << "only the folder's error, above";
    }
}

TEST_F(Export, TheBrowseButtonStartsEmptyEveryTime)
{
    auto d = Dialog();
    // Answers are used in the order queued: the first click gets a path, the second a cancel,
    // which must leave the path box as it was.
    w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{QStringLiteral("/x/a.csv"), 1});
    w.fake.dialogs.saves.push_back(std::nullopt);
    Click(*d, "Button7");
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("txtLoc"))->text(),
              QStringLiteral("/x/a.csv"));
    Click(*d, "Button7");
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("txtLoc"))->text(),
              QStringLiteral("/x/a.csv"));
    ASSERT_EQ(w.fake.dialogs.shown.size(), 2u);
    for (const auto& shown : w.fake.dialogs.shown) {
        EXPECT_EQ(shown.caption, QStringLiteral("Save as..."));
        EXPECT_EQ(shown.text, QStringLiteral("CSV File (*.csv)|*.csv"));
        // Nothing is proposed even on the second click, when the box already holds a path.
        EXPECT_TRUE(shown.proposed.isEmpty());
    }
}

TEST_F(Export, TheViewersButtonOpensTheDialog)
{
    bool opened = false;
    // The click below does not return until the modal dialog closes, so the check is queued first
    // and runs inside the dialog's own event loop. Rejecting the dialog lets the click return;
    // without a TfrmCSV on top the flag stays false.
    QTimer::singleShot(0, [&opened] {
        if (auto* d = qobject_cast<TfrmCSV*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    // This is the main window's Button3, not the button of the same name in the export dialog that
    // inverts the group ticks.
    w.Click("Button3");
    EXPECT_TRUE(opened);
}

} // namespace
