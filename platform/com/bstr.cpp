#include "com/bstr.h"

#include "com/fault.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> gLiveBstrs{0};

// Byte count stored in the four bytes before the text.
uint32_t* prefixOf(BSTR text)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

// Allocates room for byteLength bytes plus a two-byte NUL; copies from
// source when given, else zero-fills.
BSTR allocateBytes(const void* source, std::size_t byteLength)
{
    if (byteLength > com::kMaxBstrLength * 2 + 1)
        return nullptr;
    if (com::faultCheck("SysAllocString") != S_OK)
        return nullptr;
    std::size_t total = sizeof(uint32_t) + byteLength + sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(total));
    if (!block)
        return nullptr;
    uint32_t stored = static_cast<uint32_t>(byteLength);
    std::memcpy(block, &stored, sizeof stored);
    char* data = block + sizeof(uint32_t);
    if (source)
        std::memmove(data, source, byteLength);
    else
        std::memset(data, 0, byteLength);
    std::memset(data + byteLength, 0, sizeof(OLECHAR));
    gLiveBstrs.fetch_add(1);
    return reinterpret_cast<BSTR>(data);
}

std::size_t terminatedLength(const OLECHAR* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return allocateBytes(text, terminatedLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length > com::kMaxBstrLength)
        return nullptr;
    return allocateBytes(text, std::size_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength)
{
    return allocateBytes(bytes, byteLength);
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    // The source may lie inside the old text: copy before freeing.
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh)
        return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!text)
        return SysReAllocStringLen(target, nullptr, 0);
    std::size_t n = terminatedLength(text);
    if (n > com::kMaxBstrLength)
        return FALSE;
    return SysReAllocStringLen(target, text, static_cast<UINT>(n));
}

void SysFreeString(BSTR text)
{
    if (!text)
        return;
    gLiveBstrs.fetch_sub(1);
    std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t stored;
    std::memcpy(&stored, prefixOf(text), sizeof stored);
    return stored;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

namespace com {

long liveBstrs()
{
    return gLiveBstrs.load();
}

std::u16string_view bstrView(BSTR text) noexcept
{
    if (!text)
        return {};
    return std::u16string_view(text, SysStringLen(text));
}

namespace {

BSTR allocateOrThrow(std::u16string_view text)
{
    if (text.empty())
        return nullptr;
    if (text.size() > kMaxBstrLength)
        throw CAtlException(E_INVALIDARG);
    BSTR result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!result)
        throw CAtlException(E_OUTOFMEMORY);
    return result;
}

}  // namespace

Bstr::Bstr(std::u16string_view text) : text_(allocateOrThrow(text)) {}

Bstr::Bstr(const OLECHAR* text) : text_(text ? allocateOrThrow(std::u16string_view(text)) : nullptr) {}

Bstr::Bstr(const Bstr& other) : text_(allocateOrThrow(other.view())) {}

Bstr& Bstr::operator=(const Bstr& other)
{
    if (this != &other)
        *this = other.view();
    return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept
{
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

Bstr& Bstr::operator=(std::u16string_view text)
{
    BSTR fresh = allocateOrThrow(text);
    SysFreeString(text_);
    text_ = fresh;
    return *this;
}

Bstr Bstr::attach(BSTR text) noexcept
{
    Bstr result;
    result.text_ = text;
    return result;
}

BSTR* Bstr::out() noexcept
{
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
}

BSTR Bstr::detach() noexcept
{
    BSTR result = text_;
    text_ = nullptr;
    return result;
}

BSTR Bstr::copy() const
{
    return allocateOrThrow(view());
}

}  // namespace com
