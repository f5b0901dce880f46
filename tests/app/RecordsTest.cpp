/*
 * Drives the contact records page as a user would and checks what it leaves behind on disk and on
 * screen. Most tests write a group file, start the window, fill inputs or click buttons, then
 * compare the exact bytes of the group file, the photo files, the record list and the editor. The
 * group file has to be in place before the window starts, and the answers of the file dialogs have
 * to be queued before the click that opens them. A record is keyed by its record name, the section
 * header, which is separate from the Name field inside it.
 */
#include "support/Window.h"

#include "book/DataPaths.h"
#include "book/Record.h"
#include "core/IniFile.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{

// GoogleTest builds a new object for each test, so each one starts with its own window and data
// folder and nothing carries over from one test to the next.
class Records : public ::testing::Test
{
  protected:
    WindowFixture w;

    // The file is written first so that the window finds the group Friends when it starts. Even an
    // empty file makes the group exist: with no file at all, a save goes to a default group
    // instead, as SavingWithNoGroupMakesTheDefaultGroup shows.
    void StartWith(const QByteArray& friends)
    {
        w.dir.Write(QStringLiteral("MyID/Friends.dat"), friends);
        w.Start();
    }
    QByteArray File() const { return w.dir.Read(QStringLiteral("MyID/Friends.dat")); }
    void Type(const char* input, const QString& text) const { w.Edit(input)->setText(text); }
    // Sets only the record name and presses Add. The Name field must have been filled before, by
    // Type or by loading a record, or the page writes nothing.
    void Save(const QString& recordName) const
    {
        w.M().RN()->setText(recordName);
        w.Click("Add");
    }
    QString Selected() const { return w.M().IDList()->SelectedName(); }
    QString PhotoPath(const char* record) const
    {
        return w.dir.Path(QStringLiteral("Photos/Friends/%1.jpg").arg(QLatin1String(record)));
    }
    // Each call overwrites the same picked/pic.jpg, so the bytes behind an earlier returned path
    // change with the next call. It also adds the folder picked/ to the data folder, which matters
    // to tests that compare the whole tree.
    QString WritePicked(const QByteArray& bytes) const
    {
        const QString path = w.dir.Path(QStringLiteral("picked/pic.jpg"));
        w.dir.Write(QStringLiteral("picked/pic.jpg"), bytes);
        return path;
    }
};

TEST_F(Records, LoadingARecordWithOnlyANameShowsTheDefaults)
{
    StartWith(Crlf(
        "[Ann]\nName=Ann\n[Full]\nName=Full\nGen=1\nMonth=3\nDate=9\nBG=0\nHobby=x\nHeight=170\n"));
    // Full is loaded first so that its gender, date, blood group, height and hobby are in the
    // inputs. Ann has none of these keys, so the check fails if loading her leaves any of them
    // standing.
    w.ClickRecord(QStringLiteral("Full"));
    w.ClickRecord(QStringLiteral("Ann"));
    // The expected record is a default ContactRecord with only the name set, so the test follows
    // the defaults of that type rather than repeating them here.
    EXPECT_EQ(w.M().Editor()->Record(), [] {
        ContactRecord r;
        r.SetText(Field::Name, QStringLiteral("Ann"));
        return r;
    }());
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(w.M().Editor()->CurrentPhoto().IsEmpty());
}

TEST_F(Records, ARecordWithoutNameLeavesTheInputsButTakesTheName)
{
    // Ghost has a Hobby but no Name key. If its fields were loaded all the same, Hobby would read
    // none instead of chess.
    StartWith(Crlf("[Ann]\nName=Ann\nHobby=chess\n[Ghost]\nHobby=none\n"));
    w.ClickRecord(QStringLiteral("Ann"));
    w.ClickRecord(QStringLiteral("Ghost"));
    EXPECT_EQ(w.Edit("Hobby")->text(), QStringLiteral("chess"));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ghost"));
}

// A value longer than a line edit holds by default (an imported note, a pasted text) loads and
// saves whole.
TEST_F(Records, AValueOfAnyLengthLoadsAndSavesWhole)
{
    // QLineEdit cuts its text at 32767 characters unless told otherwise, so 40000 is enough to
    // show a limit left in place.
    const QByteArray hobby(40000, 'h');
    StartWith("[Ann]\r\nName=Ann\r\nHobby=" + hobby + "\r\n");
    w.ClickRecord(QStringLiteral("Ann"));
    EXPECT_EQ(w.Edit("Hobby")->text().size(), hobby.size());
    Save(QStringLiteral("Ann"));
    EXPECT_EQ(IniFile(w.dir.Path(QStringLiteral("MyID/Friends.dat")))
                  .ReadString(QStringLiteral("Ann"), QStringLiteral("Hobby"), {}),
              QString::fromLatin1(hobby));
}

TEST_F(Records, SaveAndReloadEveryKey)
{
    StartWith(QByteArray());
    ContactRecord r;
    int i = 0;
    for (const FieldEntry& f : RecordFields()) {
        if (f.isNumber())
            continue;
        // Each text holds its own key and a running number, so two swapped fields would show. The
        // equals sign, semicolon, brackets, inner quotes and a letter beyond ASCII are there
        // because an INI reader could trip over any of them.
        r.SetText(f.field, QStringLiteral("%1 = value; [%2] Zoë \"q\"").arg(f.key).arg(++i));
    }
    r.SetText(Field::Year, QStringLiteral("1990"));
    r.SetNumber(Field::Gen, 0);
    r.SetNumber(Field::Month, 10);
    r.SetNumber(Field::Date, 30);
    r.SetNumber(Field::BG, 2);
    r.SetNumber(Field::Height, 181);
    // A negative number has to come back as it was, neither raised to zero nor taken for a missing
    // value.
    r.SetNumber(Field::Weight, -3);
    w.M().Editor()->LoadRecord(r);
    Save(QStringLiteral("Full"));
    // Empties the inputs, so that what is compared next has come from the file and was not simply
    // left in the editor.
    w.M().AllClear();
    w.ClickRecord(QStringLiteral("Full"));
    EXPECT_EQ(w.M().Editor()->Record(), r);
    // The sign is worked out from the month and day, as the record sets no such text. Months count
    // from zero: 10 with day 30 is 30 November, which falls under this sign, while 30 October
    // would not.
    EXPECT_EQ(w.Edit("Zod")->text(), QStringLiteral("Sagitarius"));
    const IniSnapshot file = IniFile(w.dir.Path(QStringLiteral("MyID/Friends.dat"))).Snapshot();
    // Asking for full finds the section [Full], since record names are matched without regard to
    // case.
    EXPECT_EQ(ReadRecord(file, QStringLiteral("full")), r);
}

TEST_F(Records, ASaveWithOnlyANameWritesExactlyTheAlwaysKeys)
{
    StartWith(QByteArray());
    Type("Name", QStringLiteral("Ann"));
    Save(QStringLiteral("Ann"));
    // The choices and numbers are written even when untouched, here as Gen=2, Month=12, Date=0,
    // BG=4 and zero height and weight. Empty texts such as Hobby get no line at all.
    EXPECT_EQ(File(), Crlf("[Ann]\nGen=2\nName=Ann\nMonth=12\nDate=0\nBG=4\nHeight=0\nWeight=0\n"));
    EXPECT_EQ(Selected(), QStringLiteral("Ann"));
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("Photos/Friends")));
}

TEST_F(Records, ReSavingKeepsKeyOrderAppendsNewKeysAndDropsClearedOnes)
{
    StartWith(Crlf("[Ann]\nHobby=chess\nName=Ann\nCustom=kept\nGen=1\n"));
    w.ClickRecord(QStringLiteral("Ann"));
    Type("Hobby", QString());
    Type("PN", QStringLiteral("555"));
    w.Click("Add");
    // Hobby was emptied, so its line goes. Name, Gen and the unknown key Custom keep their places
    // and values, the numeric keys that were missing follow in their fixed order, and the new PN
    // comes last.
    EXPECT_EQ(File(), Crlf("[Ann]\nName=Ann\nCustom=kept\nGen=1\nMonth=12\nDate=0\nBG=4\nHeight="
                           "0\nWeight=0\nPN=555\n"));
}

TEST_F(Records, BlanksAndQuotesFollowTheFileRules)
{
    StartWith(QByteArray());
    Type("Name", QStringLiteral("Ann"));
    Type("Hobby", QStringLiteral("  chess  "));
    Type("FFood", QStringLiteral("\"soup\""));
    Type("NName", QStringLiteral("   "));
    Save(QStringLiteral("Ann"));
    EXPECT_TRUE(File().contains("NName=   \r\n")) << "a text of blanks is written";
    // Nothing was clicked since the save, so the inputs already show the record as the file gives
    // it back: outer blanks and enclosing quotes are gone, and the three blanks of NName read as
    // an empty text.
    EXPECT_EQ(w.Edit("Hobby")->text(), QStringLiteral("chess"));
    EXPECT_EQ(w.Edit("FFood")->text(), QStringLiteral("soup"));
    EXPECT_EQ(w.Edit("NName")->text(), QString());
}

TEST_F(Records, BracketsInTheRecordNameBecomeParentheses)
{
    StartWith(QByteArray());
    Type("Name", QStringLiteral("Ann"));
    w.M().Editor()->SetPhoto(Photos::Load(WritePicked(MakeJpeg(40, 40))));
    Save(QStringLiteral("Ann [work] [[x]]"));
    // Brackets would end or confuse a section header, so each one is replaced singly, the nested
    // pairs included. The file, the photo and the list must all use the changed name, or the photo
    // would no longer belong to its record.
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann (work) ((x))"));
    EXPECT_TRUE(File().startsWith("[Ann (work) ((x))]\r\n"));
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("Photos/Friends/Ann (work) ((x)).jpg")));
    EXPECT_EQ(Selected(), QStringLiteral("Ann (work) ((x))"));
}

TEST_F(Records, BlanksAroundTheRecordNameAreTrimmedAndItsHeaderIsFoundAgain)
{
    StartWith(Crlf("[ Ann ]\nName=Ann\nPN=1\n"));
    EXPECT_EQ(w.Records(), QStringList(QStringLiteral("Ann")));
    w.ClickRecord(QStringLiteral("Ann"));
    Type("PN", QStringLiteral("2"));
    w.M().Editor()->SetPhoto(Photos::Load(WritePicked(MakeJpeg(40, 40))));
    Save(QStringLiteral("  Ann\t"));
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann"));
    // The header keeps the blanks it had in the file, and there is no second [Ann] section: the
    // trimmed name found the old one, whose PN went from 1 to 2 in place.
    EXPECT_EQ(File(), Crlf("[ Ann ]\nName=Ann\nPN=2\nGen=2\nMonth=12\nDate=0\nBG=4\nHeight=0\n"
                           "Weight=0\n"));
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("Photos/Friends/Ann.jpg")));
    EXPECT_EQ(Selected(), QStringLiteral("Ann"));
}

TEST_F(Records, SavingAnotherCaseOverwritesInPlaceWithItsPhoto)
{
    StartWith(Crlf("[Ann]\nName=Ann\n[Bob]\nName=Bob\n"));
    // The photo file has a third spelling, neither the Ann of the header nor the ann typed below,
    // so both lookups have to ignore case.
    w.dir.Write(QStringLiteral("Photos/Friends/ANN.JPG"), "old photo");
    const QByteArray jpeg = MakeJpeg(64, 48);
    w.M().Editor()->SetPhoto(Photos::Load(WritePicked(jpeg)));
    Type("Name", QStringLiteral("Ann Second"));
    Save(QStringLiteral("ann"));
    // The header stays Ann although ann was typed, and the record stays ahead of Bob.
    EXPECT_EQ(File(),
              Crlf("[Ann]\nName=Ann "
                   "Second\nGen=2\nMonth=12\nDate=0\nBG=4\nHeight=0\nWeight=0\n[Bob]\nName=Bob\n"));
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
    // On a file system that tells cases apart, writing ann.jpg would leave two photos for one
    // person. The old file is overwritten under its old name instead.
    EXPECT_EQ(
        w.dir.Tree().filter(QStringLiteral("Photos/Friends/")),
        QStringList({QStringLiteral("Photos/Friends/"), QStringLiteral("Photos/Friends/ANN.JPG")}));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/ANN.JPG")), jpeg);
}

TEST_F(Records, SavingWithNoGroupMakesTheDefaultGroup)
{
    // Starts without any group file, so the save itself has to make one, list it and select it.
    w.Start();
    Type("Name", QStringLiteral("Ann"));
    Save(QStringLiteral("Ann"));
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("MyID/Rolvik.dat")));
    EXPECT_EQ(w.Groups(), QStringList{QStringLiteral("Rolvik")});
    EXPECT_EQ(w.Group(), QStringLiteral("Rolvik"));
    EXPECT_EQ(Selected(), QStringLiteral("Ann"));
}

TEST_F(Records, AnEmptyNameOrRecordNameWritesNothing)
{
    w.Start();
    Type("Hobby", QStringLiteral("x"));
    // The Name field is still empty, so this save stops, yet the record name has already been
    // changed in the input.
    Save(QStringLiteral("Ann [1]"));
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann (1)")) << "the substitution happens first";
    Type("Name", QStringLiteral("Ann"));
    Save(QString());
    w.Click("Replace");
    // Not even a folder may appear, so the checks on both names have to come before anything is
    // created on disk.
    EXPECT_TRUE(w.dir.Tree().isEmpty());
    EXPECT_TRUE(w.fake.dialogs.shown.empty());
}

TEST_F(Records, ReplaceRenamesTheRecordAndItsPhoto)
{
    StartWith(Crlf("[A]\nName=A\nHobby=x\n[C]\nName=C\n"));
    w.dir.Write(QStringLiteral("Photos/Friends/A.jpg"), MakeJpeg(30, 30));
    w.ClickRecord(QStringLiteral("A"));
    const QByteArray photo = w.M().Editor()->CurrentPhoto().bytes;
    ASSERT_FALSE(photo.isEmpty());
    w.M().RN()->setText(QStringLiteral("B"));
    w.Click("Replace");
    // Replace takes [A] out and adds [B] at the end as a new section, so its keys come in the
    // program's order and Hobby moves from before the numbers to after them. Name is still A
    // because only the record name was changed.
    EXPECT_EQ(File(), Crlf("[C]\nName=C\n[B]\nGen=2\nName=A\nMonth=12\nDate=0\nBG=4\nHeight="
                           "0\nWeight=0\nHobby=x\n"));
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Friends/A.jpg")));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/B.jpg")), photo);
    EXPECT_EQ(Selected(), QStringLiteral("B"));
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("B"));
}

TEST_F(Records, ReplaceUnderTheSameNameMovesTheRecordToTheEnd)
{
    StartWith(Crlf("[A]\nName=A\n[C]\nName=C\n"));
    w.dir.Write(QStringLiteral("Photos/Friends/A.jpg"), MakeJpeg(30, 30));
    w.ClickRecord(QStringLiteral("A"));
    w.Click("RPhoto");
    // Remove Photo has emptied the frame as well as deleted the file. If Replace carried over the
    // old photo instead of what the frame holds, A.jpg would be back.
    w.Click("Replace");
    EXPECT_TRUE(File().startsWith("[C]\r\nName=C\r\n[A]\r\n"));
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Friends/A.jpg")))
        << "Remove Photo then Replace: no photo";
}

TEST_F(Records, ReplaceWithNothingSelectedAdds)
{
    StartWith(Crlf("[A]\nName=A\n"));
    Type("Name", QStringLiteral("New"));
    w.M().RN()->setText(QStringLiteral("N"));
    w.Click("Replace");
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("A"), QStringLiteral("N")}));
    EXPECT_TRUE(File().startsWith("[A]\r\nName=A\r\n[N]\r\n"));
}

// Remove and a save say what they did, in the status bar.
TEST_F(Records, RemoveAndSaveSayWhatTheyDid)
{
    StartWith(Crlf("[A]\nName=A\n"));
    // The spy is connected before the first action, because it records only signals sent after it
    // exists. Each of the two actions must send exactly one message.
    QSignalSpy said(&w.M(), &IdManagerPage::done);
    Type("Name", QStringLiteral("Bo"));
    Save(QStringLiteral("Bo"));
    w.ClickRecord(QStringLiteral("A"));
    w.Click("Remove");
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[0][0].toString(), QStringLiteral("Saved Bo in Friends"));
    EXPECT_EQ(said[1][0].toString(), QStringLiteral("Removed A (Ctrl+Z undoes it)"));
}

TEST_F(Records, RemoveDeletesRecordAndPhotoWithoutAsking)
{
    StartWith(Crlf("[A]\nName=A\n[B]\nName=B\n"));
    // The photo is a.jpg while the record is A: removal has to find the file without regard to
    // case, or it would stay behind.
    w.dir.Write(QStringLiteral("Photos/Friends/a.jpg"), MakeJpeg(10, 10));
    w.Click("Remove");
    EXPECT_EQ(w.Records().size(), 2) << "nothing selected, nothing removed";
    w.ClickRecord(QStringLiteral("A"));
    w.Click("Remove");
    EXPECT_EQ(File(), Crlf("[B]\nName=B\n"));
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Friends/a.jpg")));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("B")});
    // The removed person leaves the editor, so that Add cannot bring them back unseen.
    EXPECT_TRUE(w.M().RN()->text().isEmpty());
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    EXPECT_TRUE(w.fake.dialogs.shown.empty());
}

TEST_F(Records, EnterInTheRecordNameSavesAndEscapeEmptiesIt)
{
    StartWith(QByteArray());
    Type("Name", QStringLiteral("Ann"));
    w.M().RN()->setText(QStringLiteral("Ann"));
    QTest::keyClick(w.M().RN(), Qt::Key_Escape);
    EXPECT_TRUE(w.M().RN()->text().isEmpty());
    EXPECT_TRUE(File().isEmpty());
    // Typed as key presses rather than with setText, so the input gets the same events as from a
    // user before Return saves.
    QTest::keyClicks(w.M().RN(), QStringLiteral("Ann"));
    QTest::keyClick(w.M().RN(), Qt::Key_Return);
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
}

TEST_F(Records, ChangePhotoStoresTheChosenBytesUnchanged)
{
    StartWith(Crlf("[Ann]\nName=Ann\n"));
    const QByteArray jpeg = MakeJpeg(4000, 3000);
    w.ClickRecord(QStringLiteral("Ann"));
    // The fake dialog answers with this list instead of asking. An entry of nullopt stands for a
    // cancelled pick.
    w.fake.dialogs.opens = {WritePicked(jpeg)};
    w.Click("CPhoto");
    EXPECT_EQ(w.fake.dialogs.shown.back().caption, QStringLiteral("Browse"));
    EXPECT_EQ(w.fake.dialogs.shown.back().proposed,
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        << "the first pick starts in the user's pictures";
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/Ann.jpg")), jpeg);
    const QPixmap shown = w.Find<QLabel>("Photo")->pixmap();
    // The picture is scaled to fit and keeps its proportions: 4000 / 128 is 31.25, and 3000 /
    // 31.25 is 96. Only the display is reduced, as the stored file was just found equal to the
    // picked bytes.
    EXPECT_EQ(shown.size(), QSize(128, 96));
    EXPECT_EQ(File(), Crlf("[Ann]\nName=Ann\n")) << "the record's keys are not touched";

    // Cancelled with a picture in the frame: the same bytes are written back.
    QFile::remove(PhotoPath("Ann"));
    // The stored file was deleted above, so if it exists after a cancelled pick it can only have
    // been written from the bytes the editor holds.
    w.fake.dialogs.opens = {std::nullopt};
    w.Click("CPhoto");
    EXPECT_EQ(w.fake.dialogs.shown.back().proposed, w.dir.Path(QStringLiteral("picked")))
        << "the next pick starts where the last photo came from";
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/Ann.jpg")), jpeg);
}

TEST(PhotoPicker, OffersJpegExtensionsInAnyLetterCase)
{
    const QStringList parts = IdManagerPage::kPhotoFilter.split(QLatin1Char('|'));
    // The filter is a label and a list of patterns with a bar between them, and the patterns are
    // separated by semicolons.
    ASSERT_EQ(parts.size(), 2);
    // QRegularExpression tells cases apart by default, so the patterns themselves have to allow
    // IMG_0001.JPG. A wildcard pattern is matched against the whole name, which is why a.jpgx is
    // refused.
    const auto matches = [&](const QString& name) {
        for (const QString& pattern : parts[1].split(QLatin1Char(';')))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                    .match(name)
                    .hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"a.jpg", "IMG_0001.JPG", "b.Jpeg", "c.JPE", "d.jpe", "e.jPeG"})
        EXPECT_TRUE(matches(QLatin1String(name))) << name;
    for (const char* name : {"a.png", "a.jpgx", "jpg", "a.jfif"})
        EXPECT_FALSE(matches(QLatin1String(name))) << name;
}

TEST_F(Records, ChangePhotoCancelledWithAnEmptyFrameWritesNothing)
{
    StartWith(Crlf("[Ann]\nName=Ann\n"));
    w.ClickRecord(QStringLiteral("Ann"));
    w.fake.dialogs.opens = {std::nullopt};
    w.Click("CPhoto");
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Friends/Ann.jpg")));
    // The photo folder is made even though no photo is written, so its existence says nothing
    // about whether a record has one.
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("Photos/Friends")));
}

TEST_F(Records, ABrokenOrForeignPictureChangesNothing)
{
    StartWith(Crlf("[Ann]\nName=Ann\n"));
    const QByteArray good = MakeJpeg(50, 50);
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), good);
    w.ClickRecord(QStringLiteral("Ann"));
    // Creates picked/pic.jpg before the tree is noted, so that the later picks only change its
    // content and the two listings can be equal.
    WritePicked("x");
    const QStringList before = w.dir.Tree();
    // Three kinds of bad input: a JPEG cut off halfway, bytes that are no picture, and a PNG
    // signature followed by zeros. The length 8 is given so that the signature is taken by count.
    const QByteArray bad[] = {good.left(good.size() / 2), QByteArray(3000, 'z'),
                              QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\0')};
    for (const QByteArray& bytes : bad) {
        w.fake.dialogs.opens = {WritePicked(bytes)};
        w.Click("CPhoto");
    }
    EXPECT_EQ(w.fake.dialogs.Errors().size(), 3);
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/Ann.jpg")), good);
    EXPECT_EQ(w.M().Editor()->CurrentPhoto().bytes, good) << "the frame keeps its picture";
    EXPECT_EQ(w.dir.Tree(), before);
}

TEST_F(Records, ABrokenStoredPhotoStillLoadsTheFields)
{
    StartWith(Crlf("[Ann]\nName=Ann\nHobby=chess\n"));
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), "not a picture");
    w.ClickRecord(QStringLiteral("Ann"));
    // One message for the photo, and the load goes on: the fields and the record name are still
    // filled, with an empty frame.
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QStringLiteral("Ann.jpg")));
    EXPECT_EQ(w.Edit("Hobby")->text(), QStringLiteral("chess"));
    EXPECT_EQ(w.M().RN()->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(w.M().Editor()->CurrentPhoto().IsEmpty());
}

TEST_F(Records, ANameThatCannotBeAFileNameSavesTheRecordButNotThePhoto)
{
    StartWith(QByteArray());
    w.M().Editor()->SetPhoto(Photos::Load(WritePicked(MakeJpeg(20, 20))));
    Type("Name", QStringLiteral("Ann"));
    // This name is fine as a section header but not as a file name: from Photos/Friends it would
    // lead two folders up, to the top of the data folder.
    Save(QStringLiteral("../../escape"));
    EXPECT_TRUE(File().startsWith("[../../escape]\r\n"));
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].startsWith(QStringLiteral("Cannot create file")));
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].endsWith(
        QStringLiteral("The record \"../../escape\" was saved in the group \"Friends\", without "
                       "its photo.")))
        << w.fake.dialogs.Errors()[0].toStdString();
    // The whole tree is compared because a photo that got out would land as escape.jpg beside
    // MyID/, where a look into Photos/Friends would miss it.
    EXPECT_EQ(w.dir.Tree(),
              QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Friends.dat"),
                           QStringLiteral("Photos/"), QStringLiteral("Photos/Friends/"),
                           QStringLiteral("picked/"), QStringLiteral("picked/pic.jpg")}));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Ann")) << "the editor keeps its content";
}

TEST_F(Records, RemovePhotoDeletesTheFileAtOnce)
{
    StartWith(Crlf("[Ann]\nName=Ann\n"));
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), MakeJpeg(20, 20));
    // With no record selected the button must not touch any file, even though a photo for Ann is
    // there.
    w.Click("RPhoto");
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("Photos/Friends/Ann.jpg"))) << "nothing selected";
    w.ClickRecord(QStringLiteral("Ann"));
    EXPECT_FALSE(w.M().Editor()->CurrentPhoto().IsEmpty());
    w.Click("RPhoto");
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Friends/Ann.jpg")));
    EXPECT_TRUE(w.M().Editor()->CurrentPhoto().IsEmpty());
}

// CLEAR DATA begins a new record: the record name and the selection go too, so that typing a
// new person and pressing Add never saves over the one shown before.
TEST_F(Records, ClearEmptiesTheRecordNameAndTheSelectionSoAddMakesANewRecord)
{
    StartWith(Crlf("[Ann]\nName=Ann\nHobby=x\n"));
    w.ClickRecord(QStringLiteral("Ann"));
    w.Click("Clear");
    EXPECT_TRUE(w.M().RN()->text().isEmpty());
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    Type("Name", QStringLiteral("Bo"));
    w.Click("Add"); // no record name yet: nothing is saved, Ann least of all
    EXPECT_EQ(File(), Crlf("[Ann]\nName=Ann\nHobby=x\n"));
    Save(QStringLiteral("Bo"));
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bo")}));
    // Ann's own values are read back, as the list of names alone would not show that her record
    // had been overwritten.
    EXPECT_EQ(ReadRecord(IniFile(w.dir.Path(QStringLiteral("MyID/Friends.dat"))).Snapshot(),
                         QStringLiteral("Ann"))
                  .Text(Field::Hobby),
              QStringLiteral("x"));
}

} // namespace

namespace
{

// What a fresh reading of the file lists, through a copy so that the window's parse stays.
QStringList ListingOf(const QString& path)
{
    const QString copy = path + QStringLiteral(".copy");
    // QFile::copy refuses to overwrite, so a copy left from before would be read in place of the
    // current file.
    QFile::remove(copy);
    QFile::copy(path, copy);
    QStringList names = IniFile(copy).ReadSections();
    QFile::remove(copy);
    // Sections come in file order while the window lists names sorted, so the same sorting is
    // needed before the two can be compared.
    SortNames(names);
    return names;
}

} // namespace

TEST_F(Records, SavesAndRemovalsUpdateTheListInPlaceAsAReadingWouldShowIt)
{
    // Duplicates in other cases, names beyond ASCII, a name that is the start of another. After
    // each step the list is what reading the file gives, and the file was not read again.
    StartWith(Crlf("[ann]\nName=a\n[Bob]\nName=b\n[ANN]\nName=hidden\n[\xC3\x89mile]\nName=e\n"
                   "[Bo]\nName=bo\n"));
    const QString path = w.dir.Path(QStringLiteral("MyID/Friends.dat"));
    struct Step {
        const char* select; // the record clicked first, or nullptr
        const char* name;   // the record name typed
        const char* button;
    };
    // The steps share one file and each starts from what the last one left, so their order
    // matters: Carl must be added before he can become carl, and Zed exists only once Bob has been
    // renamed. Renaming Bo to éMILE meets the existing Émile in another case.
    const Step steps[] = {{nullptr, "Carl", "Add"},          {nullptr, "ANN", "Add"},
                          {"Carl", "carl", "Replace"},       {"Bob", "Zed", "Replace"},
                          {"Bo", "\xC3\xA9MILE", "Replace"}, {"Zed", nullptr, "Remove"},
                          {"ann", nullptr, "Remove"},        {nullptr, "Ann", "Add"}};
    for (const Step& step : steps) {
        if (step.select)
            w.ClickRecord(QString::fromUtf8(step.select));
        if (step.name) {
            Type("Name", QStringLiteral("x"));
            w.M().RN()->setText(QString::fromUtf8(step.name));
        }
        // Noted after the click on the record, so that only the work of the button is counted.
        // ListingOf parses a copy of its own, so it has to stay below the check of this count.
        const quint64 parses = IniFile::ParseCount();
        // A reset would mean that the model was filled anew. None may occur, so the rows have to
        // be changed one by one.
        QSignalSpy resets(w.M().IDList()->model(), &QAbstractItemModel::modelReset);
        w.Click(step.button);
        EXPECT_EQ(IniFile::ParseCount(), parses) << step.button << " " << step.name;
        EXPECT_EQ(resets.count(), 0) << step.button << " " << step.name;
        EXPECT_EQ(w.Records(), ListingOf(path)) << step.button << " " << step.name;
    }
}

TEST_F(Records, AGroupChangedOnDiskIsReadAgainAfterASave)
{
    StartWith(Crlf("[Ann]\nName=a\n"));
    // Another instance adds a record; its clock has moved on.
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf("[Ann]\nName=a\n[Other]\nName=o\n"));
    const QString path = w.dir.Path(QStringLiteral("MyID/Friends.dat"));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Two writes in quick succession can carry the same modification time. Moving it five seconds
    // on makes the change visible, while the access time stays as it was.
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    Type("Name", QStringLiteral("Bea"));
    Save(QStringLiteral("Bea"));
    // Other was never entered in this window, so it can be listed only if the save noticed the
    // changed file and read it again.
    EXPECT_EQ(w.Records(),
              QStringList({QStringLiteral("Ann"), QStringLiteral("Bea"), QStringLiteral("Other")}));
}

TEST_F(Records, AGroupEndingInANulTakesTheNextRecordOnALineOfItsOwn)
{
    // A NUL at the end and no line end: what a crash can leave of a group file.
    StartWith(QByteArray("[Ann]\r\nName=Ann Lee\r\nTag=friend\0", 32));
    const QString path = w.dir.Path(QStringLiteral("MyID/Friends.dat"));
    Type("Name", QStringLiteral("Bob Stone"));
    Type("PN", QStringLiteral("555 0101"));
    Save(QStringLiteral("Bob"));
    const QStringList both = {QStringLiteral("Ann"), QStringLiteral("Bob")};
    EXPECT_EQ(w.Records(), both);
    EXPECT_EQ(ListingOf(path), both);
    // The length is given because a plain C string would end at the NUL: 32 bytes of the old file,
    // 2 for the added line end and 7 for the new header make 41. Without that line end the header
    // would continue the Tag line and Bob would not be a section.
    EXPECT_TRUE(
        File().startsWith(QByteArray("[Ann]\r\nName=Ann Lee\r\nTag=friend\0\r\n[Bob]\r\n", 41)))
        << File().toPercentEncoding().constData();
    // The next start reads the same two records, each with its own values.
    w.frm.reset();
    // Dropped after the window is gone and before the next one starts, so that the second window
    // has to parse the file from disk as a new run would.
    IniFile::DropCache();
    w.Start();
    EXPECT_EQ(w.Records(), both);
    w.ClickRecord(QStringLiteral("Ann"));
    EXPECT_EQ(w.Edit("Name")->text(), QStringLiteral("Ann Lee"));
    // An empty number here shows that Bob's PN was not taken into Ann's section.
    EXPECT_EQ(w.Edit("PN")->text(), QString());
    w.ClickRecord(QStringLiteral("Bob"));
    EXPECT_EQ(w.Edit("PN")->text(), QStringLiteral("555 0101"));
}

TEST_F(Records, ChangePhotoWithNoRecordChosenSaysWhatToDoFirst)
{
    StartWith(Crlf("[Ann]\nName=Ann\n"));
    w.M().RN()->setText(QStringLiteral("Bob")); // typed, not saved
    const QStringList tree = w.dir.Tree();
    // The photo belongs to the selected record, not to the typed name, so with nothing selected
    // the page explains itself instead of opening the picker.
    w.Click("CPhoto");
    ASSERT_EQ(w.fake.dialogs.Kinds(), QStringList(QStringLiteral("message")));
    EXPECT_TRUE(w.fake.dialogs.shown[0].text.startsWith(QStringLiteral("Choose a record")));
    EXPECT_EQ(w.dir.Tree(), tree) << "no picker, no photo, no folder";
}

namespace
{

// Delete in the record list removes the record (and says so, with the Undo hint); Ctrl+N begins
// a new record; Ctrl+S saves it.
TEST(RecordKeys, DeleteRemovesCtrlNBeginsAndCtrlSSaves)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf("[A]\nName=A\n[B]\nName=B\n"));
    w.Start();
    w.frm->show();
    w.frm->activateWindow();
    // Key presses and shortcuts depend on the window being active and on its focus, so the test
    // stops here if it does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.frm.get()));
    QSignalSpy said(&w.M(), &IdManagerPage::done);
    w.ClickRecord(QStringLiteral("A"));
    // Delete removes the record only as a key of the list. In a text input the same key deletes a
    // character.
    w.M().IDList()->setFocus();
    QTest::keyClick(w.M().IDList(), Qt::Key_Delete);
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("B")});
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0][0].toString(), QStringLiteral("Removed A (Ctrl+Z undoes it)"));

    w.ClickRecord(QStringLiteral("B"));
    w.Edit("Name")->setFocus();
    // Sent while a text input has the focus, since that is where a user's hands are when beginning
    // the next record.
    QTest::keyClick(w.Edit("Name"), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty());
    EXPECT_TRUE(w.M().RN()->text().isEmpty());
    w.Edit("Name")->setText(QStringLiteral("Cy"));
    w.M().RN()->setText(QStringLiteral("Cy"));
    QTest::keyClick(w.Edit("Name"), Qt::Key_S, Qt::ControlModifier);
    // B is still listed beside Cy, so Ctrl+N had let go of the loaded record and Ctrl+S saved a
    // new one.
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("B"), QStringLiteral("Cy")}));
}

} // namespace
