// ANSI code page conversions with the Win32 contract.

#include "win/codepage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Converts in two calls: a null target of size 0 asks for the length, then the same arguments fill
// a string of that size. The explicit length lets embedded NULs through. A failed conversion gives
// 0 and so an empty string, with the cause left in GetLastError. Empty input ends the same way,
// because a length of 0 is refused.
std::u16string toWide(UINT cp, const std::string& bytes, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n),
                  n);
    }
    return out;
}

// The same two-call pattern as toWide. Both calls get defaultChar and used, so the flag the caller
// sees comes from the filling call, or from the measuring call if that gave 0. For CP_UTF8 both
// must stay null, since that code page refuses them.
std::string toNarrow(UINT cp, const std::u16string& wide, const char* defaultChar = nullptr,
                     BOOL* used = nullptr)
{
    const int n =
        WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, defaultChar, used);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                                      defaultChar, used),
                  n);
    }
    return out;
}

TEST(CodePage, TheAnsiCodePageIsWindows1252)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetThreadACP(), 1252u);
    for (UINT cp : {CP_ACP, CP_THREAD_ACP, CP_WINDOWS_1252}) {
        // Byte 80 tells windows-1252 from Latin-1: here it is the euro sign U+20AC, there a
        // control character.
        EXPECT_EQ(toWide(cp, "caf\xE9 \x80"), u"caf\u00E9 \u20AC") << cp;
        EXPECT_EQ(toNarrow(cp, u"caf\u00E9 \u20AC"), "caf\xE9 \x80") << cp;
    }
    // Every byte round-trips.
    std::string all;
    // Starts at 1, so 255 bytes are tried. Under the strict flag a single byte without a mapping
    // would fail the call and give an empty string, so even values windows-1252 leaves undefined,
    // such as 81, must map to something and back.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(toNarrow(CP_ACP, toWide(CP_ACP, all, MB_ERR_INVALID_CHARS)), all);
}

TEST(CodePage, UnrepresentableCharactersTakeTheDefault)
{
    BOOL used = FALSE;
    // Without a default character of the caller's own, '?' is used.
    EXPECT_EQ(toNarrow(CP_ACP, u"a\u4E2Db", nullptr, &used), "a?b");
    EXPECT_EQ(used, TRUE);
    // U+1F600 takes two UTF-16 units, D83D DE00, but counts as one character: the result is "a#b",
    // not "a##b".
    EXPECT_EQ(toNarrow(CP_ACP, u"a\U0001F600b", "#", &used), "a#b");
    EXPECT_EQ(used, TRUE);
    // A surrogate without its partner is replaced too. The literal is split because 'b' is a hex
    // digit and would join the escape.
    EXPECT_EQ(toNarrow(CP_ACP,
                       u"a\xD800"
                       "b",
                       nullptr, &used),
              "a?b");
    // The flag is still TRUE from the calls above, so this shows that a conversion without
    // replacements writes FALSE and does not just leave it alone.
    EXPECT_EQ(toNarrow(CP_ACP, u"plain", nullptr, &used), "plain");
    EXPECT_EQ(used, FALSE);
}

TEST(CodePage, Utf8)
{
    EXPECT_EQ(toWide(CP_UTF8, "caf\xC3\xA9"), u"caf\u00E9");
    // FF occurs nowhere in UTF-8. Without the strict flag it becomes U+FFFD and the conversion
    // goes on with the next byte.
    EXPECT_EQ(toWide(CP_UTF8, "a\xFF"
                              "b"),
              u"a\uFFFD"
              "b");
    // With the strict flag the same byte fails the whole call; the valid 'a' before it is not
    // counted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(toNarrow(CP_UTF8, u"\U0001F600"), "\xF0\x9F\x98\x80");
    // The lone surrogate is replaced by U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(toNarrow(CP_UTF8, u"a\xD800"), "a\xEF\xBF\xBD");
    const char16_t lone[] = u"\xDC00";
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    BOOL used;
    // Passing the pointer is an error in itself for CP_UTF8, whatever the text.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, LengthsAndBuffers)
{
    // -1 takes the NUL along.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // Three characters and the NUL fill the buffer exactly, so it can be read as a terminated
    // string below.
    WCHAR wide[4];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
    // Embedded NULs with explicit lengths.
    EXPECT_EQ(toWide(CP_ACP, std::string("a\0b", 3)), std::u16string(u"a\0b", 3));

    SetLastError(ERROR_SUCCESS);
    // A target of 2 for 3 characters gives 0, not a partial count, so a caller cannot take the
    // buffer for a shortened result.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char narrow[2];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePage, BadArguments)
{
    WCHAR wide[8];
    char narrow[8];
    struct Case {
        const char* what;
        // The call is stored and made later, so the loop can clear the last error just before it.
        // The lambdas hold the buffers by reference and must not outlive this test.
        std::function<int()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"zero length", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"length -2", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", -2, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"null target", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 8); },
         ERROR_INVALID_PARAMETER},
        {"code page 437", [&] { return MultiByteToWideChar(437, 0, "abc", 3, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"unknown flag", [&] { return MultiByteToWideChar(CP_ACP, 0x100, "abc", 3, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"null wide", [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 3, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"zero wide", [&] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 0, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"negative size",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, narrow, -1, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"strict ANSI",
         [&] {
             // WC_ERR_INVALID_CHARS is accepted with CP_UTF8, as the Utf8 test shows, but refused
             // as a flag for the ANSI page even though the text is plain ASCII.
             return WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"abc", 3, narrow, 8, nullptr, nullptr);
         },
         ERROR_INVALID_FLAGS},
        {"UTF-8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, narrow, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"code page 850", [&] { return WideCharToMultiByte(850, 0, u"abc", 3, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Many rows expect the same code, so a value left by the row before could hide a call that
        // fails without setting one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

}  // namespace
