// COM helpers the raster classes share: objects made the way the platform
// expects (created for IUnknown, run, then asked for the interface), and
// the SAFEARRAY a VARIANT holds, by value or by reference.
#pragma once

#include "com/apartment.h"
#include "com/ptr.h"
#include "com/safearray.h"
#include "com/variant.h"

#include <string>

namespace georaster {

inline constexpr DWORD kAllContexts = 23;

// Null when the class cannot be made, run or asked for I.
template <class I>
com::Ptr<I> createObject(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, kAllContexts, IUnknown::iid,
                                reinterpret_cast<void**>(&object))) ||
        !object)
        return nullptr;
    if (FAILED(OleRun(object)))
        return nullptr;
    return com::Ptr<I>(object);
}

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

// The signed decimal text of a result code, as messages print it.
inline std::string resultText(HRESULT hr)
{
    return std::to_string(static_cast<int64_t>(hr));
}

}  // namespace georaster
