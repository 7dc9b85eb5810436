// The plug-in's own implementations of the host's text objects: one narrow
// text and a growable list of them.  The plug-in hands these to the host as
// out-parameters and as parameter lists of numbered messages.
#pragma once

#include "orx/iorxstring.h"

#include "wyn/encoding.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One text, owned by value in a std::string, so copies are independent of each other. Pointers and
// views obtained from it hold only until the text is next changed or the object is moved or
// destroyed.
class ORXObsoleteStringImp final : public IORXString {
public:
    ORXObsoleteStringImp() = default;
    // Reads up to the first zero byte. Text that may contain zero bytes has to come in through the
    // string, view or IORXString constructors, which go by length.
    ORXObsoleteStringImp(const char* text) : text_(text ? text : "") {}
    ORXObsoleteStringImp(std::string text) : text_(std::move(text)) {}
    ORXObsoleteStringImp(std::string_view text) : text_(text) {}
    ORXObsoleteStringImp(const IORXString& other) : text_(other.data(), other.length()) {}
    ORXObsoleteStringImp(const ORXObsoleteStringImp&) = default;
    ORXObsoleteStringImp(ORXObsoleteStringImp&&) noexcept = default;
    ORXObsoleteStringImp& operator=(const ORXObsoleteStringImp&) = default;
    ORXObsoleteStringImp& operator=(ORXObsoleteStringImp&&) noexcept = default;

    const char* assign(const char* text) override;
    // Lets the caller overwrite bytes in place, within length(). The length itself cannot change
    // this way: writing a zero byte into "abcd" at position 2 still leaves length() at 4.
    char* data() override { return text_.data(); }
    void assignN(const char* text, int32_t length) override;
    const char* data() const override { return text_.c_str(); }
    [[nodiscard]] uint32_t length() const override { return static_cast<uint32_t>(text_.size()); }
    // From the system's (27) or the default (0) narrow encoding into the
    // host's escaped form, or back, in place.
    void toEncoding27() override { convert(Direction::ToEscaped, wyn::ex::Encoding::System); }
    void fromEncoding27() override { convert(Direction::FromEscaped, wyn::ex::Encoding::System); }
    void toEncoding0() override { convert(Direction::ToEscaped, wyn::ex::Encoding::Default); }
    void fromEncoding0() override { convert(Direction::FromEscaped, wyn::ex::Encoding::Default); }
    ~ORXObsoleteStringImp() override = default;

    const std::string& str() const noexcept { return text_; }
    // Direct access to the stored string for changes that assign and assignN do not offer;
    // resizing it here changes length() as well.
    std::string& str() noexcept { return text_; }
    std::string_view view() const noexcept { return text_; }
    bool empty() const noexcept { return text_.empty(); }

private:
    enum class Direction : uint8_t { ToEscaped, FromEscaped };
    void convert(Direction direction, wyn::ex::Encoding::Code encoding);

    std::string text_;
};

// List of texts stored by value in one vector. Appending or reserving may move the elements and
// removal shifts them, so pointers and references to elements must be fetched again after such a
// call.
class ORXObsoleteStringArrayImp final : public IORXStringArray {
public:
    ORXObsoleteStringArrayImp() = default;
    // Copies any implementation of the interface, element by element through getElement. A source
    // of this very class takes the defaulted copy or move constructor instead, which works on the
    // vector directly.
    ORXObsoleteStringArrayImp(const IORXStringArray& other);
    ORXObsoleteStringArrayImp(const ORXObsoleteStringArrayImp&) = default;
    ORXObsoleteStringArrayImp(ORXObsoleteStringArrayImp&&) noexcept = default;
    ORXObsoleteStringArrayImp& operator=(const ORXObsoleteStringArrayImp&) = default;
    ORXObsoleteStringArrayImp& operator=(ORXObsoleteStringArrayImp&&) noexcept = default;

    void appendString(const IORXString& text) override;
    void append(const char* text) override;
    // The pointer belongs to the list. It ends at a zero terminator, so a text with embedded zero
    // bytes looks shorter through it than through getElement, which passes the length along.
    const char* getElementText(uint32_t index) const override { return elements_[index].data(); }
    [[nodiscard]] uint32_t getElement(uint32_t index, IORXString& out) const override;
    // Replaces an element that already exists; the list does not grow to reach index.
    [[nodiscard]] uint32_t setElement(uint32_t index, const IORXString& text) override;
    [[nodiscard]] uint32_t count() const override { return static_cast<uint32_t>(elements_.size()); }
    void clear() override { elements_.clear(); }
    bool containsString(const IORXString& text) const override;
    bool find(const char* text) const override;
    void appendSplit(const char* text, const char* separator) override;
    void appendSplitText(const char* text, const char* delimiters) override;
    [[nodiscard]] uint32_t removeAllString(const IORXString& text) override;
    [[nodiscard]] uint32_t removeAll(const char* text) override;
    // Gives out the stored element, not a copy: writes through the pointer change the list, and
    // the caller must not delete it.
    IORXString* element(uint32_t index) override { return &elements_[index]; }
    ~ORXObsoleteStringArrayImp() override = default;
    // Takes the total number of elements to make room for, not an additional number; count() stays
    // the same.
    void reserve(uint32_t count) override { elements_.reserve(count); }
    bool containsStringIgnoreCase(const IORXString& text) const override;
    [[nodiscard]] uint32_t indexOfString(const IORXString& text) const override;
    [[nodiscard]] uint32_t indexOf(const std::string& text) const override;
    [[nodiscard]] uint32_t indexOfStringIgnoreCase(const IORXString& text) const override;
    [[nodiscard]] uint32_t indexOfIgnoreCase(const std::string& text) const override;

    // Goes by the length of the view and so keeps embedded zero bytes. A const char* argument
    // selects the other overload, which accepts null.
    void append(std::string_view text) { elements_.emplace_back(text); }
    const ORXObsoleteStringImp& operator[](uint32_t index) const { return elements_[index]; }
    ORXObsoleteStringImp& operator[](uint32_t index) { return elements_[index]; }
    auto begin() const noexcept { return elements_.begin(); }
    auto end() const noexcept { return elements_.end(); }

private:
    [[nodiscard]] uint32_t indexOfBytes(std::string_view text) const;
    [[nodiscard]] uint32_t indexOfBytesIgnoreCase(std::string_view text) const;
    [[nodiscard]] uint32_t removeAllBytes(std::string_view text);

    std::vector<ORXObsoleteStringImp> elements_;
};
