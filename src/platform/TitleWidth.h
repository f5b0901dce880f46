#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

// The width a dialog needs for the window manager to show its whole title ("Export Birthdays to
// iCalendar" rather than "Export Bir...iCalendar"): the title in a bold font, as most title bars
// draw it, and room for the icon and the window's buttons.
inline int WidthForTitle(const QWidget& dialog)
{
    QFont bold = dialog.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 160;
}
