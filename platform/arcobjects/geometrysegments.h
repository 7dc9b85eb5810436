// Curves and segments: lines, circular arcs, elliptic arcs and cubic Bezier
// curves, with their Z and M values and the three-point description of
// circular arcs.
#pragma once

#include "arcobjects/geometry.h"

// Anything with a from point, a to point and a length.
struct ICurve : IGeometry {
    static constexpr IID iid = com::makeGuid("1B077916-38C5-11D0-92D2-00805F7C28B0");
    using bases = com::Bases<IGeometry>;

    virtual HRESULT get_Length(double* length) = 0;
    virtual HRESULT get_FromPoint(IPoint** from) = 0;
    virtual HRESULT put_FromPoint(IPoint* from) = 0;
    virtual HRESULT QueryFromPoint(IPoint* from) = 0;
    virtual HRESULT get_ToPoint(IPoint** to) = 0;
    virtual HRESULT put_ToPoint(IPoint* to) = 0;
    virtual HRESULT QueryToPoint(IPoint* to) = 0;
    // The point at a distance along the curve (or at a ratio of its length);
    // Z and M are interpolated.  Outside the curve the point is clamped to
    // the ends unless the extension says to extend along the tangent.
    virtual HRESULT QueryPoint(esriSegmentExtension extension, double distanceAlongCurve,
                               VARIANT_BOOL asRatio, IPoint* outPoint) = 0;
    virtual HRESULT ReverseOrientation() = 0;
    virtual HRESULT get_IsClosed(VARIANT_BOOL* closed) = 0;
};

// The curve interface as the text placement asks for it; every curve
// (segment, path, ring, polyline, polygon) answers it.
struct IPolycurve : ICurve {
    static constexpr IID iid = com::makeGuid("F2485894-4CBD-11D1-834E-0000F8775BE9");
    using bases = com::Bases<ICurve>;
};

struct ISegment : ICurve {
    static constexpr IID iid = com::makeGuid("F2C4F0DE-C5AE-11D0-8307-0000F8034032");
    using bases = com::Bases<ICurve>;

    virtual HRESULT QueryWKSFromPoint(WKSPoint* from) = 0;
    virtual HRESULT QueryWKSToPoint(WKSPoint* to) = 0;
};

struct ILine : ISegment {
    static constexpr IID iid = com::makeGuid("FEA4C71C-C5AE-11D0-8307-0000F8034032");
    using bases = com::Bases<ISegment>;

    virtual HRESULT PutCoords(IPoint* from, IPoint* to) = 0;
    virtual HRESULT QueryCoords(IPoint* from, IPoint* to) = 0;
    // Direction from the from point to the to point, radians (atan2).
    virtual HRESULT get_Angle(double* angle) = 0;
};

struct ISegmentM : IUnknown {
    static constexpr IID iid = com::makeGuid("48CF4C91-E3D5-11D2-9F2E-00C04F6BDF0D");

    virtual HRESULT QueryMs(double* fromM, double* toM) = 0;
    virtual HRESULT SetMs(double fromM, double toM) = 0;
};

struct ISegmentZ : IUnknown {
    static constexpr IID iid = com::makeGuid("61B43A4B-E3D5-11D2-9F2E-00C04F6BDF0D");

    virtual HRESULT GetZs(double* fromZ, double* toZ) = 0;
    virtual HRESULT SetZs(double fromZ, double toZ) = 0;
};

// A circular arc around a centre.  Angles are radians; a positive central
// angle runs counter-clockwise.  An arc whose points are collinear is a
// line: it has no centre point and an infinite radius.
struct ICircularArc : ISegment {
    static constexpr IID iid = com::makeGuid("991F5C10-BC4C-11D0-8303-0000F8034032");
    using bases = com::Bases<ISegment>;

    // A new point, or null for an arc that is a line.
    virtual HRESULT get_CenterPoint(IPoint** centre) = 0;
    virtual HRESULT QueryCenterPoint(IPoint* centre) = 0;
    virtual HRESULT get_Radius(double* radius) = 0;
    virtual HRESULT get_FromAngle(double* angle) = 0;
    virtual HRESULT get_ToAngle(double* angle) = 0;
    virtual HRESULT get_CentralAngle(double* angle) = 0;
    virtual HRESULT get_IsCounterClockwise(VARIANT_BOOL* ccw) = 0;
    virtual HRESULT get_IsLine(VARIANT_BOOL* line) = 0;
    virtual HRESULT get_IsMinor(VARIANT_BOOL* minor) = 0;
    virtual HRESULT get_ChordHeight(double* height) = 0;
    // The arc from `from` to `to` around `centre`; the end points are kept
    // and the centre moved onto their bisector when the two radii differ.
    virtual HRESULT PutCoords(IPoint* centre, IPoint* from, IPoint* to, esriArcOrientation orientation) = 0;
    virtual HRESULT PutCoordsByAngle(IPoint* centre, double fromAngle, double centralAngle,
                                     double radius) = 0;
};

struct IConstructCircularArc : IUnknown {
    static constexpr IID iid = com::makeGuid("91B6F492-C70A-11D0-8307-0000F8034032");

    // The arc from `from` through `middle` to `to`; it records the middle
    // point in its curve description.
    virtual HRESULT ConstructThreePoints(IPoint* from, IPoint* middle, IPoint* to,
                                         VARIANT_BOOL useExistingCentre) = 0;
};

// The curve description record of a segment: 24 bytes, packed on 4-byte
// boundaries (so its doubles are misaligned: copy them, never bind a
// reference to them).  Bit 0x80 of the flags marks a circular arc defined
// by an interior point.
#pragma pack(push, 4)
struct CurveDescriptionRecord {
    int32_t reserved;
    double interiorX;
    double interiorY;
    int32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(CurveDescriptionRecord) == 24, "the curve description is 24 bytes");

inline constexpr int32_t kCurveDescriptionInteriorPoint = 0x80;

struct ISegmentCurveDescription : IUnknown {
    static constexpr IID iid = com::makeGuid("60578E87-CB38-4B4C-81EC-B854C0B600DF");

    // selector -1 reads the whole record; size receives its byte count.
    virtual HRESULT ReadCurveDescription(LONG selector, CurveDescriptionRecord* record, LONG* size) = 0;
    // The segment's end points as x/y pairs (checked against the segment),
    // four reserved zeros, the record; size receives the bytes taken.
    virtual HRESULT WriteCurveDescription(const WKSPoint* from, const WKSPoint* to, LONG reserved1,
                                          LONG reserved2, LONG reserved3, LONG reserved4,
                                          const CurveDescriptionRecord* record, LONG* size) = 0;
};

// An elliptic arc.  Its angles are polar angles in radians: with
// ellipseStd true they are measured in the ellipse's own frame (from its
// major axis, the rotation given separately), with ellipseStd false from the
// x axis.  The axis ratio is minor / major.
struct IEllipticArc : ISegment {
    static constexpr IID iid = com::makeGuid("FA44C5F5-16C6-11D2-AA7A-00C04FA37BA4");
    using bases = com::Bases<ISegment>;

    // The arc around `centre` with the given rotation and axis ratio through
    // `from` and `to`.  When the two points do not lie on one ellipse of
    // that ratio, the ellipse through both with that centre and rotation is
    // taken (its ratio then differs from the one asked for).
    virtual HRESULT PutCoords(VARIANT_BOOL ellipseStd, IPoint* centre, IPoint* from, IPoint* to,
                              double rotation, double minorMajorRatio, esriArcOrientation orientation) = 0;
    virtual HRESULT PutCoordsByAngle(VARIANT_BOOL ellipseStd, IPoint* centre, double fromAngle,
                                     double centralAngle, double rotation, double semiMajor,
                                     double minorMajorRatio) = 0;
    virtual HRESULT QueryCoordsByAngle(VARIANT_BOOL ellipseStd, IPoint* centre, double* fromAngle,
                                       double* centralAngle, double* rotation, double* semiMajor,
                                       double* minorMajorRatio) = 0;
    virtual HRESULT GetAxes(double* semiMajor, double* semiMinor, double* minorMajorRatio) = 0;
    virtual HRESULT get_CenterPoint(IPoint** centre) = 0;
    virtual HRESULT get_Rotation(double* rotation) = 0;
    virtual HRESULT get_IsCounterClockwise(VARIANT_BOOL* ccw) = 0;
    virtual HRESULT get_IsLine(VARIANT_BOOL* line) = 0;
    virtual HRESULT get_IsCircular(VARIANT_BOOL* circular) = 0;
    virtual HRESULT get_IsMinor(VARIANT_BOOL* minor) = 0;
};

// A cubic Bezier curve: control points 0 (from), 1, 2 and 3 (to).
struct IBezierCurve : ISegment {
    static constexpr IID iid = com::makeGuid("367F4084-14B7-4F84-9D0E-8CE7572223DE");
    using bases = com::Bases<ISegment>;

    virtual HRESULT QueryCoord(LONG index, IPoint* point) = 0;
    virtual HRESULT PutCoord(LONG index, IPoint* point) = 0;
    virtual HRESULT PutCoords(LONG count, IPoint** points) = 0;
};

inline constexpr IID IID_ICurve = ICurve::iid;
inline constexpr IID IID_IPolycurve = IPolycurve::iid;
inline constexpr IID IID_ISegment = ISegment::iid;
inline constexpr IID IID_ILine = ILine::iid;
inline constexpr IID IID_ISegmentM = ISegmentM::iid;
inline constexpr IID IID_ISegmentZ = ISegmentZ::iid;
inline constexpr IID IID_ICircularArc = ICircularArc::iid;
inline constexpr IID IID_IConstructCircularArc = IConstructCircularArc::iid;
inline constexpr IID IID_ISegmentCurveDescription = ISegmentCurveDescription::iid;
inline constexpr IID IID_IEllipticArc = IEllipticArc::iid;
inline constexpr IID IID_IBezierCurve = IBezierCurve::iid;

COM_SMARTPTR_TYPEDEF(ICurve);
COM_SMARTPTR_TYPEDEF(IPolycurve);
COM_SMARTPTR_TYPEDEF(ISegment);
COM_SMARTPTR_TYPEDEF(ILine);
COM_SMARTPTR_TYPEDEF(ISegmentM);
COM_SMARTPTR_TYPEDEF(ISegmentZ);
COM_SMARTPTR_TYPEDEF(ICircularArc);
COM_SMARTPTR_TYPEDEF(IConstructCircularArc);
COM_SMARTPTR_TYPEDEF(ISegmentCurveDescription);
COM_SMARTPTR_TYPEDEF(IEllipticArc);
COM_SMARTPTR_TYPEDEF(IBezierCurve);
