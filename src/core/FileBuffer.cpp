// The memory behind the files' bytes: large blocks mapped in huge pages where the system
// offers them, and the Buffer that holds a file read whole.
#include "core/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace FileSystem
{

namespace
{

constexpr qsizetype kMapAtLeast = qsizetype(1) << 20;
constexpr qsizetype kHugePage = qsizetype(2) << 20;

qsizetype RoundUp(qsizetype n, qsizetype to)
{
    return (n + to - 1) / to * to;
}

} // namespace

namespace
{

// A mapping aligned to the huge page size, so that the system can back it with huge pages;
// its length is a multiple of that size.
char* MapHuge(qsizetype capacity)
{
    const qsizetype length = capacity + kHugePage;
    void* mapped = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    auto* aligned = reinterpret_cast<char*>(
        RoundUp(static_cast<qsizetype>(reinterpret_cast<quintptr>(start)), kHugePage));
    // Give back the unaligned head and the tail beyond the capacity.
    if (aligned > start)
        ::munmap(start, static_cast<size_t>(aligned - start));
    const qsizetype tail = length - (aligned - start) - capacity;
    if (tail > 0)
        ::munmap(aligned + capacity, static_cast<size_t>(tail));
#ifdef MADV_HUGEPAGE
    (void)::madvise(aligned, static_cast<size_t>(capacity), MADV_HUGEPAGE);
#endif
    return aligned;
}

} // namespace

void* AllocateLarge(size_t bytes)
{
    if (static_cast<qsizetype>(bytes) >= kMapAtLeast)
        return MapHuge(RoundUp(static_cast<qsizetype>(bytes), kHugePage));
    void* block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void FreeLarge(void* block, size_t bytes) noexcept
{
    if (static_cast<qsizetype>(bytes) >= kMapAtLeast)
        ::munmap(block, static_cast<size_t>(RoundUp(static_cast<qsizetype>(bytes), kHugePage)));
    else
        std::free(block);
}

Buffer::Buffer(const QByteArray& bytes)
{
    resize(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(data_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mappedLength_(std::exchange(other.mappedLength_, 0))
{
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
    }
    return *this;
}

Buffer::~Buffer()
{
    Release();
}

void Buffer::Release() noexcept
{
    if (mappedLength_ > 0)
        ::munmap(data_, static_cast<size_t>(mappedLength_));
    else
        std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = mappedLength_ = 0;
}

bool Buffer::startsWith(const char* prefix) const
{
    const size_t n = std::strlen(prefix);
    return static_cast<size_t>(size_) >= n && std::memcmp(data_, prefix, n) == 0;
}

void Buffer::resize(qsizetype size)
{
    if (size <= capacity_) {
        size_ = size;
        return;
    }
    // Room to spare: a save that adds a record edits the same block.
    const qsizetype wanted = size + size / 8 + (qsizetype(64) << 10);
    if (wanted < kMapAtLeast) {
        void* grown = std::realloc(data_, static_cast<size_t>(wanted));
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        size_ = size;
        capacity_ = wanted;
        return;
    }
    const qsizetype capacity = RoundUp(wanted, kHugePage);
    char* aligned = MapHuge(capacity);
    if (size_ > 0)
        std::memcpy(aligned, data_, static_cast<size_t>(size_));
    Release();
    data_ = aligned;
    size_ = size;
    capacity_ = capacity;
    mappedLength_ = capacity;
}

} // namespace FileSystem
