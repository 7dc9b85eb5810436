/*
 * Gives each test the same clean fault, journal and error-info state, and afterwards turns
 * leftover live-object counts into failures of that test.
 */
#include "livecheck.h"

#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/live.h"

namespace geodb::test {

void resetComTestState()
{
    com::faults().reset();
    com::journal().clear();
    com::journal().enable(true);
    SetErrorInfo(0, nullptr);
}

void LiveObjectCheck::OnTestStart(const ::testing::TestInfo&)
{
    resetComTestState();
}

void LiveObjectCheck::OnTestEnd(const ::testing::TestInfo&)
{
    resetComTestState();
    // ADD_FAILURE does not leave the loop, so each leftover counter is reported by name.
    for (const auto& [name, value] : com::liveCounters().nonZero())
        ADD_FAILURE() << "live-object count \"" << name << "\" is " << value
                      << " after the test (expected 0)";
}

}  // namespace geodb::test
