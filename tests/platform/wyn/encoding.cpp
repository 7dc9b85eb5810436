// Encodings of toolkit strings: round trips, invalid input, unrepresentable
// characters and the lossy conversion.

#include "wyn/encoding.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <gtest/gtest.h>

#include <string>

using wyn::ex::BadEncodingException;
using wyn::ex::Encoding;
using wyn::ex::TranscodingException;
using wyn::ex::UString;

namespace {

// Checks how UString converts to and from bytes in each encoding, and what happens when a
// conversion cannot be exact. The strict calls throw: BadEncodingException for malformed bytes,
// TranscodingException for text the target cannot hold or for an unknown encoding code. The lossy
// calls put a replacement in place of what they cannot convert. Embedded NULs count as ordinary
// characters, so test data that holds them is built with an explicit length.
const std::u16string kNul(u"a\0b", 3);

TEST(Encoding, CodesNamesAndResolution)
{
    struct Case {
        int32_t code;
        int32_t resolved;
        const char* name;
        bool ascii;
    };
    // Codes 27 and 28 are aliases that resolve to 2 and 0, yet each keeps its own name, and
    // looking up that name gives back the alias, not its target.
    const Case cases[] = {
        {0, 0, "utf-8", true},   {1, 1, "utf-16le", false},  {2, 2, "windows-1252", true},
        {27, 2, "system", true}, {28, 0, "filenames", true}, {30, 30, "escaped", false},
    };
    for (const auto& c : cases) {
        const Encoding e(c.code);
        EXPECT_TRUE(e.isKnown()) << c.code;
        EXPECT_EQ(e.resolved().code(), c.resolved) << c.code;
        EXPECT_EQ(e.name(), c.name) << c.code;
        EXPECT_EQ(e.supports7BitASCII(), c.ascii) << c.code;
        ASSERT_TRUE(Encoding::byName(c.name).has_value());
        EXPECT_EQ(Encoding::byName(c.name)->code(), c.code);
    }
    // Lookup by name ignores case and also takes "CP1252" for windows-1252.
    EXPECT_EQ(Encoding::byName("UTF-16LE")->code(), Encoding::Utf16LE);
    EXPECT_EQ(Encoding::byName("CP1252")->code(), Encoding::Windows1252);
    EXPECT_FALSE(Encoding::byName("latin9").has_value());
    EXPECT_FALSE(Encoding::byName("").has_value());
    EXPECT_FALSE(Encoding(5).isKnown());
    EXPECT_FALSE(Encoding(5).supports7BitASCII());
}

TEST(Encoding, UnicodeEncodingsRoundTripEveryText)
{
    const std::u16string texts[] = {
        u"",
        u"plain",
        u"caf\u00E9",
        u"\u20AC 5",
        u"\u4E2D\u6587",
        u"smile \U0001F600",
        kNul,
        u"%20 not an escape",
        std::u16string(1, u'\0'),
    };
    // Windows-1252 and its alias are left out because they cannot hold the Chinese text or the
    // emoji.
    for (const int32_t code : {0, 1, 28, 30}) {
        for (const auto& text : texts) {
            const UString original(text);
            const std::string bytes = original.getAsEncoding(code);
            EXPECT_EQ(UString(bytes, code), original) << "encoding " << code;
        }
    }
}

TEST(Encoding, SystemEncodingIsWindows1252)
{
    // Every byte has a character in windows-1252, the C1 gaps included.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const UString decoded(all, Encoding::System);
    // One character for each byte: this length also keeps the indexing below in range.
    ASSERT_EQ(decoded.length(), 256u);
    EXPECT_EQ(decoded.utf16()[0x80], u'\u20AC');
    EXPECT_EQ(decoded.utf16()[0x81], u'\u0081');
    EXPECT_EQ(decoded.utf16()[0x9F], u'\u0178');
    EXPECT_EQ(decoded.utf16()[0xE9], u'\u00E9');
    EXPECT_EQ(decoded.getAsEncoding(Encoding::System), all);
    EXPECT_EQ(decoded.getAsEncoding(Encoding::Windows1252), all);
}

TEST(Encoding, InvalidBytesThrowBadEncoding)
{
    struct Case {
        int32_t code;
        std::string bytes;
    };
    // The UTF-16 bytes are little-endian, so "\x00\xD8" is the unit D800. One literal is split
    // before the 'a' because a hex escape would otherwise take that letter as another digit.
    const Case cases[] = {
        {0, "\x80"},              // lone continuation byte
        {0, "\xC0\x80"},          // overlong NUL
        {0, "\xE2\x82"},          // truncated sequence
        {0, "\xED\xA0\x80"},      // encoded surrogate
        {0, "\xF4\x90\x80\x80"},  // beyond U+10FFFF
        {0, "ok\xFF"},
        {28, "\xFE"},
        {1, std::string("a", 1)},         // odd byte count
        {1, std::string("\x00\xD8", 2)},  // unpaired high surrogate
        {1, std::string("\x00\xDC"
                        "a\x00",
                        4)},
        {30, "%"},
        {30, "%4"},
        {30, "%ZZ"},
        {30, "%u12"},
        {30, "%U110000"},
        {30, "%U00D800"},
        {30, "abc\xC3"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(UString(c.bytes, c.code), BadEncodingException) << "encoding " << c.code;
}

TEST(Encoding, UnrepresentableTextThrowsTranscodingNotBadEncoding)
{
    const UString chinese(u"\u4E2D");
    const UString loneSurrogate(std::u16string(1, u'\xD800'));
    // Returns true just for a TranscodingException that is not a BadEncodingException. The
    // narrower type has to be caught first, since a handler for a base class would also take a
    // derived exception. A call that does not throw gives false.
    auto isPlainTranscoding = [](auto&& f) {
        try {
            f();
        } catch (const BadEncodingException&) {
            return false;
        } catch (const TranscodingException&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(isPlainTranscoding([&] { chinese.getAsEncoding(Encoding::System); }));
    EXPECT_TRUE(isPlainTranscoding([&] { loneSurrogate.getAsEncoding(Encoding::Default); }));
    EXPECT_TRUE(isPlainTranscoding([&] { loneSurrogate.getAsEncoding(Encoding::Utf16LE); }));
    // The escaped form holds every text, unpaired surrogates included.
    EXPECT_EQ(UString(loneSurrogate.getAsEncoding(Encoding::Escaped), Encoding::Escaped), loneSurrogate);
}

TEST(Encoding, LossyConversionReplaces)
{
    // Replacement goes by character, not by code unit: the emoji takes two units in UTF-16 but
    // becomes a single '?'.
    const UString text(u"a\u4E2Db\U0001F600c\u20AC");
    EXPECT_EQ(text.getLossyConversion(Encoding::System), "a?b?c\x80");
    // In the Unicode encodings the replacement is U+FFFD, which is EF BF BD in UTF-8 and FD FF in
    // UTF-16LE.
    const UString lone(u"x\xD800y");
    EXPECT_EQ(lone.getLossyConversion(Encoding::Default), "x\xEF\xBF\xBDy");
    EXPECT_EQ(lone.getLossyConversion(Encoding::Utf16LE), std::string("x\0\xFD\xFFy\0", 6));
    // A representable text converts unchanged.
    EXPECT_EQ(UString(u"caf\u00E9").getLossyConversion(Encoding::System), "caf\xE9");

    // The cut-off sequence E2 82 gives one U+FFFD, not one for each byte.
    EXPECT_EQ(UString::lossyFrom("a\xFF"
                                 "b\xE2\x82",
                                 Encoding::Default),
              UString(u"a\uFFFDb\uFFFD"));
    // The third byte has no partner to form a unit, so it becomes U+FFFD.
    EXPECT_EQ(UString::lossyFrom(std::string("a\0b", 3), Encoding::Utf16LE), UString(u"a\uFFFD"));
    // A malformed escape stays as literal text, while the valid "%41" after it is still decoded.
    EXPECT_EQ(UString::lossyFrom("50%zz%41", Encoding::Escaped), UString(u"50%zzA"));
}

TEST(Encoding, UnknownEncodingThrows)
{
    EXPECT_THROW(UString("abc", Encoding(5)), TranscodingException);
    // The encoding is checked even when there are no bytes to convert.
    EXPECT_THROW(UString("", Encoding(5)), TranscodingException);
    EXPECT_THROW(UString("abc").getAsEncoding(Encoding(99)), TranscodingException);
    EXPECT_THROW(UString("abc").getLossyConversion(Encoding(-1)), TranscodingException);
}

TEST(Encoding, EmbeddedNulsSurvive)
{
    const std::string bytes("x\0y\0", 4);
    const UString s(bytes, Encoding::Default);
    EXPECT_EQ(s.length(), 4u);
    EXPECT_EQ(s.getAsEncoding(Encoding::System), bytes);
    // The raw data takes two bytes for each UTF-16 unit, so four characters give eight.
    EXPECT_EQ(s.rawData().size(), 8u);
}

TEST(Exception, TextIsValidUtf8)
{
    // The lone FF byte is not valid UTF-8, so what() returns it as U+FFFD.
    const wyn::ex::Exception e("bad \xFF byte");
    EXPECT_STREQ(e.what(), "bad \xEF\xBF\xBD byte");
}

}  // namespace
