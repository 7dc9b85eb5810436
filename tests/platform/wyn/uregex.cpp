// Regular expressions in the two dialects the plug-in uses.

#include "wyn/exceptions.h"
#include "wyn/uregex.h"

#include <gtest/gtest.h>

using wyn::ex::ObsoleteRegexp;
using wyn::ex::RegexMatch;
using wyn::ex::URegex;
using wyn::ex::UString;

namespace {

// Checks two regular expression classes whose dialects differ: URegex works on Unicode text, and
// ObsoleteRegexp treats braces as literals and one byte as one character. In both, matches() needs
// the pattern to cover the whole text, while find() accepts a match anywhere. Either can fill a
// RegexMatch with positions, and an invalid pattern throws on construction.
TEST(URegex, WholeMatchAndFind)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool whole;
        bool found;
    };
    const Case cases[] = {
        {"^$\\(.*\\)", "$(NAME)", true, true},  // '$' mid-pattern is a literal
        {"^$\\(.*\\)", "NAME", false, false},
        {"^[a-zA-Z]{2,}:$", "LPT:", true, true},
        {"^[a-zA-Z]{2,}:$", "C:", false, false},
        {"^[a-zA-Z]{2,}:$", "COM:\n", false, false},  // '$' is the very end
        {"a$|b", "xa", false, true},
        {"^[a-z_]+\\(", "coded_domain(x)", false, true},
        {"\\.[a-zA-Z0-9]+", "png .png", false, true},
    };
    for (const auto& c : cases) {
        const URegex re{UString(c.pattern)};
        EXPECT_EQ(re.matches(UString(c.text)), c.whole) << c.pattern << " / " << c.text;
        EXPECT_EQ(re.find(UString(c.text)), c.found) << c.pattern << " / " << c.text;
    }
}

TEST(URegex, GroupsFlagsAndStartPosition)
{
    // Group 2 is greedy and takes the trailing blanks, which leaves none for the " *" after it.
    const URegex body{UString("^ *(where)? *(.*) *$"), wyn::ex::RegexCaseInsensitive};
    const UString text("  WHERE a = 1  ");
    RegexMatch m;
    ASSERT_TRUE(body.matches(text, &m));
    // Group 0 is the whole match, so two pairs of parentheses give three entries.
    ASSERT_EQ(m.groups.size(), 3u);
    EXPECT_EQ(URegex::group(text, m, 1), UString("WHERE"));
    EXPECT_EQ(URegex::group(text, m, 2), UString("a = 1  "));
    EXPECT_EQ(URegex::group(text, m, 7), UString());

    const UString plain("a = 1");
    ASSERT_TRUE(body.matches(plain, &m));
    // An optional group that took no part gives empty text, just as an empty match would; the
    // matched flag tells them apart.
    EXPECT_FALSE(m.groups[1].matched);
    EXPECT_EQ(URegex::group(plain, m, 1), UString());

    const URegex dot{UString("a.b")};
    EXPECT_FALSE(dot.matches(UString("a\nb")));
    EXPECT_TRUE(URegex(UString("a.b"), wyn::ex::RegexDotAll).matches(UString("a\nb")));

    const URegex x{UString("x")};
    ASSERT_TRUE(x.find(UString("x-x"), &m, 1));
    EXPECT_EQ(m.begin(), 2u);
    // A start at or past the end of the text gives no match and does not throw.
    EXPECT_FALSE(x.find(UString("x-x"), &m, 3));
    EXPECT_FALSE(x.find(UString("x"), &m, 9));
}

TEST(URegex, InvalidPatternThrows)
{
    EXPECT_THROW(URegex{UString("(")}, wyn::ex::RegexException);
    EXPECT_THROW(URegex{UString("[a-")}, wyn::ex::RegexException);
    EXPECT_THROW(ObsoleteRegexp("a)"), wyn::ex::RegexException);
}

TEST(ObsoleteRegexp, OlderDialect)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool whole;
        bool found;
    };
    // Braces are literals here, so "a{2}" matches those four characters and not "aa". A ']' placed
    // first in a set is a member of it, and '$' anchors just at the end of the pattern.
    const Case cases[] = {
        {"^geodb_text{[0-9]+}.", "geodb_text{12}.x", false, true},
        {"^geodb_text{[0-9]+}.", "geodb_text{}.x", false, false},
        {"^geodb_text{[0-9]+}.", "geodb_text{1a}.x", false, false},
        {"^geodb_text{[0-9]+}.", "xgeodb_text{1}.x", false, false},
        {"[0-9][-+][0-9]+$", "1.5-3", false, true},
        {"[0-9][-+][0-9]+$", "1.5-3x", false, false},
        {"[0-9][-+][0-9]+$", "2.25+04", false, true},
        {".*.lock", "data.lock", true, true},
        {".*.lock", "data.lockx", false, true},
        {".lock", "a.lock", false, true},
        {"", "", true, true},
        {"", "a", false, true},
        {"a.b",
         "a\xE9"
         "b",
         true, true},  // one byte is one character
        {"[]x]", "]", true, true},
        {"[[]", "[", true, true},
        {"a{2}", "a{2}", true, true},
        {"a$b", "a$b", true, true},
    };
    for (const auto& c : cases) {
        const ObsoleteRegexp re(c.pattern);
        EXPECT_EQ(re.matches(c.text), c.whole) << c.pattern << " / " << c.text;
        EXPECT_EQ(re.find(c.text), c.found) << c.pattern << " / " << c.text;
    }
}

TEST(ObsoleteRegexp, MatchPositionsAreByteOffsets)
{
    const ObsoleteRegexp re("[0-9][-+][0-9]+$");
    RegexMatch m;
    ASSERT_TRUE(re.find("\xE9\xE9"
                        "1.5-3",
                        &m));
    // Two bytes E9, then '1' and '.', come before the '5', so the match begins at 4; the end is
    // exclusive.
    EXPECT_EQ(m.begin(), 4u);
    EXPECT_EQ(m.end(), 7u);
    ASSERT_TRUE(re.find(UString(u"\u4E2D"
                                "1.5-3"),
                        &m));
    // The Chinese character counts as one position. As three UTF-8 bytes it would move the start
    // to 5.
    EXPECT_EQ(m.begin(), 3u);
}

}  // namespace
