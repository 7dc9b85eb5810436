// The error objects behind CreateErrorInfo and the error-record helpers.
#pragma once

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <vector>

namespace com {

// A plain error object: what ICreateErrorInfo sets, IErrorInfo reads.
class COM_API ErrorObject : public Object<ErrorObject, IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* guid) override;
    HRESULT GetSource(BSTR* source) override;
    HRESULT GetDescription(BSTR* description) override;
    HRESULT GetHelpFile(BSTR* helpFile) override;
    HRESULT GetHelpContext(DWORD* helpContext) override;

    HRESULT SetGUID(REFGUID guid) override;
    HRESULT SetSource(LPOLESTR source) override;
    HRESULT SetDescription(LPOLESTR description) override;
    HRESULT SetHelpFile(LPOLESTR helpFile) override;
    HRESULT SetHelpContext(DWORD helpContext) override;

private:
    GUID guid_{};
    std::u16string source_;
    std::u16string description_;
    std::u16string helpFile_;
    DWORD helpContext_ = 0;
};

// An error object with a list of error records, each with its own basic
// information and error object.
class COM_API ErrorRecordsObject : public Object<ErrorRecordsObject, IErrorInfo, IErrorRecords> {
public:
    explicit ErrorRecordsObject(Ptr<IErrorInfo> outer);

    HRESULT GetGUID(GUID* guid) override;
    HRESULT GetSource(BSTR* source) override;
    HRESULT GetDescription(BSTR* description) override;
    HRESULT GetHelpFile(BSTR* helpFile) override;
    HRESULT GetHelpContext(DWORD* helpContext) override;

    HRESULT AddErrorRecord(ERRORINFO* info, DWORD lookupId, DISPPARAMS* params, IUnknown* customError,
                           DWORD dynamicErrorId) override;
    HRESULT GetBasicErrorInfo(ULONG record, ERRORINFO* info) override;
    HRESULT GetCustomErrorObject(ULONG record, REFIID riid, IUnknown** object) override;
    HRESULT GetErrorInfo(ULONG record, LCID locale, IErrorInfo** info) override;
    HRESULT GetErrorParameters(ULONG record, DISPPARAMS* params) override;
    HRESULT GetRecordCount(ULONG* count) override;

private:
    struct Record {
        ERRORINFO basic;
        Ptr<IUnknown> custom;
        Ptr<IErrorInfo> info;
    };

    Ptr<IErrorInfo> outer_;
    std::vector<Record> records_;
};

// A new plain error object with the given fields.
Ptr<IErrorInfo> makeErrorObject(std::u16string_view description, REFIID iid, std::u16string_view source);

}  // namespace com
