/*
 * Looks for upcoming birthdays once a day and tells the user. A timer calls Tick, which compares
 * the date with the last one looked at and hands over to LookNow; that reads the groups on a
 * worker thread and queues Deliver back to the window's thread. The worker gets copies of what it
 * reads, and delivered_ is touched on the window's thread alone, so neither needs a lock. One
 * worker runs at a time, and it is joined before the next starts or the object goes.
 */
#include "app/BirthdayReminder.h"

#include "app/Settings.h"
#include "core/Error.h"
#include "core/Log.h"
#include "interchange/Interchange.h"
#include "platform/Notifier.h"

#include <QMetaObject>
#include <QPointer>

BirthdayReminder::BirthdayReminder(const DataPaths& paths, const Platform& platform,
                                   QObject* parent)
    : QObject(parent), paths_(paths), platform_(platform)
{
    timer_.setInterval(60 * 1000);
    connect(&timer_, &QTimer::timeout, this, &BirthdayReminder::Tick);
}

BirthdayReminder::~BirthdayReminder()
{
    // Cancel comes before Join, or closing the program would wait until the whole book was read.
    if (progress_)
        progress_->Cancel();
    Join();
}

void BirthdayReminder::Join()
{
    if (worker_.joinable())
        worker_.join();
}

bool BirthdayReminder::Enabled() const
{
    return BirthdayRemindersOn(*platform_.registry);
}

int BirthdayReminder::Days() const
{
    return BirthdayDays(*platform_.registry);
}

void BirthdayReminder::Start(int delayMs)
{
    timer_.start();
    QTimer::singleShot(delayMs, this, &BirthdayReminder::Tick);
}

void BirthdayReminder::Tick()
{
    const QDate today = today_();
    if (today == looked_ || !Enabled())
        return;
    // Set only when reminders are on, so turning them on later in the day still brings today's
    // look at the next tick.
    looked_ = today;
    LookNow();
}

void BirthdayReminder::LookNow()
{
    if (Busy())
        return; // the look running answers for today too
    // The last worker has delivered but its thread is still joinable, and assigning over a
    // joinable std::thread ends the program.
    Join();
    const QDate today = today_();
    const int days = Days();
    QStringList groups;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), groups);
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const QString& g) { return !DataPaths::IsValidGroupName(g); }),
                 groups.end());
    progress_ = std::make_shared<Progress>();
    delivered_ = false;
    worker_ = std::thread([this, paths = paths_, groups, today, days, progress = progress_] {
        std::vector<UpcomingBirthdays::Upcoming> upcoming;
        try {
            upcoming = UpcomingBirthdays::Within(
                Interchange::BirthdaysOf(paths, groups, progress.get()), today, days);
        } catch (const Progress::Cancelled&) {
            return; // the program is closing
        } catch (const RolvikError& e) {
            // After an error the empty list is still delivered: without that delivered_ would stay
            // false, Busy() true, and no later look would start.
            qCDebug(lcStore) << "birthday reminder:" << e.message();
        }
        // Back on the window's thread; dropped if the reminder is gone by then.
        QMetaObject::invokeMethod(
            this, [this, upcoming] { Deliver(upcoming); }, Qt::QueuedConnection);
    });
}

QString BirthdayReminder::Body(const std::vector<UpcomingBirthdays::Upcoming>& upcoming)
{
    QStringList lines;
    for (const UpcomingBirthdays::Upcoming& u : upcoming)
        lines << UpcomingBirthdays::Text(u);
    return lines.join(QLatin1Char('\n'));
}

void BirthdayReminder::Deliver(const std::vector<UpcomingBirthdays::Upcoming>& upcoming)
{
    delivered_ = true;
    if (upcoming.empty())
        return;
    const QString body = Body(upcoming);
    // The answer may come after the reminder is gone (the program closing).
    const auto fallback = [self = QPointer<BirthdayReminder>(this), body](bool shown) {
        if (self)
            emit self->told(QStringLiteral("Birthdays: ") +
                                QString(body).replace(QLatin1Char('\n'), QStringLiteral("; ")),
                            shown);
    };
    if (!platform_.notifier) {
        fallback(false);
        return;
    }
    const QString summary = upcoming.size() == 1
                                ? QStringLiteral("A birthday")
                                : QStringLiteral("%1 birthdays").arg(upcoming.size());
    platform_.notifier->Notify(summary, body, fallback);
}
