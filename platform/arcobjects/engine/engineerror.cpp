#include "arcobjects/engine/engineerror.h"

#include "com/bstr.h"
#include "com/ptr.h"
#include "wyn/utf8.h"

namespace aoengine {

std::u16string utf16(std::string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        char32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < in.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 0xE && i + 2 < in.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(in[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < in.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(in[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(in[i + 3]) & 0x3Fu);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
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
