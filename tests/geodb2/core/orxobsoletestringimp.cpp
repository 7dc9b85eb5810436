/*
 * Exercises a byte string and an array of such strings: assignment, escaping, searching, removal
 * and splitting. Texts are held by length, not up to the first NUL, and the tests compare whole
 * byte sequences so that a cut at a NUL shows up. Two helpers turn an array into plain strings and
 * build one from literals. The splitting tests run one table of cases through both split methods,
 * which treat separators and empty pieces differently.
 */
#include "core/orxobsoletestringimp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each element by pointer and length, because building a string from the pointer alone
// would stop at an embedded NUL.
std::vector<std::string> items(const ORXObsoleteStringArrayImp& a)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a.count(); ++i)
        out.emplace_back(a.getElementText(i), a[i].length());
    return out;
}

ORXObsoleteStringArrayImp arrayOf(std::initializer_list<const char*> texts)
{
    ORXObsoleteStringArrayImp a;
    for (const char* t : texts)
        a.append(t);
    return a;
}

using Strings = std::vector<std::string>;

TEST(ORXObsoleteStringImp, AssignNKeepsEmbeddedNulsAndSurvivesOverlap)
{
    ORXObsoleteStringImp s("abcdef");
    // The source is the string's own buffer, so clearing or freeing the old text before copying
    // would destroy what is to be assigned.
    s.assignN(s.data(), 3);
    EXPECT_EQ(s.str(), "abc");

    s.assign("xyzxyz");
    // From offset 2 "xyzxyz" reads "zxyz", and its first three bytes are "zxy". Source and
    // destination overlap, so the bytes must survive being moved within one buffer.
    s.assignN(s.data() + 2, 3);  // source inside the current text
    EXPECT_EQ(s.str(), "zxy");

    // The count rules, not the NUL: three bytes are kept, and a terminator still follows them at
    // index 3.
    s.assignN("a\0b", 3);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(std::string(s.data(), 3), std::string("a\0b", 3));
    EXPECT_EQ(s.data()[3], '\0');

    s.assignN("abc", 0);
    EXPECT_EQ(s.length(), 0u);
    // Assigning null empties the text and returns null.
    EXPECT_STREQ(s.assign(nullptr), nullptr);
    EXPECT_TRUE(s.empty());
}

// Row after row the same text object takes the value of one attribute:
// as long as the text before, shorter or longer, only the new one is left.
TEST(ORXObsoleteStringImp, AssignNOverAHeldTextOfAnyLengthLeavesOnlyTheNewOne)
{
    ORXObsoleteStringImp s;
    const std::string texts[] = {"feature 10",
                                 "feature 11",
                                 "feature 9",
                                 std::string("a\0c", 3),
                                 "a text longer than any of the texts before it",
                                 "x",
                                 ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        s.assignN(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_EQ(s.str(), text);
        // When a shorter text replaces a longer one, old bytes may remain behind it, so the
        // terminator has to move to the new end.
        EXPECT_EQ(s.data()[text.size()], '\0');
    }
}

TEST(ORXObsoleteStringImp, EscapedFormRoundTrips)
{
    // "a b%" and a Latin-1 letter in the system encoding (windows-1252).
    const std::string original = "a b%\xE9";
    ORXObsoleteStringImp s(original);
    // The exact escaped form is left open; what counts is that no space remains, that the text
    // changed and that decoding brings back every byte, including the literal percent sign.
    s.toEncoding27();
    EXPECT_EQ(s.str().find(' '), std::string::npos) << s.str();
    EXPECT_NE(s.str(), original);
    s.fromEncoding27();
    EXPECT_EQ(s.str(), original);

    ORXObsoleteStringImp u(std::string("caf\xC3\xA9"));  // UTF-8, encoding 0
    u.toEncoding0();
    u.fromEncoding0();
    EXPECT_EQ(u.str(), "caf\xC3\xA9");
}

TEST(ORXObsoleteStringImp, MalformedEscapedTextDecodesLossily)
{
    // No hex digits follow the percent sign, so it isn't an escape; it stays as it is instead of
    // failing or being dropped.
    ORXObsoleteStringImp s("100%");
    s.fromEncoding27();
    EXPECT_EQ(s.str(), "100%");
}

TEST(ORXObsoleteStringArrayImp, IndexOfFindsFirstExactMatch)
{
    auto a = arrayOf({"Shape", "abc", "Shape", "abcd"});
    // "Shape" stands at 0 and 2, and the first position wins.
    EXPECT_EQ(a.indexOfString(ORXObsoleteStringImp("Shape")), 0u);
    EXPECT_EQ(a.indexOf("abcd"), 3u);
    // "ab" is only the start of two elements, and "Shapes" below is longer than any match; neither
    // a prefix nor an extension counts as equal.
    EXPECT_EQ(a.indexOf("ab"), IORXStringArray::kORXNotFound);
    EXPECT_EQ(a.indexOf("Shapes"), IORXStringArray::kORXNotFound);
    EXPECT_TRUE(a.find("abc"));
    EXPECT_FALSE(a.find("ABC"));
    EXPECT_TRUE(a.containsString(ORXObsoleteStringImp("abcd")));
}

TEST(ORXObsoleteStringArrayImp, IgnoreCaseNeedsSameLength)
{
    auto a = arrayOf({"x", "Shape"});
    EXPECT_EQ(a.indexOfStringIgnoreCase(ORXObsoleteStringImp("SHAPE")), 1u);
    // Ignoring case doesn't loosen the length: one letter more or, as below, one less is no match.
    EXPECT_EQ(a.indexOfIgnoreCase("SHAPES"), IORXStringArray::kORXNotFound);
    EXPECT_TRUE(a.containsStringIgnoreCase(ORXObsoleteStringImp("sHaPe")));
    EXPECT_FALSE(a.containsStringIgnoreCase(ORXObsoleteStringImp("SHAP")));
}

TEST(ORXObsoleteStringArrayImp, RemoveAllKeepsOrderOfOthers)
{
    auto a = arrayOf({"a", "b", "a", "c"});
    // The result is the number of elements removed, here those at 0 and 2; the rest close up in
    // their old order.
    EXPECT_EQ(a.removeAll("a"), 2u);
    EXPECT_EQ(items(a), (Strings{"b", "c"}));
    EXPECT_EQ(a.removeAllString(ORXObsoleteStringImp("z")), 0u);
    EXPECT_EQ(a.removeString("c"), 1u);
    EXPECT_EQ(items(a), (Strings{"b"}));
}

TEST(ORXObsoleteStringArrayImp, ElementAccessCopiesBytes)
{
    ORXObsoleteStringArrayImp a;
    ORXObsoleteStringImp withNul(std::string("p\0q", 3));
    a.appendString(withNul);
    ORXObsoleteStringImp out("old");
    // The former content of out is replaced completely, and the embedded NUL comes along.
    EXPECT_EQ(a.getElement(0, out), 0u);
    EXPECT_EQ(out.str(), std::string("p\0q", 3));
    EXPECT_EQ(a.setElement(0, ORXObsoleteStringImp("new")), 0u);
    EXPECT_STREQ(a.getElementText(0), "new");
    // element gives access to the stored text itself, so a change made through it shows in the
    // array.
    a.element(0)->assign("via element");
    EXPECT_STREQ(a.getElementText(0), "via element");
    a.clear();
    EXPECT_EQ(a.count(), 0u);
}

// One input with the results expected from both split methods. For " a, b ,,c " with separators "
// ,", plain cuts at spaces only and keeps the empty ends: "", "a,", "b", ",,c", "". Tokens cut at
// both characters and drop empty pieces: "a", "b", "c".
struct SplitCase {
    const char* text;
    const char* separators;
    Strings plain;   // appendSplit at the first separator character
    Strings tokens;  // appendSplitText with all of them
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, AppendsPieces)
{
    const SplitCase& c = GetParam();
    // Starts with an element already in place to show that splitting appends and doesn't clear the
    // array.
    ORXObsoleteStringArrayImp plain = arrayOf({"kept"});
    plain.appendSplit(c.text, c.separators);
    Strings expectedPlain{"kept"};
    expectedPlain.insert(expectedPlain.end(), c.plain.begin(), c.plain.end());
    EXPECT_EQ(items(plain), expectedPlain);

    ORXObsoleteStringArrayImp tokens;
    tokens.appendSplitText(c.text, c.separators);
    EXPECT_EQ(items(tokens), c.tokens);
}

// Empty text gives no piece at all, yet a lone "," gives plain two empty ones. With no separators
// given, plain cuts at the byte 01 while tokens leave the text whole. The literals with that byte
// are written in two parts because \x01b would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
                         testing::Values(SplitCase{"", ",", {}, {}}, SplitCase{",", ",", {"", ""}, {}},
                                         SplitCase{"a,,b", ",", {"a", "", "b"}, {"a", "b"}},
                                         SplitCase{"a,", ",", {"a", ""}, {"a"}},
                                         SplitCase{
                                             " a, b ,,c ", " ,", {"", "a,", "b", ",,c", ""}, {"a", "b", "c"}},
                                         SplitCase{"a\x01"
                                                   "b",
                                                   "",
                                                   {"a", "b"},
                                                   {"a\x01"
                                                    "b"}}));

}  // namespace
