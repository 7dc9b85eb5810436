/*
 * Adds parts to aggregates, converts text between UTF-8 and UTF-16, and implements the text
 * geometry, which keeps its string as UTF-16 and converts it on the way in and out. appendPart and
 * setLocation share one rule: null, the object itself and a geometry that already has an owner are
 * refused. The setters check their input before they store it, so a refused call leaves the text
 * as it was.
 */
#include "orx/host/geometrycollections.h"

#include "wyn/utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>

namespace orxhost {

// ---------------------------------------------------------------- aggregates

template <class Interface, int Kind>
int AggregateBase<Interface, Kind>::appendPart(IORXGeometry* part)
{
    if (!part || part == static_cast<IORXGeometry*>(this) || !accepts(*part))
        return 1;
    const GeometryObject* object = hostObject(part);
    if (object && object->owned())
        return 1;
    parts_.push(part);
    return 0;
}

// appendPart is defined in this source file, so other files can link to it just for the kinds
// instantiated here. A new kind of aggregate needs its own line.
template class AggregateBase<IORXAggregate, kORXAggregate>;
template class AggregateBase<IORXMultiPoint, kORXMultiPoint>;
template class AggregateBase<IORXMultiCurve, kORXMultiCurve>;
template class AggregateBase<IORXMultiArea, kORXMultiArea>;

// ---------------------------------------------------------------- text

bool utf8ToUtf16(const std::string& utf8, std::u16string& out)
{
    // Built aside and moved out at the end, so malformed input leaves the caller's string
    // untouched.
    std::u16string result;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<wyn::ex::Utf8Sequence> sequence = wyn::ex::readUtf8(utf8, i);
        if (!sequence)
            return false;
        wyn::ex::appendUtf16(result, sequence->codePoint);
        // The loop header has no step; the index moves on by the sequence just read, which is 3
        // for the euro sign.
        i += sequence->length;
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
    // Plain utf-16 is taken as little-endian too, and no byte order mark is looked for or written.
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
        // The low byte goes first whatever the machine's own order, so 0x20AC becomes AC 20.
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
    // Null with a length of 0 is accepted and sets an empty text.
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
        // The unsigned casts keep a byte above 0x7F from spreading its sign into the high half: AC
        // 20 must give 0x20AC, not 0xFFAC.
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
    // The finite test is needed because NaN would pass the comparison with 0. A size of 0 is
    // accepted.
    if (!std::isfinite(size) || size < 0.0)
        return 1;
    size_ = size;
    return 0;
}

int Text::setRotation(double degrees)
{
    if (!std::isfinite(degrees))
        return 1;
    // Stored as given, without reduction to one turn, so 450 stays 450.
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
    // No area, curve or other geometry interface is offered, so a request for one gets null.
    return castToOwn(kind, kORXNull);
}

}  // namespace orxhost
