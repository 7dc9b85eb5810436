// GUIDs (interface and class identifiers), their text forms and hashing.
#pragma once

#include "com/types.h"

#include <array>
#include <bit>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    // Two words at once: identifiers of one family share their first
    // fields, and QueryInterface compares many of them per call.
    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        const auto x = std::bit_cast<std::array<uint64_t, 2>>(a);
        const auto y = std::bit_cast<std::array<uint64_t, 2>>(b);
        return x[0] == y[0] && x[1] == y[1];
    }

    friend constexpr bool operator<(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        return false;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

namespace com {

namespace detail {

constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", optionally in braces.
// Usable at compile time; false on anything else.
template <class Char>
constexpr bool parseGuidText(const Char* text, std::size_t size, GUID& out)
{
    std::size_t begin = 0;
    std::size_t end = size;
    if (size == 38) {
        if (text[0] != Char('{') || text[37] != Char('}'))
            return false;
        begin = 1;
        end = 37;
    }
    if (end - begin != 36)
        return false;
    uint8_t bytes[16] = {};
    int nibbles = 0;
    for (std::size_t i = begin; i < end; ++i) {
        std::size_t pos = i - begin;
        bool dashPlace = pos == 8 || pos == 13 || pos == 18 || pos == 23;
        auto c = text[i];
        if (dashPlace) {
            if (c != Char('-'))
                return false;
            continue;
        }
        auto code = static_cast<uint32_t>(c);
        if (code > 127)
            return false;
        int v = hexValue(static_cast<char>(code));
        if (v < 0)
            return false;
        bytes[nibbles / 2] = static_cast<uint8_t>(bytes[nibbles / 2] * 16 + v);
        ++nibbles;
    }
    GUID g;
    g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
              uint32_t(bytes[3]);
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    out = g;
    return true;
}

}  // namespace detail

// Compile-time GUID from its text; a malformed text does not compile.
consteval GUID makeGuid(std::string_view text)
{
    GUID g;
    if (!detail::parseGuidText(text.data(), text.size(), g))
        throw std::invalid_argument("malformed GUID text");
    return g;
}

bool parseGuid(std::string_view text, GUID& out);
bool parseGuid(std::u16string_view text, GUID& out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string formatGuid(const GUID& guid);
std::u16string formatGuidU16(const GUID& guid);

struct COM_API GuidHash {
    std::size_t operator()(const GUID& g) const noexcept;
};

}  // namespace com

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept { return com::GuidHash{}(g); }
};

// Text form to CLSID: CO_E_CLASSSTRING for a malformed text, E_INVALIDARG for null.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// Text form to IID: E_INVALIDARG for a malformed or null text.
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// Writes the braced form with a NUL; returns the characters written
// including the NUL, or 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
bool IsEqualGUID(REFGUID a, REFGUID b);
bool IsEqualIID(REFIID a, REFIID b);
bool IsEqualCLSID(REFCLSID a, REFCLSID b);
