#include "widgets/BackgroundWork.h"

#include "core/FileSystem.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace BackgroundWork
{

namespace
{

std::atomic<int> gDelay{400};
std::atomic<bool> gAwaitCancel{false};

// Stays open until the work has stopped: Cancel, Escape and the close button all ask it to.
class WorkDialog : public QProgressDialog
{
  public:
    WorkDialog(const QString& label, QWidget* parent)
        : QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, parent)
    {
        disconnect(this, &QProgressDialog::canceled, this, &QProgressDialog::cancel);
    }
    void reject() override { emit canceled(); }

  protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        emit canceled();
    }
};

} // namespace

void SetProgressDelay(int ms)
{
    gDelay = ms;
}

void SetWorkAwaitsCancel(bool awaits)
{
    gAwaitCancel = awaits;
}

bool Run(QWidget* parent, const QString& label, const std::function<void(Progress&)>& work)
{
    Progress progress;
    std::exception_ptr failure;
    QStringList warnings;
    std::atomic<bool> finished{false};
    QEventLoop* waiting = nullptr; // the loop that waits now, on this thread only
    bool ended = false;
    {
        // The worker's "finished" arrives here as an event; once this object is gone, one
        // still queued is dropped with it.
        QObject notice;
        std::thread worker([&] {
            for (int ms = 0; gAwaitCancel && !progress.IsCancelled() && ms < 10000; ++ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            try {
                work(progress);
            } catch (...) {
                failure = std::current_exception();
            }
            warnings = FileSystem::TakeWarnings();
            finished = true;
            QMetaObject::invokeMethod(
                &notice,
                [&] {
                    ended = true;
                    if (waiting)
                        waiting->quit();
                },
                Qt::QueuedConnection);
        });

        // First the window paints but takes no input (kept for later, as a busy window would).
        if (!finished) {
            QEventLoop first;
            waiting = &first;
            QTimer::singleShot(gDelay.load(), &first, &QEventLoop::quit);
            if (!ended)
                first.exec(QEventLoop::ExcludeUserInputEvents);
            waiting = nullptr;
        }
        if (!ended && !finished) {
            WorkDialog dialog(label, parent);
            dialog.setWindowModality(Qt::WindowModal);
            dialog.setMinimumDuration(0);
            dialog.setAutoClose(false);
            dialog.setAutoReset(false);
            QObject::connect(&dialog, &QProgressDialog::canceled, [&progress, &dialog] {
                progress.Cancel();
                dialog.setLabelText(QStringLiteral("Cancelling..."));
            });
            QTimer update;
            QObject::connect(&update, &QTimer::timeout, [&] {
                const qint64 total = progress.Total();
                if (total > 0 && !progress.IsCancelled() && dialog.isVisible()) {
                    // The dialog counts in int: large counts in thousandths.
                    dialog.setMaximum(1000);
                    dialog.setValue(int(std::min<qint64>(progress.Done(), total) * 1000 / total));
                }
            });
            update.start(50);
            dialog.show();
            QEventLoop second;
            waiting = &second;
            if (!ended)
                second.exec();
            waiting = nullptr;
        }
        // The program ends while the work runs (its loops were told to end): stop it there.
        if (!finished)
            progress.Cancel();
        worker.join();
    }
    for (const QString& warning : warnings)
        FileSystem::AddWarning(warning);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Progress::Cancelled&) {
            return false;
        }
    }
    return true; // a Cancel that came after the work's last step is too late to stop it
}

} // namespace BackgroundWork
