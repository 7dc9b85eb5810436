/*
 * Converts between VARIANT dates and linear day numbers, and parses date text into the linear
 * kind. The two forms are equal from day zero on; before it only the sign of the time of day
 * differs. The parser moves one shared position through the text with small helpers, checks the
 * parts, and then counts days from 1899-12-30.
 */
#include "arcobjects/engine/datevalue.h"

#include <cctype>
#include <cmath>
#include <cstdint>

namespace aoengine {

// NaN and infinities pass through unchanged, as do whole negative days, whose fraction is 0. The
// inputs -0.5 and 0.5 both give 0.5, since both mean noon on day zero.
double oleDateToLinear(double ole)
{
    if (ole >= 0.0 || !std::isfinite(ole))
        return ole;
    double day = std::trunc(ole);  // towards zero: -1.25 -> -1
    double fraction = day - ole;   // 0.25
    return day + fraction;         // -0.75
}

double linearToOleDate(double linear)
{
    if (linear >= 0.0 || !std::isfinite(linear))
        return linear;
    double day = std::floor(linear);  // -0.75 -> -1
    double fraction = linear - day;   // 0.25
    return day - fraction;            // -1.25
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, so that a leap day is the last
    // day of its year. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and doe 135080;
    // 584388 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, which keeps yoe
    // within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The digit limit keeps value from overflowing; a longer number leaves its remaining digits for
// the caller's next check to refuse.
bool readNumber(std::string_view text, size_t& pos, int64_t& value, int maxDigits)
{
    size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
           static_cast<int>(pos - start) < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

// Moves pos only on a match, so a failed call can also serve as a test for an optional part.
bool expect(std::string_view text, size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

std::optional<double> parseDateLiteral(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, pos, year, 4) || !expect(text, pos, '-') || !readNumber(text, pos, month, 2) ||
        !expect(text, pos, '-') || !readNumber(text, pos, day, 2))
        return std::nullopt;
    double fraction = 0.0;
    if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T'))
            ++pos;
        // A separator with nothing after it is accepted and means midnight.
        if (pos < text.size()) {
            if (!readNumber(text, pos, hour, 2) || !expect(text, pos, ':') ||
                !readNumber(text, pos, minute, 2))
                return std::nullopt;
            if (expect(text, pos, ':')) {
                if (!readNumber(text, pos, second, 2))
                    return std::nullopt;
                if (expect(text, pos, '.')) {
                    double scale = 0.1;
                    size_t start = pos;
                    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                        fraction += (text[pos] - '0') * scale;
                        scale /= 10.0;
                        ++pos;
                    }
                    if (pos == start)
                        return std::nullopt;
                }
            }
        }
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos != text.size())
        return std::nullopt;
    // readNumber takes no sign, so the time parts need only upper limits.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // A day past the month's end reads back as another date: refuse it.
    int64_t firstOfNext = month == 12 ? daysFromCivil(year + 1, 1, 1)
                                      : daysFromCivil(year, static_cast<unsigned>(month + 1), 1);
    // In 2023, February 29 gets the same count as March 1 and is refused; in 2024 it is one less
    // and passes.
    if (days >= firstOfNext)
        return std::nullopt;
    const int64_t base = daysFromCivil(1899, 12, 30);
    double seconds = static_cast<double>(hour * 3600 + minute * 60 + second) + fraction;
    // The time is added even before day zero: "1899-12-29 06:00" gives -1 + 0.25 = -0.75.
    return static_cast<double>(days - base) + seconds / 86400.0;
}

}  // namespace aoengine
