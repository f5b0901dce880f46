#include "app/StatusBar.h"

#include "BuildSettings.h"

#include <QLabel>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("SB"));
    setSizeGripEnabled(false);
    const struct {
        const char* name;
        int width;
        QString text;
    } panels[] = {{"SBPanel0", 140, QStringLiteral("Memory Usage : 100%")},
                  {"SBPanel1", 90, QStringLiteral("Power : 100%")},
                  {"SBPanel2", 450, QStringLiteral("System Uptime : -")},
                  {"SBPanel3", 50, QStringLiteral(ROLVIK_HOME_URL)}};
    for (const auto& panel : panels) {
        auto* label = new QLabel(panel.text, this);
        label->setObjectName(QLatin1String(panel.name));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(panel.width);
        addWidget(label, panel.width == 50 ? 1 : 0);
    }
}

QLabel* StatusBar::Panel(int index) const
{
    return findChild<QLabel*>(QStringLiteral("SBPanel%1").arg(index));
}
