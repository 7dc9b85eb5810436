/*
 * Keeps one error object per thread and builds the objects that go there. Setting replaces the
 * held object and getting moves it out, so an error is delivered once; peekErrorDescription()
 * reads it in place. The helpers in com build an object first and then store it through
 * SetErrorInfo().
 */
#include "com/errorinfo.h"

#include "com/errorobject.h"

namespace {

// The thread's error object; its reference is owned here.
thread_local com::Ptr<IErrorInfo> tErrorInfo;

}  // namespace

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    tErrorInfo = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    // S_FALSE is a success code, so callers must test the pointer and not just SUCCEEDED.
    if (!tErrorInfo)
        return S_FALSE;
    *info = tErrorInfo.Detach();
    return S_OK;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    try {
        *info = com::Ptr<ICreateErrorInfo>(com::make<com::ErrorObject>()).Detach();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

namespace com {

HRESULT setErrorText(HRESULT hr, std::u16string_view description, REFIID iid, std::u16string_view source)
{
    SetErrorInfo(0, makeErrorObject(description, iid, source));
    return hr;
}

HRESULT setErrorRecords(HRESULT hr, std::u16string_view outerDescription,
                        const std::vector<std::u16string>& recordTexts, REFIID iid)
{
    // The outer description belongs to the object itself; each text gets its own error object
    // inside a record, and all records share hr and iid.
    auto records = make<ErrorRecordsObject>(makeErrorObject(outerDescription, iid, {}));
    for (const auto& text : recordTexts) {
        ERRORINFO basic;
        basic.hrError = hr;
        basic.iid = iid;
        Ptr<IErrorInfo> recordInfo = makeErrorObject(text, iid, {});
        records->AddErrorRecord(&basic, 0, nullptr, recordInfo, 0);
    }
    // Stored only when complete, so an exception while records are being built leaves the thread's
    // previous object in place.
    SetErrorInfo(0, Ptr<IErrorInfo>(records));
    return hr;
}

HRESULT createErrorRecords(IErrorRecords** records)
{
    if (!records)
        return E_INVALIDARG;
    *records = nullptr;
    try {
        auto object = make<ErrorRecordsObject>(makeErrorObject({}, IID_NULL, {}));
        *records = Ptr<IErrorRecords>(object).Detach();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

std::u16string peekErrorDescription()
{
    if (!tErrorInfo)
        return {};
    // Owns the returned text and frees it on return.
    Bstr text;
    tErrorInfo->GetDescription(text.out());
    return text.str();
}

}  // namespace com
