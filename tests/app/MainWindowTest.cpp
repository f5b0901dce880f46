/*
 * Starts the main window in a throwaway folder with a fake registry, shell and message dialogs,
 * and checks what the user would see. Each test builds a WindowFixture, puts files or registry
 * values in place, and only then calls Start, because loading, moving old data and the donation
 * prompt happen in that call. The first tests cover start-up and navigation, the later ones
 * layout, contrast, captions, accessible names and tab order. Those later ones collect offenders
 * into a QStringList and compare it with an empty list, so a failure names the controls at fault.
 */
#include "support/Captions.h"
#include "support/Window.h"

#include "dialogs/AddToGroups.h"
#include "dialogs/BirthdayExport.h"
#include "dialogs/CsvExport.h"
#include "supportpages/AboutDialog.h"
#include "supportpages/DonatePrompt.h"
#include "update/UpdateChecker.h"
#include "viewer/ViewerPage.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

// With no files and no registry values, a start must leave the folder untouched, write exactly two
// registry values and show the editor blank.
TEST(MainWindow, FirstStartInAnEmptyFolder)
{
    WindowFixture w;
    // The permission and the answer must both be in place before Start, since the prompt opens
    // during the start and its handler reads the box before closing the dialog.
    w.AllowDonationPrompt();
    bool ticked = false;
    ModalAnswer<TfrmDonate> prompt([&](TfrmDonate& d) {
        ticked = d.ChkShow()->isChecked();
        d.close();
    });
    TRolvikFrm& frm = w.Start();
    EXPECT_TRUE(w.dir.Tree().isEmpty())
        << "no folders are made: " << w.dir.Tree().join(QLatin1Char(' ')).toStdString();
    // The value holds a path inside the fixture's own folder, so the expected text is built from
    // dir and not written out.
    EXPECT_EQ(w.fake.registry.ReadString(QStringLiteral("Software\\Tandrel"), QStringLiteral("11")),
              w.dir.Path(QStringLiteral("rolvik")));
    EXPECT_EQ(prompt.Answered(), 1) << "the donation prompt shows on the first start";
    EXPECT_TRUE(ticked);
    EXPECT_EQ(w.fake.registry.ReadString(QStringLiteral("Software\\Tandrel\\Support"),
                                         QStringLiteral("11")),
              QStringLiteral("1"))
        << "closing the prompt stores its box";
    // The two are the path and the support value checked above; a third would mean that the start
    // stores something new.
    EXPECT_EQ(w.fake.registry.values.size(), 2);
    EXPECT_TRUE(w.Groups().isEmpty());
    // An index of -1 is Qt's way of saying that nothing is selected, which is the expected state
    // of a combo box without groups.
    EXPECT_EQ(w.M().GroupList()->currentIndex(), -1);
    EXPECT_TRUE(w.Records().isEmpty());
    EXPECT_EQ(frm.size(), QSize(943, 624));
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Rolvik"));
    EXPECT_EQ(w.Find<QLabel>("Label20")->text(), QStringLiteral("Rolvik"));
    EXPECT_EQ(w.Find<QLabel>("Label21")->text(), QStringLiteral("2016.6"));
    EXPECT_EQ(w.Find<QLabel>("SBPanel0")->text(), QStringLiteral("Memory Usage : 100%"));
    EXPECT_EQ(w.Find<QLabel>("SBPanel1")->text(), QStringLiteral("Power : 100%"));
    EXPECT_EQ(w.Find<QLabel>("SBPanel2")->text(), QStringLiteral("System Uptime : -"));
    EXPECT_TRUE(w.fake.dialogs.shown.empty());
    // The editor's blank state.
    EXPECT_EQ(w.Combo("Gen")->currentText(), QStringLiteral("[Unknown]"));
    EXPECT_EQ(w.Combo("Month")->currentText(), QStringLiteral("[Unknown]"));
    EXPECT_EQ(w.Combo("Date")->currentText(), QStringLiteral("0"));
    EXPECT_EQ(w.Combo("BG")->currentText(), QStringLiteral("[Unknown]"));
}

// The prompt is expected when the stored value is missing, empty or exactly "1". Other text keeps
// it away, and it isn't trimmed first: " 1" with its leading blank counts as a different value
// from "1".
TEST(MainWindow, DonationPromptByTheStoredSupportValue)
{
    // A missing value and an empty one are separate rows because the first inserts nothing into
    // the registry, while the second inserts an empty string.
    const struct {
        const char* stored; // nullptr: no value
        int shown;
    } cases[] = {{nullptr, 1}, {"", 1}, {"1", 1}, {"0", 0}, {"yes", 0}, {" 1", 0}};
    for (const auto& c : cases) {
        // A new fixture for each row keeps the value that one start stores from deciding the next
        // row.
        WindowFixture w;
        w.AllowDonationPrompt();
        if (c.stored)
            w.fake.registry.values.insert(
                FakeRegistry::Id(QStringLiteral("Software\\Tandrel\\Support"),
                                 QStringLiteral("11")),
                QLatin1String(c.stored));
        ModalAnswer<TfrmDonate> prompt([](TfrmDonate& d) { d.close(); });
        w.Start();
        QTest::qWait(30); // a prompt that was not shown at start must not come later either
        EXPECT_EQ(prompt.Answered(), c.shown) << (c.stored ? c.stored : "(missing)");
    }
}

// A failed registry write must cost the user one error message and nothing more: the group and its
// record still load.
TEST(MainWindow, RegistryWriteFailureIsShownAndTheWindowOpensAllTheSame)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    // Set before Start, since the write that has to fail is made during the start.
    w.fake.registry.failWrites = true;
    w.Start();
    // ASSERT stops the test here when there is no error, as the next line reads element 0.
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QStringLiteral("11")));
    EXPECT_EQ(w.Group(), QStringLiteral("Friends"));
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("Ann")});
}

// Data from the old layout, one Rolvik.dat with loose photos beside it, ends up as the group
// "Rolvik" with a photo folder of the same name.
TEST(MainWindow, LegacyDataMovesIntoTheDefaultGroup)
{
    WindowFixture w;
    const QByteArray data = Crlf("[Zed]\nName=Zed\n[amy]\nName=Amy\n");
    w.dir.Write(QStringLiteral("Rolvik.dat"), data);
    w.dir.Write(QStringLiteral("Photos/a.jpg"), "photo-a");
    w.dir.Write(QStringLiteral("Photos/.hidden.jpg"), "photo-h");
    w.dir.Write(QStringLiteral("Photos/keep.png"), "png");
    w.Start();
    // The whole tree is compared, so a leftover original would show up as well as a missing copy.
    // Both .jpg files move, the hidden one included, while keep.png stays where it was.
    EXPECT_EQ(
        w.dir.Tree(),
        QStringList({QStringLiteral("MyID/"), QStringLiteral("MyID/Rolvik.dat"),
                     QStringLiteral("Photos/"), QStringLiteral("Photos/Rolvik/"),
                     QStringLiteral("Photos/Rolvik/.hidden.jpg"),
                     QStringLiteral("Photos/Rolvik/a.jpg"), QStringLiteral("Photos/keep.png")}));
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Rolvik.dat")), data);
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Rolvik/a.jpg")), QByteArray("photo-a"));
    EXPECT_EQ(w.Group(), QStringLiteral("Rolvik"));
    // The file has Zed first, and a plain character sort would also put "Z" before "a"; the
    // expected order shows that the list sorts without regard to case.
    EXPECT_EQ(w.Records(), QStringList({QStringLiteral("amy"), QStringLiteral("Zed")}));
    EXPECT_FALSE(w.M().IDList()->HasSelection());
    EXPECT_TRUE(w.Edit("Name")->text().isEmpty()) << "no record is loaded at start";
}

// The data file and the photos are handled separately: an existing group file blocks the move of
// Rolvik.dat, yet a.jpg still goes to the group's folder. Neither data file may be overwritten or
// merged.
TEST(MainWindow, LegacyFileStaysWhenTheGroupFileExistsButPhotosStillMove)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("Rolvik.dat"), "[Old]\r\nName=Old\r\n");
    w.dir.Write(QStringLiteral("MyID/Rolvik.dat"), "[New]\r\nName=New\r\n");
    w.dir.Write(QStringLiteral("Photos/a.jpg"), "photo-a");
    w.dir.Write(QStringLiteral("Photos/Rolvik/b.jpg"), "photo-b");
    // Clashes with Photos/Rolvik/b.jpg by case alone. The move must be skipped even on a file
    // system that would accept both names side by side.
    w.dir.Write(QStringLiteral("Photos/B.jpg"), "clash");
    w.Start();
    EXPECT_EQ(w.dir.Read(QStringLiteral("Rolvik.dat")), QByteArray("[Old]\r\nName=Old\r\n"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Rolvik.dat")), QByteArray("[New]\r\nName=New\r\n"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Rolvik/a.jpg")), QByteArray("photo-a"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Rolvik/b.jpg")), QByteArray("photo-b"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/B.jpg")), QByteArray("clash"))
        << "a move onto an existing photo is skipped";
    EXPECT_EQ(w.Records(), QStringList{QStringLiteral("New")});
}

// The files are empty, so a group exists by its file alone, without records. The manager selects
// the first group in caseless order, Family, while the viewer's combo box gets the three names but
// no selection.
TEST(MainWindow, FirstGroupIsSelectedAndViewerGetsACopyOfTheGroupList)
{
    WindowFixture w;
    for (const char* g : {"work", "Family", "zoo"})
        w.dir.Write(QStringLiteral("MyID/%1.dat").arg(QLatin1String(g)), "");
    w.Start();
    EXPECT_EQ(w.Groups(), QStringList({QStringLiteral("Family"), QStringLiteral("work"),
                                       QStringLiteral("zoo")}));
    EXPECT_EQ(w.Group(), QStringLiteral("Family"));
    QComboBox* idv = w.Combo("IDVGroup");
    EXPECT_EQ(idv->count(), 3);
    EXPECT_EQ(idv->currentIndex(), -1);
}

// Each button carries a Tag that picks the page, and the tab bar stays hidden, so these buttons
// are the visible way from page to page.
TEST(MainWindow, NavigationByTagWithoutAnyTabStrip)
{
    WindowFixture w;
    TRolvikFrm& frm = w.Start();
    frm.show();
    QTabWidget* pages = frm.Pages();
    EXPECT_EQ(pages->count(), 6);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    // spd1 comes last on purpose: its page is the one shown at the start, so a click on it proves
    // something only after another page has been opened.
    const struct {
        const char* button;
        const char* page;
    } cases[] = {{"spd2", "TabSheet2"},
                 {"spdSupport", "SupportSht"},
                 {"sbMore", "shtMore"},
                 {"spd1", "TabSheet1"}};
    for (const auto& c : cases) {
        w.Click(c.button);
        EXPECT_EQ(pages->currentWidget()->objectName(), QLatin1String(c.page)) << c.button;
        EXPECT_TRUE(w.Find<QToolButton>(c.button)->isChecked());
        EXPECT_FALSE(pages->tabBar()->isVisible());
    }
    auto* icc = w.Find<QToolButton>("spdICC");
    EXPECT_FALSE(icc->isEnabled());
    EXPECT_EQ(icc->toolTip(), QStringLiteral("COMING SOON"));
    // A button whose Tag names no page leaves the page as it is.
    w.Click("spd2");
    // The button is disabled and a click would not reach it, so MenuSelect is called directly.
    // Starting from TabSheet2 shows that an unknown Tag neither changes the page nor falls back to
    // the first one.
    icc->setProperty("Tag", 42);
    frm.MenuSelect(icc);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
}

// A double click on the version label opens the program's folder, and one on the icon opens a
// second main window on the same folder.
TEST(MainWindow, HeaderDoubleClicks)
{
    WindowFixture w;
    TRolvikFrm& frm = w.Start();
    QTest::mouseDClick(w.Find<QLabel>("Label21"), Qt::LeftButton);
    EXPECT_EQ(w.fake.shell.opened, QStringList{QStringLiteral("folder:") + w.dir.AppDir()});
    QTest::mouseDClick(w.Find<QLabel>("Icon"), Qt::LeftButton);
    // findChildren finds the second window only because it is a child of the first, which
    // therefore also owns and deletes it. isWindow then confirms that it is a top-level window and
    // not embedded in its parent.
    const auto windows = frm.findChildren<TRolvikFrm*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isWindow());
    EXPECT_EQ(windows[0]->AppDir(), frm.AppDir());
    EXPECT_EQ(windows[0]->Pages()->count(), frm.Pages()->count());
}

} // namespace

// Extra space has to go to the grid, the record list and the inputs, and shrinking back must
// restore the first measurements. At 1300 by 800 there are 357 more pixels across and 176 more
// down.
TEST(MainWindow, OpensAtItsDesignedSizeAndLargerWindowsGiveTheGridListAndInputsTheRoom)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    TRolvikFrm& frm = w.Start();
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    EXPECT_EQ(frm.size(), QSize(943, 624));
    EXPECT_EQ(frm.minimumSize(), QSize(943, 624));
    struct Measure {
        int grid, listHeight, nameWidth, statusBottom, aboutRight, exportBottom;
    };
    // Sizes are read only while their page is the current one, since a page in the background need
    // not have been laid out for the new size. The manager's two values are therefore kept in
    // locals before the viewer is shown.
    const auto measure = [&] {
        // Each page as the user sees it, chosen after the window changed size.
        frm.Pages()->setCurrentWidget(frm.Manager());
        // Delivers the pending resize and layout events; without it the old geometry could be
        // read.
        QApplication::processEvents();
        const int listHeight = w.M().IDList()->height(), nameWidth = w.Edit("Name")->width();
        frm.Pages()->setCurrentWidget(frm.Viewer());
        QApplication::processEvents();
        // Maps a control to window coordinates, so that controls with different parents can be
        // compared against the same edges.
        const auto inWindow = [&](QWidget* c) {
            return QRect(c->mapTo(&frm, QPoint(0, 0)), c->size());
        };
        return Measure{w.Find("NxID")->width(),
                       listHeight,
                       nameWidth,
                       inWindow(w.Find("SB")).bottom(),
                       inWindow(w.Find("btnAbout")).right(),
                       inWindow(w.Find("Button3")).bottom()};
    };
    const Measure designed = measure();
    frm.resize(1300, 800);
    const Measure large = measure();
    EXPECT_EQ(large.grid - designed.grid, 1300 - 943);
    EXPECT_EQ(large.listHeight - designed.listHeight, 800 - 624);
    // The name box must take more than 300 of the 357 extra pixels; an exact figure would tie the
    // test to the margins and to neighbouring controls.
    EXPECT_GT(large.nameWidth, designed.nameWidth + 300);
    // QRect::bottom is top + height - 1, so a status bar touching the lower edge of an 800 pixel
    // high window ends at 799.
    EXPECT_EQ(large.statusBottom, 799);
    EXPECT_EQ(large.aboutRight - designed.aboutRight, 1300 - 943);
    EXPECT_EQ(large.exportBottom - designed.exportBottom, 800 - 624);
    // Back at the designed size every control is where it was drawn.
    frm.resize(943, 624);
    const Measure again = measure();
    EXPECT_EQ(again.grid, designed.grid);
    EXPECT_EQ(again.listHeight, designed.listHeight);
    EXPECT_EQ(again.aboutRight, designed.aboutRight);
}

namespace
{

// Relative luminance from 0 (black) to 1 (white). Each channel is first turned from its sRGB value
// into linear light, then weighted, green most and blue least. The weights add up to 1.
double Luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of the Web's accessibility guidelines: 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    // The lighter colour goes on top, so the order of the arguments doesn't matter. Black on white
    // gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every label with text, whose colour is too close to the surface it is drawn on.
QStringList UnreadableLabels(QWidget& top)
{
    QStringList out;
    for (QLabel* label : top.findChildren<QLabel*>()) {
        // Labels without text have nothing to read, and one with its own style sheet may take its
        // colours from there, so its palette would say nothing reliable.
        if (label->text().isEmpty() || !label->styleSheet().isEmpty())
            continue;
        QWidget* surface = label;
        // A label usually paints no background itself, so the climb goes on to the nearest
        // ancestor that fills its own. It ends at top at the latest, which keeps parentWidget from
        // returning null.
        while (surface != &top && !surface->autoFillBackground())
            surface = surface->parentWidget();
        const QColor text = label->palette().color(QPalette::WindowText);
        const QColor ground = surface->palette().color(QPalette::Window);
        // 3.0 is the lowest ratio accepted. The dark scheme's own text, e8e8e8 on 2b2b2b, reaches
        // about 11.6, so a label fails when it sets a colour that doesn't go with the scheme.
        if (Contrast(text, ground) < 3.0)
            out << QStringLiteral("%1 \"%2\" (%3 on %4)")
                       .arg(label->objectName(), label->text().left(20), text.name(),
                            ground.name());
    }
    return out;
}

} // namespace

TEST(MainWindow, EveryLabelIsReadableInALightAndADarkScheme)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // The first entry spells out std::pair so that the element type of the list can be deduced;
    // the bare braces after it are converted to that type.
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(0x2b, 0x2b, 0x2b)},
                                       {QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8)},
                                       {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
                                       {QPalette::Text, QColor(0xe8, 0xe8, 0xe8)},
                                       {QPalette::Button, QColor(0x3a, 0x3a, 0x3a)},
                                       {QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8)},
                                       {QPalette::Link, QColor(0x1d, 0x99, 0xf3)}})
        dark.setColor(role, colour);
    for (const QPalette& scheme : {light, dark}) {
        // The palette is set before the fixture exists, so the windows are built under the scheme
        // and any colour they work out at construction is checked too.
        QApplication::setPalette(scheme);
        WindowFixture w;
        TRolvikFrm& frm = w.Start();
        TfrmAbout about(w.fake.Get(), frm.Addresses());
        TfrmDonate prompt(w.fake.Get(), frm.Addresses());
        TfrmUCheck update(w.fake.Get(), {QStringLiteral("a"), QStringLiteral("b")});
        update.SetHeaderColour(QColor(140, 167, 205));
        for (QWidget* top : std::initializer_list<QWidget*>{&frm, &about, &prompt, &update})
            EXPECT_EQ(UnreadableLabels(*top), QStringList())
                << top->metaObject()->className() << " in the "
                << (&scheme == &light ? "light" : "dark") << " scheme";
    }
    // The palette belongs to the application, not to the fixture, so the tests that follow would
    // inherit the dark one.
    QApplication::setPalette(light);
}

// Runs the window and its dialogs at four font sizes and expects no cut caption in any of them.
TEST(MainWindow, CaptionsFitWithTheDesktopsFontFrom8To11Points)
{
    const QFont design = QApplication::font();
    for (const int points : {8, 9, 10, 11}) {
        QFont font = design;
        font.setPointSize(points);
        // Set before the fixture is built, so that a window which derives its size from the font
        // at construction sees the new one.
        QApplication::setFont(font);
        WindowFixture w;
        TRolvikFrm& frm = w.Start();
        frm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
        // Above 8 points the window must open wider than its designed 943 pixels, which shows that
        // it grows with the font.
        if (points > 8) {
            EXPECT_GT(frm.width(), 943) << points << " pt";
        }
        for (int page = 0; page < frm.Pages()->count(); ++page) {
            frm.Pages()->setCurrentIndex(page);
            QApplication::processEvents();
            EXPECT_EQ(CutCaptions(*frm.Pages()->currentWidget()), QStringList())
                << points << " pt, page " << frm.Pages()->tabText(page).toStdString();
        }
        // The header and the navigation column lie outside the pages, so the loop above doesn't
        // reach them.
        EXPECT_EQ(CutCaptions(*w.Find("Header")), QStringList()) << points << " pt";
        EXPECT_EQ(CutCaptions(*w.Find("Navigation")), QStringList()) << points << " pt";
        ForEveryDialog(w, [points](QDialog& d) {
            EXPECT_EQ(CutCaptions(d), QStringList())
                << points << " pt, " << d.metaObject()->className();
        });
    }
    QApplication::setFont(design);
}

namespace
{

// The controls a user works with, whose name a screen reader must be able to say.
bool IsControl(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QPlainTextEdit*>(w) ||
           (qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w));
}

// Returns the controls under top, as "name (class)", for which Qt's accessibility layer has no
// interface or only a blank name.
QStringList Nameless(QWidget& top)
{
    QStringList out;
    for (QWidget* w : top.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if top did, so this also works for a
        // dialog that isn't on screen. Names starting with "qt_" are those Qt gives to its own
        // inner widgets.
        if (!IsControl(w) || !w->isVisibleTo(&top) ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                 QString::fromLatin1(w->metaObject()->className()));
    }
    return out;
}

// The controls Tab visits from the first one of the page, in order, until it comes back.
QStringList TabChain(QWidget& page)
{
    QStringList out;
    QWidget* first = nullptr;
    // The focus chain is a ring through the whole window, so the search ends when it is back at
    // the page. A page with nothing to focus gives an empty list.
    for (QWidget* w = page.nextInFocusChain(); w != &page; w = w->nextInFocusChain())
        if (page.isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            first = w;
            break;
        }
    if (!first)
        return out;
    first->setFocus(Qt::TabFocusReason);
    QWidget* at = QApplication::focusWidget();
    // The limit of 200 ends the walk when focus gets stuck or circles without passing the first
    // control again. The name is noted before Tab is pressed, so the first control is listed once.
    for (int i = 0; i < 200 && at; ++i) {
        out << at->objectName();
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == first)
            break;
    }
    return out;
}

} // namespace

// Checks the pages one at a time, then the header and navigation column outside them, then the
// dialogs.
TEST(MainWindow, EveryControlHasANameAScreenReaderCanSay)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    TRolvikFrm& frm = w.Start();
    frm.show();
    for (int page = 0; page < frm.Pages()->count(); ++page) {
        frm.Pages()->setCurrentIndex(page);
        EXPECT_EQ(Nameless(*frm.Pages()->currentWidget()), QStringList())
            << frm.Pages()->tabText(page).toStdString();
    }
    EXPECT_EQ(Nameless(*w.Find("Header")), QStringList());
    EXPECT_EQ(Nameless(*w.Find("Navigation")), QStringList());
    ForEveryDialog(w, [](QDialog& d) {
        EXPECT_EQ(Nameless(d), QStringList()) << d.metaObject()->className();
    });
}

// Compares the real tab order with a fixed list of object names. Adding, renaming or moving a
// control on one of these pages means updating its list here.
TEST(MainWindow, TabVisitsEveryControlOfEachPageInReadingOrder)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    TRolvikFrm& frm = w.Start();
    frm.show();
    frm.activateWindow();
    // Without an active window QApplication::focusWidget returns null and TabChain would come back
    // empty.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    // After the page's own controls, Tab goes through the header's search box and buttons to the
    // navigation column, one stop whose buttons the arrow keys go through, and back to the page.
    const QStringList around = {"txtSearch", "btnHome",   "btnUpdate",
                                "btnAbout",  "btnDonate", "spd1"};
    // Pages are found by their tab text. The entry "qt_tabwidget_tabbar" is the name Qt gives to
    // the tab bar inside a QTabWidget, which is a single stop in the chain.
    const struct {
        const char* page;
        QStringList chain;
    } pages[] = {
        {"ID Manager",
         {"cmbCategory",
          "ctAdd",
          "ctRemove",
          "ctRename",
          "RN",
          "Add",
          "Button4",
          "Remove",
          "Replace",
          "IDList",
          "btnExport",
          "Cat",
          "SubCat",
          "SF",
          "chkAF",
          "Gen",
          "Name",
          "NName",
          "BP",
          "Year",
          "Month",
          "Date",
          "Zod",
          "spnHeight",
          "spnWeight",
          "BG",
          "Address",
          "txtCompany",
          "txtOccupation",
          "PN",
          "HPN",
          "Fax",
          "BBPin",
          "Mail",
          "btnSendMsg",
          "Web",
          "Button5",
          "FB",
          "Button6",
          "TWT",
          "Button7",
          "Insta",
          "Button9",
          "Hobby",
          "Ambition",
          "FFood",
          "FDrink",
          "txtTag",
          "txtNote",
          "lstMore",
          "btnAddMore",
          "btnRemoveMore",
          "CPhoto",
          "RPhoto",
          "Clear",
          "Preview",
          "btnUndo",
          "Button2",
          "cmbON",
          "cmbBy",
          "btnExchange"}},
        {"ID Viewer",
         {"rGroup", "IDVGroup", "btnScan", "btnRefresh", "NxID", "btnSLA", "btnVCard", "Button3"}},
        {"Support Us!",
         {"Image24", "Image27", "Image25", "Image26", "btnDInfo", "qt_tabwidget_tabbar",
          "btnPayeer1", "btnPayeer5", "btnPayeer10", "btnPayeer20", "btnPayeer30", "btnPayeer50",
          "btnPayeer100", "sBitBtn6"}},
        {"More Software", {"nxMore"}},
        {"Contributor", {"mContribution", "nxContributor", "btnHTSU"}},
    };
    for (const auto& p : pages) {
        for (int i = 0; i < frm.Pages()->count(); ++i)
            if (frm.Pages()->tabText(i) == QLatin1String(p.page))
                frm.Pages()->setCurrentIndex(i);
        // The loop changes nothing when no tab has the wanted text, so this stops the test before
        // the previous page is compared with the wrong list.
        ASSERT_EQ(frm.Pages()->tabText(frm.Pages()->currentIndex()), QLatin1String(p.page));
        QApplication::processEvents();
        EXPECT_EQ(TabChain(*frm.Pages()->currentWidget()), p.chain + around) << p.page;
    }

    // In the navigation column Down goes to the next page's button, and Space opens it.
    QWidget* manager = w.Find("spd1");
    manager->setFocus(Qt::TabFocusReason);
    QTest::keyClick(manager, Qt::Key_Down);
    // ASSERT, because the next key goes to whatever holds the focus and would mean nothing on
    // another button.
    ASSERT_EQ(QApplication::focusWidget(), w.Find("spd2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The loop above ended on the Contributor page, so finding the viewer here proves that the
    // keyboard switched the page.
    EXPECT_EQ(frm.Pages()->currentWidget(), frm.Viewer());
}
