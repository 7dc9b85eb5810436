// Small string functions the whole plug-in shares: ASCII case-insensitive
// comparison and search, three-way comparison, parameter lookup in a text
// dictionary, and conversion of toolkit strings into narrow strings.
#pragma once

#include "core/orxtvalhashdictionary.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wyn::ex {
class UString;
}

// Compares n bytes, each lower-cased as the "C" locale does; 0 when equal
// (also for n = 0), otherwise the difference of the first unequal pair.
int equalsIgnoreCase(const char* a, const char* b, std::size_t n);

// Same length and equal ignoring ASCII case.
bool equalsIgnoreCaseKey(const std::string& a, const std::string& b);

// Position of the first case-insensitive occurrence of the needle at or
// after start; start itself for an empty needle; -1 when there is none.
int64_t findIgnoreCase(const char* text, std::size_t textLength, std::size_t start, const char* needle,
                       std::size_t needleLength);

// -1, 0 or 1.  Ignoring case, a tie over the common length puts the shorter
// text first; otherwise byte-wise lexicographic order.
int compareStrings(const std::string& left, const std::string& right, bool ignoreCase);

// Copies the value of `key` into `out` and answers true when present;
// otherwise leaves `out` alone.
bool lookupParameter(const ORXTValHashDictionary<std::string, std::string>& dictionary,
                     const std::string& key, std::string& out);

// The text in the given toolkit encoding; transcoding exceptions pass on.
std::string& uStringToEncodedString(const wyn::ex::UString& text, std::string& out, int32_t encoding);
std::string& ustringToStdString(const wyn::ex::UString& text, std::string& out, int32_t encoding);

// Codes 27 (system) and 28 (file names) become the concrete encodings the
// toolkit reports for them; every other code is returned unchanged.
int32_t resolveEncoding(int32_t encoding);
