/*
 * Walks the segments and vertices of a collection's parts, and answers a ring's orientation, area
 * and centroid. Each enumerator keeps a cursor, a part index and an element index, that names the
 * next element to hand out and steps past it only once the hand-out succeeded. The parts are read
 * in place, so their sizes are asked again at each step. Ring measures are computed from the
 * current vertices on each call, both centroid methods through ringsCentroid.
 */
#include "arcobjects/engine/geometry/partobjects.h"

#include "arcobjects/engine/geometry/curvecollectionimpl.h"

namespace aoengine {

using namespace geom;

SegmentEnumerator::SegmentEnumerator(std::vector<PartInPlace> parts, ISpatialReference* reference,
                                     bool zAware, bool mAware)
    : parts_(std::move(parts)), reference_(reference), zAware_(zAware), mAware_(mAware)
{
}

HRESULT SegmentEnumerator::Next(ISegment** segment, LONG* partIndex, LONG* segmentIndex)
{
    // The quick path passes no fault point, so a watched run takes the full path; a null segment
    // goes there too, for its E_POINTER.
    if (com::faultPointsWatched() || !segment)
        return nextInFull(segment, partIndex, segmentIndex);
    // The common step makes no call: the next straight segment of the part
    // being walked, in the line taken again.
    *segment = nullptr;
    if (part_ < parts_.size()) {
        const geom::Part& part = *parts_[part_].part;
        if (segment_ < part.segmentCount() &&
            recycler_.handOutLineAgain(part, segment_, reference_, zAware_, mAware_, segment)) {
            if (partIndex)
                *partIndex = static_cast<LONG>(part_);
            if (segmentIndex)
                *segmentIndex = static_cast<LONG>(segment_);
            ++segment_;
            return S_OK;
        }
    }
    // The cursor has not moved yet, so the full path starts at the same segment.
    return nextInFull(segment, partIndex, segmentIndex);
}

HRESULT SegmentEnumerator::nextInFull(ISegment** segment, LONG* partIndex, LONG* segmentIndex)
{
    COM_FAULT_POINT("IEnumSegment::Next");
    if (!segment)
        return E_POINTER;
    *segment = nullptr;
    // A loop rather than a single step, because parts without segments may follow one another.
    while (part_ < parts_.size() && segment_ >= parts_[part_].part->segmentCount()) {
        ++part_;
        segment_ = 0;
    }
    // The cursor stays at the end, so further calls also return S_FALSE until a reset; the indexes
    // are not written.
    if (part_ >= parts_.size())
        return S_FALSE;
    const HRESULT hr =
        recycler_.handOutAny(*parts_[part_].part, segment_, reference_, zAware_, mAware_, segment);
    // The cursor stays put on failure, so the next call tries the same segment again.
    if (FAILED(hr))
        return hr;
    if (partIndex)
        *partIndex = static_cast<LONG>(part_);
    if (segmentIndex)
        *segmentIndex = static_cast<LONG>(segment_);
    ++segment_;
    return S_OK;
}

HRESULT SegmentEnumerator::Reset()
{
    COM_FAULT_POINT("IEnumSegment::Reset");
    part_ = segment_ = 0;
    return S_OK;
}

HRESULT SegmentEnumerator::ResetToIndex(LONG partIndex, LONG segmentIndex)
{
    COM_FAULT_POINT("IEnumSegment::ResetToIndex");
    // A part index equal to the number of parts is accepted and means the end. The segment index
    // has no upper check: with parts of 3 and 2 segments, (0, 3) makes Next hand out segment 0 of
    // part 1.
    if (partIndex < 0 || segmentIndex < 0 || static_cast<std::size_t>(partIndex) > parts_.size())
        return failWith(E_INVALIDARG, u"The part or segment index is outside the collection.",
                        IEnumSegment::iid);
    part_ = static_cast<std::size_t>(partIndex);
    segment_ = static_cast<std::size_t>(segmentIndex);
    return S_OK;
}

VertexEnumerator::VertexEnumerator(std::vector<PartInPlace> parts, ISpatialReference* reference, bool zAware,
                                   bool mAware)
    : parts_(std::move(parts)), reference_(reference), zAware_(zAware), mAware_(mAware)
{
}

HRESULT VertexEnumerator::Next(IPoint** point, LONG* partIndex, LONG* vertexIndex)
{
    COM_FAULT_POINT("IEnumVertex::Next");
    if (!point)
        return E_POINTER;
    *point = nullptr;
    while (part_ < parts_.size() && vertex_ >= parts_[part_].part->vertices.size()) {
        ++part_;
        vertex_ = 0;
    }
    if (part_ >= parts_.size())
        return S_FALSE;
    const HRESULT hr =
        handOutPoint(point_, parts_[part_].part->vertices[vertex_], reference_, zAware_, mAware_, point);
    if (FAILED(hr))
        return hr;
    if (partIndex)
        *partIndex = static_cast<LONG>(part_);
    if (vertexIndex)
        *vertexIndex = static_cast<LONG>(vertex_);
    ++vertex_;
    return S_OK;
}

HRESULT VertexEnumerator::Reset()
{
    COM_FAULT_POINT("IEnumVertex::Reset");
    part_ = vertex_ = 0;
    return S_OK;
}

PathObject::~PathObject() = default;
RingObject::~RingObject() = default;

// Clockwise rings have negative signed area and are exterior; a ring of zero area is reported as
// not exterior.
HRESULT RingObject::get_IsExterior(VARIANT_BOOL* exterior)
{
    COM_FAULT_POINT("IRing::get_IsExterior");
    if (!exterior)
        return E_POINTER;
    *exterior = ringSignedArea(part_) < 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT RingObject::Close()
{
    COM_FAULT_POINT("IRing::Close");
    closePart(part_);
    changed();
    return S_OK;
}

// The sign is turned so that clockwise rings have positive area and counter-clockwise ones, such
// as holes, negative.
HRESULT RingObject::get_Area(double* area)
{
    COM_FAULT_POINT("IArea::get_Area");
    if (!area)
        return E_POINTER;
    *area = -ringSignedArea(part_);
    return S_OK;
}

HRESULT RingObject::get_Centroid(IPoint** centroid)
{
    COM_FAULT_POINT("IArea::get_Centroid");
    if (!centroid)
        return E_POINTER;
    return newPoint(ringsCentroid({part_}), spatialReference_, false, false, centroid);
}

HRESULT RingObject::QueryCentroid(IPoint* centroid)
{
    COM_FAULT_POINT("IArea::QueryCentroid");
    if (!centroid)
        return E_POINTER;
    return writeVertex(centroid, ringsCentroid({part_}));
}

// Sums the triangles that each ring's edges form with its first point, weighted by signed area, so
// rings of opposite orientation subtract from each other.
Vertex ringsCentroid(const std::vector<Part>& rings)
{
    Box box;
    for (const Part& r : rings)
        addPartToBox(r, box);
    // One deviation from the box of all rings, so that their curves are densified alike.
    const double deviation = relationDeviation(box);
    double area = 0.0, cx = 0.0, cy = 0.0;
    for (const Part& r : rings) {
        std::vector<Vertex> pts = densifyPart(r, deviation);
        if (pts.size() < 3)
            continue;
        if (pts.front().x != pts.back().x || pts.front().y != pts.back().y)
            pts.push_back(pts.front());
        // Relative to the first point, for precision.
        const double ox = pts.front().x, oy = pts.front().y;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const double x0 = pts[i - 1].x - ox, y0 = pts[i - 1].y - oy, x1 = pts[i].x - ox,
                         y1 = pts[i].y - oy;
            const double cross = x0 * y1 - x1 * y0;
            area += cross;
            // A triangle's centroid is ox + (x0 + x1) / 3; the factor 3 is divided out at the end.
            // Adding ox back here lets rings with different first points share one sum.
            cx += (x0 + x1 + 3.0 * ox) * cross;
            cy += (y0 + y1 + 3.0 * oy) * cross;
        }
    }
    Vertex c;
    // Here area is twice the signed area, and the 2 cancels. For the clockwise square from (10,
    // 10) to (12, 12), area is -8 and cx is -264, giving x = -264 / -24 = 11. With zero area the
    // vertex keeps its initial values.
    if (area != 0.0) {
        c.x = cx / (3.0 * area);
        c.y = cy / (3.0 * area);
    }
    return c;
}

}  // namespace aoengine
