/*
 * Makes the controls that the support pages share: painted badges, picture buttons and underlined
 * links. A control that leads somewhere keeps its address in the kHelpKeyword property. Its click
 * handler reads the property at that moment and hands it to OpenAddress, so setting a new value
 * later changes where the click leads. AddSharePictures builds on LinkPicture, which builds on
 * PictureButton.
 */
#include "supportpages/SupportWidgets.h"

#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "widgets/Surface.h"

#include <QMouseEvent>
#include <QPainter>

QString HelpKeyword(const QObject* control)
{
    // A control without the property gives an empty string, since toString() of an invalid
    // QVariant is empty.
    return control->property(kHelpKeyword).toString();
}

void SetAcceleratorText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(StripAccelerators(text));
}

QPixmap Badge(const QString& text, const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before painting; the corners
    // outside the rounded square stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    // One or two characters take half the size, longer text three tenths, but at least 8 pixels.
    // At size 24 "f" gets 12, and "Like" gets 7, raised to 8.
    font.setPixelSize(std::max(8, size * (text.size() > 2 ? 3 : 5) / 10));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

// Indexes 0, 1, 2 and 3 give the hues 0, 137, 274 and 51. The index must not be negative, or the
// hue would be too.
QPixmap ProgramIcon(int index, const QString& name)
{
    // Hues spread round the colour circle so that neighbours in the list look different.
    const QColor colour = QColor::fromHsv((index * 137) % 360, 150, 190);
    return Badge(name.left(1).toUpper(), colour, 48);
}

void OpenAddress(const Platform& platform, const QString& address)
{
    Guarded(*platform.dialogs, [&] { platform.shell->OpenUrl(address); });
}

QToolButton* PictureButton(QWidget* parent, const char* name, const QPixmap& picture,
                           const QString& text)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(QIcon(picture));
    // Without this the button would scale the picture to the style's default icon size.
    button->setIconSize(picture.size());
    button->setCursor(Qt::PointingHandCursor);
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

QToolButton* LinkPicture(QWidget* parent, const char* name, const QString& address,
                         const QPixmap& picture, const QString& purpose, const Platform& platform)
{
    auto* button = PictureButton(parent, name, picture);
    button->setAutoRaise(true);
    // A picture alone says nothing to a screen reader, or to whoever does not know the logo.
    button->setToolTip(purpose);
    button->setAccessibleName(purpose);
    button->setProperty(kHelpKeyword, address);
    // platform is captured by value because the handler runs long after the caller's reference may
    // be gone.
    QObject::connect(button, &QToolButton::clicked, button,
                     [button, platform] { OpenAddress(platform, HelpKeyword(button)); });
    return button;
}

// names must come in the order share, status, social page. The braces also create the buttons in
// that order, which sets their tab order.
SharePictures AddSharePictures(QWidget* parent, const char* const (&names)[3], int size,
                               const SupportAddresses& addresses, const Platform& platform)
{
    return {LinkPicture(parent, names[0], ShareAddress(addresses),
                        Badge(QStringLiteral("f"), kFacebookBlue, size),
                        QStringLiteral("Share on Facebook"), platform),
            LinkPicture(parent, names[1], StatusAddress(addresses),
                        Badge(QStringLiteral("t"), kMicroblogBlue, size),
                        QStringLiteral("Post on Twitter"), platform),
            LinkPicture(parent, names[2], addresses.socialPage,
                        Badge(QStringLiteral("Like"), kFacebookBlue, size),
                        QStringLiteral("Like on Facebook"), platform)};
}

ClickLabel* TextLink(QWidget* parent, const char* name, const QString& text, const QString& address,
                     const QColor& colour, const Platform& platform)
{
    auto* label = Named(new ClickLabel(text, parent), name);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    ColourText(label, colour);
    label->setCursor(Qt::PointingHandCursor);
    label->setProperty(kHelpKeyword, address);
    QObject::connect(label, &ClickLabel::clicked, label,
                     [label, platform] { OpenAddress(platform, HelpKeyword(label)); });
    return label;
}
