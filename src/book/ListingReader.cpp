/*
 * Parses and sorts group files on worker threads and hands the listings to the thread that asked.
 * ListingReader posts each result back through the event loop, so running_ and next_ are touched
 * on the owner's thread alone and need no lock; ListingAhead has no callback and joins its worker
 * before it looks at the result.
 */
#include "book/ListingReader.h"

ListingReader::ListingReader(Done done, QObject* parent) : QObject(parent), done_(std::move(done))
{
}

ListingReader::~ListingReader()
{
    if (worker_.joinable())
        worker_.join();
}

void ListingReader::Read(const QString& file, const GroupListing& shown)
{
    // Replaces a request still waiting, so of several made during one read just the last is run.
    next_.emplace(file, shown);
    if (!running_)
        Start();
}

void ListingReader::Start()
{
    // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
    // first.
    if (worker_.joinable())
        worker_.join(); // its result is in already
    auto [file, shown] = std::move(*next_);
    next_.reset();
    running_ = true;
    worker_ = std::thread([this, file = std::move(file), shown = std::move(shown)] {
        Result result{file, {}, {}, {}};
        try {
            result.snapshot = IniFile(file).Snapshot();
            if (!shown.IsOf(result.snapshot))
                result.listing.emplace().Read(result.snapshot);
        } catch (...) {
            result.failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { Finished(std::move(result)); },
            Qt::QueuedConnection);
    });
}

void ListingReader::Finished(Result result)
{
    running_ = false;
    // Started before done_ is called, so Busy() already tells of the next read inside the
    // callback.
    if (next_)
        Start();
    done_(result);
}

ListingAhead::ListingAhead(const DataPaths& paths)
    : worker_([this, paths] {
          try {
              QStringList groups;
              ListGroupNames(paths.MyIdFolder(), QStringLiteral("*.dat"), groups);
              if (groups.isEmpty() || !DataPaths::IsValidGroupName(groups.first()))
                  return;
              file_ = paths.GroupFile(groups.first());
              listing_.emplace().Read(IniFile(file_).Snapshot());
          } catch (...) {
              listing_.reset();
          }
      })
{
}

ListingAhead::~ListingAhead()
{
    if (worker_.joinable())
        worker_.join();
}

std::optional<GroupListing> ListingAhead::Take(const QString& file)
{
    // The join is what makes file_ and listing_ readable here without a lock.
    if (worker_.joinable())
        worker_.join();
    if (file != file_)
        return std::nullopt;
    file_.clear();
    return std::exchange(listing_, std::nullopt);
}
