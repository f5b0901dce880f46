#pragma once

#include <QtGlobal>

#include <atomic>
#include <limits>
#include <stdexcept>

// How far a long operation is, and whether its user asked it to stop: written by the thread
// that works, read by the window that shows it. The work checks between its steps, at points
// where stopping leaves every file as it was.
class Progress
{
  public:
    // Thrown by Check() once Cancel() was called.
    struct Cancelled : std::runtime_error {
        Cancelled() : std::runtime_error("cancelled") {}
    };

    void SetTotal(qint64 total) { total_.store(total, std::memory_order_relaxed); }
    void Add(qint64 steps = 1)
    {
        if (done_.fetch_add(steps, std::memory_order_relaxed) + steps >=
            cancelAfter_.load(std::memory_order_relaxed))
            Cancel();
    }
    qint64 Total() const { return total_.load(std::memory_order_relaxed); }
    qint64 Done() const { return done_.load(std::memory_order_relaxed); }

    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    // Cancels once this many steps began: a limit set before the work starts.
    void CancelAfter(qint64 steps) { cancelAfter_.store(steps, std::memory_order_relaxed); }
    bool IsCancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    void Check() const
    {
        if (IsCancelled())
            throw Cancelled();
    }

  private:
    std::atomic<qint64> total_{0};
    std::atomic<qint64> done_{0};
    std::atomic<qint64> cancelAfter_{std::numeric_limits<qint64>::max()};
    std::atomic<bool> cancelled_{false};
};
