#pragma once

#include "book/DataPaths.h"
#include "book/SyncLinks.h"
#include "platform/Http.h"
#include "sync/Sync.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

// Linked groups synced by themselves: at start, every few minutes while the program is open,
// and shortly after a change here. Each sync runs on a worker thread of its own, one at a time,
// so the window never waits for a server; what it did arrives as signals on the owner's thread.
// A sync that would remove many records is not done here: it fails with the question, for the
// Sync window to ask.
namespace Sync
{

class AutoSync : public QObject
{
    Q_OBJECT
  public:
    // A client of its own for each sync, made on the worker thread.
    using HttpMaker = std::function<std::unique_ptr<Http>()>;
    // The password of a link, asked on the owner's thread; empty: none is known.
    using PasswordOf = std::function<QString(const SyncLinks::Link&)>;

    AutoSync(DataPaths paths, HttpMaker http, PasswordOf password, QObject* parent = nullptr);
    // Stops a sync under way (what it did stays done) and waits for its thread.
    ~AutoSync() override;

    // Zero: no syncs on a timer.
    void SetInterval(std::chrono::milliseconds every);
    void SetDelayAfterChange(int ms) { delay_ = ms; }
    // Every linked group now, then on the interval.
    void Start();
    // A change here: the group, when linked, syncs after the delay (changes in a row wait for
    // the last one).
    void GroupChanged(const QString& group);
    // This group at once (after one under way); with the password typed for it, and the
    // question a sync that would remove many records asks, answered on the owner's thread.
    void SyncNow(const QString& group, const QString& password = {}, const Ask& ask = {});
    // The sync under way stops at its next step (what it did stays done).
    void Cancel() { cancelled_ = true; }
    bool Busy() const { return worker_ != nullptr; }
    // What the last sync of the group by itself said, as the user reads it; empty: none ran.
    QString LastText(const QString& group) const { return last_.value(group); }

  signals:
    // How far the sync under way is, for the status bar, and in numbers.
    void progress(const QString& text);
    void progressed(const QString& group, int done, int total);
    void synced(const QString& group, const Sync::Report& report);
    void failed(const QString& group, const QString& message);

  private:
    struct Job {
        QString group;
        QString password; // empty: the kept one
        Ask ask;
    };
    void Queue(const Job& job);
    void Next();
    void Finished(const QString& group, const std::optional<Report>& report, const QString& error);
    void Say(const QString& group, const std::optional<Report>& report, const QString& error);

    DataPaths paths_;
    HttpMaker http_;
    PasswordOf password_;
    QTimer interval_;
    QTimer soon_;
    int delay_ = 20000;
    QList<Job> queue_;
    QSet<QString> changed_;
    QHash<QString, QString> last_;
    QThread* worker_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancelled_{false};
};

} // namespace Sync
