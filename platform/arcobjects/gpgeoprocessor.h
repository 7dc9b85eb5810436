// The geoprocessor: runs a geoprocessing tool by name with its parameters
// and hands back the tool's result with the messages it wrote.
#pragma once

#include "arcobjects/esrisystem.h"

// An ordered list of VARIANT values: the parameters of a tool.
struct IVariantArray : IUnknown {
    static constexpr IID iid = com::makeGuid("3A10189D-0377-4DDF-8C05-A2672AF6A403");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, VARIANT* value) = 0;
    virtual HRESULT put_Element(LONG index, VARIANT value) = 0;
    virtual HRESULT Add(VARIANT value) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT RemoveAll() = 0;
};

// What a tool run produced: its status, its output value and its messages,
// in the order the tool wrote them.
struct IGeoProcessorResult : IUnknown {
    static constexpr IID iid = com::makeGuid("C6F7C1B2-3E1D-4B0A-9D4F-2A8E5B7C6D01");
    // esriJobSucceeded 4, esriJobFailed 5.
    virtual HRESULT get_Status(LONG* status) = 0;
    virtual HRESULT get_ReturnValue(VARIANT* value) = 0;
    virtual HRESULT get_MessageCount(LONG* count) = 0;
    virtual HRESULT GetMessage(LONG index, BSTR* message) = 0;
};

struct IGeoProcessor : IUnknown {
    static constexpr IID iid = com::makeGuid("8A3E5F14-6B2C-4D7E-A1F9-3C5B7D9E0F12");
    // Runs the tool; a failing tool answers E_FAIL and still hands out its
    // result.  trackCancel may be null.
    virtual HRESULT Execute(BSTR toolName, IVariantArray* parameters, IUnknown* trackCancel,
                            IGeoProcessorResult** result) = 0;
    // Whether a tool of that name exists.
    virtual HRESULT IsToolAvailable(BSTR toolName, VARIANT_BOOL* available) = 0;
};

inline constexpr LONG esriJobSucceeded = 4;
inline constexpr LONG esriJobFailed = 5;

inline constexpr CLSID CLSID_VarArray = com::makeGuid("762F0474-ECA2-475B-99F4-26678D79436E");
inline constexpr CLSID CLSID_GeoProcessor = com::makeGuid("5374EC4C-1AA2-4829-A811-DE624ECEC23F");

inline constexpr IID IID_IVariantArray = IVariantArray::iid;
inline constexpr IID IID_IGeoProcessorResult = IGeoProcessorResult::iid;
inline constexpr IID IID_IGeoProcessor = IGeoProcessor::iid;

COM_SMARTPTR_TYPEDEF(IVariantArray);
COM_SMARTPTR_TYPEDEF(IGeoProcessorResult);
COM_SMARTPTR_TYPEDEF(IGeoProcessor);
