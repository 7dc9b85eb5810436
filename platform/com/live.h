// Live-object counts: every COM object, host feature and host geometry is
// counted so that tests can check that nothing is left alive.
#pragma once

#include "com/types.h"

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
void objectCreated() noexcept;
void objectDestroyed() noexcept;
}  // namespace detail

}  // namespace com
