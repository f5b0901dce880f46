/*
 * Turns four triggers (program start, the interval timer, the delay after a change, and a request
 * from the user) into jobs on a single queue. Queue drops or merges duplicates and calls Next,
 * which checks the link and password and starts a thread for the first job that can run. That
 * thread posts progress, questions and its result back to the owner's thread, where Finished
 * clears it away, Say publishes the outcome and Next goes on. The queue and the worker pointer
 * belong to the owner's thread; the atomic flags stop_ and cancelled_ are how it tells a running
 * sync to end.
 */
#include "sync/AutoSync.h"

#include "core/Error.h"
#include "sync/CardDav.h"

#include <QElapsedTimer>
#include <QThread>

#include <future>
#include <memory>

namespace Sync
{

AutoSync::AutoSync(DataPaths paths, HttpMaker http, PasswordOf password, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), http_(std::move(http)),
      password_(std::move(password))
{
    connect(&interval_, &QTimer::timeout, this, [this] {
        for (const SyncLinks::Link& link : SyncLinks::All(paths_))
            Queue({link.group, {}, {}});
    });
    soon_.setSingleShot(true);
    connect(&soon_, &QTimer::timeout, this, [this] {
        // The set is emptied before anything is queued, so a change made from here on counts for
        // the next round.
        const QSet<QString> groups = std::exchange(changed_, {});
        for (const QString& group : groups)
            Queue({group, {}, {}});
    });
}

AutoSync::~AutoSync()
{
    // The flag goes up before the wait: the worker sees it at its next progress step, or within
    // about 50 ms if it is waiting for an answer that this blocked thread can no longer give.
    stop_ = true;
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void AutoSync::SetInterval(std::chrono::milliseconds every)
{
    if (every.count() <= 0)
        interval_.stop();
    else
        interval_.start(every);
}

void AutoSync::Start()
{
    try {
        for (const SyncLinks::Link& link : SyncLinks::All(paths_))
            Queue({link.group, {}, {}});
    } catch (const RolvikError& e) {
        emit failed(QString(), e.message());
    }
}

void AutoSync::GroupChanged(const QString& group)
{
    try {
        if (!SyncLinks::OfGroup(paths_, group))
            return;
    } catch (const RolvikError&) {
        return;
    }
    // One timer serves all groups, so each change pushes every waiting group back: with the 20000
    // ms default, changes at 0 s and 15 s sync at 35 s.
    changed_.insert(group);
    soon_.start(delay_);
}

void AutoSync::SyncNow(const QString& group, const QString& password, const Ask& ask)
{
    Queue({group, password, ask});
}

void AutoSync::Queue(const Job& job)
{
    // At most one job per group waits. The running job has already left the queue, so its group
    // can be queued again behind it. A replaced job keeps its place.
    const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                     [&](const Job& j) { return j.group == job.group; });
    if (queued == queue_.end())
        queue_ << job;
    else if (!job.password.isEmpty() || job.ask)
        *queued = job; // the one asked for by the user
    Next();
}

void AutoSync::Next()
{
    // A job that fails before its thread starts is reported or dropped and the loop tries the
    // next; once a worker is set, Finished has to call this again.
    while (!worker_ && !queue_.isEmpty() && !stop_) {
        const Job job = queue_.takeFirst();
        const QString& group = job.group;
        std::optional<SyncLinks::Link> link;
        try {
            link = SyncLinks::OfGroup(paths_, group);
        } catch (const RolvikError& e) {
            Say(group, std::nullopt, e.message());
            continue;
        }
        if (!link)
            continue;
        const QString password = !job.password.isEmpty() ? job.password
                                 : password_             ? password_(*link)
                                                         : QString();
        if (password.isEmpty()) {
            Say(group, std::nullopt,
                QStringLiteral("No password of %1 on %2 is kept, so \"%3\" was not synced "
                               "by itself; sync it once from the Sync window.")
                    .arg(link->user, link->server, group));
            continue;
        }
        // A question from the worker waits for its answer on this thread, or for the end.
        Ask ask;
        if (job.ask)
            ask = [this, asked = job.ask](const QString& question) {
                // Shared because the posted call may run after the worker has given up waiting,
                // and must still find a promise to fill.
                const auto answer = std::make_shared<std::promise<bool>>();
                std::future<bool> answered = answer->get_future();
                QMetaObject::invokeMethod(
                    this, [asked, question, answer] { answer->set_value(asked(question)); },
                    Qt::QueuedConnection);
                while (answered.wait_for(std::chrono::milliseconds(50)) !=
                       std::future_status::ready)
                    if (stop_)
                        return false;
                return answered.get();
            };
        // Cleared for each sync, so a Cancel meant for an earlier one does not stop this one.
        cancelled_ = false;
        worker_ = QThread::create([this, link = *link, password, ask] {
            std::optional<Report> report;
            QString error;
            try {
                const std::unique_ptr<Http> http = http_();
                CardDav::Client client(*http, {link.server, link.user, password, link.allowHttp});
                QElapsedTimer since;
                since.start();
                report = Run(
                    paths_, link, client,
                    [&](int done, int total) {
                        // At most one progress message per 200 ms, but the last step always gets
                        // through, so the display ends at the full count.
                        if (since.elapsed() >= 200 || done == total) {
                            since.restart();
                            QMetaObject::invokeMethod(
                                this,
                                [this, group = link.group, done, total] {
                                    emit progress(QStringLiteral("Syncing \"%1\": %2 of %3")
                                                      .arg(group)
                                                      .arg(done)
                                                      .arg(total));
                                    emit progressed(group, done, total);
                                },
                                Qt::QueuedConnection);
                        }
                        return !stop_ && !cancelled_;
                    },
                    ask);
            } catch (const RolvikError& e) {
                error = e.message();
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
            // Posted after success and failure alike, since the queue moves on only through
            // Finished.
            QMetaObject::invokeMethod(
                this, [this, group = link.group, report, error] { Finished(group, report, error); },
                Qt::QueuedConnection);
        });
        emit progress(QStringLiteral("Syncing \"%1\"...").arg(group));
        worker_->start();
    }
}

void AutoSync::Finished(const QString& group, const std::optional<Report>& report,
                        const QString& error)
{
    if (worker_) {
        // The worker posts this call just before its function returns, so its thread may still be
        // running, and a running QThread must not be deleted.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    Say(group, report, error);
    Next();
}

void AutoSync::Say(const QString& group, const std::optional<Report>& report, const QString& error)
{
    // The text is stored before the signal goes out, so a slot that reads LastText gets the new
    // one.
    if (report) {
        last_.insert(group, report->Text());
        emit synced(group, *report);
    } else {
        last_.insert(group, error);
        emit failed(group, error);
    }
}

} // namespace Sync
