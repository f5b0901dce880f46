#pragma once

// Work of many independent blocks spread over the processor's cores, the results taken in
// order on the calling thread: an export of a large book waits on the writing of its records,
// not on the file.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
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

// produce(b) for the blocks 0 to count - 1, a few at once on threads of their own, each given
// to consume(b, result) on the calling thread in the blocks' order. What produce throws comes
// out at its block's turn; whatever ends the loop, the blocks under way are waited for.
// produce must be safe to run on several threads at once.
template <typename Produce, typename Consume>
void InOrder(size_t count, const Produce& produce, const Consume& consume)
{
    using Result = std::invoke_result_t<const Produce&, size_t>;
    const size_t threads = Threads();
    if (threads == 1 || count < 2) {
        for (size_t b = 0; b < count; ++b) {
            Result result = produce(b);
            consume(b, result);
        }
        return;
    }
    std::deque<std::future<Result>> ahead;
    size_t next = 0;
    for (size_t b = 0; b < count; ++b) {
        for (; next < count && ahead.size() < threads; ++next)
            ahead.push_back(
                std::async(std::launch::async, [&produce, next] { return produce(next); }));
        Result result = ahead.front().get();
        ahead.pop_front();
        consume(b, result);
    }
}

} // namespace Parallel
