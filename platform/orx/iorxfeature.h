// The host's feature: a feature type, named typed attributes, a
// coordinate-system name and a shape, held either as classic coordinates
// (a geometry type, a dimension and vertices in parts) or as a host geometry
// object.
//
// Attribute getters answer non-zero when the attribute is present and leave
// their out value untouched when it is absent (callers preset defaults).
// Numeric getters also answer 0 when the stored value does not convert.
//
// List attributes are ordinary attributes whose names carry an index in
// braces: the list "orx_geometry" has the entries "orx_geometry{0}",
// "orx_geometry{1}", ...; a list name with empty braces, such as
// "geodb_text{}.geodb_text_string", places the index between them.
#pragma once

#include "orx/orxapi.h"

#include "orx/iorxstring.h"

#include <cstdint>

class IORXGeometry;
class IORXFeatureVector;
class IORXCoordinateList;

// Classic geometry types of a feature.
enum ORXFeatureGeometryType : uint32_t {
    kORXFeatureNone = 0,
    kORXFeaturePoint = 1,
    kORXFeatureLine = 2,
    kORXFeatureArea = 4,
    kORXFeatureDonut = 8,
    kORXFeatureAggregate = 512,
};

// Host attribute type codes of typed nulls and schema attributes.  The
// codes the readers pass with a null value are fixed: 6 a 16-bit integer,
// 13 a 32-bit integer, 8 and 9 reals, 12 a text, 11 raw bytes (dates and
// blobs); the other kinds take the codes left over.
enum ORXAttributeType : int32_t {
    kORXAttrEncodedString = 1,
    kORXAttrInt8 = 2,
    kORXAttrUInt8 = 3,
    kORXAttrUInt16 = 4,
    kORXAttrUInt32 = 5,
    kORXAttrInt16 = 6,
    kORXAttrInt64 = 7,
    kORXAttrReal32 = 8,
    kORXAttrReal64 = 9,
    kORXAttrUInt64 = 10,
    kORXAttrBinary = 11,
    kORXAttrString = 12,
    kORXAttrInt32 = 13,
    kORXAttrBoolean = 14,
};

class ORX_API IORXFeature {
public:
    virtual ~IORXFeature() = default;  //  0

    // Type and coordinate system.
    virtual void setFeatureType(const char* type) = 0;  //  1
    virtual const char* getFeatureType() const = 0;     //  2
    virtual void setCoordSys(const char* name) = 0;     //  3
    virtual const char* getCoordSys() const = 0;        //  4

    // Attribute getters.
    virtual int32_t getAttribute(const char* name, IORXString& value) const = 0;                //  5
    virtual int32_t getAttributeByString(const IORXString& name, IORXString& value) const = 0;  // 6
    // Bytes of the value in the named encoding ("utf-8", "utf-16le",
    // "orx-binary" for the bytes as stored).
    virtual int32_t getAttributeEncoded(const char* name, const char* encoding,
                                        IORXString& value) const = 0;                 //  7
    virtual int32_t getAttributeInt16(const char* name, int16_t& value) const = 0;    //  8
    virtual int32_t getAttributeInt(const char* name, int32_t& value) const = 0;      //  9
    virtual int32_t getAttributeUInt32(const char* name, uint32_t& value) const = 0;  // 10
    virtual int32_t getAttributeInt64(const char* name, int64_t& value) const = 0;    // 11
    virtual int32_t getAttributeFloat(const char* name, float& value) const = 0;      // 12
    virtual int32_t getAttributeReal(const char* name, double& value) const = 0;      // 13
    // True for "true", "yes", "y", "t" and "1" (any case) or a non-zero
    // number; false for "false", "no", "n", "f", "0" and zero; anything else
    // does not convert.
    virtual int32_t getAttributeBool(const char* name, int32_t& value) const = 0;  // 14
    virtual int32_t attributeExists(const char* name) const = 0;                   // 15
    // Present and holding a typed null (or an empty text).
    virtual int32_t isAttributeNull(const char* name) const = 0;       // 16
    virtual void getAttributeNames(IORXStringArray& names) const = 0;  // 17
    virtual uint32_t getAttributeCount() const = 0;                    // 18

    // Attribute setters; each replaces the value.
    virtual void setAttribute(const char* name, const char* value) = 0;                  // 19
    virtual void setAttributeFromString(const char* name, const IORXString& value) = 0;  // 20
    // `length` bytes in the named encoding; the value keeps its encoding.
    virtual int32_t setAttributeEncoded(const char* name, const char* bytes, uint32_t length,
                                        const char* encoding) = 0;               // 21
    virtual void setAttributeUInt8(const char* name, uint8_t value) = 0;         // 22
    virtual void setAttributeInt16(const char* name, int16_t value) = 0;         // 23
    virtual void setAttributeInt(const char* name, int32_t value) = 0;           // 24
    virtual void setAttributeUInt32(const char* name, uint32_t value) = 0;       // 25
    virtual void setAttributeInt64(const char* name, int64_t value) = 0;         // 26
    virtual void setAttributeFloat(const char* name, float value) = 0;           // 27
    virtual void setAttributeReal(const char* name, double value) = 0;           // 28
    virtual void setAttributeBool(const char* name, bool value) = 0;             // 29
    virtual void setAttributeNull(const char* name, int32_t attributeType) = 0;  // 30
    // A schema feature's declaration of an attribute and its type text.
    virtual void setSchemaAttribute(const char* name, const char* typeText) = 0;         // 31
    virtual void setListAttribute(const char* name, const IORXStringArray& values) = 0;  // 32
    virtual void setListAttributeEncoded(const IORXString& name, const IORXStringArray& values,
                                         const char* encoding) = 0;  // 33
    virtual void removeAttribute(const char* name) = 0;              // 34
    // Keeps the attribute but empties its value.
    virtual void clearAttribute(const char* name) = 0;  // 35
    // Names matching `pattern` (a regular expression, ".*" for all) change
    // case: 1 lower, 2 upper; `scope` 2 applies to list entries too.
    virtual void normalizeAttributeNameCase(int32_t caseMode, const char* pattern, int32_t scope) = 0;  // 36
    virtual void reserveAttributes(uint32_t count) = 0;                                                 // 37

    // Whole feature.
    virtual void copyAttributesTo(IORXFeature& target) const = 0;  // 38
    virtual void cloneInto(IORXFeature& target) const = 0;         // 39
    virtual void swapContents(IORXFeature& other) = 0;             // 40
    // Empties the feature: no type, attributes, coordinate system or shape.
    virtual void reset() = 0;  // 41
    // Evaluates one of the host's "@Function(...)" expressions; 0 on success.
    virtual uint32_t evaluateExpression(const char* expression, IORXString& result) const = 0;  // 42

    // Classic shape.
    virtual void setGeometryType(uint32_t type) = 0;               // 43
    virtual uint32_t getGeometryType() const = 0;                  // 44
    virtual void setDimension(int32_t dimension) = 0;              // 45
    virtual int32_t getDimension() const = 0;                      // 46
    virtual void addCoordinate(double x, double y, double z) = 0;  // 47
    // `zs` may be null (z stays NaN).
    virtual void addCoordinates(uint32_t count, const double* xs, const double* ys,
                                const double* zs) = 0;                              // 48
    virtual int32_t getCoordinate(uint32_t index, double& x, double& y) const = 0;  // 49 (0 = ok)
    virtual int32_t getCoordinate3D(uint32_t index, double& x, double& y, double& z) const = 0;  // 50
    virtual void getAllCoordinates(double* xs, double* ys, double* zs) const = 0;                // 51
    virtual uint32_t numCoords() const = 0;                                                      // 52
    virtual double getXCoordinate(uint32_t index) const = 0;   // 53 (NaN past the end)
    virtual double getYCoordinate(uint32_t index) const = 0;   // 54
    virtual void resetCoords() = 0;                            // 55
    virtual void offset(double dx, double dy, double dz) = 0;  // 56
    // Non-zero when the bounding box cannot be had (no coordinates).
    virtual int32_t getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const = 0;  // 57
    virtual int32_t getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                                     double& maxZ) const = 0;  // 58
    // Appends the vertices of an elliptic arc around (cx, cy) with semi-axes
    // a and b, from startDeg to endDeg counter-clockwise, the ellipse rotated
    // by rotationDeg.
    virtual void generateArc(double cx, double cy, double a, double b, int32_t flags, double startDeg,
                             double endDeg, double rotationDeg) = 0;  // 59
    // Non-zero when an area shape must not be converted (not closed, fewer
    // than four vertices).
    virtual int32_t queryAreaFlag(int32_t flags) const = 0;  // 60
    // The entries of a list attribute (see the header comment); non-zero
    // when the list has at least one entry.
    virtual int32_t getListAttribute(const char* name, IORXStringArray& values) const = 0;  // 61

    // Parts of the classic shape.  `perPart` 1 gives one part per aggregate
    // part (0 gives the whole shape as one part); `rings` 1 gives the rings
    // of donut parts as parts of their own.  The list is lent until
    // releaseCoordinateList.
    virtual IORXCoordinateList* getCoordinateList(int32_t perPart, int32_t rings) const = 0;  // 62
    virtual void releaseCoordinateList(IORXCoordinateList* list) const = 0;                   // 63
    // Makes this feature's shape the aggregate (or polygons with holes) of
    // the shapes of the vector's features; non-zero on failure.
    virtual int32_t buildAggregateFromFeatures(IORXFeatureVector& parts) = 0;              // 64
    virtual int32_t buildDonutsFromFeatures(IORXFeatureVector& parts, int32_t flags) = 0;  // 65

    // Geometry object.
    virtual void setGeometry(IORXGeometry* geometry) = 0;      // 66 (takes it)
    virtual IORXGeometry* getGeometry() = 0;                   // 67 (lends it)
    virtual const IORXGeometry* getGeometryConst() const = 0;  // 68
    virtual IORXGeometry* detachGeometry() = 0;                // 69 (gives it)
    virtual int32_t hasGeometry() const = 0;                   // 70
    // The geometry in the host's text form; empty when there is none.
    virtual void getGeometryAsText(IORXString& text) const = 0;  // 71
    // 0 when the text gave a geometry.
    virtual int32_t setGeometryFromText(const char* text) = 0;  // 72
    // Declares that the named attribute holds a geometry in the text form.
    virtual void declareGeometryTextAttribute(const char* name) = 0;  // 73

    // Names other callers use for the operations above.
    const char* getCoordinateSystem() const { return getCoordSys(); }
    int32_t getAttributeByName(const char* name, IORXString& value) const
    {
        return getAttribute(name, value);
    }
    int32_t getAttributeEncoded(const IORXString& name, const char* encoding, IORXString& value) const;
    int32_t getAttributeInt32(const char* name, int32_t& value) const { return getAttributeInt(name, value); }
    int32_t getAttributeNumeric(const char* name, int32_t& value) const
    {
        return getAttributeInt(name, value);
    }
    int32_t getAttributeDouble(const char* name, double& value) const
    {
        return getAttributeReal(name, value);
    }
    int32_t getAttributeReal64(const char* name, double& value) const
    {
        return getAttributeReal(name, value);
    }
    int32_t hasAttribute(const char* name) const { return attributeExists(name); }
    void setAttributeDouble(const char* name, double value) { setAttributeReal(name, value); }
    void setAttributeReal64(const char* name, double value) { setAttributeReal(name, value); }
    void swapWith(IORXFeature& other) { swapContents(other); }
    uint32_t coordinateCount() const { return numCoords(); }
    void clearCoordinates() { resetCoords(); }
    IORXGeometry* geometry() { return getGeometry(); }
    IORXGeometry* removeGeometry() { return detachGeometry(); }
};

// The classic shape of a feature, part by part.  A part is a run of vertices
// with its own geometry type (a donut part has type 8 and rings).
class ORX_API IORXCoordinateList {
public:
    virtual ~IORXCoordinateList() = default;
    // True while the current part exists.
    virtual int32_t hasCoordinates() const = 0;
    // Vertices of the current part.
    virtual uint32_t count() const = 0;
    virtual double getX(uint32_t index) const = 0;
    virtual double getY(uint32_t index) const = 0;
    virtual double getZ(uint32_t index) const = 0;
    virtual uint32_t partGeometryType() const = 0;
    // Moves to the next part; the consumer of a part calls it once done.
    virtual void nextPart() = 0;
    // The rings of the current donut part as a list of their own, lent until
    // releasePartList.
    virtual IORXCoordinateList* takePartList(int32_t perPart, int32_t rings) = 0;
    virtual void releasePartList(IORXCoordinateList* list) = 0;
};

inline int32_t IORXFeature::getAttributeEncoded(const IORXString& name, const char* encoding,
                                                IORXString& value) const
{
    return getAttributeEncoded(name.data(), encoding, value);
}
