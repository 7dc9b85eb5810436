#include "dataset/geodbreusedtext.h"

#include "com/comerror.h"
#include "core/orxobsoletestringimp.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Room for the usual short texts at once, so that a table's first rows do
// not grow the text one length at a time.
constexpr size_t kFirstCapacity = 64;

// A BSTR's length is the byte count stored just before its first code
// unit; the allocation behind it keeps the capacity's size.
void setByteLength(BSTR text, size_t bytes)
{
    const uint32_t byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(reinterpret_cast<char*>(text) - sizeof byteLength, &byteLength, sizeof byteLength);
}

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
    setByteLength(text_, units * sizeof(char16_t));
    text_[units] = u'\0';
    bytes_ = units * sizeof(char16_t);
    return text_;
}

BSTR GeodbReusedText::assign(const char* utf16leBytes, size_t units)
{
    if (units == 0) {
        bytes_ = 0;
        return nullptr;
    }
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
    if (text.empty()) {
        bytes_ = 0;
        return nullptr;
    }
    BSTR held = resize(text.size());
    std::memcpy(held, text.data(), text.size() * sizeof(char16_t));
    return held;
}

BSTR GeodbReusedText::lend(size_t units)
{
    if (units == 0 || !text_)
        return nullptr;
    if constexpr (std::endian::native != std::endian::little) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_);
        for (size_t i = 0; i < units; ++i)
            text_[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    setByteLength(text_, units * sizeof(char16_t));
    text_[units] = u'\0';
    bytes_ = units * sizeof(char16_t);
    return text_;
}

const char* GeodbReusedText::assign(const char* text)
{
    assignN(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
    return text;
}

void GeodbReusedText::assignN(const char* text, int32_t length)
{
    const size_t size = text && length > 0 ? static_cast<size_t>(length) : 0;
    // Whole code units, and one more for an odd byte, so that the two NUL
    // bytes after the text stay inside the allocation.
    const size_t units = (size + 1) / sizeof(char16_t);
    if (!text_ || units > capacity_) {
        const size_t capacity = units > kFirstCapacity ? units : kFirstCapacity;
        BSTR fresh = SysAllocStringLen(nullptr, static_cast<UINT>(capacity));
        if (!fresh)
            throw CAtlException(E_OUTOFMEMORY);
        // The text may lie inside the one held: copied before that goes.
        if (size)
            std::memcpy(fresh, text, size);
        SysFreeString(text_);
        text_ = fresh;
        capacity_ = capacity;
    } else if (size) {
        std::memmove(text_, text, size);
    }
    char* bytes = reinterpret_cast<char*>(text_);
    bytes[size] = '\0';
    bytes[size + 1] = '\0';
    setByteLength(text_, size);
    bytes_ = size;
}

void GeodbReusedText::convert(void (ORXObsoleteStringImp::*change)())
{
    ORXObsoleteStringImp text(view());
    (text.*change)();
    assignN(text.data(), static_cast<int32_t>(text.length()));
}

void GeodbReusedText::toEncoding27()
{
    convert(&ORXObsoleteStringImp::toEncoding27);
}

void GeodbReusedText::fromEncoding27()
{
    convert(&ORXObsoleteStringImp::fromEncoding27);
}

void GeodbReusedText::toEncoding0()
{
    convert(&ORXObsoleteStringImp::toEncoding0);
}

void GeodbReusedText::fromEncoding0()
{
    convert(&ORXObsoleteStringImp::fromEncoding0);
}
