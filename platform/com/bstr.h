// BSTR: a length-prefixed UTF-16 buffer (byte count before the data, a NUL
// after it); embedded NULs are kept and a null BSTR is the empty text.
#pragma once

#include "com/comerror.h"
#include "com/types.h"

#include <cstddef>
#include <string>
#include <string_view>

// Return null on allocation failure or when the size does not fit a
// signed 32-bit byte count.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
// Return TRUE on success, FALSE (leaving *target as it was) on failure.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace com {

// Largest character count a BSTR may hold.
inline constexpr std::size_t kMaxBstrLength = (0x7FFFFFFFu - 8) / 2;

// Live BSTR buffers, for tests that check nothing leaks.
long liveBstrs();

std::u16string_view bstrView(BSTR text) noexcept;

// Owns one BSTR.  Allocation failure throws CAtlException(E_OUTOFMEMORY),
// a length over kMaxBstrLength CAtlException(E_INVALIDARG).
class COM_API Bstr {
public:
    Bstr() noexcept = default;
    Bstr(std::u16string_view text);
    Bstr(const OLECHAR* text);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    Bstr& operator=(const Bstr& other);
    Bstr& operator=(Bstr&& other) noexcept;
    Bstr& operator=(std::u16string_view text);
    ~Bstr() { SysFreeString(text_); }

    static Bstr attach(BSTR text) noexcept;

    BSTR get() const noexcept { return text_; }
    // Frees the current text and returns the slot for an [out] parameter.
    BSTR* out() noexcept;
    BSTR detach() noexcept;
    // A fresh copy the caller owns (null for the empty text is not used:
    // an empty Bstr copies to null).
    BSTR copy() const;

    UINT length() const noexcept { return SysStringLen(text_); }
    bool empty() const noexcept { return length() == 0; }
    std::u16string_view view() const noexcept { return bstrView(text_); }
    std::u16string str() const { return std::u16string(view()); }

    friend bool operator==(const Bstr& a, const Bstr& b) noexcept { return a.view() == b.view(); }

private:
    BSTR text_ = nullptr;
};

}  // namespace com
