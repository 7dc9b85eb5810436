// The host's own text objects, handed to the plug-in by the session and as
// parameters of host calls (definition lines, open parameters).  They behave
// as the utility library's plain texts; the host adds a few conveniences.
#pragma once

#include "orx/iorxstring.h"
#include "orx/orxsimplestring.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orxhost {

class HostString final : public ORXSimpleString {
public:
    HostString() = default;
    HostString(std::string_view text) : ORXSimpleString(text) {}
    HostString(const char* text) : ORXSimpleString(std::string_view(text ? text : "")) {}
    HostString(const HostString&) = default;
    HostString& operator=(const HostString&) = default;

    using ORXSimpleString::str;
    std::string& str() noexcept { return text_; }
};

class HostStringArray final : public ORXSimpleStringArray {
public:
    HostStringArray() = default;
    HostStringArray(std::initializer_list<std::string_view> items);
    explicit HostStringArray(const std::vector<std::string>& items) : ORXSimpleStringArray(items) {}
    explicit HostStringArray(const IORXStringArray& other);
    HostStringArray(const HostStringArray&) = default;
    HostStringArray& operator=(const HostStringArray&) = default;

    using ORXSimpleStringArray::append;
    void append(std::string_view text) { items_.emplace_back(text); }
    const std::string& operator[](uint32_t index) const { return items_[index].str(); }
    std::vector<std::string> toVector() const;
};

// The texts of any string array.
std::vector<std::string> toVector(const IORXStringArray& array);

}  // namespace orxhost
