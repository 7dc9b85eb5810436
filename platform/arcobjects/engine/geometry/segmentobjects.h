// The segment classes: line, circular arc, elliptic arc and Bezier curve.
// SegmentObject implements what they share (ICurve, ISegment, ISegmentM,
// ISegmentZ) over one plain segment.
#pragma once

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/pointobject.h"
#include "arcobjects/geometrysegments.h"

namespace aoengine {

template <class Derived, class Specific, class... More>
class SegmentObject
    : public GeometryObject<Derived, Specific, IPolycurve, ISegmentM, ISegmentZ, IZAware, IMAware,
                            IPointIDAware, IClone, ITransform2D, IRelationalOperator, More...> {
public:
    // ICurve
    HRESULT get_Length(double* length);
    [[gnu::noinline]] HRESULT lengthWatched(double* length);
    HRESULT get_FromPoint(IPoint** from) { return endPoint("ICurve::get_FromPoint", false, from); }
    HRESULT get_ToPoint(IPoint** to) { return endPoint("ICurve::get_ToPoint", true, to); }
    HRESULT put_FromPoint(IPoint* from) { return putEnd("ICurve::put_FromPoint", false, from); }
    HRESULT put_ToPoint(IPoint* to) { return putEnd("ICurve::put_ToPoint", true, to); }
    HRESULT QueryFromPoint(IPoint* from) { return queryEnd("ICurve::QueryFromPoint", false, from); }
    HRESULT QueryToPoint(IPoint* to) { return queryEnd("ICurve::QueryToPoint", true, to); }
    HRESULT QueryPoint(esriSegmentExtension extension, double distance, VARIANT_BOOL asRatio, IPoint* out);
    HRESULT ReverseOrientation();
    HRESULT get_IsClosed(VARIANT_BOOL* closed);
    // ISegment
    HRESULT QueryWKSFromPoint(WKSPoint* from);
    HRESULT QueryWKSToPoint(WKSPoint* to);
    // ISegmentM, ISegmentZ
    HRESULT QueryMs(double* fromM, double* toM);
    HRESULT SetMs(double fromM, double toM);
    HRESULT GetZs(double* fromZ, double* toZ);
    HRESULT SetZs(double fromZ, double toZ);

    esriGeometryDimension dimension() const { return esriGeometry1Dimension; }
    void writeShape(geom::Shape& shape) const
    {
        shape.parts.assign(1, geom::Part{});
        shape.parts[0].vertices = {segment_.from, segment_.to};
        shape.parts[0].curves = {segment_.curve};
    }
    void readShape(const geom::Shape& shape);
    // Takes the segment and the awareness, as readShape does from a shape of
    // one segment: the class keeps its own kind of curve.
    void takeSegment(const geom::Segment& segment, bool zAware, bool mAware)
    {
        const geom::CurveKind kind = segment_.curve.kind;
        this->zAware_ = zAware;
        this->mAware_ = mAware;
        this->idAware_ = false;
        segment_ = segment;
        segment_.curve.kind = kind;
        this->self().awarenessChanged();
        this->changed();
    }

    // Takes segment i of a part as a new object would, with the reference
    // of its new holder: an enumerator hands one object out again once its
    // caller let go of it.
    void recycle(const geom::Part& part, std::size_t i, bool zAware, bool mAware,
                 ISpatialReference* reference)
    {
        this->zAware_ = zAware;
        this->mAware_ = mAware;
        this->idAware_ = false;
        const geom::CurveKind kind = segment_.curve.kind;
        segment_.from = part.vertices[i];
        segment_.to = part.vertices[i + 1];
        // A line's record is never read, so a line keeps the one it has.
        if (kind != geom::CurveKind::Line) {
            segment_.curve = part.curves[i];
            segment_.curve.kind = kind;
        }
        this->self().awarenessChanged();
        this->changed();
        this->holdSpatialReference(reference);
    }
    // recycle for a straight segment, given to a line that holds the
    // reference already: the walk's common step, with no call to make.
    void recycleLine(const geom::Part& part, std::size_t i, bool zAware, bool mAware)
    {
        this->zAware_ = zAware;
        this->mAware_ = mAware;
        this->idAware_ = false;
        segment_.from = part.vertices[i];
        segment_.to = part.vertices[i + 1];
        this->self().awarenessChanged();
        this->changed();
    }
    // The object as a segment, handed out without a query.
    ISegment* asSegment() { return static_cast<Specific*>(&this->self()); }

    // As the geometry's own, with the end points handed out; every pointer
    // is cleared after the last call.
    void releaseReferences() noexcept
    {
        // Only a segment that was read hands its ends out: one written has
        // none to let go of.
        if (ends_[0] || ends_[1]) [[unlikely]]
            releaseEnds();
        this->releaseHeldReference();
    }
    // Whether releaseReferences lets go of nothing through a call: no ends
    // handed out, and the reference held replaces none kept (com::Object).
    bool releasesWithoutCall() const noexcept
    {
        return !ends_[0] && !ends_[1] && (!this->spatialReference_ || !this->keptReference_);
    }

    const geom::Segment& segment() const { return segment_; }
    bool segmentValue(geom::Segment& segment) const
    {
        segment = segment_;
        return true;
    }

protected:
    // Moves an end point; a curve keeps its kind through the new end points.
    void moveEnd(bool toEnd, const geom::Vertex& v);
    geom::Segment segment_;

private:
    // Inlined into get_FromPoint and get_ToPoint, and without a call while
    // no fault point is watched: a reader asks for an end of every segment.
    [[gnu::always_inline]] HRESULT endPoint(std::string_view name, bool toEnd, IPoint** out)
    {
        if (com::faultPointsWatched())
            return endPointWatched(name, toEnd, out);
        return handOutEnd(toEnd, out);
    }
    [[gnu::noinline]] HRESULT endPointWatched(std::string_view name, bool toEnd, IPoint** out)
    {
        COM_FAULT_POINT(name);
        return handOutEnd(toEnd, out);
    }
    [[gnu::always_inline]] HRESULT handOutEnd(bool toEnd, IPoint** out)
    {
        return handOutPoint(ends_[toEnd ? 1 : 0], toEnd ? segment_.to : segment_.from,
                            this->spatialReference_, this->zAware_, this->mAware_, out);
    }
    HRESULT putEnd(std::string_view name, bool toEnd, IPoint* point);
    // The end points handed out, let go of, and their pointers cleared.
    [[gnu::noinline]] void releaseEnds() noexcept
    {
        for (com::Ptr<PointObject>& end : ends_)
            if (PointObject* point = end.GetInterfacePtr())
                point->Release();
        for (com::Ptr<PointObject>& end : ends_)
            end.GetInterfacePtr() = nullptr;
    }
    HRESULT queryEnd(std::string_view name, bool toEnd, IPoint* out);

    // The end points last handed out, handed out again while no one holds
    // them: a reader asks for an end of every segment.
    com::Ptr<PointObject> ends_[2];
};

class LineObject final : public SegmentObject<LineObject, ILine> {
public:
    LineObject();
    // A released line made new again (com::Object), its references already
    // let go: the writers make and drop one for every segment.
    void reuseAsNew() noexcept
    {
        this->resetAsNew();
        // A line's record is never read: the ends and the kind are all a
        // new line differs in.
        segment_.from = geom::Vertex{};
        segment_.to = geom::Vertex{};
        segment_.curve.kind = geom::CurveKind::Line;
    }
    HRESULT PutCoords(IPoint* from, IPoint* to) override;
    HRESULT QueryCoords(IPoint* from, IPoint* to) override;
    HRESULT get_Angle(double* angle) override;
    esriGeometryType geometryType() const { return esriGeometryLine; }

private:
    [[gnu::noinline]] HRESULT putCoordsWatched(IPoint* from, IPoint* to);
    [[gnu::noinline]] HRESULT putCoordsOf(IPoint* from, IPoint* to);
};

class CircularArcObject
    : public SegmentObject<CircularArcObject, ICircularArc, IConstructCircularArc, ISegmentCurveDescription> {
public:
    CircularArcObject();
    HRESULT get_CenterPoint(IPoint** centre) override;
    HRESULT QueryCenterPoint(IPoint* centre) override;
    HRESULT get_Radius(double* radius) override;
    HRESULT get_FromAngle(double* angle) override;
    HRESULT get_ToAngle(double* angle) override;
    HRESULT get_CentralAngle(double* angle) override;
    HRESULT get_IsCounterClockwise(VARIANT_BOOL* ccw) override;
    HRESULT get_IsLine(VARIANT_BOOL* line) override;
    HRESULT get_IsMinor(VARIANT_BOOL* minor) override;
    HRESULT get_ChordHeight(double* height) override;
    HRESULT PutCoords(IPoint* centre, IPoint* from, IPoint* to, esriArcOrientation orientation) override;
    HRESULT PutCoordsByAngle(IPoint* centre, double fromAngle, double centralAngle, double radius) override;
    HRESULT ConstructThreePoints(IPoint* from, IPoint* middle, IPoint* to,
                                 VARIANT_BOOL useExistingCentre) override;
    HRESULT ReadCurveDescription(LONG selector, CurveDescriptionRecord* record, LONG* size) override;
    HRESULT WriteCurveDescription(const WKSPoint* from, const WKSPoint* to, LONG reserved1, LONG reserved2,
                                  LONG reserved3, LONG reserved4, const CurveDescriptionRecord* record,
                                  LONG* size) override;
    esriGeometryType geometryType() const { return esriGeometryCircularArc; }
};

class EllipticArcObject : public SegmentObject<EllipticArcObject, IEllipticArc> {
public:
    EllipticArcObject();
    HRESULT PutCoords(VARIANT_BOOL ellipseStd, IPoint* centre, IPoint* from, IPoint* to, double rotation,
                      double minorMajorRatio, esriArcOrientation orientation) override;
    HRESULT PutCoordsByAngle(VARIANT_BOOL ellipseStd, IPoint* centre, double fromAngle, double centralAngle,
                             double rotation, double semiMajor, double minorMajorRatio) override;
    HRESULT QueryCoordsByAngle(VARIANT_BOOL ellipseStd, IPoint* centre, double* fromAngle,
                               double* centralAngle, double* rotation, double* semiMajor,
                               double* minorMajorRatio) override;
    HRESULT GetAxes(double* semiMajor, double* semiMinor, double* minorMajorRatio) override;
    HRESULT get_CenterPoint(IPoint** centre) override;
    HRESULT get_Rotation(double* rotation) override;
    HRESULT get_IsCounterClockwise(VARIANT_BOOL* ccw) override;
    HRESULT get_IsLine(VARIANT_BOOL* line) override;
    HRESULT get_IsCircular(VARIANT_BOOL* circular) override;
    HRESULT get_IsMinor(VARIANT_BOOL* minor) override;
    esriGeometryType geometryType() const { return esriGeometryEllipticArc; }
};

class BezierCurveObject : public SegmentObject<BezierCurveObject, IBezierCurve> {
public:
    BezierCurveObject();
    HRESULT QueryCoord(LONG index, IPoint* point) override;
    HRESULT PutCoord(LONG index, IPoint* point) override;
    HRESULT PutCoords(LONG count, IPoint** points) override;
    esriGeometryType geometryType() const { return esriGeometryBezier3Curve; }
};

// The value of one of the engine's own segments, read in place and found
// by its type rather than by a query: the writers append every segment
// they build.  Null for any other object.
[[gnu::always_inline]] inline const geom::Segment* engineSegment(ISegment* segment)
{
    if (!segment)
        return nullptr;
    const std::type_info& type = typeid(*segment);
    if (type == typeid(LineObject))
        return &static_cast<const LineObject*>(segment)->segment();
    if (type == typeid(CircularArcObject))
        return &static_cast<const CircularArcObject*>(segment)->segment();
    if (type == typeid(EllipticArcObject))
        return &static_cast<const EllipticArcObject*>(segment)->segment();
    if (type == typeid(BezierCurveObject))
        return &static_cast<const BezierCurveObject*>(segment)->segment();
    return nullptr;
}

// A new segment object of the segment's kind.
HRESULT newSegment(const geom::Segment& segment, ISpatialReference* reference, bool zAware, bool mAware,
                   ISegment** out);

// Hands out segments of a path one after the other as one object of each
// kind, taken again for the next segment when its caller has released it
// (a caller that keeps a segment gets a new object for the next one).
class SegmentRecycler {
public:
    // Segment i of the part as the line taken again, when that needs no
    // call: the line is free, the segment straight and the reference the
    // one the line holds.  Inline: a reader walks every segment of a
    // shape.  False, with nothing done, otherwise.
    bool handOutLineAgain(const geom::Part& part, std::size_t i, const ISpatialReference* reference,
                          bool zAware, bool mAware, ISegment** out)
    {
        LineObject* line = line_.GetInterfacePtr();
        if (!line || line->refCount() != 1 || !part.curves.isLine(i) || !line->holdsReference(reference))
            return false;
        line->recycleLine(part, i, zAware, mAware);
        line->AddRef();
        *out = line->asSegment();
        return true;
    }
    // Segment i of the part, of any kind.
    HRESULT handOutAny(const geom::Part& part, std::size_t i, ISpatialReference* reference, bool zAware,
                       bool mAware, ISegment** out);

private:
    com::Ptr<LineObject> line_;
    com::Ptr<CircularArcObject> circularArc_;
    com::Ptr<EllipticArcObject> ellipticArc_;
    com::Ptr<BezierCurveObject> bezier_;
};

}  // namespace aoengine
