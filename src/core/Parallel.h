#pragma once

// Work of many independent blocks spread over the processor's cores, the results taken in
// order on the calling thread: an export of a large book waits on the writing of its records,
// not on the file.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace Parallel
{

// At most this many threads at once; 0: as many as there are cores, four at most (beyond that
// the file is what is waited on). Tests compare one thread with several.
inline std::atomic<size_t>& MaxThreads()
{
    static std::atomic<size_t> max{0};
    return max;
}

inline size_t Threads()
{
    if (const size_t max = MaxThreads().load(std::memory_order_relaxed))
        return max;
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Blocks of work handed over one at a time (Add), made a few at once on threads of their own,
// each result given to consume on the calling thread in the order the blocks were added. What
// a block throws comes out at its turn (from Add or Finish); whatever ends the work, the blocks
// under way are waited for. The blocks must be safe to make on several threads at once.
template <typename Result> class Ordered
{
  public:
    explicit Ordered(std::function<void(Result&)> consume)
        : consume_(std::move(consume)), threads_(Threads())
    {
    }
    void Add(std::function<Result()> produce)
    {
        if (threads_ == 1) {
            Result result = produce();
            consume_(result);
            return;
        }
        ahead_.push_back(std::async(std::launch::async, std::move(produce)));
        while (ahead_.size() > threads_)
            TakeFirst();
    }
    void Finish()
    {
        while (!ahead_.empty())
            TakeFirst();
    }

  private:
    void TakeFirst()
    {
        Result result = ahead_.front().get();
        ahead_.pop_front();
        consume_(result);
    }
    std::function<void(Result&)> consume_;
    size_t threads_;
    std::deque<std::future<Result>> ahead_;
};

// Items made by source(push) on a thread of its own, a few ahead (a push waits while `depth`
// are not taken yet), and consume(item) called here for each in order. What source throws is
// not thrown but returned, once every item before it was consumed, for the caller to finish
// what it began with them first. What consume throws ends it all, source stopped at its next
// push. With one thread (Threads()), source runs here and each push consumes its item.
template <typename Item, typename Source, typename Consume>
std::exception_ptr Feed(const Source& source, const Consume& consume, size_t depth = 4)
{
    struct Stopped {
    };
    if (Threads() == 1) {
        std::exception_ptr consumed;
        try {
            source([&](Item&& item) {
                try {
                    consume(std::move(item));
                } catch (...) {
                    consumed = std::current_exception();
                    throw Stopped();
                }
            });
        } catch (const Stopped&) {
        } catch (...) {
            if (!consumed)
                return std::current_exception();
        }
        if (consumed)
            std::rethrow_exception(consumed);
        return {};
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> queue;
    bool stop = false, done = false;
    std::exception_ptr error;
    std::thread thread([&] {
        try {
            source([&](Item&& item) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return queue.size() < depth || stop; });
                if (stop)
                    throw Stopped();
                queue.push_back(std::move(item));
                changed.notify_all();
            });
        } catch (const Stopped&) {
        } catch (...) {
            error = std::current_exception(); // read only once done, under the lock
        }
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    // However this ends, source is stopped and waited for.
    const auto end = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    };
    try {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !queue.empty() || done; });
            if (queue.empty())
                break;
            Item item = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
            lock.unlock();
            consume(std::move(item));
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    return error;
}

// work(p) for the parts 0 to count - 1, side by side (part 0 on the calling thread), all of
// them ended before it returns. What a part threw (the first in order, where several did)
// comes out once every part ended.
template <typename Work> void Each(size_t count, const Work& work)
{
    if (count <= 1 || Threads() == 1) {
        for (size_t p = 0; p < count; ++p)
            work(p);
        return;
    }
    std::vector<std::future<void>> others;
    others.reserve(count - 1);
    std::exception_ptr error;
    try {
        for (size_t p = 1; p < count; ++p)
            others.push_back(std::async(std::launch::async, [&work, p] { work(p); }));
        work(0);
    } catch (...) {
        error = std::current_exception();
    }
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

// The sorted parts [bounds[i], bounds[i + 1]) of data (bounds from 0 to its size) merged two
// by two, side by side, until the whole is sorted. A merge takes the earlier part's element
// first of two equal ones, so parts sorted stably make a stable sort.
template <typename T, typename Less>
void MergeParts(T* data, std::vector<size_t> bounds, const Less& less)
{
    if (bounds.size() <= 2)
        return;
    const std::unique_ptr<T[]> scratch(new T[bounds.back()]);
    T* from = data;
    T* to = scratch.get();
    while (bounds.size() > 2) {
        const size_t runs = bounds.size() - 1;
        std::vector<size_t> merged;
        for (size_t r = 0; r < runs; r += 2)
            merged.push_back(bounds[r]);
        merged.push_back(bounds.back());
        Each((runs + 1) / 2, [&](size_t m) {
            const size_t first = bounds[2 * m], middle = bounds[std::min(2 * m + 1, runs)],
                         last = bounds[std::min(2 * m + 2, runs)];
            std::merge(std::make_move_iterator(from + first),
                       std::make_move_iterator(from + middle),
                       std::make_move_iterator(from + middle), std::make_move_iterator(from + last),
                       to + first, less);
        });
        bounds = std::move(merged);
        std::swap(from, to);
    }
    if (from != data)
        std::move(from, from + bounds.back(), data);
}

// produce(b) for the blocks 0 to count - 1, as Ordered makes them (a single block on the
// calling thread), each given to consume(b, result) in order.
template <typename Produce, typename Consume>
void InOrder(size_t count, const Produce& produce, const Consume& consume)
{
    using Result = std::invoke_result_t<const Produce&, size_t>;
    if (count == 1) { // not worth a thread
        Result result = produce(0);
        consume(0, result);
        return;
    }
    size_t taken = 0;
    Ordered<Result> blocks([&](Result& result) { consume(taken++, result); });
    for (size_t b = 0; b < count; ++b)
        blocks.Add([&produce, b] { return produce(b); });
    blocks.Finish();
}

// produce(first, end) for blocks of the items [0, count) sized to the threads (about one a
// thread, 8,192 to 65,536 items: fewer threads started, and progress still seen now and then),
// made as InOrder makes them, each given to consume(end, result) in order.
template <typename Produce, typename Consume>
void InBlocks(size_t count, const Produce& produce, const Consume& consume)
{
    const size_t size = std::clamp<size_t>(count / Threads() + 1, 8192, 65536);
    InOrder((count + size - 1) / size,
            [&](size_t b) { return produce(b * size, std::min(count, (b + 1) * size)); },
            [&](size_t b, auto& result) { consume(std::min(count, (b + 1) * size), result); });
}

} // namespace Parallel
