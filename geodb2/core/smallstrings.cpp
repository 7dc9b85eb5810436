/*
 * Compares, searches and converts short texts, with a case folding that touches only the letters A
 * to Z. The search and the case-insensitive comparisons all rest on equalsIgnoreCase, which reads
 * as many bytes as it is told to, so its callers settle the lengths first. Only resolveEncoding
 * keeps state between calls: the two codes it has resolved.
 */
#include "core/smallstrings.h"

#include "wyn/encoding.h"
#include "wyn/ustring.h"

#include <algorithm>

namespace {

// The "C" locale's tolower, independent of whatever locale the host set.
int lowerC(char c)
{
    // The cast keeps bytes above 0x7F from turning negative where char is signed, so they sort
    // after ASCII.
    const int u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

}  // namespace

int equalsIgnoreCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int d = lowerC(a[i]) - lowerC(b[i]);
        if (d != 0)
            return d;
    }
    return 0;
}

bool equalsIgnoreCaseKey(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && equalsIgnoreCase(a.data(), b.data(), a.size()) == 0;
}

int64_t findIgnoreCase(const char* text, std::size_t textLength, std::size_t start, const char* needle,
                       std::size_t needleLength)
{
    if (needleLength == 0)
        return static_cast<int64_t>(start);
    // The first test keeps the subtraction from wrapping below zero. With 10 bytes of text and a
    // needle of 3, the last possible start is 7.
    if (needleLength > textLength || start > textLength - needleLength)
        return -1;
    for (std::size_t p = start; p + needleLength <= textLength; ++p)
        if (equalsIgnoreCase(text + p, needle, needleLength) == 0)
            return static_cast<int64_t>(p);
    return -1;
}

int compareStrings(const std::string& left, const std::string& right, bool ignoreCase)
{
    if (!ignoreCase)
        return sign(left.compare(right));
    // "abc" against "ABCD" ties over the 3 common bytes, so the lengths decide and the answer is
    // -1.
    const std::size_t common = std::min(left.size(), right.size());
    const int d = equalsIgnoreCase(left.data(), right.data(), common);
    if (d != 0)
        return sign(d);
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

bool lookupParameter(const ORXTValHashDictionary<std::string, std::string>& dictionary,
                     const std::string& key, std::string& out)
{
    const std::string* value = dictionary.lookup(key);
    if (!value)
        return false;
    out = *value;
    return true;
}

std::string& uStringToEncodedString(const wyn::ex::UString& text, std::string& out, int32_t encoding)
{
    out = text.getAsEncoding(wyn::ex::Encoding(encoding));
    return out;
}

std::string& ustringToStdString(const wyn::ex::UString& text, std::string& out, int32_t encoding)
{
    return uStringToEncodedString(text, out, encoding);
}

int32_t resolveEncoding(int32_t encoding)
{
    // Both codes are resolved once, on the first call with any code, and stay fixed for the rest
    // of the process.
    static const int32_t systemEncoding = wyn::ex::Encoding(wyn::ex::Encoding::System).resolved().code();
    static const int32_t fileNameEncoding = wyn::ex::Encoding(wyn::ex::Encoding::FileNames).resolved().code();
    if (encoding == wyn::ex::Encoding::System)
        return systemEncoding;
    if (encoding == wyn::ex::Encoding::FileNames)
        return fileNameEncoding;
    return encoding;
}
