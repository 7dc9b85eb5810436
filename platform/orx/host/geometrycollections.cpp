#include "orx/host/geometrycollections.h"

#include "wyn/utf8.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orxhost {

// ---------------------------------------------------------------- aggregates

template <class Interface>
int AggregateBase<Interface>::appendPart(IORXGeometry* part)
{
    if (!part || part == static_cast<IORXGeometry*>(this) || !accepts(*part))
        return 1;
    const GeometryObject* object = hostObject(part);
    if (object && object->owned())
        return 1;
    parts_.push(part);
    return 0;
}

template class AggregateBase<IORXAggregate>;
template class AggregateBase<IORXMultiPoint>;
template class AggregateBase<IORXMultiCurve>;
template class AggregateBase<IORXMultiArea>;

void* Aggregate::castTo(int kind)
{
    return castToOwn(kind, kORXAggregate);
}

void* MultiPoint::castTo(int kind)
{
    return castToAggregate(kind, kORXMultiPoint);
}

void* MultiCurve::castTo(int kind)
{
    return castToAggregate(kind, kORXMultiCurve);
}

bool MultiCurve::forEachCurve(IORXAction<IORXCurve>& action)
{
    for (auto& p : parts_)
        if (action.apply(*static_cast<IORXCurve*>(p->castTo(kORXCurve))))
            return true;
    return false;
}

void* MultiArea::castTo(int kind)
{
    return castToAggregate(kind, kORXMultiArea);
}

bool MultiArea::forEachArea(IORXAction<IORXArea>& action)
{
    for (auto& p : parts_)
        if (action.apply(*static_cast<IORXArea*>(p->castTo(kORXArea))))
            return true;
    return false;
}

// ---------------------------------------------------------------- text

bool utf8ToUtf16(const std::string& utf8, std::u16string& out)
{
    std::u16string result;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        uint32_t c = s[i];
        std::size_t extra = 0;
        uint32_t min = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, c &= 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, c &= 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, c &= 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n && extra > 0)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(c));
        }
        i += extra + 1;
    }
    out = std::move(result);
    return true;
}

namespace {

enum class Encoding { kUnknown, kUtf8, kUtf16 };

Encoding encodingNamed(const char* name)
{
    if (!name)
        return Encoding::kUnknown;
    if (strcasecmp(name, "utf-8") == 0 || strcasecmp(name, "utf8") == 0)
        return Encoding::kUtf8;
    if (strcasecmp(name, "utf-16le") == 0 || strcasecmp(name, "utf-16") == 0)
        return Encoding::kUtf16;
    return Encoding::kUnknown;
}

}  // namespace

Text::Text(IORXGeometry* location, std::u16string text, double size, double rotation)
    : location_(location), text_(std::move(text)), size_(size), rotation_(rotation)
{
}

Text::Text(const Text& other)
    : GeometryBase<IORXText>(other), location_(cloneAs<IORXGeometry>(*other.location_)), text_(other.text_),
      size_(other.size_), rotation_(other.rotation_), fontName_(other.fontName_), bold_(other.bold_),
      italic_(other.italic_), underlined_(other.underlined_)
{
}

void* Text::castTo(int kind)
{
    return castToOwn(kind, kORXText);
}

std::string Text::getText() const
{
    return wyn::ex::utf8FromUtf16(text_);
}

int Text::getTextEncoded(const char* encoding, std::string& bytes) const
{
    switch (encodingNamed(encoding)) {
    case Encoding::kUtf8: bytes = getText(); return 1;
    case Encoding::kUtf16:
        bytes.clear();
        for (char16_t c : text_) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return 1;
    default: return 0;
    }
}

int Text::setTextString(const char* bytes, std::size_t length, const char* encoding)
{
    if (!bytes && length > 0)
        return 1;
    switch (encodingNamed(encoding)) {
    case Encoding::kUtf8: {
        std::u16string converted;
        if (!utf8ToUtf16(std::string(bytes ? bytes : "", length), converted))
            return 1;
        text_ = std::move(converted);
        return 0;
    }
    case Encoding::kUtf16: {
        if (length % 2 != 0)
            return 1;
        std::u16string converted;
        for (std::size_t i = 0; i < length; i += 2)
            converted.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        text_ = std::move(converted);
        return 0;
    }
    default: return 1;
    }
}

int Text::setSize(double size)
{
    if (!std::isfinite(size) || size < 0.0)
        return 1;
    size_ = size;
    return 0;
}

int Text::setRotation(double degrees)
{
    if (!std::isfinite(degrees))
        return 1;
    rotation_ = degrees;
    return 0;
}

int Text::setLocation(IORXGeometry* location)
{
    if (!location || location == static_cast<IORXGeometry*>(this))
        return 1;
    const GeometryObject* object = hostObject(location);
    if (object && object->owned())
        return 1;
    location_.reset(location);
    return 0;
}

// ---------------------------------------------------------------- null

void* NullGeometry::castTo(int kind)
{
    return castToOwn(kind, kORXNull);
}

}  // namespace orxhost
