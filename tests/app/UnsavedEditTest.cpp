// A change typed into the editor and not saved is never thrown away without a word: another
// record, another group or closing the window asks Save / Discard / Cancel first, and only then.
#include "support/Window.h"

#include "book/Records.h"
#include "core/IniFile.h"

#include "dialogs/ImportReportDialog.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace
{

using Unsaved = Dialogs::Unsaved;

// Starts each test with two groups on disk and Ann of Friends loaded in the editor, unchanged.
// Tests queue their answers in `w.fake.dialogs.unsaved` before the action that raises the
// question, because it is asked and answered within that action.
struct UnsavedEdit : ::testing::Test {
    WindowFixture w;
    void SetUp() override
    {
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[Ann]\nName=Ann\nPN=1\n[Bo]\nName=Bo\nPN=2\n"));
        w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf("[Cy]\nName=Cy\n"));
        w.Start();
        w.M().SelectGroup(QStringLiteral("Friends"));
        w.ClickRecord(QStringLiteral("Ann"));
    }
    // Reads the file itself, not the window, so it shows what was really saved. A record or key
    // that is not there gives an empty string.
    QString Phone(const char* file, const QString& record) const
    {
        return IniFile(w.dir.Path(QLatin1String(file)))
            .ReadString(record, QStringLiteral("PN"), QString());
    }
    // Chooses the group in the list as the user does.
    void ChooseGroup(const QString& name) const
    {
        QComboBox* groups = w.M().GroupList();
        groups->setCurrentIndex(groups->findText(name));
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // it is emitted by hand.
        emit groups->activated(groups->currentIndex());
    }
    // Counts every such question since the test began, not since the last call.
    int Asked() const { return int(w.fake.dialogs.Kinds().count(QStringLiteral("unsaved"))); }
};

TEST_F(UnsavedEdit, AnotherRecordAsksAndEachAnswerDoesWhatItSays)
{
    // Nothing changed: no question.
    w.ClickRecord(QStringLiteral("Bo"));
    // Back to Ann, so that the edit below is made to her record. Both clicks leave an unchanged
    // editor.
    w.ClickRecord(QStringLiteral("Ann"));
    EXPECT_EQ(Asked(), 0);

    w.Edit("PN")->setText(QStringLiteral("+47 900"));
    w.fake.dialogs.unsaved.push_back(Unsaved::Cancel);
    w.ClickRecord(QStringLiteral("Bo"));
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Ann")) << "Cancel stays";
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("+47 900"));

    w.fake.dialogs.unsaved.push_back(Unsaved::Save);
    w.ClickRecord(QStringLiteral("Bo"));
    // The save has to happen before Bo is loaded, or Bo's values would be written under Ann. The
    // file now has Ann's new number and the editor shows Bo's own "2".
    EXPECT_EQ(Phone("MyID/Friends.dat", QStringLiteral("Ann")), QStringLiteral("+47 900"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Bo"));
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("2"));

    w.Edit("PN")->setText(QStringLiteral("thrown away"));
    w.fake.dialogs.unsaved.push_back(Unsaved::Discard);
    w.ClickRecord(QStringLiteral("Ann"));
    // Discard leaves Bo's number in the file, and Ann comes back with the number saved in the step
    // before.
    EXPECT_EQ(Phone("MyID/Friends.dat", QStringLiteral("Bo")), QStringLiteral("2"));
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("+47 900"));
    // One question for each of the three edits, and none for the two clicks at the start.
    EXPECT_EQ(Asked(), 3);
}

TEST_F(UnsavedEdit, AnotherGroupAsksAndSavesIntoTheGroupOfTheRecord)
{
    w.Edit("PN")->setText(QStringLiteral("+47 900"));
    w.fake.dialogs.unsaved.push_back(Unsaved::Cancel);
    // ChooseGroup has already moved the box to Work when the question is asked, so on Cancel the
    // page must move it back itself.
    ChooseGroup(QStringLiteral("Work"));
    EXPECT_EQ(w.Group(), QStringLiteral("Friends")) << "Cancel goes back to the group edited";
    EXPECT_EQ(w.Records(), (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("+47 900"));

    w.fake.dialogs.unsaved.push_back(Unsaved::Save);
    ChooseGroup(QStringLiteral("Work"));
    EXPECT_EQ(w.Group(), QStringLiteral("Work"));
    // The box says Work by the time the answer is Save, so the group to write to must be that of
    // the loaded record. Taking it from the box would put Ann into Work.dat, which the next check
    // rules out.
    EXPECT_EQ(Phone("MyID/Friends.dat", QStringLiteral("Ann")), QStringLiteral("+47 900"));
    EXPECT_EQ(Phone("MyID/Work.dat", QStringLiteral("Ann")), QString()) << "not in Work";
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
}

TEST_F(UnsavedEdit, ClosingTheWindowAsksAndCancelKeepsItOpen)
{
    // Needed for the isVisible() check below, which would fail for a window that was never shown.
    w.frm->show();
    w.Edit("Hobby")->setText(QStringLiteral("chess"));
    w.fake.dialogs.unsaved.push_back(Unsaved::Cancel);
    // close() returns false when the window refuses the close event, and true once it has accepted
    // it.
    EXPECT_FALSE(w.frm->close());
    EXPECT_TRUE(w.frm->isVisible());
    w.fake.dialogs.unsaved.push_back(Unsaved::Save);
    EXPECT_TRUE(w.frm->close());
    EXPECT_EQ(IniFile(w.dir.Path(QStringLiteral("MyID/Friends.dat")))
                  .ReadString(QStringLiteral("Ann"), QStringLiteral("Hobby"), QString()),
              QStringLiteral("chess"));
}

TEST_F(UnsavedEdit, ANewPersonTypedAndNeverSavedIsAskedAboutToo)
{
    // Empties the editor, so that what is typed next belongs to no record in the list. Saving it
    // must add a record and leave Ann as she was.
    w.Click("Clear");
    w.Edit("Name")->setText(QStringLiteral("Dag"));
    w.fake.dialogs.unsaved.push_back(Unsaved::Save);
    w.ClickRecord(QStringLiteral("Bo"));
    EXPECT_EQ(w.Records(), (QStringList{"Ann", "Bo", "Dag"}));
    // The last dialog shown is the question, and it names the person typed, though no such record
    // existed yet.
    EXPECT_TRUE(w.fake.dialogs.shown.back().text.contains(QLatin1String("\"Dag\"")));
}

} // namespace

namespace
{

// Waits up to `ms` for the condition, returning as soon as it holds. qWait keeps the event loop
// running, without which the window could not notice a change on disk. The condition is tried once
// more at the end, so one that came true during the last wait still counts.
bool Within(int ms, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Gives the temporary message now shown, or an empty string once it has been cleared or has timed
// out.
QString StatusText(const WindowFixture& w)
{
    return w.frm->findChild<QStatusBar*>()->currentMessage();
}

// Another window (or program) writes the group while this one shows it: the list follows with
// its selection kept, the editor's record is said changed or gone, and a click on a record gone
// since loads nothing of it.
TEST_F(UnsavedEdit, TheWindowFollowsASecondWriter)
{
    // The same folder the window works on. Writing through Records directly plays the second
    // writer, as the window is not told of these saves.
    const DataPaths paths(w.dir.AppDir());
    ContactRecord dag;
    dag.SetText(Field::Name, QStringLiteral("Dag"));
    Records::Save(
        paths,
        {QStringLiteral("Friends"), QStringLiteral("Dag"), QStringLiteral("Dag"), dag, {}, {}});
    EXPECT_TRUE(Within(3000, [&] { return w.Records().contains(QStringLiteral("Dag")); }))
        << w.Records().join(',').toStdString();
    // Dag joined the list, yet the selection stays on Ann.
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Ann"));

    // Ann, in the editor, changed elsewhere.
    ContactRecord ann = ReadRecord(
        IniFile(w.dir.Path(QStringLiteral("MyID/Friends.dat"))).Snapshot(), QStringLiteral("Ann"));
    // Ann was read whole from the file first, so that saving her back changes this one field and
    // keeps her name.
    ann.SetText(Field::PN, QStringLiteral("elsewhere"));
    Records::Save(
        paths,
        {QStringLiteral("Friends"), QStringLiteral("Ann"), QStringLiteral("Ann"), ann, {}, {}});
    EXPECT_TRUE(Within(3000, [&] { return StatusText(w).contains(QLatin1String("was changed")); }))
        << StatusText(w).toStdString();

    // A group made elsewhere is listed.
    w.dir.Write(QStringLiteral("MyID/Club.dat"), Crlf("[Eli]\nName=Eli\n"));
    EXPECT_TRUE(Within(3000, [&] { return w.Groups().contains(QStringLiteral("Club")); }));
    // The new group joins the list without taking over as the chosen one.
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));

    // Bo removed elsewhere, and clicked before the list followed: nothing of Bo is loaded, and
    // nothing of Ann stays under his name.
    Records::Remove(paths, QStringLiteral("Friends"), QStringLiteral("Bo"));
    w.ClickRecord(QStringLiteral("Bo"));
    // Both boxes are checked because either could still hold Ann: she was loaded until this click,
    // and a later save would then store her data under the wrong name.
    EXPECT_TRUE(w.M().RN()->text().isEmpty());
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    EXPECT_TRUE(StatusText(w).contains(QLatin1String("no longer in the group")))
        << StatusText(w).toStdString();
    // Checked without waiting, so the click itself must have brought the list up to date.
    EXPECT_FALSE(w.Records().contains(QStringLiteral("Bo")));
}

} // namespace

namespace
{

// vCard files come in several at once: chosen together in the import's dialog, or dropped on
// the window; one report names every record.
TEST(ImportMany, SeveralFilesFromTheDialogOrDroppedOnTheWindow)
{
    // Uses a window of its own with a single record, not the fixture above, as no unsaved edit is
    // involved.
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf("[Ann]\nName=Ann\n"));
    // Builds the smallest card the test needs, with a full name and nothing else. Two of them
    // joined, as in a.vcf, make one file with several cards.
    const auto card = [](const char* name) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(name) + "\r\nEND:VCARD\r\n";
    };
    w.dir.Write(QStringLiteral("in/a.vcf"), card("Liv Havn") + card("Ola Nord"));
    // The suffixes differ on purpose: this one in capitals goes through the dialog, and the longer
    // d.vcard below is dropped on the window.
    w.dir.Write(QStringLiteral("in/b.VCF"), card("Per Berg"));
    w.dir.Write(QStringLiteral("in/c.vcf"), card("Kari Dahl"));
    w.dir.Write(QStringLiteral("in/d.vcard"), card("Eli Sand"));
    w.Start();

    QStringList reported;
    // Keeps the text of each report in order, the dialog's first and the drop's second, and closes
    // the report so that the import can return.
    const auto answer = [&reported](ImportReportDialog& d) {
        reported << d.findChild<QPlainTextEdit*>()->toPlainText();
        d.accept();
    };
    {
        w.fake.dialogs.openMany.push_back(
            {w.dir.Path(QStringLiteral("in/a.vcf")), w.dir.Path(QStringLiteral("in/b.VCF"))});
        // Must be in place before the trigger, which comes back only after the modal report is
        // closed. The block ends its life before the drop makes another.
        ModalAnswer<ImportReportDialog> report(answer);
        w.frm->findChild<QAction*>(QStringLiteral("actImportVCard"))->trigger();
        ASSERT_EQ(report.Answered(), 1);
    }
    EXPECT_EQ(w.Records(), (QStringList{"Ann", "Liv Havn", "Ola Nord", "Per Berg"}));

    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(w.dir.Path(QStringLiteral("in/c.vcf"))),
                      QUrl::fromLocalFile(w.dir.Path(QStringLiteral("in/d.vcard")))});
        // The event keeps a pointer to the data and no copy, so `data` is declared first and
        // outlives both events.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w.frm.get(), &enter);
        // Checked separately because sendEvent would deliver the drop below even if the drag had
        // been refused, which a real drag would not do.
        EXPECT_TRUE(enter.isAccepted());
        ModalAnswer<ImportReportDialog> report(answer);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w.frm.get(), &drop);
        ASSERT_EQ(report.Answered(), 1);
    }
    EXPECT_EQ(w.Records(),
              (QStringList{"Ann", "Eli Sand", "Kari Dahl", "Liv Havn", "Ola Nord", "Per Berg"}));
    ASSERT_EQ(reported.size(), 2);
    // Cards are counted, not files: two in a.vcf and one in b.VCF make 3, while the drop brings
    // one from each of its two files.
    EXPECT_TRUE(reported[0].startsWith(QLatin1String("3 cards read"))) << reported[0].toStdString();
    EXPECT_TRUE(reported[1].startsWith(QLatin1String("2 cards read"))) << reported[1].toStdString();

    // Anything else dragged is not taken.
    QMimeData other;
    // A local file that does exist, so it is refused for what it is and not for being missing.
    other.setUrls({QUrl::fromLocalFile(w.dir.Path(QStringLiteral("MyID/Friends.dat")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, {});
    QApplication::sendEvent(w.frm.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
