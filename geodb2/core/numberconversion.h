#pragma once
// The one place where text becomes a number and a number becomes text.
//
// Parsers answer true when the text held a number of the requested kind,
// with the number in the out-parameter; they never log or throw.  Numbers
// out of range fail rather than being clipped.  Real numbers are always
// read in the "C" locale, whatever the process locale is.  After a failure
// the out-parameter may hold a value from an earlier reading step.

#include <clocale>
#include <cstdint>
#include <locale.h>
#include <string>

// The "C" locale created when the library is loaded.
locale_t numericCLocale();

// Integers: leading blanks, an optional "0x" prefix, then the number; a
// '.' followed only by zeros and trailing blanks may follow ("12.000 ").
bool textToInt(const char* text, int32_t& out);
bool textToUInt(const char* text, uint32_t& out);
bool textToInt64(const char* text, int64_t& out);
bool textToShort(const char* text, int16_t& out);
bool textToUShort(const char* text, uint16_t& out);

// Real numbers of `length` bytes (-1: up to the terminating NUL); reading
// stops at the first NUL and never goes past `length`.  Besides the C
// forms they accept surrounding blanks, a decimal comma, with
// relaxedExponent an exponent without its letter ("1.5-3"), and the C run
// time's NaN spellings.
bool parseDouble(const char* text, int32_t length, double& out, bool relaxedExponent);
bool parseFloat(const char* text, int32_t length, float& out, bool relaxedExponent);
bool textToDouble(const std::string& text, double& out);
bool textToDouble(const std::string& text, double& out, bool relaxedExponent);
bool textToFloat(const std::string& text, float& out);

// Yes/no values by their first letter (t, y true; f, n false), otherwise a
// number: NaN or non-zero is true, zero false.
bool textToBool(const char* text, bool& out);
bool textToBool(const std::string& text, bool& out);

bool isNaNSpelling(const std::string& text);

std::string int64ToString(int64_t value);
std::string uint64ToString(uint64_t value);
// The toolkit's shortest text that reads back as the same double.
std::string doubleToString(double value);
// The same text appended to `text`, without a string of its own.
void appendDoubleText(double value, std::string& text);
// A number written back in its own canonical form, so that a value put into
// a where clause never adds SQL of its own; false when the text is no
// finite number.
bool numericLiteral(const std::string& text, std::string& literal);

// ceil(log10(magnitude)) as the C library's log10 gives it, for a finite
// magnitude above zero, mostly without calling it.
int32_t decimalExponentCeiling(double magnitude);
// Rounds in place to `digits` significant digits (1 to 18; other counts,
// zero, NaN and infinities leave the value alone).
void roundToSignificantDigits(double& value, int32_t digits);
