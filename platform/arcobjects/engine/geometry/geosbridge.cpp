/*
 * Turns plain shapes into flat GEOS geometries. toGeos chooses a path by shape type: vertices
 * become points, densified rings are cleaned, nested and built into polygons, lines become line
 * strings, and patches are merged into a footprint. The helpers hand raw GEOSGeometry pointers
 * upwards, and the GeosGeometry that toGeos returns owns the final one. GEOS calls run on a
 * context that belongs to the calling thread and also keeps the last error text, so that text must
 * be read on the thread where the call failed.
 */
#include "arcobjects/engine/geometry/geosbridge.h"

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/partmath.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace aoengine {

using namespace geom;

namespace {

// GEOS holds the address of this object as the handler's user data, so an instance must stay where
// it was constructed until its handle is finished.
struct ThreadContext {
    GEOSContextHandle_t handle = nullptr;
    std::string lastError;

    ThreadContext()
    {
        handle = GEOS_init_r();
        GEOSContext_setErrorMessageHandler_r(handle, &ThreadContext::onError, this);
    }
    ~ThreadContext() { GEOS_finish_r(handle); }

    // Copies the text, since the message pointer need not outlive the callback. A later success
    // does not clear it, so the text means something only after a call has failed.
    static void onError(const char* message, void* self)
    {
        static_cast<ThreadContext*>(self)->lastError = message ? message : "";
    }
};

ThreadContext& context()
{
    // Built on the first call in each thread and destroyed when that thread ends, so no lock is
    // needed.
    thread_local ThreadContext ctx;
    return ctx;
}

// Consecutive repeated points removed.
std::vector<Vertex> cleaned(std::vector<Vertex> points)
{
    std::vector<Vertex> out;
    out.reserve(points.size());
    for (const Vertex& v : points) {
        // Empty points are skipped before the comparison, so two equal points with an empty one
        // between them still collapse into one.
        if (v.isEmpty())
            continue;
        // Only x and y count: points stacked at different heights become one. The test is against
        // the last kept point, so A, A, B, A gives A, B, A and a closing point survives.
        if (!out.empty() && out.back().x == v.x && out.back().y == v.y)
            continue;
        out.push_back(v);
    }
    return out;
}

// Copies x and y only. The caller owns the result until it passes it to a GEOS create call, which
// takes it over.
GEOSCoordSequence* sequence(const std::vector<Vertex>& points)
{
    GEOSContextHandle_t h = geosContext();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
    if (!seq)
        return nullptr;
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), points[i].x, points[i].y);
    return seq;
}

GEOSGeometry* lineString(const std::vector<Vertex>& points)
{
    if (points.size() < 2)
        return nullptr;
    GEOSCoordSequence* seq = sequence(points);
    return seq ? GEOSGeom_createLineString_r(geosContext(), seq) : nullptr;
}

// Takes its points by value because it may have to append the closing one.
GEOSGeometry* linearRing(std::vector<Vertex> points)
{
    if (points.size() < 3)
        return nullptr;
    if (points.front().x != points.back().x || points.front().y != points.back().y)
        points.push_back(points.front());
    // GEOS wants at least four points in a closed ring. A, B, C is closed to four and passes; A,
    // B, A is already closed, stays at three and gives null.
    if (points.size() < 4)
        return nullptr;
    GEOSCoordSequence* seq = sequence(points);
    return seq ? GEOSGeom_createLinearRing_r(geosContext(), seq) : nullptr;
}

// Takes over the members and leaves the vector empty, so the caller must not use or destroy them
// afterwards.
GEOSGeometry* collection(int type, std::vector<GEOSGeometry*>& members)
{
    GEOSContextHandle_t h = geosContext();
    if (members.empty())
        return GEOSGeom_createEmptyCollection_r(h, type);
    // A lone member is returned as it is: one polygon comes back as a polygon, not as a
    // multipolygon of one. A geometry collection is exempt and keeps its wrapper.
    if (members.size() == 1 && type != GEOS_GEOMETRYCOLLECTION) {
        GEOSGeometry* single = members[0];
        members.clear();
        return single;
    }
    GEOSGeometry* made =
        GEOSGeom_createCollection_r(h, type, members.data(), static_cast<unsigned>(members.size()));
    if (!made)
        for (GEOSGeometry* g : members)
            GEOSGeom_destroy_r(h, g);
    members.clear();
    return made;
}

// Rings to polygons: a ring inside an even number of rings is a shell,
// one inside an odd number a hole of the ring around it.
GEOSGeometry* polygons(std::vector<std::vector<Vertex>> rings)
{
    GEOSContextHandle_t h = geosContext();
    std::vector<std::vector<Vertex>> kept;
    for (auto& r : rings) {
        r = cleaned(std::move(r));
        // A ring whose points lie on one line encloses no area, so it is dropped before nesting is
        // worked out.
        if (!isChainCollinear(r))
            kept.push_back(std::move(r));
    }
    // Computed on the kept rings, so that its indexes and parent numbers refer to positions in
    // that vector.
    const std::vector<RingNesting> nesting = nestRings(kept);
    std::vector<GEOSGeometry*> result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // For a lake with an island inside an outer ring the depths are 0, 1 and 2: the outer ring
        // becomes a polygon with the lake as its hole, and the island becomes a second polygon.
        if (nesting[i].depth % 2 != 0)
            continue;
        GEOSGeometry* shell = linearRing(kept[i]);
        if (!shell)
            continue;
        std::vector<GEOSGeometry*> holes;
        for (std::size_t j = 0; j < kept.size(); ++j)
            if (nesting[j].parent == static_cast<int>(i) && nesting[j].depth % 2 != 0)
                if (GEOSGeometry* hole = linearRing(kept[j]))
                    holes.push_back(hole);
        // The polygon takes over the shell and the holes, so they are not destroyed here.
        GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, shell, holes.empty() ? nullptr : holes.data(),
                                                         static_cast<unsigned>(holes.size()));
        if (polygon)
            result.push_back(polygon);
    }
    return collection(GEOS_MULTIPOLYGON, result);
}

// Four corners, clockwise from the lower left and left open; linearRing adds the closing point.
std::vector<Vertex> boxRing(const Box& b)
{
    auto at = [](double x, double y) {
        Vertex v;
        v.x = x;
        v.y = y;
        return v;
    };
    return {at(b.xmin, b.ymin), at(b.xmin, b.ymax), at(b.xmax, b.ymax), at(b.xmax, b.ymin)};
}

// The footprint of a multipatch: the union of its rings and triangles seen
// from above; patches standing upright leave their outlines.
GEOSGeometry* multipatchFootprint(const Shape& shape, double deviation)
{
    GEOSContextHandle_t h = geosContext();
    std::vector<GEOSGeometry*> faces;
    std::vector<GEOSGeometry*> outlines;
    auto addTriangle = [&](const Vertex& a, const Vertex& b, const Vertex& c) {
        std::vector<Vertex> tri = {a, b, c};
        if (!isChainCollinear(tri)) {
            if (GEOSGeometry* ring = linearRing(tri))
                if (GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, ring, nullptr, 0))
                    faces.push_back(polygon);
        } else if (GEOSGeometry* line = lineString(cleaned({a, b, c}))) {
            // An upright triangle is a line from above: (0,0,0), (4,0,0), (4,0,3) is cleaned to
            // (0,0), (4,0) and kept as an outline.
            outlines.push_back(line);
        }
    };
    for (const Patch& p : shape.patches) {
        const std::vector<Vertex>& v = p.part.vertices;
        if (p.kind == esriGeometryRing) {
            std::vector<Vertex> ring = cleaned(densifyPart(p.part, deviation));
            if (!isChainCollinear(ring)) {
                if (GEOSGeometry* r = linearRing(ring))
                    if (GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, r, nullptr, 0))
                        faces.push_back(polygon);
            } else if (GEOSGeometry* line = lineString(ring)) {
                outlines.push_back(line);
            }
        } else if (p.kind == esriGeometryTriangleStrip) {
            // A strip of n points gives n - 2 triangles, each sharing two points with the one
            // before. Their alternating direction does not matter to a union.
            for (std::size_t i = 2; i < v.size(); ++i)
                addTriangle(v[i - 2], v[i - 1], v[i]);
        } else if (p.kind == esriGeometryTriangleFan) {
            for (std::size_t i = 2; i < v.size(); ++i)
                addTriangle(v[0], v[i - 1], v[i]);
        } else {
            // Separate triples, with i at the last point of each. Seven points give triangles at i
            // = 2 and i = 5, and the seventh point is ignored.
            for (std::size_t i = 2; i < v.size(); i += 3)
                addTriangle(v[i - 2], v[i - 1], v[i]);
        }
    }
    std::vector<GEOSGeometry*> all = faces;
    all.insert(all.end(), outlines.begin(), outlines.end());
    GEOSGeometry* bag = collection(GEOS_GEOMETRYCOLLECTION, all);
    if (!bag)
        return nullptr;
    // The union is a new geometry, so the bag is destroyed whether or not the union succeeds.
    GEOSGeometry* merged = GEOSUnaryUnion_r(h, bag);
    GEOSGeom_destroy_r(h, bag);
    return merged;
}

}  // namespace

GEOSContextHandle_t geosContext()
{
    return context().handle;
}
// The reference is to the thread's own string, which the next GEOS error overwrites; copy it to
// keep it.
const std::string& geosLastError()
{
    return context().lastError;
}

GeosGeometry& GeosGeometry::operator=(GeosGeometry&& other) noexcept
{
    // Without this test a self-assignment would destroy the geometry and then drop the pointer.
    if (this != &other) {
        if (g_)
            GEOSGeom_destroy_r(geosContext(), g_);
        g_ = other.g_;
        other.g_ = nullptr;
    }
    return *this;
}

GeosGeometry::~GeosGeometry()
{
    if (g_)
        GEOSGeom_destroy_r(geosContext(), g_);
}

// Measures both shapes in one joined box, so the pair can be densified with a common deviation.
double deviationFor(const Shape& a, const Shape& b)
{
    Box box = shapeBox(a);
    box.add(shapeBox(b));
    return relationDeviation(box);
}

// The result type follows the content, not only the shape type: a multipoint with one usable
// vertex gives a plain point.
GeosGeometry toGeos(const Shape& shape, double deviation)
{
    GEOSContextHandle_t h = geosContext();
    std::vector<GEOSGeometry*> members;
    switch (shape.type) {
    case esriGeometryPoint:
    case esriGeometryMultipoint:
        for (const Part& p : shape.parts)
            for (const Vertex& v : p.vertices)
                if (!v.isEmpty())
                    if (GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, v.x, v.y))
                        members.push_back(point);
        if (shape.type == esriGeometryPoint && members.size() == 1)
            return GeosGeometry(members[0]);
        return GeosGeometry(collection(GEOS_MULTIPOINT, members));
    case esriGeometryEnvelope:
        if (shape.box.isEmpty())
            return GeosGeometry(GEOSGeom_createEmptyPolygon_r(h));
        // A box without width or height has no area and would be dropped by polygons, so it
        // becomes a line, or a point when all four corners coincide.
        if (shape.box.xmin == shape.box.xmax || shape.box.ymin == shape.box.ymax) {
            std::vector<Vertex> ring = cleaned(boxRing(shape.box));
            if (ring.size() == 1)
                return GeosGeometry(GEOSGeom_createPointFromXY_r(h, ring[0].x, ring[0].y));
            return GeosGeometry(lineString(ring));
        }
        return GeosGeometry(polygons({boxRing(shape.box)}));
    case esriGeometryPolygon:
    case esriGeometryRing: {
        std::vector<std::vector<Vertex>> rings;
        for (const Part& p : shape.parts)
            rings.push_back(densifyPart(p, deviation));
        return GeosGeometry(polygons(std::move(rings)));
    }
    case esriGeometryMultiPatch:
    case esriGeometryTriangleStrip:
    case esriGeometryTriangleFan:
    case esriGeometryTriangles: {
        if (shape.type == esriGeometryMultiPatch)
            return GeosGeometry(multipatchFootprint(shape, deviation));
        // Bare strips, fans and triangles are wrapped as patches of the same kind, so
        // multipatchFootprint serves them too.
        Shape wrapped;
        wrapped.type = esriGeometryMultiPatch;
        for (const Part& p : shape.parts) {
            Patch patch;
            patch.kind = shape.type;
            patch.part = p;
            wrapped.patches.push_back(patch);
        }
        return GeosGeometry(multipatchFootprint(wrapped, deviation));
    }
    // A part with fewer than two distinct points left yields no line; if none is left the result
    // is an empty multilinestring.
    default:  // polylines, paths and segments
        for (const Part& p : shape.parts)
            if (GEOSGeometry* line = lineString(cleaned(densifyPart(p, deviation))))
                members.push_back(line);
        return GeosGeometry(collection(GEOS_MULTILINESTRING, members));
    }
}

}  // namespace aoengine
