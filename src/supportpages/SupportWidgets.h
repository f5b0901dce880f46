#pragma once

#include "platform/Platform.h"
#include "rules/SupportLinks.h"
#include "widgets/ClickLabel.h"
#include "widgets/Named.h"

#include <QLabel>
#include <QPixmap>
#include <QToolButton>

// Small pieces shared by the support pages and dialogs.

// Link controls keep their target address in this property, as the update dialog's do.
inline constexpr const char* kHelpKeyword = "HelpKeyword";
QString HelpKeyword(const QObject* control);

// A label whose text is given in accelerator form ("&&" for one "&"), shown as a window shows
// a label without a mnemonic.
void SetAcceleratorText(QLabel* label, const QString& text);

// Colours of the sites and currencies the pictures stand for.
inline const QColor kFacebookBlue(0x3b, 0x59, 0x98);
inline const QColor kMicroblogBlue(0x1d, 0xa1, 0xf2);
inline const QColor kBitcoinOrange(0xf7, 0x93, 0x1a);

// A round badge with a short text, for the link pictures.
QPixmap Badge(const QString& text, const QColor& colour, int size);
// The icon of program number index of the More Software list (48 by 48).
QPixmap ProgramIcon(int index, const QString& name);

// A picture button with a pointing hand; with a text, the text stands beside the picture.
QToolButton* PictureButton(QWidget* parent, const char* name, const QPixmap& picture,
                           const QString& text = {});

// A flat picture button that opens its help-keyword address through the shell; purpose is its
// tooltip and the name a screen reader says.
QToolButton* LinkPicture(QWidget* parent, const char* name, const QString& address,
                         const QPixmap& picture, const QString& purpose, const Platform& platform);
// The three pictures that share the program: the social site's share page, the microblog's
// status page and the maker's social page, size pixels each, named in that order.
struct SharePictures {
    QToolButton* share;
    QToolButton* status;
    QToolButton* social;
};
SharePictures AddSharePictures(QWidget* parent, const char* const (&names)[3], int size,
                               const SupportAddresses& addresses, const Platform& platform);

// An underlined text link that opens its help-keyword address through the shell.
ClickLabel* TextLink(QWidget* parent, const char* name, const QString& text, const QString& address,
                     const QColor& colour, const Platform& platform);
// Opens the address with the desktop's web handler; errors go to the error box.
void OpenAddress(const Platform& platform, const QString& address);
