// Simplicity and simplification of plain shapes.
#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/geosbridge.h"
#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/ringsweep.h"
#include "arcobjects/engine/geometry/starrings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <utility>

namespace aoengine {

using namespace geom;

namespace {

bool isLineType(esriGeometryType t)
{
    return t == esriGeometryPolyline || t == esriGeometryPath || t == esriGeometryLine ||
           t == esriGeometryCircularArc || t == esriGeometryEllipticArc || t == esriGeometryBezier3Curve;
}

bool isAreaType(esriGeometryType t)
{
    return t == esriGeometryPolygon || t == esriGeometryRing;
}

bool setReason(esriNonSimpleReasonEnum* reason, esriNonSimpleReasonEnum value)
{
    if (reason)
        *reason = value;
    return false;
}

bool hasShortSegment(const Part& part)
{
    for (std::size_t i = 0; i < part.segmentCount(); ++i) {
        // A line whose ends differ in x or y, and are numbers, has a length:
        // the commonest answer, given before the full test.
        const double dx = part.vertices[i + 1].x - part.vertices[i].x;
        const double dy = part.vertices[i + 1].y - part.vertices[i].y;
        if (part.curves[i].kind == CurveKind::Line && !std::isnan(dx) && !std::isnan(dy) &&
            (dx != 0.0 || dy != 0.0))
            continue;
        const bool zero = part.curves[i].kind == CurveKind::Line
                              ? isZeroLengthLine(part.vertices[i], part.vertices[i + 1])
                              : isZeroLength(part.segment(i));
        if (zero)
            return true;
    }
    return false;
}

void dropShortSegments(Part& part)
{
    Part kept;
    for (std::size_t i = 0; i < part.segmentCount(); ++i) {
        const Segment s = part.segment(i);
        if (isZeroLength(s))
            continue;
        Segment joined = s;
        if (!kept.vertices.empty())
            joined.from = kept.vertices.back();
        appendSegment(kept, joined, false);
    }
    if (kept.vertices.empty() && !part.vertices.empty())
        kept.vertices.push_back(part.vertices.front());
    part = std::move(kept);
}

// The rings of a polygon, densified for the tests.
std::vector<std::vector<Vertex>> densifiedRings(const Shape& shape, double deviation)
{
    std::vector<std::vector<Vertex>> rings;
    rings.reserve(shape.parts.size());
    for (const Part& p : shape.parts)
        rings.push_back(densifyPart(p, deviation));
    return rings;
}

// Whether an area whose rings do not keep clearly apart is still valid:
// GEOS decides, on the whole shape.
using ExactValidity = std::function<bool(double deviation)>;

bool geosValidShape(const Shape& shape, double deviation)
{
    GeosGeometry g = toGeos(shape, deviation);
    return g && GEOSisValid_r(geosContext(), g.get()) == 1;
}

bool geosValid(const Shape& shape, double deviation)
{
    // Rings that keep clear of one another bound a valid area: the exact
    // test is for rings that come close (most stored areas do not).
    return ringsClearlyApart(shape) || geosValidShape(shape, deviation);
}

std::size_t segmentCountOf(const GEOSGeometry* g)
{
    GEOSContextHandle_t h = geosContext();
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_LINESTRING || type == GEOS_LINEARRING) {
        const int n = GEOSGeomGetNumPoints_r(h, g);
        return n > 1 ? static_cast<std::size_t>(n - 1) : 0;
    }
    std::size_t total = 0;
    if (type == GEOS_MULTILINESTRING || type == GEOS_GEOMETRYCOLLECTION)
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            total += segmentCountOf(GEOSGetGeometryN_r(h, g, i));
    return total;
}

// Lines are simple when they meet only at vertices and never overlap:
// noding them then splits no segment and merges none.
bool geosSimpleLines(const Shape& shape, double deviation)
{
    GeosGeometry g = toGeos(shape, deviation);
    if (!g)
        return false;
    GeosGeometry noded(GEOSNode_r(geosContext(), g.get()));
    return noded && segmentCountOf(noded.get()) == segmentCountOf(g.get());
}

// Restores Z, M and IDs of vertices that GEOS rebuilt, by position.
class VertexIndex {
public:
    explicit VertexIndex(const Shape& shape)
    {
        for (const Part& p : shape.parts)
            for (const Vertex& v : p.vertices)
                byPosition_.emplace(std::make_pair(v.x, v.y), v);
    }
    Vertex at(double x, double y) const
    {
        auto it = byPosition_.find(std::make_pair(x, y));
        if (it != byPosition_.end())
            return it->second;
        Vertex v;
        v.x = x;
        v.y = y;
        return v;
    }

private:
    std::map<std::pair<double, double>, Vertex> byPosition_;
};

Part partFromSequence(const GEOSCoordSequence* seq, const VertexIndex& index)
{
    GEOSContextHandle_t h = geosContext();
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(h, seq, &n);
    Part part;
    for (unsigned i = 0; i < n; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
        part.vertices.push_back(index.at(x, y));
    }
    part.curves.assign(part.segmentCount(), Curve{});
    return part;
}

void collectLines(const GEOSGeometry* g, const VertexIndex& index, std::vector<Part>& out)
{
    GEOSContextHandle_t h = geosContext();
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_LINESTRING || type == GEOS_LINEARRING) {
        out.push_back(partFromSequence(GEOSGeom_getCoordSeq_r(h, g), index));
    } else if (type == GEOS_MULTILINESTRING || type == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            collectLines(GEOSGetGeometryN_r(h, g, i), index, out);
    }
}

void collectRings(const GEOSGeometry* g, const VertexIndex& index, std::vector<Part>& out)
{
    GEOSContextHandle_t h = geosContext();
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_POLYGON) {
        out.push_back(partFromSequence(GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, g)), index));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); ++i)
            out.push_back(
                partFromSequence(GEOSGeom_getCoordSeq_r(h, GEOSGetInteriorRingN_r(h, g, i)), index));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            collectRings(GEOSGetGeometryN_r(h, g, i), index, out);
    }
}

// What the tests of a ring need of it, from one pass over a straight ring.
struct RingFacts {
    Box box;                 // of x and y
    double halfTerms = 0.0;  // the signed area, as ringSignedArea sums it
    double terms = 0.0;      // twice the signed area, as nestRings sums it
    bool shortSegment = false;
    bool anyPoint = false;  // a vertex with both x and y
};

// The box as Box::add makes it, of the vertices that have both x and y.
Box boxOfPoints(const std::vector<Vertex>& points)
{
    Box box;
    for (const Vertex& p : points)
        box.add(p.x, p.y);
    return box;
}

// One pass over the segments with their box kept in registers.  A segment
// whose square length is not positive is looked at again: it holds every
// short segment, and every vertex without x or y, which the box then
// leaves out as Box::add does.
RingFacts straightRingFacts(const Part& part)
{
    RingFacts facts;
    const std::vector<Vertex>& v = part.vertices;
    const std::size_t n = v.size();
    if (n < 2) {
        facts.box = boxOfPoints(v);
        facts.anyPoint = !facts.box.isEmpty();
        return facts;
    }
    double xmin = v[0].x, xmax = v[0].x, ymin = v[0].y, ymax = v[0].y;
    double terms = 0.0, halfTerms = 0.0;
    bool shortSegment = false, missing = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[i + 1];
        xmin = std::min(xmin, b.x);
        xmax = std::max(xmax, b.x);
        ymin = std::min(ymin, b.y);
        ymax = std::max(ymax, b.y);
        const double term = a.x * b.y - b.x * a.y;
        terms += term;
        halfTerms += 0.5 * term;
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (dx * dx + dy * dy > 0.0)
            continue;
        missing = missing || a.isEmpty() || b.isEmpty();
        shortSegment = shortSegment || isZeroLengthLine(a, b);
    }
    facts.terms = terms;
    facts.halfTerms = halfTerms;
    facts.shortSegment = shortSegment;
    if (missing) {
        facts.box = boxOfPoints(v);
    } else {
        facts.box.xmin = xmin;
        facts.box.xmax = xmax;
        facts.box.ymin = ymin;
        facts.box.ymax = ymax;
    }
    facts.anyPoint = !facts.box.isEmpty();
    return facts;
}

void widenBox(Box& box, const Box& other)
{
    if (other.isEmpty())
        return;
    box.add(other.xmin, other.ymin);
    box.add(other.xmax, other.ymax);
}

// Whether exterior rings turn clockwise and holes the other way, as their
// nesting has them; the nesting is handed out when they do.
bool nestedAsOriented(std::vector<RingNesting>& nesting, const std::vector<double>& signedAreas,
                      esriNonSimpleReasonEnum* reason, std::vector<RingNesting>* nestingOut)
{
    for (std::size_t i = 0; i < nesting.size(); ++i) {
        const bool exterior = nesting[i].depth % 2 == 0;
        if (exterior != (signedAreas[i] < 0.0))
            return setReason(reason, esriNonSimpleRingOrientation);
    }
    if (nestingOut)
        *nestingOut = std::move(nesting);
    return true;
}

// Simplicity of rings, and then their nesting.  Straight rings are read in
// place, once each for their own tests; curved rings are densified for the
// nesting.  The sweep decides only for the rings of an area.
bool simpleRings(std::span<const Part* const> rings, bool area, const ExactValidity& exactValid,
                 esriNonSimpleReasonEnum* reason, std::vector<RingNesting>* nestingOut)
{
    const std::size_t n = rings.size();
    std::vector<RingExtent> extents;
    std::vector<double> signedAreas;
    std::vector<RingNesting> nesting;
    // Most stored areas are decided by the cheapest look, each ring read
    // once; the rest are read again for the tests below.
    if (area && ringsMeasuredPlainlyApart(rings, extents, signedAreas, nesting))
        return nestedAsOriented(nesting, signedAreas, reason, nestingOut);
    extents.assign(n, RingExtent{});
    signedAreas.assign(n, 0.0);
    std::vector<std::vector<Vertex>> densified;  // of curved rings, made once the deviation is known
    Box plane;
    bool anyCurves = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Part& p = *rings[i];
        if (p.segmentCount() == 0)
            return setReason(reason, esriNonSimpleEmptyPart);
        if (!isPartClosed(p))
            return setReason(reason, esriNonSimpleUnclosedRing);
        if (p.hasCurves()) {
            anyCurves = true;
            if (hasShortSegment(p) || isRingDegenerate(p))
                return setReason(reason, esriNonSimpleShortSegments);
            Box box;
            addPartToBox(p, box);
            widenBox(plane, box);
            signedAreas[i] = ringSignedArea(p);
            continue;
        }
        const RingFacts facts = straightRingFacts(p);
        if (facts.shortSegment || !facts.anyPoint || isChainCollinear(p.vertices, facts.box))
            return setReason(reason, esriNonSimpleShortSegments);
        widenBox(plane, facts.box);
        extents[i] = RingExtent{&p.vertices, std::fabs(0.5 * facts.terms), facts.box};
        signedAreas[i] = facts.halfTerms;
    }
    const double deviation = relationDeviation(plane);
    // The cheapest look first, which nests the rings it decides, then the
    // sweep, then the exact test.
    const bool looked = area && !anyCurves && ringsPlainlyApart(rings, extents, nesting);
    if (!looked && !(area && ringsClearlyApart(rings)) && !exactValid(deviation))
        return setReason(reason, esriNonSimpleSelfIntersections);
    if (anyCurves) {
        densified.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!rings[i]->hasCurves())
                continue;
            densified.push_back(densifyPart(*rings[i], deviation));
            extents[i] = ringExtentOf(densified.back());
        }
    }
    if (!looked)
        nesting = nestRings(extents);
    return nestedAsOriented(nesting, signedAreas, reason, nestingOut);
}

std::vector<const Part*> ringsOf(const Shape& shape)
{
    std::vector<const Part*> rings;
    rings.reserve(shape.parts.size());
    for (const Part& p : shape.parts)
        rings.push_back(&p);
    return rings;
}

bool simplePolygon(const Shape& shape, esriNonSimpleReasonEnum* reason)
{
    const auto exact = [&shape](double deviation) { return geosValidShape(shape, deviation); };
    return simpleRings(ringsOf(shape), isAreaType(shape.type), exact, reason, nullptr);
}

bool simpleLines(const Shape& shape, esriNonSimpleReasonEnum* reason)
{
    for (const Part& p : shape.parts) {
        if (p.segmentCount() == 0)
            return setReason(reason, esriNonSimpleEmptyPart);
        if (hasShortSegment(p))
            return setReason(reason, esriNonSimpleShortSegments);
    }
    if (!geosSimpleLines(shape, relationDeviation(shapeBox(shape))))
        return setReason(reason, esriNonSimpleSelfIntersections);
    return true;
}

bool simpleMultipoint(const Shape& shape, esriNonSimpleReasonEnum* reason)
{
    std::vector<std::pair<double, double>> seen;
    for (const Part& p : shape.parts)
        for (const Vertex& v : p.vertices) {
            if (v.isEmpty())
                return setReason(reason, esriNonSimpleEmptyPart);
            seen.emplace_back(v.x, v.y);
        }
    std::sort(seen.begin(), seen.end());
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
        return setReason(reason, esriNonSimpleDegenerateOverlap);
    return true;
}

void simplifyMultipoint(Shape& shape)
{
    Part kept;
    for (const Part& p : shape.parts)
        for (const Vertex& v : p.vertices) {
            if (v.isEmpty())
                continue;
            const bool repeated = std::any_of(kept.vertices.begin(), kept.vertices.end(),
                                              [&](const Vertex& k) { return k.x == v.x && k.y == v.y; });
            if (!repeated)
                kept.vertices.push_back(v);
        }
    shape.parts.assign(1, std::move(kept));
}

void simplifyLines(Shape& shape)
{
    std::vector<Part> kept;
    for (Part& p : shape.parts) {
        dropShortSegments(p);
        if (p.segmentCount() > 0)
            kept.push_back(std::move(p));
    }
    shape.parts = std::move(kept);
    if (shape.type != esriGeometryPolyline)
        return;
    const double deviation = relationDeviation(shapeBox(shape));
    if (shape.parts.empty() || geosSimpleLines(shape, deviation))
        return;
    // Crossings: split the lines where they meet.
    GeosGeometry lines = toGeos(shape, deviation);
    if (!lines)
        return;
    GeosGeometry noded(GEOSNode_r(geosContext(), lines.get()));
    if (!noded)
        return;
    GeosGeometry merged(GEOSLineMerge_r(geosContext(), noded.get()));
    const VertexIndex index(shape);
    std::vector<Part> parts;
    collectLines(merged ? merged.get() : noded.get(), index, parts);
    shape.parts = std::move(parts);
}

// Exterior rings clockwise, each followed by its holes counter-clockwise.
void orientRings(Shape& shape, double deviation)
{
    const std::vector<RingNesting> nesting = nestRings(densifiedRings(shape, deviation));
    std::vector<Part> ordered;
    for (std::size_t i = 0; i < shape.parts.size(); ++i) {
        if (nesting[i].depth % 2 != 0)
            continue;
        Part shell = shape.parts[i];
        if (ringSignedArea(shell) > 0.0)
            reversePart(shell);
        ordered.push_back(std::move(shell));
        for (std::size_t j = 0; j < shape.parts.size(); ++j) {
            if (nesting[j].parent != static_cast<int>(i) || nesting[j].depth % 2 == 0)
                continue;
            Part hole = shape.parts[j];
            if (ringSignedArea(hole) < 0.0)
                reversePart(hole);
            ordered.push_back(std::move(hole));
        }
    }
    shape.parts = std::move(ordered);
}

void simplifyPolygon(Shape& shape)
{
    std::vector<Part> kept;
    for (Part& p : shape.parts) {
        dropShortSegments(p);
        closePart(p);
        if (p.segmentCount() >= 1 && !isRingDegenerate(p))
            kept.push_back(std::move(p));
    }
    shape.parts = std::move(kept);
    if (shape.parts.empty())
        return;
    const double deviation = relationDeviation(shapeBox(shape));
    if (!geosValid(shape, deviation)) {
        // Crossing rings: rebuild the area from its linework.
        GeosGeometry area = toGeos(shape, deviation);
        GeosGeometry valid(area ? GEOSMakeValid_r(geosContext(), area.get()) : nullptr);
        if (valid) {
            const VertexIndex index(shape);
            std::vector<Part> rings;
            collectRings(valid.get(), index, rings);
            shape.parts = std::move(rings);
        }
    }
    orientRings(shape, deviation);
}

}  // namespace

bool isSimpleShape(const Shape& shape, esriNonSimpleReasonEnum* reason)
{
    if (reason)
        *reason = esriNonSimpleOK;
    if (shape.isEmpty())
        return true;
    if (shape.type == esriGeometryMultipoint)
        return simpleMultipoint(shape, reason);
    if (isAreaType(shape.type))
        return simplePolygon(shape, reason);
    if (isLineType(shape.type))
        return simpleLines(shape, reason);
    return true;
}

bool simplePolygonNesting(const Shape& shape, std::vector<RingNesting>& nesting)
{
    nesting.clear();
    if (shape.isEmpty())
        return true;
    const auto exact = [&shape](double deviation) { return geosValidShape(shape, deviation); };
    return simpleRings(ringsOf(shape), isAreaType(shape.type), exact, nullptr, &nesting);
}

bool simplePolygonNesting(std::span<const Part* const> rings, const std::function<Shape()>& whole,
                          std::vector<RingNesting>& nesting)
{
    nesting.clear();
    const auto hasPoint = [](const Part* p) {
        return std::any_of(p->vertices.begin(), p->vertices.end(),
                           [](const Vertex& v) { return !v.isEmpty(); });
    };
    if (std::none_of(rings.begin(), rings.end(), hasPoint))
        return true;
    const auto exact = [&whole](double deviation) { return geosValidShape(whole(), deviation); };
    return simpleRings(rings, true, exact, nullptr, &nesting);
}

HRESULT simplifyShape(Shape& shape, const SnapGrid& grid)
{
    snapShape(shape, grid);
    if (shape.type == esriGeometryMultipoint)
        simplifyMultipoint(shape);
    else if (shape.type == esriGeometryPolygon)
        simplifyPolygon(shape);
    else if (isLineType(shape.type))
        simplifyLines(shape);
    return S_OK;
}

}  // namespace aoengine
