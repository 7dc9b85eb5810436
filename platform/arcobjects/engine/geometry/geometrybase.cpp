/*
 * Moves geometry state between COM objects and plain shape values, and snaps, rotates and measures
 * those values. Reading tries the engine's private interfaces before falling back on plain IPoint
 * calls, so any point implementation can be used. Snapping and rotation change a shape in place
 * and touch no object: a caller exports the shape, alters it and imports it again. In both,
 * vertices and the curves between them must change together, or the curves would no longer meet
 * their ends.
 */
#include "arcobjects/engine/geometry/geometrybase.h"

#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/pointobject.h"

namespace aoengine {

using namespace geom;

// Leaves the shape untouched when it returns false.
bool exportShapeOf(IUnknown* geometry, Shape& shape)
{
    if (!geometry)
        return false;
    IEngineShape* engine = nullptr;
    if (FAILED(geometry->QueryInterface(IEngineShape::iid, reinterpret_cast<void**>(&engine))) || !engine)
        return false;
    engine->exportShape(shape);
    engine->Release();
    return true;
}

// Made from the vertex itself, without a shape value in between: segments
// and point collections hand out a point for every end or vertex asked for.
HRESULT newPoint(const Vertex& vertex, ISpatialReference* reference, bool zAware, bool mAware, IPoint** out)
{
    com::Ptr<PointObject> fresh;
    return handOutPoint(fresh, vertex, reference, zAware, mAware, out);
}

// Goes from the cheapest source to the most general. True does not mean the point has coordinates:
// an engine shape without vertices gives a default Vertex.
bool readVertex(IPoint* point, Vertex& vertex)
{
    if (!point)
        return false;
    if (const PointObject* own = enginePoint(point)) {
        vertex = own->vertex();
        return true;
    }
    if (com::Ptr<IEngineShape> engine(point); engine && engine->exportVertex(vertex))
        return true;
    Shape shape;
    if (exportShapeOf(point, shape)) {
        vertex =
            shape.parts.empty() || shape.parts[0].vertices.empty() ? Vertex{} : shape.parts[0].vertices[0];
        return true;
    }
    // For other IPoint objects only a failing QueryCoords counts as failure; the results of the Z,
    // M and ID calls are ignored.
    vertex = Vertex{};
    if (FAILED(point->QueryCoords(&vertex.x, &vertex.y)))
        return false;
    point->get_Z(&vertex.z);
    point->get_M(&vertex.m);
    point->get_ID(&vertex.id);
    return true;
}

HRESULT writeVertex(IPoint* point, const Vertex& vertex)
{
    if (!point)
        return E_POINTER;
    com::Ptr<IEngineShape> engine(point);
    if (!engine) {
        point->PutCoords(vertex.x, vertex.y);
        point->put_Z(vertex.z);
        point->put_M(vertex.m);
        return point->put_ID(vertex.id);
    }
    // importShape replaces the whole state, so the current shape is exported first to carry its
    // awareness flags over.
    Shape shape;
    engine->exportShape(shape);
    // Without this test a polygon passed as an IPoint would have its parts replaced by a single
    // vertex.
    if (shape.type != esriGeometryPoint)
        return E_INVALIDARG;
    shape.parts.assign(1, Part{});
    shape.parts[0].vertices.push_back(vertex);
    return engine->importShape(shape);
}

// Does not check the range: a negative index passes through, and -1 reads the same as a missing
// argument. An unsupported type returns false.
bool variantIndexGiven(const VARIANT* value, LONG& index)
{
    index = -1;
    if (!value)
        return true;
    switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: return true;
    case VT_I2: index = value->iVal; return true;
    case VT_I4:
    case VT_INT: index = value->lVal; return true;
    default: return false;
    }
}

HRESULT failWith(HRESULT hr, std::u16string_view text, REFIID iid)
{
    return com::setErrorText(hr, text, iid);
}

// Without a reference or a grid the default has all its flags off, so snapping with it changes
// nothing.
SnapGrid snapGridOf(ISpatialReference* reference)
{
    if (!reference)
        return SnapGrid{};
    com::Ptr<IEngineSpatialGrid> grid(reference);
    return grid ? grid->snapGrid() : SnapGrid{};
}

namespace {

// Units are grid steps per coordinate unit: with origin 10 and units 10, 12.34 is 23.4 steps,
// rounded to 23, giving 12.3. Zero, negative or NaN units leave the value as it is.
double snapValue(double v, double origin, double units)
{
    if (std::isnan(v) || !(units > 0.0))
        return v;
    return origin + std::round((v - origin) * units) / units;
}

void snapVertex(Vertex& v, const SnapGrid& grid)
{
    if (grid.hasXY) {
        v.x = snapValue(v.x, grid.falseX, grid.xyUnits);
        v.y = snapValue(v.y, grid.falseY, grid.xyUnits);
    }
    if (grid.hasZ)
        v.z = snapValue(v.z, grid.falseZ, grid.zUnits);
    if (grid.hasM)
        v.m = snapValue(v.m, grid.falseM, grid.mUnits);
}

// Vertices go first because the curves are then refitted to the snapped ends. Z and M play no part
// in the curves, so without an XY grid they stay.
void snapPart(Part& part, const SnapGrid& grid)
{
    for (Vertex& v : part.vertices)
        snapVertex(v, grid);
    if (!grid.hasXY)
        return;
    for (std::size_t i = 0; i < part.segmentCount(); ++i) {
        Segment s = part.segment(i);
        Curve& c = s.curve;
        if (c.kind == CurveKind::CircularArc && !c.isLine) {
            // Keep the arc through its snapped end points.
            const esriArcOrientation o = c.centralAngle >= 0 ? esriArcCounterClockwise : esriArcClockwise;
            // A copy, since c refers to the curve that the call below rebuilds; the fields
            // restored afterwards come from it.
            const Curve before = c;
            if (makeCircularArcFromCentre(s, before.cx, before.cy, s.from, s.to, o)) {
                s.curve.descReserved = before.descReserved;
                s.curve.descFlags = before.descFlags;
                s.curve.interiorX = before.interiorX;
                s.curve.interiorY = before.interiorY;
            }
        } else if (c.kind == CurveKind::Bezier) {
            // Control points are held in the curve and not among the vertices, so they are snapped
            // here.
            c.c1x = snapValue(c.c1x, grid.falseX, grid.xyUnits);
            c.c1y = snapValue(c.c1y, grid.falseY, grid.xyUnits);
            c.c2x = snapValue(c.c2x, grid.falseX, grid.xyUnits);
            c.c2y = snapValue(c.c2y, grid.falseY, grid.xyUnits);
        }
        // The segment is a copy, so its curve has to be stored back.
        part.curves.set(i, s.curve);
    }
}

}  // namespace

void snapShape(Shape& shape, const SnapGrid& grid)
{
    for (Part& p : shape.parts)
        snapPart(p, grid);
    for (Patch& p : shape.patches)
        snapPart(p.part, grid);
    // An envelope keeps its extent in the box, not in parts; its Z and M ranges are left
    // unsnapped.
    if (shape.type == esriGeometryEnvelope && grid.hasXY) {
        shape.box.xmin = snapValue(shape.box.xmin, grid.falseX, grid.xyUnits);
        shape.box.xmax = snapValue(shape.box.xmax, grid.falseX, grid.xyUnits);
        shape.box.ymin = snapValue(shape.box.ymin, grid.falseY, grid.xyUnits);
        shape.box.ymax = snapValue(shape.box.ymax, grid.falseY, grid.xyUnits);
    }
}

void rotateShape(Shape& shape, double originX, double originY, double angle)
{
    auto rotatePart = [&](Part& part) {
        for (Vertex& v : part.vertices)
            rotateVertex(v, originX, originY, angle);
        part.curves.changeEach([&](Curve& c) { rotateCurve(c, originX, originY, angle); });
    };
    for (Part& p : shape.parts)
        rotatePart(p);
    double co, si;
    cosSin(angle, co, si);
    for (Patch& p : shape.patches) {
        rotatePart(p.part);
        // Normals are directions, so they turn without regard to the origin point, and z stays. A
        // quarter turn takes (1, 0) to (0, 1).
        for (Normal& n : p.normals) {
            // Both results are computed before either is stored, because y needs the old x.
            const double x = n.x * co - n.y * si, y = n.x * si + n.y * co;
            n.x = x;
            n.y = y;
        }
    }
    // An envelope stays parallel to the axes, so it becomes the box around its four turned
    // corners. A 2 by 1 box becomes 1 by 2 after a quarter turn, but at other angles it can grow,
    // and turning back does not restore it.
    if (shape.type == esriGeometryEnvelope && !shape.box.isEmpty()) {
        Box turned;
        turned.zmin = shape.box.zmin;
        turned.zmax = shape.box.zmax;
        turned.mmin = shape.box.mmin;
        turned.mmax = shape.box.mmax;
        for (double x : {shape.box.xmin, shape.box.xmax})
            for (double y : {shape.box.ymin, shape.box.ymax}) {
                Vertex v;
                v.x = x;
                v.y = y;
                rotateVertex(v, originX, originY, angle);
                turned.add(v.x, v.y);
            }
        shape.box = turned;
    }
}

// An envelope returns its stored box; for other types the box is gathered anew on each call. A
// shape without vertices gives the default Box.
Box shapeBox(const Shape& shape)
{
    if (shape.type == esriGeometryEnvelope)
        return shape.box;
    Box box;
    if (shape.type == esriGeometryPoint || shape.type == esriGeometryMultipoint) {
        for (const Part& p : shape.parts)
            for (const Vertex& v : p.vertices)
                box.add(v);
        return box;
    }
    for (const Part& p : shape.parts)
        addPartToBox(p, box);
    for (const Patch& p : shape.patches)
        for (const Vertex& v : p.part.vertices)
            box.add(v);
    return box;
}

}  // namespace aoengine
