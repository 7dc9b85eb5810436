#include "dataset/geodbreusedtext.h"

#include "com/comerror.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Room for the usual short texts at once, so that a table's first rows do
// not grow the text one length at a time.
constexpr size_t kFirstCapacity = 64;

}  // namespace

GeodbReusedText::~GeodbReusedText()
{
    SysFreeString(text_);
}

BSTR GeodbReusedText::resize(size_t units)
{
    if (!text_ || units > capacity_) {
        const size_t capacity = units > kFirstCapacity ? units : kFirstCapacity;
        BSTR fresh = SysAllocStringLen(nullptr, static_cast<UINT>(capacity));
        if (!fresh)
            throw CAtlException(E_OUTOFMEMORY);
        SysFreeString(text_);
        text_ = fresh;
        capacity_ = capacity;
    }
    // A BSTR's length is the byte count stored just before its first code
    // unit; the allocation behind it keeps the capacity's size.
    const uint32_t byteLength = static_cast<uint32_t>(units * sizeof(char16_t));
    std::memcpy(reinterpret_cast<char*>(text_) - sizeof byteLength, &byteLength, sizeof byteLength);
    text_[units] = u'\0';
    return text_;
}

BSTR GeodbReusedText::assign(const char* utf16leBytes, size_t units)
{
    if (units == 0)
        return nullptr;
    BSTR text = resize(units);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(text, utf16leBytes, units * sizeof(char16_t));
    } else {
        for (size_t i = 0; i < units; ++i)
            text[i] = static_cast<char16_t>(static_cast<uint8_t>(utf16leBytes[2 * i]) |
                                            static_cast<uint8_t>(utf16leBytes[2 * i + 1]) << 8);
    }
    return text;
}

BSTR GeodbReusedText::assign(std::u16string_view text)
{
    if (text.empty())
        return nullptr;
    BSTR held = resize(text.size());
    std::memcpy(held, text.data(), text.size() * sizeof(char16_t));
    return held;
}
