// The member definitions of CurveCollection; included by the files that
// define its derived classes.
#pragma once

#include "arcobjects/engine/geometry/partobjects.h"
#include "arcobjects/engine/geometry/segmentobjects.h"

#include <algorithm>
#include <typeinfo>

namespace aoengine {

namespace curvecollection {

// VARIANT_TRUE is -1, not 1, so a C++ bool has to be translated and not merely cast.
inline HRESULT outBool(bool value, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Counts are size_t inside but LONG in the interfaces. Above 2147483647 the answer stays at that
// value and does not wrap to a negative one.
inline LONG clampCount(std::size_t n)
{
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(n);
}

inline HRESULT badIndex(REFIID iid)
{
    return failWith(E_INVALIDARG, u"The index is outside the collection.", iid);
}

// A segment's position left out, as AddSegment's callers mostly leave it.
inline bool missing(const VARIANT* position)
{
    return !position || position->vt == VT_ERROR || position->vt == VT_EMPTY;
}

}  // namespace curvecollection

// Copies the parts by value, so a caller can overwrite the originals while still reading the old
// contents, as ReverseOrientation does.
template <class D, class... I>
std::vector<geom::Part> CurveCollection<D, I...>::partsCopy()
{
    // The derived class supplies the parts through partCount, partAt and addPart; the methods here
    // reach them through self and never through a container of their own.
    D& self = this->self();
    std::vector<geom::Part> parts;
    for (std::size_t i = 0; i < self.partCount(); ++i)
        parts.push_back(self.partAt(i));
    return parts;
}

// Copies no vertices: each entry pairs the address of a part with a counted reference to its
// holder. The segment and vertex enumerators are built from this list.
template <class D, class... I>
std::vector<PartInPlace> CurveCollection<D, I...>::partsInPlace()
{
    D& self = this->self();
    std::vector<PartInPlace> parts(self.partCount());
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i] = PartInPlace{com::Ptr<IUnknown>(self.partHolder(i)), &self.partAt(i)};
    return parts;
}

// Turns an index over the whole collection into a part and a vertex within it by taking off the
// size of each part passed. With parts of 5 and 4 vertices, index 6 gives part 1, vertex 1, and
// index 9 gives false. Empty parts are stepped over. On false, part may have moved on, so callers
// must not use it.
template <class D, class... I>
bool CurveCollection<D, I...>::locateVertex(LONG index, std::size_t& part, std::size_t& vertex)
{
    // Tested before the cast, which would turn -1 into a huge unsigned number.
    if (index < 0)
        return false;
    D& self = this->self();
    std::size_t i = static_cast<std::size_t>(index);
    for (part = 0; part < self.partCount(); ++part) {
        const std::size_t n = self.partAt(part).vertices.size();
        if (i < n) {
            vertex = i;
            return true;
        }
        i -= n;
    }
    return false;
}

// The same walk as locateVertex, counted in segments. Parts of 5 and 4 vertices have 4 and 3
// segments, so index 4 is the first segment of the second part.
template <class D, class... I>
bool CurveCollection<D, I...>::locateSegment(LONG index, std::size_t& part, std::size_t& segment)
{
    if (index < 0)
        return false;
    D& self = this->self();
    std::size_t i = static_cast<std::size_t>(index);
    for (part = 0; part < self.partCount(); ++part) {
        const std::size_t n = self.partAt(part).segmentCount();
        if (i < n) {
            segment = i;
            return true;
        }
        i -= n;
    }
    return false;
}

// --- ICurve -----------------------------------------------------------------

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_Length(double* length)
{
    COM_FAULT_POINT("ICurve::get_Length");
    if (!length)
        return E_POINTER;
    // Gaps between parts add nothing, and a collection without parts has length 0.
    double total = 0.0;
    D& self = this->self();
    for (std::size_t i = 0; i < self.partCount(); ++i)
        total += geom::partLength(self.partAt(i));
    *length = total;
    return S_OK;
}

// Gives the first vertex of the first part. A collection without parts still succeeds, with a
// point made from a default vertex.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_FromPoint(IPoint** from)
{
    COM_FAULT_POINT("ICurve::get_FromPoint");
    if (!from)
        return E_POINTER;
    D& self = this->self();
    geom::Vertex v;
    if (self.partCount() > 0 && !self.partAt(0).vertices.empty())
        v = self.partAt(0).vertices.front();
    return newPoint(v, this->spatialReference_, this->zAware_, this->mAware_, from);
}

// Mirrors get_FromPoint at the other end: the last vertex of the last part, or a default vertex
// when there is none.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_ToPoint(IPoint** to)
{
    COM_FAULT_POINT("ICurve::get_ToPoint");
    if (!to)
        return E_POINTER;
    D& self = this->self();
    geom::Vertex v;
    if (self.partCount() > 0 && !self.partAt(self.partCount() - 1).vertices.empty())
        v = self.partAt(self.partCount() - 1).vertices.back();
    return newPoint(v, this->spatialReference_, this->zAware_, this->mAware_, to);
}

// Gives the same vertex as get_FromPoint but writes it into the caller's point instead of creating
// one.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::QueryFromPoint(IPoint* from)
{
    COM_FAULT_POINT("ICurve::QueryFromPoint");
    if (!from)
        return E_POINTER;
    D& self = this->self();
    geom::Vertex v;
    if (self.partCount() > 0 && !self.partAt(0).vertices.empty())
        v = self.partAt(0).vertices.front();
    return writeVertex(from, v);
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::QueryToPoint(IPoint* to)
{
    COM_FAULT_POINT("ICurve::QueryToPoint");
    if (!to)
        return E_POINTER;
    D& self = this->self();
    geom::Vertex v;
    if (self.partCount() > 0 && !self.partAt(self.partCount() - 1).vertices.empty())
        v = self.partAt(self.partCount() - 1).vertices.back();
    return writeVertex(to, v);
}

// Moves an existing vertex and cannot begin a curve: when the first part has no vertex the call
// fails.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::put_FromPoint(IPoint* from)
{
    COM_FAULT_POINT("ICurve::put_FromPoint");
    geom::Vertex v;
    // The point is read before the curve is touched, so an unreadable one changes nothing.
    if (!readVertex(from, v))
        return E_POINTER;
    D& self = this->self();
    if (self.partCount() == 0 || self.partAt(0).vertices.empty())
        return failWith(E_FAIL, u"The curve has no from point to move.", ICurve::iid);
    geom::moveVertex(self.partAt(0), 0, v);
    // Reached only when the vertex has been moved, so a refused call reports no change.
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::put_ToPoint(IPoint* to)
{
    COM_FAULT_POINT("ICurve::put_ToPoint");
    geom::Vertex v;
    if (!readVertex(to, v))
        return E_POINTER;
    D& self = this->self();
    if (self.partCount() == 0 || self.partAt(self.partCount() - 1).vertices.empty())
        return failWith(E_FAIL, u"The curve has no to point to move.", ICurve::iid);
    geom::Part& last = self.partAt(self.partCount() - 1);
    geom::moveVertex(last, last.vertices.size() - 1, v);
    this->changed();
    return S_OK;
}

// Finds the part that the distance falls in by taking off the length of each part before it. With
// parts of length 10 and 5, distance 12 leaves 2 in the second part, and ratio 0.5 becomes 7.5 in
// the first.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::QueryPoint(esriSegmentExtension extension, double distance,
                                             VARIANT_BOOL asRatio, IPoint* out)
{
    COM_FAULT_POINT("ICurve::QueryPoint");
    if (!out)
        return E_POINTER;
    // The parts are walked one after the other; the gaps between them do
    // not count.
    D& self = this->self();
    const std::size_t parts = self.partCount();
    if (parts == 0)
        return writeVertex(out, geom::Vertex{});
    double total = 0.0;
    for (std::size_t i = 0; i < parts; ++i)
        total += geom::partLength(self.partAt(i));
    // A ratio is taken of the length of all parts together and is not limited to 0 to 1. With a
    // total of 15, ratio 1.2 gives 18.
    double d = asRatio != VARIANT_FALSE ? distance * total : distance;
    for (std::size_t i = 0; i < parts; ++i) {
        const geom::Part& p = self.partAt(i);
        const double length = geom::partLength(p);
        // The last part takes whatever is left, so a distance past the end, or one pushed past it
        // by rounding, still lands in a part. A negative distance stops at the first part. A
        // distance equal to a part's length gives that part's end and not the next one's start.
        if (d <= length || i + 1 == parts) {
            // A curve may be extended only at its outer ends. The first part keeps the tangent
            // flag at its start, the last part the one at its end, and a single part both; without
            // the mask a part in the middle could be extended into a gap.
            int allowed = 0;
            if (i == 0)
                allowed |= esriExtendTangentAtFrom;
            if (i + 1 == parts)
                allowed |= esriExtendTangentAtTo;
            return writeVertex(
                out, geom::pointAlongPart(p, d, static_cast<esriSegmentExtension>(extension & allowed)));
        }
        d -= length;
    }
    return writeVertex(out, geom::Vertex{});
}

// Reverses each part and also the order of the parts, so that the from and to points change
// places: A, B becomes reversed B, reversed A.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::ReverseOrientation()
{
    COM_FAULT_POINT("ICurve::ReverseOrientation");
    D& self = this->self();
    // Works on a copy because slot i receives the part from the far end; assigning in place would
    // overwrite parts still to be read.
    std::vector<geom::Part> parts = partsCopy();
    for (geom::Part& p : parts)
        geom::reversePart(p);
    for (std::size_t i = 0; i < parts.size(); ++i)
        self.partAt(i) = std::move(parts[parts.size() - 1 - i]);
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_IsClosed(VARIANT_BOOL* closed)
{
    COM_FAULT_POINT("ICurve::get_IsClosed");
    D& self = this->self();
    // Starting from the count makes a collection without parts not closed. Otherwise a single open
    // part is enough for false.
    bool result = self.partCount() > 0;
    for (std::size_t i = 0; i < self.partCount(); ++i)
        result = result && geom::isPartClosed(self.partAt(i));
    return curvecollection::outBool(result, closed);
}

// --- ISegmentCollection -------------------------------------------------------

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_SegmentCount(LONG* count)
{
    COM_FAULT_POINT("ISegmentCollection::get_SegmentCount");
    if (!count)
        return E_POINTER;
    std::size_t n = 0;
    D& self = this->self();
    for (std::size_t i = 0; i < self.partCount(); ++i)
        n += self.partAt(i).segmentCount();
    *count = curvecollection::clampCount(n);
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_Segment(LONG index, ISegment** segment)
{
    COM_FAULT_POINT("ISegmentCollection::get_Segment");
    if (!segment)
        return E_POINTER;
    *segment = nullptr;
    std::size_t part = 0, k = 0;
    if (!locateSegment(index, part, k))
        return curvecollection::badIndex(ISegmentCollection::iid);
    return newSegment(this->self().partAt(part).segment(k), this->spatialReference_, this->zAware_,
                      this->mAware_, segment);
}

// Extends the last part when the segment starts at its end, else opens a new part, else joins by a
// line. If the last part ends at (1,0), a segment from (5,5) to (6,5) opens a part where addPart
// allows it; in a path it is preceded by a line from (1,0) to (5,5). Callers report the change
// themselves, so a loop over many segments can do so once.
template <class D, class... I>
void CurveCollection<D, I...>::appendSegmentValue(const geom::Segment& segment)
{
    D& self = this->self();
    if (self.partCount() > 0) {
        geom::Part& last = self.partAt(self.partCount() - 1);
        // A part that holds only points takes the segment as it is; a path
        // (one part only) joins a segment that starts elsewhere by a line.
        if (geom::appendSegment(last, segment, false))
            return;
        // A last part without segments is used up and not left behind. A lone point elsewhere is
        // kept as the start of a joining line; otherwise the part is cleared and refilled from the
        // segment, which brings its own first vertex.
        if (last.segmentCount() == 0 && last.vertices.size() <= 1) {
            if (!last.vertices.empty() && !geom::coincident(last.vertices.back(), segment.from)) {
                geom::appendSegment(last, segment, true);
                return;
            }
            last.clear();
            geom::appendSegment(last, segment, false);
            return;
        }
        // The segment is put in a part of its own before addPart is asked, so the part is never
        // added empty. When addPart refuses, the segment goes to the last part with a line in
        // between.
        geom::Part fresh;
        geom::appendSegment(fresh, segment, false);
        if (self.addPart(std::move(fresh))) {
            // Room is reserved once the part is in its place because appendLineInPlace refuses to
            // grow the vertices; without spare capacity the lines that follow would take the
            // general path.
            self.partAt(self.partCount() - 1).vertices.reserve(kFirstPartVertices);
            return;
        }
        geom::appendSegment(last, segment, true);
        return;
    }
    geom::Part fresh;
    geom::appendSegment(fresh, segment, false);
    if (self.addPart(std::move(fresh)))
        self.partAt(self.partCount() - 1).vertices.reserve(kFirstPartVertices);
}

// Shortcut for a straight line that begins where the last part ends. False means nothing was
// altered, and appendAtEnd then turns to appendSegmentValue.
template <class D, class... I>
inline bool CurveCollection<D, I...>::appendLineToLastPart(const geom::Segment& segment)
{
    D& self = this->self();
    const std::size_t parts = self.partCount();
    if (parts == 0 || !geom::CurveList::isStraight(segment.curve))
        return false;
    geom::Part& last = self.partAt(parts - 1);
    // The comparison is exact, without a tolerance. A near miss is not refused for good; it is
    // left to geom::appendSegment to judge.
    if (last.vertices.empty() || last.vertices.back().x != segment.from.x ||
        last.vertices.back().y != segment.from.y)
        return false;
    // The vertex and its curve must go in together: a part has one curve fewer than it has
    // vertices, curve k running from vertex k to k + 1.
    last.vertices.push_back(segment.to);
    last.curves.push_back(segment.curve);
    return true;
}

// Appends an engine line without allocating, or returns false with nothing changed so that
// AddSegment can fall back on the checked path.
template <class D, class... I>
inline bool CurveCollection<D, I...>::appendLineInPlace(ISegment* segment)
{
    // The exact type alone: any other kind of segment takes the general path.
    if (!segment || &typeid(*segment) != &typeid(LineObject))
        return false;
    // The cast rests on the exact type test above. Comparing type_info addresses can miss an equal
    // type from another module, and such a segment merely takes the general path.
    const geom::Segment& line = static_cast<const LineObject*>(segment)->segment();
    auto last = this->self().lastPartInPlace();
    geom::Part* part = last.data;
    if (!part || !geom::CurveList::isStraight(line.curve) || !part->curves.holdsLinesOnly())
        return false;
    // With room checked first, the append below cannot grow the vertices.
    std::vector<geom::Vertex>& vertices = part->vertices;
    // With 4 vertices and a capacity of 4 the line is refused here, and the general path grows the
    // vector. The start must match the last vertex exactly in x and y.
    if (vertices.empty() || vertices.size() == vertices.capacity() || vertices.back().x != line.from.x ||
        vertices.back().y != line.from.y)
        return false;
    vertices.push_back(line.to);
    // Used only because holdsLinesOnly was true above; a part with a curve in it has been turned
    // away by then.
    part->curves.appendToLines();
    // The general path calls lastPartChanged at this point. If what an edit must record changes,
    // both places have to follow.
    this->knownSimple_ = false;
    ++this->changeCount_;
    last.touched();
    return true;
}

// The shortcut contains no fault point, so it is skipped while fault points are watched; otherwise
// a watched AddSegment would pass unnoticed. When the shortcut refuses, nothing has been altered
// and the checked path starts afresh.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::AddSegment(ISegment* segment, VARIANT* before, VARIANT* after)
{
    // Writers append engine lines one after the other where the last part
    // ends: that case takes no frame, every other one leaves by a tail call.
    if (com::detail::gFaultPointsWatched.load(std::memory_order_acquire) == 0 &&
        curvecollection::missing(before) && curvecollection::missing(after) && appendLineInPlace(segment))
        [[likely]]
        return S_OK;
    return addSegmentChecked(segment, before, after);
}

// An engine segment hands over its value directly. When engineSegment gives null, the value has to
// be exported first.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::addSegmentChecked(ISegment* segment, VARIANT* before, VARIANT* after)
{
    COM_FAULT_POINT("ISegmentCollection::AddSegment");
    if (const geom::Segment* own = engineSegment(segment))
        return appendAtEnd(*own, before, after);
    return addForeignSegment(segment, before, after);
}

// Gets a value in two ways: through IEngineShape if the object has it, else by exporting the
// object as a shape. A shape is accepted only when its first part has exactly one segment, since
// more than one could not be added as a single segment.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::addForeignSegment(ISegment* segment, VARIANT* before, VARIANT* after)
{
    geom::Segment value;
    com::Ptr<IEngineShape> engine(segment);
    if (!engine || !engine->exportSegment(value)) {
        geom::Shape shape;
        if (!exportShapeOf(segment, shape) || shape.parts.empty() || shape.parts[0].segmentCount() != 1)
            return E_POINTER;
        value = shape.parts[0].segment(0);
    }
    return appendAtEnd(value, before, after);
}

template <class D, class... I>
inline HRESULT CurveCollection<D, I...>::appendAtEnd(const geom::Segment& segment, VARIANT* before,
                                                     VARIANT* after)
{
    // Missing positions, as every writer gives them, need no index read.
    if (!curvecollection::missing(before) || !curvecollection::missing(after)) {
        // Here -1 means no position, so it passes as if left out. Any other index is refused, even
        // one that would name the end, and so is a value that variantIndex cannot read.
        LONG b = -1, a = -1;
        if (!variantIndex(before, b) || !variantIndex(after, a) || b != -1 || a != -1)
            return failWith(E_INVALIDARG, u"Segments can only be added at the end.", ISegmentCollection::iid);
    }
    if (!appendLineToLastPart(segment))
        appendSegmentValue(segment);
    // Appending alters nothing ahead of the last part, hence this call where the other edits use
    // changed().
    this->lastPartChanged();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::AddSegmentCollection(ISegmentCollection* segments)
{
    COM_FAULT_POINT("ISegmentCollection::AddSegmentCollection");
    // The source is exported in full before anything is appended. Adding a collection to itself
    // therefore reads the exported shape and not the parts that are growing.
    geom::Shape shape;
    if (!exportShapeOf(segments, shape))
        return E_POINTER;
    for (const geom::Part& p : shape.parts)
        for (std::size_t k = 0; k < p.segmentCount(); ++k)
            appendSegmentValue(p.segment(k));
    this->changed();
    return S_OK;
}

// Cuts a run of segments out of one part and keeps what lies before and after it. With segments 0
// to 5, index 2 and count 2 leave a head of vertices 0 to 2 and a tail of vertices 4 to 6, two
// segments each; vertex 3 goes.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::RemoveSegments(LONG index, LONG count, VARIANT_BOOL closeGap)
{
    COM_FAULT_POINT("ISegmentCollection::RemoveSegments");
    std::size_t part = 0, k = 0;
    if (count < 0 || !locateSegment(index, part, k))
        return curvecollection::badIndex(ISegmentCollection::iid);
    D& self = this->self();
    // Adding a part may move the others, so once addPart has succeeded this reference is no longer
    // used and the part is looked up again.
    geom::Part& p = self.partAt(part);
    // The count is cut back to the end of this part; unlike RemovePoints, removal does not run on
    // into the next one.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), p.segmentCount() - k);
    // A count of 0 succeeds without reporting a change, though the index must still be valid.
    if (n == 0)
        return S_OK;
    geom::Part head, tail;
    head.vertices.assign(p.vertices.begin(), p.vertices.begin() + static_cast<std::ptrdiff_t>(k + 1));
    head.curves.assign(p.curves, 0, k);
    tail.vertices.assign(p.vertices.begin() + static_cast<std::ptrdiff_t>(k + n), p.vertices.end());
    tail.curves.assign(p.curves, k + n, p.curves.size());
    // A piece with fewer than two vertices has no segment and is not kept as a part. Cutting from
    // segment 0 leaves the head with one vertex, so the tail alone replaces the part.
    const bool headEmpty = head.vertices.size() < 2, tailEmpty = tail.vertices.size() < 2;
    if (headEmpty) {
        p = std::move(tail);
    } else if (tailEmpty) {
        p = std::move(head);
    } else if (closeGap != VARIANT_FALSE || !self.addPart(geom::Part{})) {
        // Join the two pieces with a line across the gap.
        for (std::size_t i = 0; i < tail.segmentCount(); ++i)
            geom::appendSegment(head, tail.segment(i), true);
        p = std::move(head);
    } else {
        // addPart put an empty part last: move the tail there, after this part.
        self.partAt(part) = std::move(head);
        // Moves the empty part forward by neighbouring swaps, which keeps the order of the parts
        // behind it. Cutting A in A, B, C gives A, B, C, empty, then A, B, empty, C, then A,
        // empty, B, C.
        for (std::size_t i = self.partCount() - 1; i > part + 1; --i)
            std::swap(self.partAt(i), self.partAt(i - 1));
        self.partAt(part + 1) = std::move(tail);
    }
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_EnumSegments(IEnumSegment** segments)
{
    COM_FAULT_POINT("ISegmentCollection::get_EnumSegments");
    if (!segments)
        return E_POINTER;
    // The enumerator is given the parts in place, with the collection's reference system and z and
    // m flags for the segments it makes.
    com::Ptr<IEnumSegment> made =
        com::make<SegmentEnumerator>(partsInPlace(), this->spatialReference_, this->zAware_, this->mAware_);
    *segments = made.Detach();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::HasNonLinearSegments(VARIANT_BOOL* nonLinear)
{
    COM_FAULT_POINT("ISegmentCollection::HasNonLinearSegments");
    D& self = this->self();
    // One part with a curve is enough for true; a collection without parts answers false.
    bool curved = false;
    for (std::size_t i = 0; i < self.partCount(); ++i)
        curved = curved || self.partAt(i).hasCurves();
    return curvecollection::outBool(curved, nonLinear);
}

// Replaces the whole content with the envelope's outline.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::SetRectangle(IEnvelope* envelope)
{
    COM_FAULT_POINT("ISegmentCollection::SetRectangle");
    geom::Shape box;
    // An object that exports well but is not an envelope is refused too, before the present
    // content is touched.
    if (!exportShapeOf(envelope, box) || box.type != esriGeometryEnvelope)
        return E_POINTER;
    geom::Shape shape;
    shape.type = this->self().geometryType();
    // An empty envelope leaves the shape without parts, and takeShape is then given an empty
    // shape.
    if (!box.box.isEmpty()) {
        const geom::Box& b = box.box;
        geom::Part ring;
        auto at = [](double x, double y) {
            geom::Vertex v;
            v.x = x;
            v.y = y;
            return v;
        };
        // Lower left, upper left, upper right, lower right and back, which is clockwise with y
        // upwards, the direction of an outer ring. A box from (0,0) to (2,1) gives (0,0), (0,1),
        // (2,1), (2,0), (0,0): five vertices for four sides.
        ring.vertices = {at(b.xmin, b.ymin), at(b.xmin, b.ymax), at(b.xmax, b.ymax), at(b.xmax, b.ymin),
                         at(b.xmin, b.ymin)};
        ring.curves.assign(4, geom::Curve{});
        shape.parts.push_back(ring);
    }
    // The envelope supplies only x and y here, so the collection's own flags are carried over into
    // the shape that replaces it.
    shape.zAware = this->zAware_;
    shape.mAware = this->mAware_;
    shape.idAware = this->idAware_;
    this->takeShape(shape);
    return S_OK;
}

// --- IPointCollection ---------------------------------------------------------

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_PointCount(LONG* count)
{
    COM_FAULT_POINT("IPointCollection::get_PointCount");
    if (!count)
        return E_POINTER;
    // Counts stored vertices, so the closing vertex of a ring counts as well as its first: the
    // outline made by SetRectangle has 5 points.
    std::size_t n = 0;
    D& self = this->self();
    for (std::size_t i = 0; i < self.partCount(); ++i)
        n += self.partAt(i).vertices.size();
    *count = curvecollection::clampCount(n);
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_Point(LONG index, IPoint** point)
{
    COM_FAULT_POINT("IPointCollection::get_Point");
    if (!point)
        return E_POINTER;
    *point = nullptr;
    std::size_t part = 0, k = 0;
    if (!locateVertex(index, part, k))
        return curvecollection::badIndex(IPointCollection::iid);
    return newPoint(this->self().partAt(part).vertices[k], this->spatialReference_, this->zAware_,
                    this->mAware_, point);
}

// Shares its name with the ICurve method but takes a vertex index instead of a distance; the
// arguments select the overload.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::QueryPoint(LONG index, IPoint* point)
{
    COM_FAULT_POINT("IPointCollection::QueryPoint");
    if (!point)
        return E_POINTER;
    std::size_t part = 0, k = 0;
    if (!locateVertex(index, part, k))
        return curvecollection::badIndex(IPointCollection::iid);
    return writeVertex(point, this->self().partAt(part).vertices[k]);
}

// Gives the part that added points go to, creating an empty one when there is none. Null means
// addPart refused, and callers answer E_UNEXPECTED.
template <class D, class... I>
geom::Part* CurveCollection<D, I...>::lastPartForPoints()
{
    D& self = this->self();
    if (self.partCount() == 0 && !self.addPart(geom::Part{}))
        return nullptr;
    return &self.partAt(self.partCount() - 1);
}

// Inserts at k to come before the indexed vertex and at k + 1 to come after it. After the last
// vertex of a part the new one stays in that part and does not open the next. Reporting the change
// is left to AddPoint.
template <class D, class... I>
HRESULT CurveCollection<D, I...>::insertPointAt(LONG index, const geom::Vertex& v, bool after)
{
    std::size_t part = 0, k = 0;
    if (!locateVertex(index, part, k))
        return curvecollection::badIndex(IPointCollection::iid);
    geom::insertVertex(this->self().partAt(part), after ? k + 1 : k, v);
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::AddPoint(IPoint* point, VARIANT* before, VARIANT* after)
{
    COM_FAULT_POINT("IPointCollection::AddPoint");
    geom::Vertex v;
    if (!readVertex(point, v))
        return E_POINTER;
    // Both stay -1 when no position is given, and a negative index counts as none.
    LONG b = -1, a = -1;
    if (!variantIndex(before, b) || !variantIndex(after, a))
        return failWith(E_INVALIDARG, u"The before and after indexes must be integers.",
                        IPointCollection::iid);
    HRESULT hr = S_OK;
    // The before index wins when both are given. With neither, the point goes to the end of the
    // last part.
    if (b >= 0) {
        hr = insertPointAt(b, v, false);
    } else if (a >= 0) {
        hr = insertPointAt(a, v, true);
    } else {
        geom::Part* last = lastPartForPoints();
        if (!last)
            return E_UNEXPECTED;
        geom::insertVertex(*last, last->vertices.size(), v);
    }
    // A refused index has altered nothing, so no change is reported for it.
    if (SUCCEEDED(hr))
        this->changed();
    return hr;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::UpdatePoint(LONG index, IPoint* point)
{
    COM_FAULT_POINT("IPointCollection::UpdatePoint");
    geom::Vertex v;
    if (!readVertex(point, v))
        return E_POINTER;
    // The index is checked before moveVertex, so a bad one leaves the curve as it was.
    std::size_t part = 0, k = 0;
    if (!locateVertex(index, part, k))
        return curvecollection::badIndex(IPointCollection::iid);
    geom::moveVertex(this->self().partAt(part), k, v);
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::RemovePoints(LONG index, LONG count)
{
    COM_FAULT_POINT("IPointCollection::RemovePoints");
    std::size_t part = 0, k = 0;
    if (count < 0 || !locateVertex(index, part, k))
        return curvecollection::badIndex(IPointCollection::iid);
    // Removal runs on into the following parts.
    std::size_t left = static_cast<std::size_t>(count);
    D& self = this->self();
    while (left > 0 && part < self.partCount()) {
        geom::Part& p = self.partAt(part);
        // With parts of 5 and 4 vertices, index 3 and count 4 take two vertices from the first
        // part and two from the second. A count beyond the last vertex is no error; the loop ends
        // with the parts.
        const std::size_t here = std::min(left, p.vertices.size() - k);
        geom::removeVertices(p, k, here);
        left -= here;
        ++part;
        // Only the first part is entered part way; the following ones lose vertices from their
        // start.
        k = 0;
    }
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::AddPointCollection(IPointCollection* points)
{
    COM_FAULT_POINT("IPointCollection::AddPointCollection");
    // Exported before lastPartForPoints is called, so a collection added to itself is read from
    // the exported shape and not while it grows.
    geom::Shape shape;
    if (!exportShapeOf(points, shape))
        return E_POINTER;
    geom::Part* last = lastPartForPoints();
    if (!last)
        return E_UNEXPECTED;
    // The vertices of all source parts run on into one part here: the limits between the parts are
    // not kept, and no curves are carried over.
    for (const geom::Part& p : shape.parts)
        for (const geom::Vertex& v : p.vertices)
            geom::insertVertex(*last, last->vertices.size(), v);
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::AddWKSPoints(LONG count, WKSPoint* points)
{
    COM_FAULT_POINT("IPointCollection::AddWKSPoints");
    if (count < 0)
        return curvecollection::badIndex(IPointCollection::iid);
    // A null array is accepted when the count is 0, since it is then never read.
    if (count > 0 && !points)
        return E_POINTER;
    geom::Part* last = lastPartForPoints();
    if (!last)
        return E_UNEXPECTED;
    for (LONG i = 0; i < count; ++i) {
        // A WKSPoint has only x and y, so whatever else a vertex holds keeps its default.
        geom::Vertex v;
        v.x = points[i].X;
        v.y = points[i].Y;
        geom::insertVertex(*last, last->vertices.size(), v);
    }
    this->changed();
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::QueryWKSPoints(LONG index, LONG count, WKSPoint* points)
{
    COM_FAULT_POINT("IPointCollection::QueryWKSPoints");
    if (count > 0 && !points)
        return E_POINTER;
    if (count < 0)
        return curvecollection::badIndex(IPointCollection::iid);
    // Answered before the index is looked at, so asking for nothing succeeds even on an empty
    // collection.
    if (count == 0)
        return S_OK;
    // The first vertex is looked for; the others follow it part by part.
    D& self = this->self();
    // With parts of 5 and 4 vertices, index 3 and count 4 copy a run of two from the first part
    // and two from the second, with i going from 0 to 2 to 4. An empty part gives a run of 0 and
    // is passed over.
    std::size_t part = 0, k = 0;
    if (!locateVertex(index, part, k))
        return curvecollection::badIndex(IPointCollection::iid);
    // A part is looked up once for the run of its vertices asked for.
    for (LONG i = 0; i < count; ++part, k = 0) {
        // Fewer vertices remain than were asked for. The points found up to here have already been
        // written, so on this error the array is partly filled.
        if (part >= self.partCount())
            return curvecollection::badIndex(IPointCollection::iid);
        const std::vector<geom::Vertex>& vertices = self.partAt(part).vertices;
        // The run's length is worked out once, not tested at each vertex.
        const std::size_t run =
            std::min(vertices.size() - std::min(k, vertices.size()), static_cast<std::size_t>(count - i));
        const geom::Vertex* from = vertices.data() + k;
        for (std::size_t r = 0; r < run; ++r)
            points[i + static_cast<LONG>(r)] = WKSPoint{from[r].x, from[r].y};
        i += static_cast<LONG>(run);
    }
    return S_OK;
}

template <class D, class... I>
HRESULT CurveCollection<D, I...>::get_EnumVertices(IEnumVertex** vertices)
{
    COM_FAULT_POINT("IPointCollection::get_EnumVertices");
    if (!vertices)
        return E_POINTER;
    // Built like the segment enumerator, from the parts in place; Detach passes the reference on
    // to the caller.
    com::Ptr<IEnumVertex> made =
        com::make<VertexEnumerator>(partsInPlace(), this->spatialReference_, this->zAware_, this->mAware_);
    *vertices = made.Detach();
    return S_OK;
}

}  // namespace aoengine
