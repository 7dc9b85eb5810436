// ArcObjects objects the dataset classes make themselves: created for every
// server context asking for IUnknown, run, then asked for the interface
// wanted.  Null when any step fails; the first use of a null object then
// raises E_POINTER.
#pragma once

#include "com/apartment.h"
#include "com/ptr.h"

template <class I>
com::Ptr<I> makeEsriObject(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, 23, IUnknown::iid, reinterpret_cast<void**>(&object))) ||
        !object || FAILED(OleRun(object)))
        return nullptr;
    return com::Ptr<I>(object);
}
