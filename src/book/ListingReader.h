#pragma once

#include "book/DataPaths.h"
#include "book/Listing.h"
#include "core/IniFile.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// A group file read again, with its records sorted, on a thread of its own: a large group that
// another program rewrote takes longer to parse and sort than the window may pause. One read
// runs at a time; one asked for meanwhile starts when it ends, on the file as it is then. Each
// read is handed back on the thread that owns the reader (a reader destroyed first drops it);
// the file may have changed since, which IniFile::Holds tells.
class ListingReader : public QObject
{
    Q_OBJECT
  public:
    struct Result {
        QString file;
        IniSnapshot snapshot;
        // The records of that parse, sorted; none when the listing given was of it already.
        std::optional<GroupListing> listing;
        std::exception_ptr failure; // the file could not be read
    };
    using Done = std::function<void(Result&)>;

    ListingReader(Done done, QObject* parent = nullptr);
    // Waits for a read running.
    ~ListingReader() override;

    // `shown`: what the window lists now (empty: nothing to spare), sorted again only when it
    // is not of the parse read.
    void Read(const QString& file, const GroupListing& shown);
    bool Busy() const { return running_; }

  private:
    void Start();
    void Finished(Result result);

    Done done_;
    std::thread worker_;
    bool running_ = false;
    // The read asked for while one ran.
    std::optional<std::pair<QString, GroupListing>> next_;
};

// The group the window lists first (the first by name), read and sorted on a thread of its own
// from the window's first moment: at start that read is most of what the first paint waits
// for, and the window's own making of its widgets takes about as long.
class ListingAhead
{
  public:
    explicit ListingAhead(const DataPaths& paths);
    ~ListingAhead(); // waits for the read
    ListingAhead(const ListingAhead&) = delete;
    ListingAhead& operator=(const ListingAhead&) = delete;

    // The listing read, once its read has ended, when it is of that file; the caller still
    // checks that it is of the parse the file has now (GroupListing::IsOf): the file may have
    // changed, or another group come first, since. A file that could not be read gives none,
    // and the caller's own read tells why.
    std::optional<GroupListing> Take(const QString& file);

  private:
    QString file_;
    std::optional<GroupListing> listing_;
    std::thread worker_;
};
