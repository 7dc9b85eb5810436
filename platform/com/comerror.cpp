/*
 * Builds and copies the exception that carries an HRESULT, an optional counted error object and
 * texts made from both. A constructor given an HRESULT settles info_ first and then runs
 * describe(), which reads it. Copies take over the finished texts and add their own reference,
 * which the destructor releases.
 */
#include "com/comerror.h"

#include "com/bstr.h"
#include "com/errorinfo.h"

#include <cstdio>

namespace com {

ComError::ComError(HRESULT hr) : hr_(hr)
{
    // This takes the object off the thread along with its reference, so no AddRef follows and a
    // second ComError built next finds none.
    GetErrorInfo(0, &info_);
    describe();
}

ComError::ComError(HRESULT hr, IErrorInfo* info) : hr_(hr), info_(info)
{
    if (info_)
        info_->AddRef();
    describe();
}

ComError::ComError(const ComError& other)
    : std::exception(other), hr_(other.hr_), info_(other.info_), description_(other.description_),
      what_(other.what_)
{
    if (info_)
        info_->AddRef();
}

ComError& ComError::operator=(const ComError& other)
{
    if (this != &other) {
        // The new reference is added before the old one is released, so the count cannot reach
        // zero in between when both errors share one object.
        if (other.info_)
            other.info_->AddRef();
        if (info_)
            info_->Release();
        hr_ = other.hr_;
        info_ = other.info_;
        description_ = other.description_;
        what_ = other.what_;
    }
    return *this;
}

ComError::~ComError()
{
    if (info_)
        info_->Release();
}

IErrorInfo* ComError::ErrorInfo() const noexcept
{
    if (info_)
        info_->AddRef();
    return info_;
}

void ComError::describe()
{
    if (info_) {
        BSTR text = nullptr;
        if (SUCCEEDED(info_->GetDescription(&text)))
            description_.assign(bstrView(text));
        SysFreeString(text);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "COM error 0x%08X", static_cast<unsigned>(hr_));
    what_ = buf;
}

void throwComError(HRESULT hr)
{
    throw ComError(hr);
}

}  // namespace com
