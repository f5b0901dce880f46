#pragma once

#include "book/DataPaths.h"
#include "core/Progress.h"
#include "platform/Platform.h"
#include "rules/UpcomingBirthdays.h"

#include <QDate>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>

// The reminders of birthdays: at start and on each new day while the program runs, the
// birthdays of today and the next days (kBirthdayDaysName) of every group, said by a desktop
// notification, or in the status bar where no notification service answers. The groups are
// read on a thread of its own, so a large book never holds the window.
class BirthdayReminder : public QObject
{
    Q_OBJECT
  public:
    BirthdayReminder(const DataPaths& paths, const Platform& platform, QObject* parent = nullptr);
    // A read still running is stopped at its next record.
    ~BirthdayReminder() override;

    // Whether reminders are on, and how many days ahead they look (the registry's values).
    bool Enabled() const;
    int Days() const;

    // A look after `delayMs` (the window's first moments are its own) when reminders are on,
    // then one each new day.
    void Start(int delayMs = 0);
    // Looks when the date has moved on since the last look (the timer asks every minute).
    void Tick();
    // Looks at every group now, off the window's thread.
    void LookNow();
    // For tests: the clock the day is read from.
    void SetToday(std::function<QDate()> today) { today_ = std::move(today); }
    bool Busy() const { return worker_.joinable() && !delivered_; }

    // The notification's text for these birthdays: a line each.
    static QString Body(const std::vector<UpcomingBirthdays::Upcoming>& upcoming);

  signals:
    // What the look found, once said: shown false when no notification service took it (the
    // status bar then says it).
    void told(const QString& text, bool shown);

  private:
    void Deliver(const std::vector<UpcomingBirthdays::Upcoming>& upcoming);
    void Join();

    DataPaths paths_;
    Platform platform_;
    std::function<QDate()> today_ = [] { return QDate::currentDate(); };
    QDate looked_;
    QTimer timer_;
    std::thread worker_;
    std::shared_ptr<Progress> progress_;
    bool delivered_ = true;
};
