/*
 * Converts GUIDs between binary and text and hashes them, for the com namespace and for the COM
 * global functions. Both parseGuid overloads share one template that writes its result only on
 * success, and the text output all derives from formatGuid. The global parsers accept only the
 * braced form, whereas parseGuid also takes it without braces.
 */
#include "com/guid.h"

#include <cstdio>

namespace com {

bool parseGuid(std::string_view text, GUID& out)
{
    return detail::parseGuidText(text.data(), text.size(), out);
}

bool parseGuid(std::u16string_view text, GUID& out)
{
    return detail::parseGuidText(text.data(), text.size(), out);
}

std::string formatGuid(const GUID& g)
{
    // The text takes 38 characters plus a NUL, 39 in all. Fields are zero-padded, so a Data1 of
    // 0x1A prints as 0000001A.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::u16string formatGuidU16(const GUID& g)
{
    std::string narrow = formatGuid(g);
    return std::u16string(narrow.begin(), narrow.end());
}

std::size_t GuidHash::operator()(const GUID& g) const noexcept
{
    // FNV-1a over the sixteen bytes.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    // Fields are fed in by shifts, low byte first, so the byte sequence does not depend on the
    // host's byte order.
    for (int i = 0; i < 4; ++i)
        mix(static_cast<uint8_t>(g.Data1 >> (8 * i)));
    mix(static_cast<uint8_t>(g.Data2));
    mix(static_cast<uint8_t>(g.Data2 >> 8));
    mix(static_cast<uint8_t>(g.Data3));
    mix(static_cast<uint8_t>(g.Data3 >> 8));
    for (uint8_t b : g.Data4)
        mix(b);
    return static_cast<std::size_t>(h);
}

}  // namespace com

namespace {

// The registry forms are always braced.
bool parseBraced(LPCOLESTR text, GUID& out)
{
    std::u16string_view view(text);
    // parseGuid alone would accept the bare 36-character form; requiring 38 leaves only the braced
    // one.
    return view.size() == 38 && com::parseGuid(view, out);
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!text || !clsid)
        return E_INVALIDARG;
    return parseBraced(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    if (!text || !iid)
        return E_INVALIDARG;
    return parseBraced(text, *iid) ? S_OK : E_INVALIDARG;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity)
{
    std::u16string text = com::formatGuidU16(guid);
    // This is 38 + 1 = 39, so a capacity of 38 returns 0 with the buffer untouched.
    int needed = static_cast<int>(text.size()) + 1;
    if (!buffer || capacity < needed)
        return 0;
    text.copy(buffer, text.size());
    // copy writes no terminator, so it is added here.
    buffer[text.size()] = u'\0';
    return needed;
}

bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return a == b;
}
bool IsEqualIID(REFIID a, REFIID b)
{
    return a == b;
}
bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return a == b;
}
