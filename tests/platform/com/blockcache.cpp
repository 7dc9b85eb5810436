// The store of freed blocks that objects of one class reuse.
#include "com/blockcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <set>
#include <thread>
#include <vector>

using com::detail::BlockCache;

namespace {

// One size for all blocks: take() reports no size, and the sized delete must be given the size
// that was allocated.
constexpr std::size_t kBlock = 64;

// Gives the cache's blocks back to the allocator at the end of a test.
void drain(BlockCache& cache)
{
    // An empty cache returns null, which ends the loop.
    while (void* block = cache.take())
        ::operator delete(block, kBlock);
}

}  // namespace

TEST(BlockCache, HandsBackWhatItKeptLastInFirstOut)
{
    BlockCache cache;
    EXPECT_EQ(cache.take(), nullptr);
    void* a = ::operator new(kBlock);
    void* b = ::operator new(kBlock);
    ASSERT_TRUE(cache.give(a, kBlock));
    ASSERT_TRUE(cache.give(b, kBlock));
    EXPECT_EQ(cache.count(), 2u);
    // b went in last, so it comes out first.
    EXPECT_EQ(cache.take(), b);
    EXPECT_EQ(cache.take(), a);
    EXPECT_EQ(cache.take(), nullptr);
    ::operator delete(a, kBlock);
    ::operator delete(b, kBlock);
}

TEST(BlockCache, RefusesBlocksBeyondItsBytes)
{
    BlockCache cache;
    // The limit is in bytes, so the number of blocks it allows depends on their size; the division
    // rounds down to whole blocks.
    const std::size_t fits = BlockCache::kMaxBytes / kBlock;
    std::vector<void*> kept;
    for (std::size_t i = 0; i < fits; ++i) {
        kept.push_back(::operator new(kBlock));
        ASSERT_TRUE(cache.give(kept.back(), kBlock)) << i;
    }
    void* extra = ::operator new(kBlock);
    // A refused block still belongs to the caller, who has to free it.
    EXPECT_FALSE(cache.give(extra, kBlock));
    ::operator delete(extra, kBlock);
    EXPECT_EQ(cache.count(), fits);
    // Taking one makes room for one.
    void* taken = cache.take();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(cache.give(taken, kBlock));
    drain(cache);
}

TEST(BlockCache, ThreadsNeverShareABlock)
{
    BlockCache cache;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> doubled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&cache, &doubled, t] {
            for (int i = 0; i < kRounds; ++i) {
                void* block = cache.take();
                // A block handed to two threads at once shows as a foreign
                // mark; the mark lies past the cache's own link.
                std::atomic<int>* mark = nullptr;
                if (block) {
                    // With a four-byte atomic int the mark starts at byte 8, behind a link of one
                    // eight-byte pointer. A reused block already holds a mark, left at 0 by its
                    // last user.
                    mark = static_cast<std::atomic<int>*>(block) + 2;
                } else {
                    block = ::operator new(kBlock);
                    mark = new (static_cast<std::atomic<int>*>(block) + 2) std::atomic<int>(0);
                }
                // The mark is t + 1 so that thread 0 also writes a nonzero value. If thread 3
                // writes 4 and gets back anything but 0, another thread holds the same block.
                if (mark->exchange(t + 1) != 0)
                    ++doubled;
                // Gives other threads a chance to run while the block is marked, which makes an
                // overlap likelier to show.
                std::this_thread::yield();
                // Must come before give(): after that another thread may already have marked the
                // block.
                mark->store(0);
                if (!cache.give(block, kBlock))
                    ::operator delete(block, kBlock);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(doubled.load(), 0);
    // A thread holds one block at a time and allocates just when the cache is empty, so no more
    // than 8 blocks exist at once.
    EXPECT_LE(cache.count(), static_cast<std::size_t>(kThreads));
    std::set<void*> distinct;
    // Read before draining, since each take() lowers the count. A block kept twice would make the
    // distinct set smaller than this number.
    std::size_t kept = cache.count();
    std::vector<void*> blocks;
    while (void* block = cache.take())
        blocks.push_back(block);
    distinct.insert(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), kept);
    for (void* block : blocks)
        ::operator delete(block, kBlock);
}

// Kept objects are whole: nothing is written into them, unlike the links
// the block cache keeps in its blocks.
TEST(KeptObjects, KeepUpToItsNumberLastInFirstOutAndWriteNothingIntoThem)
{
    using com::detail::KeptObjects;
    KeptObjects kept;
    EXPECT_EQ(kept.take(), nullptr);
    // One object more than the limit, to have one that is refused. The vector owns the memory, so
    // nothing is freed after take().
    std::vector<std::array<unsigned char, 32>> objects(KeptObjects::kMaxObjects + 1);
    // Object 0 is filled with 1, object 1 with 2, and so on, so a stray write shows up as a wrong
    // byte.
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i].fill(static_cast<unsigned char>(i + 1));
    for (std::size_t i = 0; i < KeptObjects::kMaxObjects; ++i)
        ASSERT_TRUE(kept.give(objects[i].data())) << i;
    EXPECT_FALSE(kept.give(objects.back().data()));
    EXPECT_EQ(kept.count(), KeptObjects::kMaxObjects);
    // Counts down from the last index to 0 without wrapping the unsigned i, matching the last-in,
    // first-out order.
    for (std::size_t i = KeptObjects::kMaxObjects; i-- > 0;) {
        void* object = kept.take();
        ASSERT_EQ(object, objects[i].data());
        const auto* bytes = static_cast<const unsigned char*>(object);
        EXPECT_EQ(std::count(bytes, bytes + 32, static_cast<unsigned char>(i + 1)), 32) << i;
    }
    EXPECT_EQ(kept.take(), nullptr);
}
