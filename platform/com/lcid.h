// Locale identifiers the conversion and error-record calls take.
#pragma once

#include "com/types.h"

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
// The stand-in platform runs with a United States English user locale.
inline constexpr LCID kLcidEnglishUS = 0x0409;

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
