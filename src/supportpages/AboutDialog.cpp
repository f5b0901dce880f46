/*
 * Builds the About dialog by hand at fixed positions: a header, a tab widget with link rows, and a
 * strip of share pictures along the bottom edge. The constructor does all the layout, then calls
 * FormCreate to hide the second tab, and scales the finished form last. Clicks on the links and
 * share pictures are set up through the shared support helpers, while the Bitcoin button comes
 * back to Image2Click2 here.
 */
#include "supportpages/AboutDialog.h"

#include "platform/Dialogs.h"
#include "supportpages/SupportWidgets.h"
#include "widgets/FontScale.h"
#include "widgets/Surface.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>

// Both arguments are copied into members, because the click handlers read them long after the
// constructor has returned.
TfrmAbout::TfrmAbout(const Platform& platform, const SupportAddresses& addresses, QWidget* parent)
    : QDialog(parent), platform_(platform), addresses_(addresses)
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(400, 330);

    auto* logo = Named(new QLabel(this), "Image1");
    logo->setPixmap(Badge(QStringLiteral("R"), QColor(0x1e, 0x6f, 0xb8), 64));
    logo->setGeometry(16, 12, 64, 64);
    auto* product = Named(new QLabel(QStringLiteral("Rolvik"), this), "Label1");
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 14);
    big.setBold(true);
    product->setFont(big);
    product->setGeometry(96, 12, 290, 40);
    auto* updated = Named(new QLabel(QStringLiteral("Last Updated : June 2016"), this), "Label2");
    updated->setGeometry(96, 54, 290, 18);

    tabs_ = Named(new QTabWidget(this), "PageControl1");
    tabs_->setGeometry(12, 86, 376, 180);
    auto* aboutUs = Named(new QWidget, "TabSheet1");
    auto* grid = new QGridLayout(aboutUs);
    // One row of the grid for each address: a fixed caption on the left, a clickable address on
    // the right.
    const struct {
        const char* caption;
        const char* name;
        QString address;
    } rows[] = {{"Homepage        :", "Label5", addresses_.home},
                {"Fanpage           :", "Label6", addresses_.socialPage},
                {"Forum                :", "Label7", addresses_.forum}};
    // Counts the grid rows. It steps on only after the link is placed, so caption and link share a
    // row; after three addresses it is 3, the row that the Bitcoin and Close buttons take.
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QLatin1String(r.caption)), row, 0);
        // These labels open what they show: their address is their caption.
        ClickLabel* link = TextLink(nullptr, r.name, r.address, r.address, Qt::blue, platform_);
        // Plain text keeps an address from being read as markup.
        link->setTextFormat(Qt::PlainText);
        grid->addWidget(link, row++, 1);
    }
    auto* bitcoin =
        PictureButton(nullptr, "Image2", Badge(QStringLiteral("B"), kBitcoinOrange, 32));
    bitcoin->setAutoRaise(true);
    bitcoin->setToolTip(QStringLiteral("Bitcoin"));
    bitcoin->setAccessibleName(QStringLiteral("Donate with Bitcoin"));
    connect(bitcoin, &QToolButton::clicked, this, &TfrmAbout::Image2Click2);
    grid->addWidget(bitcoin, row, 0);
    auto* close = Named(new QPushButton(QStringLiteral("Close")), "Button1");
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(close, row, 1, Qt::AlignRight);
    tabs_->addTab(aboutUs, QStringLiteral("About Us"));
    auto* thanks = Named(new QWidget, "TabSheet2");
    tabs_->addTab(thanks, QStringLiteral("Special Thanks To"));

    auto* strip = Named(new QWidget(this), "Panel1");
    ColourSurface(strip, QColor(140, 167, 205));
    // The top at 276 plus the height of 54 gives 330, the height of the dialog, so the strip sits
    // flush with the bottom.
    strip->setGeometry(0, 276, 400, 54);
    const SharePictures pictures =
        AddSharePictures(strip, {"Image4", "Image5", "Image3"}, 32, addresses_, platform_);
    pictures.social->setGeometry(12, 8, 40, 40);
    pictures.share->setGeometry(56, 8, 40, 40);
    pictures.status->setGeometry(100, 8, 40, 40);

    // Needs both tabs in place, since it addresses the second one by index.
    FormCreate();
    ScaleToOwnFont(this);
}

void TfrmAbout::FormCreate()
{
    // Index 1 is the "Special Thanks To" page, which is added empty. Hiding it keeps its index,
    // unlike removing the tab.
    tabs_->setTabVisible(1, false);
}

void TfrmAbout::Image2Click2()
{
    // The input box serves to show the donation address; what it returns is not used.
    Guarded(*platform_.dialogs, [this] {
        platform_.dialogs->InputBox(
            QStringLiteral("Support Us"),
            QStringLiteral("If you want to support our Software Development, you can send a "
                           "Donation to Our BitCoin Address\r\rThanks!"),
            addresses_.bitcoin);
    });
}
