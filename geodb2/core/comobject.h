// Objects of the platform's classes made the way those classes expect:
// created for IUnknown in any context, run, then asked for the interface.
#pragma once

#include "com/apartment.h"
#include "com/ptr.h"

// Null when the class cannot be made, run or asked for I (whatever the
// query answers).
template <class I>
com::Ptr<I> createRunningObject(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&object))) ||
        !object || FAILED(OleRun(object)))
        return nullptr;
    com::Ptr<I> wanted;
    if (FAILED(object.QueryInterface(I::iid, &wanted)))
        return nullptr;
    return wanted;
}
