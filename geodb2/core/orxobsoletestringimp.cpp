#include "core/orxobsoletestringimp.h"

#include "core/smallstrings.h"

#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <algorithm>
#include <cstring>

namespace {

// Re-encodes bytes of `encoding` into the host's escaped text form; bytes the
// encoding does not hold come out as the toolkit's lossy replacements.
std::string encodeEscaped(const std::string& bytes, int32_t encoding)
{
    const wyn::ex::Encoding from = wyn::ex::Encoding(resolveEncoding(encoding));
    if (from == wyn::ex::Encoding::Escaped)
        return bytes;
    try {
        return wyn::ex::UString(bytes, from).getAsEncoding(wyn::ex::Encoding::Escaped);
    } catch (const wyn::ex::Exception&) {
        return wyn::ex::UString::lossyFrom(bytes, from).getLossyConversion(wyn::ex::Encoding::Escaped);
    }
}

std::string decodeEscaped(const std::string& escaped, int32_t encoding)
{
    const wyn::ex::Encoding to = wyn::ex::Encoding(resolveEncoding(encoding));
    if (to == wyn::ex::Encoding::Escaped)
        return escaped;
    try {
        return wyn::ex::detail::wwjdDecode(escaped, to);
    } catch (const wyn::ex::Exception&) {
        return wyn::ex::UString::lossyFrom(escaped, wyn::ex::Encoding::Escaped).getLossyConversion(to);
    }
}

} // namespace

const char* ORXObsoleteStringImp::assign(const char* text)
{
    text_.assign(text ? text : "");
    return text;
}

void ORXObsoleteStringImp::assignN(const char* text, int32_t length)
{
    if (!text || length <= 0) {
        text_.clear();
        return;
    }
    // std::string::assign copies through a temporary when the source lies
    // inside the string itself.
    text_.assign(text, static_cast<std::size_t>(length));
}

void ORXObsoleteStringImp::toEncoding27() { text_ = encodeEscaped(text_, 27); }
void ORXObsoleteStringImp::fromEncoding27() { text_ = decodeEscaped(text_, 27); }
void ORXObsoleteStringImp::toEncoding0() { text_ = encodeEscaped(text_, 0); }
void ORXObsoleteStringImp::fromEncoding0() { text_ = decodeEscaped(text_, 0); }

ORXObsoleteStringArrayImp::ORXObsoleteStringArrayImp(const IORXStringArray& other)
{
    const uint32_t n = other.count();
    elements_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        ORXObsoleteStringImp s;
        other.getElement(i, s);
        elements_.push_back(std::move(s));
    }
}

void ORXObsoleteStringArrayImp::appendString(const IORXString& text)
{
    elements_.emplace_back(std::string_view(text.data(), text.length()));
}

void ORXObsoleteStringArrayImp::append(const char* text)
{
    elements_.emplace_back(text ? text : "");
}

uint32_t ORXObsoleteStringArrayImp::getElement(uint32_t index, IORXString& out) const
{
    const ORXObsoleteStringImp& e = elements_[index];
    out.assignN(e.data(), static_cast<int32_t>(e.length()));
    return 0;
}

uint32_t ORXObsoleteStringArrayImp::setElement(uint32_t index, const IORXString& text)
{
    elements_[index].assignN(text.data(), static_cast<int32_t>(text.length()));
    return 0;
}

bool ORXObsoleteStringArrayImp::containsString(const IORXString& text) const
{
    return indexOfString(text) != kORXNotFound;
}

bool ORXObsoleteStringArrayImp::find(const char* text) const
{
    return indexOfBytes(text ? text : "") != kORXNotFound;
}

void ORXObsoleteStringArrayImp::appendSplit(const char* text, const char* separator)
{
    const std::string_view s = text ? text : "";
    if (s.empty())
        return;
    // A NUL separator stands for the character with code 1.
    const char sep = (separator && separator[0]) ? separator[0] : '\x01';
    elements_.reserve(elements_.size() + 1 + static_cast<std::size_t>(std::count(s.begin(), s.end(), sep)));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(sep, start);
        if (end == std::string_view::npos) {
            elements_.emplace_back(s.substr(start));
            return;
        }
        elements_.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
}

void ORXObsoleteStringArrayImp::appendSplitText(const char* text, const char* delimiters)
{
    const std::string_view s = text ? text : "";
    const std::string_view delims = delimiters ? delimiters : "";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = s.find_first_not_of(delims, pos);
        if (start == std::string_view::npos)
            return;
        const std::size_t end = s.find_first_of(delims, start);
        elements_.emplace_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return;
        pos = end;
    }
}

uint32_t ORXObsoleteStringArrayImp::removeAllString(const IORXString& text)
{
    return removeAllBytes(std::string_view(text.data(), text.length()));
}

uint32_t ORXObsoleteStringArrayImp::removeAll(const char* text)
{
    return removeAllBytes(text ? text : "");
}

bool ORXObsoleteStringArrayImp::containsStringIgnoreCase(const IORXString& text) const
{
    return indexOfStringIgnoreCase(text) != kORXNotFound;
}

uint32_t ORXObsoleteStringArrayImp::indexOfString(const IORXString& text) const
{
    return indexOfBytes(std::string_view(text.data(), text.length()));
}

uint32_t ORXObsoleteStringArrayImp::indexOf(const std::string& text) const
{
    return indexOfBytes(text);
}

uint32_t ORXObsoleteStringArrayImp::indexOfStringIgnoreCase(const IORXString& text) const
{
    return indexOfBytesIgnoreCase(std::string_view(text.data(), text.length()));
}

uint32_t ORXObsoleteStringArrayImp::indexOfIgnoreCase(const std::string& text) const
{
    return indexOfBytesIgnoreCase(text);
}

uint32_t ORXObsoleteStringArrayImp::indexOfBytes(std::string_view text) const
{
    for (std::size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].view() == text)
            return static_cast<uint32_t>(i);
    return kORXNotFound;
}

uint32_t ORXObsoleteStringArrayImp::indexOfBytesIgnoreCase(std::string_view text) const
{
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const std::string_view e = elements_[i].view();
        if (e.size() == text.size() && equalsIgnoreCase(e.data(), text.data(), e.size()) == 0)
            return static_cast<uint32_t>(i);
    }
    return kORXNotFound;
}

uint32_t ORXObsoleteStringArrayImp::removeAllBytes(std::string_view text)
{
    const std::size_t before = elements_.size();
    std::erase_if(elements_, [text](const ORXObsoleteStringImp& e) { return e.view() == text; });
    return static_cast<uint32_t>(before - elements_.size());
}
