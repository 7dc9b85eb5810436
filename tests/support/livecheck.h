// The listener behind geodb_test_main.
#pragma once

#include <gtest/gtest.h>

namespace geodb::test {

// Before each test: clears fault injection, the journal (turned on) and the thread's
// error info.  After each test: clears them again (so that a fired fault's
// error object is not counted), then fails the test for every registered
// live counter that is not zero.
class LiveObjectCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;
};

void resetComTestState();

}  // namespace geodb::test
