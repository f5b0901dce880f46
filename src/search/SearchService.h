#pragma once

#include "search/BookIndex.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Search
{

// Runs the searches on a thread of its own, so that typing never waits for a group file being
// read: the window sends each text as it is typed, and the answer to the last one comes back
// as a signal. A text typed while another is being searched replaces any still waiting.
class Service : public QObject
{
    Q_OBJECT
  public:
    // The most records one answer holds.
    static constexpr int kLimit = 50;

    explicit Service(DataPaths paths, QObject* parent = nullptr);
    ~Service() override;

    // Reads every group ahead of the first search.
    void Prepare();
    // Searches the groups as they are when the search runs.
    void Request(const QString& typed);

  signals:
    void found(std::shared_ptr<const Search::Results> results);

  private:
    void Work();

    BookIndex index_;  // the worker's alone
    std::mutex mutex_; // over what is asked
    std::condition_variable wake_;
    std::optional<QString> pending_; // a text to search, or an empty one for Prepare
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace Search
