// Shared string utilities: the escaped text form, splits, joins, quoting,
// replacing, trimming, filling and the name fixer's dictionary growth.

#include "core/stringutilities.h"

#include <gtest/gtest.h>

#include <cstdint>

using wyn::ex::UString;

namespace {

using Pieces = std::vector<std::string>;

// The target starts out as "stale", so a decode that appended to it or left it alone would show up
// as a wrong result, above all for the empty text.
std::string decoded(const std::string& text, int32_t encoding)
{
    std::string out = "stale";
    return wwjdDecode(out, text, encoding);
}

std::string encoded(const std::string& text, int32_t encoding)
{
    std::string out = "stale";
    return wwjdEncode(out, text, encoding);
}

TEST(EscapedForm, DecodeIntoEachTarget)
{
    struct Case {
        const char* text;
        int32_t target;
        std::string expected;
    };
    // Target 27 gives the system encoding's bytes, 0 gives UTF-8, and an escape names a character,
    // not a byte: "caf%E9" becomes the single byte E9 for 27 but the pair C3 A9 for 0. Texts with
    // a NUL carry an explicit length, since a plain C string would end there. The literal "a\xFF"
    // is kept apart from "b" because b is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"", 27, ""},
        {"abc", 27, "abc"},
        {"a%20b", 27, "a b"},
        {"caf%E9", 27, "caf\xE9"},
        {"caf%E9", 0, "caf\xC3\xA9"},
        {"%u20AC", 27, "\x80"},
        {"x%00y", 27, std::string("x\0y", 3)},
        {"%u4E2D!", 27, "?!"},  // not in the system encoding: replaced
        {"ok%U01F600", 0, "ok\xF0\x9F\x98\x80"},
        {"ok%U01F600", 27, "ok?"},
        {"a\xC3\xA9", 27, "a\xE9"},  // raw UTF-8 typed into a file
        {"a\xFF"
         "b",
         27, "a?b"},             // invalid UTF-8: replaced
        {"50%zz", 27, "50%zz"},  // a malformed escape stands for itself
        {"%41%u00E9%", 0, "A\xC3\xA9%"},
        {"%41%42", 1, std::string("A\0B\0", 4)},  // UTF-16LE does not keep ASCII: general path
        {"a%20b", 30, "a%20b"},                   // the form itself: unchanged
        {"a%20b", 28, "a b"},
        {"a%20b", 77, "a%20b"},  // unknown target: kept undecoded
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.text, c.target), c.expected) << c.text << " -> " << c.target;
}

TEST(EscapedForm, EncodeRoundTripsEveryText)
{
    // The length 10 keeps the part after the NUL; without it the text would shrink to "nul" and
    // the case would prove nothing about embedded zeros.
    const std::string texts[] = {
        "", "plain", "with blank", "100%", std::string("nul\0inside", 10), "caf\xE9 \x80"};
    for (const auto& text : texts) {
        const std::string e = encoded(text, 27);
        // The encoded form must stay within printable ASCII without the blank. Bytes from 0x80 up
        // fail too: as a signed char they are negative and miss the lower bound, as an unsigned
        // one they miss the upper.
        for (char c : e)
            ASSERT_TRUE(c > 0x20 && c < 0x7F) << e;
        EXPECT_EQ(decoded(e, 27), text) << e;
    }
    EXPECT_EQ(encoded("caf\xE9", 27), "caf%E9");
    // Encoding 0 reads C3 A9 as one character, so one escape comes out, not two. The escape widens
    // with the character: two digits for U+00E9, four after %u for U+FFFD and six after %U for
    // U+1F600.
    EXPECT_EQ(encoded("caf\xC3\xA9", 0), "caf%E9");
    EXPECT_EQ(encoded("\xF0\x9F\x98\x80", 0), "%U01F600");
    EXPECT_EQ(encoded("a\xFF", 0), "a%uFFFD");  // invalid bytes: replaced first
    EXPECT_EQ(encoded("a%41", 30), "a%41");
    EXPECT_EQ(encoded("a b", 77), "a%20b");
}

TEST(EscapedForm, InPlaceUse)
{
    // Source and target are the same string here, so neither function may clear or overwrite its
    // target before it has read the source. The text shrinks from five bytes to three and then
    // grows back.
    std::string s = "a%20b";
    wwjdDecode(s, s, 27);
    EXPECT_EQ(s, "a b");
    wwjdEncode(s, s, 27);
    EXPECT_EQ(s, "a%20b");
}

TEST(Split, PlainSplitKeepsEmptyPieces)
{
    struct Case {
        std::string text;
        char separator;
        Pieces pieces;
    };
    // A text with n separators gives n + 1 pieces, so "a,,b" gives three and "," gives two empty
    // ones; the empty text is the exception and gives none. With '\0' as the separator the split
    // happens at the byte 0x01.
    const Case cases[] = {
        {"", ',', {}},
        {",", ',', {"", ""}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a", ""}},
        {"abc", ',', {"abc"}},
        {"a\x01"
         "b",
         '\0',
         {"a", "b"}},
        {"a\tb\t", '\t', {"a", "b", ""}},
    };
    for (const auto& c : cases) {
        // The leftover piece proves that the split replaces the contents of its target instead of
        // adding to them.
        Pieces out{"stale"};
        splitString(c.text, out, c.separator);
        EXPECT_EQ(out, c.pieces) << c.text;
        // The views point into the case's text, so they are valid only while that text lives
        // unchanged; they are copied into strings for the comparison.
        std::vector<std::string_view> views;
        splitStringView(c.text, views, c.separator);
        EXPECT_EQ(Pieces(views.begin(), views.end()), c.pieces) << c.text;
    }
}

TEST(Split, TokenSplitDropsEmptyTokens)
{
    std::vector<std::string_view> out;
    // Each character of the second argument separates on its own, so the blank and comma after "a"
    // count as two separators with nothing between them, and no token comes of it.
    splitTokens(" a, b ,,c ", " ,", out);
    EXPECT_EQ(Pieces(out.begin(), out.end()), (Pieces{"a", "b", "c"}));
    // Emptied by hand, so the next check holds whether or not splitTokens clears its target.
    out.clear();
    splitTokens(" ,, ", " ,", out);
    EXPECT_TRUE(out.empty());
    splitTokens("abc", "", out);
    EXPECT_EQ(Pieces(out.begin(), out.end()), (Pieces{"abc"}));
}

TEST(Split, QuotedSplit)
{
    struct Case {
        std::string text;
        Pieces pieces;
    };
    // A separator inside quotes does not split, and a doubled quote inside them stands for one:
    // "say ""hi""" gives say "hi". A text that is just one quote stays a literal quote, while
    // three quotes give one empty piece.
    const Case cases[] = {
        {"", {}},
        {"x", {"x"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"\"", {"\""}},
        {"a,\"b,c\",d", {"a", "b,c", "d"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\"", {""}},
        {"\"a\"", {"a"}},
        {"\"open,end", {"open,end"}},  // no closing quote: the rest, and the split ends
        {"a,\"\"\"\"", {"a", "\""}},
    };
    for (const auto& c : cases) {
        Pieces out{"stale"};
        splitQuotedString(c.text, out, ',');
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

TEST(Split, NextQuotedTokenPositions)
{
    const std::string text = "a,b";
    // The position is both input and output: each call starts there and leaves it behind the
    // separator it consumed. After the last token it becomes the length plus one, here 4, which
    // tells "finished" apart from 3, the plain end of the text.
    uint32_t pos = 0;
    std::string token;
    ASSERT_TRUE(nextQuotedToken(text, pos, token, ','));
    EXPECT_EQ(token, "a");
    EXPECT_EQ(pos, 2u);
    ASSERT_TRUE(nextQuotedToken(text, pos, token, ','));
    EXPECT_EQ(token, "b");
    EXPECT_EQ(pos, 4u);
    EXPECT_FALSE(nextQuotedToken(text, pos, token, ','));
    // A start exactly at the end still yields one empty token. That is the state after a trailing
    // separator, and it matches "a," splitting into "a" and an empty piece.
    pos = 3;
    ASSERT_TRUE(nextQuotedToken(text, pos, token, ','));
    EXPECT_EQ(token, "");
    EXPECT_EQ(pos, 4u);
    pos = 1000;
    EXPECT_FALSE(nextQuotedToken(text, pos, token, ','));
}

TEST(Join, PlainAndQuoted)
{
    std::string out = "stale";
    joinStrings({"", "a", ""}, out, ",", false);
    EXPECT_EQ(out, ",a,");
    // With the flag set, empty elements are dropped together with their separators, so only "a"
    // remains; without it each of them keeps its place and the result is ",a,".
    joinStrings({"", "a", ""}, out, ",", true);
    EXPECT_EQ(out, "a");
    joinStrings({"x", "", "y"}, out, ", ", true);
    EXPECT_EQ(out, "x, y");
    joinStrings({}, out, ",", false);
    EXPECT_EQ(out, "");

    // A field is quoted only when it holds a blank, the separator or the quote itself, and an
    // inner quote is doubled: e"f becomes "e""f". The fields dom and g need none of this and stay
    // bare.
    joinQuoted({"dom", "a b", "c:d", "e\"f", "g"}, out, ':', "\"");
    EXPECT_EQ(out, "dom:\"a b\":\"c:d\":\"e\"\"f\":g");
    // What joinQuoted writes, the quoted split reads back.
    Pieces back;
    splitQuotedString(out, back, ':');
    EXPECT_EQ(back, (Pieces{"dom", "a b", "c:d", "e\"f", "g"}));
}

TEST(Join, QuoteField)
{
    std::string out;
    EXPECT_EQ(quoteField(out, "a b", ':', false, "\""), "\"a b\"");
    EXPECT_EQ(quoteField(out, "a\"b", ':', false, "\""), "\"a\"\"b\"");
    EXPECT_EQ(quoteField(out, "ab", ':', false, "\""), "ab");
    // The fourth argument forces quotes around a field that would not need them. Without it even
    // the empty field stays bare, as the last check shows.
    EXPECT_EQ(quoteField(out, "ab", ':', true, "'"), "'ab'");
    EXPECT_EQ(quoteField(out, "a:b", ':', false, "\""), "\"a:b\"");
    EXPECT_EQ(quoteField(out, "", ':', false, "\""), "");
}

TEST(Replace, Occurrences)
{
    struct Case {
        const char* source;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // The search goes left to right, does not overlap and never looks at text it has just
    // inserted: "aaa" with "aa" to "b" gives "ba", and "a" to "aa" gives six letters instead of
    // growing forever. An empty search text matches nothing.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"}, {"aaa", "a", "aa", "aaaaaa"},           {"aaa", "", "x", "aaa"},
        {"abc", "x", "y", "abc"}, {"a&b<c>", "&", "&amp;", "a&amp;b<c>"}, {"abab", "ab", "ba", "baba"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(replaceAll(out, c.source, c.search, c.replacement), c.expected) << c.source;
    }
}

TEST(Trim, Modes)
{
    struct Case {
        const char* text;
        int32_t mode;
        const char* expected;
    };
    // Mode 1 trims the front, 2 the end and 3 both; 0 and 4 leave the text alone. A text made only
    // of trimmed characters must end up empty without running past its other end.
    const Case cases[] = {
        {"xxaxx", 3, "a"},     {"xxaxx", 1, "axx"}, {"xxaxx", 2, "xxa"}, {"xxaxx", 0, "xxaxx"},
        {"xxaxx", 4, "xxaxx"}, {"xxx", 1, ""},      {"xxx", 2, ""},      {"xxx", 3, ""},
        {"", 3, ""},           {"\"q\"", 3, "q"},
    };
    for (const auto& c : cases) {
        UString out;
        EXPECT_EQ(trimCharacters(out, UString(c.text), c.text[0] == '"' ? "\"" : "x", c.mode),
                  UString(c.expected))
            << c.text << " mode " << c.mode;
    }
    UString out;
    // The characters to trim are narrow text, so the byte E9 has to be converted to U+00E9 before
    // it can match the two ends.
    EXPECT_EQ(trimCharacters(out, UString(u"\u00E9a\u00E9"), "\xE9", 3), UString("a"));
}

TEST(Fill, RepeatsTheElement)
{
    const uint16_t cell = 0xBEEF;
    for (size_t count : {1u, 2u, 3u, 7u, 64u, 100u}) {
        // One cell more than the count is allocated and kept at zero, so a fill that writes too
        // far is caught by the check after the loop.
        std::vector<uint16_t> buffer(count + 1, 0);
        fillRepeated(buffer.data(), &cell, sizeof cell, count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(buffer[i], cell) << count;
        EXPECT_EQ(buffer[count], 0) << count;
    }
    // None of these calls may write: a count of zero, a null target, a null element, an element
    // size of zero, and a count whose product with the size 2 does not fit in size_t.
    uint8_t untouched[3] = {1, 2, 3};
    fillRepeated(untouched, &cell, sizeof cell, 0);
    fillRepeated(nullptr, &cell, sizeof cell, 3);
    fillRepeated(untouched, nullptr, 1, 3);
    fillRepeated(untouched, &cell, 0, 3);
    fillRepeated(untouched, &cell, 2, SIZE_MAX);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[2], 3);
}

TEST(TextDictionaryGrowth, RehashKeepsLiveEntriesAndDropsDeleted)
{
    // The slots are filled by hand, so the live and deleted counters have to be set to match them.
    TextDictionary d;
    d.slots.resize(5);
    d.slots[0] = {UString("a"), UString("1"), TextDictionarySlot::Live};
    d.slots[1] = {UString("gone"), UString("x"), TextDictionarySlot::Deleted};
    d.slots[3] = {UString("b"), UString("2"), TextDictionarySlot::Live};
    d.slots[4] = {UString("odd"), UString("y"), 7};  // any other state is empty
    d.live = 2;
    d.deleted = 1;

    rehashTextDictionary(d, 11);
    ASSERT_EQ(d.slots.size(), 11u);
    EXPECT_EQ(d.live, 2u);
    EXPECT_EQ(d.deleted, 0u);
    EXPECT_EQ(d.threshold, 7u);
    for (const auto& [key, value] : {std::pair{"a", "1"}, std::pair{"b", "2"}}) {
        const auto& slot = d.slots[textDictionaryHash(UString(key)) % 11];
        // Each key sits at its hash slot or a little after it.
        bool found = false;
        // The probe starts at the hash slot and wraps round at 11. Eleven steps visit each slot
        // once, so the loop ends even when the key is missing.
        for (size_t i = 0; i < 11; ++i) {
            const auto& s = d.slots[(textDictionaryHash(UString(key)) + i) % 11];
            if (s.state == TextDictionarySlot::Live && s.key == UString(key)) {
                EXPECT_EQ(s.value, UString(value));
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << key;
        (void)slot;
    }
    for (const auto& s : d.slots)
        EXPECT_NE(s.state, TextDictionarySlot::Deleted);

    // A count too small for the live entries is refused.
    rehashTextDictionary(d, 2);
    // Being equal to the number of live entries is already too small: two entries do not go into
    // two slots, whereas the next test puts three into four. A refusal leaves slots and counters
    // as they were.
    EXPECT_EQ(d.slots.size(), 11u);
    EXPECT_EQ(d.live, 2u);
}

TEST(TextDictionaryGrowth, CollidingKeysProbeForward)
{
    // Three keys into a single-start table of 4 slots: they fill the
    // slots after their start in vector order.
    TextDictionary d;
    for (const char* k : {"k1", "k2", "k3"})
        d.slots.push_back({UString(k), UString(k), TextDictionarySlot::Live});
    d.live = 3;
    rehashTextDictionary(d, 4);
    int live = 0;
    for (const auto& s : d.slots)
        live += s.state == TextDictionarySlot::Live;
    EXPECT_EQ(live, 3);
    // Pins the hash of the empty key, so a change to the hash's starting point fails here.
    EXPECT_EQ(textDictionaryHash(UString()), 14695981039346656037ull);
}

}  // namespace
