// The search box in the header: typing finds records of every group, Enter or a click opens
// one in its group, and what it finds is always the group files as they are.
#include "support/Window.h"

#include "app/SearchBox.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>

namespace
{

struct SearchWindow : ::testing::Test {
    WindowFixture w;
    SearchBox* box = nullptr;

    void SetUp() override
    {
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[Ann Lee]\nName=Ann Lee\nHPN=+47 900 01 122\n"
                         "[Jonas M\xC3\xBCller]\nName=Jonas M\xC3\xBCller\n"));
        w.dir.Write(QStringLiteral("MyID/Work.dat"),
                    Crlf("[Per Muller]\nName=Per Muller\nCompany=Muller & Co\n"
                         "[Kari Dahl]\nName=Kari Dahl\n"));
        w.Start();
        w.frm->show();
        w.frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.frm.get()));
        box = w.frm->Search();
    }

    // Types the text into an emptied box and waits for its answer; the rows as shown.
    QStringList Type(const QString& text)
    {
        box->setFocus();
        box->clear();
        QSignalSpy answers(box, &SearchBox::resultsShown);
        QTest::keyClicks(box, text);
        return Rows(answers);
    }
    // The rows once an answer to the text in the box has come since `answers` began, from every
    // group (one given while the first read is under way is followed by the whole one).
    QStringList Rows(QSignalSpy& answers)
    {
        const auto answered = [&] {
            return !answers.isEmpty() && box->Shown()->typed == box->text() &&
                   box->Shown()->reading.isEmpty();
        };
        QElapsedTimer clock;
        clock.start();
        while (!answered() && clock.elapsed() < 10000)
            QTest::qWait(5);
        EXPECT_TRUE(answered()) << "no answer";
        QStringList rows;
        QListWidget* list = box->ResultList();
        for (int i = 0; list->isVisible() && i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }
};

TEST_F(SearchWindow, TypingFindsRecordsOfEveryGroupAndEnterOpensOneInItsGroup)
{
    EXPECT_EQ(Type(QStringLiteral("muller")),
              QStringList({"Jonas Müller — Friends", "Per Muller — Work"}));
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->ResultList()->isVisible());
    EXPECT_EQ(w.Group(), QStringLiteral("Work"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Per Muller"));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Per Muller")) << "the record is loaded";
    EXPECT_EQ(w.frm->Pages()->currentWidget(), &w.M());

    // A phone number by its digits, shown with the field it matched; a click opens it.
    EXPECT_EQ(Type(QStringLiteral("4790 01")),
              QStringList({"Ann Lee — Friends — Mobile: +47 900 01 122"}));
    QListWidget* list = box->ResultList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Ann Lee"));

    EXPECT_EQ(Type(QStringLiteral("nobody")),
              QStringList({"No contact in any group matches \"nobody\"."}));
}

TEST_F(SearchWindow, ARecordSavedAfterTheFirstSearchIsFoundAndARemovedOneIsNot)
{
    EXPECT_EQ(Type(QStringLiteral("quist")),
              QStringList({"No contact in any group matches \"quist\"."}));
    // Saved through the page into the group it shows (Friends, the first).
    w.M().RN()->setText(QStringLiteral("Zed Quist"));
    w.Edit("Name")->setText(QStringLiteral("Zed Quist"));
    w.Click("Add");
    EXPECT_EQ(Type(QStringLiteral("quist")), QStringList({"Zed Quist — Friends"}));
    // Removed through the page: gone from the results.
    w.ClickRecord(QStringLiteral("Ann Lee"));
    w.Click("Remove");
    EXPECT_EQ(Type(QStringLiteral("ann lee")),
              QStringList({"No contact in any group matches \"ann lee\"."}));
    // A group written by another program since the window opened is found and opens.
    w.dir.Write(QStringLiteral("MyID/Club.dat"), Crlf("[Tor Quist]\nName=Tor Quist\n"));
    EXPECT_EQ(Type(QStringLiteral("tor q")), QStringList({"Tor Quist — Club"}));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.Group(), QStringLiteral("Club"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Tor Quist"));
}

TEST_F(SearchWindow, ARecordGoneSinceTheResultsShowedSaysSoAndIsSearchedAgain)
{
    EXPECT_EQ(Type(QStringLiteral("kari")), QStringList({"Kari Dahl — Work"}));
    // Another program removes it while the results are open.
    w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf("[Per Muller]\nName=Per Muller\n"));
    QSignalSpy answers(box, &SearchBox::resultsShown);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.frm->findChild<QStatusBar*>()->currentMessage(),
              QStringLiteral("\"Kari Dahl\" is no longer in the group \"Work\"."));
    EXPECT_EQ(Rows(answers), QStringList({"No contact in any group matches \"kari\"."}));
}

TEST_F(SearchWindow, CtrlFFocusesTheBoxAndEscapeClearsIt)
{
    w.Edit("Name")->setFocus();
    QTest::keyClick(w.Edit("Name"), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(Type(QStringLiteral("dahl")), QStringList({"Kari Dahl — Work"}));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->ResultList()->isVisible());
    // The results stand over the page, under the box, inside the window.
    Type(QStringLiteral("a"));
    const QRect shown(box->ResultList()->mapTo(w.frm.get(), QPoint(0, 0)),
                      box->ResultList()->size());
    EXPECT_TRUE(w.frm->rect().contains(shown));
    EXPECT_GE(shown.top(), box->mapTo(w.frm.get(), QPoint(0, box->height())).y());
}

} // namespace

namespace
{

// A result the Auto Filter hides in its group opens all the same (the filter's effect cleared,
// as a choice of group clears it), and of twin groups that differ in case alone the result opens
// in its own.
TEST_F(SearchWindow, AResultTheFilterHidesOrInATwinGroupOpensWhereItIs)
{
    w.dir.Write(QStringLiteral("MyID/work.dat"), Crlf("[Bo Twin]\nName=Bo Twin\n"));
    EXPECT_EQ(Type(QStringLiteral("twin")), QStringList({"Bo Twin — work"}));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.Group(), QStringLiteral("work"));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Bo Twin"));
    EXPECT_EQ(w.frm->findChild<QStatusBar*>()->currentMessage(), QString());

    // The Auto Filter leaves the names that begin with "Per" alone in the list.
    w.frm->findChild<QStatusBar*>()->clearMessage();
    w.Find<QCheckBox>("chkAF")->setChecked(true);
    QComboBox* cat = w.Combo("Cat");
    cat->setCurrentIndex(cat->findText(QStringLiteral("Name (E)")));
    emit cat->activated(cat->currentIndex());
    QTest::keyClicks(w.Combo("SubCat")->lineEdit(), QStringLiteral("Per"));
    w.M().SelectGroup(QStringLiteral("Work"));
    w.M().cmbCategoryChange();
    ASSERT_EQ(w.Records(), QStringList{QStringLiteral("Per Muller")});
    EXPECT_EQ(Type(QStringLiteral("kari")), QStringList({"Kari Dahl — Work"}));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Kari Dahl"));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Kari Dahl"));
    EXPECT_EQ(w.frm->findChild<QStatusBar*>()->currentMessage(), QString());
}

} // namespace
