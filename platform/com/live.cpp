#include "com/live.h"

#include "com/blockcache.h"

#include <atomic>
#include <mutex>

namespace com {

namespace detail {

std::atomic<long> gLiveObjects{0};

}  // namespace detail

namespace {

struct CounterTable {
    std::mutex mutex;
    std::vector<std::pair<std::string, LiveCounters::Counter>> counters;
};

CounterTable& table()
{
    // Never destroyed: counters may be read from static destructors.
    static CounterTable* instance = [] {
        auto* t = new CounterTable;
        t->counters.emplace_back("COM objects", [] { return liveObjects(); });
        return t;
    }();
    return *instance;
}

}  // namespace

void LiveCounters::registerCounter(const std::string& name, Counter counter)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (auto& entry : t.counters) {
        if (entry.first == name) {
            entry.second = std::move(counter);
            return;
        }
    }
    t.counters.emplace_back(name, std::move(counter));
}

void LiveCounters::unregisterCounter(const std::string& name)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::erase_if(t.counters, [&](const auto& entry) { return entry.first == name; });
}

std::vector<std::pair<std::string, long>> LiveCounters::snapshot() const
{
    std::vector<std::pair<std::string, Counter>> copy;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        copy = t.counters;
    }
    // Counters run outside the lock: they may take their own locks.
    std::vector<std::pair<std::string, long>> values;
    values.reserve(copy.size());
    for (auto& [name, counter] : copy)
        values.emplace_back(name, counter ? counter() : 0);
    return values;
}

std::vector<std::pair<std::string, long>> LiveCounters::nonZero() const
{
    auto values = snapshot();
    std::erase_if(values, [](const auto& entry) { return entry.second == 0; });
    return values;
}

LiveCounters& liveCounters()
{
    static LiveCounters counters;
    return counters;
}

long liveObjects()
{
    detail::forgetKeptReferences();
    return detail::gLiveObjects.load();
}

namespace detail {

namespace {

// The stores whose objects hold references, each listed once, never removed
// (they are static members of their classes).
std::mutex& listMutex()
{
    // Never destroyed: live objects may be counted from static destructors.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
KeptObjects* gListed = nullptr;

}  // namespace

void listKeptObjects(KeptObjects* store) noexcept
{
    std::lock_guard lock(listMutex());
    if (store->listed_.load(std::memory_order_relaxed))
        return;
    store->nextListed_ = gListed;
    gListed = store;
    store->listed_.store(true, std::memory_order_release);
}

void forgetKeptReferences() noexcept
{
    std::lock_guard lock(listMutex());
    for (KeptObjects* store = gListed; store; store = store->nextListed_)
        store->forgetReferences();
}

}  // namespace detail

}  // namespace com
