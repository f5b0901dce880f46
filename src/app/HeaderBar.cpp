/*
 * Builds the strip across the top of the window: icon, name, version badge, notice line and a row
 * of tool buttons, with room for a search box handed in later. Positions are worked out for a
 * strip 943 pixels wide, and Anchors holds the right-hand widgets to the edge. Double clicks on
 * the icon and the badge pass through an event filter and leave as signals.
 */
#include "app/HeaderBar.h"

#include "BuildSettings.h"
#include "widgets/Anchors.h"
#include "widgets/Surface.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

QPixmap ProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so without this the corners outside the rounded square
    // could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 6, 6);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    // Integer arithmetic: a 32 pixel icon gets a letter of 64 / 3 = 21 pixels.
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("R"));
    return pixmap;
}

HeaderBar::HeaderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Header"));
    ColourSurface(this, Qt::white);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("Icon"));
    icon_->setGeometry(16, 11, 32, 32);
    icon_->setPixmap(ProgramIcon(32));
    // QLabel has no double-click signal, so the header watches the label's events itself.
    icon_->installEventFilter(this);

    label20_ = new QLabel(this);
    label20_->setObjectName(QStringLiteral("Label20"));
    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setBold(true);
    nameFont.setPointSize(14);
    label20_->setFont(nameFont);
    label20_->setGeometry(56, 6, 68, 26);

    label21_ = new QLabel(QStringLiteral(ROLVIK_VERSION_TEXT), this);
    label21_->setObjectName(QStringLiteral("Label21"));
    label21_->setGeometry(126, 11, 50, 16);
    label21_->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the green set below would
    // not show, leaving white text on white.
    label21_->setAutoFillBackground(true);
    QPalette green = label21_->palette();
    green.setColor(QPalette::Window, QColor(0x2e, 0x7d, 0x32));
    green.setColor(QPalette::WindowText, Qt::white);
    label21_->setPalette(green);
    label21_->installEventFilter(this);

    cpr_ = new QLabel(this);
    cpr_->setObjectName(QStringLiteral("cpr"));
    cpr_->setGeometry(56, 32, 400, 16);

    const struct {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"btnHome", "Visit Homepage", QStyle::SP_DirHomeIcon},
        {"btnUpdate", "Update Checker", QStyle::SP_BrowserReload},
        {"btnAbout", "About", QStyle::SP_MessageBoxInformation},
        {"btnDonate", "Donate", QStyle::SP_DialogYesButton},
    };
    // The buttons keep to the right edge of a wider window.
    auto* anchors = anchors_ = new Anchors(this, QSize(943, 56));
    // 943 - 112 - 12 = 819, so the buttons start at 819, 847, 875 and 903. Each is 24 wide with a
    // gap of 4, and the last ends at 927.
    int x = 943 - 4 * 28 - 12;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(QLatin1String(b.hint));
        button->setAccessibleName(QLatin1String(b.hint));
        button->setIcon(style()->standardIcon(b.icon));
        button->setAutoRaise(true);
        button->setGeometry(x, 16, 24, 24);
        anchors->Add(button, Anchors::Top | Anchors::Right);
        x += 28;
    }
}

void HeaderBar::SetTexts(const QString& productName, const QString& notice)
{
    label20_->setText(productName);
    cpr_->setText(notice);
}

QString HeaderBar::VersionText() const
{
    return label21_->text();
}

void HeaderBar::PlaceSearch(QWidget* box)
{
    box->setParent(this);
    // The left edge comes to 531, so the box ends at 811, 8 pixels before the first button. A
    // change to the button row has to be repeated here.
    box->setGeometry(943 - 4 * 28 - 12 - 8 - 280, 15, 280, 26);
    anchors_->Add(box, Anchors::Top | Anchors::Right);
}

QToolButton* HeaderBar::Button(const char* name) const
{
    // The name is the object name from the constructor's table, such as "btnHome"; an unknown one
    // gives a null pointer.
    return findChild<QToolButton*>(QLatin1String(name));
}

bool HeaderBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == icon_) {
            emit iconDoubleClicked();
            // Returning true ends the event here, so the label never receives the double click;
            // other events go on to the base class.
            return true;
        }
        if (watched == label21_) {
            emit versionDoubleClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
