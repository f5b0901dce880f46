/*
 * Builds five checkable tool buttons in an exclusive group from one table, and reports a click as
 * menuSelected with the clicked button; the receiver reads its page number with Tag. ShowPressed
 * goes the other way, pressing a button to match a page opened by other means. Keyboard focus
 * follows the pressed button through KeepTabStopAtChecked.
 */
#include "app/NavigationColumn.h"

#include <QButtonGroup>
#include <QStyle>
#include <QToolButton>

namespace
{
const char* const kTagProperty = "Tag";
}

NavigationColumn::NavigationColumn(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Navigation"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const struct {
        const char* name;
        const char* caption;
        int tag;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"spdSupport", "Support Us! ", 0, QStyle::SP_DialogHelpButton},
        {"spd1", "ID Manager", 1, QStyle::SP_FileDialogDetailedView},
        {"spd2", "ID Viewer", 2, QStyle::SP_FileDialogListView},
        {"spdICC", "ID Card Creator", 3, QStyle::SP_FileIcon},
        {"sbMore", "MORE Software ", 11, QStyle::SP_ComputerIcon},
    };
    int y = 8;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QLatin1String(b.caption));
        button->setProperty(kTagProperty, b.tag);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(style()->standardIcon(b.icon));
        button->setIconSize(QSize(32, 32));
        button->setGeometry(8, y, 127, 64);
        // 64 pixels of button and a gap of 6: the tops are 8, 78, 148, 218 and 288.
        y += 70;
        group->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, button] { emit menuSelected(button); });
    }
    QToolButton* more = Button("sbMore");
    QFont bold = more->font();
    bold.setBold(true);
    bold.setItalic(true);
    more->setFont(bold);
    QToolButton* icc = Button("spdICC");
    icc->setEnabled(false);
    icc->setToolTip(QStringLiteral("COMING SOON"));
    // The column is one stop of Tab, at the page shown; the arrow keys go from button to button
    // and Space opens a page, as in any group of buttons.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { KeepTabStopAtChecked(); });
    // This comes after the connect above so that the toggle also sets the focus policies for the
    // first time.
    Button("spd1")->setChecked(true);
}

void NavigationColumn::KeepTabStopAtChecked()
{
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

int NavigationColumn::Tag(const QToolButton* button)
{
    // A button without the property gives 0, which is also the tag of spdSupport.
    return button->property(kTagProperty).toInt();
}

QToolButton* NavigationColumn::Button(const char* name) const
{
    return findChild<QToolButton*>(QLatin1String(name));
}

void NavigationColumn::ShowPressed(int tag)
{
    // setChecked emits toggled but not clicked, so menuSelected stays silent; an unknown tag
    // changes nothing.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (Tag(button) == tag)
            button->setChecked(true);
}
