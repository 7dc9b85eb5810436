// The geometry base interfaces: IGeometry, awareness of Z, M and point IDs,
// cloning, points, envelopes and areas.  Segments, collections, topology and
// multipatches have headers of their own; geometryclasses.h holds the CLSIDs.
#pragma once

#include "arcobjects/geometryenums.h"
#include "arcobjects/spatialreference.h"
#include "com/ptr.h"
#include "com/unknown.h"
#include "com/variant.h"

struct IEnvelope;

// Every shape.  An empty geometry has no coordinates; its envelope is empty.
struct IGeometry : IUnknown {
    static constexpr IID iid = com::makeGuid("1B07790D-38C5-11D0-92D2-00805F7C28B0");

    virtual HRESULT get_GeometryType(esriGeometryType* type) = 0;
    virtual HRESULT get_Dimension(esriGeometryDimension* dimension) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
    virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;
    virtual HRESULT SetEmpty() = 0;
    virtual HRESULT QueryEnvelope(IEnvelope* envelope) = 0;
    virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;
    // Rounds every coordinate to the spatial reference's grid.
    virtual HRESULT SnapToSpatialReference() = 0;
};

struct IZAware : IUnknown {
    static constexpr IID iid = com::makeGuid("EFEEB8B3-DC23-11D2-9F2E-00C04F6BDF0D");

    virtual HRESULT get_ZAware(VARIANT_BOOL* aware) = 0;
    virtual HRESULT put_ZAware(VARIANT_BOOL aware) = 0;
    // True when no Z of the geometry is NaN.
    virtual HRESULT get_ZSimple(VARIANT_BOOL* simple) = 0;
    virtual HRESULT DropZs() = 0;
};

struct IMAware : IUnknown {
    static constexpr IID iid = com::makeGuid("52C59396-D744-11D2-9F34-00C04F6BDF06");

    virtual HRESULT get_MAware(VARIANT_BOOL* aware) = 0;
    virtual HRESULT put_MAware(VARIANT_BOOL aware) = 0;
    virtual HRESULT get_MSimple(VARIANT_BOOL* simple) = 0;
    virtual HRESULT DropMs() = 0;
};

struct IPointIDAware : IUnknown {
    static constexpr IID iid = com::makeGuid("F13F9C1C-F3CB-4774-84F8-AC60BD337020");

    virtual HRESULT get_PointIDAware(VARIANT_BOOL* aware) = 0;
    virtual HRESULT put_PointIDAware(VARIANT_BOOL aware) = 0;
    virtual HRESULT DropPointIDs() = 0;
};

struct IClone : IUnknown {
    static constexpr IID iid = com::makeGuid("9BFF8AEB-E415-11D0-943C-080009EEBECB");

    virtual HRESULT Clone(IClone** copy) = 0;
    virtual HRESULT Assign(IClone* source) = 0;
    // Same kind, awareness, coordinates, curves and attributes.
    virtual HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) = 0;
    // The very same object.
    virtual HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) = 0;
};

// A point: X and Y (NaN while empty), Z and M (NaN until set), an ID.
struct IPoint : IGeometry {
    static constexpr IID iid = com::makeGuid("1B077915-38C5-11D0-92D2-00805F7C28B0");
    using bases = com::Bases<IGeometry>;

    virtual HRESULT QueryCoords(double* x, double* y) = 0;
    virtual HRESULT PutCoords(double x, double y) = 0;
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT put_X(double x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT put_Y(double y) = 0;
    virtual HRESULT get_Z(double* z) = 0;
    virtual HRESULT put_Z(double z) = 0;
    virtual HRESULT get_M(double* m) = 0;
    virtual HRESULT put_M(double m) = 0;
    virtual HRESULT get_ID(LONG* id) = 0;
    virtual HRESULT put_ID(LONG id) = 0;
};

// An axis-aligned rectangle, with Z and M ranges.
struct IEnvelope : IGeometry {
    static constexpr IID iid = com::makeGuid("8C73E2F3-1662-4034-B18A-DAF1BC12BAA0");
    using bases = com::Bases<IGeometry>;

    virtual HRESULT get_XMin(double* value) = 0;
    virtual HRESULT put_XMin(double value) = 0;
    virtual HRESULT get_YMin(double* value) = 0;
    virtual HRESULT put_YMin(double value) = 0;
    virtual HRESULT get_XMax(double* value) = 0;
    virtual HRESULT put_XMax(double value) = 0;
    virtual HRESULT get_YMax(double* value) = 0;
    virtual HRESULT put_YMax(double value) = 0;
    virtual HRESULT get_ZMin(double* value) = 0;
    virtual HRESULT put_ZMin(double value) = 0;
    virtual HRESULT get_ZMax(double* value) = 0;
    virtual HRESULT put_ZMax(double value) = 0;
    virtual HRESULT get_MMin(double* value) = 0;
    virtual HRESULT put_MMin(double value) = 0;
    virtual HRESULT get_MMax(double* value) = 0;
    virtual HRESULT put_MMax(double value) = 0;
    virtual HRESULT get_Width(double* width) = 0;
    virtual HRESULT get_Height(double* height) = 0;
    virtual HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) = 0;
    // Corners in any order; the envelope keeps them sorted.
    virtual HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) = 0;
    virtual HRESULT QueryWKSCoords(WKSEnvelope* coords) = 0;
    virtual HRESULT PutWKSCoords(WKSEnvelope* coords) = 0;
    virtual HRESULT Union(IEnvelope* other) = 0;
    virtual HRESULT Intersect(IEnvelope* other) = 0;
    virtual HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) = 0;
};

// Area and centroid of rings, polygons and envelopes.  Area is positive for
// exterior (clockwise) rings.
struct IArea : IUnknown {
    static constexpr IID iid = com::makeGuid("3E92FA4D-D927-4CDF-80AF-652BDCCE940C");

    virtual HRESULT get_Area(double* area) = 0;
    virtual HRESULT get_Centroid(IPoint** centroid) = 0;
    virtual HRESULT QueryCentroid(IPoint* centroid) = 0;
};

inline constexpr IID IID_IGeometry = IGeometry::iid;
inline constexpr IID IID_IZAware = IZAware::iid;
inline constexpr IID IID_IMAware = IMAware::iid;
inline constexpr IID IID_IPointIDAware = IPointIDAware::iid;
inline constexpr IID IID_IClone = IClone::iid;
inline constexpr IID IID_IPoint = IPoint::iid;
inline constexpr IID IID_IEnvelope = IEnvelope::iid;
inline constexpr IID IID_IArea = IArea::iid;

COM_SMARTPTR_TYPEDEF(IGeometry);
COM_SMARTPTR_TYPEDEF(IZAware);
COM_SMARTPTR_TYPEDEF(IMAware);
COM_SMARTPTR_TYPEDEF(IPointIDAware);
COM_SMARTPTR_TYPEDEF(IClone);
COM_SMARTPTR_TYPEDEF(IPoint);
COM_SMARTPTR_TYPEDEF(IEnvelope);
COM_SMARTPTR_TYPEDEF(IArea);
