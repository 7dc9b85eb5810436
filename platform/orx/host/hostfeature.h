// The host's feature: a feature type, typed attributes in the order they
// were first set, a coordinate-system name, a classic shape and an owned
// geometry object.  Every instance is counted ("host features") so that a
// test fails when one is left alive.
#pragma once

#include "orx/iorxfeature.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orxhost {

// One attribute value.  Texts are held as UTF-16 and remember the encoding
// they were given in ("" for the system encoding of the narrow setters).
struct AttributeValue {
    ORXAttributeType type = kORXAttrString;
    bool isNull = false;
    std::u16string text;           // kORXAttrString, kORXAttrEncodedString
    std::string encoding;          // of an encoded text
    int64_t integer = 0;           // signed integer types and booleans
    uint64_t unsignedInteger = 0;  // unsigned integer types
    double real = 0.0;             // kORXAttrReal32, kORXAttrReal64
    std::string bytes;             // kORXAttrBinary

    bool isText() const { return !isNull && (type == kORXAttrString || type == kORXAttrEncodedString); }
    bool isInteger() const;
    bool isUnsigned() const;
    bool isReal() const { return !isNull && (type == kORXAttrReal32 || type == kORXAttrReal64); }
};

// The name of entry `index` of a list attribute.
std::string listEntryName(std::string_view listName, uint32_t index);

// The type name of an attribute type ("string", "int32", ...), and back
// (-1 for an unknown name).
const char* attributeTypeName(ORXAttributeType type);
int32_t attributeTypeFromName(std::string_view name);
bool isIntegerAttributeType(int32_t type);

// A value's text as the narrow getters give it (UTF-8 here).
std::string valueAsUtf8(const AttributeValue& value);

struct ShapeVertex {
    double x = 0, y = 0, z = 0;
};

// A part of the classic shape: its geometry type and its rings, each a run
// of vertices (one ring except for donut parts).
struct ShapePart {
    uint32_t type = 0;
    std::vector<std::pair<uint32_t, uint32_t>> rings;  // first vertex, count
};

struct ClassicShape {
    uint32_t type = kORXFeatureNone;
    int32_t dimension = 2;
    std::vector<ShapeVertex> vertices;
    std::vector<ShapePart> parts;  // empty: the vertices are one part of `type`
};

// The parts of a shape as they are meant: its own, or its vertices as one
// part of its type, a donut's rings each ending where it closes.
std::vector<ShapePart> explicitParts(const ClassicShape& shape);

// A name a feature is given again for every row (its type, its coordinate
// system): kept across a reset, so that the same name given again is
// compared, not copied.
class KeptName {
public:
    const char* c_str() const noexcept { return given_ ? text_.c_str() : ""; }
    void assign(const char* text)
    {
        // Compared in one pass, without measuring the text first.
        if (std::strcmp(text_.c_str(), text) != 0)
            text_ = text;
        given_ = true;
    }
    void clear() noexcept { given_ = false; }
    void swap(KeptName& other) noexcept
    {
        text_.swap(other.text_);
        std::swap(given_, other.given_);
    }

private:
    std::string text_;
    bool given_ = false;
};

class HostFeature final : public IORXFeature {
public:
    HostFeature();
    HostFeature(const HostFeature&) = delete;
    HostFeature& operator=(const HostFeature&) = delete;
    ~HostFeature() override;

    static long liveCount();

    void setFeatureType(const char* type) override;
    const char* getFeatureType() const override { return featureType_.c_str(); }
    void setCoordSys(const char* name) override;
    const char* getCoordSys() const override { return coordSys_.c_str(); }

    int32_t getAttribute(const char* name, IORXString& value) const override;
    int32_t getAttributeByString(const IORXString& name, IORXString& value) const override;
    int32_t getAttributeEncoded(const char* name, const char* encoding, IORXString& value) const override;
    int32_t getAttributeInt16(const char* name, int16_t& value) const override;
    int32_t getAttributeInt(const char* name, int32_t& value) const override;
    int32_t getAttributeUInt32(const char* name, uint32_t& value) const override;
    int32_t getAttributeInt64(const char* name, int64_t& value) const override;
    int32_t getAttributeFloat(const char* name, float& value) const override;
    int32_t getAttributeReal(const char* name, double& value) const override;
    int32_t getAttributeBool(const char* name, int32_t& value) const override;
    int32_t attributeExists(const char* name) const override;
    int32_t isAttributeNull(const char* name) const override;
    void getAttributeNames(IORXStringArray& names) const override;
    uint32_t getAttributeCount() const override { return static_cast<uint32_t>(count_); }

    void setAttribute(const char* name, const char* value) override;
    void setAttributeFromString(const char* name, const IORXString& value) override;
    int32_t setAttributeEncoded(const char* name, const char* bytes, uint32_t length,
                                const char* encoding) override;
    void setAttributeUInt8(const char* name, uint8_t value) override;
    void setAttributeInt16(const char* name, int16_t value) override;
    void setAttributeInt(const char* name, int32_t value) override;
    void setAttributeUInt32(const char* name, uint32_t value) override;
    void setAttributeInt64(const char* name, int64_t value) override;
    void setAttributeFloat(const char* name, float value) override;
    void setAttributeReal(const char* name, double value) override;
    void setAttributeBool(const char* name, bool value) override;
    void setAttributeNull(const char* name, int32_t attributeType) override;
    void setSchemaAttribute(const char* name, const char* typeText) override;
    void setListAttribute(const char* name, const IORXStringArray& values) override;
    void setListAttributeEncoded(const IORXString& name, const IORXStringArray& values,
                                 const char* encoding) override;
    void removeAttribute(const char* name) override;
    void clearAttribute(const char* name) override;
    void normalizeAttributeNameCase(int32_t caseMode, const char* pattern, int32_t scope) override;
    void reserveAttributes(uint32_t count) override;

    void copyAttributesTo(IORXFeature& target) const override;
    void cloneInto(IORXFeature& target) const override;
    void swapContents(IORXFeature& other) override;
    void reset() override;
    uint32_t evaluateExpression(const char* expression, IORXString& result) const override;

    void setGeometryType(uint32_t type) override { shape_.type = type; }
    uint32_t getGeometryType() const override;
    void setDimension(int32_t dimension) override;
    int32_t getDimension() const override;
    void addCoordinate(double x, double y, double z) override;
    void addCoordinates(uint32_t count, const double* xs, const double* ys, const double* zs) override;
    int32_t getCoordinate(uint32_t index, double& x, double& y) const override;
    int32_t getCoordinate3D(uint32_t index, double& x, double& y, double& z) const override;
    void getAllCoordinates(double* xs, double* ys, double* zs) const override;
    uint32_t numCoords() const override { return static_cast<uint32_t>(shape_.vertices.size()); }
    double getXCoordinate(uint32_t index) const override;
    double getYCoordinate(uint32_t index) const override;
    void resetCoords() override;
    void offset(double dx, double dy, double dz) override;
    int32_t getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const override;
    int32_t getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                             double& maxZ) const override;
    void generateArc(double cx, double cy, double a, double b, int32_t flags, double startDeg, double endDeg,
                     double rotationDeg) override;
    int32_t queryAreaFlag(int32_t flags) const override;
    int32_t getListAttribute(const char* name, IORXStringArray& values) const override;
    IORXCoordinateList* getCoordinateList(int32_t perPart, int32_t rings) const override;
    void releaseCoordinateList(IORXCoordinateList* list) const override;
    int32_t buildAggregateFromFeatures(IORXFeatureVector& parts) override;
    int32_t buildDonutsFromFeatures(IORXFeatureVector& parts, int32_t flags) override;

    void setGeometry(IORXGeometry* geometry) override;
    IORXGeometry* getGeometry() override { return geometry_; }
    const IORXGeometry* getGeometryConst() const override { return geometry_; }
    IORXGeometry* detachGeometry() override;
    int32_t hasGeometry() const override { return geometry_ != nullptr; }
    void getGeometryAsText(IORXString& text) const override;
    int32_t setGeometryFromText(const char* text) override;
    void declareGeometryTextAttribute(const char* name) override;

    // Direct access for the host's own code (feature files, dumps, tests).
    struct Attribute {
        std::string name;
        AttributeValue value;
    };
    std::span<const Attribute> attributes() const noexcept { return {slots_.data(), count_}; }
    [[gnu::always_inline]] const AttributeValue* find(std::string_view name) const
    {
        const std::size_t at = position(name);
        return at == count_ ? nullptr : &slots_[at].value;
    }
    void setValue(std::string_view name, AttributeValue value);
    const ClassicShape& shape() const noexcept { return shape_; }
    void setShape(ClassicShape shape) { shape_ = std::move(shape); }
    const std::set<std::string>& geometryTextAttributes() const noexcept { return geometryTextAttributes_; }

private:
    // What a lookup compares of a name: its length and its first and last
    // eight bytes (fewer bytes, overlapping, for shorter names).  Names of
    // up to kExactKeyLength bytes are equal exactly when their keys are.
    struct NameKey {
        uint64_t head = 0;
        uint64_t tail = 0;
        std::size_t length = 0;
        bool operator==(const NameKey&) const = default;
    };
    static constexpr std::size_t kExactKeyLength = 16;
    // The hash table has at least this many places, four for each name
    // once the names are more.
    static constexpr std::size_t kSmallestTable = 64;

    static uint64_t load64(const char* p)
    {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint64_t load32(const char* p)
    {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static NameKey keyOf(std::string_view name)
    {
        const char* p = name.data();
        const std::size_t n = name.size();
        NameKey key;
        key.length = n;
        if (n >= 8) {
            key.head = load64(p);
            key.tail = load64(p + n - 8);
        } else if (n >= 4) {
            key.head = load32(p) | load32(p + n - 4) << 32;
        } else if (n > 0) {
            key.head = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 |
                       uint64_t(uint8_t(p[n - 1])) << 16;
        }
        return key;
    }
    // The key's first place in the table (its top bits of a product).
    [[gnu::always_inline]] std::size_t homeOf(const NameKey& key) const
    {
        return static_cast<std::size_t>(((key.head + key.length) ^ key.tail) * 0x9E3779B97F4A7C15ull >>
                                        tableShift_);
    }
    static constexpr uint64_t lengthBit(std::size_t length) { return uint64_t(1) << (length % 64); }

    [[gnu::always_inline]] bool matches(std::size_t at, const NameKey& key, std::string_view name) const
    {
        return keys_[at] == key && (key.length <= kExactKeyLength || slots_[at].name == name);
    }
    // The attribute's place; the attribute count when it has none.  Every
    // lookup goes through here, so it is inline.
    [[gnu::always_inline]] std::size_t position(std::string_view name) const
    {
        // Writers ask for many attributes a feature does not have: most
        // have no name of their length.
        if (!(nameLengths_ & lengthBit(name.size())))
            return count_;
        return position(keyOf(name), name);
    }
    [[gnu::always_inline]] std::size_t position(const NameKey& key, std::string_view name) const
    {
        return std::min(indexed(key, name), count_);  // a slot past the attributes holds none
    }
    static constexpr std::size_t kNotIndexed = SIZE_MAX;
    // The slot of that name among the indexed ones; kNotIndexed when none.
    [[gnu::always_inline]] std::size_t indexed(const NameKey& key, std::string_view name) const
    {
        const std::size_t mask = table_.size() - 1;
        for (std::size_t i = homeOf(key);; i = (i + 1) & mask) {
            const uint32_t entry = table_[i];
            if (entry == 0)
                return kNotIndexed;
            if (matches(entry - 1, key, name))
                return entry - 1;
        }
    }
    // The place in the hash table of an indexed slot.
    std::size_t placeOf(std::size_t at) const;
    // The value of the attribute, added when it is not there, emptied to a
    // text value for the caller to fill in place.
    AttributeValue& slot(std::string_view name);
    // The slot as it was left, for a setter that fills every member.
    // Inline: a row setting the names of the row before in their order
    // finds each in the next slot, and no other slot can hold it, the
    // names being unlike.
    [[gnu::always_inline]] AttributeValue& valueSlot(std::string_view name)
    {
        const NameKey key = keyOf(name);
        if (count_ < indexed_ && matches(count_, key, name))
            return slots_[count_++].value;
        return otherValueSlot(key, name);
    }
    // The same for a name not in the next slot (the rarer part).
    [[gnu::noinline]] AttributeValue& otherValueSlot(const NameKey& key, std::string_view name);
    // The slot at place count_ named as the key says, when its name is
    // another (the rarer part of valueSlot()).
    void nameSlot(const NameKey& key, std::string_view name);
    void setSystemText(const char* name, std::string_view value);
    // A number into the attribute's slot, as the member of its kind.
    template <class Member, class T>
    void setNumber(const char* name, ORXAttributeType type, Member AttributeValue::*member, T value);
    void removeValue(const std::string& name);
    // Keys, the length filter and the hash table made again from the names
    // of the attributes, the slots behind them left out of the index.
    void reindex();
    // Slot `at`, indexed behind the attributes, changes places with the
    // one at count_ (a name of the feature before, set in another order).
    void bringForward(std::size_t at);
    void place(std::size_t at);  // into the hash table, which has room
    void appendPartsOf(const IORXFeature& feature);
    [[gnu::noinline]] void addCoordinateGrowing(const ShapeVertex& v);

    KeptName featureType_;
    KeptName coordSys_;
    // The attributes are the first count_ slots.  A reset keeps the slots
    // (and the storage of their texts) for the next attributes set, as a
    // feature used again for each row takes the same attributes again.
    std::vector<Attribute> slots_;
    std::vector<NameKey> keys_;  // of the names of the slots
    std::size_t count_ = 0;
    // The first indexed_ slots are in the hash table, count_ or more: a
    // reset keeps the index, so that a next feature setting the same names
    // in the same order finds each in the slot it takes, and a lookup
    // ignores the slots from count_ on.  Their names are all different.
    std::size_t indexed_ = 0;
    // The places of the names: open addressing, place + 1 (0: free), a
    // power of two of places at least twice the indexed slots.  The length
    // filter has the lengths of the indexed names.
    std::vector<uint32_t> table_ = std::vector<uint32_t>(kSmallestTable, 0);
    int tableShift_ = 64 - std::countr_zero(kSmallestTable);  // 64 - log2(table size)
    uint64_t nameLengths_ = 0;  // bit (length % 64) set for the length of each name held
    std::u16string decoded_;    // scratch of setAttributeEncoded
    ClassicShape shape_;
    IORXGeometry* geometry_ = nullptr;
    std::set<std::string> geometryTextAttributes_;
};

}  // namespace orxhost
