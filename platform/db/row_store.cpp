#include "platform/db/row_store.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace platform::db {

namespace {

// Blocks of results already closed, kept for the next result. A report opens its statements
// over and over; memory taken afresh from the system costs a page fault per 4 KB written,
// memory kept is written again for free. A few blocks of moderate size are kept, the rest go
// back at once.
//
// Results still open when the kept blocks are freed (at exit or when the library is
// unloaded) free their own blocks from then on.
constinit std::atomic<bool> recyclingOver{false};

// Under AddressSanitizer every block goes back, so that a cell read after its result closed
// is still reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
#else
constexpr bool kKeepBlocks = true;
#endif

class RecycledBlocks {
public:
    RecycledBlocks() { kept_.reserve(kMaxCount); }  // keeping a block never allocates
    ~RecycledBlocks()
    {
        std::lock_guard lock(mutex_);
        recyclingOver = true;
        for (const Kept& k : kept_)
            std::free(k.base);
        kept_.clear();
    }

    // A kept block of at least `n` bytes (and not much more), with its size; nullptr when none.
    void* take(std::size_t n, std::size_t& size)
    {
        if (recyclingOver)
            return nullptr;
        std::lock_guard lock(mutex_);
        std::size_t best = kept_.size();
        for (std::size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].size >= n && kept_[i].size <= 2 * n + kSmall
                && (best == kept_.size() || kept_[i].size < kept_[best].size))
                best = i;
        if (best == kept_.size())
            return nullptr;
        const Kept k = kept_[best];
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
        total_ -= k.size;
        size = k.size;
        return k.base;
    }

    // Keeps the block or frees it.
    void give(void* base, std::size_t size)
    {
        if (kKeepBlocks && !recyclingOver) {
            std::lock_guard lock(mutex_);
            if (size <= kMaxKept && total_ + size <= kMaxTotal && kept_.size() < kMaxCount) {
                kept_.push_back({base, size});
                total_ += size;
                return;
            }
        }
        std::free(base);
    }

private:
    static constexpr std::size_t kSmall = std::size_t(32) << 10;
    static constexpr std::size_t kMaxKept = std::size_t(1) << 20;
    static constexpr std::size_t kMaxTotal = std::size_t(4) << 20;
    static constexpr std::size_t kMaxCount = 16;
    struct Kept {
        void* base;
        std::size_t size;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
    std::size_t total_ = 0;
};

RecycledBlocks& recycledBlocks()
{
    static RecycledBlocks blocks;
    return blocks;
}

}  // namespace

BlockPool::~BlockPool()
{
    for (const Block& b : blocks_)
        release(b);
}

BlockPool::Block BlockPool::allocate(std::size_t n)
{
    Block b{nullptr, n, false};
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (n >= kHugePage) {
        // Mapped with one huge page of slack so that the block can start on a 2 MB boundary.
        const std::size_t size = (n + kHugePage - 1) & ~(kHugePage - 1);
        void* m = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(m);
        const auto aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start)
            ::munmap(m, aligned - start);
        if (const std::size_t tail = start + size + kHugePage - (aligned + size))
            ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        b = {reinterpret_cast<void*>(aligned), size, true};
        ::madvise(b.base, size, MADV_HUGEPAGE);
    }
#endif
    if (!b.base)
        b.base = recycledBlocks().take(n, b.size);
    if (!b.base) {
        b.base = std::malloc(n);
        if (!b.base)
            throw std::bad_alloc();
    }
    try {
        blocks_.push_back(b);
    } catch (...) {
        release(b);
        throw;
    }
    return b;
}

void BlockPool::release(const Block& b)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (b.mapped) {
        ::munmap(b.base, b.size);
        return;
    }
#endif
    recycledBlocks().give(b.base, b.size);
}

void RowStore::set(long long row, int col, const Value& v)
{
    const Chunk writing = w_;
    const std::size_t writingBase = base_;
    w_ = chunks_[static_cast<std::size_t>(row / kChunkRows)];
    base_ = static_cast<std::size_t>(row % kChunkRows) * ncols_;
    CellSink::put(col, v);
    w_ = writing;
    base_ = writingBase;
}

}  // namespace platform::db
