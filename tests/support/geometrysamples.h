// One small geometry of every kind the host makes, with what tests expect
// of it: the castTo kinds it answers, its type code, its type keyword and
// its first and last points.  Shared by the host's, the keyword visitor's
// and the end-point visitor's tests.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orx/host/geometrytools.h"
#include "orx/host/rasterband.h"
#include "orx/host/rastertools.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxgeometryall.h"

namespace geomtest {

// Since NaN is not equal to itself, a missing z has to be tested with isnan; comparing two such
// points with == on z would fail.
struct XYZ {
    double x, y, z;  // z NaN: none
};

// The geometry is given as a function and not as an object, so each test makes a fresh one and
// releases it, for example through Owned. The other members are the expected answers for that
// geometry.
struct Sample {
    std::string name;
    std::function<IORXGeometry*()> make;
    std::set<int> kinds;
    unsigned typeCode;
    std::string keyword;
    std::optional<XYZ> first;  // none: the end-point visitor finds nothing
    std::optional<XYZ> last;
    std::string visit;  // the visit the geometry dispatches to
};

// Ends a geometry at the end of a scope.
struct Owned {
    // One Owned stands for one release. Copying is deleted because two copies would release the
    // same geometry twice, and for the same reason g must not be handed to a collection that takes
    // it over.
    IORXGeometry* g;
    explicit Owned(IORXGeometry* geometry) : g(geometry) {}
    Owned(const Owned&) = delete;
    ~Owned() { orxhost::geometryTools().releaseGeometry(g); }
    IORXGeometry* operator->() const { return g; }
};

// Marks "no z" in the expected points and is the default height of the square helpers, so those
// make 2D shapes unless a z is given.
inline constexpr double kNone = NAN;

inline ORXGeometryTools& tools()
{
    return orxhost::geometryTools();
}

// Builds the line from separate coordinate arrays, which is the form the tools take.
inline IORXLine* lineOf(std::vector<XYZ> v)
{
    std::vector<double> x, y, z;
    bool hasZ = false;
    for (const XYZ& p : v) {
        x.push_back(p.x);
        y.push_back(p.y);
        z.push_back(p.z);
        hasZ = hasZ || !std::isnan(p.z);
    }
    return tools().createLineFromArrays(static_cast<unsigned>(v.size()), x.data(), y.data(),
                                        hasZ ? z.data() : nullptr);
}

// Runs counterclockwise from the lower left corner and repeats it as a fifth point to close the
// ring: (0, 0), (10, 0), (10, 10), (0, 10), (0, 0) for a side of 10. This is why the samples made
// of squares expect the same first and last point.
inline IORXLine* square(double x0, double y0, double side, double z = kNone)
{
    return lineOf(
        {{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}, {x0, y0, z}});
}

// The area is built around the line, which is handed over and not released here.
inline IORXArea* squareArea(double x0, double y0, double side, double z = kNone)
{
    return tools().createAreaFromLine(square(x0, y0, side, z));
}

// Angles are in degrees, counterclockwise from the x axis, with the sweep counted from the start.
// Centre (0, 0), radius 10, start 0 and sweep 90 run from (10, 0) to (0, 10). Both radii are r,
// which makes the arc circular.
inline IORXArc* circularArc(double cx, double cy, double r, double start, double sweep)
{
    return tools().createArc(tools().createPoint2D(cx, cy), 0.0, r, r, start, sweep, nullptr, nullptr);
}

// A unit square with its first corner at (x0, 0, z). Giving each face its own x0 or z lets a test
// see which face a point came from.
inline IORXFace* squareFace(double x0, double z)
{
    return tools().createFace(squareArea(x0, 0.0, 1.0, z), 1);
}

// Four corners of a unit square, cut along the diagonal from vertex 0 to vertex 2. Each vertex has
// its own height, so the z of a result names its vertex: the first face begins at vertex 0, (0, 0,
// 1), and the last face ends at vertex 3, (0, 1, 4).
inline IORXMesh* twoTriangles()
{
    IORXMesh* mesh = tools().createMesh();
    const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1}, z[] = {1, 2, 3, 4};
    mesh->addVertices(4, x, y, z);
    const uint32_t a[] = {0, 1, 2}, b[] = {0, 2, 3};
    mesh->addFace(a, 3, nullptr, nullptr, 0);
    mesh->addFace(b, 3, nullptr, nullptr, 0);
    return mesh;
}

// A 2 x 3 raster at origin (100, 50) with cells of 2 by 4, one band of
// bytes 1 to 6.
inline IORXRaster* smallRaster()
{
    orxhost::MemoryRasterTools& rt = orxhost::hostRasterTools();
    // Two rows and three columns. The raster sample expects its far corner at x = 100 + 3 * 2 =
    // 106 and y = 50 - 2 * 4 = 42, so rows run downwards from the origin.
    IORXRasterProperties* p = rt.createRasterProperties(2, 3, 2.0, 4.0, 0.5, 0.5, 100.0, 50.0, 0, 0);
    IORXRaster* raster = rt.createRaster(p);
    // The raster was made with p, so the band gets a clone and the two do not share one properties
    // object.
    IORXRasterBand* band = rt.createBand(
        nullptr, p->clone(), rt.createBandProperties("b", ORX_Interpretation::UINT8, 1, 2, 3), nullptr);
    // The cells are reached through the host's own band class, and are filled before the band is
    // handed to the raster.
    auto cells = dynamic_cast<orxhost::MemoryRasterBand*>(band)->cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(i + 1);
    raster->appendBand(band);
    return raster;
}

// The table that drives the tests: a new geometry kind is covered by adding one entry. Empty
// geometries have entries of their own, with no first and last point.
inline std::vector<Sample> samples()
{
    // A geometry answers castTo for its general kinds as well as its own, so these sets hold what
    // several entries share.
    const std::set<int> curve{kORXCurve, kORXSegment, kORXLine};
    const std::set<int> arc{kORXCurve, kORXSegment, kORXArc, kORXArcWithAxes};
    const std::set<int> surfacePart{kORXSurface, kORXMultiSurfacePart};
    // Takes both sets by value, so the shared one stays unchanged: with(surfacePart, {kORXFace})
    // gives a new set of three kinds.
    auto with = [](std::set<int> a, std::set<int> b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // Expected ends follow from the arguments. The ellipse with centre (5, 5) and half axis 4
    // along x starts and ends at (9, 5). The elliptic arc with radii 10 and 5 and a sweep of -90
    // runs clockwise from (10, 0) to (0, -5).
    return {
        {"raster",
         [] { return smallRaster(); },
         {kORXRaster},
         kORXTypeNone,
         "geodb_raster",
         XYZ{100, 50, kNone},
         XYZ{106, 42, kNone},
         "Raster"},
        {"point",
         [] { return tools().createPoint2D(1, 2); },
         {kORXPoint},
         kORXTypePoint,
         "geodb_point",
         XYZ{1, 2, kNone},
         XYZ{1, 2, kNone},
         "Point"},
        {"point_3d_measured",
         [] {
             IORXPoint* p = tools().createPoint3D(1, 2, 3);
             // The measure is set to show that it changes neither the type code nor the expected
             // ends, which carry no measure.
             p->setMeasure(7);
             return p;
         },
         {kORXPoint},
         kORXTypePoint,
         "geodb_point",
         XYZ{1, 2, 3},
         XYZ{1, 2, 3},
         "Point"},
        {"line",
         [] {
             return lineOf({{0, 0, 5}, {1, 1, 6}, {2, 0, 7}});
         },
         curve, kORXTypeLine, "geodb_polyline", XYZ{0, 0, 5}, XYZ{2, 0, 7}, "Line"},
        {"empty_line", [] { return tools().createLine(); }, curve, kORXTypeLine, "geodb_polyline",
         std::nullopt, std::nullopt, "Line"},
        {"arc_by_centre", [] { return circularArc(0, 0, 10, 0, 90); }, arc, kORXTypeLine, "geodb_arc",
         XYZ{10, 0, kNone}, XYZ{0, 10, kNone}, "Arc"},
        {"arc_by_three_points",
         [] {
             // Only the outer points have a height, so the expected z of 1 and 3 must come from
             // the end points themselves even though the middle one has none.
             return tools().createArcByThreePoints(
                 tools().createPoint3D(0, 0, 1), tools().createPoint2D(1, 1), tools().createPoint3D(2, 0, 3));
         },
         arc, kORXTypeLine, "geodb_arc", XYZ{0, 0, 1}, XYZ{2, 0, 3}, "Arc"},
        {"elliptic_arc",
         [] { return tools().createArc(tools().createPoint2D(0, 0), 0.0, 10, 5, 0, -90, nullptr, nullptr); },
         arc, kORXTypeLine, "geodb_arc", XYZ{10, 0, kNone}, XYZ{0, -5, kNone}, "Arc"},
        {"path",
         [] {
             IORXPath* path = tools().createPath();
             // The line ends at (10, 0), where the arc begins: 10 below its centre (10, 10) at -90
             // degrees. The arc then ends at angle 0, which is (20, 10), the end of the path.
             path->appendPart(lineOf({{0, 0, kNone}, {10, 0, kNone}}));
             path->appendPart(circularArc(10, 10, 10, -90, 90));
             return path;
         },
         {kORXCurve, kORXPath},
         kORXTypeLine,
         "geodb_polyline",
         XYZ{0, 0, kNone},
         XYZ{20, 10, kNone},
         "Path"},
        {"empty_path",
         [] { return tools().createPath(); },
         {kORXCurve, kORXPath},
         kORXTypeLine,
         "geodb_polyline",
         std::nullopt,
         std::nullopt,
         "Path"},
        {"polygon",
         [] { return squareArea(0, 0, 10); },
         {kORXArea, kORXSimpleArea, kORXPolygon},
         kORXTypeArea,
         "geodb_polygon",
         XYZ{0, 0, kNone},
         XYZ{0, 0, kNone},
         "Polygon"},
        {"ellipse",
         [] { return tools().createEllipse(tools().createPoint2D(5, 5), 4, 2, 0, 0); },
         {kORXArea, kORXSimpleArea, kORXEllipse, kORXOffersArea},
         kORXTypeArea,
         "geodb_ellipse",
         XYZ{9, 5, kNone},
         XYZ{9, 5, kNone},
         "Ellipse"},
        {"donut",
         [] {
             IORXDonut* donut = tools().createDonutFromArea(squareArea(0, 0, 10));
             // The holes cover 2 to 4 and 6 to 8 and so lie apart inside the outer square. With
             // two of them, the expected end (6, 6) shows that the last hole counts, not the first
             // hole or the outer ring.
             donut->addInnerBoundary(squareArea(2, 2, 2));
             donut->addInnerBoundary(squareArea(6, 6, 2));
             return donut;
         },
         {kORXArea, kORXDonut},
         kORXTypeDonut,
         "geodb_polygon",
         XYZ{0, 0, kNone},
         XYZ{6, 6, kNone},
         "Donut"},
        {"aggregate",
         [] {
             IORXAggregate* a = tools().createAggregate();
             // Parts of different kinds: the first end comes from a point, the last from the end
             // of a line.
             a->appendPart(tools().createPoint2D(-1, -1));
             a->appendPart(lineOf({{0, 0, kNone}, {3, 4, kNone}}));
             return a;
         },
         {kORXAggregate},
         kORXTypeAggregate,
         "geodb_undefined",
         XYZ{-1, -1, kNone},
         XYZ{3, 4, kNone},
         "Aggregate"},
        {"empty_aggregate",
         [] { return tools().createAggregate(); },
         {kORXAggregate},
         kORXTypeAggregate,
         "geodb_undefined",
         std::nullopt,
         std::nullopt,
         "Aggregate"},
        {"multipoint",
         [] {
             IORXMultiPoint* m = tools().createMultiPoint();
             m->appendPart(tools().createPoint2D(1, 1));
             // Only the middle point has a height, so a z in either expected end would mean that
             // the wrong part was read.
             m->appendPart(tools().createPoint3D(2, 2, 2));
             m->appendPart(tools().createPoint2D(3, 3));
             return m;
         },
         {kORXAggregate, kORXMultiPoint},
         kORXTypeAggregate,
         "geodb_multipoint",
         XYZ{1, 1, kNone},
         XYZ{3, 3, kNone},
         "MultiPoint"},
        {"empty_multipoint",
         [] { return tools().createMultiPoint(); },
         {kORXAggregate, kORXMultiPoint},
         kORXTypeAggregate,
         "geodb_multipoint",
         std::nullopt,
         std::nullopt,
         "MultiPoint"},
        {"multicurve",
         [] {
             IORXMultiCurve* m = tools().createMultiCurve();
             m->appendPart(lineOf({{0, 0, kNone}, {1, 0, kNone}}));
             // Half a turn of radius 2 runs from (2, 0) to (-2, 0). It does not touch the line
             // before it, which is allowed here because the parts of a multicurve need not join.
             m->appendPart(circularArc(0, 0, 2, 0, 180));
             return m;
         },
         {kORXAggregate, kORXMultiCurve},
         kORXTypeAggregate,
         "geodb_polyline",
         XYZ{0, 0, kNone},
         XYZ{-2, 0, kNone},
         "MultiCurve"},
        {"multiarea",
         [] {
             IORXMultiArea* m = tools().createMultiArea();
             m->appendPart(squareArea(0, 0, 1));
             // The end expected is the closing corner of this second square, (5, 5).
             m->appendPart(squareArea(5, 5, 1));
             return m;
         },
         {kORXAggregate, kORXMultiArea},
         kORXTypeAggregate,
         "geodb_polygon",
         XYZ{0, 0, kNone},
         XYZ{5, 5, kNone},
         "MultiArea"},
        {"text",
         [] { return tools().createText(tools().createPoint2D(3, 4), "Hello", 2.0, 45.0); },
         {kORXText},
         kORXTypeNone,
         "geodb_annotation",
         XYZ{3, 4, kNone},
         XYZ{3, 4, kNone},
         "Text"},
        {"null",
         [] { return tools().createNullGeometry(); },
         {kORXNull},
         kORXTypeNone,
         "geodb_undefined",
         std::nullopt,
         std::nullopt,
         "GeometryKindD"},
        {"face", [] { return squareFace(0, 7); }, with(surfacePart, {kORXFace}), kORXTypeNone,
         "geodb_multipatch", XYZ{0, 0, 7}, XYZ{0, 0, 7}, "Face"},
        {"triangle_strip",
         [] {
             // The z values number the vertices, so the expected ends show vertices 1 and 4 of the
             // strip.
             const double x[] = {0, 1, 0, 1}, y[] = {0, 0, 1, 1}, z[] = {1, 2, 3, 4};
             return tools().createTriangleStripFromArrays(4, x, y, z);
         },
         with(surfacePart, {kORXTriangleStrip}), kORXTypeNone, "geodb_multipatch", XYZ{0, 0, 1}, XYZ{1, 1, 4},
         "TriangleStrip"},
        {"triangle_fan",
         [] {
             // The first vertex is the centre shared by both triangles and counts as the start;
             // the end is the last vertex on the rim, (-1, 0, 8).
             const double x[] = {0, 1, 0, -1}, y[] = {0, 0, 1, 0}, z[] = {5, 6, 7, 8};
             return tools().createTriangleFanFromArrays(4, x, y, z);
         },
         with(surfacePart, {kORXTriangleFan}), kORXTypeNone, "geodb_multipatch", XYZ{0, 0, 5}, XYZ{-1, 0, 8},
         "TriangleFan"},
        {"mesh", [] { return twoTriangles(); }, with(surfacePart, {kORXMesh}), kORXTypeNone,
         "geodb_multipatch", XYZ{0, 0, 1}, XYZ{0, 1, 4}, "Mesh"},
        {"multisurface",
         [] {
             IORXMultiSurface* m = tools().createMultiSurface();
             m->appendPart(squareFace(0, 1));
             // A different place and height from the first face, so that the end is plainly taken
             // from the last part.
             m->appendPart(squareFace(5, 2));
             return m;
         },
         {kORXMultiSurface},
         kORXTypeNone,
         "geodb_multipatch",
         XYZ{0, 0, 1},
         XYZ{5, 0, 2},
         "MultiSurface"},
        {"composite_surface",
         [] {
             IORXCompositeSurface* c = tools().createCompositeSurface();
             c->appendSurface(squareFace(0, 1));
             // This face shares the edge x = 1 with the one before at the same height, so the two
             // form one connected surface.
             c->appendSurface(squareFace(1, 1));
             return c;
         },
         with(surfacePart, {kORXCompositeSurface}), kORXTypeNone, "geodb_multipatch", XYZ{0, 0, 1},
         XYZ{1, 0, 1}, "CompositeSurface"},
        {"boundary_solid",
         [] {
             IORXBoundarySolid* s = tools().createBoundarySolid();
             s->appendOuterSurface(squareFace(0, 0));
             // The three surfaces differ only in height: 0, 1 and 0.5. Both ends are expected at z
             // = 0, so they come from the first outer surface and not from the last outer or the
             // inner one.
             s->appendOuterSurface(squareFace(0, 1));
             s->appendInnerSurface(squareFace(0, 0.5));
             return s;
         },
         {kORXBoundarySolid, kORXSolid},
         kORXTypeNone,
         "geodb_multipatch",
         XYZ{0, 0, 0},
         XYZ{0, 0, 0},
         "BoundarySolid"},
        {"multisolid",
         [] {
             IORXMultiSolid* m = tools().createMultiSolid();
             IORXBoundarySolid* a = tools().createBoundarySolid();
             a->appendOuterSurface(squareFace(0, 0));
             IORXBoundarySolid* b = tools().createBoundarySolid();
             // Starts at (9, 0, 3), which makes the last solid's point differ from that of the
             // first in x and z.
             b->appendOuterSurface(squareFace(9, 3));
             m->appendSolid(a);
             m->appendSolid(b);
             return m;
         },
         {kORXMultiSolid},
         kORXTypeNone,
         "geodb_multipatch",
         XYZ{0, 0, 0},
         XYZ{9, 0, 3},
         "MultiSolid"},
        {"composite_solid",
         [] {
             IORXCompositeSolid* c = tools().createCompositeSolid();
             IORXBoundarySolid* a = tools().createBoundarySolid();
             // With a single solid, both ends are the corner (2, 0, 4) of this face.
             a->appendOuterSurface(squareFace(2, 4));
             c->appendSimpleSolid(a);
             return c;
         },
         {kORXCompositeSolid, kORXSolid},
         kORXTypeNone,
         "geodb_multipatch",
         XYZ{2, 0, 4},
         XYZ{2, 0, 4},
         "CompositeSolid"},
    };
}

// Every kind code the host knows, for castTo tables.
inline std::vector<int> allKindCodes()
{
    std::vector<int> codes;
    // Takes the whole range, including numbers no sample answers to, so that a castTo that wrongly
    // answers is noticed too.
    for (int c = 0; c <= 40; ++c)
        codes.push_back(c);
    // Kinds named one by one. A new kind with a code above 40 must be added here, or no castTo
    // check will cover it; a code listed twice would only be checked twice.
    for (int c : {kORXArcWithAxes, kORXBoundarySolid, kORXCompositeSurface, kORXMultiSolid,
                  kORXCompositeSolid, kORXMesh, kORXSolid})
        codes.push_back(c);
    return codes;
}

}  // namespace geomtest
