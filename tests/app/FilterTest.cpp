/*
 * Tests the filter over the record list, both started by hand and kept running by Auto Filter. The
 * helpers choose a category, type into the second box and tick the check box as a user would, and
 * the tests then read which records the list still shows. With Auto Filter off, a choice takes
 * effect at the SF button or at Enter. With it on, changes of category, text, group or record run
 * the filter again, and a run clears the selection and the editor but leaves the record name.
 */
#include "support/Window.h"

#include "filter/FilterBox.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace
{

class Filter : public ::testing::Test
{
  protected:
    WindowFixture w;

    void SetUp() override
    {
        // The three records differ in what they have: Ann a hobby and a phone number, Bob another
        // hobby, Cy just a name. None has a gender, birth date or blood group, which the pick
        // categories rely on.
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[Ann]\nName=Ann\nHobby=chess\nPN=555\n[Bob]\nName=Bob\nHobby=golf\n[Cy]"
                         "\nName=Cy\n"));
        // A match in a second group shows that the filter carries over when the group changes.
        w.dir.Write(QStringLiteral("MyID/Other.dat"), Crlf("[Zed]\nName=Zed\nHobby=chess\n"));
        w.Start();
    }
    // Chooses a category as the user does.
    void ChooseCategory(const char* item) const
    {
        QComboBox* cat = w.Combo("Cat");
        cat->setCurrentIndex(cat->findText(QLatin1String(item)));
        // Setting the index from code does not emit activated in Qt, which reports choices made by
        // the user, so the signal is sent by hand.
        emit cat->activated(cat->currentIndex());
    }
    void TypeSub(const QString& text) const
    {
        QComboBox* sub = w.Combo("SubCat");
        sub->lineEdit()->clear();
        // Real key presses go through the line edit one character at a time, so the filter sees
        // the text grow as it does in use.
        QTest::keyClicks(sub->lineEdit(), text);
    }
    void TickAutoFilter() const { w.Find<QCheckBox>("chkAF")->setChecked(true); }
    QStringList All() const
    {
        return {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")};
    }
};

TEST_F(Filter, StartsShowingAllAndChangesOnlyOnStartFilteringOrEnter)
{
    EXPECT_EQ(w.Combo("Cat")->currentText(), QStringLiteral("[ Show All ]"));
    EXPECT_EQ(w.Combo("SubCat")->currentText(), QStringLiteral("[ Show All ]"));
    EXPECT_FALSE(w.Find<QCheckBox>("chkAF")->isChecked());
    ChooseCategory("Hobby (R)");
    // The stored hobby is in small letters, so a match here also shows that case is ignored.
    TypeSub(QStringLiteral("CHESS"));
    EXPECT_EQ(w.Records(), All()) << "Auto Filter is off";
    w.Click("SF");
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
    // Of the two hobbies, golf holds an "o" and chess does not, so the list would change to Bob if
    // typing alone ran the filter.
    TypeSub(QStringLiteral("o"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
    QTest::keyClick(w.Combo("SubCat")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("Bob")}));
    // An editable combo box in Qt adds the typed text to its items on Enter by default, and here
    // it must not.
    EXPECT_EQ(w.Combo("SubCat")->count(), 0) << "Enter adds no item";
    ChooseCategory("[ Show All ]");
    w.Click("SF");
    EXPECT_EQ(w.Records(), All());
}

TEST_F(Filter, ARunClearsTheEditorButKeepsTheRecordName)
{
    w.ClickRecord(QStringLiteral("Ann"));
    ASSERT_EQ(w.Edit("Name")->text(), QStringLiteral("Ann"));
    // The filter still shows all records, so it is the run itself, not a lost match, that clears
    // the editor and the selection.
    w.Click("SF");
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann"));
    EXPECT_FALSE(w.M().IDList()->HasSelection());
}

TEST_F(Filter, AutoFilterFollowsCategoryAndTypedText)
{
    TickAutoFilter();
    ChooseCategory("Phone Number (R)");
    EXPECT_TRUE(w.Records().isEmpty()) << "contains-match with no text matches nothing";
    TypeSub(QStringLiteral("55"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
    ChooseCategory("Name (E)");
    EXPECT_EQ(w.Records(), All()) << "begins-with match with no text matches everything";
    EXPECT_TRUE(w.Combo("SubCat")->isEditable());
    ChooseCategory("Gender");
    // A pick category replaces the free text with a fixed list and starts at [Unknown], which fits
    // all three records because none has a gender.
    EXPECT_FALSE(w.Combo("SubCat")->isEditable());
    EXPECT_EQ(w.Combo("SubCat")->currentText(), QStringLiteral("[Unknown]"));
    EXPECT_EQ(w.Records(), All());
    ChooseCategory("Favorite Drink (R)");
    EXPECT_TRUE(w.Combo("SubCat")->isEditable());
    EXPECT_TRUE(w.Combo("SubCat")->currentText().isEmpty());
    // Coming back to free text leaves the box empty, and an empty text in a contains-match finds
    // nothing again.
    EXPECT_TRUE(w.Records().isEmpty());
}

TEST_F(Filter, AutoFilterStaysOnThroughGroupAndRecordChanges)
{
    TickAutoFilter();
    ChooseCategory("Hobby (R)");
    TypeSub(QStringLiteral("chess"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});

    // A record saved that does not match is saved but neither shown nor selected.
    w.Edit("Name")->setText(QStringLiteral("Dee"));
    w.Edit("Hobby")->setText(QStringLiteral("tennis"));
    w.M().RN()->setText(QStringLiteral("Dee"));
    // Add writes the record first and the filter decides afterwards what is shown, so a missing
    // row does not mean a lost record.
    w.Click("Add");
    EXPECT_TRUE(w.dir.Read(QStringLiteral("MyID/Friends.dat")).contains("[Dee]"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
    EXPECT_FALSE(w.M().IDList()->HasSelection());

    // One that matches is shown and selected.
    w.Edit("Name")->setText(QStringLiteral("Eve"));
    w.Edit("Hobby")->setText(QStringLiteral("speed chess"));
    w.M().RN()->setText(QStringLiteral("Eve"));
    w.Click("Add");
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("Ann"), QStringLiteral("Eve")}));
    EXPECT_EQ(w.M().IDList()->SelectedName(), QStringLiteral("Eve"));

    QComboBox* groups = w.M().GroupList();
    // Row 1 is Other. The filter for chess is still in force there and finds Zed.
    groups->setCurrentIndex(1);
    emit groups->activated(1);
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Zed")});
}

TEST_F(Filter, EachPickCategoryStartsAtItsOwnItem)
{
    TickAutoFilter();
    // The starting items equal the values a save writes for an untouched field: Gen=2, Month=12,
    // Date=0 and BG=4. A record lacking the key counts as having that value, so all three are
    // listed.
    const struct {
        const char* category;
        int item;
        QStringList listed; // with Auto Filter on, at once
    } cases[] = {
        {"Gender", 2, {"Ann", "Bob", "Cy"}},      // [Unknown]: no Gen key
        {"Birth Month", 12, {"Ann", "Bob", "Cy"}}, // unknown month
        {"Birth Date", 0, {"Ann", "Bob", "Cy"}},   // "0": no day
        {"Blood Group", 4, {"Ann", "Bob", "Cy"}},  // unknown group
    };
    for (const auto& c : cases) {
        ChooseCategory(c.category);
        EXPECT_EQ(w.Combo("SubCat")->currentIndex(), c.item) << c.category;
        EXPECT_EQ(w.Records(), c.listed) << c.category;
    }
    // The loop ended on Blood Group, so this is the text of its item 4.
    EXPECT_EQ(w.Combo("SubCat")->currentText(), QStringLiteral("[Unknown]"));
    ChooseCategory("Birth Date");
    EXPECT_EQ(w.Combo("SubCat")->currentText(), QStringLiteral("0"));
}

TEST_F(Filter, RemoveAndReplaceRunTheAutoFilterAgain)
{
    TickAutoFilter();
    ChooseCategory("Hobby (R)");
    TypeSub(QStringLiteral("chess"));
    w.Edit("Name")->setText(QStringLiteral("Dee"));
    w.Edit("Hobby")->setText(QStringLiteral("chess"));
    w.M().RN()->setText(QStringLiteral("Dee"));
    w.Click("Add");
    ASSERT_EQ(w.Records(), QStringList({QStringLiteral("Ann"), QStringLiteral("Dee")}));

    // A removal from a filtered list leaves it filtered.
    w.ClickRecord(QStringLiteral("Ann"));
    w.Click("Remove");
    // Unfiltered, the list would hold Bob and Cy as well.
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Dee")});

    // A replace runs the filter after the save shows the record, and once more after: the list
    // is filtered, and the last run leaves nothing selected and the editor empty.
    w.ClickRecord(QStringLiteral("Dee"));
    // The editor was filled from Dee, so Dora inherits the hobby chess and still matches after the
    // replace.
    w.M().RN()->setText(QStringLiteral("Dora"));
    w.Click("Replace");
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Dora")});
    EXPECT_FALSE(w.M().IDList()->HasSelection());
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Dora"));
}

} // namespace
