// COM calls whose failure the caller survives: it goes on with the call's
// default answer (a null object, a zero, an empty text).  Such a call is not
// dropped silently: its result goes through noteComResult.
#pragma once

#include "orx/iorxlogfile.h"

#include "com/types.h"

#include <algorithm>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>

// The failure half of noteComResult: false.
bool noteFailedComResult(HRESULT hr, IORXLogFile* log, std::source_location where);

// True when hr is a success.  The first failure at each place in the source
// is logged as a warning naming the place, the HRESULT and the error text;
// later failures at that place are not, so that a row loop logs it once.
// Inline: most results are successes, and some calls are made per vertex.
inline bool noteComResult(HRESULT hr, IORXLogFile* log,
                          std::source_location where = std::source_location::current())
{
    return SUCCEEDED(hr) || noteFailedComResult(hr, log, where);
}

// An HRESULT as the messages show it: a signed decimal.
inline std::string hresultText(HRESULT hr)
{
    return std::to_string(static_cast<int32_t>(hr));
}

// True when hr is one of the listed results.
inline bool isOneOf(HRESULT hr, std::span<const HRESULT> results)
{
    return std::find(results.begin(), results.end(), hr) != results.end();
}
