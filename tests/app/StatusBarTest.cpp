/*
 * Checks the uptime text on its own, then the status bar of a whole window fed by a fake machine.
 * The window test sets the fake readings before Start, lets the real timer fire once, then changes
 * the readings and calls the tick by hand to spare further waiting.
 */
#include "support/Window.h"

#include "app/StatusBar.h"
#include "rules/Uptime.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

TEST(Uptime, PartsAreCutNeverRounded)
{
    // Each part takes what the larger ones leave: 4294967295 ms less 49 days is 61367295, less 17
    // hours 167295, less 2 minutes 47295, so 47 seconds, and the last 295 ms are dropped.
    const struct {
        std::uint32_t ms;
        const char* text;
    } cases[] = {
        {0, "0 Day(s) 0 Hour(s) 0 Minute(s) 0 Second(s)"},
        {86400000u + 3600000u + 60000u + 1000u + 500u,
         "1 Day(s) 1 Hour(s) 1 Minute(s) 1 Second(s)"},
        {999, "0 Day(s) 0 Hour(s) 0 Minute(s) 0 Second(s)"},
        {25u * 86400000u, "25 Day(s) 0 Hour(s) 0 Minute(s) 0 Second(s)"}, // above INT_MAX
        {4294967295u, "49 Day(s) 17 Hour(s) 2 Minute(s) 47 Second(s)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUptime(c.ms), QLatin1String(c.text)) << c.ms;
}

TEST(StatusBar, EverySecondTheReadingsOfTheMachine)
{
    WindowFixture w;
    w.fake.status.memory = 37;
    w.fake.status.battery = 255; // no battery: shown as full
    w.fake.status.ticks = 90061000u;
    w.Start();
    auto* timer = w.frm->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    // Still the text from before the first tick, so the 37% below can only come from the timer.
    EXPECT_EQ(w.Find<QLabel>("SBPanel0")->text(), QStringLiteral("Memory Usage : 100%"));
    // Longer than one interval of 1000 ms and shorter than two.
    QTest::qWait(1150); // the timer itself, once
    EXPECT_EQ(w.Find<QLabel>("SBPanel0")->text(), QStringLiteral("Memory Usage : 37%"));
    EXPECT_EQ(w.Find<QLabel>("SBPanel1")->text(), QStringLiteral("Power : 100%"));
    EXPECT_EQ(w.Find<QLabel>("SBPanel2")->text(),
              QStringLiteral("System Uptime : 1 Day(s) 1 Hour(s) 1 Minute(s) 1 Second(s)"));
    w.fake.status.battery = 64;
    w.fake.status.ticks += 1000;
    w.frm->findChild<StatusBar*>()->Timer1Timer();
    EXPECT_EQ(w.Find<QLabel>("SBPanel1")->text(), QStringLiteral("Power : 64%"));
    EXPECT_TRUE(w.Find<QLabel>("SBPanel2")->text().endsWith(QStringLiteral("2 Second(s)")));
    w.fake.status.battery = 100;
    w.frm->findChild<StatusBar*>()->Timer1Timer();
    EXPECT_EQ(w.Find<QLabel>("SBPanel1")->text(), QStringLiteral("Power : 100%"));
}

} // namespace
