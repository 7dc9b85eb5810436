// Objects of the platform's classes made the way those classes expect:
// created for IUnknown in any context, run, then asked for the interface.
#pragma once

#include "com/apartment.h"
#include "com/ptr.h"

// Null when the class cannot be made, run or asked for I (whatever the
// query answers).  Plain pointers until the answer is known, and inline:
// geometry conversions make an object this way for every vertex and
// segment.
template <class I>
[[gnu::always_inline]] inline com::Ptr<I> createRunningObject(REFCLSID clsid)
{
    IUnknown* object = nullptr;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&object));
    if (!object)
        return nullptr;
    void* wanted = nullptr;
    if (SUCCEEDED(hr))
        hr = OleRun(object);
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(I::iid, &wanted);
    object->Release();
    if (FAILED(hr)) {
        if (wanted)
            static_cast<I*>(wanted)->Release();
        return nullptr;
    }
    return com::Ptr<I>(static_cast<I*>(wanted), false);
}
