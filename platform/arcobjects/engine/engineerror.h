// Failure reporting of the engine: every failing method leaves an error
// object with a description on the thread, so that callers can show why.
#pragma once

#include "com/errorinfo.h"
#include "com/guid.h"

#include <string>
#include <string_view>

namespace aoengine {

// Sets the thread's error description (UTF-8 text) and returns hr.
HRESULT fail(HRESULT hr, std::string_view text, REFIID iid = IID_NULL);
HRESULT fail(HRESULT hr, std::u16string_view text, REFIID iid = IID_NULL);

// Clears the thread's error object after a successful call, so that a stale
// description is not read as belonging to it.
void clearError();

// The thread's error description, left in place; empty without one.
std::string errorText();

std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view text);
std::u16string_view view(BSTR text);

}  // namespace aoengine

// For out-parameters: fails with E_POINTER when the caller passed none.
#define AOE_CHECK_OUT(p)                                                                                     \
    do {                                                                                                     \
        if (!(p))                                                                                            \
            return ::aoengine::fail(E_POINTER, "a required out-parameter is null");                          \
    } while (0)
