// The progress line of long runs.
#include "progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using orxtranslate::Progress;

// Checks the counter behind the progress line: with an interval of an hour 1000 ticks are counted
// but nothing is printed, and with an interval of zero a single tick of 3 prints at once and again
// at the finish.
TEST(Progress, QuietOnShortRuns)
{
    std::ostringstream out;
    Progress progress(out, "features read", std::chrono::hours(1));
    for (int i = 0; i < 1000; ++i)
        progress.tick();
    progress.finish();
    EXPECT_EQ(progress.count(), 1000u);
    EXPECT_EQ(out.str(), "");
}

TEST(Progress, ReportsWhenTheIntervalHasPassed)
{
    std::ostringstream out;
    Progress progress(out, "features written", std::chrono::nanoseconds(0));
    progress.tick(3);
    progress.finish();
    const std::string text = out.str();
    EXPECT_NE(text.find("orx-translate: 3 features written in "), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // one while running, one at the end
}

}  // namespace
