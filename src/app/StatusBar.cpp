/*
 * Builds a row of four text panels and refreshes the first three from the system status once a
 * second. Panels are looked up by object name, so the names given in the constructor and the one
 * composed in Panel must agree. Until the timer first fires, the start texts show.
 */
#include "app/StatusBar.h"

#include "rules/Uptime.h"

#include "BuildSettings.h"

#include <QLabel>
#include <QTimer>

StatusBar::StatusBar(const SystemStatus* status, QWidget* parent)
    : QStatusBar(parent), status_(status), timer1_(new QTimer(this))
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
        // Width 50 marks the last panel: its stretch of 1 takes the spare width, while the others
        // have stretch 0.
        addWidget(label, panel.width == 50 ? 1 : 0);
    }
    // A message (what was just saved) has the bar to itself while it shows.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // The signal comes with an empty text when the message goes, which brings the panels back.
        for (int i = 0; i < 4; ++i)
            Panel(i)->setVisible(message.isEmpty());
    });
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    connect(timer1_, &QTimer::timeout, this, &StatusBar::Timer1Timer);
    timer1_->start();
}

QLabel* StatusBar::Panel(int index) const
{
    // Null for an index outside 0 to 3; the callers here use the result unchecked.
    return findChild<QLabel*>(QStringLiteral("SBPanel%1").arg(index));
}

void StatusBar::Timer1Timer()
{
    if (!status_)
        return;
    Panel(0)->setText(QStringLiteral("Memory Usage : %1%").arg(status_->MemoryLoad()));
    // 255 means the charge is not known (no battery): shown as full.
    Panel(1)->setText(QStringLiteral("Power : %1%").arg(qMin(status_->BatteryCharge(), 100)));
    Panel(2)->setText(QStringLiteral("System Uptime : ") + SystemUptime(*status_));
}
