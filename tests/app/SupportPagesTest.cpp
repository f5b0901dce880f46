/*
 * Drives the support pages, the donation prompt and the About box in a window that runs on a fake
 * platform, and reads the outcome from the widgets or from what the fake recorded: registry
 * values, opened addresses, clipboard text, beeps and dialogs. A modal dialog is answered by a
 * ModalAnswer, which has to exist before the call that opens the dialog, because that call returns
 * only once the dialog is closed. The functions that build addresses and read or sort the grid
 * text are also tested directly, without a window.
 */
#include "support/Window.h"

#include "supportpages/AboutDialog.h"
#include "supportpages/DonatePrompt.h"
#include "supportpages/IntEdit.h"
#include "supportpages/MorePages.h"
#include "supportpages/SupportPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrlQuery>

namespace
{

// The registry key that holds the prompt's answer; the value name below it is the product number
// in two digits.
const QString kSupport = QStringLiteral("Software\\Tandrel\\Support");

// The default name "11" is the one the main window's prompt writes. The value is "1" when the
// prompt should show at start-up and "0" when it should not.
QString Stored(const WindowFixture& w, const char* key = "11")
{
    return w.fake.registry.ReadString(kSupport, QLatin1String(key));
}

// The empty case is handled apart because last() must not be called on an empty list.
QString LastOpened(const WindowFixture& w)
{
    return w.fake.shell.opened.isEmpty() ? QString() : w.fake.shell.opened.last();
}

// ---- Donation prompt

TEST(DonationPrompt, UntickedAtCloseKeepsItAwayAndTheDonateButtonBringsItBack)
{
    WindowFixture w;
    w.AllowDonationPrompt();
    {
        // Made before Start(), which raises the prompt itself. The block ends this answerer's life
        // before the next one is made, so only one is waiting for a TfrmDonate at a time.
        ModalAnswer<TfrmDonate> prompt([](TfrmDonate& d) {
            d.ChkShow()->setChecked(false);
            QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Button1")),
                              Qt::LeftButton);
        });
        w.Start();
        ASSERT_EQ(prompt.Answered(), 1);
    }
    EXPECT_EQ(Stored(w), QStringLiteral("0"));

    // The Donate button shows it unticked; ticking and closing with the close box switches
    // the start-up prompt back on.
    bool tickedWhenShown = true;
    // tickedWhenShown starts as true and the dialog is expected to show false, so the later check
    // can't pass unless the callback really ran.
    ModalAnswer<TfrmDonate> again([&](TfrmDonate& d) {
        tickedWhenShown = d.ChkShow()->isChecked();
        d.ChkShow()->setChecked(true);
        d.close();
    });
    // The stored "0" stops only the prompt at start-up; the button opens the dialog whatever is
    // stored.
    w.Click("btnDonate");
    EXPECT_EQ(again.Answered(), 1);
    EXPECT_FALSE(tickedWhenShown);
    EXPECT_EQ(Stored(w), QStringLiteral("1"));

    WindowFixture next;
    // Copying the whole registry into a second window stands for the next start of the program.
    // With "1" stored the prompt comes up again, and leaving it by Escape with the box still
    // ticked keeps the "1".
    next.fake.registry.values = w.fake.registry.values;
    ModalAnswer<TfrmDonate> third([](TfrmDonate& d) { d.reject(); }); // Escape
    next.Start();
    EXPECT_EQ(third.Answered(), 1);
    EXPECT_EQ(Stored(next), QStringLiteral("1"));
}

TEST(DonationPrompt, DisplayNameWithAmpersandAndProductNumber)
{
    FakePlatform fake;
    SupportAddresses addresses;
    addresses.bitcoin = QStringLiteral("1BitcoinAddr");
    TfrmDonate d(fake.Get(), addresses);
    // The name and the product number reach the dialog as properties, after its constructor has
    // run. They have to be set before show(), since the texts checked below are read straight
    // after it.
    d.setProperty("HelpKeyword", QStringLiteral("Tom & Jerry"));
    d.setProperty("Tag", 5);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Support \"Tom & Jerry\""));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label11"))->text(),
              QStringLiteral("\"Tom & Jerry\" is FREE for Personal and Non-Commercial use."));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label4"))->text(),
              QStringLiteral("Your support & contributions are greatly appreciated!"));
    // A check box shows "&&" as one ampersand.
    EXPECT_EQ(d.ChkShow()->text(), QStringLiteral("Show this dialog when \"Tom && Jerry\" starts"));
    EXPECT_TRUE(d.ChkShow()->isChecked());

    // The reply is queued before the click because the fake input box takes it from this list.
    // What matters here is the proposed text, which must be the Bitcoin address from the dialog's
    // own SupportAddresses.
    fake.dialogs.inputs.push_back(QStringLiteral("whatever the user typed"));
    QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Image4")), Qt::LeftButton);
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].caption, QStringLiteral("Support Us"));
    EXPECT_EQ(fake.dialogs.shown[0].proposed, QStringLiteral("1BitcoinAddr"));
    EXPECT_TRUE(fake.dialogs.shown[0].text.endsWith(QStringLiteral("Address\r\rThanks!")));

    d.ChkShow()->setChecked(false);
    d.close();
    // Tag 5 is stored under "05", with the leading zero. The count below shows that closing the
    // dialog wrote this one value and nothing else.
    EXPECT_EQ(fake.registry.ReadString(kSupport, QStringLiteral("05")), QStringLiteral("0"));
    EXPECT_EQ(fake.registry.values.size(), 1);

    // With no Tag set the product number is 0. Closing must not create a value named "00", so the
    // registry keeps the single value written above.
    TfrmDonate untagged(fake.Get(), addresses);
    untagged.show();
    untagged.close();
    EXPECT_EQ(fake.registry.values.size(), 1) << "product number 0 stores nothing";
}

TEST(DonationPrompt, RegistryFailureOnCloseIsShown)
{
    WindowFixture w;
    w.Start();
    // Switched on after Start(), so that the write made when the dialog closes is the one that
    // fails.
    w.fake.registry.failWrites = true;
    ModalAnswer<TfrmDonate> prompt([](TfrmDonate& d) { d.close(); });
    w.Click("btnDonate");
    EXPECT_EQ(prompt.Answered(), 1);
    // The failed write gives one error box and does not keep the dialog open: the click returned
    // and the prompt was answered once.
    EXPECT_EQ(w.fake.dialogs.Errors().size(), 1);
}

// ---- Support page

struct SupportFixture : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so opened addresses and recorded
    // dialogs don't carry over. The exact counts in the tests below rely on that.
    WindowFixture w;
    void SetUp() override { w.Start(); }
    SupportPage& Page() const { return *w.frm->Support(); }
};

TEST_F(SupportFixture, LinksOpenTheirAddresses)
{
    const SupportAddresses& a = w.frm->Addresses();
    w.Click("spdSupport");
    EXPECT_EQ(w.frm->Pages()->currentWidget(), &Page());

    const QString share = ShareAddress(a);
    const QUrlQuery shareQuery(QUrl(share).query());
    EXPECT_TRUE(share.startsWith(a.shareBase + QLatin1Char('?')));
    // By default queryItemValue() may leave some percent escapes in place, so the value is decoded
    // once more before it is compared with the plain link.
    EXPECT_EQ(QUrl::fromPercentEncoding(shareQuery.queryItemValue(QStringLiteral("u")).toUtf8()),
              a.shortLink);
    EXPECT_TRUE(share.endsWith(QStringLiteral("&t=Download%20FREE%20Software")));
    EXPECT_EQ(StatusAddress(a), a.statusBase +
                                    QStringLiteral("?status=Download%20FREE%20Software%20at%20") +
                                    QString::fromLatin1(QUrl::toPercentEncoding(a.shortLink)));

    const struct {
        const char* control;
        QString address;
    } cases[] = {{"btnHome", a.home},
                 {"Image24", share},
                 {"Image27", StatusAddress(a)},
                 {"Image26", a.directoryBase + QStringLiteral("/browse/search/?p=1&q=Tandrel")},
                 {"Image25", a.socialPage},
                 {"Label39", a.support},
                 {"Label40", a.walletSignUp},
                 {"Label41", a.coinPaymentsSignUp},
                 {"Label42", a.payeerSignUp},
                 {"Label43", a.skrillSignUp},
                 {"btnPayeer1", PayeerAddress(a, 1)},
                 {"btnPayeer100", PayeerAddress(a, 100)}};
    for (const auto& c : cases) {
        QWidget* control = w.Find(c.control);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        EXPECT_EQ(LastOpened(w), c.address) << c.control;
    }
    // LastOpened() sees only the newest address, so a click that opened two would go unnoticed in
    // the loop. The total shows that each of the 12 clicks opened exactly one and that switching
    // to the page opened none.
    EXPECT_EQ(w.fake.shell.opened.size(), std::size(cases));
    // If both amounts gave the same address, the two button cases above would pass even with the
    // buttons swapped.
    EXPECT_NE(PayeerAddress(a, 1), PayeerAddress(a, 100));
}

TEST_F(SupportFixture, DonationTabsStartOnPayeerAndCopyPutsTheAddressOnTheClipboard)
{
    QTabWidget* tabs = Page().DonationTabs();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Payeer"));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions, QStringList({QStringLiteral("Bitcoin, Litecoin, Dogecoin"),
                                     QStringLiteral("CoinPayments"), QStringLiteral("Payeer"),
                                     QStringLiteral("Skrill"), QStringLiteral("Other")}));
    const SupportAddresses& a = w.frm->Addresses();
    const struct {
        const char* button;
        QString address;
    } copies[] = {{"subLTC", a.litecoin}, {"subBTC", a.bitcoin}, {"subDOGE", a.dogecoin}};
    for (const auto& c : copies) {
        w.Click(c.button);
        EXPECT_EQ(w.fake.clipboard.text, c.address) << c.button;
    }
    // Guards the loop above: with equal addresses, a Litecoin button that copied the Bitcoin
    // address would still pass.
    EXPECT_NE(a.litecoin, a.bitcoin);
}

TEST_F(SupportFixture, IntEditLetsThroughDigitsSignsBackspaceAndEnterOnly)
{
    TIntEdit* edit = Page().AmountCP();
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_EQ(edit->toolTip(),
              QStringLiteral("You may change this Value into \"Larger\" or \"Smaller\" amount"));
    edit->clear();
    // The rows form one sequence, so their order matters: expected is the whole text of the field
    // after that key, built on what the earlier rows left. For example "1", a refused "a" and "2"
    // give "12". A refused key leaves the text alone and beeps once; a key without text, such as
    // Left, passes silently.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* expected;
        bool beep;
    } keys[] = {{Qt::Key_1, {}, "1", "1", false},
                {Qt::Key_A, {}, "a", "1", true},
                {Qt::Key_2, {}, "2", "12", false},
                {Qt::Key_Space, {}, " ", "12", true},
                {Qt::Key_Minus, {}, "-", "12-", false},
                {Qt::Key_Plus, {}, "+", "12-+", false},
                {Qt::Key_Period, {}, ".", "12-+", true},
                {Qt::Key_Backspace, {}, "\b", "12-", false},
                {Qt::Key_V, Qt::ControlModifier, "\x16", "12-", true},
                {Qt::Key_A, Qt::ControlModifier, "\x01", "12-", true},
                {Qt::Key_Return, {}, "\r", "12-", false},
                {Qt::Key_Left, {}, "", "12-", false},
                {Qt::Key_Escape, {}, "\x1b", "12-", true}};
    // Ctrl+V arrives as the control character 0x16, which the field refuses like a letter. Had the
    // shortcut pasted after all, this 999 would turn up in the text.
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));
    for (const auto& k : keys) {
        // The fake's beep count keeps growing over the whole test, so each key is judged by the
        // difference.
        const int before = w.fake.clipboard.beeps;
        // The event is built by hand so that the field gets exactly the text in the table, control
        // characters included. sendEvent() delivers it before returning, so the result can be
        // checked at once.
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, QLatin1String(k.text));
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text(), QLatin1String(k.expected)) << k.key;
        EXPECT_EQ(w.fake.clipboard.beeps - before, k.beep ? 1 : 0) << k.key;
    }
    // The context menu's paste is not filtered.
    edit->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("7 dollars"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("7 dollars"));
    // The whole text has to read as a number; a leading 7 is not enough, and anything unreadable
    // counts as 0.
    EXPECT_EQ(edit->Value(), 0);
    edit->SetValue(-42);
    EXPECT_EQ(edit->text(), QStringLiteral("-42"));
    EXPECT_EQ(edit->Value(), -42);
    // One more than the largest 32-bit int, 2147483647. It gives 0 like other unreadable text and
    // does not wrap round to a negative number.
    edit->setText(QStringLiteral("2147483648"));
    EXPECT_EQ(edit->Value(), 0) << "outside the 32-bit range";
}

TEST_F(SupportFixture, PaymentLinksCarryTheAmountAndFiveWhenThereIsNone)
{
    const SupportAddresses& a = w.frm->Addresses();
    // typed goes into the field, field is what it holds after the click, and amount is what the
    // link carries. Whatever has the value 0, which includes "", "abc" and "-0", is replaced by 5
    // in both places. Other numbers go out as typed: "007" is not shortened to 7, and "+7" keeps
    // its sign.
    const struct {
        const char* typed;
        const char* field;
        const char* amount;
    } cases[] = {{"", "5", "5"},     {"abc", "5", "5"},  {"0", "5", "5"},       {"12", "12", "12"},
                 {"+7", "+7", "+7"}, {"-3", "-3", "-3"}, {"007", "007", "007"}, {"-0", "5", "5"}};
    for (const auto& c : cases) {
        // Service 0 is CoinPayments and service 1 is Skrill. Each has its own amount field and
        // button, and both must follow the same rule.
        for (int service = 0; service < 2; ++service) {
            TIntEdit* edit = service == 0 ? Page().AmountCP() : Page().AmountSkrill();
            // Set anew for every case, because the click before it may have rewritten the field to
            // 5.
            edit->setText(QLatin1String(c.typed));
            w.Click(service == 0 ? "imgCP" : "btnSkrill");
            EXPECT_EQ(edit->text(), QLatin1String(c.field)) << c.typed;
            const QString expected = service == 0 ? CoinPaymentsAddress(a, QLatin1String(c.amount))
                                                  : SkrillAddress(a, QLatin1String(c.amount));
            EXPECT_EQ(LastOpened(w), expected) << c.typed;
        }
    }
    // Pasted text that still reads as a number keeps its other characters, percent-encoded.
    Page().AmountCP()->setText(QStringLiteral(" 8"));
    // The leading space doesn't stop the text from reading as 8, so the 5 is not put in. The link
    // takes the text and not the parsed value, which is why the space shows up as %20.
    w.Click("imgCP");
    EXPECT_EQ(Page().AmountCP()->Value(), 8);
    EXPECT_TRUE(LastOpened(w).contains(QStringLiteral("&amountf=%208&")))
        << LastOpened(w).toStdString();
}

TEST(SupportAddresses, PaymentAddressesInTheirFixedOrder)
{
    SupportAddresses a;
    a.coinPaymentsBase = QStringLiteral("https://cp.example.com");
    a.coinPaymentsMerchant = QStringLiteral("m1");
    a.skrillBase = QStringLiteral("https://sk.example.com");
    a.skrillAccount = QStringLiteral("me@example.com");
    // Written out in full because the payment link test compares the page with this same function
    // and so can't notice a change in the parameters or their order. The plus sign of the amount
    // stays as it is here.
    EXPECT_EQ(CoinPaymentsAddress(a, QStringLiteral("+7")),
              QStringLiteral("https://cp.example.com/index.php?cmd=_donate&reset=1&merchant=m1"
                             "&item_name=Donation%20for%20%22Tandrel%20Software%22%20Development"
                             "&currency=USD&amountf=+7&allow_amount=1&want_shipping=0"
                             "&allow_extra=1"));
    // The "&" and "=" in the amount must come out as %26 and %3D. Left as they are, they would end
    // the amount after 10 and add a parameter x to the address.
    const QString skrill = SkrillAddress(a, QStringLiteral("10&x=1"));
    EXPECT_TRUE(skrill.startsWith(QStringLiteral(
        "https://sk.example.com/app/payment.pl?pay_to_email=me%40example.com&status_url="
        "me%40example.com&language=EN&amount=10%26x%3D1&currency=USD&detail1_description="
        "Donation for Tandrel&detail1_text=Your%20donation%20are%20greatly")))
        << skrill.toStdString();
    // One-digit product numbers are padded to two digits, the form in which the donation prompt
    // names its registry value.
    EXPECT_EQ(ProductKey(11), QStringLiteral("11"));
    EXPECT_EQ(ProductKey(5), QStringLiteral("05"));
    EXPECT_EQ(ProductKey(0), QStringLiteral("00"));
}

TEST_F(SupportFixture, InfoBoxHoverTextAndMobileCredit)
{
    w.Click("btnDInfo");
    ASSERT_EQ(w.fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.fake.dialogs.shown[0].kind, QStringLiteral("information"));
    EXPECT_TRUE(w.fake.dialogs.shown[0].text.startsWith(
        QStringLiteral("Your Donation will be used to :\r\r1. Keep our Software")));
    EXPECT_TRUE(w.fake.dialogs.shown[0].text.contains(QStringLiteral("Domain && Web Hosting")));

    // The move and leave events are sent straight to the label, so the result doesn't depend on
    // where the real pointer is. The longer text lasts only while the pointer is over the label;
    // leaving brings the short one back.
    auto* item4 = w.Find<QLabel>("Label35");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), item4->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item4, &move);
    EXPECT_EQ(item4->text(), QStringLiteral("4. Make a Donation & Save us from Collapse"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(item4, &leave);
    EXPECT_EQ(item4->text(), QStringLiteral("4. Make a Donation"));

    // An empty reply stands for a cancelled input box. The box is recorded all the same, as the
    // second dialog after the information box above.
    w.fake.dialogs.inputs.push_back(std::nullopt);
    w.Click("Image29");
    ASSERT_EQ(w.fake.dialogs.shown.size(), 2u);
    EXPECT_EQ(w.fake.dialogs.shown[1].caption, QStringLiteral("Support Us"));
    EXPECT_EQ(w.fake.dialogs.shown[1].proposed, w.frm->Addresses().mobileCredit);
}

TEST_F(SupportFixture, AboutDialogHidesItsSecondTabAndItsLinksOpenTheirCaptions)
{
    // Filled in by the callback while the dialog is open and checked after the click has returned.
    // secondVisible starts as true, so the check for false fails if the callback never runs.
    int tabs = 0;
    bool secondVisible = true;
    QString caption;
    ModalAnswer<TfrmAbout> about([&](TfrmAbout& d) {
        tabs = d.Tabs()->count();
        secondVisible = d.Tabs()->isTabVisible(1);
        caption = d.windowTitle();
        // The links are clicked before Button1, since that one closes the dialog and ends the
        // modal call.
        for (const char* link : {"Label5", "Label6", "Label7"}) {
            auto* label = d.findChild<QLabel*>(QLatin1String(link));
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        }
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    w.Click("btnAbout");
    EXPECT_EQ(about.Answered(), 1);
    EXPECT_EQ(caption, QStringLiteral("About"));
    // A hidden tab still counts, so there are two tabs although the user sees one.
    EXPECT_EQ(tabs, 2);
    EXPECT_FALSE(secondVisible);
    const SupportAddresses& a = w.frm->Addresses();
    // Comparing the whole list checks the order and also that neither the button in the main
    // window nor the one in the dialog opened anything.
    EXPECT_EQ(w.fake.shell.opened, QStringList({a.home, a.socialPage, a.forum}));
}

// ---- More Software and Contributor pages

QStringList Column(const QTableWidget* grid, int column)
{
    // Gives the column from top to bottom as the grid is sorted at the moment, so an index in the
    // result is also a row number. The text comes from the item's user data and not from what the
    // cell displays, and every cell in the column must have an item.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, column)->data(Qt::UserRole).toString();
    return out;
}

void SelectRow(QTableWidget* grid, int row)
{
    // Moves the current cell as well as the selection, so the page sees the same row whichever of
    // the two it follows.
    grid->setCurrentCell(row, 0);
    grid->selectRow(row);
}

TEST_F(SupportFixture, MoreSoftwareListsTheOtherProgramsNewestFirst)
{
    w.frm->FormActivate();
    w.frm->FormActivate(); // rebuilt on every activation, never doubled
    QTableWidget* grid = w.frm->More()->Grid();
    // One less than the 22 entries of BuiltInPrograms(), as the row of this program is left out.
    // Rows added again by the second activation would make it 42.
    ASSERT_EQ(grid->rowCount(), 21);
    const QStringList names = Column(grid, 0);
    EXPECT_FALSE(names.contains(QStringLiteral("Rolvik")));
    const QStringList versions = Column(grid, 1);
    // Versions are compared as text. That gives the order of time because they are written with
    // the year first and the month in two digits, as in "2015.06".
    QStringList sorted = versions;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(versions, sorted);
    EXPECT_EQ(versions.first(), *std::max_element(versions.begin(), versions.end()));
    for (int c : {4, 5, 6})
        EXPECT_TRUE(grid->isColumnHidden(c));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Program Name"));
    EXPECT_EQ(grid->columnWidth(2), 400);
}

TEST_F(SupportFixture, MoreSoftwareDetailsShareAndDownload)
{
    w.frm->FormActivate();
    MoreSoftwarePage& page = *w.frm->More();
    QTableWidget* grid = page.Grid();
    auto* download = w.Find<QAbstractButton>("msDownload");
    auto* share = w.Find<QCheckBox>("chkShare");
    // isHidden() asks about the button's own state. isVisible() would also be false whenever the
    // page around it is not on show, and so would prove nothing here.
    EXPECT_TRUE(download->isHidden());
    EXPECT_TRUE(share->isHidden());
    w.Click("msDownload"); // nothing selected: nothing happens
    // Calling the handler directly gets past the hidden button, so the handler itself has to cope
    // with no row being selected.
    page.msDownloadClick();
    EXPECT_TRUE(w.fake.shell.opened.isEmpty());

    const QStringList names = Column(grid, 0);
    // Rows are looked up by name because their place depends on the sort order. indexOf() gives -1
    // for a missing name, so both results are checked before they are used as rows.
    const int withShare = int(names.indexOf(QStringLiteral("Fennimo Sketch & Paint")));
    const int without = int(names.indexOf(QStringLiteral("Corvane")));
    ASSERT_GE(withShare, 0);
    ASSERT_GE(without, 0);

    // This program has no share link: the check box stays hidden and the download goes to its
    // ordinary address.
    SelectRow(grid, without);
    EXPECT_FALSE(download->isHidden());
    EXPECT_TRUE(share->isHidden());
    page.msDownloadClick();
    EXPECT_EQ(LastOpened(w), QStringLiteral("https://www.example.com/tandrel/corvane"));
    EXPECT_FALSE(w.Find<QLabel>("imgPIcon")->pixmap().isNull());

    SelectRow(grid, withShare);
    EXPECT_EQ(w.Find<QLabel>("lblPName")->text(), QStringLiteral("Fennimo Sketch & Paint 2015.06"));
    EXPECT_TRUE(w.Find<QLabel>("lblPDetails")->text().contains(QStringLiteral("sketches & notes")));
    EXPECT_FALSE(share->isHidden());
    page.msDownloadClick();
    EXPECT_EQ(LastOpened(w), QStringLiteral("https://short.example.com/fennimo"));
    // The box is read when the download is clicked, not when the row is selected. With the same
    // row still selected, the short address opens before this click and the ordinary one after it.
    share->click();
    EXPECT_EQ(share->text(), QStringLiteral("Share :("));
    page.msDownloadClick();
    EXPECT_EQ(LastOpened(w), QStringLiteral("https://www.example.com/tandrel/fennimo"));
    share->click();
    EXPECT_EQ(share->text(), QStringLiteral("Share :)"));

    // Without a selection there is nothing to download, so the button must go away again and not
    // keep offering the last row.
    grid->clearSelection();
    EXPECT_TRUE(download->isHidden());
}

TEST_F(SupportFixture, ContributorsLoadOnceAndLinkButtonsFollowTheirFields)
{
    w.Click("spdSupport");
    w.Click("sBitBtn6");
    EXPECT_EQ(w.frm->Pages()->currentWidget(), w.frm->Contributors());
    QTableWidget* grid = w.frm->Contributors()->Grid();
    ASSERT_EQ(grid->rowCount(), 8);
    EXPECT_TRUE(grid->isColumnHidden(5));
    // Until a row is selected the details show a dash and none of the links can be used.
    EXPECT_EQ(w.Find<QLabel>("lblCName")->text(), QStringLiteral("-"));
    for (const char* b : {"cHome", "coFB", "cTwitter", "cGPlus"})
        EXPECT_FALSE(w.Find<QAbstractButton>(b)->isEnabled()) << b;

    const QStringList names = Column(grid, 0);
    // The "ą" in this name does not exist in Latin-1, so the name comes through whole only if the
    // list is kept in a Unicode form.
    const int piotr = int(names.indexOf(QStringLiteral("Piotr Wąsowicz")));
    ASSERT_GE(piotr, 0) << "read back from UTF-16";
    SelectRow(grid, piotr);
    EXPECT_EQ(w.Find<QLabel>("lblCName")->text(), QStringLiteral("Piotr Wąsowicz"));
    EXPECT_EQ(w.Find<QPlainTextEdit>("mContribution")->toPlainText(),
              QStringLiteral("Bug reports\nPolish translation"));
    EXPECT_TRUE(w.Find<QAbstractButton>("cHome")->isEnabled());
    // Each button follows its own field of the selected row: this contributor has a home page but
    // none of the other three links, so one button is on and three stay off.
    for (const char* b : {"coFB", "cTwitter", "cGPlus"})
        EXPECT_FALSE(w.Find<QAbstractButton>(b)->isEnabled()) << b;
    w.Click("cHome");
    EXPECT_EQ(LastOpened(w), QStringLiteral("https://piotr.example.org/blog"));

    // The user sorts by name; leaving and coming back keeps that order.
    grid->sortItems(0, Qt::DescendingOrder);
    // Noted after the sort, to be compared after a round trip through the support page. Loading
    // the list again on the second visit could put back its first order or add the rows twice; the
    // row count below catches the latter.
    const QStringList userOrder = Column(grid, 0);
    w.Click("btnHTSU");
    EXPECT_EQ(w.frm->Pages()->currentWidget(), w.frm->Support());
    w.Click("sBitBtn6");
    EXPECT_EQ(Column(grid, 0), userOrder);
    EXPECT_EQ(grid->rowCount(), 8);
}

TEST(ListFiles, ReadBothEncodingsAndLineBreaksInFields)
{
    const QStringList lines = {QStringLiteral("Zoë\ta|b\t-"), QStringLiteral("Åsa\t\tx")};
    // Tabs separate the fields and "|" stands for a line break inside one, so "a|b" is read as two
    // lines. Two tabs in a row keep an empty field between them, and QString() compares equal to
    // an empty string.
    const QList<QStringList> expected = {
        {QStringLiteral("Zoë"), QStringLiteral("a\nb"), QStringLiteral("-")},
        {QStringLiteral("Åsa"), QString(), QStringLiteral("x")}};
    const QByteArray utf16 = Utf16GridText(lines);
    // FF FE is the mark of little-endian UTF-16. ReadGridText() is given no encoding, so it has to
    // tell the two forms apart from the bytes alone.
    EXPECT_TRUE(utf16.startsWith("\xFF\xFE"));
    // The length is given because the literal contains zero bytes; without it the array would end
    // after the "\r".
    EXPECT_TRUE(utf16.endsWith(QByteArray("\r\0\n\0", 4)));
    EXPECT_EQ(ReadGridText(utf16), expected);
    const QByteArray eightBit = EightBitGridText(lines);
    // In this form "ë" and "Å" take one byte each, EB and C5, and every line ends in CR LF, the
    // last one too.
    EXPECT_EQ(eightBit, QByteArray("Zo\xEB\ta|b\t-\r\n\xC5sa\t\tx\r\n"));
    EXPECT_EQ(ReadGridText(eightBit), expected);
    // A bare "\n" also ends a line, a last line without a break still gives a row, and rows may
    // differ in length. Empty input gives no rows at all, not one empty row.
    EXPECT_EQ(ReadGridText("a\tb\nc"), (QList<QStringList>{{"a", "b"}, {"c"}}));
    EXPECT_TRUE(ReadGridText(QByteArray()).isEmpty());
}

TEST(ListFiles, ProgramRowsDropTheLastRowOfThisProgramOnly)
{
    // Sorted newest first, the two "Rolvik" rows are 2016.01 and 2014.01, and only the later of
    // them in that order, 2014.01, is dropped. "rolvik" stays because case counts. B and C share a
    // version and keep the order they came in.
    const QList<QStringList> rows = {{"Rolvik", "2016.01"},
                                     {"B", "2015.01"},
                                     {"Rolvik", "2014.01"},
                                     {"rolvik", "2017.01"},
                                     {"C", "2015.01"}};
    EXPECT_EQ(
        ProgramRows(rows, QStringLiteral("Rolvik")),
        (QList<QStringList>{
            {"rolvik", "2017.01"}, {"Rolvik", "2016.01"}, {"B", "2015.01"}, {"C", "2015.01"}}));
    EXPECT_EQ(BuiltInPrograms().size(), 22);
    int own = 0;
    for (const QString& line : BuiltInPrograms()) {
        const QStringList f = line.split(QLatin1Char('\t'));
        EXPECT_GE(f.size(), 6) << line.toStdString();
        // The comparison adds 1 or 0. Exactly one built-in row may carry this program's name,
        // since ProgramRows() removes just one and a second would stay in the list.
        own += f[0] == QLatin1String("Rolvik");
    }
    EXPECT_EQ(own, 1);
}

} // namespace
