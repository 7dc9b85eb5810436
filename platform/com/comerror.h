// The exceptions COM wrappers throw: com::ComError (smart pointers and
// com::check) and CAtlException (BSTR helpers).
#pragma once

#include "com/types.h"

#include <exception>
#include <string>

struct IErrorInfo;

struct COM_API CAtlException {
    HRESULT m_hr;

    explicit CAtlException(HRESULT hr = E_FAIL) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }
};

namespace com {

class COM_API ComError : public std::exception {
public:
    // Takes over the thread's error info, if any, as the error's details.
    explicit ComError(HRESULT hr);
    // Uses the given error info (may be null; a reference is added).
    ComError(HRESULT hr, IErrorInfo* info);
    ComError(const ComError& other);
    ComError& operator=(const ComError& other);
    ~ComError() override;

    HRESULT Error() const noexcept { return hr_; }
    // The description of the error info, empty when there is none.
    const std::u16string& Description() const noexcept { return description_; }
    // The error info with a reference added for the caller, or null.
    IErrorInfo* ErrorInfo() const noexcept;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    void describe();

    HRESULT hr_;
    IErrorInfo* info_ = nullptr;
    std::u16string description_;
    std::string what_;
};

// Throws ComError (with the thread's error info) when hr is a failure.
inline HRESULT check(HRESULT hr)
{
    if (FAILED(hr))
        throw ComError(hr);
    return hr;
}

[[noreturn]] void throwComError(HRESULT hr);

}  // namespace com
