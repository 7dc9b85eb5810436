// GeodbReusedText: the one BSTR a field list fills again for each text it
// writes.  A row buffer copies the values it is given, so the text can be
// lent to it and overwritten for the next row: one allocation serves every
// text that fits, where a fresh BSTR per text cost an allocation and a
// release per row.
#pragma once

#include "com/bstr.h"

#include <cstddef>
#include <string_view>

class GeodbReusedText {
public:
    GeodbReusedText() = default;
    GeodbReusedText(const GeodbReusedText&) = delete;
    GeodbReusedText& operator=(const GeodbReusedText&) = delete;
    ~GeodbReusedText();

    // The first `units` code units of UTF-16LE bytes as the held text, lent
    // until the next call; null for no units (the empty text is the null
    // text).  Throws CAtlException when a longer text cannot be allocated.
    BSTR assign(const char* utf16leBytes, size_t units);
    BSTR assign(std::u16string_view text);

private:
    // Room for `units` code units, the length set and the text ended.
    BSTR resize(size_t units);

    BSTR text_ = nullptr;
    size_t capacity_ = 0;  // code units the held allocation takes
};
