/*
 * Measures how much larger a font is than the design font and enlarges a widget tree to match. The
 * walk goes down through the children, scaling limits, places, grids and anchors. Each call
 * multiplies what is there, so a tree must be scaled once only: 1.25 applied twice gives 1.5625.
 */
#include "widgets/FontScale.h"

#include "widgets/Anchors.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLayout>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace
{

// What the design font measures: its line height and the width of a sample of captions.
constexpr double kDesignHeight = 12.80;
constexpr double kDesignSampleWidth = 243.03;
const char* const kSample = "Add to ... Search this Person MORE Software";

int Scaled(int v, double f)
{
    return int(std::lround(v * f));
}

void ScaleConstraints(QWidget* w, double f)
{
    const QSize min = w->minimumSize(), max = w->maximumSize();
    // QWIDGETSIZE_MAX means no limit is set, and must stay as it is.
    if (max.width() < QWIDGETSIZE_MAX)
        w->setMaximumWidth(Scaled(max.width(), f));
    if (max.height() < QWIDGETSIZE_MAX)
        w->setMaximumHeight(Scaled(max.height(), f));
    if (!min.isNull())
        w->setMinimumSize(Scaled(min.width(), f), Scaled(min.height(), f));
}

void ScaleGrid(QTableView* grid, double f)
{
    QHeaderView* rows = grid->verticalHeader();
    rows->setDefaultSectionSize(Scaled(rows->defaultSectionSize(), f));
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        grid->setColumnWidth(c, Scaled(grid->columnWidth(c), f));
}

void ScaleChildren(QWidget* parent, double f)
{
    for (QObject* child : parent->children()) {
        if (auto* anchors = dynamic_cast<Anchors*>(child)) {
            // The anchors keep their own copies of the designed places, so a later resize would
            // otherwise bring back the unscaled ones.
            anchors->Scale(f);
            continue;
        }
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        // Qt's own parts of a control (a scroll area's viewport, a spin box's edit) are placed
        // by the control itself.
        if (!w->objectName().startsWith(QLatin1String("qt_"))) {
            // Limits go first, because setGeometry is held to them and an old maximum would cap
            // the new size.
            ScaleConstraints(w, f);
            // Under a layout, the layout decides the place.
            if (!parent->layout()) {
                const QRect r = w->geometry();
                w->setGeometry(Scaled(r.x(), f), Scaled(r.y(), f), Scaled(r.width(), f),
                               Scaled(r.height(), f));
            }
            if (auto* grid = qobject_cast<QTableView*>(w))
                ScaleGrid(grid, f);
        }
        ScaleChildren(w, f);
    }
}

} // namespace

double FontScale(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // The larger ratio wins: a height of 16 gives 1.25, even if the sample is only 1.05 times as
    // wide.
    const double f = std::max(metrics.height() / kDesignHeight,
                              metrics.horizontalAdvance(QLatin1String(kSample)) /
                                  kDesignSampleWidth);
    // Within a few per cent the design holds: no scaling for rounding's sake.
    return f < 1.03 ? 1.0 : std::round(f * 100) / 100;
}

void ScaleToFont(QWidget* top, double factor)
{
    if (factor == 1.0)
        return;
    ScaleConstraints(top, factor);
    ScaleChildren(top, factor);
}

void ScaleToOwnFont(QWidget* top)
{
    ScaleToFont(top, FontScale(top->font()));
}
