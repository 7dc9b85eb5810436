/*
 * Turns exception text into valid UTF-8 by a round trip through UTF-16, with U+FFFD put in for
 * invalid bytes. Each direction runs twice, first to measure and then to convert.
 */
#include "wyn/exceptions.h"

#include <unicode/ustring.h>

#include <vector>

namespace wyn::ex {

namespace {

// what() must be valid UTF-8 whatever the caller handed in.
std::string sanitisedUtf8(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT32_MAX / 2))
        text = text.substr(0, INT32_MAX / 2);
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8WithSub(nullptr, 0, &units, text.data(), length, 0xFFFD, nullptr, &status);
    std::vector<UChar> wide(static_cast<size_t>(units) + 1);
    // The measuring call reports a buffer overflow as its normal outcome, and ICU functions do
    // nothing when entered with a failure status, so it is cleared before the real call.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(wide.data(), units + 1, &units, text.data(), length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return std::string(text);
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &bytes, wide.data(), units, &status);
    std::string result(static_cast<size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), bytes, &bytes, wide.data(), units, &status);
    return U_FAILURE(status) ? std::string(text) : result;
}

}  // namespace

Exception::Exception(std::string_view utf8Text) : text_(sanitisedUtf8(utf8Text)) {}

}  // namespace wyn::ex
