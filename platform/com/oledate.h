// OLE automation dates: days since 1899-12-30 as a double.  The integer
// part is the day (counted toward zero), the fraction's absolute value the
// time of day, so -1.25 is 1899-12-29 06:00 and 0.5 and -0.5 are the same
// moment.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>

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

// TRUE on success; FALSE for a null pointer or a field out of range
// (years 100..9999, the month's own days, 24-hour times, 0..999 ms).
// wDayOfWeek is ignored.  Milliseconds are kept.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* date);
// TRUE on success; FALSE for NaN, a date outside 0100-01-01 to
// 9999-12-31 23:59:59.999, or a null pointer.  The time is rounded to the
// nearest millisecond; wDayOfWeek is filled in (0 = Sunday).
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

namespace com {

// The days between 1899-12-30 and 0100-01-01 / 9999-12-31.
inline constexpr int32_t kMinDateDay = -657434;
inline constexpr int32_t kMaxDateDay = 2958465;

bool isValidDate(DATE date);

// The text VariantChangeType gives a date in the United States English
// locale: "3/5/2024 7:04:09 AM"; the date alone at midnight, the time alone
// on 1899-12-30.  Seconds are rounded from the millisecond value down.
// False for an invalid date.
bool formatDate(DATE date, std::u16string& text);
// Reads the texts VariantChangeType accepts as dates: "M/D/YYYY",
// "YYYY-MM-DD" (also with "/"), either followed by a time "h:mm[:ss[.fff]]"
// with an optional "AM"/"PM" (separated by a blank, or "T" after an ISO
// date), or a time alone (on 1899-12-30).  Two-digit years 00..29 are
// 2000..2029, 30..99 1930..1999.
bool parseDate(std::u16string_view text, DATE& date);

}  // namespace com
