/*
 * Reads one JSON feature line from simdjson's forward-only stream into a HostFeature, without
 * building a document in memory. featureFromStream walks the top-level members once and hands the
 * larger values on: attributes to valueFrom and typedValue, the classic shape to shapeFrom, the
 * geometry to geometryFromStream. Values are consumed as the text holds them, so a shape member
 * that depends on an earlier one is accepted in one order only. A failure returns false without a
 * reason and may leave the feature half filled; such a line is meant to be read again by the
 * document reader, which can name the problem.
 */
#include "orx/host/jsonstream.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hosttext.h"
#include "orx/host/jsonnumber.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace orxhost {

namespace {

// A JSON number's form as the document reader sorts numbers: a text with
// a fraction or an exponent is a real; other numbers are integers when
// they fit 64 bits (signed when negative).
enum class NumberForm { Real, Unsigned, Signed };

// Looks only at the characters of the token and does not consume the value, so the caller can
// still fetch it as the type that fits. 2 gives Unsigned, -2 gives Signed, and 2.0 or 2e0 give
// Real although they are whole.
bool numberForm(ondemand::value value, NumberForm& form)
{
    std::string_view token = value.raw_json_token();
    if (token.empty())
        return false;
    if (token.find_first_of(".eE") != std::string_view::npos)
        form = NumberForm::Real;
    else
        form = token.front() == '-' ? NumberForm::Signed : NumberForm::Unsigned;
    return true;
}

// The integer a value holds: false for any other value, or one that does
// not fit 64 bits (which the document reader takes as a real).
bool integerOf(ondemand::value value, NumberForm& form, int64_t& i, uint64_t& u)
{
    ondemand::json_type type;
    // The type test has to come before numberForm, which sorts by characters alone and would call
    // the text "abc" Unsigned.
    if (value.type().get(type) || type != ondemand::json_type::number || !numberForm(value, form))
        return false;
    // Only the output that matches form is written: u for Unsigned, i for Signed. A simdjson get
    // returns an error code that is zero on success, hence the negation.
    if (form == NumberForm::Unsigned)
        return !value.get_uint64().get(u);
    if (form == NumberForm::Signed)
        return !value.get_int64().get(i);
    return false;
}

// False for anything but a string. The view points into memory of the parser and the line, so it
// must be copied before the parser starts on another line.
bool textOf(ondemand::value value, std::string_view& text)
{
    return !value.get_string().get(text);
}

// An integer of a typed value {"int8": 5}, in its type's range.
bool typedInteger(ORXAttributeType type, ondemand::value value, AttributeValue& v)
{
    NumberForm form;
    int64_t i = 0;
    uint64_t u = 0;
    if (!integerOf(value, form, i, u))
        return false;
    // The form picks the setter, because an unsigned value above INT64_MAX has no int64_t to
    // travel in.
    return form == NumberForm::Unsigned ? setTypedInteger(type, u, v) : setNegativeTypedInteger(type, i, v);
}

// {"text": ..., "encoding": ...} after its "text" member.
bool encodedText(std::string_view text, ondemand::object_iterator& at, ondemand::object_iterator end,
                 AttributeValue& v)
{
    std::string_view encoding;
    bool hasEncoding = false;
    // Starts at the member after "text". A repeated "encoding" or "text" fails the line, while
    // other members are read and dropped.
    for (; at != end; ++at) {
        auto field = *at;
        std::string_view key;
        ondemand::value value;
        if (field.unescaped_key().get(key) || field.value().get(value))
            return false;
        if (key == "encoding") {
            if (hasEncoding || !textOf(value, encoding))
                return false;
            hasEncoding = true;
        } else if (key == "text" || !streamSkip(value)) {
            return false;
        }
    }
    // The name is checked once all members are read. Without an encoding the value becomes a plain
    // text, the same as a bare JSON string.
    if (!encoding.empty() && !isKnownEncoding(encoding))
        return false;
    v.text = fromUtf8(text);
    v.type = encoding.empty() ? kORXAttrString : kORXAttrEncodedString;
    v.encoding = encoding;
    return true;
}

// A typed value: an object of one member naming its type, or a text with
// its encoding.
bool typedValue(ondemand::value value, AttributeValue& v)
{
    ondemand::object object;
    ondemand::object_iterator at, end;
    // An empty object names no type, so it is refused here before the first member is
    // dereferenced.
    if (value.get_object().get(object) || object.begin().get(at) || object.end().get(end) || at == end)
        return false;
    auto field = *at;
    std::string_view key;
    ondemand::value x;
    if (field.unescaped_key().get(key) || field.value().get(x))
        return false;
    ++at;
    // Only a text may have further members, so it leaves before the one-member test at the end. It
    // takes this path only when "text" is the first member.
    if (key == "text") {
        std::string_view text;
        return textOf(x, text) && encodedText(text, at, end, v);
    }
    // One member only; a second is the document reader's to judge.
    bool read = false;
    if (key == "null") {
        std::string_view name;
        // The member's value is the type name, as in {"null": "real64"}. A non-text gives -1 just
        // as an unknown name gives a negative code, and read then stays false whatever was stored
        // in v.
        const int32_t t = textOf(x, name) ? attributeTypeFromName(name) : -1;
        v.type = static_cast<ORXAttributeType>(t);
        v.isNull = true;
        read = t >= 0;
    } else if (key == "binary") {
        std::string_view text;
        v.type = kORXAttrBinary;
        read = textOf(x, text) && fromBase64(text, v.bytes);
    } else if (key == "boolean") {
        bool b = false;
        v.type = kORXAttrBoolean;
        read = !x.get_bool().get(b);
        v.integer = b;
    } else {
        // Here the key itself is the type name, as in {"int32": 2}. A name that is neither a real
        // nor an integer type leaves read false.
        const int32_t t = attributeTypeFromName(key);
        if (t == kORXAttrReal32 || t == kORXAttrReal64) {
            v.type = static_cast<ORXAttributeType>(t);
            // A finite value beyond the float range is refused for real32: 1e39 fails, since the
            // largest float is about 3.4e38. Infinity and NaN pass, because the range test applies
            // to finite values only.
            read = streamReal(x, v.real) && !(t == kORXAttrReal32 && std::isfinite(v.real) &&
                                              std::fabs(v.real) > std::numeric_limits<float>::max());
        } else if (isIntegerAttributeType(t)) {
            read = typedInteger(static_cast<ORXAttributeType>(t), x, v);
        }
    }
    return read && at == end;
}

// Bare values get their type from their JSON form, objects from typedValue, and a bare array is
// refused. On false, v may be partly filled and must not be used.
bool valueFrom(ondemand::value value, AttributeValue& v)
{
    // The caller passes the same v for each attribute and moves from it, so it is reset to keep
    // type, null flag or bytes of the previous attribute out of this one.
    v = AttributeValue{};
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case ondemand::json_type::string: {
        std::string_view text;
        if (!textOf(value, text))
            return false;
        v.text = fromUtf8(text);
        return true;
    }
    case ondemand::json_type::null: {
        bool isNull = false;
        // The type stays as AttributeValue starts out, which is what makes a bare null a null
        // text.
        v.isNull = true;
        return !value.is_null().get(isNull) && isNull;
    }
    case ondemand::json_type::boolean: {
        bool b = false;
        v.type = kORXAttrBoolean;
        v.integer = b;
        if (value.get_bool().get(b))
            return false;
        v.integer = b;
        return true;
    }
    case ondemand::json_type::number: {
        NumberForm form;
        if (!numberForm(value, form))
            return false;
        if (form == NumberForm::Real) {
            v.type = kORXAttrReal64;
            return !value.get_double().get(v.real);
        }
        if (form == NumberForm::Unsigned) {
            uint64_t u = 0;
            if (value.get_uint64().get(u))
                return false;
            // 9223372036854775807 still fits int64_t and goes on to the range test below;
            // 9223372036854775808 is kept as uint64.
            if (u > uint64_t(INT64_MAX)) {
                v.type = kORXAttrUInt64;
                v.unsignedInteger = u;
                return true;
            }
            v.integer = static_cast<int64_t>(u);
        } else if (value.get_int64().get(v.integer)) {
            return false;
        }
        // The smallest type that holds the number wins, down to int32: 2147483647 is an int32,
        // 2147483648 an int64.
        v.type = (v.integer >= INT32_MIN && v.integer <= INT32_MAX) ? kORXAttrInt32 : kORXAttrInt64;
        return true;
    }
    case ondemand::json_type::object: return typedValue(value, v);
    default: return false;
    }
}

// Sets values on the feature as they are read, so a bad attribute leaves the earlier ones in place
// when this returns false.
bool attributesFrom(ondemand::value value, HostFeature& feature)
{
    ondemand::object attributes;
    if (value.get_object().get(attributes))
        return false;
    AttributeValue v;
    for (auto field : attributes) {
        std::string_view key;
        ondemand::value x;
        if (field.unescaped_key().get(key) || field.value().get(x) || !valueFrom(x, v))
            return false;
        // An ASCII name is its own text in the system encoding.
        if (isAscii(key))
            feature.setValue(key, std::move(v));
        else
            feature.setValue(utf8ToSystem(key), std::move(v));
    }
    return true;
}

bool geometryTextAttributesFrom(ondemand::value value, IORXFeature& feature)
{
    ondemand::array names;
    if (value.get_array().get(names))
        return false;
    for (auto element : names) {
        ondemand::value n;
        if (element.get(n))
            return false;
        ondemand::json_type type;
        if (n.type().get(type))
            return false;
        // Elements that are not texts are ignored, not refused, but they still have to be
        // well-formed JSON.
        if (type != ondemand::json_type::string) {
            if (!streamSkip(n))
                return false;
            continue;
        }
        std::string_view name;
        if (!textOf(n, name))
            return false;
        feature.declareGeometryTextAttribute(utf8ToSystem(name).c_str());
    }
    return true;
}

// A shape's type code or a part's: an integer that fits 32 bits.
bool shapeCode(ondemand::value value, uint32_t& code)
{
    NumberForm form;
    int64_t i = 0;
    uint64_t u = 0;
    if (!integerOf(value, form, i, u) || form != NumberForm::Unsigned || u > UINT32_MAX)
        return false;
    code = static_cast<uint32_t>(u);
    return true;
}

// Needs s.dimension to be final, since it decides the z of two-number vertices. Each vertex has
// two or three coordinates.
bool shapeVerticesFrom(ondemand::value value, ClassicShape& s)
{
    ondemand::array vertices;
    if (value.get_array().get(vertices))
        return false;
    for (auto element : vertices) {
        ondemand::array p;
        if (element.get_array().get(p))
            return false;
        // NaN stands for a z that was not given.
        ShapeVertex v{0, 0, std::numeric_limits<double>::quiet_NaN()};
        int count = 0;
        for (auto c : p) {
            ondemand::value x;
            if (c.get(x))
                return false;
            bool isNull = false;
            // x and y must be reals, z may also be null and then keeps its NaN, and a fourth
            // coordinate fails the line.
            if (count == 0   ? !streamReal(x, v.x)
                : count == 1 ? !streamReal(x, v.y)
                : count == 2 ? x.is_null().get(isNull) || (!isNull && !streamReal(x, v.z))
                             : true)
                return false;
            ++count;
        }
        if (count < 2)
            return false;
        // In a 3D shape [1, 2] gets z 0, while [1, 2, null] has a count of 3 and keeps NaN, so an
        // explicit null stays distinct from an omitted z.
        if (s.dimension == 3 && std::isnan(v.z) && count == 2)
            v.z = 0;
        s.vertices.push_back(v);
    }
    return true;
}

// Must run after shapeVerticesFrom, because the rings are checked against the number of vertices
// read.
bool shapePartsFrom(ondemand::value value, ClassicShape& s)
{
    ondemand::array parts;
    if (value.get_array().get(parts))
        return false;
    for (auto element : parts) {
        ondemand::object p;
        if (element.get_object().get(p))
            return false;
        ShapePart part;
        // Bit 1 marks "type" and bit 2 marks "rings"; a repeat of either fails. Both may be
        // absent, which gives a part with no rings or with its initial type.
        unsigned seen = 0;
        for (auto field : p) {
            std::string_view key;
            ondemand::value x;
            if (field.unescaped_key().get(key) || field.value().get(x))
                return false;
            if (key == "type") {
                if ((seen & 1u) || !shapeCode(x, part.type))
                    return false;
                seen |= 1u;
                continue;
            }
            if (key != "rings") {
                if (!streamSkip(x))
                    return false;
                continue;
            }
            ondemand::array rings;
            if ((seen & 2u) || x.get_array().get(rings))
                return false;
            seen |= 2u;
            for (auto r : rings) {
                ondemand::array pair;
                if (r.get_array().get(pair))
                    return false;
                uint64_t at[2] = {0, 0};
                int count = 0;
                for (auto n : pair) {
                    ondemand::value number;
                    NumberForm form;
                    int64_t i = 0;
                    // The count test stands first so that a third number is refused before
                    // at[count] could go past the array. Negative numbers and reals are refused
                    // too.
                    if (count > 1 || n.get(number) || !integerOf(number, form, i, at[count]) ||
                        form != NumberForm::Unsigned)
                        return false;
                    ++count;
                }
                // A ring is a start and a count within the vertices. Subtracting avoids the
                // overflow that at[0] + at[1] could have, and the first test keeps the subtraction
                // from wrapping. With 9 vertices, [5, 4] passes as 4 is not above 9 - 5, and [5,
                // 5] fails.
                if (count != 2 || at[0] > s.vertices.size() || at[1] > s.vertices.size() - at[0])
                    return false;
                part.rings.push_back({static_cast<uint32_t>(at[0]), static_cast<uint32_t>(at[1])});
            }
        }
        s.parts.push_back(std::move(part));
    }
    return true;
}

// The shape's members in the order written: type and dimension before the
// vertices, the parts after them.
bool shapeFrom(ondemand::value value, ClassicShape& s)
{
    s = ClassicShape{};
    ondemand::object shape;
    if (value.get_object().get(shape))
        return false;
    // The order of these bits matters: the test below uses bit < kVertices to mean type or
    // dimension.
    constexpr unsigned kType = 1, kDimension = 2, kVertices = 4, kParts = 8;
    unsigned seen = 0;
    for (auto field : shape) {
        std::string_view key;
        ondemand::value x;
        if (field.unescaped_key().get(key) || field.value().get(x))
            return false;
        unsigned bit = key == "type"        ? kType
                       : key == "dimension" ? kDimension
                       : key == "vertices"  ? kVertices
                       : key == "parts"     ? kParts
                                            : 0;
        if (bit == 0) {
            if (!streamSkip(x))
                return false;
            continue;
        }
        // Refuses a repeated member, a type or dimension after the vertices, and parts before
        // them. Such a shape may be valid JSON, but the stream cannot go back to apply a late
        // dimension or check rings against vertices still to come.
        if ((seen & bit) || (bit < kVertices && (seen & kVertices)) || (bit == kParts && !(seen & kVertices)))
            return false;
        seen |= bit;
        bool read = false;
        if (bit == kType) {
            read = shapeCode(x, s.type);
        } else if (bit == kDimension) {
            NumberForm form;
            int64_t i = 0;
            uint64_t u = 0;
            read = integerOf(x, form, i, u);
            s.dimension = form == NumberForm::Unsigned && u == 3 ? 3 : 2;
        } else if (bit == kVertices) {
            read = shapeVerticesFrom(x, s);
        } else {
            read = shapePartsFrom(x, s);
        }
        if (!read)
            return false;
    }
    // The vertices are the one required member; an empty array is enough.
    return (seen & kVertices) != 0;
}

}  // namespace

// Takes a JSON number or one of the texts for non-finite values, which JSON numbers cannot
// express. A null is refused, so callers that allow one test for it first.
bool streamReal(ondemand::value value, double& out)
{
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    if (type == ondemand::json_type::number)
        return !value.get_double().get(out);
    std::string_view text;
    if (type != ondemand::json_type::string || value.get_string().get(text))
        return false;
    const std::optional<double> nonFinite = nonFiniteFromText(text);
    if (!nonFinite)
        return false;
    out = *nonFinite;
    return true;
}

// Reads a value through to its leaves and drops it. simdjson checks a value fully only when it is
// read, so merely stepping past an ignored member could let malformed content through.
bool streamSkip(ondemand::value value, int levels)
{
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        // levels bounds the recursion by counting the containers that may still be opened. With
        // levels 1, [1, 2] passes, but [[1]] fails because the inner array is reached with 0.
        // Scalars pass at any level.
        if (levels == 0 || value.get_object().get(object))
            return false;
        for (auto field : object) {
            std::string_view key;
            ondemand::value x;
            if (field.unescaped_key().get(key) || field.value().get(x) || !streamSkip(x, levels - 1))
                return false;
        }
        return true;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (levels == 0 || value.get_array().get(array))
            return false;
        for (auto element : array) {
            ondemand::value x;
            if (element.get(x) || !streamSkip(x, levels - 1))
                return false;
        }
        return true;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
    }
    case ondemand::json_type::number: {
        double number = 0;
        return !value.get_double().get(number);
    }
    case ondemand::json_type::boolean: {
        bool b = false;
        return !value.get_bool().get(b);
    }
    case ondemand::json_type::null: {
        bool isNull = false;
        return !value.is_null().get(isNull) && isNull;
    }
    }
    // Each case above returns, so only a type without a case arrives here, and it counts as
    // unreadable.
    return false;
}

// The line must have the padding simdjson reads past its end, which the view type carries. The
// parser holds one document at a time, so it must not be used for another line while this runs.
bool featureFromStream(ondemand::parser& parser, const simdjson::padded_string_view line,
                       IORXFeature& feature)
{
    feature.reset();
    auto* host = dynamic_cast<HostFeature*>(&feature);
    ondemand::document document;
    ondemand::object object;
    // Attributes and shape are set through HostFeature's own methods, so a feature of another
    // class is refused before any parsing.
    if (!host || parser.iterate(line).get(document) || document.get_object().get(object))
        return false;
    constexpr unsigned kType = 1, kCoordSys = 2, kAttributes = 4, kTextAttributes = 8, kShape = 16,
                       kGeometry = 32;
    unsigned seen = 0;
    for (auto field : object) {
        std::string_view key;
        ondemand::value value;
        if (field.unescaped_key().get(key) || field.value().get(value))
            return false;
        const unsigned bit = key == "feature_type"               ? kType
                             : key == "coordinate_system"        ? kCoordSys
                             : key == "attributes"               ? kAttributes
                             : key == "geometry_text_attributes" ? kTextAttributes
                             : key == "shape"                    ? kShape
                             : key == "geometry"                 ? kGeometry
                                                                 : 0;
        if (bit == 0) {
            if (!streamSkip(value))
                return false;
            continue;
        }
        // Top-level members may come in any order, but a known one only once. Unknown names are
        // not tracked and may repeat.
        if (seen & bit)
            return false;
        seen |= bit;
        std::string_view text;
        switch (bit) {
        case kType:
            if (!textOf(value, text))
                return false;
            feature.setFeatureType(utf8ToSystem(text).c_str());
            break;
        case kCoordSys:
            if (!textOf(value, text))
                return false;
            feature.setCoordSys(utf8ToSystem(text).c_str());
            break;
        case kAttributes:
            if (!attributesFrom(value, *host))
                return false;
            break;
        case kTextAttributes:
            if (!geometryTextAttributesFrom(value, feature))
                return false;
            break;
        case kShape: {
            // The shape is built apart and moved in when complete, so a shape that fails halfway
            // never reaches the feature.
            ClassicShape s;
            if (!shapeFrom(value, s))
                return false;
            host->setShape(std::move(s));
            break;
        }
        default: {
            bool isNull = false;
            // A null geometry leaves the feature as reset() made it and still counts as a geometry
            // member seen.
            if (!value.is_null().get(isNull) && isNull)
                break;
            IORXGeometry* g = geometryFromStream(value);
            if (!g)
                return false;
            feature.setGeometry(g);
            break;
        }
        }
    }
    // Nothing may follow the feature.
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

}  // namespace orxhost
