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

// The bytes a text of byteLength bytes takes: its count, itself, its NUL.
std::size_t blockBytes(std::size_t byteLength)
{
    return sizeof(uint32_t) + byteLength + sizeof(OLECHAR);
}

// Freed short texts are kept for the next text of their size, as the
// system's own text cache keeps them: rows read and written take and give
// back texts of the same few sizes.  Not under the address sanitizer, which
// must see every block freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheTexts = false;
#else
constexpr bool kCacheTexts = true;
#endif
constexpr std::size_t kCacheGrain = 16;  // cached blocks are made in sizes of this step
constexpr std::size_t kCachedSizes = 8;  // up to 128 bytes
constexpr std::size_t kCachedPerSize = 8;

// The cache's size class of a block; kCachedSizes for one not cached.
std::size_t sizeClassOf(std::size_t bytes)
{
    const std::size_t index = (bytes - 1) / kCacheGrain;
    return kCacheTexts && index < kCachedSizes ? index : kCachedSizes;
}

struct TextCache {
    void* blocks[kCachedSizes][kCachedPerSize];
    uint8_t counts[kCachedSizes];

    ~TextCache()
    {
        for (std::size_t size = 0; size < kCachedSizes; ++size)
            for (uint8_t i = 0; i < counts[size]; ++i)
                std::free(blocks[size][i]);
    }
};

// Initial-exec, as the apartment state: programs link this library.
__attribute__((visibility("hidden"),
               tls_model("initial-exec"))) constinit thread_local TextCache tTextCache{};

char* takeBlock(std::size_t bytes)
{
    const std::size_t size = sizeClassOf(bytes);
    if (size == kCachedSizes)
        return static_cast<char*>(std::malloc(bytes));
    if (uint8_t& count = tTextCache.counts[size]; count > 0)
        return static_cast<char*>(tTextCache.blocks[size][--count]);
    // Made at the size of its class, so that any text of the class fits it
    // when it comes back.
    return static_cast<char*>(std::malloc((size + 1) * kCacheGrain));
}

void giveBackBlock(void* block, std::size_t bytes)
{
    const std::size_t size = sizeClassOf(bytes);
    if (size < kCachedSizes) {
        if (uint8_t& count = tTextCache.counts[size]; count < kCachedPerSize) {
            tTextCache.blocks[size][count++] = block;
            return;
        }
    }
    std::free(block);
}

// Allocates room for byteLength bytes plus a two-byte NUL; copies from
// source when given, else zero-fills.
BSTR allocateBytes(const void* source, std::size_t byteLength)
{
    if (byteLength > com::kMaxBstrLength * 2 + 1)
        return nullptr;
    if (com::faultCheck("SysAllocString") != S_OK)
        return nullptr;
    char* block = takeBlock(blockBytes(byteLength));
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
    uint32_t* prefix = prefixOf(text);
    giveBackBlock(prefix, blockBytes(*prefix));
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
