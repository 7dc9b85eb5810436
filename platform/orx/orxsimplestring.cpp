/*
 * Implements the host's string and string array over std::string bytes. The string keeps no record
 * of its encoding: the conversion methods rewrite the bytes in place, so the caller must know
 * which form they are in. The array's lookups and removals come down to two private helpers that
 * compare whole byte sequences, with the length given explicitly so that embedded NULs count.
 */
#include "orx/orxsimplestring.h"

#include "wyn/encoding.h"
#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <algorithm>

namespace {

// Reads the bytes in the encoding that code resolves to and writes them in the Escaped form;
// neither step refuses bad input, since both are lossy conversions.
std::string escape(const std::string& bytes, int32_t code)
{
    const wyn::ex::Encoding e = wyn::ex::Encoding(code).resolved();
    return wyn::ex::UString::lossyFrom(bytes, e).getLossyConversion(wyn::ex::Encoding::Escaped);
}

std::string unescape(const std::string& text, int32_t code)
{
    const wyn::ex::Encoding e = wyn::ex::Encoding(code).resolved();
    // The direct decoder comes first; text it rejects with a toolkit exception goes through a
    // lossy conversion instead, so that exception does not reach the host.
    try {
        return wyn::ex::detail::wwjdDecode(text, e);
    } catch (const wyn::ex::Exception&) {
        return wyn::ex::UString::lossyFrom(text, wyn::ex::Encoding::Escaped).getLossyConversion(e);
    }
}

bool equalIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    // The size test must come first, because std::equal reads as many characters from b as a has.
    // Only A to Z are folded; bytes of non-ASCII letters must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

const char* ORXSimpleString::assign(const char* text)
{
    // A null text is stored as empty, yet the return value is the argument itself, not a pointer
    // to the stored copy.
    text_.assign(text ? text : "");
    return text;
}

void ORXSimpleString::assignN(const char* text, int32_t length)
{
    // A null text or a length of zero or less empties the string; otherwise exactly length bytes
    // are taken, NULs included.
    if (!text || length <= 0)
        text_.clear();
    else
        text_.assign(text, static_cast<std::size_t>(length));
}

void ORXSimpleString::toEncoding27()
{
    text_ = escape(text_, 27);
}
void ORXSimpleString::fromEncoding27()
{
    text_ = unescape(text_, 27);
}
void ORXSimpleString::toEncoding0()
{
    text_ = escape(text_, 0);
}
void ORXSimpleString::fromEncoding0()
{
    text_ = unescape(text_, 0);
}

ORXSimpleStringArray::ORXSimpleStringArray(std::vector<std::string> items)
{
    items_.reserve(items.size());
    for (const std::string& s : items)
        items_.emplace_back(s);
}

void ORXSimpleStringArray::appendString(const IORXString& text)
{
    items_.emplace_back(std::string_view(text.data(), text.length()));
}

void ORXSimpleStringArray::append(const char* text)
{
    items_.emplace_back(text ? text : "");
}

uint32_t ORXSimpleStringArray::getElement(uint32_t index, IORXString& out) const
{
    // The caller keeps index below count(). Passing the length along preserves a NUL inside the
    // element.
    out.assignN(items_[index].data(), static_cast<int32_t>(items_[index].length()));
    return 0;
}

uint32_t ORXSimpleStringArray::setElement(uint32_t index, const IORXString& text)
{
    items_[index].assignN(text.data(), static_cast<int32_t>(text.length()));
    return 0;
}

void ORXSimpleStringArray::appendSplit(const char* text, const char* separator)
{
    const std::string_view s = text ? text : "";
    if (s.empty())
        return;
    // Only the first byte of separator is used, and a null or empty one falls back to byte 1.
    // Empty fields are kept: "a,,b" split at ',' appends "a", "" and "b", and "a," appends "a" and
    // "".
    const char sep = (separator && separator[0]) ? separator[0] : '\x01';
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(sep, start);
        items_.emplace_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

void ORXSimpleStringArray::appendSplitText(const char* text, const char* delimiters)
{
    const std::string_view s = text ? text : "";
    const std::string_view d = delimiters ? delimiters : "";
    std::size_t pos = 0;
    // Every byte of delimiters separates, and runs of them collapse: "a, b" with ", " appends just
    // "a" and "b". With no delimiters the whole text becomes one element.
    while ((pos = s.find_first_not_of(d, pos)) != std::string_view::npos) {
        const std::size_t end = s.find_first_of(d, pos);
        items_.emplace_back(s.substr(pos, end == std::string_view::npos ? end : end - pos));
        // After the last piece pos is npos, from which the next search finds nothing, and the loop
        // ends.
        pos = end;
    }
}

uint32_t ORXSimpleStringArray::removeAllString(const IORXString& text)
{
    return removeBytes(std::string_view(text.data(), text.length()));
}

uint32_t ORXSimpleStringArray::removeAll(const char* text)
{
    return removeBytes(text ? text : "");
}

bool ORXSimpleStringArray::containsStringIgnoreCase(const IORXString& text) const
{
    return indexOfStringIgnoreCase(text) != kORXNotFound;
}

uint32_t ORXSimpleStringArray::indexOfString(const IORXString& text) const
{
    return indexOfBytes(std::string_view(text.data(), text.length()), false);
}

uint32_t ORXSimpleStringArray::indexOfStringIgnoreCase(const IORXString& text) const
{
    return indexOfBytes(std::string_view(text.data(), text.length()), true);
}

uint32_t ORXSimpleStringArray::indexOfBytes(std::string_view text, bool ignoreCase) const
{
    // A linear scan, so among duplicates the lowest index is returned.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (ignoreCase ? equalIgnoreAsciiCase(items_[i].str(), text) : items_[i].str() == text)
            return static_cast<uint32_t>(i);
    return kORXNotFound;
}

uint32_t ORXSimpleStringArray::removeBytes(std::string_view text)
{
    // Later elements move down to fill the gaps, so indexes and element pointers taken before a
    // removal no longer hold. The result is the number removed, 0 when nothing matched.
    const std::size_t before = items_.size();
    std::erase_if(items_, [text](const ORXSimpleString& s) { return s.str() == text; });
    return static_cast<uint32_t>(before - items_.size());
}
