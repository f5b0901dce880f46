#include "search/SearchService.h"

#include "core/Error.h"

namespace Search
{

Service::Service(DataPaths paths, QObject* parent)
    : QObject(parent), index_(std::move(paths)), thread_([this] { Work(); })
{
}

Service::~Service()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Service::Prepare()
{
    std::lock_guard lock(mutex_);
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
        auto results = std::make_shared<Results>();
        try {
            index_.Refresh(&stop_);
            if (typed.isEmpty())
                continue;
            const SearchText::Query query(typed);
            *results = index_.Find(query, kLimit);
        } catch (const std::exception& e) {
            // Listing the data folder failed: say so instead of finding nothing.
            results->typed = typed;
            results->unreadable << QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, results] { emit found(results); }, Qt::QueuedConnection);
    }
}

} // namespace Search
