// COM helpers the raster classes share: objects made the way the platform
// expects (core/comobject.h), and the SAFEARRAY a VARIANT holds, by value or
// by reference.
#pragma once

#include "core/comobject.h"

#include "com/apartment.h"
#include "com/bstr.h"
#include "com/ptr.h"
#include "com/safearray.h"
#include "com/variant.h"
#include "wyn/ustring.h"

#include <string>
#include <vector>

namespace georaster {

// The array of a VARIANT that holds one; null otherwise.
inline SAFEARRAY* arrayOf(const VARIANT& value)
{
    if (!(value.vt & VT_ARRAY))
        return nullptr;
    if (value.vt & VT_BYREF)
        return value.pparray ? *value.pparray : nullptr;
    return value.parray;
}

// Elements of the array, all dimensions together.
inline uint64_t elementCount(SAFEARRAY* array)
{
    uint64_t count = 1;
    for (USHORT d = 0; d < array->cDims; ++d)
        count *= array->rgsabound[d].cElements;
    return array->cDims ? count : 0;
}

// A COM text in the system code page (the empty text for null).
inline std::string textOf(BSTR text)
{
    return text ? wyn::ex::UString(std::u16string_view(text, SysStringLen(text)))
                      .getLossyConversion(wyn::ex::Encoding::System)
                : std::string();
}

// A VT_BSTR variant of a text in the system code page.
inline com::Variant textVariant(const std::string& text)
{
    const wyn::ex::UString wide = wyn::ex::UString::lossyFrom(text, wyn::ex::Encoding::System);
    return com::Variant(std::u16string_view(wide.utf16()));
}

// The pieces of a text between the separators (one piece without any).
inline std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

// The signed decimal text of a result code, as messages print it.
inline std::string resultText(HRESULT hr)
{
    return std::to_string(static_cast<int64_t>(hr));
}

}  // namespace georaster
