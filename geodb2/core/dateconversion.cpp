#include "core/dateconversion.h"

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "com/oledate.h"
#include "orx/iorxlogfile.h"

#include <cstdio>

using wyn::ex::datetime::DateTimeParts;

namespace {

enum class Dialect { None, Hash, DateKeyword, ToDate, Quoted, QuotedWithTime, WarnNone };

Dialect dialectFor(uint32_t formatTypeCode, uint32_t dbmsKind)
{
    switch (formatTypeCode) {
    case 1: return Dialect::Hash;
    case 3:
    case 5:
    case 7:
    case 9:
    case 10:
    case 11: return Dialect::DateKeyword;
    case 2:
    case 4:
    case 6:
    case 8:
        switch (dbmsKind) {
        case 0: return Dialect::WarnNone;
        case 1:
        case 4: return Dialect::ToDate;
        case 2:
        case 5: return Dialect::Quoted;
        case 3: return Dialect::QuotedWithTime;
        // Databases without a dialect of their own (Netezza to Dameng, and
        // SQLite, which serves every enterprise geodatabase here) take the
        // date keyword form the geodatabase engine reads, rather than a
        // where clause with the date left out.
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11: return Dialect::DateKeyword;
        default: return Dialect::None;
        }
    default: return Dialect::None;
    }
}

// Numbers without leading zeros, as the databases read them.
std::string numbers(const char* format, int32_t a, int32_t b, int32_t c)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void logError(IORXLogFile* log, uint32_t number)
{
    if (!log)
        return;
    ORXObsoleteStringArrayImp parameters;
    for (int i = 0; i < 8; ++i)
        parameters.append("");
    log->logMessageNumWithParams(number, parameters, 2);
}

}  // namespace

void appendDateLiteral(IORXLogFile* log, uint32_t formatTypeCode, uint32_t dbmsKind,
                       const DateTimeParts& parts, std::string& out)
{
    const Dialect dialect = dialectFor(formatTypeCode, dbmsKind);
    if (dialect == Dialect::None)
        return;
    if (dialect == Dialect::WarnNone) {
        if (log)
            log->logMessageNum(kNoDateDialect, 1);
        return;
    }
    const int32_t year = parts.hasDate ? parts.year : 1899;
    const int32_t month = parts.hasDate ? parts.month : 12;
    const int32_t day = parts.hasDate ? parts.day : 30;
    const bool alwaysTime = dialect == Dialect::ToDate || dialect == Dialect::QuotedWithTime;
    const std::string time =
        parts.hasTime || alwaysTime
            ? " " + numbers("%d:%d:%d", parts.hasTime ? parts.hours : 0, parts.hasTime ? parts.minutes : 0,
                            parts.hasTime ? parts.seconds : 0)
            : std::string();
    const std::string ymd = numbers("%d-%d-%d", year, month, day);
    switch (dialect) {
    case Dialect::Hash: out = "#" + numbers("%d-%d-%d", month, day, year) + time + "#"; break;
    case Dialect::DateKeyword: out = "date '" + ymd + time + "'"; break;
    case Dialect::ToDate: out = "TO_DATE('" + ymd + time + "','YYYY-MM-DD HH24:MI:SS')"; break;
    default: out = "'" + ymd + time + "'"; break;
    }
}

namespace {

// The host's own forms, eight digits (a date) or fourteen (a date and a
// time), read in place: they are most of the dates written, one per row.
// The ranges are checked where the date is made.
bool readDigitForm(std::string_view text, SYSTEMTIME& time)
{
    if (text.size() != 8 && text.size() != 14)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    auto number = [&](size_t position, size_t digits) {
        WORD value = 0;
        for (size_t i = position; i < position + digits; ++i)
            value = static_cast<WORD>(value * 10 + (text[i] - '0'));
        return value;
    };
    time.wYear = number(0, 4);
    time.wMonth = number(4, 2);
    time.wDay = number(6, 2);
    if (text.size() == 14) {
        time.wHour = number(8, 2);
        time.wMinute = number(10, 2);
        time.wSecond = number(12, 2);
    }
    return true;
}

}  // namespace

uint32_t parseDateTimeToDate(IORXLogFile* log, std::string_view text, DATE& out)
{
    // A digit form out of range is left to the full reading, which tells
    // an unreadable text from a date outside what a DATE holds.
    if (SYSTEMTIME digits; readDigitForm(text, digits) && SystemTimeToVariantTime(&digits, &out))
        return 0;
    DateTimeParts parts;
    if (!wyn::ex::datetime::parseORXorISODateTime(text, parts)) {
        logError(log, kUnreadableDateTime);
        return kUnreadableDateTime;
    }
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(parts.hasDate ? parts.year : 1899);
    time.wMonth = static_cast<WORD>(parts.hasDate ? parts.month : 12);
    time.wDay = static_cast<WORD>(parts.hasDate ? parts.day : 30);
    if (parts.hasTime) {
        time.wHour = static_cast<WORD>(parts.hours);
        time.wMinute = static_cast<WORD>(parts.minutes);
        time.wSecond = static_cast<WORD>(parts.seconds);
        time.wMilliseconds = static_cast<WORD>(parts.nanoseconds / 1000000);
    }
    if (!SystemTimeToVariantTime(&time, &out)) {
        logError(log, kUnconvertibleDateTime);
        return kUnconvertibleDateTime;
    }
    return 0;
}

uint32_t parseDateTimeToVariant(IORXLogFile* log, std::string_view text, VARIANT& out)
{
    DATE date = 0;
    if (uint32_t status = parseDateTimeToDate(log, text, date))
        return status;
    // Whatever the VARIANT held before (a BSTR, say) is released first.
    VariantClear(&out);
    out.vt = VT_DATE;
    out.date = date;
    return 0;
}

namespace {

// The parts of a date value as its text shows them; false for a value that
// holds no date or one out of range.
bool datePartsOf(const VARIANT& value, DateTimeParts& parts)
{
    DATE date;
    if (value.vt == VT_DATE)
        date = value.date;
    else if (value.vt == (VT_DATE | VT_BYREF) && value.pdate)
        date = *value.pdate;
    else
        return false;
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(date, &time))
        return false;
    const bool timeAlone = time.wYear == 1899 && time.wMonth == 12 && time.wDay == 30;
    parts.hasDate = !timeAlone;
    parts.year = time.wYear;
    parts.month = time.wMonth;
    parts.day = time.wDay;
    if (time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0 && !timeAlone) {
        parts.temporalType = wyn::ex::datetime::Date;
        return true;
    }
    parts.hasTime = true;
    parts.hours = time.wHour;
    parts.minutes = time.wMinute;
    parts.seconds = time.wSecond;
    parts.nanoseconds = time.wMilliseconds * 1000000;
    parts.temporalType = timeAlone ? wyn::ex::datetime::Time : wyn::ex::datetime::DateAndTime;
    return true;
}

}  // namespace

wyn::ex::UString variantDateToUString(const VARIANT& value)
{
    DateTimeParts parts;
    return datePartsOf(value, parts) ? parts.text(0) : wyn::ex::UString();
}

// The text is digits and a point only, the same in every system encoding.
namespace {

// Writes v in exactly `width` digits (v fits).
void putDigits(char* out, int32_t v, int width)
{
    for (int i = width - 1; i >= 0; --i, v /= 10)
        out[i] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string variantDateToString(const VARIANT& value)
{
    DateTimeParts parts;
    if (!datePartsOf(value, parts))
        return std::string();
    // Dates without a time, the commonest values read, written straight:
    // their years are 100 to 9999, as the date's own conversion allows.
    if (parts.temporalType == wyn::ex::datetime::Date) {
        char text[8];
        putDigits(text, parts.year, 4);
        putDigits(text + 4, parts.month, 2);
        putDigits(text + 6, parts.day, 2);
        return std::string(text, sizeof text);
    }
    return parts.narrowText(0);
}
