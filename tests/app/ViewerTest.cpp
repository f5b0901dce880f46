/*
 * Drives the viewer page through a real main window. A shared fixture writes two groups and a
 * photo into an application folder, starts the window, and offers helpers that work the controls
 * and read back the grid, the count label and the enabled buttons. Tests usually choose a group or
 * tags, press Show (btnScan), then sort, select a row, open a link or jump to the ID Manager.
 * Dialogs and link opening end in fakes: answers are queued before the click that needs them, and
 * opened addresses and errors are read afterwards. Two tests use their own window and very large
 * groups.
 */
#include "support/Window.h"

#include "core/IniFile.h"

#include "rules/ViewerModel.h"
#include "viewer/ViewerPage.h"
#include "widgets/BackgroundWork.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// The records matter by their differences: Ghost has no Name, bob's tag is "friends" rather than
// "friend", Cid's "Friend" differs only in case, and bob and Cid have Gen=1. Expected rows and
// counts throughout the tests rest on these, so changing one record shifts many results.
class Viewer : public ::testing::Test
{
  protected:
    WindowFixture w;

    // The files are written before Start, so the window already lists both groups when a test body
    // begins.
    void SetUp() override
    {
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[Ann]\nName=Ann Lee\nGen=0\nWeb=www.example.org/ann\nFB=ann.lee\n"
                         "Tag=friend, work\n[Ghost]\nTag=friend\n[bob]\nName=Bob\nGen=1\n"
                         "TWT=@bob\nTag=friends\n[Cid]\nName=cid\nGen=1\nTag=Friend\n"));
        w.dir.Write(QStringLiteral("MyID/Work.dat"),
                    Crlf("[Dee]\nName=Dee\nGen=0\nCompany=Acme\nPN=555-1234\nTag=work,friend\n"));
        w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), MakeJpeg(300, 200));
        w.Start();
    }
    ViewerPage& V() const { return *w.frm->Viewer(); }
    QTableView* Grid() const { return V().Table(); }
    QString Count() const { return w.Find<QLabel>("lblIDC")->text(); }
    // Reads cells by row index from the grid object, not from the painted view, so the result
    // follows the current sort order and includes rows scrolled out of sight.
    QStringList Column(int column) const
    {
        QStringList out;
        for (int r = 0; r < V().Grid().RowCount(); ++r)
            out << V().Grid().CellText(column, r);
        return out;
    }
    // The group must already be in the combo box: setCurrentText on a box that is not editable
    // ignores a text it does not hold. A group file written after Start therefore needs the list
    // read again first.
    void ShowGroup(const QString& group)
    {
        w.Click("rGroup");
        w.Find<QComboBox>("IDVGroup")->setCurrentText(group);
        w.Click("btnScan");
    }
    // The check box is set on each call, so a test that passes false does not leave the built-in
    // tags off for its next search.
    void ShowTags(const QString& tags, bool builtIn = true)
    {
        w.Click("rTag");
        w.Find<QCheckBox>("chkSTag")->setChecked(builtIn);
        w.Edit("tag2")->setText(tags);
        w.Click("btnScan");
    }
    // Clicks the Name cell as a user would, so the selection handlers run. visualRect gives
    // viewport coordinates, which is why the click goes to the viewport and not to the table
    // itself.
    void SelectRow(int row)
    {
        const QRect rect = Grid()->visualRect(Grid()->model()->index(row, 3));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Names come back in the order of this array, not in the order the buttons were enabled, so
    // expected lists must keep to it.
    QStringList Enabled() const
    {
        QStringList on;
        for (const char* name : {"gtfb", "gttw", "gtweb", "btnFT"})
            if (w.Find<QToolButton>(name)->isEnabled())
                on << QLatin1String(name);
        return on;
    }
};

TEST_F(Viewer, ModeSwitchShowsTheControlsOfItsMode)
{
    // isVisibleTo asks whether a control would show if the page did. The window is not shown in
    // this test, so isVisible would be false for every control in both modes.
    auto visible = [this] {
        QStringList on;
        for (const char* name : {"IDVGroup", "lblGroup", "tag2", "lblTag", "lblSWC", "chkSTag"})
            if (w.Find<QWidget>(name)->isVisibleTo(&V()))
                on << QLatin1String(name);
        return on;
    };
    EXPECT_EQ(visible(), QStringList({"IDVGroup", "lblGroup"}));
    EXPECT_TRUE(w.Find<QWidget>("btnRefresh")->isEnabled());
    EXPECT_EQ(Count(), QStringLiteral("[ 0 ]"));
    EXPECT_TRUE(w.Find<QCheckBox>("chkSTag")->isChecked());
    EXPECT_TRUE(w.Find<QCheckBox>("chkSTag")->toolTip().contains(QLatin1Char('\n')));
    w.Click("rTag");
    EXPECT_EQ(visible(), QStringList({"tag2", "lblTag", "lblSWC", "chkSTag"}));
    EXPECT_FALSE(w.Find<QWidget>("btnRefresh")->isEnabled());
    w.Click("rGroup");
    EXPECT_EQ(visible(), QStringList({"IDVGroup", "lblGroup"}));
}

// Friends.dat has four sections but gives three rows: Ghost has no Name and is left out of a group
// listing, though a tag search does list it.
TEST_F(Viewer, ShowByGroupListsNamedRecordsInFileOrder)
{
    EXPECT_EQ(w.Find<QComboBox>("IDVGroup")->currentIndex(), -1);
    w.Click("btnScan"); // no group selected: nothing, the count stays
    EXPECT_EQ(V().Grid().RowCount(), 0);
    EXPECT_EQ(Count(), QStringLiteral("[ 0 ]"));
    ShowGroup(QStringLiteral("Friends"));
    EXPECT_EQ(Column(1), QStringList({"Ann", "bob", "Cid"}));
    EXPECT_EQ(Column(0), QStringList({"Friends", "Friends", "Friends"}));
    EXPECT_EQ(Count(), QStringLiteral("[ 3 ]"));
    w.Find<QComboBox>("IDVGroup")->setCurrentIndex(-1);
    w.Click("btnScan");
    EXPECT_EQ(V().Grid().RowCount(), 0);
    EXPECT_EQ(Count(), QStringLiteral("[ 3 ]")) << "the count keeps its text";
}

// Tags match whole and without regard to case: "friend" finds Cid's "Friend" but not bob's
// "friends". Rows come group by group, Friends before Work, and in file order within a group.
TEST_F(Viewer, ShowByTagSearchesEveryGroupInListOrder)
{
    ShowTags(QStringLiteral("friend"));
    EXPECT_EQ(Column(1), QStringList({"Ann", "Ghost", "Cid", "Dee"}));
    EXPECT_EQ(Count(), QStringLiteral("[ 4 ]"));
    // No record has "male" in its Tag line. It is a built-in tag that finds the records with
    // Gen=1, so the same search with the box unchecked lists nothing and sets the count to 0.
    ShowTags(QStringLiteral("male"));
    EXPECT_EQ(Column(1), QStringList({"bob", "Cid"}));
    ShowTags(QStringLiteral("male"), false);
    EXPECT_TRUE(Column(1).isEmpty());
    EXPECT_EQ(Count(), QStringLiteral("[ 0 ]"));
    // Two terms, split at the comma, match Dee's company and phone number, and she is still listed
    // once.
    ShowTags(QStringLiteral("Acme, 555-1234"));
    EXPECT_EQ(Column(1), QStringList({"Dee"}));
    // An empty tag box clears the rows but leaves the count at the previous search's 1, unlike a
    // search that finds nothing, which writes 0.
    ShowTags(QString());
    EXPECT_EQ(V().Grid().RowCount(), 0);
    EXPECT_EQ(Count(), QStringLiteral("[ 1 ]"));
}

TEST_F(Viewer, TheGroupListFollowsTheGroupsAndATagSearchCoversEveryGroupOnDisk)
{
    auto* groups = w.Find<QComboBox>("IDVGroup");
    w.Click("rGroup");
    groups->setCurrentIndex(groups->findText(QStringLiteral("Work")));
    // A group added in the ID Manager is in the viewer's list at once, the choice kept.
    w.fake.dialogs.inputs.push_back(QStringLiteral("Family"));
    // The click asks for a group name and takes the answer queued just above, so the two lines
    // cannot change places.
    w.Click("ctAdd");
    w.dir.Write(QStringLiteral("MyID/Family.dat"), Crlf("[Eve]\nName=Eve\nTag=friend\n"));
    EXPECT_EQ(groups->count(), 3);
    EXPECT_EQ(groups->currentText(), QStringLiteral("Work"));
    ShowTags(QStringLiteral("friend"));
    EXPECT_EQ(Column(1), QStringList({"Eve", "Ann", "Ghost", "Cid", "Dee"}));
    // One that another program put there is searched too.
    w.dir.Write(QStringLiteral("MyID/Club.dat"), Crlf("[Fay]\nName=Fay\nTag=friend\n"));
    ShowTags(QStringLiteral("friend"));
    EXPECT_EQ(Column(1), QStringList({"Fay", "Eve", "Ann", "Ghost", "Cid", "Dee"}));
    // Refresh still reads the list again.
    w.Click("rGroup");
    w.Click("btnRefresh");
    EXPECT_EQ(groups->count(), 3) << "the ID Manager's list, read at the last group change";
}

TEST_F(Viewer, LinksWithBlanksOpenAndARefusedOneSaysSo)
{
    w.dir.Write(QStringLiteral("MyID/Odd.dat"),
                Crlf("[Jo]\nName=Jo\nFB=John Smith\nWeb=skype:jo.smith\n"));
    // Odd.dat was written after the window started, so the groups are read again here; otherwise
    // the combo box would have no "Odd" to select.
    w.M().ReadCategory();
    ShowGroup(QStringLiteral("Odd"));
    SelectRow(0);
    w.Click("gtfb");
    // The shell receives the address with its blank as typed; CheckedAddress is what turns it into
    // %20.
    EXPECT_EQ(w.fake.shell.opened, QStringList(QStringLiteral("http://facebook.com/John Smith")));
    EXPECT_EQ(CheckedAddress(w.fake.shell.opened[0]).toString(QUrl::FullyEncoded),
              QStringLiteral("http://facebook.com/John%20Smith"));
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());
    w.Click("gtweb");
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(
        w.fake.dialogs.Errors()[0].contains(QStringLiteral("\"skype:jo.smith\" cannot be opened")));
    // Still the one Facebook address: the refused link was reported and did not reach the shell.
    EXPECT_EQ(w.fake.shell.opened.size(), 1);
}

TEST_F(Viewer, EnterInTheTagBoxListsAndEscapeEmptiesIt)
{
    w.Click("rTag");
    QLineEdit* tag2 = w.Edit("tag2");
    tag2->setText(QStringLiteral("work"));
    QTest::keyClick(tag2, Qt::Key_Return);
    // Ann's tags are "friend, work" and Dee's "work,friend", so a blank after the comma makes no
    // difference.
    EXPECT_EQ(Column(1), QStringList({"Ann", "Dee"}));
    QTest::keyClick(tag2, Qt::Key_Escape);
    EXPECT_TRUE(tag2->text().isEmpty());
    EXPECT_EQ(V().Grid().RowCount(), 2) << "the grid stays";
}

// A click on the column already sorted reverses it, while a click on another column sorts that one
// in the direction it last had. The sequence 1, 3, 3, 1, 3 goes through both cases, and pressing
// Show drops the sort.
TEST_F(Viewer, HeaderClicksSortByCharacterCodeAndRememberTheirDirection)
{
    ShowTags(QStringLiteral("friend"));
    QHeaderView* header = Grid()->horizontalHeader();
    // Five pixels into the section keeps the press off its edge, where it could start a resize
    // instead of a sort.
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    click(1);
    EXPECT_EQ(Column(1), QStringList({"Ann", "Cid", "Dee", "Ghost"}));
    click(3); // Name: upper case before lower case, the empty name first
    EXPECT_EQ(Column(3), QStringList({"", "Ann Lee", "Dee", "cid"}));
    click(3);
    EXPECT_EQ(Column(3), QStringList({"cid", "Dee", "Ann Lee", ""}));
    click(1); // ascending, as it was last
    EXPECT_EQ(Column(1), QStringList({"Ann", "Cid", "Dee", "Ghost"}));
    click(3); // descending, as it was last
    EXPECT_EQ(Column(3), QStringList({"cid", "Dee", "Ann Lee", ""}));
    w.Click("btnScan");
    EXPECT_EQ(Column(1), QStringList({"Ann", "Ghost", "Cid", "Dee"})) << "listing order again";
}

TEST_F(Viewer, EveryCaptionFitsBesideTheSortArrow)
{
    ShowTags(QStringLiteral("friend"));
    QHeaderView* header = Grid()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(7) + 5, 5));
    // The size hint makes room for the arrow only while the indicator is shown, so without this
    // check the loop below could pass with captions that the arrow cuts.
    ASSERT_TRUE(header->isSortIndicatorShown());
    for (int c = 0; c < header->count(); ++c)
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
            << Grid()->model()->headerData(c, Qt::Horizontal).toString().toStdString();
}

TEST_F(Viewer, SelectionEnablesTheButtonsItsCellsAllowAndShowsThePhoto)
{
    ShowGroup(QStringLiteral("Friends"));
    EXPECT_TRUE(Enabled().isEmpty());
    SelectRow(0); // Ann: website and Facebook, and a photo
    EXPECT_EQ(Enabled(), QStringList({"gtfb", "gtweb", "btnFT"}));
    const QLabel* image = w.Find<QLabel>("Image1");
    ASSERT_FALSE(image->pixmap().isNull());
    // The 300 x 200 photo is fitted to a width of 128, and its height becomes 200 * 128 / 300 =
    // 85.3, cut to 85.
    EXPECT_EQ(image->pixmap().size(), QSize(128, 85));
    SelectRow(1); // bob: Twitter only, no photo
    EXPECT_EQ(Enabled(), QStringList({"gttw", "btnFT"}));
    EXPECT_TRUE(image->pixmap().isNull());
    EXPECT_EQ(w.Find<QLabel>("Panel2")->text(), QStringLiteral("128 x 128"));

    w.Click("gttw");
    SelectRow(0);
    w.Click("gtfb");
    w.Click("gtweb");
    // Addresses appear in click order. The @ of "@bob" is dropped from the Twitter link, and the
    // website is passed on as typed, with no scheme added.
    EXPECT_EQ(w.fake.shell.opened,
              QStringList({"http://twitter.com/bob", "http://facebook.com/ann.lee",
                           "www.example.org/ann"}));
    w.Click("btnScan");
    EXPECT_TRUE(Enabled().isEmpty());
    EXPECT_TRUE(image->pixmap().isNull());
}

TEST_F(Viewer, FindTargetLoadsTheRecordInTheIdManager)
{
    ShowTags(QStringLiteral("friend"));
    // Row 3 is Dee because "friend" lists Ann, Ghost, Cid and Dee in that order.
    SelectRow(3); // Dee, of Work, while the ID Manager shows Friends
    ASSERT_EQ(w.Group(), QStringLiteral("Friends"));
    w.Click("btnFT");
    EXPECT_EQ(w.frm->Pages()->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_TRUE(w.Find<QToolButton>("spd1")->isChecked());
    EXPECT_EQ(w.Group(), QStringLiteral("Work"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Dee"));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Dee"));

    // A record that is gone, then a group that is gone: nothing is selected there.
    SelectRow(0); // Ann of Friends
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf("[Zed]\nName=Zed\n"));
    w.Click("btnFT");
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
    EXPECT_FALSE(w.M().IDList()->HasSelection());

    // A group that is no longer listed there: no group and no record are selected.
    w.M().SelectGroup(QStringLiteral("Work"));
    // Removing a group asks for confirmation, so the answer is queued before the click.
    // SelectGroup above makes Work the group that is removed.
    w.fake.dialogs.confirms.push_back(true);
    w.Click("ctRemove");
    // Dee is still in row 3 because the grid keeps its earlier rows although both groups have
    // changed on disk. A new listing here would leave no such row to click.
    SelectRow(3);
    w.Click("btnFT");
    EXPECT_EQ(w.M().GroupList()->currentIndex(), -1);
    EXPECT_FALSE(w.M().IDList()->HasSelection());
}

TEST_F(Viewer, TheGridModelKeepsQtsRules)
{
    auto* model = qobject_cast<QAbstractItemModel*>(Grid()->model());
    // The tester checks the model whenever it signals a change and aborts on a broken rule. It is
    // attached before the first listing so that filling, sorting, selecting and listing again all
    // happen under its watch.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ShowTags(QStringLiteral("friend"));
    QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    SelectRow(1);
    ShowGroup(QStringLiteral("Work"));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(11, Qt::Horizontal).toString(), QStringLiteral("Ocupation"));
}

TEST_F(Viewer, EditorLinksAndThePeopleSearch)
{
    w.Click("Button2"); // no record selected: nothing
    EXPECT_TRUE(w.fake.shell.opened.isEmpty());
    w.ClickRecord(QStringLiteral("Ann"));
    w.Edit("Mail")->setText(QStringLiteral("ann@example.org"));
    w.Edit("TWT")->setText(QStringLiteral("@ann_lee"));
    // Five clicks give four addresses, in this order: mail, website, Facebook and Twitter.
    for (const char* button : {"btnSendMsg", "Button5", "Button6", "Button7", "Button9"})
        w.Click(button); // Instagram is empty: nothing
    // The ampersand and blanks check the encoding: "Ann & Lee" must arrive as Ann+%26+Lee, or the
    // & would end the q parameter early.
    w.Edit("Name")->setText(QStringLiteral("Ann & Lee"));
    w.Combo("cmbON")->setCurrentIndex(1);
    w.Click("Button2");
    w.Combo("cmbBy")->setCurrentIndex(2);
    w.Combo("cmbON")->setCurrentIndex(0);
    w.Edit("Mail")->clear();
    // The search term is empty this time, and the page is opened all the same, with nothing after
    // "q=".
    w.Click("Button2");
    EXPECT_EQ(
        w.fake.shell.opened,
        QStringList({"mailto:ann@example.org", "www.example.org/ann", "http://facebook.com/ann.lee",
                     "http://twitter.com/ann_lee", "https://twitter.com/search?q=Ann+%26+Lee",
                     "http://www.facebook.com/search.php?init=dir&q=&type=users"}));

    // A desktop with no browser set says so instead of doing nothing.
    w.fake.shell.browser = false;
    w.Click("Button2");
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].startsWith(QLatin1String("Nothing opened http")))
        << w.fake.dialogs.Errors()[0].toStdString();
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].endsWith(
        QLatin1String("the desktop has no web browser set to open it with.")));
}

TEST(ViewerLarge, ScrollingAHundredThousandRowsParsesNothing)
{
    WindowFixture w;
    QByteArray group;
    // Only an estimate: the longest records take 41 bytes and the shorter ones less, and the array
    // grows if it has to.
    group.reserve(100000 * 40);
    for (int i = 0; i < 100000; ++i)
        group += "[R" + QByteArray::number(i) + "]\r\nName=Person " + QByteArray::number(i) +
                 "\r\nPN=" + QByteArray::number(5550000 + i) + "\r\n";
    w.dir.Write(QStringLiteral("MyID/Big.dat"), group);
    w.Start();
    w.frm->show();
    w.Find<QComboBox>("IDVGroup")->setCurrentText(QStringLiteral("Big"));
    w.Click("btnScan");
    QTableView* grid = w.frm->Viewer()->Table();
    ASSERT_EQ(grid->model()->rowCount(), 100000);
    // Taken after Show has finished, so the parsing done for the listing is not counted against
    // the scrolling.
    const quint64 parses = IniFile::ParseCount();
    // Scrolling alone need not paint anything; the grab after it draws the rows now in view and so
    // makes the view ask for their cells.
    grid->scrollToBottom();
    (void)grid->grab();
    EXPECT_EQ(grid->model()->index(99999, 3).data().toString(), QStringLiteral("Person 99999"));
    grid->scrollToTop();
    (void)grid->grab();
    EXPECT_EQ(IniFile::ParseCount(), parses);
}

// Show lists beside the window, which keeps turning, with progress and Cancel: cancelled, the
// grid stays empty and says so, and nothing is reported.
TEST(ViewerLarge, AShowListsBesideTheWindowWithProgressAndCancel)
{
    WindowFixture w;
    QByteArray group;
    for (int i = 0; i < 150000; ++i)
        group +=
            "[R" + QByteArray::number(i) + "]\r\nName=Person " + QByteArray::number(i) + "\r\n";
    w.dir.Write(QStringLiteral("MyID/Big.dat"), group);
    w.Start();
    w.Find<QComboBox>("IDVGroup")->setCurrentText(QStringLiteral("Big"));
    // With no delay the progress appears at once, so there is something to cancel however fast the
    // listing runs.
    BackgroundWork::SetProgressDelay(0);
    {
        // Must exist before the click, because Click returns only when the listing has ended. The
        // inner scope ends it before the second Show, which has to run to completion.
        CancelProgress cancel;
        w.Click("btnScan");
        EXPECT_TRUE(cancel.Cancelled());
    }
    EXPECT_EQ(w.frm->Viewer()->Grid().RowCount(), 0);
    EXPECT_EQ(w.Find<QLabel>("lblIDC")->text(), QStringLiteral("[ 0 ]"));
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());

    int turns = 0;
    // A zero-interval timer fires on each pass of the event loop. It runs only around the click,
    // so a count above 0 can come only from events handled during the listing.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&turns] { ++turns; });
    beat.start(0);
    w.Click("btnScan");
    beat.stop();
    // The delay is shared by the whole process, so it is set again here for the tests that follow.
    BackgroundWork::SetProgressDelay(400);
    EXPECT_EQ(w.frm->Viewer()->Grid().RowCount(), 150000);
    EXPECT_EQ(w.Find<QLabel>("lblIDC")->text(), QStringLiteral("[ 150000 ]"));
    EXPECT_GT(turns, 0) << "the window's event loop turned while the records were listed";
}

} // namespace

namespace
{

// The grid follows what changes in the groups it lists: a save made on the ID Manager shows when
// the viewer is next shown, and a group written by another program while the viewer is shown
// is listed again at once, without pressing Show.
TEST_F(Viewer, TheGridFollowsChangesWithoutPressingShow)
{
    // The page has to be really on screen, since the grid is refreshed when the viewer is shown or
    // while it is visible.
    w.frm->show();
    w.frm->Pages()->setCurrentWidget(&V());
    ShowGroup(QStringLiteral("Work"));
    ASSERT_EQ(Count(), QStringLiteral("[ 1 ]"));

    // The save happens while the viewer is hidden; returning to its page is what brings the count
    // from 1 to 2, with no press of Show.
    w.frm->Pages()->setCurrentWidget(&w.M());
    w.M().SelectGroup(QStringLiteral("Work"));
    w.M().cmbCategoryChange();
    w.M().RN()->setText(QStringLiteral("Eli"));
    w.Edit("Name")->setText(QStringLiteral("Eli"));
    w.Click("Add");
    w.frm->Pages()->setCurrentWidget(&V());
    EXPECT_EQ(Count(), QStringLiteral("[ 2 ]"));

    // Another program adds a record to Work while the grid shows it.
    w.dir.Write(QStringLiteral("MyID/Work.dat"),
                w.dir.Read(QStringLiteral("MyID/Work.dat")) + Crlf("[Fay]\nName=Fay\n"));
    // The change on disk is noticed through the event loop, which qWait keeps running. The loop
    // ends as soon as the third record is listed and gives up after three seconds.
    QElapsedTimer clock;
    clock.start();
    while (Count() != QStringLiteral("[ 3 ]") && clock.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_EQ(Count(), QStringLiteral("[ 3 ]"));
    EXPECT_TRUE(Column(3).contains(QStringLiteral("Fay"))) << Column(3).join(',').toStdString();
}

} // namespace
