#pragma once

// Work of many independent blocks spread over the processor's cores, the results taken in
// order on the calling thread: an export of a large book waits on the writing of its records,
// not on the file.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <type_traits>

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

// produce(b) for the blocks 0 to count - 1, as Ordered makes them, each given to
// consume(b, result) in order.
template <typename Produce, typename Consume>
void InOrder(size_t count, const Produce& produce, const Consume& consume)
{
    using Result = std::invoke_result_t<const Produce&, size_t>;
    size_t taken = 0;
    Ordered<Result> blocks([&](Result& result) { consume(taken++, result); });
    for (size_t b = 0; b < count; ++b)
        blocks.Add([&produce, b] { return produce(b); });
    blocks.Finish();
}

} // namespace Parallel
