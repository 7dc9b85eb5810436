// Dates between host texts, VARIANT dates and SQL literals.

#include "core/dateconversion.h"

#include "com/oledate.h"
#include "com/bstr.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using wyn::ex::UString;
using wyn::ex::datetime::DateTimeParts;

namespace {

// Records numbered messages: number, severity and parameter count.
class RecordingLog : public IORXLogFile {
public:
    // The defaulted comparison lets a test match a whole log, order included, against one expected
    // vector. The texts of the parameters are not part of it.
    struct Entry {
        uint32_t number;
        int32_t severity;
        uint32_t parameters;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // Filled in call order and never cleared, which is why the loops over cases make a new log for
    // each round.
    std::vector<Entry> entries;

    uint32_t logMessageNum(uint32_t number, int32_t severity) override { return record(number, severity, 0); }
    // A parameter that carries text fails the test from here, inside the call under test, but the
    // message is still recorded.
    uint32_t logMessageNumWithParams(uint32_t number, const IORXStringArray& params,
                                     int32_t severity) override
    {
        for (uint32_t i = 0; i < params.count(); ++i)
            EXPECT_STREQ(params.getElementText(i), "");
        return record(number, severity, params.count());
    }
    // Takes the number of parameters alone; their texts are not compared on this path.
    uint32_t logMessageNumWithUStrings(uint32_t number, const IORXStringArray& params,
                                       int32_t severity) override
    {
        return record(number, severity, params.count());
    }
    // Plain strings and features are dropped, so empty entries mean that no numbered message came,
    // not that nothing was logged.
    void logMessageString(const char*, int32_t) override {}
    void logFeature(const IORXFeature&, int32_t, int32_t) override {}
    void setSilent(bool) override {}
    bool isSilent() const override { return false; }
    int32_t getMessageMode() const override { return 0; }
    void setMessageMode(int32_t) override {}

private:
    // The answer follows the severity: 901885 at severity 2 comes back as 901885, while 402350 at
    // severity 1 comes back as 0.
    uint32_t record(uint32_t number, int32_t severity, uint32_t parameters)
    {
        entries.push_back({number, severity, parameters});
        return severity >= 2 ? number : 0;
    }
};

// An unreadable text fails the test without stopping it: EXPECT_TRUE carries on and the parts are
// returned as the parser left them.
DateTimeParts parsed(const char* text)
{
    DateTimeParts p;
    EXPECT_TRUE(wyn::ex::datetime::parseORXorISODateTime(text, p)) << text;
    return p;
}

// With format types 1, 3, 5, 10 and 11 the rows pass dbms 0; with 2, 4, 6 and 8 the dbms picks the
// form, so type 2 gives TO_DATE for dbms 1 and a bare quoted text for dbms 5. Numbers lose their
// leading zeros: 07:04:09 becomes 7:4:9.
TEST(DateLiteral, DialectsByWorkspaceAndDbms)
{
    struct Case {
        uint32_t formatType;
        uint32_t dbms;
        const char* value;
        const char* literal;
    };
    // A time alone is given the base day 1899-12-30. A date alone stays a date or gains 0:0:0,
    // depending on the form: type 8 with dbms 2 gives '2024-3-5', type 6 with dbms 3 gives
    // '2024-3-5 0:0:0'.
    const Case cases[] = {
        {3, 0, "2024-03-05 07:04:09", "date '2024-3-5 7:4:9'"},
        {3, 0, "2024-03-05", "date '2024-3-5'"},
        {3, 0, "09:30:00", "date '1899-12-30 9:30:0'"},
        {1, 0, "09:30:00", "#12-30-1899 9:30:0#"},
        {1, 0, "2024-03-05", "#3-5-2024#"},
        {11, 0, "2024-12-31T23:59:59", "date '2024-12-31 23:59:59'"},
        {10, 0, "20240305", "date '2024-3-5'"},
        {5, 0, "20240305", "date '2024-3-5'"},
        {2, 1, "2024-03-05", "TO_DATE('2024-3-5 0:0:0','YYYY-MM-DD HH24:MI:SS')"},
        {4, 4, "2024-03-05 07:04:09", "TO_DATE('2024-3-5 7:4:9','YYYY-MM-DD HH24:MI:SS')"},
        {6, 3, "2024-03-05", "'2024-3-5 0:0:0'"},
        {8, 2, "2024-03-05", "'2024-3-5'"},
        {2, 5, "2024-03-05 07:04:09", "'2024-3-5 7:4:9'"},
        {2, 5, "07:04:09", "'1899-12-30 7:4:9'"},
        // Kinds without a dialect of their own get the date keyword form
        // instead of a where clause missing its date.
        {2, 8, "2024-03-05 07:04:09", "date '2024-3-5 7:4:9'"},
        {4, 7, "2024-03-05", "date '2024-3-5'"},
        {6, 6, "2024-03-05", "date '2024-3-5'"},
        {8, 11, "10:00:00", "date '1899-12-30 10:0:0'"},
    };
    for (const auto& c : cases) {
        RecordingLog log;
        // Filled beforehand to show that the literal replaces the text rather than being added to
        // it, whatever the function's name suggests.
        std::string out = "previous";
        appendDateLiteral(&log, c.formatType, c.dbms, parsed(c.value), out);
        EXPECT_EQ(out, c.literal) << c.formatType << "/" << c.dbms << " " << c.value;
        EXPECT_TRUE(log.entries.empty());
    }
}

TEST(DateLiteral, NoDialect)
{
    const DateTimeParts p = parsed("2024-03-05");
    // Both numbers lie beyond 11, the highest dbms with a literal in the table above. The text
    // must stay as it was, without a message.
    for (uint32_t dbms : {12u, 99u}) {
        RecordingLog log;
        std::string out = "previous";
        appendDateLiteral(&log, 2, dbms, p, out);
        EXPECT_EQ(out, "previous") << dbms;
        EXPECT_TRUE(log.entries.empty()) << dbms;
    }
    // dbms 1 does have a literal under format type 2, so here it is the format type that finds no
    // dialect.
    for (uint32_t formatType : {0u, 12u}) {
        RecordingLog log;
        std::string out = "previous";
        appendDateLiteral(&log, formatType, 1, p, out);
        EXPECT_EQ(out, "previous");
        EXPECT_TRUE(log.entries.empty());
    }
    // Unlike the pairs above, format type 4 with dbms 0 is also reported, at severity 1 and
    // without parameters.
    RecordingLog log;
    std::string out = "previous";
    appendDateLiteral(&log, 4, 0, p, out);
    EXPECT_EQ(out, "previous");
    EXPECT_EQ(log.entries, (std::vector<RecordingLog::Entry>{{402350, 1, 0}}));
    appendDateLiteral(nullptr, 4, 0, p, out);  // no log: still no literal
    EXPECT_EQ(out, "previous");
}

TEST(DateVariant, TextToVariantAndBackKeepsMilliseconds)
{
    // The text written back has eight digits for a date, six for a time on the base day and
    // fourteen for both, plus any fraction. So 1899-12-30T12:00:00.5 comes back as 120000.5,
    // without its day.
    struct Case {
        const char* text;
        const char* back;
    };
    const Case cases[] = {
        {"2024-03-05T07:04:09.123", "20240305070409.123"},
        {"2024-03-05T07:04:09.1239", "20240305070409.123"},  // finer fractions are cut
        {"20240305070409.999", "20240305070409.999"},
        {"2024-03-05", "20240305"},
        {"2024-03-05T00:00:00.250", "20240305"},  // midnight: the date alone, ms dropped
        {"09:30:00", "093000"},
        {"00:00:00", "000000"},  // midnight on the base day is a time
        {"1899-12-30T12:00:00.5", "120000.5"},
        {"0100-01-01", "01000101"},
        {"9999-12-31 23:59:59.999", "99991231235959.999"},
        {"1600-02-29T01:02:03", "16000229010203"},
    };
    for (const auto& c : cases) {
        RecordingLog log;
        com::Variant v;
        ASSERT_EQ(parseDateTimeToVariant(&log, c.text, v), 0u) << c.text;
        EXPECT_EQ(v.vt, VT_DATE);
        EXPECT_EQ(variantDateToUString(v), UString(c.back)) << c.text;
        EXPECT_EQ(variantDateToString(v), c.back) << c.text;
        EXPECT_TRUE(log.entries.empty());
        // The host text reads back to the same VARIANT date.
        com::Variant again;
        ASSERT_EQ(parseDateTimeToVariant(&log, c.back, again), 0u) << c.back;
        // This row is left out because its text has lost the quarter second: 20240305 reads as
        // midnight exactly.
        if (std::string(c.text).find("T00:00:00.250") == std::string::npos) {
            // Equal values show that finer fractions are cut on reading, not on writing: .1239 and
            // .123 give the same VARIANT date.
            EXPECT_EQ(again.date, v.date) << c.text;
        }
    }
}

TEST(DateVariant, Failures)
{
    RecordingLog log;
    // A known date, so that a failing call which writes to the variant shows at the end.
    com::Variant v = com::Variant::fromDate(1.5);
    // 901885 stands for a text that is no date, such as 30 February; 901884 for one that reads but
    // lies before the year 100, where VARIANT dates begin.
    EXPECT_EQ(parseDateTimeToVariant(&log, "2024-02-30", v), 901885u);
    EXPECT_EQ(parseDateTimeToVariant(&log, "", v), 901885u);
    EXPECT_EQ(parseDateTimeToVariant(&log, "yesterday", v), 901885u);
    EXPECT_EQ(parseDateTimeToVariant(&log, "0099-12-31", v), 901884u);
    EXPECT_EQ(parseDateTimeToVariant(&log, "00010101", v), 901884u);
    // The host's digit forms out of range are unreadable, as other texts.
    EXPECT_EQ(parseDateTimeToVariant(&log, "20240230", v), 901885u);
    // Hour 25 here, and 13 digits in the next text where a full date and time has 14.
    EXPECT_EQ(parseDateTimeToVariant(&log, "20240305250000", v), 901885u);
    EXPECT_EQ(parseDateTimeToVariant(&log, "2024030507040", v), 901885u);
    EXPECT_EQ(log.entries, (std::vector<RecordingLog::Entry>{{901885, 2, 8},
                                                             {901885, 2, 8},
                                                             {901885, 2, 8},
                                                             {901884, 2, 8},
                                                             {901884, 2, 8},
                                                             {901885, 2, 8},
                                                             {901885, 2, 8},
                                                             {901885, 2, 8}}));
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_EQ(v.date, 1.5);  // untouched
    EXPECT_EQ(parseDateTimeToVariant(nullptr, "bad", v), 901885u);
}

TEST(DateVariant, ReplacesWhatTheVariantHeld)
{
    com::Variant v;
    // The variant starts out with an allocated string. By the VARIANT rules that string must be
    // freed before the slot takes a date, or it leaks.
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"old value");
    ASSERT_EQ(parseDateTimeToVariant(nullptr, "2024-03-05", v), 0u);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_EQ(variantDateToString(v), "20240305");
}

TEST(DateVariant, NonDatesGiveNoText)
{
    // 45000 would be a day in March 2023 if read as a date; the type tag decides, not the number.
    com::Variant text;
    text.vt = VT_I4;
    text.lVal = 45000;
    EXPECT_EQ(variantDateToUString(text), UString());
    // VARIANT dates end with the year 9999, below three million days, so 1e12 is out of range. NaN
    // compares false with any bound, so a range check has to be written to refuse it too.
    EXPECT_EQ(variantDateToUString(com::Variant::fromDate(1e12)), UString());
    EXPECT_EQ(variantDateToUString(com::Variant::fromDate(std::nan(""))), UString());
    // byRef points at this variable and owns nothing, so the variable must outlive it and no
    // clearing is needed.
    DATE d = 45356.0;  // 2024-03-05
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_DATE | VT_BYREF;
    byRef.pdate = &d;
    EXPECT_EQ(variantDateToString(byRef), "20240305");
}

}  // namespace
