#include "orx/host/hosttext.h"

#include "wyn/encoding.h"
#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

namespace orxhost {

namespace {

wyn::ex::Encoding encodingOf(std::string_view name)
{
    if (auto e = wyn::ex::Encoding::byName(name))
        return *e;
    return wyn::ex::Encoding(-1);
}

} // namespace

std::u16string decodeText(std::string_view bytes, std::string_view encoding)
{
    const wyn::ex::Encoding e = encodingOf(encoding);
    if (!e.isKnown())
        return std::u16string(wyn::ex::UString::lossyFrom(bytes, wyn::ex::Encoding::Default).utf16());
    return std::u16string(wyn::ex::UString::lossyFrom(bytes, e).utf16());
}

std::string encodeText(std::u16string_view text, std::string_view encoding)
{
    wyn::ex::Encoding e = encodingOf(encoding);
    if (!e.isKnown())
        e = wyn::ex::Encoding::Default;
    return wyn::ex::UString(text).getLossyConversion(e);
}

std::string systemToUtf8(std::string_view bytes) { return toUtf8(fromSystem(bytes)); }
std::string utf8ToSystem(std::string_view bytes) { return toSystem(fromUtf8(bytes)); }

bool isKnownEncoding(std::string_view encoding) { return wyn::ex::Encoding::byName(encoding).has_value(); }

std::string escapeText(const std::string& bytes, int encodingCode)
{
    const wyn::ex::Encoding e = wyn::ex::Encoding(encodingCode).resolved();
    if (e == wyn::ex::Encoding::Escaped)
        return bytes;
    return wyn::ex::UString::lossyFrom(bytes, e).getLossyConversion(wyn::ex::Encoding::Escaped);
}

std::string unescapeText(const std::string& escaped, int encodingCode)
{
    const wyn::ex::Encoding e = wyn::ex::Encoding(encodingCode).resolved();
    if (e == wyn::ex::Encoding::Escaped)
        return escaped;
    try {
        return wyn::ex::detail::wwjdDecode(escaped, e);
    } catch (const wyn::ex::Exception&) {
        return wyn::ex::UString::lossyFrom(escaped, wyn::ex::Encoding::Escaped).getLossyConversion(e);
    }
}

} // namespace orxhost
