/*
 * Moves and stretches a parent's controls as the parent grows. Add stores each control's designed
 * rectangle, and a resize of the parent, seen through an event filter, places them all anew from
 * those rectangles.
 */
#include "widgets/Anchors.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

Anchors::Anchors(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), designSize_(designSize)
{
    parent->installEventFilter(this);
}

void Anchors::Add(QWidget* control, int sides)
{
    entries_.push_back({control, control->geometry(), sides});
    // A parent already resized may send no further resize event, so the control is placed at once;
    // a size never set explicitly is ignored.
    if (parent_->size() != designSize_ && parent_->testAttribute(Qt::WA_Resized))
        Apply();
}

void Anchors::Scale(double factor)
{
    const auto scaled = [factor](int v) { return int(std::lround(v * factor)); };
    designSize_ = QSize(scaled(designSize_.width()), scaled(designSize_.height()));
    for (Entry& e : entries_)
        e.designed = QRect(scaled(e.designed.x()), scaled(e.designed.y()),
                           scaled(e.designed.width()), scaled(e.designed.height()));
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        Apply();
    return QObject::eventFilter(watched, event);
}

void Anchors::Apply()
{
    // Never smaller than designed: a smaller window scrolls instead of overlapping controls.
    const int dx = qMax(0, parent_->width() - designSize_.width());
    const int dy = qMax(0, parent_->height() - designSize_.height());
    for (const Entry& e : entries_) {
        // Starting from the designed place keeps repeated resizes from adding up. At 100 pixels
        // wider than designed, a right-anchored control moves by 100, and one anchored left and
        // right widens by 100.
        QRect r = e.designed;
        if (e.sides & Right) {
            if (e.sides & Left)
                r.setWidth(r.width() + dx);
            else
                r.translate(dx, 0);
        }
        if (e.sides & Bottom) {
            if (e.sides & Top)
                r.setHeight(r.height() + dy);
            else
                r.translate(0, dy);
        }
        e.control->setGeometry(r);
    }
}
