/*
 * Converts features to and from JSON by two routes that have to agree on the format. featureToJson
 * and featureFromJson work on a whole Json document. FeatureLineWriter appends the same members
 * straight to a string for a HostFeature and uses the document for other features, while
 * FeatureLineReader tries a streaming parse and falls back to the document, which also supplies
 * the error texts. Attribute types survive the trip because values other than plain strings are
 * written as an object naming the type. A change to the format must be made on both routes.
 */
#include "orx/host/featurejson.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttext.h"
#include "orx/host/jsonnumber.h"
#include "orx/host/jsonstream.h"
#include "orx/iorxgeometry.h"

#if __has_include("orx/host/geometryjson.h")
#include "orx/host/geometryjson.h"
// Set when the geometry header can be found; it decides which of the two sets of geometry
// functions further down is compiled.
#define ORXHOST_HAVE_GEOMETRY_JSON 1
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orxhost {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns each three bytes into four characters of six bits. The reserve rounds up to whole groups:
// 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
std::string toBase64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t keep a byte above 127 from being sign-extended, which would set the
        // bits of its neighbours.
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += kBase64[(v >> s) & 63];
    }
    // One or two bytes remain. "M" is 77, whose upper six bits are 19 and whose lower two, shifted
    // up, are 16, so it becomes "TQ=="; "Ma" fills three characters and becomes "TWE=".
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= uint8_t(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

// Accepts base64 with or without its padding and stores the bytes in out. After a false answer out
// may hold the bytes decoded before the fault, so it must not be used.
bool fromBase64(std::string_view text, std::string& out)
{
    out.clear();
    uint32_t buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        // The search covers the 64 letters and not the terminating zero, so a zero byte in the
        // text is refused. A letter after the first '=' is refused as well.
        const char* p = std::char_traits<char>::find(kBase64, 64, c);
        if (!p || padding)
            return false;
        // Older bits fall off the top of the 32-bit buffer, which does no harm because they have
        // been written out. For "TQ==" the buffer is 19 * 64 + 16 = 1232 with 12 bits; shifted
        // right by 4 it gives 77, which is "M".
        buffer = (buffer << 6) | uint32_t(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    // Padding is optional, but where it is used the whole text must be a multiple of four long:
    // "TQ" and "TQ==" pass, "TQ=" does not.
    return padding <= 2 && (text.size() % 4 == 0 || padding == 0);
}

// Stores a non-negative number as the given type when it fits. Only the upper limit needs a test,
// since value cannot be below zero: 200 fails for Int8, whose limit is 127, and passes for UInt8.
// The type is set even when the answer is false.
bool setTypedInteger(ORXAttributeType type, uint64_t value, AttributeValue& v)
{
    v.type = type;
    uint64_t max = UINT64_MAX;
    switch (type) {
    case kORXAttrInt8: max = INT8_MAX; break;
    case kORXAttrUInt8: max = UINT8_MAX; break;
    case kORXAttrInt16: max = INT16_MAX; break;
    case kORXAttrUInt16: max = UINT16_MAX; break;
    case kORXAttrInt32: max = INT32_MAX; break;
    case kORXAttrUInt32: max = UINT32_MAX; break;
    case kORXAttrInt64: max = INT64_MAX; break;
    default: break;
    }
    if (value > max)
        return false;
    // AttributeValue keeps signed and unsigned numbers in separate members, and readers choose by
    // isUnsigned(), so the same test must choose here.
    if (v.isUnsigned())
        v.unsignedInteger = value;
    else
        v.integer = static_cast<int64_t>(value);
    return true;
}

// The counterpart for numbers below zero, which no unsigned type can take. Only the lower limit is
// tested, so a positive number must go to setTypedInteger instead: -128 fits Int8, -129 does not.
bool setNegativeTypedInteger(ORXAttributeType type, int64_t negative, AttributeValue& v)
{
    v.type = type;
    if (v.isUnsigned())
        return false;
    int64_t min = INT64_MIN;
    switch (type) {
    case kORXAttrInt8: min = INT8_MIN; break;
    case kORXAttrInt16: min = INT16_MIN; break;
    case kORXAttrInt32: min = INT32_MIN; break;
    default: break;
    }
    if (negative < min)
        return false;
    v.integer = negative;
    return true;
}

namespace {

// JSON has no numbers for infinity and NaN, so these are written as the text nonFiniteText gives;
// realFromJson turns such a text back.
Json realJson(double v)
{
    if (const char* text = nonFiniteText(v))
        return text;
    return v;
}

// Takes a number or one of the texts for a non-finite value. Any other input gives false and
// leaves out as it was.
bool realFromJson(const Json& j, double& out)
{
    if (j.is_number()) {
        out = j.get<double>();
        return true;
    }
    if (!j.is_string())
        return false;
    const std::optional<double> nonFinite = nonFiniteFromText(j.get_ref<const std::string&>());
    if (!nonFinite)
        return false;
    out = *nonFinite;
    return true;
}

// The null test comes before the switch, so a null of any type is written with its type name and
// can be read back as a null of that type. appendValue writes the same forms as text and must be
// kept in step.
Json valueToJson(const AttributeValue& v)
{
    if (v.isNull)
        return Json{{"null", attributeTypeName(v.type)}};
    switch (v.type) {
    case kORXAttrString: return toUtf8(v.text);
    case kORXAttrEncodedString: return Json{{"text", toUtf8(v.text)}, {"encoding", v.encoding}};
    case kORXAttrBinary: return Json{{"binary", toBase64(v.bytes)}};
    case kORXAttrBoolean: return Json{{"boolean", v.integer != 0}};
    case kORXAttrReal32:
    case kORXAttrReal64: return Json{{attributeTypeName(v.type), realJson(v.real)}};
    default:
        if (v.isUnsigned())
            return Json{{attributeTypeName(v.type), v.unsignedInteger}};
        return Json{{attributeTypeName(v.type), v.integer}};
    }
}

bool integerFits(ORXAttributeType type, const Json& j, AttributeValue& v)
{
    if (!j.is_number_integer())
        return false;
    // The parser stores a number without a minus sign as unsigned and one with it as signed, so
    // this test sends each number to the function that checks the matching limit.
    if (j.is_number_unsigned())
        return setTypedInteger(type, j.get<uint64_t>(), v);
    return setNegativeTypedInteger(type, j.get<int64_t>(), v);
}

// Reads a bare JSON value, whose type is inferred, or an object that names its type. The value is
// cleared first, so nothing of an earlier one remains; on false, error says what was wrong. The
// text and null branches at the top leave the type a fresh AttributeValue has.
bool valueFromJson(const Json& j, AttributeValue& v, std::string& error)
{
    v = AttributeValue{};
    if (j.is_string()) {
        v.text = fromUtf8(j.get<std::string>());
        return true;
    }
    if (j.is_null()) {
        v.isNull = true;
        return true;
    }
    if (j.is_boolean()) {
        v.type = kORXAttrBoolean;
        v.integer = j.get<bool>();
        return true;
    }
    if (j.is_number_integer()) {
        // A number above INT64_MAX must be caught before the get<int64_t>() below, which would
        // turn it negative.
        if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT64_MAX)) {
            v.type = kORXAttrUInt64;
            v.unsignedInteger = j.get<uint64_t>();
            return true;
        }
        const int64_t i = j.get<int64_t>();
        // The narrowest of two types is chosen: 5 becomes Int32, while 3000000000 exceeds
        // INT32_MAX and becomes Int64.
        v.type = (i >= INT32_MIN && i <= INT32_MAX) ? kORXAttrInt32 : kORXAttrInt64;
        v.integer = i;
        return true;
    }
    if (j.is_number()) {
        v.type = kORXAttrReal64;
        v.real = j.get<double>();
        return true;
    }
    if (!j.is_object()) {
        error = "a value must be a text, a number, a boolean, null or an object";
        return false;
    }
    // This form is handled before the check on the member count, because it may carry "encoding"
    // as a second member. Without an encoding, or with an empty one, the value is a plain string.
    if (j.contains("text")) {
        if (!j["text"].is_string()) {
            error = "\"text\" must be a string";
            return false;
        }
        if (j.contains("encoding") && !j["encoding"].is_string()) {
            error = "\"encoding\" must be a string";
            return false;
        }
        // value() throws when the member has another type than its default, which is why
        // "encoding" was checked to be a string above.
        const std::string encoding = j.value("encoding", "");
        if (!encoding.empty() && !isKnownEncoding(encoding)) {
            error = "unknown encoding `" + encoding + "'";
            return false;
        }
        v.text = fromUtf8(j["text"].get<std::string>());
        v.type = encoding.empty() ? kORXAttrString : kORXAttrEncodedString;
        v.encoding = encoding;
        return true;
    }
    // From here on the first member is taken as the whole value, so an object that is empty or has
    // further members must be turned away.
    if (j.size() != 1) {
        error = "a typed value is an object with one member naming its type";
        return false;
    }
    const std::string key = j.begin().key();
    const Json& x = j.begin().value();
    if (key == "null") {
        // A name that is not a string is treated like an unknown one, through the same -1.
        // {"null":"..."} with a known type name gives a null of that type.
        const int32_t t = x.is_string() ? attributeTypeFromName(x.get<std::string>()) : -1;
        if (t < 0) {
            error = "unknown null type";
            return false;
        }
        v.type = static_cast<ORXAttributeType>(t);
        v.isNull = true;
        return true;
    }
    if (key == "binary") {
        v.type = kORXAttrBinary;
        if (x.is_string() && fromBase64(x.get<std::string>(), v.bytes))
            return true;
        error = "binary value is not base64";
        return false;
    }
    if (key == "boolean") {
        if (!x.is_boolean()) {
            error = "boolean value must be true or false";
            return false;
        }
        v.type = kORXAttrBoolean;
        v.integer = x.get<bool>();
        return true;
    }
    const int32_t t = attributeTypeFromName(key);
    if (t == kORXAttrReal32 || t == kORXAttrReal64) {
        v.type = static_cast<ORXAttributeType>(t);
        if (!realFromJson(x, v.real)) {
            error = "`" + key + "' value is not a number";
            return false;
        }
        // Infinity is written as such; a finite number must fit the type.
        if (t == kORXAttrReal32 && std::isfinite(v.real) &&
            std::fabs(v.real) > std::numeric_limits<float>::max()) {
            error = "`" + key + "' value is out of the range of its type";
            return false;
        }
        return true;
    }
    if (isIntegerAttributeType(t)) {
        if (integerFits(static_cast<ORXAttributeType>(t), x, v))
            return true;
        error = "`" + key + "' value is not an integer of that range";
        return false;
    }
    error = "unknown value type `" + key + "'";
    return false;
}

Json partsToJson(const std::vector<ShapePart>& shapeParts)
{
    Json parts = Json::array();
    for (const ShapePart& p : shapeParts) {
        Json rings = Json::array();
        // Each ring is a pair of first vertex and count. Json::array is spelled out so that the
        // braces cannot be taken for an object.
        for (const auto& [first, count] : p.rings)
            rings.push_back(Json::array({first, count}));
        parts.push_back(Json{{"type", p.type}, {"rings", std::move(rings)}});
    }
    return parts;
}

Json shapeToJson(const ClassicShape& s)
{
    Json vertices = Json::array();
    for (const ShapeVertex& v : s.vertices) {
        Json p = Json::array({realJson(v.x), realJson(v.y)});
        // A third number is written only for dimension 3. A NaN height becomes null and so stays
        // distinct from 0; shapeFromJson reads the null back as NaN.
        if (s.dimension == 3)
            p.push_back(std::isnan(v.z) ? Json(nullptr) : realJson(v.z));
        vertices.push_back(std::move(p));
    }
    Json out{{"type", s.type}, {"dimension", s.dimension}, {"vertices", std::move(vertices)}};
    // A donut's rings are written out, so that no reader has to find them.
    if (!s.parts.empty())
        out["parts"] = partsToJson(s.parts);
    else if (s.type == kORXFeatureDonut && !s.vertices.empty())
        out["parts"] = partsToJson(explicitParts(s));
    return out;
}

// The "type" of a shape or part: absent is 0, else an unsigned 32-bit number.
bool typeCodeFromJson(const Json& j, uint32_t& type)
{
    type = 0;
    if (!j.contains("type"))
        return true;
    const Json& code = j["type"];
    // Only a number stored as unsigned passes: -1 is signed and 5.0 is floating point, so both are
    // refused, as is 4294967296, one above the 32-bit limit.
    if (!code.is_number_unsigned() || code.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
        return false;
    type = static_cast<uint32_t>(code.get<uint64_t>());
    return true;
}

// Rebuilds a shape from its vertices and optional parts, checking each ring against the vertex
// count. On false, s may hold the vertices and parts read so far.
bool shapeFromJson(const Json& j, ClassicShape& s, std::string& error)
{
    s = ClassicShape{};
    if (!j.is_object() || !j.contains("vertices") || !j["vertices"].is_array()) {
        error = "\"shape\" needs a \"vertices\" array";
        return false;
    }
    // The kind of both members is checked first, because the value() call for "dimension" below
    // throws on anything but a number.
    if ((j.contains("type") && !j["type"].is_number()) ||
        (j.contains("dimension") && !j["dimension"].is_number())) {
        error = "a shape's \"type\" and \"dimension\" are numbers";
        return false;
    }
    if (!typeCodeFromJson(j, s.type)) {
        error = "a shape's \"type\" is a host feature type code";
        return false;
    }
    // Any number other than 3 gives a flat shape, as does a missing member.
    s.dimension = j.value("dimension", 2) == 3 ? 3 : 2;
    for (const Json& p : j["vertices"]) {
        // The height starts as NaN, meaning none was given, and a two-number or null entry leaves
        // it so.
        ShapeVertex v{0, 0, std::numeric_limits<double>::quiet_NaN()};
        if (!p.is_array() || p.size() < 2 || p.size() > 3 || !realFromJson(p[0], v.x) ||
            !realFromJson(p[1], v.y) || (p.size() == 3 && !p[2].is_null() && !realFromJson(p[2], v.z))) {
            error = "a vertex is an array of two or three numbers";
            return false;
        }
        // In a shape of dimension 3 a vertex of two numbers gets height 0, but one with an
        // explicit null keeps NaN. The size of the entry is what tells the two apart.
        if (s.dimension == 3 && std::isnan(v.z) && p.size() == 2)
            v.z = 0;
        s.vertices.push_back(v);
    }
    if (!j.contains("parts"))
        return true;
    for (const Json& p : j["parts"]) {
        if (!p.is_object() || (p.contains("type") && !p["type"].is_number()) ||
            (p.contains("rings") && !p["rings"].is_array())) {
            error = "a part is an object of a number \"type\" and a \"rings\" array";
            return false;
        }
        ShapePart part;
        if (!typeCodeFromJson(p, part.type)) {
            error = "a part's \"type\" is a host feature type code";
            return false;
        }
        for (const Json& r : p.value("rings", Json::array())) {
            // Compared so that no sum can wrap round.
            const uint64_t vertices = s.vertices.size();
            // With 10 vertices, [4, 6] passes because 6 is not above 10 - 4, and [4, 7] fails.
            // [10, 0] passes as an empty ring at the end. The first number is tested before it is
            // subtracted, so the unsigned difference cannot go below zero.
            if (!r.is_array() || r.size() != 2 || !r[0].is_number_unsigned() || !r[1].is_number_unsigned() ||
                r[0].get<uint64_t>() > vertices || r[1].get<uint64_t>() > vertices - r[0].get<uint64_t>()) {
                error = "a ring is [first vertex, count] inside the vertices";
                return false;
            }
            part.rings.push_back({r[0].get<uint32_t>(), r[1].get<uint32_t>()});
        }
        s.parts.push_back(std::move(part));
    }
    return true;
}

#ifdef ORXHOST_HAVE_GEOMETRY_JSON
// The geometry functions work on nlohmann::json and this code on Json, so the value crosses over
// as text. out is filled whatever the answer, and false tells the caller to look at error.
bool geometryJson(const IORXGeometry& g, Json& out, std::string& error)
{
    nlohmann::json j;
    const bool read = geometryToJson(g, j, error);
    out = Json::parse(j.dump());
    return read;
}
Json geometryJson(const IORXGeometry& g)
{
    return Json::parse(geometryToJson(g).dump());
}
IORXGeometry* geometryFromJsonValue(const Json& j, std::string& error)
{
    return geometryFromJson(nlohmann::json::parse(j.dump()), error);
}
#else
// The geometry model has no JSON form yet: geometries are written as null.
Json geometryJson(const IORXGeometry&)
{
    return nullptr;
}
bool geometryJson(const IORXGeometry&, Json& out, std::string&)
{
    out = nullptr;
    return true;
}
IORXGeometry* geometryFromJsonValue(const Json&, std::string& error)
{
    error = "geometries cannot be read here";
    return nullptr;
}
#endif

}  // namespace

// Lists the attributes through the public interface alone, so it works for a feature of any class.
// Names are converted from the system encoding, while the values are already asked for in UTF-8;
// their types are not part of the result.
std::vector<std::pair<std::string, std::string>> attributeTexts(const IORXFeature& feature)
{
    std::vector<std::pair<std::string, std::string>> texts;
    HostStringArray names;
    feature.getAttributeNames(names);
    for (uint32_t i = 0; i < names.count(); ++i) {
        HostString value;
        feature.getAttributeEncoded(names.getElementText(i), "utf-8", value);
        texts.emplace_back(systemToUtf8(names[i]), value.str());
    }
    return texts;
}

// Builds the whole feature as one document. The order in which members are added is the order
// FeatureLineWriter::line writes them in.
Json featureToJson(const IORXFeature& feature)
{
    Json out;
    out["feature_type"] = systemToUtf8(feature.getFeatureType());
    // An empty coordinate system means none is set, and the member is left out.
    if (*feature.getCoordSys())
        out["coordinate_system"] = systemToUtf8(feature.getCoordSys());
    Json attributes = Json::object();
    // Only a HostFeature exposes typed values, its shape and its list of geometry text attributes.
    // For another feature each attribute is written as a plain string.
    if (const auto* host = dynamic_cast<const HostFeature*>(&feature)) {
        for (const auto& a : host->attributes())
            attributes[systemToUtf8(a.name)] = valueToJson(a.value);
        if (!host->geometryTextAttributes().empty())
            out["geometry_text_attributes"] = host->geometryTextAttributes();
        const ClassicShape& s = host->shape();
        // A shape without vertices is still written when it has a type, so that the type is not
        // lost.
        if (!s.vertices.empty() || s.type != kORXFeatureNone)
            out["shape"] = shapeToJson(s);
    } else {
        for (auto& [name, text] : attributeTexts(feature))
            attributes[name] = std::move(text);
    }
    out["attributes"] = std::move(attributes);
    const IORXGeometry* g = feature.getGeometryConst();
    out["geometry"] = g ? geometryJson(*g) : Json(nullptr);
    return out;
}

// Replaces the content of the feature with that of the document. The members are applied one after
// the other, so after a false answer the feature may hold those that came before the fault.
// Members it does not know are ignored.
bool featureFromJson(const Json& json, IORXFeature& feature, std::string& error)
{
    feature.reset();
    if (!json.is_object()) {
        error = "a feature is a JSON object";
        return false;
    }
    // The default is a Json and not a string, so a member of the wrong type comes back for the
    // check below instead of making value() throw. A missing member gives an empty type name.
    const Json type = json.value("feature_type", Json(""));
    if (!type.is_string()) {
        error = "\"feature_type\" must be a string";
        return false;
    }
    feature.setFeatureType(utf8ToSystem(type.get<std::string>()).c_str());
    if (json.contains("coordinate_system")) {
        if (!json["coordinate_system"].is_string()) {
            error = "\"coordinate_system\" must be a string";
            return false;
        }
        feature.setCoordSys(utf8ToSystem(json["coordinate_system"].get<std::string>()).c_str());
    }
    auto* host = dynamic_cast<HostFeature*>(&feature);
    if (json.contains("attributes")) {
        const Json& attributes = json["attributes"];
        if (!attributes.is_object()) {
            error = "\"attributes\" must be an object";
            return false;
        }
        for (auto it = attributes.begin(); it != attributes.end(); ++it) {
            AttributeValue v;
            if (!valueFromJson(it.value(), v, error)) {
                // Puts the attribute's name in front of the reason valueFromJson gave, which does
                // not know which attribute it was reading.
                error = "attribute `" + it.key() + "': " + error;
                return false;
            }
            const std::string name = utf8ToSystem(it.key());
            if (host) {
                host->setValue(name, std::move(v));
            } else {
                // Without a HostFeature to take the typed value, it goes in as UTF-8 bytes with an
                // explicit length.
                const std::string bytes = valueAsUtf8(v);
                feature.setAttributeEncoded(name.c_str(), bytes.data(), uint32_t(bytes.size()), "utf-8");
            }
        }
    }
    if (json.contains("geometry_text_attributes")) {
        for (const Json& n : json["geometry_text_attributes"])
            if (n.is_string())
                feature.declareGeometryTextAttribute(utf8ToSystem(n.get<std::string>()).c_str());
    }
    if (json.contains("shape")) {
        ClassicShape s;
        if (!shapeFromJson(json["shape"], s, error))
            return false;
        // A HostFeature takes the shape over in one piece, while another feature is given its
        // vertices one at a time.
        if (host) {
            host->setShape(std::move(s));
        } else {
            feature.setGeometryType(s.type);
            feature.setDimension(s.dimension);
            for (const ShapeVertex& v : s.vertices)
                feature.addCoordinate(v.x, v.y, v.z);
        }
    }
    if (json.contains("geometry") && !json["geometry"].is_null()) {
        IORXGeometry* g = geometryFromJsonValue(json["geometry"], error);
        if (!g) {
            error = "geometry: " + error;
            return false;
        }
        feature.setGeometry(g);
    }
    return true;
}

namespace {

// Compact output on one line, with characters beyond ASCII left as they are. Invalid UTF-8 is
// replaced by the replacement character; the default handler would throw and lose the whole
// feature.
std::string dumped(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One ASCII character of a JSON string, escaped as the document's dump
// escapes it.
void appendEscaped(std::string& out, char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        out += "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
        return;
    }
    out += c;
}

// A UTF-8 text as a JSON string; text beyond ASCII (and any invalid byte
// in it) is left to the document's own escaping.
bool needsEscape(char c)
{
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// ASCII text inside the quotes.
void appendPlain(std::string& out, std::string_view ascii)
{
    // The start of the run not yet copied. Runs are appended whole and only the special characters
    // singly: for a"b the quote at 1 first flushes "a", then is escaped, and the run restarts at
    // 2.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (!needsEscape(ascii[i]))
            continue;
        out.append(ascii, plain, i - plain);
        appendEscaped(out, ascii[i]);
        plain = i + 1;
    }
    // The last run, or nothing when the text ended in an escaped character and plain equals its
    // size.
    out.append(ascii, plain);
}

// ASCII text is escaped here without building a Json. Other text goes through dumped, which also
// deals with invalid bytes, so both ways give what the document would.
void appendString(std::string& out, std::string_view utf8)
{
    if (!isAscii(utf8)) {
        out += dumped(Json(std::string(utf8)));
        return;
    }
    out += '"';
    appendPlain(out, utf8);
    out += '"';
}

// Attribute texts are held in UTF-16. ASCII is narrowed through a small buffer on the stack, which
// spares a temporary string for each value; other text is converted and passed to the narrow
// overload.
void appendString(std::string& out, std::u16string_view text)
{
    if (!isAscii(text)) {
        appendString(out, std::string_view(toUtf8(text)));
        return;
    }
    // Narrowed in pieces, each written as a narrow text is.
    constexpr std::size_t kPiece = 128;
    char narrow[kPiece];
    out += '"';
    for (std::size_t from = 0; from < text.size(); from += kPiece) {
        const std::size_t count = std::min(kPiece, text.size() - from);
        // The cast loses nothing, because isAscii has already shown that each unit is below 128.
        for (std::size_t i = 0; i < count; ++i)
            narrow[i] = static_cast<char>(text[from + i]);
        appendPlain(out, std::string_view(narrow, count));
    }
    out += '"';
}

void appendSystemString(std::string& out, std::string_view text)
{
    // ASCII text needs no conversion from the system encoding, so the common case skips the copy.
    if (isAscii(text))
        appendString(out, text);
    else
        appendString(out, std::string_view(systemToUtf8(text)));
}

template <class Integer>
void appendInteger(std::string& out, Integer value)
{
    // Large enough for any 64-bit number: the longest, such as -9223372036854775808, takes 20
    // characters. to_chars therefore cannot run out of room, and its error code is not looked at.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void appendReal(std::string& out, double value)
{
    // The non-finite values must be taken out first, since the conversion below is defined for
    // finite numbers only.
    if (const char* text = nonFiniteText(value)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        char buffer[64];
        // This is the conversion the library's own dump uses, so a number has the same digits on
        // both routes. A whole number such as 1 is written as 1.0 and so is not read back as an
        // integer.
        out.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value));
    }
}

// {"<type name>": followed by the value and the closing brace.
void appendTyped(std::string& out, ORXAttributeType type)
{
    out += "{\"";
    out += attributeTypeName(type);
    out += "\":";
}

// Writes the forms that valueToJson builds, without the document in between. The real and integer
// cases leave the switch by break because appendTyped has opened a brace that the last line
// closes; the others write their own and return.
void appendValue(std::string& out, const AttributeValue& v)
{
    if (v.isNull) {
        out += "{\"null\":\"";
        out += attributeTypeName(v.type);
        out += "\"}";
        return;
    }
    switch (v.type) {
    case kORXAttrString: appendString(out, std::u16string_view(v.text)); return;
    case kORXAttrEncodedString:
        out += "{\"text\":";
        appendString(out, std::u16string_view(v.text));
        out += ",\"encoding\":";
        appendString(out, std::string_view(v.encoding));
        out += '}';
        return;
    case kORXAttrBinary:
        out += "{\"binary\":\"";
        out += toBase64(v.bytes);
        out += "\"}";
        return;
    case kORXAttrBoolean: out += v.integer != 0 ? "{\"boolean\":true}" : "{\"boolean\":false}"; return;
    case kORXAttrReal32:
    case kORXAttrReal64:
        appendTyped(out, v.type);
        appendReal(out, v.real);
        break;
    default:
        appendTyped(out, v.type);
        if (v.isUnsigned())
            appendInteger(out, v.unsignedInteger);
        else
            appendInteger(out, v.integer);
        break;
    }
    out += '}';
}

// Writes what shapeToJson builds, with the same rule for a missing height. Only the parts, usually
// few beside the vertices, still go through a document.
void appendShape(std::string& out, const ClassicShape& s)
{
    out += "{\"type\":";
    appendInteger(out, s.type);
    out += ",\"dimension\":";
    appendInteger(out, s.dimension);
    out += ",\"vertices\":[";
    for (std::size_t i = 0; i < s.vertices.size(); ++i) {
        const ShapeVertex& v = s.vertices[i];
        out += i ? ",[" : "[";
        appendReal(out, v.x);
        out += ',';
        appendReal(out, v.y);
        if (s.dimension == 3) {
            out += ',';
            if (std::isnan(v.z))
                out += "null";
            else
                appendReal(out, v.z);
        }
        out += ']';
    }
    out += ']';
    if (!s.parts.empty()) {
        out += ",\"parts\":";
        out += dumped(partsToJson(s.parts));
    } else if (s.type == kORXFeatureDonut && !s.vertices.empty()) {
        out += ",\"parts\":";
        out += dumped(partsToJson(explicitParts(s)));
    }
    out += '}';
}

}  // namespace

// The writer lives for this call alone, so its cached keys are not reused. Code that writes many
// features does better to keep one FeatureLineWriter.
std::string featureToJsonLine(const IORXFeature& feature)
{
    FeatureLineWriter writer;
    return writer.line(feature);
}

// Finds the cached attribute keys of a feature type. Features of one type tend to follow each
// other, so the last answer is kept and the map is searched only when the type changes. lastKeys_
// points into types_, whose elements must therefore stay in place as it grows.
std::vector<FeatureLineWriter::Key>& FeatureLineWriter::keysOf(const std::string& featureType)
{
    if (!lastKeys_ || featureType != lastType_) {
        lastKeys_ = &types_[featureType];
        lastType_ = featureType;
    }
    return *lastKeys_;
}

// System texts become UTF-8 without loss, so the feature's distinct names
// stay distinct keys.
void FeatureLineWriter::appendAttributes(const HostFeature& feature, std::vector<Key>& keys)
{
    const auto& attributes = feature.attributes();
    // The cache grows and is not cut back, so a feature with fewer attributes leaves the later
    // keys for the next one.
    if (keys.size() < attributes.size())
        keys.resize(attributes.size());
    line_ += '{';
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        Key& key = keys[i];
        // Keys are cached by position, as the escaped name with its quotes and colon, and rebuilt
        // when another name turns up there. The test for an empty text is needed for a fresh
        // entry: its name is empty too and would match an attribute with an empty name.
        if (key.text.empty() || key.name != attributes[i].name) {
            key.name = attributes[i].name;
            key.text.clear();
            appendSystemString(key.text, key.name);
            key.text += ':';
        }
        if (i)
            line_ += ',';
        line_ += key.text;
        appendValue(line_, attributes[i].value);
    }
    line_ += '}';
}

// Writes one feature without a line end. The answer refers to the writer's own buffer and is good
// only until the next call, which clears it but keeps its memory for reuse.
const std::string& FeatureLineWriter::line(const IORXFeature& feature)
{
    line_.clear();
    error_.clear();
    const auto* host = dynamic_cast<const HostFeature*>(&feature);
    // The direct route below needs the typed values and the shape of a HostFeature.
    if (!host) {
        line_ = dumped(featureToJson(feature));
        return line_;
    }
    line_ += "{\"feature_type\":";
    appendSystemString(line_, feature.getFeatureType());
    if (*feature.getCoordSys()) {
        line_ += ",\"coordinate_system\":";
        appendSystemString(line_, feature.getCoordSys());
    }
    if (!host->geometryTextAttributes().empty()) {
        line_ += ",\"geometry_text_attributes\":";
        line_ += dumped(Json(host->geometryTextAttributes()));
    }
    const ClassicShape& s = host->shape();
    if (!s.vertices.empty() || s.type != kORXFeatureNone) {
        line_ += ",\"shape\":";
        appendShape(line_, s);
    }
    line_ += ",\"attributes\":";
    appendAttributes(*host, keysOf(host->getFeatureType()));
    line_ += ",\"geometry\":";
    const IORXGeometry* g = feature.getGeometryConst();
    // The geometry is written in any case, and a failure is left in error_ for the caller to ask
    // about.
    if (g) {
        Json geometry;
        (void)geometryJson(*g, geometry, error_);  // the caller asks error()
        line_ += dumped(geometry);
    } else {
        line_ += "null";
    }
    line_ += '}';
    return line_;
}

namespace {

// Deeper than any feature or geometry of the host's model nests.
constexpr int kMaxNesting = 256;

// Whether the text nests arrays and objects deeper than kMaxNesting: looked
// at before parsing, so that no depth of input can exhaust the stack of the
// parser or of the code walking its result.
bool nestsTooDeep(std::string_view text)
{
    // Counts brackets without checking that they pair up. A stray closing one can take the count
    // below zero, but the parser refuses the text at that very bracket.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that the quote in \" does not end the string.
            // Brackets inside strings are not counted, as they open nothing.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Level 256 is still allowed; the 257th open bracket gives the answer without reading
            // further.
            if (++depth > kMaxNesting)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Parses one JSON text; on failure error holds the parser's own account.
bool parseJson(std::string_view text, Json& out, std::string& error)
{
    if (nestsTooDeep(text)) {
        error = "the JSON text nests deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        const std::string what = e.what();
        const size_t at = what.find("parse error");
        // The library puts its own exception label before the words "parse error"; the label is
        // cut off so that a message starts with the account itself.
        error = at == std::string::npos ? what : what.substr(at);
        return false;
    }
}

}  // namespace

// Kept between lines so that the parser's buffers and the padded copy are allocated once and then
// reused.
struct FeatureLineReader::Stream {
    simdjson::ondemand::parser parser;
    std::string padded;  // the line and the parser's padding
};

FeatureLineReader::FeatureLineReader() : stream_(std::make_unique<Stream>()) {}

// Defined here, where Stream is complete, because unique_ptr needs the full type to delete it.
FeatureLineReader::~FeatureLineReader() = default;

// Tries the stream first, and a refusal there is not yet an error: the line is read again as a
// document, which decides whether it is valid and names the fault.
bool FeatureLineReader::read(std::string_view line, IORXFeature& feature, std::string& error)
{
    // The stream takes no line nesting deeper than the document allows.
    std::string& padded = stream_->padded;
    // simdjson reads a little past the end of the text, so the line is copied and followed by
    // spaces that it may touch. The view passed on has the line's own length, with the padding
    // counted only as capacity.
    padded.assign(line);
    padded.append(simdjson::SIMDJSON_PADDING, ' ');
    if (featureFromStream(stream_->parser,
                          simdjson::padded_string_view(padded.data(), line.size(), padded.size()), feature))
        return true;
    Json j;
    if (!parseJson(line, j, error)) {
        // The stream may have filled part of the feature before it gave up. On the other path
        // featureFromJson does the reset itself.
        feature.reset();
        return false;
    }
    try {
        return featureFromJson(j, feature, error);
    } catch (const Json::exception& e) {
        // A member of another type than the one it needs, where no check
        // above names it.
        error = e.what();
        feature.reset();
        return false;
    }
}

bool featureFromJsonLine(std::string_view line, IORXFeature& feature, std::string& error)
{
    // One reader for each thread, so repeated calls reuse its buffers without a lock.
    thread_local FeatureLineReader reader;
    return reader.read(line, feature, error);
}

// Gives a geometry the same JSON form it has inside a feature.
std::string geometryText(const IORXGeometry& geometry)
{
    return geometryJson(geometry).dump();
}

IORXGeometry* geometryFromText(const std::string& text, std::string& error)
{
    Json j;
    if (!parseJson(text, j, error))
        return nullptr;
    // The text null parses well but stands for the absence of a geometry in a feature, so here it
    // gets an error of its own. A null answer always comes with a failure, not with an empty
    // geometry.
    if (j.is_null()) {
        error = "not a geometry";
        return nullptr;
    }
    return geometryFromJsonValue(j, error);
}

}  // namespace orxhost
