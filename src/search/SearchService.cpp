#include "search/SearchService.h"

#include "core/Error.h"

#include <functional>

namespace Search
{

Service::Service(DataPaths paths, QObject* parent)
    : QObject(parent), index_(std::move(paths)), thread_([this] { Work(); })
{
}

Service::~Service()
{
    {
        // Set under the lock, so the worker cannot test the flag and then sleep through the
        // notify.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Service::Prepare()
{
    std::lock_guard lock(mutex_);
    // A text already waiting stays: its search refreshes the index anyway.
    if (!pending_)
        pending_ = QString();
    wake_.notify_one();
}

void Service::Request(const QString& typed)
{
    std::lock_guard lock(mutex_);
    pending_ = typed;
    wake_.notify_one();
}

void Service::Work()
{
    for (;;) {
        QString typed;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_)
                return;
            typed = *pending_;
            pending_.reset();
        }
        const auto answer = [this](const QString& text) {
            auto results = std::make_shared<Results>();
            *results = index_.Find(SearchText::Query(text), kLimit);
            QMetaObject::invokeMethod(
                this, [this, results] { emit found(results); }, Qt::QueuedConnection);
        };
        // While the first read after start is under way, a text typed is answered at once from
        // the groups read so far (between groups, and every few thousand records of a large
        // one), and again once every group is read.
        std::optional<QString> early;
        const std::function<void()> between = [&] {
            if (index_.Reading().isEmpty())
                return;
            std::optional<QString> asked;
            {
                std::lock_guard lock(mutex_);
                if (pending_ && !pending_->isEmpty()) {
                    asked = *pending_;
                    pending_.reset();
                }
            }
            if (!asked && !early && !typed.isEmpty())
                asked = typed;
            if (asked) {
                answer(*asked);
                early = asked;
            }
        };
        try {
            index_.Refresh(&stop_, between);
            if (early) {
                // Answered again, whole, after a look at the files as they are now (a group
                // made during the read is listed then).
                std::lock_guard lock(mutex_);
                if (!pending_ || pending_->isEmpty())
                    pending_ = *early;
                continue;
            }
            if (stop_ || typed.isEmpty())
                continue;
            answer(typed);
        } catch (const std::exception& e) {
            // Listing the data folder failed: say so instead of finding nothing.
            auto results = std::make_shared<Results>();
            results->typed = typed;
            results->unreadable << QString::fromLocal8Bit(e.what());
            QMetaObject::invokeMethod(
                this, [this, results] { emit found(results); }, Qt::QueuedConnection);
        }
    }
}

} // namespace Search
