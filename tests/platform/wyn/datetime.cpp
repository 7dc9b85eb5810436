// Date and time parsing, casting and the host's text form.

#include "wyn/datetime.h"

#include <gtest/gtest.h>

using namespace wyn::ex::datetime;
using wyn::ex::UString;

namespace {

// Checks the conversions between text and DateTimeParts in both directions. The helper below fills
// a value field by field to serve as the expected result, with zeros for the half that is absent,
// and the tests compare whole values with it. One group of tests parses text, first with any known
// form and then with a list of allowed forms. The rest writes values in the compact form and reads
// them back, or casts text to a requested type.
DateTimeParts parts(bool date, bool time, int y, int mo, int d, int h, int mi, int s, int ns, int type)
{
    DateTimeParts p;
    p.hasDate = date;
    p.hasTime = time;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hours = h;
    p.minutes = mi;
    p.seconds = s;
    p.nanoseconds = ns;
    p.temporalType = type;
    return p;
}

TEST(DateTime, ReadsOrxAndIsoForms)
{
    struct Case {
        const char* text;
        DateTimeParts expected;
    };
    // In the compact form the digit count picks the type: six digits are a time, eight a date and
    // fourteen both. A fraction is scaled to nanoseconds, so ".5" gives 500000000, and digits past
    // the ninth are cut off, not rounded: ".123456789999" gives 123456789.
    const Case cases[] = {
        {"20240305", parts(true, false, 2024, 3, 5, 0, 0, 0, 0, Date)},
        {"070409", parts(false, true, 0, 0, 0, 7, 4, 9, 0, Time)},
        {"070409.5", parts(false, true, 0, 0, 0, 7, 4, 9, 500000000, Time)},
        {"20240305070409.123", parts(true, true, 2024, 3, 5, 7, 4, 9, 123000000, DateAndTime)},
        {"2024-03-05", parts(true, false, 2024, 3, 5, 0, 0, 0, 0, Date)},
        {"09:30", parts(false, true, 0, 0, 0, 9, 30, 0, 0, Time)},
        {"09:30:00", parts(false, true, 0, 0, 0, 9, 30, 0, 0, Time)},
        {"23:59:59,25", parts(false, true, 0, 0, 0, 23, 59, 59, 250000000, Time)},
        {"2024-03-05 07:04:09", parts(true, true, 2024, 3, 5, 7, 4, 9, 0, DateAndTime)},
        {"2024-03-05T07:04:09.123456789999", parts(true, true, 2024, 3, 5, 7, 4, 9, 123456789, DateAndTime)},
        {"2000-02-29", parts(true, false, 2000, 2, 29, 0, 0, 0, 0, Date)},
        {"00010101", parts(true, false, 1, 1, 1, 0, 0, 0, 0, Date)},
    };
    for (const auto& c : cases) {
        // A new value for each case keeps fields set by an earlier parse from hiding one that this
        // parse leaves unset.
        DateTimeParts p;
        ASSERT_TRUE(parseORXorISODateTime(c.text, p)) << c.text;
        EXPECT_EQ(p, c.expected) << c.text;
    }
}

TEST(DateTime, RejectsMalformedAndImpossibleValues)
{
    // Calendar rules apply as well as syntax: 1900 divides by 100 but not by 400, so it has no 29
    // February, while 2000 has one. Hour 24, second 60, surrounding blanks, zone suffixes and a
    // 'T' between compact halves are refused too.
    const char* bad[] = {
        "",
        " ",
        "abc",
        "2024-3-5",
        "2024030",
        "202403051",
        "20240305 ",
        " 20240305",
        "2024-02-30",
        "2023-02-29",
        "1900-02-29",
        "2024-13-01",
        "2024-00-10",
        "2024-01-00",
        "24:00:00",
        "12:60",
        "12:30:60",
        "0704",
        "070409.",
        "070409.x",
        "07:04:09.",
        "2024-03-05T",
        "2024-03-05T07:04:09Z",
        "2024-03-05T07:04:09+01:00",
        "2024-03-05X07:04",
        "20240305T070409",
        "-2024-03-05",
        "2024-03-05  07:04",
    };
    for (const char* text : bad) {
        DateTimeParts p;
        EXPECT_FALSE(parseORXorISODateTime(text, p)) << '"' << text << '"';
    }
    DateTimeParts p;
    EXPECT_FALSE(parseORXorISODateTime(UString(u"2024\u20132-05"), p));
}

// Names in the list are joined with '|', and text passes if one listed form fits. An empty list or
// an unknown name accepts nothing.
TEST(DateTime, FormatListSelectsForms)
{
    DateTimeParts p;
    EXPECT_TRUE(parseDateTime("20240305", "ORX", p));
    EXPECT_FALSE(parseDateTime("20240305", "ISO", p));
    EXPECT_TRUE(parseDateTime("2024-03-05", "ISO", p));
    EXPECT_FALSE(parseDateTime("2024-03-05", "ORX", p));
    EXPECT_TRUE(parseDateTime("2024-03-05", "ORX|ISO", p));
    EXPECT_FALSE(parseDateTime("2024-03-05", "", p));
    EXPECT_FALSE(parseDateTime("2024-03-05", "XYZ", p));
}

TEST(DateTime, HostTextFormRoundTrips)
{
    struct Case {
        DateTimeParts p;
        const char* text;
    };
    // Trailing zeros of the fraction are dropped but leading ones stay: 120000000 ns is written
    // ".12" and 1 ns ".000000001". A zero fraction has no point at all.
    const Case cases[] = {
        {parts(true, false, 2024, 3, 5, 0, 0, 0, 0, Date), "20240305"},
        {parts(false, true, 0, 0, 0, 9, 30, 0, 0, Time), "093000"},
        {parts(false, true, 0, 0, 0, 9, 30, 0, 120000000, Time), "093000.12"},
        {parts(true, true, 1999, 12, 31, 23, 59, 59, 1, DateAndTime), "19991231235959.000000001"},
        {parts(true, true, 2024, 3, 5, 7, 4, 9, 123000000, DateAndTime), "20240305070409.123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.narrowText(), c.text);
        EXPECT_EQ(c.p.text(), UString(c.text));
        DateTimeParts back;
        ASSERT_TRUE(parseORXorISODateTime(c.p.text(), back)) << c.text;
        EXPECT_EQ(back, c.p) << c.text;
    }
    EXPECT_THROW(cases[0].p.text(1), wyn::ex::Exception);
}

TEST(DateTime, CastToType)
{
    DateTimeParts p;
    // A date cast to DateAndTime gets midnight. Casting the other way drops the unwanted half and
    // sets its fields to zero.
    ASSERT_TRUE(cast_to_type(UString("2020-01-01"), DateAndTime, p));
    EXPECT_EQ(p, parts(true, true, 2020, 1, 1, 0, 0, 0, 0, DateAndTime));
    ASSERT_TRUE(cast_to_type(UString("2020-01-01T10:11:12"), Date, p));
    EXPECT_EQ(p, parts(true, false, 2020, 1, 1, 0, 0, 0, 0, Date));
    ASSERT_TRUE(cast_to_type(UString("20200101101112"), Time, p));
    EXPECT_EQ(p, parts(false, true, 0, 0, 0, 10, 11, 12, 0, Time));

    // The value of the last successful cast is kept to show that a failed cast leaves its output
    // untouched. A missing half is not invented when it is the date, nor when a bare date is cast
    // to Time.
    const DateTimeParts before = p;
    EXPECT_FALSE(cast_to_type(UString("10:11"), DateAndTime, p));
    EXPECT_FALSE(cast_to_type(UString("10:11"), Date, p));
    EXPECT_FALSE(cast_to_type(UString("2020-01-01"), Time, p));
    EXPECT_FALSE(cast_to_type(UString("2020-01-01"), 3, p));
    EXPECT_FALSE(cast_to_type(UString("not a date"), DateAndTime, p));
    EXPECT_EQ(p, before);
}

}  // namespace
