/*
 * Stores error details as a GUID, texts and a help context, and returns them through COM getters
 * that hand out each non-empty text as a newly allocated BSTR. ErrorRecordsObject forwards its own
 * IErrorInfo getters to an outer error object and adds a list of records, indexed from zero in the
 * order they were added. Each record is given its error object when it is added, built by
 * makeErrorObject if the custom object supplies none.
 */
#include "com/errorobject.h"

#include "com/variant.h"

namespace com {

namespace {

// A record number past the last record.
constexpr HRESULT kBadRecord = E_INVALIDARG;

// Copies text into a fresh BSTR for an [out] parameter.
HRESULT copyOut(const std::u16string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Empty text is reported as success with a null BSTR, so callers must not take null for a
    // failure.
    if (text.empty())
        return S_OK;
    if (text.size() > kMaxBstrLength)
        return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A null pointer becomes empty text, so passing null to a setter clears that field; otherwise the
// text is copied up to its first NUL.
std::u16string fromText(LPOLESTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

HRESULT ErrorObject::GetGUID(GUID* guid)
{
    if (!guid)
        return E_POINTER;
    *guid = guid_;
    return S_OK;
}

HRESULT ErrorObject::GetSource(BSTR* source)
{
    return copyOut(source_, source);
}
HRESULT ErrorObject::GetDescription(BSTR* description)
{
    return copyOut(description_, description);
}
HRESULT ErrorObject::GetHelpFile(BSTR* helpFile)
{
    return copyOut(helpFile_, helpFile);
}

HRESULT ErrorObject::GetHelpContext(DWORD* helpContext)
{
    if (!helpContext)
        return E_POINTER;
    *helpContext = helpContext_;
    return S_OK;
}

HRESULT ErrorObject::SetGUID(REFGUID guid)
{
    guid_ = guid;
    return S_OK;
}

HRESULT ErrorObject::SetSource(LPOLESTR source)
{
    source_ = fromText(source);
    return S_OK;
}

HRESULT ErrorObject::SetDescription(LPOLESTR description)
{
    description_ = fromText(description);
    return S_OK;
}

HRESULT ErrorObject::SetHelpFile(LPOLESTR helpFile)
{
    helpFile_ = fromText(helpFile);
    return S_OK;
}

HRESULT ErrorObject::SetHelpContext(DWORD helpContext)
{
    helpContext_ = helpContext;
    return S_OK;
}

Ptr<IErrorInfo> makeErrorObject(std::u16string_view description, REFIID iid, std::u16string_view source)
{
    auto object = make<ErrorObject>();
    object->SetGUID(iid);
    // The setters read up to a NUL, which a string_view need not have, so both views are first
    // copied into terminated strings.
    std::u16string d(description), s(source);
    object->SetDescription(d.data());
    object->SetSource(s.data());
    return Ptr<IErrorInfo>(object);
}

// outer must not be null: the five IErrorInfo getters call through it unchecked.
ErrorRecordsObject::ErrorRecordsObject(Ptr<IErrorInfo> outer) : outer_(std::move(outer)) {}

HRESULT ErrorRecordsObject::GetGUID(GUID* guid)
{
    return outer_->GetGUID(guid);
}
HRESULT ErrorRecordsObject::GetSource(BSTR* source)
{
    return outer_->GetSource(source);
}
HRESULT ErrorRecordsObject::GetDescription(BSTR* d)
{
    return outer_->GetDescription(d);
}
HRESULT ErrorRecordsObject::GetHelpFile(BSTR* helpFile)
{
    return outer_->GetHelpFile(helpFile);
}
HRESULT ErrorRecordsObject::GetHelpContext(DWORD* c)
{
    return outer_->GetHelpContext(c);
}

HRESULT ErrorRecordsObject::AddErrorRecord(ERRORINFO* info, DWORD, DISPPARAMS*, IUnknown* customError, DWORD)
{
    if (!info)
        return E_INVALIDARG;
    Record record;
    record.basic = *info;
    record.custom = customError;
    if (customError)
        record.info = Ptr<IErrorInfo>(customError);
    // Covers both a missing custom object and one that gave no IErrorInfo, so that GetErrorInfo
    // has an object to return; only the interface GUID from info is carried over.
    if (!record.info)
        record.info = makeErrorObject({}, info->iid, {});
    records_.push_back(std::move(record));
    return S_OK;
}

HRESULT ErrorRecordsObject::GetBasicErrorInfo(ULONG record, ERRORINFO* info)
{
    if (!info)
        return E_INVALIDARG;
    // Valid indexes run from 0 to size - 1: with two records, 2 is already refused and *info is
    // left untouched.
    if (record >= records_.size())
        return kBadRecord;
    *info = records_[record].basic;
    return S_OK;
}

HRESULT ErrorRecordsObject::GetCustomErrorObject(ULONG record, REFIID riid, IUnknown** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (record >= records_.size())
        return kBadRecord;
    IUnknown* custom = records_[record].custom;
    if (!custom)
        return S_OK;
    HRESULT hr = custom->QueryInterface(riid, reinterpret_cast<void**>(object));
    // A custom object lacking the requested interface is treated like having none: success with a
    // null *object. Other failures pass through.
    return hr == E_NOINTERFACE ? S_OK : hr;
}

HRESULT ErrorRecordsObject::GetErrorInfo(ULONG record, LCID, IErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    if (record >= records_.size())
        return kBadRecord;
    *info = Ptr<IErrorInfo>(records_[record].info).Detach();
    // Copying the Ptr before Detach gives the caller a reference of its own to release, while the
    // record keeps its object.
    return S_OK;
}

HRESULT ErrorRecordsObject::GetErrorParameters(ULONG record, DISPPARAMS* params)
{
    if (!params)
        return E_INVALIDARG;
    if (record >= records_.size())
        return kBadRecord;
    // Records carry no parameters.
    *params = DISPPARAMS{};
    return S_OK;
}

HRESULT ErrorRecordsObject::GetRecordCount(ULONG* count)
{
    if (!count)
        return E_INVALIDARG;
    *count = static_cast<ULONG>(records_.size());
    return S_OK;
}

}  // namespace com
