// Paths and rings, and CurveCollection: ICurve, ISegmentCollection and
// IPointCollection over the parts of a path, ring, polyline or polygon.
#pragma once

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/segmentobjects.h"
#include "arcobjects/geometrycollections.h"

#include <vector>

namespace aoengine {

// Private: a path or ring held by a polyline, polygon or multipatch.
struct IEnginePart : IUnknown {
    static constexpr IID iid = com::makeGuid("94A54192-43E6-41C7-B941-B0C6CC1286CF");

    virtual geom::Part& partData() = 0;
    virtual esriGeometryType partType() = 0;
    // Takes the owner's awareness and spatial reference.
    virtual void adopt(bool zAware, bool mAware, bool idAware, ISpatialReference* reference) = 0;
    // Moves with every change of the part's vertices, through the part
    // itself or through an owner (which touches it).
    virtual uint64_t partVersion() = 0;
    virtual void touch() = 0;
};

// A part read where it lives, with the object that holds it kept alive:
// an enumerator walks the parts of its collection without a copy of them.
struct PartInPlace {
    com::Ptr<IUnknown> holder;
    const geom::Part* part = nullptr;
};

// Segments of the parts of a collection, read in place and handed out as
// segment objects that are taken again once their caller let go of them.
// A part changed while it is walked is seen as it is now: each step asks
// the part's size again.
class SegmentEnumerator : public com::Object<SegmentEnumerator, IEnumSegment> {
public:
    SegmentEnumerator(std::vector<PartInPlace> parts, ISpatialReference* reference, bool zAware, bool mAware);
    HRESULT Next(ISegment** segment, LONG* partIndex, LONG* segmentIndex) override;
    HRESULT Reset() override;
    HRESULT ResetToIndex(LONG partIndex, LONG segmentIndex) override;

private:
    // Next with its fault point, and every step beyond the common one: the
    // next part, a segment of another kind, a line its caller still holds.
    [[gnu::noinline]] HRESULT nextInFull(ISegment** segment, LONG* partIndex, LONG* segmentIndex);

    std::vector<PartInPlace> parts_;
    com::Ptr<ISpatialReference> reference_;
    bool zAware_, mAware_;
    std::size_t part_ = 0, segment_ = 0;
    SegmentRecycler recycler_;
};

class VertexEnumerator : public com::Object<VertexEnumerator, IEnumVertex> {
public:
    VertexEnumerator(std::vector<PartInPlace> parts, ISpatialReference* reference, bool zAware, bool mAware);
    HRESULT Next(IPoint** point, LONG* partIndex, LONG* vertexIndex) override;
    HRESULT Reset() override;

private:
    std::vector<PartInPlace> parts_;
    com::Ptr<ISpatialReference> reference_;
    bool zAware_, mAware_;
    std::size_t part_ = 0, vertex_ = 0;
    com::Ptr<PointObject> point_;  // handed out again once released
};

// Derived supplies partCount(), partAt(i), addPart(part) (false when it
// holds exactly one part) and geometryType().
template <class Derived, class... Interfaces>
class CurveCollection : public GeometryObject<Derived, Interfaces...> {
public:
    // ICurve
    HRESULT get_Length(double* length);
    HRESULT get_FromPoint(IPoint** from);
    HRESULT put_FromPoint(IPoint* from);
    HRESULT QueryFromPoint(IPoint* from);
    HRESULT get_ToPoint(IPoint** to);
    HRESULT put_ToPoint(IPoint* to);
    HRESULT QueryToPoint(IPoint* to);
    HRESULT QueryPoint(esriSegmentExtension extension, double distance, VARIANT_BOOL asRatio, IPoint* out);
    HRESULT ReverseOrientation();
    HRESULT get_IsClosed(VARIANT_BOOL* closed);

    // ISegmentCollection
    HRESULT get_SegmentCount(LONG* count);
    HRESULT get_Segment(LONG index, ISegment** segment);
    // Flattened: its common path then makes no call (see appendLineInPlace).
    [[gnu::flatten]] HRESULT AddSegment(ISegment* segment, VARIANT* before, VARIANT* after);
    HRESULT AddSegmentCollection(ISegmentCollection* segments);
    HRESULT RemoveSegments(LONG index, LONG count, VARIANT_BOOL closeGap);
    HRESULT get_EnumSegments(IEnumSegment** segments);
    HRESULT HasNonLinearSegments(VARIANT_BOOL* nonLinear);
    HRESULT SetRectangle(IEnvelope* envelope);

    // IPointCollection
    HRESULT get_PointCount(LONG* count);
    HRESULT get_Point(LONG index, IPoint** point);
    HRESULT QueryPoint(LONG index, IPoint* point);
    HRESULT AddPoint(IPoint* point, VARIANT* before, VARIANT* after);
    HRESULT UpdatePoint(LONG index, IPoint* point);
    HRESULT RemovePoints(LONG index, LONG count);
    HRESULT AddPointCollection(IPointCollection* points);
    HRESULT AddWKSPoints(LONG count, WKSPoint* points);
    HRESULT QueryWKSPoints(LONG index, LONG count, WKSPoint* points);
    HRESULT get_EnumVertices(IEnumVertex** vertices);

    esriGeometryDimension dimension() const { return esriGeometry1Dimension; }

    // The object that keeps part i alive: the collection itself, unless it
    // holds its parts as objects of their own.
    IUnknown* partHolder(std::size_t) { return static_cast<IEngineShape*>(&this->self()); }

    // The last part, read in place without a call (its data null when there
    // is none), and told of a change made through it.  A class whose parts
    // are objects of their own hides lastPartInPlace.
    struct LastPart {
        Derived* owner;
        geom::Part* data;
        void touched() { owner->lastPartTouched(); }
    };
    LastPart lastPartInPlace()
    {
        Derived& self = this->self();
        return {&self, self.partCount() ? &self.partAt(self.partCount() - 1) : nullptr};
    }

protected:
    std::vector<geom::Part> partsCopy();
    std::vector<PartInPlace> partsInPlace();
    bool locateVertex(LONG index, std::size_t& part, std::size_t& vertex);
    bool locateSegment(LONG index, std::size_t& part, std::size_t& segment);
    void appendSegmentValue(const geom::Segment& segment);
    // A line that starts exactly where the last part ends, as most segments
    // of a path built one by one do, takes its end vertex alone; false when
    // the segment is not such a line (appendSegmentValue places it).  Its
    // appends are inlined: a writer adds every segment this way.
    [[gnu::flatten, gnu::always_inline]] bool appendLineToLastPart(const geom::Segment& segment);
    // AddSegment's append, with its before and after arguments; inline in
    // AddSegment, which a writer calls for every segment.
    [[gnu::always_inline]] HRESULT appendAtEnd(const geom::Segment& segment, VARIANT* before, VARIANT* after);
    // AddSegment of a segment that is not one of the engine's own.
    [[gnu::noinline]] HRESULT addForeignSegment(ISegment* segment, VARIANT* before, VARIANT* after);
    // AddSegment's common case: an engine line that starts where the last
    // part ends, appended to a part of lines with room for its vertex, with
    // no call made.  False, with nothing changed, for any other case.
    [[gnu::always_inline]] bool appendLineInPlace(ISegment* segment);
    // AddSegment with every step, for what its common case leaves.
    [[gnu::noinline]] HRESULT addSegmentChecked(ISegment* segment, VARIANT* before, VARIANT* after);
    // A part begun by an appended segment has room for this many vertices
    // before it first grows: paths and rings are built one segment at a time.
    static constexpr std::size_t kFirstPartVertices = 32;
    geom::Part* lastPartForPoints();
    HRESULT insertPointAt(LONG index, const geom::Vertex& v, bool after);
};

template <class Derived, class KindInterface, class... More>
class PathLikeObject : public CurveCollection<Derived, KindInterface, IPolycurve, ISegmentCollection,
                                              IPointCollection, IZAware, IMAware, IPointIDAware, IClone,
                                              ITransform2D, IRelationalOperator, IEnginePart, More...> {
public:
    std::size_t partCount() const { return 1; }
    geom::Part& partAt(std::size_t) { return part_; }
    bool addPart(geom::Part) { return false; }

    void writeShape(geom::Shape& shape) const { shape.parts.assign(1, part_); }
    void readShape(const geom::Shape& shape) { part_ = shape.parts.empty() ? geom::Part{} : shape.parts[0]; }

    geom::Part& partData() final { return part_; }
    esriGeometryType partType() override { return static_cast<Derived*>(this)->geometryType(); }
    void adopt(bool zAware, bool mAware, bool idAware, ISpatialReference* reference) override
    {
        this->zAware_ = zAware;
        this->mAware_ = mAware;
        this->idAware_ = idAware;
        this->spatialReference_ = reference;
    }
    uint64_t partVersion() override { return this->changeCount_; }
    void touch() final { ++this->changeCount_; }

    // A released path or ring made new again (com::Object), keeping the
    // room of its vertices up to kKeptVertices: a writer builds every part
    // in a new one, and the next part then grows into the room the last had.
    void reuseAsNew() noexcept
    {
        this->resetAsNew();
        if (part_.vertices.capacity() > kKeptVertices)
            std::vector<geom::Vertex>().swap(part_.vertices);
        else
            part_.vertices.clear();
        part_.curves.clear();
    }
    static constexpr std::size_t kKeptVertices = 1024;

protected:
    geom::Part part_;
};

class PathObject final : public PathLikeObject<PathObject, IPath> {
public:
    ~PathObject() override;  // defined where the collection's members are
    esriGeometryType geometryType() const { return esriGeometryPath; }
};

class RingObject final : public PathLikeObject<RingObject, IRing, IArea> {
public:
    ~RingObject() override;
    esriGeometryType geometryType() const { return esriGeometryRing; }
    HRESULT get_IsExterior(VARIANT_BOOL* exterior) override;
    HRESULT Close() override;
    HRESULT get_Area(double* area) override;
    HRESULT get_Centroid(IPoint** centroid) override;
    HRESULT QueryCentroid(IPoint* centroid) override;
};

// Area-weighted centroid of rings (NaN for none).
geom::Vertex ringsCentroid(const std::vector<geom::Part>& rings);

}  // namespace aoengine
