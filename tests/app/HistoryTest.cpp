// Undo and the History window on the real window: each change the user makes by mistake is
// taken back, and the files on disk are byte for byte what they were.
#include "support/Window.h"

#include "book/DataPaths.h"
#include "book/History.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/ImportReportDialog.h"

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Mia stands between two other records, so a restore that put her back at the end of the file
// would fail the byte comparisons below.
const QByteArray kFriends = Crlf("[Ola Nord]\nName=Ola Nord\nPN=+47 400 00 001\n"
                                 "[Mia Strand]\nGen=1\nName=Mia Strand\nYear=1988\nMonth=4\n"
                                 "Date=12\ntxtCompany=Fjord & Co\nTag=friend,sailing\n"
                                 "[Per Berg]\nName=Per Berg\nMail=per@example.org\n");

// Opens the window on two groups with Friends selected, where Mia and Per have photos and Ola has
// none. A test takes Data() before a change and compares it again after the undo, so a stray edit
// in either group or a photo left behind is caught as well.
class Undo : public ::testing::Test
{
  protected:
    WindowFixture w;
    QByteArray miaPhoto = MakeJpeg(40, 40, Rgb{20, 120, 220});

    void SetUp() override
    {
        // All files are written before Start(), so that the window finds both groups and their
        // photos when it opens.
        w.dir.Write(QStringLiteral("MyID/Friends.dat"), kFriends);
        w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf("[Kari]\nName=Kari\n"));
        w.dir.Write(QStringLiteral("Photos/Friends/Mia Strand.jpg"), miaPhoto);
        w.dir.Write(QStringLiteral("Photos/Friends/Per Berg.jpg"), MakeJpeg(30, 30));
        w.Start();
        w.M().SelectGroup(QStringLiteral("Friends"));
        w.M().cmbCategoryChange();
    }

    // Every file of the data (MyID/ and Photos/) with its bytes.
    QMap<QString, QByteArray> Data() const
    {
        // The map is keyed by path, so the order in which the tree is listed does not matter.
        // Folder entries end in a slash and are skipped: an empty folder left behind is no
        // difference. Any other file in the tree counts, which is why the import test takes its
        // own input file out again.
        QMap<QString, QByteArray> files;
        for (const QString& path : w.dir.Tree())
            if (!path.endsWith(QLatin1Char('/')))
                files.insert(path, w.dir.Read(path));
        return files;
    }
    QString PressUndo() const
    {
        // The spy has to be listening before the click. The text is the first argument of the last
        // done signal emitted during the click; without a signal the result is an empty string,
        // which no expected message matches.
        QSignalSpy said(&w.M(), &IdManagerPage::done);
        w.Click("btnUndo");
        return said.isEmpty() ? QString() : said.last().at(0).toString();
    }
    // Loads the record, gives it a new phone and saves it over itself.
    void SavePhone(const QString& record, const QString& phone) const
    {
        // The click comes first because it loads the record into the boxes; a phone typed before
        // it would be replaced by the stored one.
        w.ClickRecord(record);
        w.Edit("PN")->setText(phone);
        w.Click("Add");
    }
    void ShowGroup(const QString& group) const
    {
        // A failed assertion returns from this helper only, so the calling test would go on with
        // the group that was selected before.
        ASSERT_TRUE(w.M().SelectGroup(group));
        w.M().cmbCategoryChange();
    }
    // Opens the History window and hands it to `act` once it is up; then closes it.
    void WithHistory(const std::function<void(HistoryDialog&)>& act) const
    {
        // The answer must be in place before the action is triggered, as it is what drives the
        // window while it is open. An assertion that fails inside `act` leaves only `act`, so
        // reject() still closes the window.
        ModalAnswer<HistoryDialog> answer([&act](HistoryDialog& d) {
            act(d);
            d.reject();
        });
        w.frm->findChild<QAction*>(QStringLiteral("actHistory"))->trigger();
        // Without this check a window that never opened would pass, because none of the
        // expectations in `act` would have run.
        ASSERT_EQ(answer.Answered(), 1);
    }
    static QStringList Rows(const HistoryDialog& d)
    {
        // Reads the second column of each top-level row from top to bottom, which the tests expect
        // to run from the newest change to the oldest.
        const auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstChanges"));
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(1);
        return rows;
    }
    static void ChooseRow(HistoryDialog& d, int row)
    {
        auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstChanges"));
        list->setCurrentItem(list->topLevelItem(row));
    }
};

// The newcomer's slip: CLEAR DATA leaves the record name, so Add writes the new person over
// the old one (and gives it her photo). Undo brings her back as she was.
// CLEAR DATA no longer leaves the old name for Add to save over; a save over a record named on
// purpose is still taken back by Undo.
TEST_F(Undo, ClearDataThenAddOverwritesNothingAndAnOverwriteIsUndone)
{
    w.ClickRecord(QStringLiteral("Mia Strand"));
    const auto before = Data();
    w.Click("Clear");
    w.Edit("Name")->setText(QStringLiteral("Zed Nova"));
    w.Edit("PN")->setText(QStringLiteral("+47 999 00 111"));
    w.Click("Add");
    ASSERT_TRUE(w.M().RN()->text().isEmpty());
    ASSERT_EQ(Data(), before) << "Add without a record name wrote something";
    w.M().RN()->setText(QStringLiteral("Mia Strand"));
    w.Click("Add");
    ASSERT_NE(Data(), before);
    ASSERT_TRUE(w.dir.Read(QStringLiteral("MyID/Friends.dat")).contains("Name=Zed Nova"));

    EXPECT_EQ(PressUndo(), QStringLiteral("Restored Mia Strand"));
    EXPECT_EQ(Data(), before);
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Mia Strand"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Mia Strand"));
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty())
        << w.fake.dialogs.Errors().join('\n').toStdString();
}

TEST_F(Undo, RemoveThenUndoAfterARestartPutsTheRecordAndItsPhotoBackInPlace)
{
    const auto before = Data();
    w.ClickRecord(QStringLiteral("Mia Strand"));
    w.Click("Remove");
    // Both the record and the photo have to be gone here, or the undo below would have only half
    // of its work to prove.
    ASSERT_FALSE(w.Records().contains(QStringLiteral("Mia Strand")));
    ASSERT_FALSE(w.dir.Exists(QStringLiteral("Photos/Friends/Mia Strand.jpg")));

    // The history outlives the program, is never taken for a group, and start-up's clean-up
    // leaves it alone.
    w.frm.reset();
    w.Start();
    EXPECT_FALSE(w.Groups().contains(QStringLiteral("History"), Qt::CaseInsensitive));
    EXPECT_EQ(w.Groups(), QStringList({QStringLiteral("Friends"), QStringLiteral("Work")}));
    ShowGroup(QStringLiteral("Friends"));
    EXPECT_EQ(PressUndo(), QStringLiteral("Restored Mia Strand"));
    EXPECT_EQ(Data(), before); // the file byte for byte: the record stands where it stood
    EXPECT_TRUE(w.Records().contains(QStringLiteral("Mia Strand")));
    // Nothing more to take back: the next Undo says so and changes nothing.
    EXPECT_EQ(PressUndo(), QStringLiteral("Nothing to undo in Friends"));
    EXPECT_EQ(Data(), before);
}

TEST_F(Undo, TwoUndosTakeBackTwoChangesAndANewGroupHasNothingToUndo)
{
    const auto before = Data();
    // Per has no PN line in the starting data, so taking this back must remove the whole line and
    // not just empty its value.
    SavePhone(QStringLiteral("Per Berg"), QStringLiteral("1"));
    // A record name that is not in the group makes Add create a record, so the two changes differ
    // in kind: one save over a record and one new record. They are undone newest first.
    w.M().RN()->setText(QStringLiteral("Ny Person"));
    w.Edit("Name")->setText(QStringLiteral("Ny Person"));
    w.Click("Add");
    EXPECT_EQ(PressUndo(), QStringLiteral("Removed Ny Person"));
    EXPECT_EQ(PressUndo(), QStringLiteral("Restored Per Berg"));
    EXPECT_EQ(Data(), before);
    EXPECT_EQ(PressUndo(), QStringLiteral("Nothing to undo in Friends"));
    EXPECT_EQ(Data(), before);
}

TEST_F(Undo, AddToThreeGroupsThenUndoInEachTakesBackItsCopyOnly)
{
    // The three targets differ in what the copy meets: A already has a Mia with other data, B has
    // only another record, and C is an empty file. Undo has to give back the old Mia, the file
    // without her, and the empty file.
    w.dir.Write(QStringLiteral("MyID/A.dat"), Crlf("[Mia Strand]\nName=Old Mia\nFax=9\n"));
    w.dir.Write(QStringLiteral("MyID/B.dat"), Crlf("[Other]\nName=Other\n"));
    w.dir.Write(QStringLiteral("MyID/C.dat"), "");
    // The fixture started the window before these groups existed, so it is started again to pick
    // them up.
    w.frm.reset();
    w.Start();
    ShowGroup(QStringLiteral("Friends"));
    w.ClickRecord(QStringLiteral("Mia Strand"));
    const auto before = Data();
    // Rows: A, B, C, Friends, Work.
    QTimer::singleShot(0, [] {
        // This runs inside the event loop of the dialog that the click on Button4 opens. It is
        // queued before that click because the click does not return until the dialog is closed.
        QWidget* d = QApplication::activeModalWidget();
        auto* list = d->findChild<QListWidget*>(QStringLiteral("List"));
        for (int row : {0, 1, 2})
            list->item(row)->setCheckState(Qt::Checked);
        QTest::mouseClick(d->findChild<QAbstractButton*>(QStringLiteral("Button1")),
                          Qt::LeftButton);
    });
    w.Click("Button4");
    ASSERT_EQ(w.M().TargetGroups(),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    for (const char* group : {"A", "B", "C"}) {
        ASSERT_TRUE(w.dir.Exists(QStringLiteral("Photos/%1/Mia Strand.jpg").arg(group)));
        ShowGroup(QLatin1String(group));
        PressUndo();
        // With group "B", A and B must equal their old bytes while C must still differ: strcmp
        // gives a value of 0 or less for A and B and a positive one for C. An undo that reached
        // into another group would fail here.
        for (const char* g : {"A", "B", "C"}) {
            const QString file = QStringLiteral("MyID/%1.dat").arg(g);
            // This group and those before it are back; the later ones keep their copy.
            EXPECT_EQ(w.dir.Read(file) == before.value(file), std::strcmp(g, group) <= 0)
                << g << " after undo in " << group;
        }
        EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/%1/Mia Strand.jpg").arg(group)));
    }
    EXPECT_EQ(Data().value(QStringLiteral("MyID/Friends.dat")),
              before.value(QStringLiteral("MyID/Friends.dat")));
    // The folders the copy made stay (empty), as a save leaves its group's photo folder.
    for (const char* g : {"A", "B", "C"})
        EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/%1.dat").arg(g)),
                  before.value(QStringLiteral("MyID/%1.dat").arg(g)));
}

TEST_F(Undo, AnImportIsTakenBackWholeWithItsPhotos)
{
    // The card file is written after this snapshot, so it has to be left out of the comparison at
    // the end.
    const auto before = Data();
    const QByteArray photo = MakeJpeg(20, 20, Rgb{200, 10, 10});
    w.dir.Write(
        QStringLiteral("in/cards.vcf"),
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Liv Havn\r\nTEL:+47 1\r\nPHOTO;ENCODING=b;"
        "TYPE=JPEG:" +
            photo.toBase64() +
            "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Mia Strand\r\nEND:VCARD\r\n");
    // Queues the path that the program's file dialog will return, which must be done before the
    // import is triggered.
    w.fake.dialogs.opens.push_back(w.dir.Path(QStringLiteral("in/cards.vcf")));
    ModalAnswer<ImportReportDialog> report([](ImportReportDialog& d) { d.accept(); });
    w.frm->findChild<QAction*>(QStringLiteral("actImportVCard"))->trigger();
    ASSERT_EQ(report.Answered(), 1);
    ASSERT_TRUE(w.Records().contains(QStringLiteral("Liv Havn")));
    ASSERT_TRUE(w.dir.Exists(QStringLiteral("Photos/Friends/Liv Havn.jpg")));

    // The second card has the name of a record already in Friends. The message counts it among the
    // two removed, and one press takes back both cards together with Liv's photo.
    EXPECT_EQ(PressUndo(), QStringLiteral("Removed Liv Havn and Mia Strand (2)"));
    auto now = Data();
    now.remove(QStringLiteral("in/cards.vcf"));
    EXPECT_EQ(now, before);
}

// An import that made its group: undone, the group is gone again, photos and all.
TEST(UndoImport, IntoANewGroupTakenBackLeavesNoGroup)
{
    // The plain fixture is used here because the import must start with no group at all, while the
    // Undo fixture always has two.
    WindowFixture w;
    w.dir.Write(QStringLiteral("in/cards.vcf"),
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Liv Havn\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                    MakeJpeg(20, 20).toBase64() + "\r\nEND:VCARD\r\n");
    w.Start();
    w.fake.dialogs.opens.push_back(w.dir.Path(QStringLiteral("in/cards.vcf")));
    ModalAnswer<ImportReportDialog> report([](ImportReportDialog& d) { d.accept(); });
    w.frm->findChild<QAction*>(QStringLiteral("actImportVCard"))->trigger();
    ASSERT_EQ(w.Groups(), QStringList({QStringLiteral("Rolvik")}));
    w.Click("btnUndo");
    EXPECT_TRUE(w.Groups().isEmpty());
    EXPECT_TRUE(w.dir.Tree().filter(QStringLiteral(".jpg")).isEmpty());
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("MyID/Rolvik.dat")));
}

TEST_F(Undo, GroupRemovedThenRestoredFromItsHistoryWithFileAndPhotos)
{
    const auto before = Data();
    w.fake.dialogs.confirms = {true};
    w.Click("ctRemove");
    ASSERT_EQ(w.Groups(), QStringList({QStringLiteral("Work")}));
    ASSERT_FALSE(w.dir.Exists(QStringLiteral("MyID/Friends.dat")));

    // Restoring the group asks for confirmation again, so a second yes is set before the window
    // opens.
    w.fake.dialogs.confirms = {true};
    WithHistory([](HistoryDialog& d) {
        auto* groups = d.findChild<QComboBox*>(QStringLiteral("cmbHistoryGroup"));
        // A removed group is still offered in the history under its old name with a suffix, which
        // is the only way to reach its changes once it has left the group list.
        const int at = groups->findText(QStringLiteral("Friends (removed)"));
        ASSERT_GE(at, 0) << groups->itemText(0).toStdString();
        groups->setCurrentIndex(at);
        // Called directly after the index is set, so that the rows read next are those of the
        // removed group.
        d.GroupChosen();
        ASSERT_EQ(Rows(d).value(0), QStringLiteral("Removed the group Friends"));
        ChooseRow(d, 0);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnRestoreGroup")),
                          Qt::LeftButton);
    });
    EXPECT_EQ(Data(), before);
    EXPECT_EQ(w.Groups(), QStringList({QStringLiteral("Friends"), QStringLiteral("Work")}));
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
}

// Undo is a change like any other: taking it back (from the History window) redoes the save.
// A change the log no longer holds whole is left out of the list, and the window says so; the
// changes around it are listed.
TEST_F(Undo, TheHistoryWindowSaysWhatItCannotRead)
{
    SavePhone(QStringLiteral("Mia Strand"), QStringLiteral("1"));
    SavePhone(QStringLiteral("Per Berg"), QStringLiteral("2"));
    SavePhone(QStringLiteral("Ola Nord"), QStringLiteral("3"));
    const QString log = QStringLiteral("History/Friends/changes.log");
    w.dir.Write(log, w.dir.Read(log).replace("#what Saved Per Berg", "#whXt Saved Per Berg"));
    WithHistory([](HistoryDialog& d) {
        EXPECT_EQ(Rows(d), QStringList({QStringLiteral("Saved Ola Nord"),
                                        QStringLiteral("Saved Mia Strand")}));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblHistoryStatus"))->text(),
                  QStringLiteral("One of this group's changes could not be read: it is not "
                                 "listed."));
    });
}

TEST_F(Undo, AnUndoIsUndoneFromTheHistoryWindowAndARecordIsRestoredAlone)
{
    const auto original = Data();
    SavePhone(QStringLiteral("Mia Strand"), QStringLiteral("+47 123"));
    const auto saved = Data();
    PressUndo();
    ASSERT_EQ(Data(), original);

    w.fake.dialogs.confirms = {true};
    WithHistory([](HistoryDialog& d) {
        EXPECT_EQ(Rows(d), QStringList({QStringLiteral("Undo of \"Saved Mia Strand\""),
                                        QStringLiteral("Saved Mia Strand")}));
        ChooseRow(d, 0);
        // The preview shows the record before the undo, with the new phone, in the editor's
        // words: captions and the month's name, not keys and numbers.
        const QString preview =
            d.findChild<QPlainTextEdit*>(QStringLiteral("txtHistoryPreview"))->toPlainText();
        EXPECT_TRUE(preview.contains(QStringLiteral("+47 123"))) << preview.toStdString();
        EXPECT_TRUE(preview.contains(QStringLiteral("May"))) << preview.toStdString();
        EXPECT_TRUE(preview.contains(QStringLiteral("Gender \t\t\t: Male")))
            << preview.toStdString();
        for (const char* key : {"PN=", "Month=", "Gen=", "Name="})
            EXPECT_FALSE(preview.contains(QLatin1String(key))) << key;
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnRestoreGroup")),
                          Qt::LeftButton);
    });
    EXPECT_EQ(Data(), saved);
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("+47 123"));

    // One record alone, to before the first save: Per's later change stays.
    SavePhone(QStringLiteral("Per Berg"), QStringLiteral("5"));
    WithHistory([](HistoryDialog& d) {
        const QStringList rows = Rows(d);
        ChooseRow(d, int(rows.lastIndexOf(QStringLiteral("Saved Mia Strand"))));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnRestoreRecord")),
                          Qt::LeftButton);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblHistoryStatus"))->text(),
                  QStringLiteral("Restored Mia Strand"));
    });
    const QByteArray file = w.dir.Read(QStringLiteral("MyID/Friends.dat"));
    EXPECT_FALSE(file.contains("+47 123"));
    EXPECT_TRUE(file.contains("PN=5\r\n")) << file.toStdString();
}

TEST_F(Undo, CtrlZInATextBoxIsTheBoxOwnUndoAndElsewhereUndoesTheLastChange)
{
    const auto before = Data();
    SavePhone(QStringLiteral("Per Berg"), QStringLiteral("7"));
    const auto saved = Data();

    QLineEdit* name = w.Edit("Name");
    w.frm->show();
    w.frm->activateWindow();
    // Key events and focus depend on the window being active, so the test stops here if the
    // desktop does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.frm.get()));
    name->setFocus();
    // The cursor is put at the end so that typing makes "Per Bergsen", and one Ctrl+Z in the box
    // leads back to "Per Berg".
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("sen"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("Per Berg")) << "the box's own undo";
    EXPECT_EQ(Data(), saved);

    // The list has no text undo of its own, so the same keys now reach the window and take back
    // the saved phone.
    w.M().IDList()->setFocus();
    QTest::keyClick(w.M().IDList(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Data(), before);
}

} // namespace
