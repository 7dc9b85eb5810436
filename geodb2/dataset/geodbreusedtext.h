// GeodbReusedText: the one BSTR a field list fills again for each text it
// writes.  A row buffer copies the values it is given, so the text can be
// lent to it and overwritten for the next row: one allocation serves every
// text that fits, where a fresh BSTR per text cost an allocation and a
// release per row.  It is also the string the host's UTF-16LE bytes are
// read into: they land in the BSTR's own storage and are lent from there,
// without a copy in between.
#pragma once

#include "com/bstr.h"
#include "orx/iorxstring.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class ORXObsoleteStringImp;

class GeodbReusedText final : public IORXString {
public:
    GeodbReusedText() = default;
    GeodbReusedText(const GeodbReusedText&) = delete;
    GeodbReusedText& operator=(const GeodbReusedText&) = delete;
    ~GeodbReusedText() override;

    // The first `units` code units of UTF-16LE bytes as the held text, lent
    // until the next call; null for no units (the empty text is the null
    // text).  Throws CAtlException when a longer text cannot be allocated.
    BSTR assign(const char* utf16leBytes, size_t units);
    BSTR assign(std::u16string_view text);
    // The first `units` code units of the UTF-16LE bytes held (at most
    // length() / 2) as the text, lent as assign's; the bytes held are then
    // those of the text.
    BSTR lend(size_t units);

    // The bytes held, as the host gives them; a longer text that cannot be
    // allocated throws CAtlException and leaves the bytes held before.
    const char* assign(const char* text) override;
    void assignN(const char* text, int32_t length) override;
    char* data() override { return text_ ? reinterpret_cast<char*>(text_) : empty_; }
    const char* data() const override { return text_ ? reinterpret_cast<const char*>(text_) : empty_; }
    [[nodiscard]] uint32_t length() const override { return static_cast<uint32_t>(bytes_); }
    void toEncoding27() override;
    void fromEncoding27() override;
    void toEncoding0() override;
    void fromEncoding0() override;

    std::string_view view() const noexcept { return {data(), bytes_}; }
    bool empty() const noexcept { return bytes_ == 0; }

private:
    // Room for `units` code units, the length set and the text ended.
    BSTR resize(size_t units);
    // The held bytes changed as the plug-in's own string changes them.
    void convert(void (ORXObsoleteStringImp::*change)());

    BSTR text_ = nullptr;
    size_t capacity_ = 0;  // code units the held allocation takes
    size_t bytes_ = 0;     // bytes held, as a string
    char empty_[2] = {};
};
