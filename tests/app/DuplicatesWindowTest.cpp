// Find Duplicates in the window: the candidates, the merge's choices, the files it leaves, and
// Undo in each group touched bringing back every file byte for byte.
#include "support/Window.h"

#include "dialogs/AddToGroups.h"
#include "dialogs/DuplicatesDialog.h"
#include "widgets/BackgroundWork.h"

#include <QLabel>
#include <QProgressDialog>

#include <QListWidget>
#include <QMap>

namespace
{

// Maps each file's path to its bytes, so comparing two maps finds a changed, missing or extra file
// at once. Tree ends a folder's path with a slash; folders are left out, having no content to
// compare.
QMap<QString, QByteArray> Data(const WindowFixture& w)
{
    QMap<QString, QByteArray> files;
    for (const QString& path : w.dir.Tree())
        if (!path.endsWith(QLatin1Char('/')))
            files.insert(path, w.dir.Read(path));
    return files;
}

TEST(DuplicatesWindow, FindPreviewChooseMergeAndUndoEveryGroup)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Phone.dat"),
                Crlf("[John Doe]\nName=John Doe\nHPN=+47 900 11 222\nMail=john@doe.no\n"
                     "Card1=NOTE:from the phone\n"));
    w.dir.Write(QStringLiteral("Photos/Phone/John Doe.jpg"), MakeJpeg(16, 16));
    w.dir.Write(QStringLiteral("MyID/Outlook.dat"),
                Crlf("[John Doe (2)]\nName=JOHN DOE\nPN=0047 900 11 222\nMail=jd@work.no\n"
                     "Company=Acme\nCard1=NOTE:from Outlook\n[Eva]\nName=Eva\n"));
    // Taken before the window starts, so a file the program itself adds and leaves behind would
    // also fail the last comparison.
    const QMap<QString, QByteArray> before = Data(w);
    w.Start();

    int candidates = 0;
    QString why;
    // The answers must be in place before the action is triggered, because the trigger returns
    // only after the dialogs have closed. Two of them nest: the merge dialog opens from within the
    // click on btnMerge that the answer to the duplicates dialog makes.
    ModalAnswer<TfrmACM> groups([](TfrmACM& d) {
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    ModalAnswer<MergeDialog> merge([](MergeDialog& d) {
        // Fields the records agree on are shown once; where they differ, each value to choose.
        EXPECT_EQ(d.ChoiceOf(Field::HPN), nullptr);
        // Only one of the two records has an HPN, so there is nothing to choose and a label takes
        // the place of the combo box.
        EXPECT_NE(d.findChild<QLabel*>(QStringLiteral("sameHPN")), nullptr);
        QComboBox* mail = d.ChoiceOf(Field::Mail);
        ASSERT_NE(mail, nullptr);
        ASSERT_EQ(mail->count(), 2);
        mail->setCurrentIndex(mail->findText(QStringLiteral("jd@work.no"), Qt::MatchStartsWith));
        QComboBox* name = d.ChoiceOf(Field::Name);
        ASSERT_NE(name, nullptr);
        // Without the case flag "JOHN DOE" would match too, and the wrong entry could be chosen.
        name->setCurrentIndex(name->findText(QStringLiteral("John Doe"),
                                             Qt::MatchStartsWith | Qt::MatchCaseSensitive));
        // Sending the result to Phone's John Doe makes that the surviving record; the one in
        // Outlook goes.
        d.findChild<QComboBox*>(QStringLiteral("cmbGroup"))
            ->setCurrentText(QStringLiteral("Phone"));
        d.findChild<QComboBox*>(QStringLiteral("cmbRecord"))
            ->setCurrentText(QStringLiteral("John Doe"));
        const auto* kept = d.findChild<QListWidget*>(QStringLiteral("lstKept"));
        EXPECT_FALSE(
            kept->findItems(QStringLiteral("EMAIL:john@doe.no"), Qt::MatchExactly).isEmpty())
            << "the address not chosen stays with the record";
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnDoMerge")),
                          Qt::LeftButton);
    });
    ModalAnswer<DuplicatesDialog> found([&](DuplicatesDialog& d) {
        candidates = int(d.Candidates().size());
        if (candidates > 0)
            why = d.Candidates().front().reasons.join(QStringLiteral("; "));
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnMerge")),
                          Qt::LeftButton);
        // The click has returned, so the merge is finished; the pair is now one record and no
        // candidate is left.
        EXPECT_TRUE(d.Candidates().empty()) << "found again after the merge";
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnClose")),
                          Qt::LeftButton);
    });
    w.Find<QAction>("actFindDuplicates")->trigger();
    ASSERT_EQ(found.Answered(), 1);
    EXPECT_EQ(merge.Answered(), 1);
    // The two phone numbers stand in different fields and are written differently, yet count as
    // one: 00 and + both introduce the country code 47. Eva matches nobody.
    EXPECT_EQ(candidates, 1);
    // Each value as the first record (of the first group listed) writes it.
    EXPECT_EQ(why, QStringLiteral("name JOHN DOE; phone 0047 900 11 222"));

    // One record in Phone with every value of both; Outlook keeps only Eva; the photo stays.
    const QByteArray phone = w.dir.Read(QStringLiteral("MyID/Phone.dat"));
    // The last three start at the equals sign, so the number in their Card key does not matter.
    for (const char* line :
         {"Name=John Doe\r\n", "HPN=+47 900 11 222\r\n", "Mail=jd@work.no\r\n", "Company=Acme\r\n",
          "PN=0047 900 11 222\r\n", "=NOTE:from the phone\r\n", "=NOTE:from Outlook\r\n",
          "=EMAIL:john@doe.no\r\n"})
        EXPECT_TRUE(phone.contains(line)) << line << "\n" << phone.toStdString();
    EXPECT_EQ(phone.count("[John Doe]"), 1);
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Outlook.dat")), Crlf("[Eva]\nName=Eva\n"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Phone/John Doe.jpg")),
              before.value(QStringLiteral("Photos/Phone/John Doe.jpg")));

    // Undo in each group brings back every file as it was.
    for (const char* group : {"Outlook", "Phone"}) {
        // Undo works on the group being shown, so each one has to be selected and loaded before
        // the click.
        ASSERT_TRUE(w.M().SelectGroup(QLatin1String(group)));
        w.M().cmbCategoryChange();
        w.Click("btnUndo");
    }
    EXPECT_EQ(Data(w), before);
}

// The search for duplicates runs beside the window; Cancel there lists nothing and merges
// nothing.
TEST(DuplicatesWindow, CancelledSearchListsNothing)
{
    WindowFixture w;
    QByteArray group;
    // Each mail value occurs twice: records 7 and 30007 share one, as 30007 % 30000 is 7. A search
    // left to finish would have 30000 such pairs to list, so the empty list below comes from
    // cancelling.
    for (int i = 0; i < 60000; ++i)
        group += "[P " + QByteArray::number(i) + "]\r\nName=P " + QByteArray::number(i) +
                 "\r\nMail=p" + QByteArray::number(i % 30000) + "@example.org\r\n";
    w.dir.Write(QStringLiteral("MyID/Big.dat"), group);
    w.Start();
    // With no delay the progress dialog is up while there is still a search to cancel.
    BackgroundWork::SetProgressDelay(0);
    ModalAnswer<TfrmACM> groups([](TfrmACM& d) {
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    CancelProgress cancel;
    QString summary;
    int listed = -1;
    ModalAnswer<DuplicatesDialog> found([&](DuplicatesDialog& d) {
        summary = d.findChild<QLabel*>(QStringLiteral("lblSummary"))->text();
        listed = int(d.Candidates().size());
        EXPECT_FALSE(d.findChild<QAbstractButton*>(QStringLiteral("btnMerge"))->isEnabled());
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnClose")),
                          Qt::LeftButton);
    });
    w.Find<QAction>("actFindDuplicates")->trigger();
    // The delay is static and outlives this test, so it is raised again for later ones, and before
    // the ASSERT, which would leave the test early on failure.
    BackgroundWork::SetProgressDelay(400);
    ASSERT_EQ(found.Answered(), 1);
    EXPECT_TRUE(cancel.Cancelled());
    EXPECT_EQ(summary, QStringLiteral("The search for duplicates was cancelled."));
    EXPECT_EQ(listed, 0);
}

} // namespace
