#pragma once
// Dates between their three forms: the host's date-time texts, VARIANT
// dates (VT_DATE) and date literals in the SQL dialect of the database
// behind a geodatabase.  A VARIANT date on the base day 1899-12-30 stands
// for a time alone.

#include "com/variant.h"
#include "wyn/datetime.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string>
#include <string_view>

class IORXLogFile;

// The date literal of the workspace's dialect, chosen by the format type
// code and the DBMS kind of the settings record, replaces `out`.  An
// enterprise workspace of DBMS kind 0 logs warning 402350 and leaves `out`
// alone; enterprise DBMS kinds 6 to 11 get the date keyword form of file
// geodatabases; unknown kinds and format types leave `out` alone silently.
void appendDateLiteral(IORXLogFile* log, uint32_t formatTypeCode, uint32_t dbmsKind,
                       const wyn::ex::datetime::DateTimeParts& parts, std::string& out);

// Reads a host or ISO date-time text into a VT_DATE.  0 on success;
// otherwise the number of the error logged (901885 unreadable text, 901884
// a date VARIANT dates cannot hold), with `out` untouched.
[[nodiscard]] uint32_t parseDateTimeToVariant(IORXLogFile* log, std::string_view text, VARIANT& out);
// The same into a DATE, for a value that holds nothing to release.
[[nodiscard]] uint32_t parseDateTimeToDate(IORXLogFile* log, std::string_view text, DATE& out);

// The host's date-time text of a VARIANT date: the time alone on
// 1899-12-30, the date alone at midnight of any other day, otherwise date
// and time.  Empty for a VARIANT that holds no valid date.
wyn::ex::UString variantDateToUString(const VARIANT& value);
// The same in the system's narrow encoding.
std::string variantDateToString(const VARIANT& value);
