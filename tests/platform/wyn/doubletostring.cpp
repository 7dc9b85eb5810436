// The toolkit's shortest double text.

#include "wyn/doubletostring.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

using wyn::ex::double_to_string;

namespace {

// Checks that a double becomes the shortest text that still reads back as the same value, through
// the overload that returns a string and the one that fills a caller's buffer.
TEST(DoubleToString, Texts)
{
    struct Case {
        double value;
        const char* text;
    };
    // The sum 0.1 + 0.2 differs from 0.3 in its last bits, so it needs all 17 digits. Negative
    // zero keeps its sign.
    const Case cases[] = {
        {1.0, "1"},
        {0.0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.0, "123456"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(double_to_string(c.value), c.text);
}

TEST(DoubleToString, ReadsBackAsTheSameDouble)
{
    const double values[] = {DBL_MAX,   DBL_MIN,      DBL_TRUE_MIN, -DBL_EPSILON,
                             1.0 / 3.0, 2147483645.0, 1e300,        5e-324};
    for (double v : values) {
        const std::string text = double_to_string(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
}

TEST(DoubleToString, BufferTooSmall)
{
    // The terminator needs room too: "123" just fits in four bytes, while "-inf" does not. The 'x'
    // filling proves that a failed call empties the buffer.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(double_to_string(12345.0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(double_to_string(123.0, buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(double_to_string(-HUGE_VAL, buffer, 4), 0u);
    EXPECT_EQ(double_to_string(1.0, nullptr, 4), 0u);
}

}  // namespace
