// The count of the live objects of one kind the host makes, registered with
// the live counters under its name when the library loads, so that every
// test sees what a run leaves alive.
#pragma once

#include <atomic>

#include "com/live.h"

namespace orxhost {

class LiveCount {
public:
    explicit LiveCount(const char* name)
    {
        com::liveCounters().registerCounter(name, [this] { return value(); });
    }
    LiveCount(const LiveCount&) = delete;
    LiveCount& operator=(const LiveCount&) = delete;

    void operator++() { ++value_; }
    void operator--() { --value_; }
    long value() const { return value_.load(); }

private:
    std::atomic<long> value_{0};
};

}  // namespace orxhost
