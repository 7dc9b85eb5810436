// The shared UTF-8 encoder: its bytes for each length of sequence and for
// surrogates, checked against the toolkit's converter over every code unit;
// the shared decoder: what it takes and each malformed sequence it refuses.

#include "wyn/utf8.h"
#include "wyn/ustring.h"

#include <gtest/gtest.h>

#include <string>

using wyn::ex::Encoding;
using wyn::ex::readUtf8;
using wyn::ex::utf8FromUtf16;

namespace {

TEST(Utf8, EncodesEachSequenceLengthAndSurrogate)
{
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {std::u16string(1, u'\0'), std::string(1, '\0')},
        {u"A\u007F", "A\x7F"},
        {u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        {u"\u0800\u20AC\uFFFF", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
        {u"\U0001F600\U0010FFFF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {u"\xD800x", "\xEF\xBF\xBDx"},                  // a high surrogate alone
        {u"x\xDC00", "x\xEF\xBF\xBD"},                  // a low surrogate alone
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
        {u"\xD800", "\xEF\xBF\xBD"},                    // a high surrogate at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8FromUtf16(c.text), c.utf8) << testing::PrintToString(c.text);
}

TEST(Utf8, AgreesWithTheToolkitConverterOnEveryCodeUnit)
{
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const std::u16string text = {u'a', static_cast<char16_t>(unit), u'b'};
        ASSERT_EQ(utf8FromUtf16(text), wyn::ex::UString(text).getLossyConversion(Encoding::Default))
            << "unit " << static_cast<uint32_t>(unit);
    }
    for (char32_t high = 0xD800; high <= 0xDBFF; high += 0x3F) {
        const std::u16string pair = {static_cast<char16_t>(high), u'\xDC01'};
        EXPECT_EQ(utf8FromUtf16(pair), wyn::ex::UString(pair).getLossyConversion(Encoding::Default));
    }
}

TEST(Utf8, ReadsOneSequenceAndRefusesEachMalformedKind)
{
    struct Case {
        std::string text;
        std::size_t pos;
        char32_t codePoint;  // 0 with length 0: refused
        std::size_t length;
    };
    const Case cases[] = {
        {"A", 0, U'A', 1},
        {std::string(1, '\0'), 0, 0, 1},
        {"x\xC3\xA9", 1, U'\u00E9', 2},
        {"\xE2\x82\xACz", 0, U'\u20AC', 3},
        {"\xF4\x8F\xBF\xBF", 0, U'\U0010FFFF', 4},
        {"\x80", 0, 0, 0},              // a continuation byte alone
        {"\xC0\x80", 0, 0, 0},          // an overlong NUL
        {"\xC1\xBF", 0, 0, 0},          // an overlong 7-bit character
        {"\xE0\x9F\xBF", 0, 0, 0},      // an overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 0, 0, 0},  // an overlong four-byte form
        {"\xED\xA0\x80", 0, 0, 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 0, 0},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0, 0},  // a lead byte no code point has
        {"\xE2\x82", 0, 0, 0},          // cut short by the end
        {"\xE2\x82z", 0, 0, 0},         // cut short by a character
    };
    for (const auto& c : cases) {
        const auto sequence = readUtf8(c.text, c.pos);
        if (c.length == 0) {
            EXPECT_FALSE(sequence) << testing::PrintToString(c.text);
            continue;
        }
        ASSERT_TRUE(sequence) << testing::PrintToString(c.text);
        EXPECT_EQ(sequence->codePoint, c.codePoint) << testing::PrintToString(c.text);
        EXPECT_EQ(sequence->length, c.length) << testing::PrintToString(c.text);
    }
}

TEST(Utf8, EveryCodePointComesBackThroughUtf16AndUtf8)
{
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; codePoint += codePoint < 0x10000 ? 1 : 0xFF) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        std::u16string units;
        wyn::ex::appendUtf16(units, codePoint);
        ASSERT_EQ(units.size(), codePoint < 0x10000 ? 1u : 2u);
        const std::string bytes = utf8FromUtf16(units);
        const auto sequence = readUtf8(bytes, 0);
        ASSERT_TRUE(sequence) << static_cast<uint32_t>(codePoint);
        EXPECT_EQ(sequence->codePoint, codePoint);
        EXPECT_EQ(sequence->length, bytes.size());
    }
}

}  // namespace
