// Live-object counts: every COM object, host feature and host geometry is
// counted so that tests can check that nothing is left alive.
#pragma once

#include "com/types.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace com {

class COM_API LiveCounters {
public:
    using Counter = std::function<long()>;

    // Registering a name again replaces its counter.
    void registerCounter(const std::string& name, Counter counter);
    void unregisterCounter(const std::string& name);
    // Current value of every counter, in registration order.
    std::vector<std::pair<std::string, long>> snapshot() const;
    // Names and values of the counters that are not zero.
    std::vector<std::pair<std::string, long>> nonZero() const;
};

LiveCounters& liveCounters();

// Number of live com::Object instances.
long liveObjects();

namespace detail {

// The number of live com::Object instances, counted inline where their
// memory is taken and given back.
COM_API extern std::atomic<long> gLiveObjects;

inline void objectCreated() noexcept
{
    gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

inline void objectDestroyed() noexcept
{
    gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace com
