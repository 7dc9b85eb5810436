// Error information: the per-thread error object (SetErrorInfo /
// GetErrorInfo), error objects with and without error records, and the
// interface an object implements to say it reports error info.
#pragma once

#include "com/unknown.h"

#include <string>
#include <string_view>
#include <vector>

struct DISPPARAMS;
using DISPID = LONG;

struct IErrorInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");

    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("22F03340-547D-101B-8E65-08002B2BD119");

    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");

    // S_OK when errors of the interface leave error info, S_FALSE when not.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

struct ERRORINFO {
    HRESULT hrError = S_OK;
    DWORD dwMinor = 0;
    CLSID clsid{};
    IID iid{};
    DISPID dispid = 0;
};

struct IErrorRecords : IUnknown {
    static constexpr IID iid = com::makeGuid("0C733A67-2A1C-11CE-ADE5-00AA0044773D");

    // customError: when it answers IErrorInfo, that is the record's error object.
    virtual HRESULT AddErrorRecord(ERRORINFO* info, DWORD lookupId, DISPPARAMS* params, IUnknown* customError,
                                   DWORD dynamicErrorId) = 0;
    virtual HRESULT GetBasicErrorInfo(ULONG record, ERRORINFO* info) = 0;
    virtual HRESULT GetCustomErrorObject(ULONG record, REFIID riid, IUnknown** object) = 0;
    virtual HRESULT GetErrorInfo(ULONG record, LCID locale, IErrorInfo** info) = 0;
    virtual HRESULT GetErrorParameters(ULONG record, DISPPARAMS* params) = 0;
    virtual HRESULT GetRecordCount(ULONG* count) = 0;
};

inline constexpr IID IID_IErrorInfo = IErrorInfo::iid;
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::iid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid;
inline constexpr IID IID_IErrorRecords = IErrorRecords::iid;

// Replaces the thread's error object (null clears it).  reserved must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands over the thread's error object and clears it: S_OK with the object,
// S_FALSE with null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
// A new, empty error object (it also answers IErrorInfo).
HRESULT CreateErrorInfo(ICreateErrorInfo** info);

namespace com {

// Sets the thread's error object to one with this description, source and
// interface; returns hr so a method can end with `return setErrorText(...)`.
HRESULT setErrorText(HRESULT hr, std::u16string_view description, REFIID iid = IID_NULL,
                     std::u16string_view source = {});

// Sets the thread's error object to one carrying error records: the outer
// description plus one record (with its own error object) per text.
HRESULT setErrorRecords(HRESULT hr, std::u16string_view outerDescription,
                        const std::vector<std::u16string>& recordTexts, REFIID iid = IID_NULL);

// A new error object that also answers IErrorRecords (initially none).
HRESULT createErrorRecords(IErrorRecords** records);

// The description of the thread's error object without taking it.
std::u16string peekErrorDescription();

}  // namespace com
