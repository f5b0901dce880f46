/*
 * Lays out the support page at fixed coordinates and answers its clicks. The constructor makes the
 * numbered items and fills the tab control with widgets that the tab functions return. Links and
 * the fixed Payeer amounts get their address when they are built, while CoinPayments and Skrill
 * build theirs at the click, because the amount is typed by the user; both go through OpenPayment.
 * The handlers work from platform_ and addresses_, the page's own copies, so a later change to the
 * caller's SupportAddresses does not reach the page.
 */
#include "supportpages/SupportPage.h"

#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "supportpages/IntEdit.h"
#include "supportpages/SupportWidgets.h"
#include "widgets/Surface.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace
{

const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kLinkBlue(0x15, 0x65, 0xc0);
const QColor kCoinPayments(0x31, 0x6f, 0xa8);
const QColor kSkrill(0x86, 0x2a, 0x5c);

QLabel* Item(QWidget* parent, const char* name, const QString& text, int y)
{
    auto* label = Named(new QLabel(text, parent), name);
    // Without this QLabel guesses the format from the text and could take a caption for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(40, y, 360, 22);
    return label;
}

const QString kAmountHint =
    QStringLiteral("You may change this Value into \"Larger\" or \"Smaller\" amount");

} // namespace

SupportPage::SupportPage(const Platform& platform, const SupportAddresses& addresses,
                         QWidget* parent)
    : QWidget(parent), platform_(platform), addresses_(addresses)
{
    setObjectName(QStringLiteral("SupportSht"));

    auto* heading = TextLink(this, "Label39", QStringLiteral("How to Support Us?"),
                             addresses_.support, kLinkBlue, platform_);
    // Starting from the label's own font keeps the underline that TextLink set. A 9 point font
    // becomes 17 points.
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    heading->setFont(big);
    heading->setGeometry(24, 8, 400, 34);

    Item(this, "Label32", QStringLiteral("1. Promote Our Software on \"Facebook\" or \"Twitter\""),
         56);
    // One call makes all three pictures, but social belongs to item 5 and is placed further down.
    // Without a setGeometry of its own a picture would stay in the page's top left corner.
    const SharePictures pictures =
        AddSharePictures(this, {"Image24", "Image27", "Image25"}, 24, addresses_, platform_);
    pictures.share->setGeometry(410, 52, 30, 30);
    pictures.status->setGeometry(444, 52, 30, 30);
    Item(this, "Label33", QStringLiteral("2. Like Our Software on \"AlternativeTo\""), 90);
    LinkPicture(this, "Image26", DirectoryAddress(addresses_),
                Badge(QStringLiteral("AT"), QColor(0x00, 0x78, 0xd7), 24),
                QStringLiteral("Like on AlternativeTo"), platform_)
        ->setGeometry(410, 86, 30, 30);
    Item(this, "Label34", QStringLiteral("3. Review Our Software on your \"Blog or Website\""),
         124);

    label35_ = Named(new ClickLabel(QStringLiteral("4. Make a Donation")), "Label35");
    // The label was created without a parent, so this line puts it on the page and makes the page
    // its owner.
    label35_->setParent(this);
    label35_->setTextFormat(Qt::PlainText);
    QFont bold = label35_->font();
    bold.setBold(true);
    label35_->setFont(bold);
    ColourText(label35_, kGreen);
    label35_->setGeometry(40, 158, 300, 22);
    // The caption holds accelerator form; the label shows it with one ampersand.
    connect(label35_, &ClickLabel::hovered, this, [this] {
        SetAcceleratorText(label35_, QStringLiteral("4. Make a Donation && Save us from Collapse"));
    });
    // Puts back the caption the constructor started with, so the two strings have to stay the
    // same.
    connect(label35_, &ClickLabel::left, this,
            [this] { SetAcceleratorText(label35_, QStringLiteral("4. Make a Donation")); });
    auto* info = Named(new QPushButton(QStringLiteral("Info"), this), "btnDInfo");
    info->setGeometry(344, 158, 50, 22);
    connect(info, &QPushButton::clicked, this, &SupportPage::btnDInfoClick);

    pageControl2_ = Named(new QTabWidget(this), "PageControl2");
    pageControl2_->setGeometry(40, 186, 600, 186);
    // addTab makes the tab control the owner of the widget, which is why the tab functions create
    // theirs without a parent.
    pageControl2_->addTab(CryptoTab(), QIcon(Badge(QStringLiteral("B"), kBitcoinOrange, 16)),
                          QStringLiteral("Bitcoin, Litecoin, Dogecoin"));
    // The braces fill PaymentService by position, so a change to the order of its fields must be
    // made here and in the Skrill list too. &amCP_ tells PaymentTab where to store the amount
    // field it creates, which imgCPClick2 reads later.
    pageControl2_->addTab(
        PaymentTab({"TabSheet6", "amCP", &amCP_, "imgCP", QStringLiteral("CoinPayments"),
                    kCoinPayments, &SupportPage::imgCPClick2, "Label41",
                    addresses_.coinPaymentsSignUp}),
        QIcon(Badge(QStringLiteral("C"), kCoinPayments, 16)), QStringLiteral("CoinPayments"));
    pageControl2_->addTab(PayeerTab(),
                          QIcon(Badge(QStringLiteral("P"), QColor(0x1a, 0x9e, 0xd9), 16)),
                          QStringLiteral("Payeer"));
    pageControl2_->addTab(
        PaymentTab({"TabSheet8", "amSkrill", &amSkrill_, "btnSkrill", QStringLiteral("Skrill"),
                    kSkrill, &SupportPage::btnSkrillClick2, "Label43", addresses_.skrillSignUp}),
        QIcon(Badge(QStringLiteral("S"), kSkrill, 16)), QStringLiteral("Skrill"));
    pageControl2_->addTab(OtherTab(),
                          QIcon(Badge(QStringLiteral("+"), QColor(0x60, 0x60, 0x60), 16)),
                          QStringLiteral("Other"));
    // The index counts from 0 in the order of the addTab calls: crypto 0, CoinPayments 1, Payeer
    // 2. A tab added ahead of Payeer means raising this number.
    pageControl2_->setCurrentIndex(2); // Payeer first

    Item(this, "Label36", QStringLiteral("5. Subscribe to Our \"Facebook Fanpage\""), 384);
    pictures.social->setGeometry(410, 380, 30, 30); // beside item 5
    Item(this, "Label37", QStringLiteral("6. Share Our Software to Your Friends"), 418);
    Item(this, "Label38", QStringLiteral("7. Keep using Our Software"), 452);

    auto* contributors =
        Named(new QPushButton(QStringLiteral("Contributor List"), this), "sBitBtn6");
    contributors->setGeometry(40, 490, 600, 32);
    // The click is passed on as the page's own signal; the page does not switch to the list
    // itself.
    connect(contributors, &QPushButton::clicked, this, &SupportPage::contributorListRequested);
}

QWidget* SupportPage::CryptoTab()
{
    auto* tab = Named(new QWidget, "TabSheet5");
    const struct {
        const char* caption;
        const char* edit;
        const char* copy;
        QString address;
    } rows[] = {{"Bitcoin :", "suBTC", "subBTC", addresses_.bitcoin},
                {"Litecoin :", "suLTC", "subLTC", addresses_.litecoin},
                {"Dogecoin :", "suDOGE", "subDOGE", addresses_.dogecoin}};
    int y = 14;
    for (const auto& r : rows) {
        (new QLabel(QLatin1String(r.caption), tab))->setGeometry(14, y + 2, 70, 20);
        auto* edit = Named(new QLineEdit(r.address, tab), r.edit);
        edit->setReadOnly(true);
        edit->setGeometry(90, y, 380, 24);
        auto* copy = Named(new QPushButton(QStringLiteral("Copy"), tab), r.copy);
        copy->setGeometry(478, y, 70, 24);
        // edit is captured by value because the variable ends with each pass of the loop, while
        // the line edit it points to lives on with the tab.
        connect(copy, &QPushButton::clicked, this, [this, edit] {
            Guarded(*platform_.dialogs, [&] { platform_.clipboard->SetText(edit->text()); });
        });
        // The rows stand at 14, 46 and 78, which leaves y at 110 and puts the link below them at
        // 116.
        y += 32;
    }
    TextLink(tab, "Label40",
             QStringLiteral("Don't have Bitcoin, Litecoin or Dogecoin Wallet? Click Here!"),
             addresses_.walletSignUp, kLinkBlue, platform_)
        ->setGeometry(14, y + 6, 500, 20);
    return tab;
}

TIntEdit* SupportPage::AmountField(QWidget* tab, const char* name)
{
    (new QLabel(QStringLiteral("Donation Amount ($) :"), tab))->setGeometry(14, 24, 140, 22);
    auto* amount = Named(new TIntEdit(platform_.clipboard, tab), name);
    // The same amount that OpenPayment falls back to when the field holds 0; change both together.
    amount->SetValue(5);
    amount->setToolTip(kAmountHint);
    amount->setGeometry(160, 22, 90, 26);
    return amount;
}

// Builds the tab that CoinPayments and Skrill share. The amount field is stored through
// service.field, so amCP_ or amSkrill_ stays null until this has run. service is a temporary of
// the caller, so nothing connected here may keep a reference to it.
QWidget* SupportPage::PaymentTab(const PaymentService& service)
{
    auto* tab = Named(new QWidget, service.tab);
    *service.field = AmountField(tab, service.amount);
    auto* pay = PictureButton(tab, service.button, Badge(service.name.left(1), service.colour, 24),
                              QStringLiteral("Donate with ") + service.name);
    pay->setGeometry(270, 18, 220, 34);
    connect(pay, &QToolButton::clicked, this, service.click);
    TextLink(tab, service.link,
             QStringLiteral("Don't have %1 Account? Click Here!").arg(service.name), service.signUp,
             kLinkBlue, platform_)
        ->setGeometry(14, 70, 400, 20);
    return tab;
}

QWidget* SupportPage::PayeerTab()
{
    auto* tab = Named(new QWidget, "TabSheet7");
    auto* line1 = new QLabel(tab);
    // A QLabel without a buddy shows both ampersands of "&&", so the text goes through
    // SetAcceleratorText.
    SetAcceleratorText(line1, QStringLiteral("If you like Our Software && find it Useful, Please "
                                             "consider"));
    line1->setGeometry(14, 10, 560, 20);
    auto* line2 =
        new QLabel(QStringLiteral("Making a Donation to Keep Our Software Development going"), tab);
    line2->setGeometry(14, 30, 560, 20);
    // Seven buttons of 70 pixels in steps of 78 run from 14 to 552, inside the 600 pixel wide tab
    // control. An eighth would not fit.
    const int amounts[] = {1, 5, 10, 20, 30, 50, 100};
    int x = 14;
    for (int dollars : amounts) {
        // The amount makes the name, so 5 gives "btnPayeer5". The pointer from constData() is good
        // only while this array lives, to the end of the pass.
        const QByteArray name = "btnPayeer" + QByteArray::number(dollars);
        auto* button =
            Named(new QPushButton(QStringLiteral("$%1").arg(dollars), tab), name.constData());
        // The amount is fixed for each button, so its address can be stored now and read back at
        // the click.
        button->setProperty(kHelpKeyword, PayeerAddress(addresses_, dollars));
        button->setGeometry(x, 62, 70, 30);
        connect(button, &QPushButton::clicked, this,
                [this, button] { OpenAddress(platform_, HelpKeyword(button)); });
        x += 78;
    }
    TextLink(tab, "Label42", QStringLiteral("Don't have Payeer Account? Click Here!"),
             addresses_.payeerSignUp, kLinkBlue, platform_)
        ->setGeometry(14, 110, 400, 20);
    return tab;
}

QWidget* SupportPage::OtherTab()
{
    auto* tab = Named(new QWidget, "TabSheet9");
    auto* credit =
        PictureButton(tab, "Image29", Badge(QStringLiteral("Tri"), QColor(0x8e, 0x24, 0xaa), 32),
                      QStringLiteral("Mobile credit"));
    credit->setGeometry(14, 16, 180, 44);
    connect(credit, &QToolButton::clicked, this, &SupportPage::DonateTri2);
    return tab;
}

// Opens the payment page for the amount in the field. address is a function such as SkrillAddress
// that takes the amount as text; PayeerAddress takes a number and does not fit. An amount of 0 is
// first replaced by 5 in the field itself, so the user sees what is sent. The text is read after
// that, or the old 0 would go into the address.
void SupportPage::OpenPayment(TIntEdit* amount,
                              QString (*address)(const SupportAddresses&, const QString&))
{
    if (amount->Value() == 0)
        amount->SetValue(5);
    OpenAddress(platform_, address(addresses_, amount->text()));
}

void SupportPage::imgCPClick2()
{
    OpenPayment(amCP_, &CoinPaymentsAddress);
}

void SupportPage::btnSkrillClick2()
{
    OpenPayment(amSkrill_, &SkrillAddress);
}

void SupportPage::btnDInfoClick()
{
    Guarded(*platform_.dialogs, [this] {
        platform_.dialogs->Information(
            QStringLiteral("Information"),
            QStringLiteral("Your Donation will be used to :\r\r1. Keep our Software Development "
                           "going\r\r2. Buy our own Domain && Web Hosting\r( Currently We still "
                           "using Subdomain && Free Webhosting\rwhich can be Suspended anytime )"
                           "\r\r3. Save our Company from Collapse\r( Our funds was limited, and "
                           "our Company will be Collapsed\rwhen We run out of Money, Sooner or "
                           "Later )"));
    });
}

void SupportPage::DonateTri2()
{
    // The box serves to show the number; whatever InputBox returns is dropped.
    Guarded(*platform_.dialogs, [this] {
        platform_.dialogs->InputBox(
            QStringLiteral("Support Us"),
            QStringLiteral("If you live in \"Indonesia\" and want to support our Software "
                           "Development.\r\rYou can send a Donation to Our \"Tri\" Modem Number :"),
            addresses_.mobileCredit);
    });
}
