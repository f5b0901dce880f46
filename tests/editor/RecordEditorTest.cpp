/*
 * Drives a real RecordEditor through its child widgets, found by object name, and checks what the
 * user would see and what Record() gives back. The central subject is the link between month, day
 * list and star sign: the month decides which days exist, and both decide the sign. Other tests
 * cover clearing by caption, by Escape and by the Clear button, and the limits on typed text. The
 * last test checks IntSpin alone, without the editor.
 */
#include "editor/RecordEditor.h"

#include "editor/IntSpin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// GoogleTest builds a new fixture for each test, so every test starts with a fresh editor. The
// helpers use what findChild returns without a null check, so renaming a widget in the editor
// means renaming it here too.
class Editor : public ::testing::Test
{
  protected:
    RecordEditor editor;
    QComboBox* Combo(const char* name) { return editor.findChild<QComboBox*>(QLatin1String(name)); }
    QLineEdit* Edit(const char* name) { return editor.findChild<QLineEdit*>(QLatin1String(name)); }
    QString Zod() { return Edit("Zod")->text(); }
    void ChooseMonth(int index)
    {
        // The handler is called by hand after the index is set, so it runs even if that index was
        // already the current one, in which case Qt sends no currentIndexChanged.
        Combo("Month")->setCurrentIndex(index);
        editor.MonthChange();
    }
    void ChooseDay(int index)
    {
        Combo("Date")->setCurrentIndex(index);
        editor.DateChange();
    }
};

// The full set of line edits. Tests fill all of them and then look at all of them, which shows
// both that the right one was emptied and that no other was touched. A new text input belongs in
// this list.
const char* const kTextInputs[] = {
    "Name", "NName", "BP",    "Year",     "txtCompany", "txtOccupation", "PN",
    "HPN",  "Fax",   "BBPin", "Address",  "Mail",       "Web",           "FB",
    "TWT",  "Insta", "Hobby", "Ambition", "FFood",      "FDrink",        "txtTag"};

TEST_F(Editor, MonthChangeRefillsTheDaysAndSelectsDayOne)
{
    ChooseMonth(1);
    // Entry 0 stands for an unknown day, so an entry's index equals its day: February gives 0 to
    // 29, which is 30 entries.
    EXPECT_EQ(Combo("Date")->count(), 30);
    EXPECT_EQ(Combo("Date")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Zod(), QStringLiteral("Aquarius"));
    // Index 12 is the unknown month. It offers 0 to 31, hence 32 entries, and gives no sign even
    // though day 1 is selected.
    ChooseMonth(12);
    EXPECT_EQ(Combo("Date")->count(), 32);
    EXPECT_EQ(Combo("Date")->currentIndex(), 1);
    EXPECT_EQ(Zod(), QString());
    ChooseMonth(2);
    ChooseDay(15);
    EXPECT_EQ(Zod(), QStringLiteral("Pisces"));
    ChooseMonth(6);
    EXPECT_EQ(Combo("Date")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Zod(), QStringLiteral("Cancer"));
    ChooseDay(0);
    EXPECT_EQ(Zod(), QString());
}

TEST_F(Editor, LoadingFindsTheStoredDayWhateverMonthWasChosen)
{
    ChooseMonth(1); // February: 0..29 only
    ContactRecord r;
    r.SetText(Field::Name, QStringLiteral("Ann"));
    r.SetNumber(Field::Month, 0);
    r.SetNumber(Field::Date, 31);
    // Loading has to refill the days for the record's month before it selects the day: in
    // February's list, left from the step above, 31 would not be found.
    editor.LoadRecord(r);
    EXPECT_EQ(Combo("Month")->currentText(), QStringLiteral("January"));
    EXPECT_EQ(Combo("Date")->currentText(), QStringLiteral("31"));
    EXPECT_EQ(Zod(), QStringLiteral("Aquarius"));
    EXPECT_EQ(editor.Record(), r);
}

TEST_F(Editor, IndexesOutsideTheListsSelectNothing)
{
    ContactRecord r;
    r.SetText(Field::Name, QStringLiteral("Ann"));
    r.SetNumber(Field::Gen, 7);
    r.SetNumber(Field::BG, -1);
    r.SetNumber(Field::Month, 1);
    r.SetNumber(Field::Date, 31); // February has no 31st
    // Loading must accept stored numbers that fit no list. They end as index -1, an empty
    // selection, and are not moved to the nearest entry, so a wrong day is never shown as a real
    // one.
    editor.LoadRecord(r);
    EXPECT_EQ(Combo("Gen")->currentIndex(), -1);
    EXPECT_EQ(Combo("BG")->currentIndex(), -1);
    EXPECT_EQ(Combo("Month")->currentText(), QStringLiteral("February"));
    EXPECT_EQ(Combo("Date")->currentIndex(), -1);
    EXPECT_EQ(Zod(), QString());
}

TEST_F(Editor, EveryCaptionClearsOnlyItsOwnInput)
{
    const struct {
        const char* label;
        const char* input;
    } cases[] = {{"Label2", "Name"},        {"Label3", "NName"},          {"Label10", "Address"},
                 {"Label53", "txtCompany"}, {"Label22", "txtOccupation"}, {"Label8", "PN"},
                 {"Label9", "HPN"},         {"Label30", "Fax"},           {"Label24", "BBPin"},
                 {"Label12", "Mail"},       {"Label31", "Web"},           {"Label26", "FB"},
                 {"Label27", "TWT"},        {"Label13", "Insta"},         {"LH", "Hobby"},
                 {"Label17", "Ambition"},   {"Label14", "FFood"},         {"Label15", "FDrink"},
                 {"Label28", "txtTag"},     {"Label29", "txtTag"}};
    for (const auto& c : cases) {
        // All inputs are refilled for each caption, since the click before emptied one. Label28
        // and Label29 both belong to txtTag.
        for (const char* input : kTextInputs)
            Edit(input)->setText(QStringLiteral("v"));
        QTest::mouseClick(editor.findChild<QLabel*>(QLatin1String(c.label)), Qt::LeftButton);
        for (const char* input : kTextInputs)
            EXPECT_EQ(Edit(input)->text().isEmpty(), qstrcmp(input, c.input) == 0)
                << c.label << " / " << input;
    }
}

TEST_F(Editor, PickListCaptionsAndTheBirthCaption)
{
    Combo("Gen")->setCurrentIndex(0);
    Combo("BG")->setCurrentIndex(1);
    ChooseMonth(3);
    ChooseDay(25);
    Edit("BP")->setText(QStringLiteral("Oslo"));
    Edit("Year")->setText(QStringLiteral("1990"));
    Edit("Name")->setText(QStringLiteral("kept"));
    QTest::mouseClick(editor.findChild<QLabel*>(QStringLiteral("Label1")), Qt::LeftButton);
    EXPECT_EQ(Combo("Gen")->currentText(), QStringLiteral("[Unknown]"));
    EXPECT_EQ(Combo("BG")->currentIndex(), 1);
    QTest::mouseClick(editor.findChild<QLabel*>(QStringLiteral("Label11")), Qt::LeftButton);
    EXPECT_EQ(Combo("BG")->currentText(), QStringLiteral("[Unknown]"));
    // The sign is still that of April 25, so clearing the two pick lists did not touch the birth
    // date.
    EXPECT_EQ(Zod(), QStringLiteral("Taurus"));
    QTest::mouseClick(editor.findChild<QLabel*>(QStringLiteral("Label4")), Qt::LeftButton);
    EXPECT_TRUE(Edit("BP")->text().isEmpty());
    EXPECT_TRUE(Edit("Year")->text().isEmpty());
    EXPECT_EQ(Combo("Month")->currentText(), QStringLiteral("[Unknown]"));
    EXPECT_EQ(Combo("Date")->currentText(), QStringLiteral("0"));
    EXPECT_EQ(Zod(), QString());
    EXPECT_EQ(Edit("Name")->text(), QStringLiteral("kept"));
}

TEST_F(Editor, EscapeEmptiesOnlyTheFocusedInput)
{
    editor.show();
    for (const char* target : kTextInputs) {
        for (const char* input : kTextInputs)
            Edit(input)->setText(QStringLiteral("v"));
        QTest::keyClick(Edit(target), Qt::Key_Escape);
        for (const char* input : kTextInputs)
            EXPECT_EQ(Edit(input)->text().isEmpty(), qstrcmp(input, target) == 0)
                << target << " / " << input;
    }
}

TEST_F(Editor, ClearGivesTheBlankStateWithoutRefillingDays)
{
    ContactRecord r;
    r.SetText(Field::Name, QStringLiteral("Ann"));
    r.SetText(Field::Tag, QStringLiteral("a,b"));
    r.SetNumber(Field::Gen, 1);
    r.SetNumber(Field::Month, 1);
    r.SetNumber(Field::Date, 3);
    r.SetNumber(Field::Height, 180);
    editor.LoadRecord(r);
    editor.SetPhoto(Photo{QByteArray("x"), QImage(10, 10, QImage::Format_RGB32)});
    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("Clear")), Qt::LeftButton);
    EXPECT_EQ(editor.Record(), ContactRecord());
    // Day 0 exists in each month's list, so clearing can select it without a refill.
    EXPECT_EQ(Combo("Date")->count(), 30) << "the day list keeps February's days";
    EXPECT_TRUE(Zod().isEmpty());
    EXPECT_TRUE(editor.CurrentPhoto().IsEmpty());
    EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("Photo"))->text(),
              QStringLiteral("128 x 128"));
}

TEST_F(Editor, TheYearLimitNeverLeavesHalfACharacter)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The rows count UTF-16 units against a limit of four. "199" and the emoji make five, so the
    // cut would fall between the two halves and the whole emoji goes. "19" and the emoji make
    // exactly four and stay. Two emoji fill the limit, and the digit after them is dropped.
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {QStringLiteral("199") + emoji, QStringLiteral("199")}, // the limit cuts the pair
        {QStringLiteral("19") + emoji, QStringLiteral("19") + emoji},
        {emoji + emoji + QStringLiteral("1"), emoji + emoji},
    };
    for (const auto& c : cases) {
        QLineEdit* year = Edit("Year");
        year->clear();
        year->setFocus();
        year->insert(c.typed); // as typing or pasting does, under the limit
        EXPECT_EQ(year->text(), c.kept) << c.typed.toStdString();
        EXPECT_EQ(editor.Record().Text(Field::Year), c.kept);
    }
}

TEST(IntSpin, ValueIsTheIntegerOfTheTextWithoutBounds)
{
    IntSpin spin;
    const struct {
        const char* text;
        int value;
    } cases[] = {{"175", 175}, {"-5", -5}, {"+7", 7},         {"12.5", 0},
                 {"", 0},      {"--1", 0}, {"99999999999", 0}};
    // Text that is no whole number, or one too large for int, counts as 0. A single sign is
    // accepted, two are not.
    for (const auto& c : cases) {
        spin.findChild<QLineEdit*>()->setText(QLatin1String(c.text));
        EXPECT_EQ(spin.value(), c.value) << c.text;
    }
    spin.setValue(0);
    spin.stepBy(-1);
    EXPECT_EQ(spin.value(), -1);
    spin.setValue(2147483647);
    // A step up from the largest int stays there and does not wrap round to a negative value.
    spin.stepBy(1);
    EXPECT_EQ(spin.value(), 2147483647);
    QString letters = QStringLiteral("12a");
    int pos = 0;
    EXPECT_EQ(spin.validate(letters, pos), QValidator::Invalid);
}

} // namespace
