/*
 * Converts text between UTF-8 and UTF-16 and keeps the thread's COM error object. Both forms of
 * fail end in com::setErrorText, the UTF-8 one after conversion, and hand back its result so that
 * a caller can fail in one return statement.
 */
#include "arcobjects/engine/engineerror.h"

#include "com/bstr.h"
#include "com/ptr.h"
#include "wyn/utf8.h"

namespace aoengine {

std::u16string utf16(std::string_view in)
{
    constexpr char16_t kReplacement = 0xFFFD;
    std::u16string out;
    // Enough for any input, since no sequence gives more UTF-16 units than it has bytes.
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        if (const auto sequence = wyn::ex::readUtf8(in, i)) {
            wyn::ex::appendUtf16(out, sequence->codePoint);
            i += sequence->length;
        } else {
            // A malformed byte costs one replacement character and reading resumes at the next
            // byte, so the loop always advances.
            out.push_back(kReplacement);
            ++i;
        }
    }
    return out;
}

std::string utf8(std::u16string_view in)
{
    return wyn::ex::utf8FromUtf16(in);
}

std::u16string_view view(BSTR text)
{
    return com::bstrView(text);
}

HRESULT fail(HRESULT hr, std::u16string_view text, REFIID iid)
{
    return com::setErrorText(hr, text, iid, u"Geodatabase engine");
}

HRESULT fail(HRESULT hr, std::string_view text, REFIID iid)
{
    return fail(hr, utf16(text), iid);
}

void clearError()
{
    SetErrorInfo(0, nullptr);
}

std::string errorText()
{
    com::Ptr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    BSTR description = nullptr;
    std::string text;
    if (SUCCEEDED(info->GetDescription(&description)) && description)
        text = utf8(view(description));
    SysFreeString(description);
    SetErrorInfo(0, info);  // reading took it off the thread
    return text;
}

}  // namespace aoengine
