// Toolkit strings and string arrays: casing, comparison, searching and
// splitting.

#include "wyn/exceptions.h"
#include "wyn/ustring.h"
#include "wyn/ustringarray.h"

#include <gtest/gtest.h>

using wyn::ex::UString;
using wyn::ex::UStringArray;

namespace {

// Checks UString's casing, comparison, searching and splitting, and the UStringArray that split()
// returns and join() turns back into text. Case rules are those of Unicode, so a change of case
// may change the length. Positions count from zero, and checked access past the end throws
// OutOfRangeException.
TEST(UString, CaseOperationsAreUnicode)
{
    EXPECT_EQ(UString(u"Stra\u00DFe").foldCase(), UString("strasse"));
    EXPECT_EQ(UString(u"stra\u00DFe").toUpper(), UString("STRASSE"));
    EXPECT_EQ(UString(u"\u00C9COLE").toLower(), UString(u"\u00E9cole"));
    EXPECT_EQ(UString(u"\u03A3\u039F\u03A6\u0399\u0391").foldCase(),
              UString(u"\u03C3\u03BF\u03C6\u03B9\u03B1"));
    EXPECT_EQ(UString().toUpper(), UString());
}

TEST(UString, CompareWithAndWithoutCase)
{
    // Without the case flag, code order decides: 'A' comes before 'a'.
    EXPECT_EQ(UString("Abc").compare(UString("abc")), -1);
    EXPECT_EQ(UString("abc").compare(UString("Abc")), 1);
    EXPECT_EQ(UString("Abc").compare(UString("aBC"), true), 0);
    EXPECT_TRUE(UString(u"MASSE").equalsIgnoreCase(UString(u"ma\u00DFe")));
    EXPECT_FALSE(UString("shape").equalsIgnoreCase(UString("SHAPES")));
    EXPECT_LT(UString("a"), UString("b"));
}

TEST(UString, SearchesAndSubstrings)
{
    const UString s("geodb_polygon");
    EXPECT_TRUE(s.startsWith(UString("geodb_")));
    EXPECT_TRUE(s.endsWith(UString("gon")));
    EXPECT_TRUE(s.contains(UString("_poly")));
    EXPECT_EQ(s.find(UString("o")), 2u);
    EXPECT_EQ(s.find(u'o', 3), 7u);
    EXPECT_EQ(s.find(UString("x")), UString::npos);
    EXPECT_EQ(s.substr(6, 4), UString("poly"));
    // The text has 13 characters, so a start of 13 is still valid and gives an empty string, while
    // 14 throws.
    EXPECT_EQ(s.substr(13), UString());
    EXPECT_THROW(s.substr(14), wyn::ex::OutOfRangeException);
}

TEST(UString, SplitKeepsEmptyPieces)
{
    struct Case {
        const char* text;
        std::vector<const char*> pieces;
    };
    // A separator at the end adds an empty piece, so "," gives two pieces, but empty text gives
    // none.
    const Case cases[] = {
        {"", {}}, {"a", {"a"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {",", {"", ""}},
    };
    for (const auto& c : cases) {
        const UStringArray pieces = UString(c.text).split(u',');
        // Stops the test on a wrong count, before the loop could index past the expected pieces.
        ASSERT_EQ(pieces.count(), c.pieces.size()) << c.text;
        for (size_t i = 0; i < pieces.count(); ++i)
            EXPECT_EQ(pieces[i], UString(c.pieces[i])) << c.text;
    }
    const UStringArray multi = UString("a::b::").split(UString("::"));
    EXPECT_EQ(multi, (UStringArray{UString("a"), UString("b"), UString()}));
}

TEST(UStringArray, CheckedAccessAndJoin)
{
    UStringArray a{UString("x"), UString(""), UString("z")};
    EXPECT_EQ(a.join(UString(":")), UString("x::z"));
    EXPECT_EQ(UStringArray().join(UString(":")), UString());
    EXPECT_TRUE(a.contains(UString("z")));
    EXPECT_FALSE(a.contains(UString("Z")));
    // The exception is caught by hand because its message is checked as well as its type.
    try {
        (void)a.at(3);
        FAIL() << "no exception";
    } catch (const wyn::ex::OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "wyn::vector::at() index out of range");
    }
    // at() gives a reference that can be assigned through, as the join below confirms.
    a.at(1) = UString("y");
    EXPECT_EQ(a.join(UString(",")), UString("x,y,z"));
}

}  // namespace
