#pragma once

class QFont;
class QWidget;

// Every page and dialog is drawn control by control for 8 pt DejaVu Sans at 96 dpi. A desktop
// whose font is larger or wider (a platform theme's 10 pt, another family) gets every place
// and size scaled by as much, as desktop form designers scale a form to the font it meets:
// captions then fit without any control overlapping another.

// How much larger than the design font the font is; 1 for the design font or a smaller one.
double FontScale(const QFont& font);

// Scales the places, fixed and minimum sizes and anchors of everything under top that is not
// laid out by a layout, and the columns of its grids; top's own fixed size too. Does nothing
// for a factor of 1.
void ScaleToFont(QWidget* top, double factor);

// The same, by the scale of top's own font.
void ScaleToOwnFont(QWidget* top);
