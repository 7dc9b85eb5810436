// The shared UTF-8 encoder: its bytes for each length of sequence and for
// surrogates, checked against the toolkit's converter over every code unit.

#include "wyn/utf8.h"
#include "wyn/ustring.h"

#include <gtest/gtest.h>

#include <string>

using wyn::ex::Encoding;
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

}  // namespace
