// OLE automation dates: days since 1899-12-30 as a double, the time of day
// as the fraction (of the absolute value for dates before the base day).
#pragma once

#include "com/types.h"

using DATE = double;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// TRUE on success; FALSE for fields out of range (years 100..9999) or a
// null pointer.  Milliseconds are kept.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* date);
// TRUE on success; FALSE for a date outside years 100..9999, NaN or a
// null pointer.  The result is rounded to the millisecond and its day of
// the week is filled in.
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

namespace com {

// The range of valid OLE dates: 0100-01-01 to 9999-12-31 23:59:59.999.
inline constexpr DATE kMinDate = -657434.0;
inline constexpr DATE kMaxDate = 2958465.99999999;

} // namespace com
