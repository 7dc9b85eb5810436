// Collections of points, segments and parts, and the shapes made of them:
// paths, rings, polylines, polygons and multipoints.
//
// The before/after arguments of the Add methods are VARIANT indexes; the
// missing-argument VARIANT (VT_ERROR, DISP_E_PARAMNOTFOUND) or a null
// pointer appends at the end.  Parts handed out by a collection are the
// collection's own objects; points and segments handed out are copies.
#pragma once

#include "arcobjects/geometrysegments.h"

struct IEnumVertex : IUnknown {
    static constexpr IID iid = com::makeGuid("BB869A9C-3D4D-4ACB-9E8C-A5863D2D012E");

    // S_FALSE with a null point at the end.
    virtual HRESULT Next(IPoint** point, LONG* partIndex, LONG* vertexIndex) = 0;
    virtual HRESULT Reset() = 0;
};

struct IPointCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("DE08A214-4FC2-11D1-834E-0000F8775BE9");

    virtual HRESULT get_PointCount(LONG* count) = 0;
    virtual HRESULT get_Point(LONG index, IPoint** point) = 0;
    virtual HRESULT QueryPoint(LONG index, IPoint* point) = 0;
    virtual HRESULT AddPoint(IPoint* point, VARIANT* before, VARIANT* after) = 0;
    virtual HRESULT UpdatePoint(LONG index, IPoint* point) = 0;
    virtual HRESULT RemovePoints(LONG index, LONG count) = 0;
    virtual HRESULT AddPointCollection(IPointCollection* points) = 0;
    virtual HRESULT AddWKSPoints(LONG count, WKSPoint* points) = 0;
    virtual HRESULT QueryWKSPoints(LONG index, LONG count, WKSPoint* points) = 0;
    virtual HRESULT get_EnumVertices(IEnumVertex** vertices) = 0;
};

struct IEnumSegment : IUnknown {
    static constexpr IID iid = com::makeGuid("1FD3269D-2015-45B9-9357-4E36CEDCF40C");

    // S_FALSE with a null segment at the end.
    virtual HRESULT Next(ISegment** segment, LONG* partIndex, LONG* segmentIndex) = 0;
    virtual HRESULT Reset() = 0;
    // The next Next returns segment `segmentIndex` of part `partIndex`.
    virtual HRESULT ResetToIndex(LONG partIndex, LONG segmentIndex) = 0;
};

struct ISegmentCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("B3FE6B20-4FC2-11D1-834E-0000F8775BE9");

    virtual HRESULT get_SegmentCount(LONG* count) = 0;
    virtual HRESULT get_Segment(LONG index, ISegment** segment) = 0;
    // In a polyline or polygon a segment that does not start where the last
    // part ends starts a new part; in a path a connecting line is added.
    virtual HRESULT AddSegment(ISegment* segment, VARIANT* before, VARIANT* after) = 0;
    virtual HRESULT AddSegmentCollection(ISegmentCollection* segments) = 0;
    virtual HRESULT RemoveSegments(LONG index, LONG count, VARIANT_BOOL closeGap) = 0;
    virtual HRESULT get_EnumSegments(IEnumSegment** segments) = 0;
    virtual HRESULT HasNonLinearSegments(VARIANT_BOOL* nonLinear) = 0;
    // Replaces the contents by the envelope's boundary, clockwise.
    virtual HRESULT SetRectangle(IEnvelope* envelope) = 0;
};

struct IGeometryCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("C801565E-99CA-11D0-82F7-0000F8034032");

    virtual HRESULT get_GeometryCount(LONG* count) = 0;
    virtual HRESULT get_Geometry(LONG index, IGeometry** part) = 0;
    virtual HRESULT AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after) = 0;
    virtual HRESULT AddGeometryCollection(IGeometryCollection* parts) = 0;
    virtual HRESULT RemoveGeometries(LONG index, LONG count) = 0;
    virtual HRESULT GeometriesChanged() = 0;
};

struct IPath : ICurve {
    static constexpr IID iid = com::makeGuid("B3E3FA2C-928B-4F93-9600-054BFB34E855");
    using bases = com::Bases<ICurve>;
};

// A closed path.  Exterior rings run clockwise, interior rings counter-clockwise.
struct IRing : ICurve {
    static constexpr IID iid = com::makeGuid("592121AE-4CC8-11D1-834E-0000F8775BE9");
    using bases = com::Bases<ICurve>;

    virtual HRESULT get_IsExterior(VARIANT_BOOL* exterior) = 0;
    // Adds a closing line when the last point differs from the first.
    virtual HRESULT Close() = 0;
};

struct IPolyline : ICurve {
    static constexpr IID iid = com::makeGuid("26438179-E036-4EB2-9E37-9B070C2C1284");
    using bases = com::Bases<ICurve>;

    // Splits the parts where they cross or touch each other, so that they
    // meet only at part ends.
    virtual HRESULT SimplifyNetwork() = 0;
};

// Exterior rings and their interior rings.  A polygon that is not simple
// reports no exterior rings.
struct IPolygon : ICurve {
    static constexpr IID iid = com::makeGuid("A4C490B8-9441-11D0-82F7-0000F8034032");
    using bases = com::Bases<ICurve>;

    virtual HRESULT get_ExteriorRingCount(LONG* count) = 0;
    virtual HRESULT get_InteriorRingCount(IRing* exteriorRing, LONG* count) = 0;
    // rings holds room for ExteriorRingCount (InteriorRingCount) entries.
    virtual HRESULT QueryExteriorRings(IRing** rings) = 0;
    virtual HRESULT QueryInteriorRings(IRing* exteriorRing, IRing** rings) = 0;
    virtual HRESULT Close() = 0;
};

struct IPolygon2 : IPolygon {
    static constexpr IID iid = com::makeGuid("55E67F71-30FF-11D4-9F5E-00C04F6BDF0D");
    using bases = com::Bases<IPolygon>;

    // At most `count` rings are written; fewer rings than count is fine.
    virtual HRESULT QueryExteriorRingsEx(LONG count, IRing** rings) = 0;
    virtual HRESULT QueryInteriorRingsEx(IRing* exteriorRing, LONG count, IRing** rings) = 0;
};

struct IMultipoint : IGeometry {
    static constexpr IID iid = com::makeGuid("E3C480F4-4C50-4FDA-999C-8303FBED3E11");
    using bases = com::Bases<IGeometry>;
};

struct IConstructMultipoint : IUnknown {
    static constexpr IID iid = com::makeGuid("E719E36D-55AF-4709-9E9C-715028F5C557");

    // Replaces the points by `count` points at equal distances along the
    // curve, from its from point to its to point.
    virtual HRESULT ConstructDivideEqual(ICurve* curve, LONG count) = 0;
};

inline constexpr IID IID_IEnumVertex = IEnumVertex::iid;
inline constexpr IID IID_IPointCollection = IPointCollection::iid;
inline constexpr IID IID_IEnumSegment = IEnumSegment::iid;
inline constexpr IID IID_ISegmentCollection = ISegmentCollection::iid;
inline constexpr IID IID_IGeometryCollection = IGeometryCollection::iid;
inline constexpr IID IID_IPath = IPath::iid;
inline constexpr IID IID_IRing = IRing::iid;
inline constexpr IID IID_IPolyline = IPolyline::iid;
inline constexpr IID IID_IPolygon = IPolygon::iid;
inline constexpr IID IID_IPolygon2 = IPolygon2::iid;
inline constexpr IID IID_IMultipoint = IMultipoint::iid;
inline constexpr IID IID_IConstructMultipoint = IConstructMultipoint::iid;

COM_SMARTPTR_TYPEDEF(IEnumVertex);
COM_SMARTPTR_TYPEDEF(IPointCollection);
COM_SMARTPTR_TYPEDEF(IEnumSegment);
COM_SMARTPTR_TYPEDEF(ISegmentCollection);
COM_SMARTPTR_TYPEDEF(IGeometryCollection);
COM_SMARTPTR_TYPEDEF(IPath);
COM_SMARTPTR_TYPEDEF(IRing);
COM_SMARTPTR_TYPEDEF(IPolyline);
COM_SMARTPTR_TYPEDEF(IPolygon);
COM_SMARTPTR_TYPEDEF(IPolygon2);
COM_SMARTPTR_TYPEDEF(IMultipoint);
COM_SMARTPTR_TYPEDEF(IConstructMultipoint);
