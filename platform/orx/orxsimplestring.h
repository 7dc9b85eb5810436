// A plain implementation of the host's text objects for the plug-in utility
// library's own use (adaptors and out-parameters).
#pragma once

#include "orx/orxapi.h"

#include "orx/iorxstring.h"

#include <string>
#include <string_view>
#include <vector>

// One host string that owns its bytes. Subclasses can reach the bytes directly, as the
// toolkit-string adaptor does after the host has filled one.
class ORX_API ORXSimpleString : public IORXString {
public:
    ORXSimpleString() = default;
    // Not explicit, so a string view converts implicitly; the bytes are copied and the view need
    // not outlive the call.
    ORXSimpleString(std::string_view text) : text_(text) {}

    const char* assign(const char* text) override;
    // Lets the host change bytes in place. It may write only within length(), and the length
    // itself changes only through the assigning and converting methods.
    char* data() override { return text_.data(); }
    void assignN(const char* text, int32_t length) override;
    const char* data() const override { return text_.c_str(); }
    // Counts bytes, not characters, and includes embedded NULs, which a reader of data() as a C
    // string would stop at.
    uint32_t length() const override { return static_cast<uint32_t>(text_.size()); }
    void toEncoding27() override;
    void fromEncoding27() override;
    void toEncoding0() override;
    void fromEncoding0() override;

    const std::string& str() const noexcept { return text_; }

protected:
    std::string text_;
};

// A read-mostly list of texts with every operation of the interface.
class ORX_API ORXSimpleStringArray : public IORXStringArray {
public:
    ORXSimpleStringArray() = default;
    explicit ORXSimpleStringArray(std::vector<std::string> items);

    void appendString(const IORXString& text) override;
    void append(const char* text) override;
    // The pointer is into the element's own storage: it lasts until that element changes or the
    // list grows, shrinks or is cleared.
    const char* getElementText(uint32_t index) const override { return items_[index].data(); }
    uint32_t getElement(uint32_t index, IORXString& out) const override;
    uint32_t setElement(uint32_t index, const IORXString& text) override;
    uint32_t count() const override { return static_cast<uint32_t>(items_.size()); }
    void clear() override { items_.clear(); }
    bool containsString(const IORXString& text) const override { return indexOfString(text) != kORXNotFound; }
    // A null text is looked up as the empty string, so it is found when the list holds an empty
    // element.
    bool find(const char* text) const override { return indexOf(text ? text : "") != kORXNotFound; }
    void appendSplit(const char* text, const char* separator) override;
    void appendSplitText(const char* text, const char* delimiters) override;
    uint32_t removeAllString(const IORXString& text) override;
    uint32_t removeAll(const char* text) override;
    // Hands out the element itself, not a copy, so changes through it alter the list. Appending
    // past the reserved capacity moves the elements and leaves the pointer dangling.
    IORXString* element(uint32_t index) override { return &items_[index]; }
    void reserve(uint32_t count) override { items_.reserve(count); }
    bool containsStringIgnoreCase(const IORXString& text) const override;
    uint32_t indexOfString(const IORXString& text) const override;
    uint32_t indexOf(const std::string& text) const override { return indexOfBytes(text, false); }
    uint32_t indexOfStringIgnoreCase(const IORXString& text) const override;
    uint32_t indexOfIgnoreCase(const std::string& text) const override { return indexOfBytes(text, true); }

protected:
    std::vector<ORXSimpleString> items_;

private:
    uint32_t indexOfBytes(std::string_view text, bool ignoreCase) const;
    uint32_t removeBytes(std::string_view text);
};
