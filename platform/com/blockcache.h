// A small store of freed memory blocks of one size.  Geometry conversions
// make and drop COM objects of one class by the million (points, segments);
// a class's objects take their memory back from here before asking malloc.
// A spin flag guards it: uncontended, a take or a give costs one atomic
// exchange, as malloc's own arena lock does.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

namespace com::detail {

class BlockCache {
public:
    // Kept blocks are at most this many bytes in all, so that a burst of
    // objects does not hold its memory after the burst.
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    // Classes larger than this take their memory from malloc alone.
    static constexpr std::size_t kMaxBlock = 1024;

    constexpr BlockCache() noexcept = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // A kept block, or nullptr when none is left.
    [[gnu::always_inline]] void* take() noexcept
    {
        lock();
        Block* block = head_;
        if (block) {
            head_ = block->next;
            --count_;
        }
        unlock();
        return block;
    }

    // Keeps the block of `size` bytes unless the cache is full; false when
    // the caller must free it.
    [[gnu::always_inline]] bool give(void* memory, std::size_t size) noexcept
    {
        lock();
        const bool kept = (count_ + 1) * size <= kMaxBytes;
        if (kept) {
            Block* block = static_cast<Block*>(memory);
            block->next = head_;
            head_ = block;
            ++count_;
        }
        unlock();
        return kept;
    }

    std::size_t count() const noexcept { return count_; }

private:
    struct Block {
        Block* next;
    };

    [[gnu::always_inline]] void lock() noexcept
    {
        if (busy_.exchange(true, std::memory_order_acquire))
            waitForLock();
    }
    [[gnu::noinline, gnu::cold]] void waitForLock() noexcept
    {
        do {
            // A holder taken off its processor would otherwise be spun at
            // for a whole time slice.
            while (busy_.load(std::memory_order_relaxed))
                std::this_thread::yield();
        } while (busy_.exchange(true, std::memory_order_acquire));
    }
    void unlock() noexcept { busy_.store(false, std::memory_order_release); }

    std::atomic<bool> busy_{false};
    Block* head_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace com::detail
