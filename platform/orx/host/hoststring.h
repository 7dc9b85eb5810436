// The host's own text objects, handed to the plug-in by the session and as
// parameters of host calls (definition lines, open parameters).
#pragma once

#include "orx/iorxstring.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orxhost {

class HostString final : public IORXString {
public:
    HostString() = default;
    HostString(std::string_view text) : text_(text) {}
    HostString(const char* text) : text_(text ? text : "") {}
    HostString(const HostString&) = default;
    HostString& operator=(const HostString&) = default;

    const char* assign(const char* text) override;
    char* data() override { return text_.data(); }
    void assignN(const char* text, int32_t length) override;
    const char* data() const override { return text_.c_str(); }
    uint32_t length() const override { return static_cast<uint32_t>(text_.size()); }
    void toEncoding27() override;
    void fromEncoding27() override;
    void toEncoding0() override;
    void fromEncoding0() override;

    const std::string& str() const noexcept { return text_; }
    std::string& str() noexcept { return text_; }

private:
    std::string text_;
};

class HostStringArray final : public IORXStringArray {
public:
    HostStringArray() = default;
    HostStringArray(std::initializer_list<std::string_view> items);
    explicit HostStringArray(const std::vector<std::string>& items);
    explicit HostStringArray(const IORXStringArray& other);
    HostStringArray(const HostStringArray&) = default;
    HostStringArray& operator=(const HostStringArray&) = default;

    void appendString(const IORXString& text) override { items_.emplace_back(std::string_view(text.data(), text.length())); }
    void append(const char* text) override { items_.emplace_back(text ? text : ""); }
    const char* getElementText(uint32_t index) const override { return items_[index].data(); }
    uint32_t getElement(uint32_t index, IORXString& out) const override;
    uint32_t setElement(uint32_t index, const IORXString& text) override;
    uint32_t count() const override { return static_cast<uint32_t>(items_.size()); }
    void clear() override { items_.clear(); }
    bool containsString(const IORXString& text) const override { return indexOfString(text) != kORXNotFound; }
    bool find(const char* text) const override { return indexOf(text ? text : "") != kORXNotFound; }
    void appendSplit(const char* text, const char* separator) override;
    void appendSplitText(const char* text, const char* delimiters) override;
    uint32_t removeAllString(const IORXString& text) override;
    uint32_t removeAll(const char* text) override;
    IORXString* element(uint32_t index) override { return &items_[index]; }
    void reserve(uint32_t count) override { items_.reserve(count); }
    bool containsStringIgnoreCase(const IORXString& text) const override;
    uint32_t indexOfString(const IORXString& text) const override;
    uint32_t indexOf(const std::string& text) const override;
    uint32_t indexOfStringIgnoreCase(const IORXString& text) const override;
    uint32_t indexOfIgnoreCase(const std::string& text) const override;

    void append(std::string_view text) { items_.emplace_back(text); }
    const std::string& operator[](uint32_t index) const { return items_[index].str(); }
    std::vector<std::string> toVector() const;

private:
    uint32_t find(std::string_view text, bool ignoreCase) const;
    uint32_t remove(std::string_view text);

    std::vector<HostString> items_;
};

// The texts of any string array.
std::vector<std::string> toVector(const IORXStringArray& array);

} // namespace orxhost
