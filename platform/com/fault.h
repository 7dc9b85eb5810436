// Fault injection and the call journal.  A stand-in method begins with
//   COM_FAULT_POINT("ITable::Search");
// which records the call and, when a test armed a fault for that name,
// sets the thread's error info to the armed text and returns the armed
// HRESULT.  Tests arm faults once, N times or always.
#pragma once

#include "com/types.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace com {

inline constexpr int kAlways = -1;

class COM_API FaultInjector {
public:
    // times: 1 (once), N > 1, or kAlways.  Arming a name again replaces it;
    // times == 0 disarms.  An empty text clears the thread's error info
    // when the fault fires, so no stale description is reported.
    void arm(const std::string& name, HRESULT hr, std::u16string text = {}, int times = 1);
    // As arm, but the error info carries error records whose first record
    // holds recordTexts[0], and so on; text is the outer description.
    void armWithRecords(const std::string& name, HRESULT hr, std::u16string text,
                        std::vector<std::u16string> recordTexts, int times = 1);
    // As arm, but the first `passing` calls of the point go through before
    // the fault fires: for a call that fails only after others succeeded.
    void armAfter(const std::string& name, int passing, HRESULT hr, std::u16string text = {}, int times = 1);
    void disarm(const std::string& name);
    void reset();

    bool armed(std::string_view name) const;
    // How many times the named fault has fired since it was armed.
    int fired(std::string_view name) const;

    // Consumes one shot of the named fault: returns its HRESULT and sets
    // the thread's error info, or returns S_OK when none is armed.
    HRESULT take(std::string_view name);
};

class COM_API Journal {
public:
    // Recording is off until turned on (the common test main turns it on
    // before each test); fault points always consult the armed faults.
    void enable(bool on);
    bool enabled() const;
    void record(std::string_view name);
    void clear();
    std::vector<std::string> calls() const;
    std::size_t count(std::string_view name) const;
    bool contains(std::string_view name) const;
};

FaultInjector& faults();
Journal& journal();

namespace detail {

// Bits: the journal records, a fault is armed.  While it is zero, fault
// points are passed without a call: a translation meets millions of them.
COM_API extern std::atomic<unsigned> gFaultPointsWatched;

HRESULT faultPointHitWatched(std::string_view name);
HRESULT faultCheckWatched(std::string_view name);

}  // namespace detail

// Records the call in the journal and takes the armed fault, if any.
// Always inline: in the large units of the stand-ins the compiler's growth
// limit is reached early, and a call would cost more than the check.
[[gnu::always_inline]] inline HRESULT faultPointHit(std::string_view name)
{
    if (detail::gFaultPointsWatched.load(std::memory_order_acquire) == 0)
        return S_OK;
    return detail::faultPointHitWatched(name);
}

// Takes the armed fault without a journal entry (for very frequent calls
// such as BSTR allocation and QueryInterface).
[[gnu::always_inline]] inline HRESULT faultCheck(std::string_view name)
{
    if (detail::gFaultPointsWatched.load(std::memory_order_acquire) == 0)
        return S_OK;
    return detail::faultCheckWatched(name);
}

// Whether a fault point may record or fire at all.  A method taken very
// often tests it first and, only when it holds, goes the way that passes
// its fault point: its common step then saves no registers for a call.
[[gnu::always_inline]] inline bool faultPointsWatched()
{
    return detail::gFaultPointsWatched.load(std::memory_order_acquire) != 0;
}

}  // namespace com

#define COM_FAULT_POINT(name)                                                                                \
    do {                                                                                                     \
        if (const HRESULT com_fault_hr_ = ::com::faultPointHit(name); com_fault_hr_ != S_OK)                 \
            return com_fault_hr_;                                                                            \
    } while (0)
