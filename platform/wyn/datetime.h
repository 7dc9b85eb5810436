#pragma once
// Date and time values of the toolkit: the parts record, the parser of the
// host's date-time texts and ISO 8601 texts, and the text forms.
//
// Forms read by the parser ("ORX" and "ISO" in a format list):
//   ORX  date       YYYYMMDD
//        time       hhmmss[.f...]
//        date-time  YYYYMMDDhhmmss[.f...]
//   ISO  date       YYYY-MM-DD
//        time       hh:mm[:ss[.f...]]       (',' also separates the fraction)
//        date-time  date, 'T' or one blank, time
// Fractions take up to nine digits (finer digits are cut); time zones are
// not accepted, since the parts record has no place for one.  Fields are
// checked: month 1-12, a day that exists in that month (Gregorian leap
// years), hours 0-23, minutes and seconds 0-59.
//
// Text form 0, the host's own, writes the ORX forms above; the fraction is
// written only when it is not zero, without trailing zeros.

#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string_view>

namespace wyn::ex::datetime {

enum TemporalType : int32_t {
    Date = 0,
    Time = 1,
    DateAndTime = 2,
};

struct DateTimeParts {
    bool hasDate = false;
    bool hasTime = false;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t nanoseconds = 0;
    int32_t temporalType = DateAndTime;

    // The text of the temporal type in the given text form (only form 0
    // exists; another throws Exception).  Fields are written as they are.
    UString text(int32_t formatType = 0) const;
    std::string narrowText(int32_t formatType = 0) const;

    friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

// Reads a text in one of the forms of a format list such as "ORX|ISO".
// False, with `out` unspecified, when the text is in none of them or the
// list names no known form.
bool parseDateTime(std::string_view text, std::string_view formats, DateTimeParts& out);

// parseDateTime with the list "ORX|ISO".  The temporal type of the result
// is 0 for a date, 1 for a time, 2 for both.
bool parseORXorISODateTime(std::string_view text, DateTimeParts& out);
bool parseORXorISODateTime(const UString& text, DateTimeParts& out);
inline bool parseORXorISODateTime(const char* text, DateTimeParts& out)
{
    return parseORXorISODateTime(std::string_view(text ? text : ""), out);
}

// Reads the text and casts it to the temporal type: a date (type 0) drops a
// time; a time (type 1) drops a date; a date and time (type 2) gives a date
// alone the time 00:00:00.  False when the text is unreadable or lacks the
// part the type needs (a date for 0 and 2, a time for 1).
bool cast_to_type(const UString& text, int32_t temporalType, DateTimeParts& out);

}  // namespace wyn::ex::datetime
