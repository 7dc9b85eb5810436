// IDispatch, the automation interface VT_DISPATCH values hold.
#pragma once

#include "com/unknown.h"

// Only pointers to these types are used here, so declarations are enough.
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
struct VARIANT;
using DISPID = LONG;

// The order of the methods is part of the binary interface, as it fixes their vtable slots after
// those of IUnknown. Callers look up a DISPID with GetIDsOfNames and pass it to Invoke.
struct IDispatch : IUnknown {
    static constexpr IID iid = com::makeGuid("00020400-0000-0000-C000-000000000046");

    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

inline constexpr IID IID_IDispatch = IDispatch::iid;
