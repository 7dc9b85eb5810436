#include "orx/host/hoststring.h"

#include "orx/host/hosttext.h"

#include <algorithm>

namespace orxhost {

namespace {

bool equalAsciiIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

const char* HostString::assign(const char* text)
{
    text_.assign(text ? text : "");
    return text;
}

void HostString::assignN(const char* text, int32_t length)
{
    if (!text || length <= 0)
        text_.clear();
    else
        text_.assign(text, static_cast<std::size_t>(length));
}

void HostString::toEncoding27() { text_ = escapeText(text_, 27); }
void HostString::fromEncoding27() { text_ = unescapeText(text_, 27); }
void HostString::toEncoding0() { text_ = escapeText(text_, 0); }
void HostString::fromEncoding0() { text_ = unescapeText(text_, 0); }

HostStringArray::HostStringArray(std::initializer_list<std::string_view> items)
{
    for (std::string_view s : items)
        items_.emplace_back(s);
}

HostStringArray::HostStringArray(const std::vector<std::string>& items)
{
    for (const std::string& s : items)
        items_.emplace_back(s);
}

HostStringArray::HostStringArray(const IORXStringArray& other)
{
    for (uint32_t i = 0; i < other.count(); ++i) {
        HostString s;
        other.getElement(i, s);
        items_.push_back(s);
    }
}

uint32_t HostStringArray::getElement(uint32_t index, IORXString& out) const
{
    out.assignN(items_[index].data(), static_cast<int32_t>(items_[index].length()));
    return 0;
}

uint32_t HostStringArray::setElement(uint32_t index, const IORXString& text)
{
    items_[index].assignN(text.data(), static_cast<int32_t>(text.length()));
    return 0;
}

void HostStringArray::appendSplit(const char* text, const char* separator)
{
    const std::string_view s = text ? text : "";
    if (s.empty())
        return;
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

void HostStringArray::appendSplitText(const char* text, const char* delimiters)
{
    const std::string_view s = text ? text : "";
    const std::string_view delims = delimiters ? delimiters : "";
    std::size_t pos = 0;
    while ((pos = s.find_first_not_of(delims, pos)) != std::string_view::npos) {
        const std::size_t end = s.find_first_of(delims, pos);
        items_.emplace_back(s.substr(pos, end == std::string_view::npos ? end : end - pos));
        pos = end;
    }
}

uint32_t HostStringArray::removeAllString(const IORXString& text)
{
    return remove(std::string_view(text.data(), text.length()));
}

uint32_t HostStringArray::removeAll(const char* text) { return remove(text ? text : ""); }

bool HostStringArray::containsStringIgnoreCase(const IORXString& text) const
{
    return indexOfStringIgnoreCase(text) != kORXNotFound;
}

uint32_t HostStringArray::indexOfString(const IORXString& text) const
{
    return find(std::string_view(text.data(), text.length()), false);
}

uint32_t HostStringArray::indexOf(const std::string& text) const { return find(text, false); }

uint32_t HostStringArray::indexOfStringIgnoreCase(const IORXString& text) const
{
    return find(std::string_view(text.data(), text.length()), true);
}

uint32_t HostStringArray::indexOfIgnoreCase(const std::string& text) const { return find(text, true); }

std::vector<std::string> HostStringArray::toVector() const
{
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const HostString& s : items_)
        out.push_back(s.str());
    return out;
}

uint32_t HostStringArray::find(std::string_view text, bool ignoreCase) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& e = items_[i].str();
        if (ignoreCase ? equalAsciiIgnoreCase(e, text) : e == text)
            return static_cast<uint32_t>(i);
    }
    return kORXNotFound;
}

uint32_t HostStringArray::remove(std::string_view text)
{
    const std::size_t before = items_.size();
    std::erase_if(items_, [text](const HostString& e) { return e.str() == text; });
    return static_cast<uint32_t>(before - items_.size());
}

std::vector<std::string> toVector(const IORXStringArray& array)
{
    std::vector<std::string> out;
    out.reserve(array.count());
    for (uint32_t i = 0; i < array.count(); ++i) {
        HostString s;
        array.getElement(i, s);
        out.push_back(s.str());
    }
    return out;
}

} // namespace orxhost
