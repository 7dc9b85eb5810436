// OLE dates to and from SYSTEMTIME, and their texts.
#include "com/oledate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

SYSTEMTIME st(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // The day of the week is left unset, which is why the table of known dates lists the expected
    // weekday separately.
    SYSTEMTIME t;
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDay = WORD(d);
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(s);
    t.wMilliseconds = WORD(ms);
    return t;
}

}  // namespace

TEST(OleDate, KnownDatesBothWays)
{
    // Day 0 is 30 December 1899, a Saturday, and weekdays count from Sunday as 0. For negative
    // dates the whole part picks the day and the fraction is still added as time: -2.75 is day -2,
    // 28 December, plus 0.75 of a day, 18:00.
    struct Case {
        SYSTEMTIME time;
        DATE date;
        int dayOfWeek;
    } cases[] = {
        {st(1899, 12, 30), 0.0, 6},
        {st(1899, 12, 31), 1.0, 0},
        {st(1900, 1, 1), 2.0, 1},
        {st(1899, 12, 30, 6), 0.25, 6},
        {st(1899, 12, 29), -1.0, 5},
        // Before the base day the time counts away from zero.
        {st(1899, 12, 29, 6), -1.25, 5},
        {st(1899, 12, 28, 18), -2.75, 4},
        {st(2024, 3, 5, 12), 45356.5, 2},
        {st(100, 1, 1), -657434.0, 5},
        {st(1900, 3, 1), 61.0, 4},  // 1900 is not a leap year
        {st(2000, 2, 29), 36585.0, 2},
    };
    for (const auto& c : cases) {
        DATE date = 12345;
        ASSERT_TRUE(SystemTimeToVariantTime(&c.time, &date)) << c.date;
        EXPECT_DOUBLE_EQ(date, c.date);
        SYSTEMTIME back;
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.date;
        EXPECT_EQ(back.wYear, c.time.wYear) << c.date;
        EXPECT_EQ(back.wMonth, c.time.wMonth) << c.date;
        EXPECT_EQ(back.wDay, c.time.wDay) << c.date;
        EXPECT_EQ(back.wHour, c.time.wHour) << c.date;
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.date;
    }
    // -0.5 and 0.5 are the same moment on the base day.
    SYSTEMTIME noon;
    // The whole part is zero, so the sign has no day to act on and the fraction 0.5 gives noon on
    // the 30th.
    ASSERT_TRUE(VariantTimeToSystemTime(-0.5, &noon));
    EXPECT_EQ(noon.wDay, 30);
    EXPECT_EQ(noon.wHour, 12);
}

TEST(OleDate, MillisecondsSurviveARoundTrip)
{
    // The times include both ends of the range and a date before day 0. Near the year 9999
    // neighbouring doubles are about 4.7e-10 days apart, some 0.04 ms, so rounding to the nearest
    // millisecond still recovers the exact value.
    const SYSTEMTIME times[] = {
        st(2024, 3, 5, 7, 4, 9, 1),       st(2024, 3, 5, 23, 59, 59, 999),   st(1899, 12, 30, 0, 0, 0, 1),
        st(1850, 6, 15, 13, 30, 45, 500), st(9999, 12, 31, 23, 59, 59, 999), st(100, 1, 1, 0, 0, 0, 7),
    };
    for (const auto& t : times) {
        DATE date;
        ASSERT_TRUE(SystemTimeToVariantTime(&t, &date));
        SYSTEMTIME back;
        ASSERT_TRUE(VariantTimeToSystemTime(date, &back));
        EXPECT_EQ(back.wYear, t.wYear);
        EXPECT_EQ(back.wDay, t.wDay);
        EXPECT_EQ(back.wHour, t.wHour);
        EXPECT_EQ(back.wMinute, t.wMinute);
        EXPECT_EQ(back.wSecond, t.wSecond);
        EXPECT_EQ(back.wMilliseconds, t.wMilliseconds) << t.wYear;
    }
}

TEST(OleDate, RoundsToTheNearestMillisecondWithCarry)
{
    // 0.4 ms before midnight rounds up into the next day.
    DATE justBefore = 1.0 - 0.0004 / 86400.0;
    SYSTEMTIME t;
    ASSERT_TRUE(VariantTimeToSystemTime(justBefore, &t));
    // The date 1.0 is 31 December 1899, so the carry has to reach the day. Cutting off the
    // fraction instead would give 23:59:59.999 on the 30th.
    EXPECT_EQ(t.wDay, 31);
    EXPECT_EQ(t.wHour, 0);
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(OleDate, RejectsOutOfRangeFieldsAndDates)
{
    // Each row breaks a single field and keeps the others valid. Years run from 100 to 9999, and
    // 29 February fails here because 2023 is not a leap year.
    const SYSTEMTIME bad[] = {
        st(99, 12, 31),
        st(10000, 1, 1),
        st(2024, 0, 1),
        st(2024, 13, 1),
        st(2024, 1, 0),
        st(2023, 2, 29),
        st(2024, 4, 31),
        st(2024, 1, 1, 24),
        st(2024, 1, 1, 0, 60),
        st(2024, 1, 1, 0, 0, 60),
        st(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& t : bad) {
        // The value 42 must survive, since a failed conversion may not touch its output.
        DATE date = 42;
        EXPECT_FALSE(SystemTimeToVariantTime(&t, &date)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(date, 42);
    }
    EXPECT_FALSE(SystemTimeToVariantTime(nullptr, nullptr));

    SYSTEMTIME t;
    // The valid days run from -657434 to 2958465, so -657435 and 2958466 are the first ones
    // outside. The last literal is only 1e-10 below 2958466, less than half the distance between
    // doubles of that size, and is therefore stored as 2958466 itself.
    const DATE badDates[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -657435.0,
                             2958466.0,
                             1e300,
                             2958465.9999999999};
    for (DATE d : badDates)
        EXPECT_FALSE(VariantTimeToSystemTime(d, &t)) << d;
    EXPECT_FALSE(VariantTimeToSystemTime(1.0, nullptr));
}

TEST(OleDate, TextForms)
{
    // A time of midnight is left out when there is a date, and the date is left out on day 0. The
    // value 0.0 has neither, and is written as the time 12:00:00 AM.
    struct Case {
        DATE date;
        const char16_t* text;
    } cases[] = {
        {45356.0, u"3/5/2024"},
        {45356.0 + (7 * 3600 + 4 * 60 + 9) / 86400.0, u"3/5/2024 7:04:09 AM"},
        {45356.5, u"3/5/2024 12:00:00 PM"},
        {45356.75, u"3/5/2024 6:00:00 PM"},
        {0.0, u"12:00:00 AM"},
        {(9 * 3600 + 30 * 60) / 86400.0, u"9:30:00 AM"},
        {-1.25, u"12/29/1899 6:00:00 AM"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        ASSERT_TRUE(com::formatDate(c.date, text));
        EXPECT_EQ(text, c.text);
        DATE parsed = -99;
        ASSERT_TRUE(com::parseDate(c.text, parsed));
        // The fraction parsed from text may differ from the computed one in its last bits. The
        // tolerance of 1e-9 days is about 0.09 ms, well below the seconds that the text carries.
        EXPECT_NEAR(parsed, c.date, 1e-9);
    }
}

TEST(OleDate, ParsesOtherAcceptedFormsAndRejectsTheRest)
{
    // Two-digit years get their century from the parser: 99 becomes 1999 and 29 becomes 2029. A
    // text with only a time falls on day 0, 30 December 1899, and a fraction such as .5 means 500
    // ms.
    struct Case {
        const char16_t* text;
        SYSTEMTIME time;
    } good[] = {
        {u"2024-03-05", st(2024, 3, 5)},
        {u"2024/3/5 17:45", st(2024, 3, 5, 17, 45)},
        {u"2024-03-05T07:04:09.123", st(2024, 3, 5, 7, 4, 9, 123)},
        {u"  12/31/99 11:59:59 pm ", st(1999, 12, 31, 23, 59, 59)},
        {u"1/1/29", st(2029, 1, 1)},
        {u"12:00 am", st(1899, 12, 30)},
        {u"13:05:01.5", st(1899, 12, 30, 13, 5, 1, 500)},
    };
    for (const auto& c : good) {
        DATE parsed, expected;
        ASSERT_TRUE(SystemTimeToVariantTime(&c.time, &expected));
        // The message copies the text into a narrow string one character at a time, which works
        // because these texts are plain ASCII.
        ASSERT_TRUE(com::parseDate(c.text, parsed))
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_NEAR(parsed, expected, 1e-9);
    }
    // Some of these are close to accepted forms: dashes need the year first, a T must be followed
    // by a time, 13 does not go with PM, and date and time need a separator. A bare number is
    // refused even though 45356 is a valid DATE value.
    const char16_t* bad[] = {
        u"",         u"tomorrow",      u"2024-13-01", u"2/30/2024", u"3/5",
        u"3-5-2024", u"2024-03-05T",   u"25:00",      u"13:00 PM",  u"2024-03-05 7:04:09 xyz",
        u"45356",    u"2024-03-057:00"};
    for (const char16_t* text : bad) {
        DATE parsed = 7;
        EXPECT_FALSE(com::parseDate(text, parsed))
            << std::string(text, text + std::char_traits<char16_t>::length(text));
    }
}
