/*
 * Pins down the small text helpers: comparison and search without regard to case, and conversion
 * of wide strings to encoded bytes. The comparisons return a sign or difference while the key form
 * returns a bool, so 0 means equal in one and different in the other.
 */
#include "core/smallstrings.h"

#include "wyn/encoding.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SmallStrings, EqualsIgnoreCase)
{
    EXPECT_EQ(equalsIgnoreCase("ABC", "abc", 3), 0);
    EXPECT_EQ(equalsIgnoreCase("x", "y", 0), 0);
    // The result is the difference of the first unequal letters after folding, here 1.
    EXPECT_EQ(equalsIgnoreCase("abd", "ABC", 3), 'd' - 'c');
    EXPECT_LT(equalsIgnoreCase("A", "b", 1), 0);
    // Only ASCII letters fold, as in the "C" locale.
    EXPECT_NE(equalsIgnoreCase("\xC9", "\xE9", 1), 0);
    EXPECT_TRUE(equalsIgnoreCaseKey("Shape", "SHAPE"));
    EXPECT_FALSE(equalsIgnoreCaseKey("Shape", "SHAPES"));
}

TEST(SmallStrings, FindIgnoreCase)
{
    const char* text = "Polyline";
    const std::size_t n = std::strlen(text);
    EXPECT_EQ(findIgnoreCase(text, n, 0, "LINE", 4), 4);
    // The start position is included in the search, and results count from the beginning of the
    // text, not from the start position.
    EXPECT_EQ(findIgnoreCase(text, n, 4, "LINE", 4), 4);
    EXPECT_EQ(findIgnoreCase(text, n, 5, "LINE", 4), -1);
    EXPECT_EQ(findIgnoreCase(text, n, 3, "", 0), 3);
    EXPECT_EQ(findIgnoreCase(text, n, 0, "POLYLINES", 9), -1);
    EXPECT_EQ(findIgnoreCase(text, n, 0, "gon", 3), -1);
}

TEST(SmallStrings, CompareStrings)
{
    struct Case {
        const char* left;
        const char* right;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"abc", "ABCD", true, -1}, {"abd", "ABC", true, 1},  {"Abc", "aBC", true, 0},
        {"Abc", "abc", false, -1}, {"abc", "abc", false, 0}, {"b", "abc", false, 1},
        {"ABCD", "abc", true, 1},
    };
    // Results are exactly -1, 0 or 1. With equal beginnings the shorter text comes first.
    for (const Case& c : cases)
        EXPECT_EQ(compareStrings(c.left, c.right, c.ignoreCase), c.expected) << c.left << " " << c.right;
}

TEST(SmallStrings, ResolveEncodingAndConversion)
{
    // The expected codes for 27 and 28 are computed, since what they resolve to is left to
    // Encoding.
    EXPECT_EQ(resolveEncoding(27), wyn::ex::Encoding(27).resolved().code());
    EXPECT_EQ(resolveEncoding(28), wyn::ex::Encoding(28).resolved().code());
    EXPECT_EQ(resolveEncoding(1), 1);
    EXPECT_EQ(resolveEncoding(30), 30);

    std::string out;
    const wyn::ex::UString text(u"caf\u00e9");
    EXPECT_EQ(uStringToEncodedString(text, out, 0), "caf\xC3\xA9");
    EXPECT_EQ(ustringToStdString(text, out, resolveEncoding(27)), "caf\xE9");
    const wyn::ex::UString greek(u"\u03a9");
    // A character the target encoding lacks must raise an exception rather than be replaced.
    EXPECT_THROW(ustringToStdString(greek, out, 2), wyn::ex::TranscodingException);
}

}  // namespace
