/*
 * Asks the user for support and remembers whether to ask again. The constructor lays out the form
 * with "%s" standing for the product name; the caller then sets the help keyword and the "Tag"
 * property, and showing the dialog runs FormShow, which fills in the name and reads the stored
 * choice. Closing goes through done, which writes the check box back under the same registry key
 * before the dialog ends.
 */
#include "supportpages/DonatePrompt.h"

#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "supportpages/SupportWidgets.h"
#include "widgets/FontScale.h"
#include "widgets/Surface.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>

namespace
{

// Makes a flat button in the given colour; the hover colour is derived from it by lightening it to
// 115 percent, so callers choose only one.
QPushButton* ColouredButton(QWidget* parent, const char* name, const QString& text,
                            const QColor& colour)
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                         "font-weight: bold; border-radius: 3px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(colour.name(), colour.lighter(115).name()));
    return button;
}

} // namespace

TfrmDonate::TfrmDonate(const Platform& platform, const SupportAddresses& addresses, QWidget* parent)
    : QDialog(parent), platform_(platform), addresses_(addresses)
{
    setFixedSize(440, 300);
    ColourSurface(this, Qt::white);
    // The placeholder stays in the title until FormShow replaces it.
    setWindowTitle(QStringLiteral("Support \"%s\""));

    // The text is kept apart from its label, which stays empty until FormShow has put the name in.
    // The other two templates work the same way.
    label11Text_ = QStringLiteral("\"%s\" is FREE for Personal and Non-Commercial use.");
    label11_ = Named(new QLabel(this), "Label11");
    label11_->setGeometry(16, 12, 408, 20);
    QFont bold = label11_->font();
    bold.setBold(true);
    label11_->setFont(bold);
    ColourText(label11_, QColor(0x2e, 0x7d, 0x32));

    label1Text_ = QStringLiteral("If you like our software and want to say thanks, you can promote "
                                 "our software via Facebook, Twitter, etc or make a donation via "
                                 "Bitcoin.");
    label1_ = Named(new QLabel(this), "Label1");
    label1_->setGeometry(16, 38, 408, 48);
    label1_->setWordWrap(true);

    const SharePictures pictures =
        AddSharePictures(this, {"Image2", "Image3", "FB28"}, 40, addresses_, platform_);
    pictures.share->setGeometry(16, 96, 48, 48);
    pictures.status->setGeometry(72, 96, 48, 48);
    pictures.social->setGeometry(128, 96, 48, 48);
    auto* bitcoin = PictureButton(this, "Image4", Badge(QStringLiteral("B"), kBitcoinOrange, 40));
    bitcoin->setAutoRaise(true);
    bitcoin->setToolTip(QStringLiteral("Bitcoin"));
    bitcoin->setAccessibleName(QStringLiteral("Donate with Bitcoin"));
    bitcoin->setGeometry(376, 96, 48, 48);
    connect(bitcoin, &QToolButton::clicked, this, &TfrmDonate::Image4Click);

    TextLink(this, "Label3", QStringLiteral("Don't have \"Bitcoin Wallet\"? Click Here!"),
             addresses_.walletSignUp, QColor(0xe6, 0x7e, 0x22), platform_)
        ->setGeometry(16, 152, 408, 18);

    auto* label4 = Named(new QLabel(this), "Label4");
    // The doubled ampersand shows as a single one; a lone "&" would mark an accelerator key.
    SetAcceleratorText(label4,
                       QStringLiteral("Your support && contributions are greatly appreciated!"));
    label4->setGeometry(16, 180, 408, 18);
    auto* label2 = Named(new QLabel(QStringLiteral("Thanks!"), this), "Label2");
    label2->setGeometry(16, 200, 408, 18);

    auto* donate =
        ColouredButton(this, "Button2", QStringLiteral("Donate"), QColor(0x2e, 0x7d, 0x32));
    donate->setToolTip(QStringLiteral("Click Here to Send your Donation !"));
    // The address travels with the button as its help keyword, and the click handler reads it back
    // from there.
    donate->setProperty(kHelpKeyword, addresses_.support);
    donate->setGeometry(16, 228, 120, 30);
    connect(donate, &QPushButton::clicked, this,
            [this, donate] { OpenAddress(platform_, HelpKeyword(donate)); });
    auto* close =
        ColouredButton(this, "Button1", QStringLiteral("Close"), QColor(0xc6, 0x28, 0x28));
    close->setGeometry(304, 228, 120, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    chkShowText_ = QStringLiteral("Show this dialog when \"%s\" starts");
    chkShow_ = Named(new QCheckBox(this), "chkShow");
    chkShow_->setGeometry(16, 270, 408, 20);
    ScaleToOwnFont(this);
}

// The product number is a dynamic property that the caller sets. When it is unset the conversion
// gives 0, which FormClose takes to mean that there is no product to store a choice for.
int TfrmDonate::Tag() const
{
    return property("Tag").toInt();
}

void TfrmDonate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Moves the middle of the form to the middle of the usable screen. With a form of 440 by 300
    // and a usable area of 1920 by 1040 at the origin, 959,519 less 219,149 puts the corner at
    // 740,370.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

// Fills the texts from the product name and sets the check box from the registry. The replacements
// are made in the stored templates, so the caller must set the name before the first show: later
// runs find no placeholder left.
void TfrmDonate::FormShow()
{
    const QString name = EscapeAmpersands(HelpKeyword(this));
    setProperty(kHelpKeyword, name);
    const QString key = ProductKey(Tag());

    QString caption = windowTitle();
    caption.replace(QStringLiteral("%s"), name);
    // A window title has no accelerators, so the doubled ampersands that the labels need are
    // turned back into single ones here.
    setWindowTitle(caption.replace(QStringLiteral("&&"), QStringLiteral("&")));
    label11Text_.replace(QStringLiteral("%s"), name);
    label1Text_.replace(QStringLiteral("%s"), name);
    chkShowText_.replace(QStringLiteral("%s"), name);
    SetAcceleratorText(label11_, label11Text_);
    SetAcceleratorText(label1_, label1Text_);
    chkShow_->setText(chkShowText_);

    // Stays empty when the guarded read does not fill it; DonationPromptWanted then decides on an
    // empty text.
    QString stored;
    Guarded(*platform_.dialogs,
            [&] { stored = platform_.registry->ReadString(kRegSupportKey, key); });
    chkShow_->setChecked(DonationPromptWanted(stored));
}

void TfrmDonate::Image4Click()
{
    Guarded(*platform_.dialogs, [this] {
        platform_.dialogs->InputBox(
            QStringLiteral("Support Us"),
            QStringLiteral("If you want to Support Our Software Development, you can Send a "
                           "Donation to Our BitCoin Address\r\rThanks!"),
            addresses_.bitcoin);
    });
}

// The state is stored first, while the dialog is still open; the base class then hides it and
// reports the result.
void TfrmDonate::done(int result)
{
    // Every way out (Close, the close box, Escape) ends here and stores the box's state.
    FormClose();
    QDialog::done(result);
}

void TfrmDonate::FormClose()
{
    // Without a product number there is no key of its own to write to.
    if (Tag() == 0)
        return;
    Guarded(*platform_.dialogs, [this] {
        // Writes "1" for show and "0" for do not show, under the key that FormShow reads.
        platform_.registry->WriteString(kRegSupportKey, ProductKey(Tag()),
                                        chkShow_->isChecked() ? QStringLiteral("1")
                                                              : QStringLiteral("0"));
    });
}
