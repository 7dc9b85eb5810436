/*
 * Holds one feature as a plug-in sees it: typed, named attributes, a feature type, a coordinate
 * system name, classic coordinates in shape_ and an optional owned object in geometry_. The
 * attributes are the first count_ entries of slots_, with keys_ running beside them and the
 * open-addressed table_ leading from a name to its slot; slots from count_ on are spares whose
 * names and storage serve the next feature. Setting goes through valueSlot and overwrites what the
 * slot held, while the attribute getters convert from the held type and leave their out-value
 * alone when they fail. Code that moves or renames slots must reindex or patch table_ before the
 * next lookup.
 */
#include "orx/host/hostfeature.h"

#include "orx/host/featurejson.h"
#include "orx/host/geometrycore.h"
#include "orx/host/hostcoordinatelist.h"
#include "orx/host/hostexpression.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttext.h"
#include "orx/iorxfeaturevector.h"
#include "orx/iorxgeometry.h"

#include "com/live.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <regex>

namespace orxhost {

namespace {

// Raised by the constructor and lowered by the destructor; atomic, so features made and ended on
// different threads are still counted exactly.
std::atomic<long> gLiveFeatures{0};

// Registration runs as a side effect of initialising this constant. The counter is given a
// function rather than a number, so each query reads the count of that moment.
const bool gRegistered = [] {
    com::liveCounters().registerCounter("host features", [] { return HostFeature::liveCount(); });
    return true;
}();

std::string_view trimmed(std::string_view s)
{
    // Blanks here are spaces and tabs; a line break stays. For " a b " the first kept index is 1
    // and the last is 3, so 3 - 1 + 1 = 3 characters remain.
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A whole text as one number of T, blanks around it and a leading '+'
// allowed; an unsigned T takes no sign of minus.
template <class T>
bool parseNumber(std::string_view s, T& out)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are taken off first.
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // The p == end test refuses trailing characters. For "12abc" from_chars has already stored 12
    // in out by then, so a caller that must keep its old value on failure passes a local variable.
    return !s.empty() && ec == std::errc() && p == end;
}

// std::to_chars gives the shortest digits that read back as the same value. A real32 has to be
// narrowed to float first: as a double, the float nearest 0.1 would print as 0.10000000149011612
// instead of 0.1.
std::string formatReal(double v, bool single)
{
    char buf[64];
    auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                    : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool lowerEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Signed integer value of an attribute when it has one exactly.
bool integerOf(const AttributeValue& v, int64_t& out)
{
    if (v.isNull)
        return false;
    // isInteger is also true for the unsigned types, whose number is in unsignedInteger, so they
    // are kept out of this branch.
    if (v.isInteger() && !v.isUnsigned()) {
        out = v.integer;
        return true;
    }
    if (v.isUnsigned()) {
        // The upper half of the uint64 range has no int64_t counterpart and is refused rather than
        // wrapped to a negative number.
        if (v.unsignedInteger > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        out = static_cast<int64_t>(v.unsignedInteger);
        return true;
    }
    if (v.type == kORXAttrBoolean) {
        out = v.integer;
        return true;
    }
    // The bounds are -2^63 and 2^63. The lower one is a valid int64_t and is let in; the upper one
    // is one past the largest int64_t and is kept out, since casting it would be undefined. So 3.0
    // gives 3, while 3.5, infinity and NaN are refused.
    if (v.isReal()) {
        // Only integral reals inside the range convert.
        if (!std::isfinite(v.real) || v.real != std::trunc(v.real) || v.real < -9.2233720368547758e18 ||
            v.real >= 9.2233720368547758e18)
            return false;
        out = static_cast<int64_t>(v.real);
        return true;
    }
    // The text is read as an integer from end to end, so "12" converts and "12.0" does not,
    // although a real 12.0 does.
    if (v.isText())
        return parseNumber(toUtf8(v.text), out);
    return false;
}

bool realOf(const AttributeValue& v, double& out)
{
    if (v.isNull)
        return false;
    if (v.isReal()) {
        out = v.real;
        return true;
    }
    // Tested ahead of isInteger, which is true for unsigned types as well and would read the wrong
    // member. Whole numbers beyond 2^53 are rounded to the nearest double.
    if (v.isUnsigned()) {
        out = static_cast<double>(v.unsignedInteger);
        return true;
    }
    if (v.isInteger() || v.type == kORXAttrBoolean) {
        out = static_cast<double>(v.integer);
        return true;
    }
    if (v.isText())
        return parseNumber(toUtf8(v.text), out);
    return false;
}

template <class T>
bool inRange(int64_t v)
{
    // T has to be a type whose limits fit in int64_t; with uint64_t the cast of its maximum would
    // turn negative and the test would refuse everything.
    return v >= int64_t(std::numeric_limits<T>::min()) && v <= int64_t(std::numeric_limits<T>::max());
}

// A whole number that T holds; the out-value stays as it was otherwise.
template <class T>
int32_t integerAs(const AttributeValue* v, T& value)
{
    if (!v)
        return 0;
    // A signed whole number, what writers mostly ask for as one, is held
    // as it is given: no conversion to try.
    int64_t i = v->integer;
    const bool held = !v->isNull && (v->type == kORXAttrInt32 || v->type == kORXAttrInt16 ||
                                     v->type == kORXAttrInt64 || v->type == kORXAttrInt8);
    // An int32 attribute of 40000 asked for as int16_t is held, but lies above 32767, so the
    // answer is 0 and value is not written.
    if ((!held && !integerOf(*v, i)) || !inRange<T>(i))
        return 0;
    value = static_cast<T>(i);
    return 1;
}

AttributeValue textValue(std::u16string text, std::string encoding = {})
{
    AttributeValue v;
    // The type follows from the encoding: a text without one is a plain string, a text with one an
    // encoded string.
    v.type = encoding.empty() ? kORXAttrString : kORXAttrEncodedString;
    v.text = std::move(text);
    v.encoding = std::move(encoding);
    return v;
}

// The value's bytes in the named encoding; false for an unknown encoding.
bool bytesIn(const AttributeValue& v, std::string_view encoding, std::string& out)
{
    // The raw form: binary bytes as they are, text in the encoding it was set with or else the
    // system encoding, and numbers as their digits.
    if (encoding == "orx-binary") {
        if (v.type == kORXAttrBinary)
            out = v.bytes;
        else if (v.isText())
            out = encodeText(v.text, v.encoding.empty() ? "system" : v.encoding);
        else
            out = valueAsUtf8(v);
        return true;
    }
    // Binary bytes are not converted, but an unknown encoding name still has to fail, as it does
    // for texts.
    if (v.type == kORXAttrBinary) {
        if (!isKnownEncoding(encoding))
            return false;
        out = v.bytes;
        return true;
    }
    if (v.isText())
        return encodeKnownText(v.text, encoding, out);
    return encodeKnownText(fromUtf8(valueAsUtf8(v)), encoding, out);
}

void assignTo(IORXString& out, const std::string& bytes)
{
    out.assignN(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Short ASCII texts (dates, codes, type words), most of what is asked for
// in the system encoding, go out without a text made in between.
void assignSystemText(IORXString& out, std::u16string_view text)
{
    // The buffer limits the short way to 64 units. Longer texts, texts with a character beyond
    // ASCII and system encodings that do not hold ASCII go through toSystem.
    char units[64];
    if (text.size() <= sizeof units && systemEncodingHoldsAscii() && narrowAscii(text, units)) {
        out.assignN(units, static_cast<int32_t>(text.size()));
        return;
    }
    assignTo(out, toSystem(text));
}

// Signed area of a ring (shoelace), for ordering rings by size.
double ringArea(const std::vector<ShapeVertex>& v, uint32_t first, uint32_t count)
{
    double a = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ShapeVertex& p = v[first + i];
        // The modulo joins the last vertex to the first, so a ring may repeat its first vertex or
        // not: the extra pair adds zero. For the square (0,0) (2,0) (2,2) (0,2) the terms are 0,
        // 4, 4 and 0, and half their sum is 4; the opposite direction gives -4.
        const ShapeVertex& q = v[first + (i + 1) % count];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// Even-odd test: counts the edges that a ray from the point towards larger x crosses, and an odd
// number means inside. The ring is a pair of first vertex index and vertex count.
bool ringContains(const std::vector<ShapeVertex>& v, std::pair<uint32_t, uint32_t> ring, double x, double y)
{
    bool inside = false;
    for (uint32_t i = 0, j = ring.second - 1; i < ring.second; j = i++) {
        const ShapeVertex& a = v[ring.first + i];
        const ShapeVertex& b = v[ring.first + j];
        // The first comparison takes just the edges with one end above y and the other at or below
        // it. That leaves out horizontal edges, which would divide by zero, and counts a corner
        // shared by two edges correctly.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The rings of a donut given as one run of vertices: each ring ends where
// it comes back to its first vertex; what is left over is the last ring.
std::vector<std::pair<uint32_t, uint32_t>> closedRings(const std::vector<ShapeVertex>& vertices)
{
    std::vector<std::pair<uint32_t, uint32_t>> rings;
    const auto count = static_cast<uint32_t>(vertices.size());
    for (uint32_t start = 0; start < count;) {
        uint32_t end = start + 1;
        while (end < count && (vertices[end].x != vertices[start].x || vertices[end].y != vertices[start].y))
            ++end;
        // The closing vertex belongs to the ring, hence the + 1; the limit is for a last ring that
        // does not close. Vertices A B C A D E F D give the pairs {0, 4} and {4, 4}, each a first
        // index and a count.
        end = std::min(end + 1, count);
        rings.push_back({start, end - start});
        start = end;
    }
    return rings;
}

// Gives the shape as parts, whether it was built with them or not. Without explicit parts the
// whole vertex run is one part of the shape's type, and only a donut's run is cut into rings. A
// shape without vertices or parts has no parts.
std::vector<ShapePart> partsOf(const ClassicShape& s)
{
    if (!s.parts.empty())
        return s.parts;
    if (s.vertices.empty())
        return {};
    ShapePart p;
    p.type = s.type;
    if (s.type == kORXFeatureDonut)
        p.rings = closedRings(s.vertices);
    else
        p.rings.push_back({0u, static_cast<uint32_t>(s.vertices.size())});
    return {p};
}

// The result points into storage, which the caller must keep as long as it matches. A null pattern
// matches every name; a malformed one gives null instead of an exception.
const std::regex* compiledPattern(const char* pattern, std::regex& storage)
{
    try {
        storage = std::regex(pattern ? pattern : ".*", std::regex::ECMAScript);
        return &storage;
    } catch (const std::regex_error&) {
        return nullptr;
    }
}

}  // namespace

// True for the unsigned types too, so code that goes on to read the integer member tests
// isUnsigned first. A null value is neither.
bool AttributeValue::isInteger() const
{
    return !isNull && isIntegerAttributeType(type);
}

bool AttributeValue::isUnsigned() const
{
    return !isNull && (type == kORXAttrUInt8 || type == kORXAttrUInt16 || type == kORXAttrUInt32 ||
                       type == kORXAttrUInt64);
}

// Names one entry of a list. The index goes into the first "{}" or, without one, to the end:
// "roads{}.name" with 2 becomes "roads{2}.name", and "roads" becomes "roads{2}".
std::string listEntryName(std::string_view listName, uint32_t index)
{
    // Built in one string: lists are asked for with every feature written.
    const std::string number = std::to_string(index);
    const std::size_t braces = listName.find("{}");
    const std::size_t before = braces == std::string_view::npos ? listName.size() : braces;
    std::string name;
    name.reserve(listName.size() + number.size() + 2);
    name.append(listName.substr(0, before)).append(1, '{').append(number).append(1, '}');
    // Skips the two characters of the "{}" that the numbered braces replace.
    if (braces != std::string_view::npos)
        name.append(listName.substr(braces + 2));
    return name;
}

namespace {
struct TypeName {
    ORXAttributeType type;
    std::string_view name;  // of a literal: ends in a NUL
};
// Serves both directions, type to name and name to type. A type left out here is "unknown" to
// attributeTypeName, and setAttributeNull would then fall back to a string.
constexpr TypeName kTypeNames[] = {
    {kORXAttrString, "string"},   {kORXAttrEncodedString, "encoded_string"},
    {kORXAttrInt8, "int8"},       {kORXAttrUInt8, "uint8"},
    {kORXAttrInt16, "int16"},     {kORXAttrUInt16, "uint16"},
    {kORXAttrInt32, "int32"},     {kORXAttrUInt32, "uint32"},
    {kORXAttrReal32, "real32"},   {kORXAttrReal64, "real64"},
    {kORXAttrInt64, "int64"},     {kORXAttrUInt64, "uint64"},
    {kORXAttrBoolean, "boolean"}, {kORXAttrBinary, "binary"},
};
}  // namespace

// The pointer is to a string literal, so it stays valid for the whole run and the caller does not
// free it.
const char* attributeTypeName(ORXAttributeType type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return t.name.data();
    return "unknown";
}

// Names match exactly, case included; -1 stands for no such type.
int32_t attributeTypeFromName(std::string_view name)
{
    for (const TypeName& t : kTypeNames)
        if (name == t.name)
            return t.type;
    return -1;
}

bool isIntegerAttributeType(int32_t type)
{
    switch (type) {
    case kORXAttrInt8:
    case kORXAttrUInt8:
    case kORXAttrInt16:
    case kORXAttrUInt16:
    case kORXAttrInt32:
    case kORXAttrUInt32:
    case kORXAttrInt64:
    case kORXAttrUInt64: return true;
    default: return false;
    }
}

std::string valueAsUtf8(const AttributeValue& v)
{
    if (v.isNull)
        return {};
    if (v.isText())
        return toUtf8(v.text);
    if (v.type == kORXAttrBoolean)
        return v.integer ? "true" : "false";
    // Ahead of isInteger for the same reason as in realOf: unsigned numbers sit in their own
    // member.
    if (v.isUnsigned())
        return std::to_string(v.unsignedInteger);
    if (v.isInteger())
        return std::to_string(v.integer);
    if (v.isReal())
        return formatReal(v.real, v.type == kORXAttrReal32);
    // What is left is binary, whose bytes go out unconverted and need not be valid UTF-8.
    return v.bytes;
}

HostFeature::HostFeature()
{
    ++gLiveFeatures;
}

HostFeature::~HostFeature()
{
    if (geometry_)
        destroyOwnedGeometry(geometry_);
    --gLiveFeatures;
}

long HostFeature::liveCount()
{
    return gLiveFeatures.load();
}

void HostFeature::setFeatureType(const char* type)
{
    featureType_.assign(type ? type : "");
}
void HostFeature::setCoordSys(const char* name)
{
    coordSys_.assign(name ? name : "");
}

// Finds the named attribute or makes it, and returns its value with whatever it last held, so the
// caller must overwrite every member. A name may be among the attributes, among the indexed spares
// of an earlier feature, or unknown. After a feature with A, B, C and a reset, setting C finds
// slot 2, swaps it with slot 0 and raises count_ to 1, with no name copied and no table rebuilt.
AttributeValue& HostFeature::otherValueSlot(const NameKey& key, std::string_view name)
{
    // A clear length bit proves the name absent without a search; a set bit proves nothing, as
    // other names can have the same length.
    const std::size_t found = nameLengths_ & lengthBit(key.length) ? indexed(key, name) : kNotIndexed;
    if (found < count_)
        return slots_[found].value;
    const std::size_t at = count_;
    if (found == kNotIndexed) {
        // A name the slots behind the attributes do not hold: the index
        // of theirs gives way.
        if (indexed_ > count_)
            reindex();
        // A slot used again mostly takes its name again.
        if (at == slots_.size() || !matches(at, key, name))
            nameSlot(key, name);
        ++count_;
        indexed_ = count_;
        nameLengths_ |= lengthBit(key.length);
        // Keeps the table at most half full, so probing stays short and always meets an empty cell
        // to stop at. It also builds the first table, as a table of size 0 is exceeded by the
        // first attribute.
        if (2 * count_ > table_.size())
            reindex();
        else
            place(at);
    } else {
        // The feature before had this name, here or further on.
        if (found != at)
            bringForward(found);
        // indexed_ stays as it is: the name was in the table already and has merely changed from
        // spare to attribute.
        ++count_;
    }
    return slots_[at].value;
}

// The cell of table_ that leads to slot `at`. The slot must be indexed, because the search has no
// other end than finding it.
std::size_t HostFeature::placeOf(std::size_t at) const
{
    // The table size is a power of two, so masking with size - 1 wraps the probe from the last
    // cell to the first.
    const std::size_t mask = table_.size() - 1;
    std::size_t i = homeOf(keys_[at]);
    while (table_[i] != at + 1)
        i = (i + 1) & mask;
    return i;
}

// Swaps an indexed spare with the first spare, the slot at count_, and corrects the two table
// cells instead of rebuilding. Both slots have to be indexed; the caller then raises count_.
void HostFeature::bringForward(std::size_t at)
{
    // Both cells are looked up before the swap, because placeOf starts from the key at the slot's
    // present position.
    const std::size_t from = placeOf(at);
    const std::size_t to = placeOf(count_);
    std::swap(slots_[at], slots_[count_]);
    std::swap(keys_[at], keys_[count_]);
    table_[from] = static_cast<uint32_t>(count_ + 1);
    table_[to] = static_cast<uint32_t>(at + 1);
}

void HostFeature::nameSlot(const NameKey& key, std::string_view name)
{
    // slots_ and keys_ grow together so that an index is valid in both. A spare at count_ is
    // renamed in place and keeps its storage.
    if (count_ == slots_.size()) {
        slots_.emplace_back();
        keys_.emplace_back();
    }
    slots_[count_].name.assign(name);
    keys_[count_] = key;
}

namespace {

// Every member but the text and its encoding as a value of `type` has them.
void resetNumbers(AttributeValue& v, ORXAttributeType type)
{
    v.type = type;
    v.isNull = false;
    v.integer = 0;
    v.unsignedInteger = 0;
    v.real = 0.0;
    v.bytes.clear();
}

}  // namespace

// An emptied plain string under this name, for callers that fill in the rest. clear() keeps the
// capacity of the text and encoding.
AttributeValue& HostFeature::slot(std::string_view name)
{
    AttributeValue& v = valueSlot(name);
    resetNumbers(v, kORXAttrString);
    v.text.clear();
    v.encoding.clear();
    return v;
}

void HostFeature::setValue(std::string_view name, AttributeValue value)
{
    valueSlot(name) = std::move(value);
}

void HostFeature::removeValue(const std::string& name)
{
    // position answers count_ for a name that is not there.
    const std::size_t at = position(name);
    if (at == count_)
        return;
    // The slot goes behind the attributes, to be used again.
    const auto rotateOut = [&](auto& v) {
        // The attributes behind the removed one move down by one and keep their order. keys_ is
        // rotated in the same way, since entry i of it describes slot i.
        std::rotate(v.begin() + static_cast<std::ptrdiff_t>(at),
                    v.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                    v.begin() + static_cast<std::ptrdiff_t>(count_));
    };
    rotateOut(slots_);
    rotateOut(keys_);
    --count_;
    // The removed slot and those behind it have changed position, so the table's slot numbers no
    // longer hold.
    reindex();
}

// Enters slot `at` into the table by linear probing. The table needs an empty cell, and the name
// must not be in it yet, as duplicates are not looked for.
inline void HostFeature::place(std::size_t at)
{
    const std::size_t mask = table_.size() - 1;
    std::size_t i = homeOf(keys_[at]);
    while (table_[i] != 0)
        i = (i + 1) & mask;
    // Stored as the slot number plus one, because 0 marks an empty cell.
    table_[i] = static_cast<uint32_t>(at + 1);
}

// Rebuilds keys_, the length bits and the table from the names of the attributes, leaving the
// spares out. Call it after any change of names or order that does not patch the table itself.
void HostFeature::reindex()
{
    keys_.resize(slots_.size());
    nameLengths_ = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        keys_[i] = keyOf(slots_[i].name);
        nameLengths_ |= lengthBit(slots_[i].name.size());
    }
    // Four cells or more for each attribute leave room to double before the table is half full: 33
    // attributes give bit_ceil(132) = 256 cells.
    const std::size_t size = std::max(kSmallestTable, std::bit_ceil(4 * count_));
    table_.assign(size, 0);
    // The shift that leaves just enough top bits of a 64-bit number to address the table: with 256
    // = 2^8 cells it is 64 - 8 = 56.
    tableShift_ = 64 - std::countr_zero(size);
    for (std::size_t at = 0; at < count_; ++at)
        place(at);
    indexed_ = count_;
}

// Answers 1 when the attribute exists, 0 otherwise. Text comes out in the system encoding and
// binary as its bytes. A null value other than text comes out empty and still counts as found.
int32_t HostFeature::getAttribute(const char* name, IORXString& value) const
{
    const AttributeValue* v = find(name ? name : "");
    if (!v)
        return 0;
    if (v->type == kORXAttrBinary && !v->isNull)
        assignTo(value, v->bytes);
    else if (v->isText())
        assignSystemText(value, v->text);
    else
        assignTo(value, valueAsUtf8(*v));  // digits and words: the same in every encoding
    return 1;
}

int32_t HostFeature::getAttributeByString(const IORXString& name, IORXString& value) const
{
    // The copy supplies the terminating NUL that the const char* form relies on.
    return getAttribute(std::string(name.data(), name.length()).c_str(), value);
}

int32_t HostFeature::getAttributeEncoded(const char* name, const char* encoding, IORXString& value) const
{
    const AttributeValue* v = find(name ? name : "");
    if (!v)
        return 0;
    // Writers ask for texts as UTF-16 (the form they store): on a
    // little-endian machine the held code units are those bytes already.
    const std::string_view wanted = encoding ? encoding : "";
    if (std::endian::native == std::endian::little && v->isText() && isUtf16leName(wanted) &&
        !hasSurrogates(v->text)) {
        // The length is in bytes, two for each code unit: a text of 3 units gives 6 bytes.
        value.assignN(reinterpret_cast<const char*>(v->text.data()),
                      static_cast<int32_t>(2 * v->text.size()));
        return 1;
    }
    std::string bytes;
    if (!bytesIn(*v, wanted, bytes))
        return 0;
    assignTo(value, bytes);
    return 1;
}

int32_t HostFeature::getAttributeInt16(const char* name, int16_t& value) const
{
    return integerAs(find(name ? name : ""), value);
}

int32_t HostFeature::getAttributeInt(const char* name, int32_t& value) const
{
    return integerAs(find(name ? name : ""), value);
}

// Texts are parsed as unsigned, so "-1" is refused. Other types go through integerOf, and unsigned
// numbers too large for int64_t take the branch after it. The limit test comes last for all of
// them: 4294967295 passes and 4294967296 does not.
int32_t HostFeature::getAttributeUInt32(const char* name, uint32_t& value) const
{
    const AttributeValue* v = find(name ? name : "");
    if (!v)
        return 0;
    uint64_t u;
    int64_t i;
    if (v->isText()) {
        if (!parseNumber(toUtf8(v->text), u))
            return 0;
    } else if (integerOf(*v, i) && i >= 0) {
        u = static_cast<uint64_t>(i);
    } else if (v->isUnsigned()) {
        u = v->unsignedInteger;
    } else {
        return 0;
    }
    if (u > std::numeric_limits<uint32_t>::max())
        return 0;
    value = static_cast<uint32_t>(u);
    return 1;
}

int32_t HostFeature::getAttributeInt64(const char* name, int64_t& value) const
{
    return integerAs(find(name ? name : ""), value);
}

int32_t HostFeature::getAttributeFloat(const char* name, float& value) const
{
    double d;
    const AttributeValue* v = find(name ? name : "");
    if (!v || !realOf(*v, d))
        return 0;
    // Outside the single range a finite value does not convert.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return 0;
    value = static_cast<float>(d);
    return 1;
}

int32_t HostFeature::getAttributeReal(const char* name, double& value) const
{
    double d;
    const AttributeValue* v = find(name ? name : "");
    if (!v || !realOf(*v, d))
        return 0;
    value = d;
    return 1;
}

int32_t HostFeature::getAttributeBool(const char* name, int32_t& value) const
{
    const AttributeValue* v = find(name ? name : "");
    if (!v || v->isNull)
        return 0;
    if (v->isText()) {
        // t must own its characters: trimmed returns a view into the temporary made by toUtf8,
        // which is gone after this statement.
        const std::string t(trimmed(toUtf8(v->text)));
        for (const char* yes : {"true", "yes", "y", "t", "1"})
            if (lowerEquals(t, yes)) {
                value = 1;
                return 1;
            }
        for (const char* no : {"false", "no", "n", "f", "0"})
            if (lowerEquals(t, no)) {
                value = 0;
                return 1;
            }
        // A text counts only as one of the listed words, so the text "2" is refused while a number
        // 2 gives 1 below.
        return 0;
    }
    double d;
    // NaN is neither true nor false; without this test it would compare unequal to 0 and become
    // true.
    if (!realOf(*v, d) || std::isnan(d))
        return 0;
    value = d != 0 ? 1 : 0;
    return 1;
}

int32_t HostFeature::attributeExists(const char* name) const
{
    return find(name ? name : "") != nullptr;
}

int32_t HostFeature::isAttributeNull(const char* name) const
{
    const AttributeValue* v = find(name ? name : "");
    return v && v->isNull;
}

void HostFeature::getAttributeNames(IORXStringArray& names) const
{
    names.clear();
    names.reserve(static_cast<uint32_t>(count_));
    for (const Attribute& a : attributes())
        names.append(a.name.c_str());
}

// Texts are written over the text the slot held: a text as long as the
// one before (dates, type words) costs no change of size.
void HostFeature::setAttribute(const char* name, const char* value)
{
    setSystemText(name, value ? value : "");
}

void HostFeature::setAttributeFromString(const char* name, const IORXString& value)
{
    setSystemText(name, std::string_view(value.data(), value.length()));
}

void HostFeature::setSystemText(const char* name, std::string_view value)
{
    AttributeValue& v = valueSlot(name ? name : "");
    resetNumbers(v, kORXAttrString);
    v.encoding.clear();
    // ASCII texts, most of those set (type words, flags, dates), are the
    // same in the system encoding: they are widened without a conversion.
    static const bool systemHoldsAscii = systemEncodingHoldsAscii();
    if (systemHoldsAscii && widenAscii(value, v.text))
        return;
    // Also repairs the case where widenAscii stopped at a character beyond ASCII: the text is
    // written anew from the whole value.
    fromSystem(value, v.text);
}

// Answers 0 for success and 1 for an unknown encoding, the reverse of the getters, where 1 means
// found.
int32_t HostFeature::setAttributeEncoded(const char* name, const char* bytes, uint32_t length,
                                         const char* encoding)
{
    // Null bytes count as an empty text whatever the length says.
    const std::string_view data(bytes ? bytes : "", bytes ? length : 0);
    const std::string_view enc = encoding ? encoding : "";
    if (enc == "orx-binary") {
        AttributeValue& v = slot(name ? name : "");
        v.type = kORXAttrBinary;
        v.bytes.assign(data);
        return 0;
    }
    // UTF-16LE, the form texts are mostly handed in, decodes whatever its
    // bytes: straight into the attribute.
    if (isUtf16leName(enc)) {
        AttributeValue& v = valueSlot(name ? name : "");
        resetNumbers(v, kORXAttrEncodedString);
        // The slot mostly held a text of this encoding already.
        if (!isUtf16leName(v.encoding))
            v.encoding.assign(enc);
        fromUtf16le(data, v.text);
        return 0;
    }
    // Decoded aside: a text of an unknown encoding leaves the attribute as
    // it was.  The text and the scratch trade storage, so neither is made anew.
    if (!decodeKnownText(data, enc, decoded_))
        return 1;
    AttributeValue& v = valueSlot(name ? name : "");
    resetNumbers(v, enc.empty() ? kORXAttrString : kORXAttrEncodedString);
    if (v.encoding != enc)
        v.encoding.assign(enc);
    // decoded_ now holds the slot's old text, which the next decoding overwrites.
    v.text.swap(decoded_);
    return 0;
}

// The slot is emptied here rather than by slot(): a row sets most of its
// numbers through here, and a call would cost more than the emptying.
template <class Member, class T>
void HostFeature::setNumber(const char* name, ORXAttributeType type, Member AttributeValue::*member, T value)
{
    AttributeValue& v = valueSlot(name ? name : "");
    resetNumbers(v, type);
    v.text.clear();
    v.encoding.clear();
    // The member pointer decides where the number goes and has to agree with the type: unsigned
    // types use unsignedInteger, signed ones and booleans integer, reals real. The getters choose
    // the member from the type alone.
    v.*member = static_cast<Member>(value);
}

// clang-format off
void HostFeature::setAttributeUInt8(const char* name, uint8_t value) { setNumber(name, kORXAttrUInt8, &AttributeValue::unsignedInteger, value); }
void HostFeature::setAttributeInt16(const char* name, int16_t value) { setNumber(name, kORXAttrInt16, &AttributeValue::integer, value); }
void HostFeature::setAttributeInt(const char* name, int32_t value) { setNumber(name, kORXAttrInt32, &AttributeValue::integer, value); }
void HostFeature::setAttributeUInt32(const char* name, uint32_t value) { setNumber(name, kORXAttrUInt32, &AttributeValue::unsignedInteger, value); }
void HostFeature::setAttributeInt64(const char* name, int64_t value) { setNumber(name, kORXAttrInt64, &AttributeValue::integer, value); }
void HostFeature::setAttributeFloat(const char* name, float value) { setNumber(name, kORXAttrReal32, &AttributeValue::real, value); }
void HostFeature::setAttributeReal(const char* name, double value) { setNumber(name, kORXAttrReal64, &AttributeValue::real, value); }
void HostFeature::setAttributeBool(const char* name, bool value) { setNumber(name, kORXAttrBoolean, &AttributeValue::integer, value ? 1 : 0); }
// clang-format on

void HostFeature::setAttributeNull(const char* name, int32_t attributeType)
{
    AttributeValue v;
    const auto type = static_cast<ORXAttributeType>(attributeType);
    // The null remembers its type. A number that names no type becomes a string.
    v.type = std::string_view(attributeTypeName(type)) != "unknown" ? type : kORXAttrString;
    v.isNull = true;
    setValue(name ? name : "", std::move(v));
}

void HostFeature::setSchemaAttribute(const char* name, const char* typeText)
{
    // A schema feature declares each attribute by its type text.
    setAttribute(name, typeText);
}

void HostFeature::setListAttribute(const char* name, const IORXStringArray& values)
{
    const std::string list = name ? name : "";
    // A list is its entries from {0} to the first missing index. The old ones are removed first,
    // since a new list of 2 over an old one of 3 would otherwise keep the old {2}.
    for (uint32_t i = 0; find(listEntryName(list, i)); ++i)
        removeValue(listEntryName(list, i));
    for (uint32_t i = 0; i < values.count(); ++i)
        setValue(listEntryName(list, i), textValue(fromSystem(values.getElementText(i))));
}

void HostFeature::setListAttributeEncoded(const IORXString& name, const IORXStringArray& values,
                                          const char* encoding)
{
    const std::string list(name.data(), name.length());
    for (uint32_t i = 0; find(listEntryName(list, i)); ++i)
        removeValue(listEntryName(list, i));
    for (uint32_t i = 0; i < values.count(); ++i) {
        HostString s;
        values.getElement(i, s);
        setAttributeEncoded(listEntryName(list, i).c_str(), s.data(), s.length(), encoding);
    }
}

// Appends the entries to values without emptying it, and answers 1 if there was at least one.
// Reading stops at the first missing index.
int32_t HostFeature::getListAttribute(const char* name, IORXStringArray& values) const
{
    const std::string_view list = name ? name : "";
    // Most features have no lists: without a name as long as the first
    // entry's there is no entry to build the name of.
    const std::size_t firstEntryLength = list.size() + (list.find("{}") == std::string_view::npos ? 3 : 1);
    if (!(nameLengths_ & lengthBit(firstEntryLength)))
        return 0;
    HostString s;
    uint32_t i = 0;
    for (; getAttribute(listEntryName(list, i).c_str(), s); ++i)
        values.appendString(s);
    return i > 0;
}

void HostFeature::removeAttribute(const char* name)
{
    removeValue(name ? name : "");
}

// A cleared attribute is there, empty, whether it was before or not.
void HostFeature::clearAttribute(const char* name)
{
    const std::size_t at = position(name ? name : "");
    // The whole value is replaced, so an attribute that was a number or null becomes a plain
    // string.
    if (at != count_)
        slots_[at].value = textValue(u"");
    else
        setAttribute(name ? name : "", "");
}

// Changes matching names to lower case (mode 1) or upper case (mode 2); any other mode or a
// malformed pattern changes nothing. The pattern has to match the whole name, and list entries
// take part only with scope 2.
void HostFeature::normalizeAttributeNameCase(int32_t caseMode, const char* pattern, int32_t scope)
{
    std::regex storage;
    const std::regex* re = compiledPattern(pattern, storage);
    if (!re || (caseMode != 1 && caseMode != 2))
        return;
    std::vector<Attribute> renamed;
    renamed.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        Attribute& a = slots_[i];
        const bool isListEntry = a.name.find('{') != std::string::npos;
        if ((scope == 2 || !isListEntry) && std::regex_match(a.name, *re))
            for (char& c : a.name)
                c = caseMode == 1 ? char(std::tolower(static_cast<unsigned char>(c)))
                                  : char(std::toupper(static_cast<unsigned char>(c)));
        // A name that now equals an earlier one replaces its value.
        auto same = std::find_if(renamed.begin(), renamed.end(),
                                 [&](const Attribute& r) { return r.name == a.name; });
        // The first position is kept with the last value: "Road" = 1 and "ROAD" = 2 in lower case
        // leave one "road" = 2 where "Road" stood.
        if (same != renamed.end())
            same->value = std::move(a.value);
        else
            renamed.push_back(std::move(a));
    }
    // The new vector holds attributes and no spares, so count_ is its whole size. keys_ still
    // describes the old names until reindex rebuilds it.
    slots_ = std::move(renamed);
    count_ = slots_.size();
    reindex();
}

void HostFeature::reserveAttributes(uint32_t count)
{
    slots_.reserve(count);
}

// Adds to the target, replacing values of the same name and leaving its others. Between host
// features the values keep type and null state; any other feature receives each value as UTF-8
// bytes through the interface.
void HostFeature::copyAttributesTo(IORXFeature& target) const
{
    if (auto* host = dynamic_cast<HostFeature*>(&target)) {
        if (host == this)
            return;
        for (const Attribute& a : attributes())
            host->setValue(a.name, a.value);
        return;
    }
    for (const Attribute& a : attributes()) {
        std::string bytes;
        bytesIn(a.value, "utf-8", bytes);
        target.setAttributeEncoded(a.name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                   "utf-8");
    }
}

// Makes the target a copy of this feature. Without the check for itself, the reset below would
// empty the source before it is read.
void HostFeature::cloneInto(IORXFeature& target) const
{
    if (&target == this)
        return;
    target.reset();
    target.setFeatureType(featureType_.c_str());
    target.setCoordSys(coordSys_.c_str());
    copyAttributesTo(target);
    if (auto* host = dynamic_cast<HostFeature*>(&target)) {
        host->shape_ = shape_;
        host->geometryTextAttributes_ = geometryTextAttributes_;
    } else {
        target.setGeometryType(shape_.type);
        // The dimension goes ahead of the coordinates, because a feature like this one drops z in
        // addCoordinate while it is 2D.
        target.setDimension(shape_.dimension);
        for (const ShapeVertex& v : shape_.vertices)
            target.addCoordinate(v.x, v.y, v.z);
    }
    // setGeometry takes ownership, so the target gets a clone and each feature ends its own
    // object.
    if (geometry_)
        target.setGeometry(geometry_->clone());
}

void HostFeature::swapContents(IORXFeature& other)
{
    auto* host = dynamic_cast<HostFeature*>(&other);
    if (host == this)
        return;
    if (host) {
        featureType_.swap(host->featureType_);
        coordSys_.swap(host->coordSys_);
        // From here to nameLengths_ the members form one index and must change hands together: a
        // table is meaningless beside another feature's slots. decoded_ is scratch and stays.
        std::swap(slots_, host->slots_);
        std::swap(keys_, host->keys_);
        std::swap(count_, host->count_);
        std::swap(indexed_, host->indexed_);
        std::swap(table_, host->table_);
        std::swap(tableShift_, host->tableShift_);
        std::swap(nameLengths_, host->nameLengths_);
        std::swap(shape_, host->shape_);
        std::swap(geometry_, host->geometry_);
        std::swap(geometryTextAttributes_, host->geometryTextAttributes_);
        return;
    }
    // Another host's feature: go through a scratch copy.
    HostFeature mine;
    // This feature is saved in mine before it is emptied and filled from other; only then is other
    // overwritten.
    cloneInto(mine);
    reset();
    other.cloneInto(*this);
    mine.cloneInto(other);
}

// Empties the feature for its next use. The attributes go by setting count_ to 0, which turns
// their slots into indexed spares that otherValueSlot finds again by name.
void HostFeature::reset()
{
    featureType_.clear();
    coordSys_.clear();
    count_ = 0;  // the index stays for the next feature's names
    // Cleared rather than replaced: a feature used again keeps its storage.
    shape_.type = kORXFeatureNone;
    shape_.dimension = ClassicShape{}.dimension;
    shape_.vertices.clear();
    shape_.parts.clear();
    geometryTextAttributes_.clear();
    // Ends the held geometry object, if there is one.
    setGeometry(nullptr);
}

uint32_t HostFeature::evaluateExpression(const char* expression, IORXString& result) const
{
    const std::string expr = expression ? expression : "";
    std::string answer;
    // The result is written only on success. The answer is 0 for success and 1 for failure.
    if (!evaluateHostExpression(*this, expr, answer))
        return 1;
    assignTo(result, answer);
    return 0;
}

uint32_t HostFeature::getGeometryType() const
{
    // The geometry object decides the type whenever there is one, unlike the dimension and the
    // bounding box, where classic coordinates come first.
    return geometry_ ? geometry_->getTypeCode() : shape_.type;
}

std::vector<ShapePart> explicitParts(const ClassicShape& shape)
{
    return partsOf(shape);
}

// A geometry object's own Z decides, as classic coordinates' do.
int32_t HostFeature::getDimension() const
{
    return geometry_ && shape_.vertices.empty() ? geometry_->getDimension() : shape_.dimension;
}

// Raising a shape to 3D puts it at z = 0; lowering it drops z. A geometry
// object the feature holds is raised or lowered the same way.
void HostFeature::setDimension(int32_t dimension)
{
    // Any value other than 3 means 2D.
    const int32_t d = dimension == 3 ? 3 : 2;
    if (geometry_ && geometry_->getDimension() != d)
        (void)editGeometryVertices(*geometry_, [d](Vertex& v) {  // another maker's geometry keeps its own
            v.z = d == 3 ? (std::isnan(v.z) ? 0.0 : v.z) : kNaN;
        });
    // This early return comes after the geometry's turn, since the shape can have the wanted
    // dimension already while the geometry object has not.
    if (d == shape_.dimension)
        return;
    // NaN marks a vertex without z. A z that is already a number is kept when raising.
    for (ShapeVertex& v : shape_.vertices)
        v.z = d == 3 ? (std::isnan(v.z) ? 0.0 : v.z) : kNaN;
    shape_.dimension = d;
}

[[gnu::flatten]] void HostFeature::addCoordinate(double x, double y, double z)
{
    std::vector<ShapeVertex>& vertices = shape_.vertices;
    // In a 2D shape the given z is dropped, so set the dimension before adding 3D coordinates.
    const ShapeVertex v{x, y, shape_.dimension == 3 ? z : kNaN};
    // Growing is out of line: a reader appends every vertex of a shape
    // here, and the common step then makes no call.
    if (vertices.size() == vertices.capacity())
        return addCoordinateGrowing(v);
    vertices.push_back(v);
}

void HostFeature::addCoordinateGrowing(const ShapeVertex& v)
{
    shape_.vertices.push_back(v);
}

// The bulk form of addCoordinate: one resize, then plain writes. Without xs or ys nothing is
// added; zs is read only for a 3D shape, and otherwise each z is NaN.
void HostFeature::addCoordinates(uint32_t count, const double* xs, const double* ys, const double* zs)
{
    if (!xs || !ys)
        return;
    const std::size_t first = shape_.vertices.size();
    shape_.vertices.resize(first + count);
    ShapeVertex* to = shape_.vertices.data() + first;
    if (zs && shape_.dimension == 3) {
        for (uint32_t i = 0; i < count; ++i)
            to[i] = ShapeVertex{xs[i], ys[i], zs[i]};
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        to[i] = ShapeVertex{xs[i], ys[i], kNaN};
}

// Answers 0 for success; past the end it answers 1 and leaves x and y as they were.
int32_t HostFeature::getCoordinate(uint32_t index, double& x, double& y) const
{
    if (index >= shape_.vertices.size())
        return 1;
    x = shape_.vertices[index].x;
    y = shape_.vertices[index].y;
    return 0;
}

int32_t HostFeature::getCoordinate3D(uint32_t index, double& x, double& y, double& z) const
{
    if (index >= shape_.vertices.size())
        return 1;
    x = shape_.vertices[index].x;
    y = shape_.vertices[index].y;
    z = shape_.vertices[index].z;
    return 0;
}

// One pass per array asked for: copies of whole rings go through here.
void HostFeature::getAllCoordinates(double* xs, double* ys, double* zs) const
{
    const ShapeVertex* from = shape_.vertices.data();
    const std::size_t count = shape_.vertices.size();
    // x and y together in one pass, as nearly every caller asks both.
    if (xs && ys) {
        for (std::size_t i = 0; i < count; ++i) {
            xs[i] = from[i].x;
            ys[i] = from[i].y;
        }
    } else if (xs) {
        for (std::size_t i = 0; i < count; ++i)
            xs[i] = from[i].x;
    } else if (ys) {
        for (std::size_t i = 0; i < count; ++i)
            ys[i] = from[i].y;
    }
    if (zs)
        for (std::size_t i = 0; i < count; ++i)
            zs[i] = from[i].z;
}

double HostFeature::getXCoordinate(uint32_t index) const
{
    return index < shape_.vertices.size() ? shape_.vertices[index].x : kNaN;
}

double HostFeature::getYCoordinate(uint32_t index) const
{
    return index < shape_.vertices.size() ? shape_.vertices[index].y : kNaN;
}

void HostFeature::resetCoords()
{
    // Parts refer to vertices by index, so the two are cleared together. Type, dimension,
    // attributes and geometry object stay.
    shape_.vertices.clear();
    shape_.parts.clear();
}

// Moves the classic coordinates and the geometry object alike; z moves
// where there is one.
void HostFeature::offset(double dx, double dy, double dz)
{
    for (ShapeVertex& v : shape_.vertices) {
        v.x += dx;
        v.y += dy;
        if (shape_.dimension == 3)
            v.z += dz;
    }
    if (geometry_)
        (void)editGeometryVertices(*geometry_, [dx, dy, dz](Vertex& v) {  // as in setDimension
            v.x += dx;
            v.y += dy;
            // Needs no test of the dimension: a missing z is NaN, and NaN plus dz is still NaN.
            v.z += dz;
        });
}

int32_t HostFeature::getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const
{
    double minZ, maxZ;
    return getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ);
}

int32_t HostFeature::getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                                      double& maxZ) const
{
    // The geometry object answers only for a feature without classic coordinates, the same choice
    // as in getDimension. With neither, the answer is 1.
    if (geometry_ && shape_.vertices.empty())
        return geometry_->getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ);
    if (shape_.vertices.empty())
        return 1;
    // Starting from the opposite infinities lets the first vertex set both ends.
    minX = minY = minZ = std::numeric_limits<double>::infinity();
    maxX = maxY = maxZ = -std::numeric_limits<double>::infinity();
    for (const ShapeVertex& v : shape_.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        if (!std::isnan(v.z)) {
            minZ = std::min(minZ, v.z);
            maxZ = std::max(maxZ, v.z);
        }
    }
    // The infinities are still in place when no vertex had a z; the range is then given as 0 to 0.
    if (minZ > maxZ)
        minZ = maxZ = 0;
    return 0;
}

// Appends the arc as vertices to those already there. a and b are the half axes, turned by
// rotationDeg about the centre. The angles are the ellipse's parameter, which equals the direction
// from the centre only where a and b are equal or at the axes.
void HostFeature::generateArc(double cx, double cy, double a, double b, int32_t, double startDeg,
                              double endDeg, double rotationDeg)
{
    // A NaN or infinite angle would make the step count NaN, and casting that to int is undefined.
    if (!std::isfinite(startDeg) || !std::isfinite(endDeg))
        return;
    // fmod keeps the sign of its first operand, so a negative sweep is turned positive. From 350
    // to 10 it gives -340, then 20, drawn in 4 steps with 5 vertices. Equal angles give 0 and
    // become a full turn of 72 steps.
    double sweep = std::fmod(endDeg - startDeg, 360.0);
    if (sweep <= 0)
        sweep += 360.0;
    // One vertex every five degrees at most; both ends included.
    const int steps = std::max(1, static_cast<int>(std::ceil(sweep / 5.0)));
    const double rot = rotationDeg * std::numbers::pi / 180.0;
    for (int i = 0; i <= steps; ++i) {
        const double t = (startDeg + sweep * i / steps) * std::numbers::pi / 180.0;
        const double ex = a * std::cos(t);
        const double ey = b * std::sin(t);
        // The point on the unrotated ellipse is turned first and moved to the centre after.
        addCoordinate(cx + ex * std::cos(rot) - ey * std::sin(rot),
                      cy + ex * std::sin(rot) + ey * std::cos(rot), kNaN);
    }
}

int32_t HostFeature::queryAreaFlag(int32_t) const
{
    // An area needs a ring of at least three vertices.
    for (const ShapePart& p : partsOf(shape_))
        for (const auto& ring : p.rings)
            if ((p.type == kORXFeatureArea || p.type == kORXFeatureDonut) && ring.second < 3)
                return 1;
    // Catches an area with no vertices at all, for which partsOf gives no parts and the loop finds
    // nothing.
    return shape_.type == kORXFeatureArea && shape_.vertices.size() < 3 ? 1 : 0;
}

// perPart 0 merges the parts into one, and rings other than 0 then makes an area of each ring. A
// donut of two rings plus a plain area gives 1 part for (0, 0), 2 for (1, 0) and 3 with rings set.
// The caller hands the list back through releaseCoordinateList.
IORXCoordinateList* HostFeature::getCoordinateList(int32_t perPart, int32_t rings) const
{
    std::vector<ShapePart> parts = partsOf(shape_);
    if (!perPart && parts.size() > 1) {
        ShapePart whole;
        whole.type = shape_.type;
        for (const ShapePart& p : parts)
            whole.rings.insert(whole.rings.end(), p.rings.begin(), p.rings.end());
        parts = {whole};
    }
    if (rings) {
        std::vector<ShapePart> split;
        for (const ShapePart& p : parts) {
            // A part with a single ring keeps its own type, so lines and points do not turn into
            // areas.
            if (p.rings.size() <= 1) {
                split.push_back(p);
                continue;
            }
            for (const auto& r : p.rings)
                split.push_back(ShapePart{kORXFeatureArea, {r}});
        }
        parts = std::move(split);
    }
    return new HostCoordinateList(shape_.vertices, parts);
}

void HostFeature::releaseCoordinateList(IORXCoordinateList* list) const
{
    delete list;
}

// Appends another feature's coordinates and parts to this shape. Working on a copy means the
// source is not read while this shape grows.
void HostFeature::appendPartsOf(const IORXFeature& feature)
{
    const auto* host = dynamic_cast<const HostFeature*>(&feature);
    ClassicShape copy;
    if (host) {
        copy = host->shape_;
    } else {
        copy.type = feature.getGeometryType();
        for (uint32_t i = 0; i < feature.numCoords(); ++i) {
            ShapeVertex v{kNaN, kNaN, kNaN};
            feature.getCoordinate3D(i, v.x, v.y, v.z);
            copy.vertices.push_back(v);
        }
    }
    // Taken before the vertices are appended. The copied rings count from 0 and must be shifted:
    // with 10 vertices already here, ring {0, 4} becomes {10, 4}.
    const auto base = static_cast<uint32_t>(shape_.vertices.size());
    for (ShapePart p : partsOf(copy)) {
        for (auto& r : p.rings)
            r.first += base;
        shape_.parts.push_back(std::move(p));
    }
    shape_.vertices.insert(shape_.vertices.end(), copy.vertices.begin(), copy.vertices.end());
    if (copy.dimension == 3)
        shape_.dimension = 3;
}

int32_t HostFeature::buildAggregateFromFeatures(IORXFeatureVector& parts)
{
    if (parts.count() == 0)
        return 1;
    // All parts are checked before anything is cleared, so a refusal with 1 leaves the feature's
    // coordinates as they were.
    for (uint32_t i = 0; i < parts.count(); ++i)
        if (!parts.at(i) || parts.at(i)->numCoords() == 0)
            return 1;
    resetCoords();
    for (uint32_t i = 0; i < parts.count(); ++i)
        appendPartsOf(*parts.at(i));
    shape_.type = kORXFeatureAggregate;
    return 0;
}

// Sorts the given rings into polygons with holes. The work is done in a separate shape, so a part
// that is missing or has fewer than three coordinates ends it with this feature unchanged.
int32_t HostFeature::buildDonutsFromFeatures(IORXFeatureVector& parts, int32_t)
{
    if (parts.count() == 0)
        return 1;
    ClassicShape rings;
    std::vector<std::pair<uint32_t, uint32_t>> ringRanges;
    for (uint32_t i = 0; i < parts.count(); ++i) {
        const IORXFeature* f = parts.at(i);
        if (!f || f->numCoords() < 3)
            return 1;
        const auto first = static_cast<uint32_t>(rings.vertices.size());
        for (uint32_t k = 0; k < f->numCoords(); ++k) {
            ShapeVertex v{kNaN, kNaN, kNaN};
            f->getCoordinate3D(k, v.x, v.y, v.z);
            rings.vertices.push_back(v);
        }
        if (f->getDimension() == 3)
            rings.dimension = 3;
        ringRanges.push_back({first, f->numCoords()});
    }
    // Larger rings first; a ring inside an outer ring becomes its hole.
    std::stable_sort(ringRanges.begin(), ringRanges.end(), [&](auto l, auto r) {
        return std::fabs(ringArea(rings.vertices, l.first, l.second)) >
               std::fabs(ringArea(rings.vertices, r.first, r.second));
    });
    std::vector<ShapePart> polygons;
    for (const auto& ring : ringRanges) {
        // A ring is placed by its first vertex alone, tested against the outer ring of each
        // polygon so far. Where outer rings overlap, the last match wins, which is no larger than
        // the ones before.
        const ShapeVertex& p = rings.vertices[ring.first];
        ShapePart* owner = nullptr;
        for (ShapePart& poly : polygons)
            if (ringContains(rings.vertices, poly.rings.front(), p.x, p.y))
                owner = &poly;
        if (owner)
            owner->rings.push_back(ring);
        else
            polygons.push_back(ShapePart{kORXFeatureArea, {ring}});
    }
    for (ShapePart& poly : polygons)
        if (poly.rings.size() > 1)
            poly.type = kORXFeatureDonut;
    rings.parts = polygons;
    rings.type = polygons.size() == 1 ? polygons.front().type : kORXFeatureAggregate;
    // A single plain ring is what partsOf derives by itself, so no explicit part is stored.
    if (polygons.size() == 1 && polygons.front().rings.size() == 1)
        rings.parts.clear();
    const int32_t dimension = rings.dimension;
    shape_ = std::move(rings);
    shape_.dimension = dimension;
    return 0;
}

// The feature owns its geometry: getGeometry lends it, and a borrower that
// ends it by mistake cannot pull it from under the feature.
void HostFeature::setGeometry(IORXGeometry* geometry)
{
    // Setting the object already held must do nothing: it would otherwise be destroyed and then
    // kept.
    if (geometry == geometry_)
        return;
    if (geometry_)
        destroyOwnedGeometry(geometry_);
    geometry_ = geometry;
    if (geometry_)
        adoptGeometry(geometry_);
}

// Passes ownership to the caller and takes back what adoptGeometry did. The destructor then no
// longer ends the object; null comes back when there was none.
IORXGeometry* HostFeature::detachGeometry()
{
    IORXGeometry* g = geometry_;
    geometry_ = nullptr;
    if (g)
        disownGeometry(g);
    return g;
}

void HostFeature::getGeometryAsText(IORXString& text) const
{
    assignTo(text, geometry_ ? geometryText(*geometry_) : std::string());
}

int32_t HostFeature::setGeometryFromText(const char* text)
{
    std::string error;
    // The text is read before the held geometry is touched, so a failure answers 1 and keeps the
    // old object.
    IORXGeometry* g = geometryFromText(text ? text : "", error);
    if (!g)
        return 1;
    setGeometry(g);
    return 0;
}

// The names last until reset; cloneInto and swapContents carry them to another host feature. A
// null name is ignored.
void HostFeature::declareGeometryTextAttribute(const char* name)
{
    if (name)
        geometryTextAttributes_.insert(name);
}

}  // namespace orxhost
