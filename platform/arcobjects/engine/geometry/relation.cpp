/*
 * Decides whether one shape stands in a given spatial relation to another. relateShapes turns the
 * filter geometry and the stored bytes into shapes and passes them to relateShapeValues, which
 * checks the request, answers empty shapes and box relations itself and gives the rest to GEOS.
 * Very large coordinates are scaled down and sent through relateShapeValues again, and a GEOS
 * failure gets a second try on repaired shapes. Both functions set the result to false first, so
 * it carries an answer only together with S_OK.
 */
#include "arcobjects/engine/geometry/relation.h"

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/geosbridge.h"
#include "arcobjects/engine/geometry/shapecodec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace aoengine {

using namespace geom;

namespace {

// relateShapes passes the esriSpatialRelEnum value through unchanged, so these must equal its
// members. They must also stay contiguous, because the range check compares with the first and the
// last alone.
constexpr int kIntersects = 1, kEnvelopeIntersects = 2, kIndexIntersects = 3, kTouches = 4, kOverlaps = 5,
              kCrosses = 6, kWithin = 7, kContains = 8, kRelation = 9;

// Narrows the pattern to the upper-case form given to GEOS: "t*f******" becomes "T*F******". After
// a false return, out may hold the part read so far.
bool validPattern(std::u16string_view pattern, std::string& out)
{
    if (pattern.size() != 9)
        return false;
    out.clear();
    for (char16_t c : pattern) {
        switch (c) {
        case u'T':
        case u't': out += 'T'; break;
        case u'F':
        case u'f': out += 'F'; break;
        case u'*': out += '*'; break;
        case u'0': out += '0'; break;
        case u'1': out += '1'; break;
        case u'2': out += '2'; break;
        default: return false;
        }
    }
    return true;
}

// Edges count as part of a box: one that ends at x = 5 meets one that starts there, if their y
// ranges meet too.
bool boxesMeet(const Box& a, const Box& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax &&
           b.ymin <= a.ymax;
}

// 0 false, 1 true, 2 GEOS failed.
char evaluate(const GeosGeometry& a, const GeosGeometry& b, int relation, const std::string& pattern)
{
    // The default case serves kRelation alone, since relateShapeValues has answered the two box
    // relations and refused unknown numbers before it gets here.
    GEOSContextHandle_t h = geosContext();
    switch (relation) {
    case kIntersects: return GEOSIntersects_r(h, a.get(), b.get());
    case kTouches: return GEOSTouches_r(h, a.get(), b.get());
    case kOverlaps: return GEOSOverlaps_r(h, a.get(), b.get());
    case kCrosses: return GEOSCrosses_r(h, a.get(), b.get());
    case kWithin: return GEOSWithin_r(h, a.get(), b.get());
    case kContains: return GEOSContains_r(h, a.get(), b.get());
    default: return GEOSRelatePattern_r(h, a.get(), b.get(), pattern.c_str());
    }
}

// Coordinates this large make widths and areas overflow inside GEOS; a
// common power-of-two scale brings both shapes into range without changing
// how they relate (halving a double is exact).
constexpr double kLargestRelatedCoordinate = std::numeric_limits<double>::max() / 8;

bool hasHugeCoordinates(const Box& box)
{
    return std::max({std::fabs(box.xmin), std::fabs(box.xmax), std::fabs(box.ymin), std::fabs(box.ymax)}) >
           kLargestRelatedCoordinate;
}

// A uniform scale leaves angles, rotation and axis ratio as they are, so of a curve just the
// positions and semiMajor change. Patches are not scaled, which is why the caller takes this path
// only when neither shape has them.
void scaleXY(Shape& shape, double factor)
{
    auto scale = [factor](double& value) { value *= factor; };
    for (double* value : {&shape.box.xmin, &shape.box.ymin, &shape.box.xmax, &shape.box.ymax})
        scale(*value);
    for (Part& part : shape.parts) {
        for (Vertex& v : part.vertices) {
            scale(v.x);
            scale(v.y);
        }
        part.curves.changeEach([&](Curve& c) {
            for (double* value :
                 {&c.cx, &c.cy, &c.semiMajor, &c.interiorX, &c.interiorY, &c.c1x, &c.c1y, &c.c2x, &c.c2y})
                scale(*value);
        });
    }
}

GeosGeometry repaired(const GeosGeometry& g)
{
    return GeosGeometry(GEOSMakeValid_r(geosContext(), g.get()));
}

}  // namespace

HRESULT relateShapeValues(const Shape& a, const Shape& b, int relation, std::u16string_view description,
                          bool& result)
{
    result = false;
    std::string pattern;
    if (relation == kRelation && !validPattern(description, pattern))
        return failWith(E_INVALIDARG,
                        u"The relation description must be nine characters of T, F, *, 0, 1 and 2.",
                        IGeometry::iid);
    if (relation < kIntersects || relation > kRelation)
        return failWith(E_INVALIDARG, u"Unknown spatial relation.", IGeometry::iid);
    // This comes before GEOS because a pattern such as FF*FF**** would match an empty operand
    // there, while here the answer has to stay false.
    if (a.isEmpty() || b.isEmpty())
        return S_OK;
    if (relation == kEnvelopeIntersects || relation == kIndexIntersects) {
        result = boxesMeet(shapeBox(a), shapeBox(b));
        return S_OK;
    }
    // An eighth of a finite coordinate is at most a eighth of the largest double, which is not
    // above the limit, so for finite boxes the nested call goes straight on.
    if (a.patches.empty() && b.patches.empty() &&
        (hasHugeCoordinates(shapeBox(a)) || hasHugeCoordinates(shapeBox(b)))) {
        Shape smallA = a, smallB = b;
        scaleXY(smallA, 0.125);
        scaleXY(smallB, 0.125);
        return relateShapeValues(smallA, smallB, relation, description, result);
    }
    const double deviation = deviationFor(a, b);
    GeosGeometry ga = toGeos(a, deviation);
    GeosGeometry gb = toGeos(b, deviation);
    if (!ga || !gb)
        return failWith(E_FAIL, u"The geometries cannot be related.", IGeometry::iid);
    char answer = evaluate(ga, gb, relation, pattern);
    if (answer == 2) {
        // Self-crossing rings: relate the repaired shapes.
        GeosGeometry ra = repaired(ga), rb = repaired(gb);
        // If either repair gives no geometry, the answer stays 2 and is reported as a failure
        // below.
        if (ra && rb)
            answer = evaluate(ra, rb, relation, pattern);
    }
    if (answer == 2) {
        const std::string& why = geosLastError();
        return failWith(E_FAIL,
                        u"The geometries cannot be related: " + std::u16string(why.begin(), why.end()),
                        IGeometry::iid);
    }
    result = answer == 1;
    return S_OK;
}

// The filter geometry goes in as the first operand; swapping the two would exchange within and
// contains. A null description becomes an empty view, which matters just for kRelation, where it
// fails the nine-character check.
HRESULT relateShapes(IGeometry* a, const uint8_t* b, size_t n, int esriSpatialRelEnum,
                     const char16_t* relationDescription, bool& result)
{
    result = false;
    Shape query, stored;
    if (!exportShapeOf(a, query))
        return failWith(E_POINTER, u"The filter geometry is missing or not one of the engine's geometries.",
                        IGeometry::iid);
    if (!decodeShapeValue(b, n, stored))
        return failWith(E_INVALIDARG, u"The stored shape is malformed.", IGeometry::iid);
    return relateShapeValues(
        query, stored, esriSpatialRelEnum,
        relationDescription ? std::u16string_view(relationDescription) : std::u16string_view{}, result);
}

}  // namespace aoengine
