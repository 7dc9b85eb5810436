// The host's escaped text form: its exact encoding, its round trip over
// every UTF-16 code unit, and the decoders' handling of bad input.

#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <gtest/gtest.h>

#include <string>

namespace escaped = wyn::ex::escaped;
using wyn::ex::Encoding;

namespace {

// Checks the escaped text form, in which UTF-16 text is carried as printable ASCII. The encoder is
// compared with exact output and then run over the whole range of code units, with the decoder
// bringing the text back. Further tests cover the strict decoder, which reports where bad input
// starts, the lossy one, the ASCII prefix decoder and the one that converts to a chosen encoding.
TEST(EscapedText, EncodesAsDocumented)
{
    struct Case {
        std::u16string text;
        const char* escaped;
    };
    // Units up to FF take two hex digits, larger ones "%u" with four, and a surrogate pair "%U"
    // with six. The percent sign is escaped itself, so a literal one cannot be read as the start
    // of an escape.
    const Case cases[] = {
        {u"", ""},
        {u"Abc!~", "Abc!~"},
        {u"a b", "a%20b"},
        {u"50%", "50%25"},
        {std::u16string(1, u'\0'), "%00"},
        {u"\t\n\x7F", "%09%0A%7F"},
        {u"caf\u00E9", "caf%E9"},
        {u"\u20AC", "%u20AC"},
        {u"\U0001F600", "%U01F600"},
        {u"\xD800x", "%uD800x"},
        {u"\xDC00\xD800", "%uDC00%uD800"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escaped::encode(c.text), c.escaped);
}

TEST(EscapedText, EveryCodeUnitRoundTripsThroughPrintableAscii)
{
    std::u16string all;
    // The counter is wider than char16_t, which would wrap from FFFF to 0 and never end the loop.
    for (uint32_t u = 0; u <= 0xFFFF; ++u)
        all += static_cast<char16_t>(u);
    all += u"\U0001F600\U0010FFFF";
    const std::string text = escaped::encode(all);
    for (const char c : text)
        ASSERT_TRUE(c > 0x20 && c < 0x7F) << static_cast<int>(c);
    std::u16string back;
    ASSERT_TRUE(escaped::decode(text, back));
    EXPECT_EQ(back, all);
}

TEST(EscapedText, DecoderIsLenientAboutHandTypedText)
{
    std::u16string out;
    ASSERT_TRUE(escaped::decode("a b%e9%u20ac\xC3\xA9", out));
    EXPECT_EQ(out, u"a b\u00E9\u20AC\u00E9");
    // A surrogate pair written as two code units decodes to the pair.
    ASSERT_TRUE(escaped::decode("%uD83D%uDE00", out));
    EXPECT_EQ(out, u"\U0001F600");
}

TEST(EscapedText, MalformedInputIsReportedWhereItStarts)
{
    struct Case {
        const char* text;
        size_t offset;
    };
    const Case cases[] = {
        {"%", 0},        {"ab%4", 2},     {"%G0", 0},    {"x%u12", 1},    {"%U10FFFG", 0},
        {"%U110000", 0}, {"%UDFFFFF", 0}, {"ok\xFF", 2}, {"\xE2\x82", 0},
    };
    for (const auto& c : cases) {
        std::u16string out;
        // The value 99 matches no expected offset, so a decoder that failed to set it would be
        // noticed.
        size_t offset = 99;
        EXPECT_FALSE(escaped::decode(c.text, out, &offset)) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
    // The first '%' is followed by another and not by hex digits, so it stays, and "%41" becomes
    // 'A'.
    EXPECT_EQ(escaped::decodeLossy("100%%41\xFF"), u"100%A\uFFFD");
}

TEST(EscapedText, TryAsciiStopsAtTheFirstNonAsciiCharacter)
{
    struct Case {
        const char* text;
        const char* out;
        size_t consumed;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "abc", 3},
        {"a%20b%41", "a bA", 8},
        {"ab%E9c", "ab", 2},
        {"ab%u0041%u00E9", "abA", 8},
        {"ab\xC3\xA9", "ab", 2},
        {"ab%zz", "ab", 2},
    };
    for (const auto& c : cases) {
        // The initial '>' shows that decoded text is appended. The count returned is of input
        // bytes: "a%20b%41" consumes 8 but adds 4 characters.
        std::string out = ">";
        EXPECT_EQ(wyn::ex::detail::wwjdDecode_tryascii(c.text, out), c.consumed) << c.text;
        EXPECT_EQ(out, std::string(">") + c.out) << c.text;
    }
}

TEST(EscapedText, GeneralDecoderConvertsOrThrows)
{
    using wyn::ex::detail::wwjdDecode;
    EXPECT_EQ(wwjdDecode("caf%E9", Encoding::System), "caf\xE9");
    EXPECT_EQ(wwjdDecode("caf%E9", Encoding::Default), "caf\xC3\xA9");
    EXPECT_EQ(wwjdDecode("%u20AC", Encoding::System), "\x80");
    // This escape is well formed but its character is not in windows-1252; the next one is cut
    // short, hence the different exception.
    EXPECT_THROW(wwjdDecode("%u4E2D", Encoding::System), wyn::ex::TranscodingException);
    EXPECT_THROW(wwjdDecode("%u4", Encoding::Default), wyn::ex::BadEncodingException);
}

}  // namespace
