// VariantChangeType: texts, numbers, dates and the failures of each.
#include "testobjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks VariantChangeType against tables of inputs, target types and expected results. of() and
// real() build a source variant of an exact type, textOf() converts one to text and narrows it for
// comparison, and the tests read numeric results from the union member that belongs to the target
// type. Three outcomes are kept apart throughout: a value out of the target's range, a value or
// pair of types that does not convert, and a type number that is not accepted at all. The later
// tests cover dates, decimals, conversion in place and objects.
com::Variant of(VARTYPE vt, int64_t value)
{
    com::Variant v;
    v.vt = vt;
    switch (vt) {
    case VT_I1: v.cVal = CHAR(value); break;
    case VT_UI1: v.bVal = BYTE(value); break;
    case VT_I2: v.iVal = SHORT(value); break;
    case VT_UI2: v.uiVal = USHORT(value); break;
    case VT_I4: v.lVal = LONG(value); break;
    case VT_UI4: v.ulVal = ULONG(value); break;
    case VT_INT: v.intVal = INT(value); break;
    case VT_UINT: v.uintVal = UINT(value); break;
    case VT_I8: v.llVal = value; break;
    // The cast keeps the bits, so -1 stands for the largest value, 18446744073709551615.
    case VT_UI8: v.ullVal = ULONGLONG(value); break;
    // Currency is a whole number of ten-thousandths: 125000 is 12.5 and -1 is -0.0001.
    case VT_CY: v.cyVal.int64 = value; break;
    case VT_BOOL: v.boolVal = VARIANT_BOOL(value); break;
    case VT_ERROR: v.scode = SCODE(value); break;
    // A type without a case fails the running test, so a variant with a tag but no value set does
    // not go unnoticed.
    default: ADD_FAILURE() << "no integer form for " << vt;
    }
    return v;
}

// Every type but VT_R4 is written as a double, so only VT_R8 and VT_DATE make sense besides it.
// VT_R4 rounds the value to float first.
com::Variant real(VARTYPE vt, double value)
{
    com::Variant v;
    v.vt = vt;
    if (vt == VT_R4)
        v.fltVal = float(value);
    else
        v.dblVal = value;  // VT_R8 and VT_DATE share the double
    return v;
}

// Characters outside ASCII become '?', so comparisons do not depend on the encoding of the source
// or the console.
std::string narrow(BSTR text)
{
    std::string out;
    for (char16_t c : com::bstrView(text))
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// Converts to a text; "<hr>" on failure.
std::string textOf(const VARIANT& v, USHORT flags = 0)
{
    com::Variant out;
    HRESULT hr = VariantChangeType(&out, &v, flags, VT_BSTR);
    // None of the expected texts starts with '<', so a failure shows up as a mismatch that carries
    // the error code.
    if (FAILED(hr))
        return "<" + std::to_string(hr) + ">";
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_NE(out.bstrVal, nullptr);  // texts are never null BSTRs
    return narrow(out.bstrVal);
}

}  // namespace

TEST(VariantChangeType, ToText)
{
    // Doubles are written with up to 15 significant digits and floats with 7. The exponent form
    // starts at 1E+15 and below 0.0001, and negative zero loses its sign. As a float, 16777217
    // becomes 16777216, which 7 digits show as 1.677722E+07. A date counts days from 30 December
    // 1899, so 45356.5 is noon on 5 March 2024.
    struct Case {
        com::Variant value;
        const char* text;
    } cases[] = {
        {of(VT_I2, -32768), "-32768"},
        {of(VT_I4, 2147483647), "2147483647"},
        {of(VT_I8, std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {of(VT_UI8, -1), "18446744073709551615"},
        {of(VT_I1, -5), "-5"},
        {of(VT_UI1, 200), "200"},
        {of(VT_CY, 125000), "12.5"},
        {of(VT_CY, -1), "-0.0001"},
        {of(VT_CY, 30000), "3"},
        {of(VT_BOOL, VARIANT_TRUE), "-1"},
        {of(VT_BOOL, VARIANT_FALSE), "0"},
        {real(VT_R8, 0.1), "0.1"},
        {real(VT_R8, 1.0 / 3.0), "0.333333333333333"},
        {real(VT_R8, 1234567.5), "1234567.5"},
        {real(VT_R8, 1e15), "1E+15"},
        {real(VT_R8, 1e14), "100000000000000"},
        {real(VT_R8, 0.0001), "0.0001"},
        {real(VT_R8, 0.00001), "1E-05"},
        {real(VT_R8, -2.5), "-2.5"},
        {real(VT_R8, -0.0), "0"},
        {real(VT_R4, 0.1), "0.1"},
        {real(VT_R4, 16777217.0), "1.677722E+07"},
        {real(VT_DATE, 45356.5), "3/5/2024 12:00:00 PM"},
        {com::Variant(), ""},
        {com::Variant(u"caf\u00e9"), "caf?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.value), c.text) << "vt " << c.value.vt;
    // A text stays the same text, embedded NULs included.
    com::Variant withNul(std::u16string_view(u"as is\0kept", 10)), copy;
    // Source and result are compared with their full length of 10, so a copy cut at the NUL would
    // not pass.
    ASSERT_EQ(VariantChangeType(&copy, &withNul, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::bstrView(copy.bstrVal), std::u16string_view(u"as is\0kept", 10));
    // The flag asks for words; without it the same values give "-1" and "0", as in the table.
    EXPECT_EQ(textOf(of(VT_BOOL, VARIANT_TRUE), VARIANT_ALPHABOOL), "True");
    EXPECT_EQ(textOf(of(VT_BOOL, VARIANT_FALSE), VARIANT_ALPHABOOL), "False");
}

TEST(VariantChangeType, TextToNumbers)
{
    // A fraction is rounded first, with halves going to the even neighbour, and the range is
    // checked afterwards: "-0.4" becomes 0 and fits an unsigned byte, while "-1" does not.
    // Currency rounds to four decimals in the same way: "12.34567" is 123456.7 units and gives
    // 123457, and "-0.00005" is half a unit and gives 0. Surrounding spaces and single thousands
    // separators are accepted.
    struct Case {
        const char16_t* text;
        VARTYPE vt;
        HRESULT hr;
        // The VT_I8 limits must come out exactly. A double cannot hold 9223372036854775807 and
        // would round it to 2^63, which is out of range, so these texts cannot go through one.
        int64_t value;  // integers and currency count
    } cases[] = {
        {u"42", VT_I4, S_OK, 42},
        {u"  -17  ", VT_I2, S_OK, -17},
        {u"1,234,567", VT_I4, S_OK, 1234567},
        {u"2.5", VT_I4, S_OK, 2},  // halves to even
        {u"3.5", VT_I4, S_OK, 4},
        {u"-2.5", VT_I4, S_OK, -2},
        {u"2.500001", VT_I4, S_OK, 3},
        {u"1e3", VT_I4, S_OK, 1000},
        {u"32767", VT_I2, S_OK, 32767},
        {u"32768", VT_I2, DISP_E_OVERFLOW, 0},
        {u"-32769", VT_I2, DISP_E_OVERFLOW, 0},
        {u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {u"-0.4", VT_UI1, S_OK, 0},
        {u"255", VT_UI1, S_OK, 255},
        {u"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {u"9223372036854775807", VT_I8, S_OK, std::numeric_limits<int64_t>::max()},
        {u"9223372036854775808", VT_I8, DISP_E_OVERFLOW, 0},
        {u"-9223372036854775808", VT_I8, S_OK, std::numeric_limits<int64_t>::min()},
        {u"1e400", VT_I4, DISP_E_OVERFLOW, 0},
        {u"12.34567", VT_CY, S_OK, 123457},
        {u"-0.00005", VT_CY, S_OK, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1,,2", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1e", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u".", VT_R8, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        com::Variant in(c.text), out;
        HRESULT hr = VariantChangeType(&out, &in, 0, c.vt);
        EXPECT_EQ(hr, c.hr) << "text " << narrow(in.bstrVal) << " vt " << c.vt;
        if (FAILED(hr)) {
            // A failed conversion must leave the fresh target empty, with no partial result.
            EXPECT_EQ(out.vt, VT_EMPTY);
            continue;
        }
        ASSERT_EQ(out.vt, c.vt);
        // Each type is read from its own union member and widened to 64 bits for one comparison.
        // Both VT_R8 rows expect a failure, so that type has no branch here.
        int64_t got = c.vt == VT_I2    ? out.iVal
                      : c.vt == VT_I4  ? out.lVal
                      : c.vt == VT_UI1 ? out.bVal
                      : c.vt == VT_UI4 ? int64_t(out.ulVal)
                      : c.vt == VT_CY  ? out.cyVal.int64
                                       : out.llVal;
        EXPECT_EQ(got, c.value) << narrow(in.bstrVal);
    }
    com::Variant in(u"1.5E-3"), out;
    ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 0.0015);
    // 1e39 fits a double but lies above the largest float, about 3.4e38; 1e309 below lies above
    // the largest double, about 1.8e308.
    com::Variant huge(u"1e39");
    EXPECT_EQ(VariantChangeType(&out, &huge, 0, VT_R4), DISP_E_OVERFLOW);
    com::Variant tooHuge(u"1e309");
    EXPECT_EQ(VariantChangeType(&out, &tooHuge, 0, VT_R8), DISP_E_OVERFLOW);
}

TEST(VariantChangeType, NumbersBetweenTypes)
{
    // The range is checked after rounding: 2147483647.5 goes to the even 2147483648 and overflows,
    // while -2147483648.5 goes to -2147483648 and fits. 1e19 is too large for VT_I8 but not for
    // VT_UI8. True is -1 and becomes 255 as an unsigned byte, although other negative numbers are
    // refused there. Currency ends at 922337203685477.5807, so 922337203685478 is just too large.
    // An empty value counts as 0, but a null one does not convert.
    struct Case {
        com::Variant value;
        VARTYPE vt;
        HRESULT hr;
        // Holds the 64-bit pattern of the result, so the unsigned 1e19 appears here as a negative
        // number and is compared as such.
        int64_t result;
    } cases[] = {
        {real(VT_R8, 2.5), VT_I4, S_OK, 2},
        {real(VT_R8, -3.5), VT_I4, S_OK, -4},
        {real(VT_R8, 2147483647.4), VT_I4, S_OK, 2147483647},
        {real(VT_R8, 2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
        {real(VT_R8, -2147483648.5), VT_I4, S_OK, -2147483648LL},
        {real(VT_R8, std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
        {real(VT_R8, INFINITY), VT_I8, DISP_E_OVERFLOW, 0},
        {real(VT_R8, 1e19), VT_I8, DISP_E_OVERFLOW, 0},
        {real(VT_R8, 1e19), VT_UI8, S_OK, int64_t(10000000000000000000ull)},
        {real(VT_R8, -1.0), VT_UI2, DISP_E_OVERFLOW, 0},
        {of(VT_I4, 70000), VT_I2, DISP_E_OVERFLOW, 0},
        {of(VT_I4, -129), VT_I1, DISP_E_OVERFLOW, 0},
        {of(VT_UI4, 4294967295LL), VT_I4, DISP_E_OVERFLOW, 0},
        {of(VT_I8, -1), VT_UI8, DISP_E_OVERFLOW, 0},
        {of(VT_CY, 25000), VT_I4, S_OK, 2},
        {of(VT_CY, 35000), VT_I4, S_OK, 4},
        {of(VT_BOOL, VARIANT_TRUE), VT_I4, S_OK, -1},
        {of(VT_BOOL, VARIANT_TRUE), VT_UI1, S_OK, 255},
        {of(VT_I4, 7), VT_BOOL, S_OK, VARIANT_TRUE},
        {of(VT_I4, 0), VT_BOOL, S_OK, VARIANT_FALSE},
        {real(VT_R8, 1.5), VT_CY, S_OK, 15000},
        {real(VT_R8, 562949953421312.0), VT_CY, S_OK, 5629499534213120000LL},
        {real(VT_R8, 1e15), VT_CY, DISP_E_OVERFLOW, 0},
        {of(VT_I8, 922337203685478LL), VT_CY, DISP_E_OVERFLOW, 0},
        {com::Variant(), VT_I4, S_OK, 0},
        {com::Variant::null(), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {com::Variant::missing(), VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        com::Variant out;
        HRESULT hr = VariantChangeType(&out, &c.value, 0, c.vt);
        EXPECT_EQ(hr, c.hr) << "from vt " << c.value.vt << " to " << c.vt;
        // The check above does not stop the test, so a row is skipped when either code is a
        // failure: there is no value to compare.
        if (FAILED(hr) || FAILED(c.hr))
            continue;
        // The last branch serves VT_UI8, whose value shares its eight bytes with llVal.
        int64_t got = c.vt == VT_I4     ? out.lVal
                      : c.vt == VT_UI1  ? out.bVal
                      : c.vt == VT_BOOL ? out.boolVal
                      : c.vt == VT_CY   ? out.cyVal.int64
                                        : out.llVal;
        EXPECT_EQ(got, c.result) << "from vt " << c.value.vt << " to " << c.vt;
    }
}

TEST(VariantChangeType, DatesRoundTripThroughTextsAndNumbers)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 19;
    t.wMinute = 4;
    t.wSecond = 9;
    t.wMilliseconds = 871;
    DATE date;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &date));
    com::Variant v = com::Variant::fromDate(date);
    // The time has 871 milliseconds, which the text drops without rounding up: it says 7:04:09 and
    // not 7:04:10.
    EXPECT_EQ(textOf(v), "3/5/2024 7:04:09 PM");

    // Through R8 and back the value is unchanged, milliseconds included.
    com::Variant asReal;
    ASSERT_EQ(VariantChangeType(&asReal, &v, 0, VT_R8), S_OK);
    com::Variant back;
    ASSERT_EQ(VariantChangeType(&back, &asReal, 0, VT_DATE), S_OK);
    SYSTEMTIME again;
    ASSERT_TRUE(VariantTimeToSystemTime(back.date, &again));
    EXPECT_EQ(again.wMilliseconds, 871);
    EXPECT_EQ(again.wSecond, 9);

    // Text going in may carry milliseconds, and they are kept, although text coming out does not
    // show them.
    com::Variant text(u"2024-03-05 19:04:09.871"), parsed;
    ASSERT_EQ(VariantChangeType(&parsed, &text, 0, VT_DATE), S_OK);
    ASSERT_TRUE(VariantTimeToSystemTime(parsed.date, &again));
    EXPECT_EQ(again.wMilliseconds, 871);

    com::Variant junk(u"not a date"), out;
    EXPECT_EQ(VariantChangeType(&out, &junk, 0, VT_DATE), DISP_E_TYPEMISMATCH);
    // Dates end with the year 9999, at day 2958465, so day 3000000 is out of range.
    com::Variant far = real(VT_R8, 3e6);
    EXPECT_EQ(VariantChangeType(&out, &far, 0, VT_DATE), DISP_E_OVERFLOW);
    // Setting the tag directly avoids the range check of a conversion to VT_DATE, so the bad value
    // is first met when the text is made. Any failure code will do.
    com::Variant badDate = real(VT_DATE, 1e10);
    EXPECT_TRUE(FAILED(VariantChangeType(&out, &badDate, 0, VT_BSTR)));
}

TEST(VariantChangeType, TextToBool)
{
    // The words match in any case and with spaces around them. Numeric text is judged by its
    // value, so "0.0" is false and "-1" is true.
    struct Case {
        const char16_t* text;
        HRESULT hr;
        VARIANT_BOOL value;
    } cases[] = {
        {u"True", S_OK, VARIANT_TRUE},    {u" false ", S_OK, VARIANT_FALSE}, {u"TRUE", S_OK, VARIANT_TRUE},
        {u"-1", S_OK, VARIANT_TRUE},      {u"0", S_OK, VARIANT_FALSE},       {u"0.0", S_OK, VARIANT_FALSE},
        {u"yes", DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        com::Variant in(c.text), out;
        EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_BOOL), c.hr);
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(out.boolVal, c.value);
        }
    }
}

TEST(VariantChangeType, DecimalsAreExact)
{
    // This is -(2^96 - 1), the largest magnitude that the 96-bit integer of a DECIMAL can hold;
    // the text further down is one more and overflows.
    com::Variant in(u"-79228162514264337593543950335"), dec;
    ASSERT_EQ(VariantChangeType(&dec, &in, 0, VT_DECIMAL), S_OK);
    EXPECT_EQ(textOf(dec), "-79228162514264337593543950335");
    com::Variant tooBig(u"79228162514264337593543950336");
    EXPECT_EQ(VariantChangeType(&dec, &tooBig, 0, VT_DECIMAL), DISP_E_OVERFLOW);

    // The text has 31 decimals and a DECIMAL takes 28 at most. The digits cut off are 901, so the
    // last kept digit goes from 8 to 9.
    com::Variant fraction(u"0.1234567890123456789012345678901"), out;
    ASSERT_EQ(VariantChangeType(&out, &fraction, 0, VT_DECIMAL), S_OK);
    EXPECT_EQ(out.decVal.scale, 28);
    EXPECT_EQ(textOf(out), "0.1234567890123456789012345679");

    // The double nearest to 0.1 is slightly larger than it; the decimal must hold the short form
    // 0.1 and not those extra binary digits.
    com::Variant r8 = real(VT_R8, 0.1);
    ASSERT_EQ(VariantChangeType(&out, &r8, 0, VT_DECIMAL), S_OK);
    EXPECT_EQ(textOf(out), "0.1");
    com::Variant i4;
    ASSERT_EQ(VariantChangeType(&i4, &out, 0, VT_I4), S_OK);
    EXPECT_EQ(i4.lVal, 0);
}

TEST(VariantChangeType, BadTypesAndArguments)
{
    com::Variant in = of(VT_I4, 1), out;
    // Type numbers that are no valid target give DISP_E_BADVARTYPE. The calls further down name
    // valid types that this value cannot become, and those give DISP_E_TYPEMISMATCH.
    const VARTYPE badTargets[] = {15, 0x0FFF, VT_VARIANT, VT_VOID, VT_HRESULT, 0x8003, 0x1003};
    for (VARTYPE vt : badTargets)
        EXPECT_EQ(VariantChangeType(&out, &in, 0, vt), DISP_E_BADVARTYPE) << vt;
    com::Variant bad;
    bad.vt = 15;
    EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
    // Restores a valid type before the holder is destroyed, as clearing a value of type 15 is
    // refused.
    bad.vt = VT_EMPTY;
    EXPECT_EQ(VariantChangeType(nullptr, &in, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&out, nullptr, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_BYREF | VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_UNKNOWN), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_ERROR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_EMPTY), DISP_E_TYPEMISMATCH);
    com::Variant empty;
    // The same empty value that counts as 0 for a number may also become null.
    ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_NULL), S_OK);
    EXPECT_EQ(out.vt, VT_NULL);
}

TEST(VariantChangeType, InPlaceByReferenceAndObjects)
{
    com::Variant v(u"123");
    // Source and target are the same variant, so the number must be read out before the text it
    // comes from is freed.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);
    // A failed conversion leaves the value as it was.
    com::Variant text(u"x");
    EXPECT_EQ(VariantChangeType(&text, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(text.vt, VT_BSTR);

    double target = 6.75;
    com::Variant ref;
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &target;
    com::Variant out;
    // A by-reference source is read through its pointer, and the result is a text of its own.
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(narrow(out.bstrVal), "6.75");

    comtest::ISolidPtr cube = com::make<comtest::Cube>();
    com::Variant unk(static_cast<IUnknown*>(static_cast<comtest::ISolid*>(cube)));
    // Cube does not implement IDispatch, so it can be neither handed out as one nor asked for a
    // default value to turn into text.
    EXPECT_EQ(VariantChangeType(&out, &unk, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &unk, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    com::Variant copy;
    ASSERT_EQ(VariantChangeType(&copy, &unk, 0, VT_UNKNOWN), S_OK);
    // Converting to VT_UNKNOWN passes on the same object and does not clone it.
    EXPECT_EQ(copy.punkVal, unk.punkVal);
}
