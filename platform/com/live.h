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

// The number of live com::Object instances, counted inline by every
// object's constructor and destructor.
COM_API extern std::atomic<long> gLiveObjects;

// The count orders no other memory.  On x86-64 the step is written so
// that the compiler knows it touches the count alone: an atomic built-in
// would keep it from dropping the interface table pointers that a base's
// constructor stores and the derived one's overwrites.
inline void addToLiveObjects(long step) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    static_assert(sizeof(std::atomic<long>) == sizeof(long));
    asm("lock addq %1, %0" : "+m"(*reinterpret_cast<long*>(&gLiveObjects)) : "er"(step) : "cc");
#else
    gLiveObjects.fetch_add(step, std::memory_order_relaxed);
#endif
}

inline void objectCreated() noexcept
{
    addToLiveObjects(1);
}

inline void objectDestroyed() noexcept
{
    addToLiveObjects(-1);
}

}  // namespace detail

}  // namespace com
