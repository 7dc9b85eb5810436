/*
 * Parses date and time texts into DateTimeParts and writes such parts back as compact digit texts.
 * The readers pick a form from the text's shape (leading digit count, length, separator
 * positions), then read the fields and check their ranges. A reader resets the record before
 * filling it, so a failed ORX attempt leaves nothing behind for the ISO attempt that follows.
 * cast_to_type builds on the parser and then drops or adds a part to fit the requested type.
 * Output is chosen by temporalType alone, not by the hasDate and hasTime flags.
 */
#include "wyn/datetime.h"

#include "wyn/exceptions.h"

#include <cstdio>
#include <string>

namespace wyn::ex::datetime {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly n digits at text[pos]; false when they are not all there.
bool readDigits(std::string_view text, size_t pos, size_t n, int32_t& value)
{
    // The length is checked first so that the loop can index without a bounds test.
    if (pos + n > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!isDigit(text[pos + i]))
            return false;
        value = value * 10 + (text[pos + i] - '0');
    }
    return true;
}

// The value of n digits at text[pos] known to be there.
int32_t digitsAt(std::string_view text, size_t pos, size_t n)
{
    int32_t value = 0;
    for (size_t i = pos; i < pos + n; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

bool isLeapYear(int32_t year)
{
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table directly.
int32_t daysInMonth(int32_t year, int32_t month)
{
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool validDate(const DateTimeParts& p)
{
    // The order matters: the month range is tested before daysInMonth uses it as an index. The
    // year is not limited, so 0000 passes.
    return p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= daysInMonth(p.year, p.month);
}

bool validTime(const DateTimeParts& p)
{
    // Upper bounds are enough for parsed fields, because values read from digits cannot be
    // negative.
    return p.hours <= 23 && p.minutes <= 59 && p.seconds <= 59;
}

// A fraction: separator already passed; at least one digit, all digits to
// the end of the text.
bool readFraction(std::string_view text, int32_t& nanoseconds)
{
    if (text.empty())
        return false;
    nanoseconds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
        // Digits after the ninth are still checked but no longer counted, which cuts the fraction
        // without rounding and keeps the value within int32_t.
        if (i < 9)
            nanoseconds = nanoseconds * 10 + (text[i] - '0');
    }
    // Scales a short fraction up to nanoseconds: "25" gives 25, and seven more factors of ten make
    // it 250000000.
    for (size_t i = text.size(); i < 9; ++i)
        nanoseconds *= 10;
    return true;
}

// hhmmss[.f]
bool readOrxTime(std::string_view text, DateTimeParts& p)
{
    if (text.size() < 6 || !readDigits(text, 0, 2, p.hours) || !readDigits(text, 2, 2, p.minutes) ||
        !readDigits(text, 4, 2, p.seconds))
        return false;
    p.nanoseconds = 0;
    if (text.size() > 6 && (text[6] != '.' || !readFraction(text.substr(7), p.nanoseconds)))
        return false;
    p.hasTime = true;
    return validTime(p);
}

bool readOrx(std::string_view text, DateTimeParts& p)
{
    p = {};
    size_t run = 0;  // the leading digits, counted in place: dates are read for every row written
    while (run < text.size() && text[run] >= '0' && text[run] <= '9')
        ++run;
    // At least eight leading digits are known to be present here, so the unchecked digitsAt can be
    // used.
    if (run == 8 || run == 14) {
        p.year = digitsAt(text, 0, 4);
        p.month = digitsAt(text, 4, 2);
        p.day = digitsAt(text, 6, 2);
    }
    // The size test rejects a date with anything after it: "20240131.5" also has a run of 8 but
    // matches no form.
    if (run == 8 && text.size() == 8) {
        p.hasDate = true;
        p.temporalType = Date;
        return validDate(p);
    }
    if (run == 6) {
        p.temporalType = Time;
        return readOrxTime(text, p);
    }
    if (run == 14) {
        p.hasDate = true;
        p.temporalType = DateAndTime;
        // The time reader gets the text from the ninth character on, so "20240131093000.5" passes
        // "093000.5".
        return validDate(p) && readOrxTime(text.substr(8), p);
    }
    return false;
}

// YYYY-MM-DD
bool readIsoDate(std::string_view text, DateTimeParts& p)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !readDigits(text, 0, 4, p.year) ||
        !readDigits(text, 5, 2, p.month) || !readDigits(text, 8, 2, p.day))
        return false;
    p.hasDate = true;
    return validDate(p);
}

// hh:mm[:ss[.f]]
bool readIsoTime(std::string_view text, DateTimeParts& p)
{
    // The length test comes first because it makes text[2] valid to read.
    if (text.size() < 5 || text[2] != ':' || !readDigits(text, 0, 2, p.hours) ||
        !readDigits(text, 3, 2, p.minutes))
        return false;
    p.seconds = 0;
    p.nanoseconds = 0;
    if (text.size() > 5) {
        // Once anything follows the minutes, full seconds are required, so "12:30:" and "12:30:5"
        // fail.
        if (text.size() < 8 || text[5] != ':' || !readDigits(text, 6, 2, p.seconds))
            return false;
        if (text.size() > 8 &&
            ((text[8] != '.' && text[8] != ',') || !readFraction(text.substr(9), p.nanoseconds)))
            return false;
    }
    p.hasTime = true;
    return validTime(p);
}

bool readIso(std::string_view text, DateTimeParts& p)
{
    p = {};
    // This test must precede the length test below: "12:30:45.5" is also ten characters long but
    // is a time.
    if (text.size() >= 3 && text[2] == ':') {
        p.temporalType = Time;
        return readIsoTime(text, p);
    }
    if (text.size() == 10) {
        p.temporalType = Date;
        return readIsoDate(text, p);
    }
    if (text.size() > 11 && (text[10] == 'T' || text[10] == ' ')) {
        p.temporalType = DateAndTime;
        return readIsoDate(text.substr(0, 10), p) && readIsoTime(text.substr(11), p);
    }
    return false;
}

// Appends v with at least width digits; texts of dates are made for every
// date value read, so without the formatting machinery.
void appendDigits(std::string& out, int32_t v, int width)
{
    // Negative values need their own path, as v % 10 would be negative and give characters below
    // '0'.
    if (v < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        out += buf;
        return;
    }
    // Digits come out lowest first and are copied back in reverse; an int32_t has at most ten, so
    // the buffer suffices.
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

std::string twoDigits(int32_t v)
{
    std::string out;
    appendDigits(out, v, 2);
    return out;
}

std::string dateText(const DateTimeParts& p)
{
    std::string out;
    out.reserve(8);
    appendDigits(out, p.year, 4);
    appendDigits(out, p.month, 2);
    appendDigits(out, p.day, 2);
    return out;
}

std::string timeText(const DateTimeParts& p)
{
    std::string out = twoDigits(p.hours) + twoDigits(p.minutes) + twoDigits(p.seconds);
    // Values outside this range write no fraction. Inside it at least one digit is nonzero, so
    // trimming leaves something after the point: 120000000 becomes "12".
    if (p.nanoseconds > 0 && p.nanoseconds < 1000000000) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%09d", p.nanoseconds);
        std::string fraction(buf);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += '.';
        out += fraction;
    }
    return out;
}

}  // namespace

std::string DateTimeParts::narrowText(int32_t formatType) const
{
    if (formatType != 0)
        throw Exception("unknown date-time text form " + std::to_string(formatType));
    switch (temporalType) {
    case Date: return dateText(*this);
    case Time: return timeText(*this);
    // A temporalType other than Date or Time is written as a date followed by a time.
    default: return dateText(*this) + timeText(*this);
    }
}

UString DateTimeParts::text(int32_t formatType) const
{
    return UString(narrowText(formatType), Encoding::Default);
}

bool parseDateTime(std::string_view text, std::string_view formats, DateTimeParts& out)
{
    // Each pass takes one name off the front, so the forms are tried in list order. Names match
    // exactly, including case, and unknown ones are skipped.
    while (!formats.empty()) {
        const size_t bar = formats.find('|');
        const std::string_view name = formats.substr(0, bar);
        formats = bar == std::string_view::npos ? std::string_view() : formats.substr(bar + 1);
        if (name == "ORX" && readOrx(text, out))
            return true;
        if (name == "ISO" && readIso(text, out))
            return true;
    }
    return false;
}

bool parseORXorISODateTime(std::string_view text, DateTimeParts& out)
{
    // The two forms tried directly: dates are read for every row written.
    return readOrx(text, out) || readIso(text, out);
}

bool parseORXorISODateTime(const UString& text, DateTimeParts& out)
{
    // Every accepted form is ASCII: a text that is not cannot be read.
    for (char16_t c : text.utf16())
        if (c > 0x7F)
            return false;
    return parseORXorISODateTime(text.getAsEncoding(Encoding::Default), out);
}

bool cast_to_type(const UString& text, int32_t temporalType, DateTimeParts& out)
{
    // Parsing goes into a local record, so the caller's `out` stays unchanged when the text or the
    // type is refused.
    DateTimeParts p;
    if (!parseORXorISODateTime(text, p))
        return false;
    switch (temporalType) {
    case Date:
        if (!p.hasDate)
            return false;
        p.hasTime = false;
        // Dropped fields are zeroed as well as unflagged, because equality compares every field; a
        // date cast from a date-time then equals the same date read alone.
        p.hours = p.minutes = p.seconds = p.nanoseconds = 0;
        break;
    case Time:
        if (!p.hasTime)
            return false;
        p.hasDate = false;
        p.year = p.month = p.day = 0;
        break;
    case DateAndTime:
        if (!p.hasDate)
            return false;
        // For a date alone the time fields are still zero from the reader's reset, so setting the
        // flag is enough to give midnight.
        p.hasTime = true;
        break;
    default: return false;
    }
    p.temporalType = temporalType;
    out = p;
    return true;
}

}  // namespace wyn::ex::datetime
