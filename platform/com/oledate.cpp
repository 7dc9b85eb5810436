/*
 * Converts between SYSTEMTIME fields and DATE doubles through a whole day number and a count of
 * milliseconds within that day. Both directions use the same civil calendar arithmetic, counted
 * from 1970 and shifted by kBaseDay to the DATE origin. Out parameters are written only once the
 * input has passed its checks.
 */
#include "com/oledate.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years start in March here, so a leap day falls at the year's end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

const int64_t kBaseDay = daysFromCivil(1899, 12, 30);

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

INT SystemTimeToVariantTime(const SYSTEMTIME* t, DATE* date)
{
    if (!t || !date)
        return FALSE;
    // The month is checked before daysInMonth uses it as an index.
    if (t->wYear < 100 || t->wYear > 9999 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
        t->wDay > daysInMonth(t->wYear, t->wMonth) || t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59 ||
        t->wMilliseconds > 999)
        return FALSE;
    int64_t day = daysFromCivil(t->wYear, t->wMonth, t->wDay) - kBaseDay;
    int64_t ms = ((int64_t(t->wHour) * 60 + t->wMinute) * 60 + t->wSecond) * 1000 + t->wMilliseconds;
    double fraction = double(ms) / double(kMsPerDay);
    // Before the base day the time counts away from zero.
    *date = day >= 0 ? double(day) + fraction : double(day) - fraction;
    return TRUE;
}

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* t)
{
    if (!t || !com::isValidDate(date))
        return FALSE;
    double whole = std::trunc(date);
    int64_t day = static_cast<int64_t>(whole);
    // The fraction carries the date's sign, hence fabs: -1.25 gives day -1 and 21600000 ms.
    int64_t ms = std::llround(std::fabs(date - whole) * double(kMsPerDay));
    // Rounding can reach a full day: 1.9999999999 becomes day 2 at midnight.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    int64_t y, m, d;
    civilFromDays(day + kBaseDay, y, m, d);
    // That carry can push the last moment of 9999 into year 10000.
    if (y < 100 || y > 9999)
        return FALSE;
    t->wYear = static_cast<WORD>(y);
    t->wMonth = static_cast<WORD>(m);
    t->wDay = static_cast<WORD>(d);
    // 1899-12-30 was a Saturday.
    t->wDayOfWeek = static_cast<WORD>(((day + 6) % 7 + 7) % 7);
    t->wHour = static_cast<WORD>(ms / 3600000);
    t->wMinute = static_cast<WORD>(ms / 60000 % 60);
    t->wSecond = static_cast<WORD>(ms / 1000 % 60);
    t->wMilliseconds = static_cast<WORD>(ms % 1000);
    return TRUE;
}

namespace com {

// Only the truncated day is compared, so -657434.75, 18:00 on the first day, is valid.
bool isValidDate(DATE date)
{
    if (!std::isfinite(date))
        return false;
    double whole = std::trunc(date);
    return whole >= kMinDateDay && whole <= kMaxDateDay;
}

}  // namespace com
