// A small store of freed memory blocks of one size.  Geometry conversions
// make and drop COM objects of one class by the million (points, segments);
// a class's objects take their memory back from here before asking malloc.
// A spin flag guards it: uncontended, a take or a give costs one atomic
// exchange, as malloc's own arena lock does.
#pragma once

#include "com/types.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

namespace com::detail {

// A spin flag: uncontended, taking it costs one atomic exchange.
class SpinFlag {
public:
    [[gnu::always_inline]] void lock() noexcept
    {
        if (busy_.exchange(true, std::memory_order_acquire))
            waitForLock();
    }
    // Takes the flag when it is free, without waiting: false when it is held.
    [[gnu::always_inline]] bool tryLock() noexcept
    {
        return !busy_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { busy_.store(false, std::memory_order_release); }

private:
    [[gnu::noinline, gnu::cold]] void waitForLock() noexcept
    {
        do {
            // A holder taken off its processor would otherwise be spun at
            // for a whole time slice.
            while (busy_.load(std::memory_order_relaxed))
                std::this_thread::yield();
        } while (busy_.exchange(true, std::memory_order_acquire));
    }

    std::atomic<bool> busy_{false};
};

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

    void lock() noexcept { flag_.lock(); }
    void unlock() noexcept { flag_.unlock(); }

    SpinFlag flag_;
    Block* head_ = nullptr;
    std::size_t count_ = 0;
};

class KeptObjects;

// Lists a store whose objects hold references (see KeptObjects).
COM_API void listKeptObjects(KeptObjects* store) noexcept;
// Every listed store's objects let go of the references they hold, so that
// what only kept objects held is released: counting live objects does it.
COM_API void forgetKeptReferences() noexcept;

// Whole objects of one class, released and given the state of new ones,
// kept for the class's next creations: a conversion that makes and drops
// an object for every vertex then neither constructs nor destroys one.
// Unlike BlockCache it writes nothing into what it keeps.  A kept object
// may hold references for its next use (a geometry its last spatial
// reference); the store's `forget` lets go of them, under the store's
// flag, and must release no object of the store's own class.
class KeptObjects {
public:
    // Enough for the few objects a conversion holds at once; more go back
    // to their class's block cache.
    static constexpr std::size_t kMaxObjects = 64;
    using Forget = void (*)(void* object) noexcept;

    constexpr KeptObjects() noexcept = default;
    constexpr explicit KeptObjects(Forget forget) noexcept : forget_(forget) {}
    KeptObjects(const KeptObjects&) = delete;
    KeptObjects& operator=(const KeptObjects&) = delete;

    // A kept object, or nullptr when none is left.
    [[gnu::always_inline]] void* take() noexcept
    {
        flag_.lock();
        void* object = count_ ? objects_[--count_] : nullptr;
        flag_.unlock();
        return object;
    }

    // The same without waiting for the flag: nullptr too while another
    // thread holds it, so that the caller's common path makes no call.
    [[gnu::always_inline]] void* tryTake() noexcept
    {
        if (!flag_.tryLock())
            return nullptr;
        void* object = count_ ? objects_[--count_] : nullptr;
        flag_.unlock();
        return object;
    }

    // Keeps the object unless full; false when the caller must delete it.
    [[gnu::always_inline]] bool give(void* object) noexcept
    {
        flag_.lock();
        const bool kept = count_ < kMaxObjects;
        if (kept)
            objects_[count_++] = object;
        flag_.unlock();
        return kept;
    }

    // The same without waiting for the flag: false too while another
    // thread holds it.
    [[gnu::always_inline]] bool tryGive(void* object) noexcept
    {
        if (!flag_.tryLock())
            return false;
        const bool kept = count_ < kMaxObjects;
        if (kept)
            objects_[count_++] = object;
        flag_.unlock();
        return kept;
    }

    // Whether the store is listed (see listOnce).
    [[gnu::always_inline]] bool listed() const noexcept { return listed_.load(std::memory_order_acquire); }

    // Lists a store given a `forget`, before its first object is kept.
    [[gnu::always_inline]] void listOnce() noexcept
    {
        if (!listed_.load(std::memory_order_acquire)) [[unlikely]]
            listKeptObjects(this);
    }

    std::size_t count() const noexcept { return count_; }

    // The kept objects let go of what they hold; they stay kept.
    void forgetReferences() noexcept
    {
        flag_.lock();
        for (std::size_t i = 0; i < count_; ++i)
            forget_(objects_[i]);
        flag_.unlock();
    }

private:
    friend void listKeptObjects(KeptObjects* store) noexcept;
    friend void forgetKeptReferences() noexcept;

    SpinFlag flag_;
    std::size_t count_ = 0;
    void* objects_[kMaxObjects] = {};
    Forget forget_ = nullptr;
    std::atomic<bool> listed_{false};
    KeptObjects* nextListed_ = nullptr;
};

}  // namespace com::detail
