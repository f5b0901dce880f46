#pragma once

#include <QString>

#include <functional>

// The desktop's notifications (a bubble that says something while the user is elsewhere).
class Notifier
{
  public:
    virtual ~Notifier() = default;
    // Shows one; `done` is called later on the calling thread with whether a notification
    // service took it (false: none answered, so the caller says it some other way).
    virtual void Notify(const QString& summary, const QString& body,
                        std::function<void(bool shown)> done) = 0;
};
