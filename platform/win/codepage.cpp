/*
 * Converts between code page bytes and UTF-16 with ICU, in the Win32 calling manner. Both
 * directions check the arguments, pick the thread's cached converter, set its error callback for
 * this call, convert into a buffer of their own sized for the worst case, and only then compare
 * the result with the caller's space. A destination that is too small is therefore left untouched.
 * Failures pass through fail(), which sets the thread's error code and returns 0.
 */
#include "win/codepage.h"

#include "wyn/icureplace.h"

#include <unicode/ucnv.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Changed only by fail() and SetLastError; a successful conversion leaves the earlier code in
// place, so it means something only after a 0 result.
thread_local DWORD tLastError = ERROR_SUCCESS;

int fail(DWORD error)
{
    tLastError = error;
    return 0;
}

// Owns one thread's converters, opened on first use and closed when the thread ends. An ICU
// converter carries state and callbacks, so threads must not share one.
struct Converters {
    UConverter* windows1252 = nullptr;
    UConverter* utf8 = nullptr;
    ~Converters()
    {
        if (windows1252)
            ucnv_close(windows1252);
        if (utf8)
            ucnv_close(utf8);
    }
};

// The converter of a code page, or null for one this system does not know.
UConverter* converterFor(UINT codePage)
{
    thread_local Converters converters;
    // The two aliases are resolved first, so that they share the slot of the real code page.
    if (codePage == CP_ACP)
        codePage = GetACP();
    else if (codePage == CP_THREAD_ACP)
        codePage = GetThreadACP();
    UConverter** slot;
    const char* name;
    if (codePage == CP_WINDOWS_1252) {
        slot = &converters.windows1252;
        name = "windows-1252";
    } else if (codePage == CP_UTF8) {
        slot = &converters.utf8;
        name = "UTF-8";
    } else {
        return nullptr;
    }
    if (!*slot) {
        UErrorCode status = U_ZERO_ERROR;
        *slot = ucnv_open(name, &status);
        // A failed open leaves the slot null, so the next call tries again.
        if (U_FAILURE(status))
            *slot = nullptr;
    }
    return *slot;
}

bool isUtf8(UINT codePage)
{
    return codePage == CP_UTF8;
}

}  // namespace

DWORD GetLastError()
{
    return tLastError;
}
void SetLastError(DWORD error)
{
    tLastError = error;
}

UINT GetACP()
{
    return CP_WINDOWS_1252;
}
UINT GetThreadACP()
{
    return CP_WINDOWS_1252;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength)
{
    if (!multiByte || multiByteLength == 0 || multiByteLength < -1 || wideLength < 0 ||
        (wideLength > 0 && !wide))
        return fail(ERROR_INVALID_PARAMETER);
    if (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS))
        return fail(ERROR_INVALID_FLAGS);
    UConverter* conv = converterFor(codePage);
    if (!conv)
        return fail(ERROR_INVALID_PARAMETER);
    // With -1 the NUL is part of the input and of the count returned: "ab" gives 3. With an
    // explicit length no terminator is added.
    const size_t bytes =
        multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteLength);
    if (bytes >= static_cast<size_t>(INT32_MAX))
        return fail(ERROR_INVALID_PARAMETER);
    const auto length = static_cast<int32_t>(bytes);

    // The converter is reused between calls, so the callback must be set each time; otherwise the
    // choice of an earlier call would still apply.
    UErrorCode status = U_ZERO_ERROR;
    if (flags & MB_ERR_INVALID_CHARS)
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    else
        ucnv_setToUCallBack(conv, wyn::ex::replaceToUnicode, nullptr, nullptr, nullptr, &status);
    // Both code pages give at most one UTF-16 unit per byte.
    std::u16string out(static_cast<size_t>(length) + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()),
                                    static_cast<int32_t>(out.size()), multiByte, length, &status);
    if (U_FAILURE(status))
        return fail(status == U_BUFFER_OVERFLOW_ERROR ? ERROR_INSUFFICIENT_BUFFER
                                                      : ERROR_NO_UNICODE_TRANSLATION);
    // The size query comes after the full conversion, so it returns the exact count and also
    // reports invalid input.
    if (wideLength == 0)
        return n;
    if (n > wideLength)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(wide, out.data(), static_cast<size_t>(n) * sizeof(WCHAR));
    return n;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteLength, LPCCH defaultChar, LPBOOL usedDefaultChar)
{
    if (!wide || wideLength == 0 || wideLength < -1 || multiByteLength < 0 ||
        (multiByteLength > 0 && !multiByte))
        return fail(ERROR_INVALID_PARAMETER);
    // WC_NO_BEST_FIT_CHARS is accepted but changes nothing in the conversion below.
    if (flags & ~(WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS))
        return fail(ERROR_INVALID_FLAGS);
    // As on Windows: UTF-8 has no default character, and only UTF-8 can
    // be asked to refuse invalid input.
    if (isUtf8(codePage) ? (defaultChar || usedDefaultChar) : (flags & WC_ERR_INVALID_CHARS) != 0)
        return fail(isUtf8(codePage) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FLAGS);
    UConverter* conv = converterFor(codePage);
    if (!conv)
        return fail(ERROR_INVALID_PARAMETER);
    size_t units = static_cast<size_t>(wideLength);
    if (wideLength == -1) {
        // Counts up to the NUL and then the NUL itself, so that it is converted and counted in the
        // result.
        units = 0;
        while (wide[units])
            ++units;
        ++units;
    }
    // Room for three bytes per unit must stay within ICU's 32-bit sizes.
    if (units >= static_cast<size_t>(INT32_MAX / 3))
        return fail(ERROR_INVALID_PARAMETER);
    const auto length = static_cast<int32_t>(units);

    // Only the first byte of defaultChar is used, so a replacement is a single byte here.
    const char defaultByte = defaultChar ? defaultChar[0] : '?';
    // For UTF-8 the replacement is U+FFFD as three bytes, which still fits the three bytes per
    // unit allowed below. The context refers to local data; the next call sets the callback anew
    // before converting.
    wyn::ex::ByteReplacement context{isUtf8(codePage) ? std::string_view("\xEF\xBF\xBD")
                                                      : std::string_view(&defaultByte, 1)};
    UErrorCode status = U_ZERO_ERROR;
    if (flags & WC_ERR_INVALID_CHARS)
        ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    else
        ucnv_setFromUCallBack(conv, wyn::ex::replaceFromUnicode, &context, nullptr, nullptr, &status);
    // One unit needs at most three UTF-8 bytes, and a surrogate pair takes four for its two units.
    std::string out(static_cast<size_t>(length) * 3 + 1, '\0');
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(wide), length, &status);
    if (U_FAILURE(status))
        return fail(status == U_BUFFER_OVERFLOW_ERROR ? ERROR_INSUFFICIENT_BUFFER
                                                      : ERROR_NO_UNICODE_TRANSLATION);
    // Written before the size checks, so a size query or a too small destination also tells
    // whether a replacement was needed.
    if (usedDefaultChar)
        *usedDefaultChar = context.used ? TRUE : FALSE;
    if (multiByteLength == 0)
        return n;
    if (n > multiByteLength)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(multiByte, out.data(), static_cast<size_t>(n));
    return n;
}
