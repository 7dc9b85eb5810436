/*
 * Keeps the points of a multipoint as the vertices of a single Part, which lets the shared
 * routines for inserting and removing vertices do the edits. Points come in through exported
 * shapes and go out as new point objects, so no caller holds a reference into the list. Each edit
 * ends with changed(). ConstructDivideEqual() instead replaces all the points with evenly spaced
 * ones along a curve.
 */
#include "arcobjects/engine/geometry/multipointobject.h"

#include "arcobjects/engine/geometry/curvecollectionimpl.h"

namespace aoengine {

using namespace geom;

MultipointObject::~MultipointObject() = default;

// One part is written even when there are no points, so its vertex list may be empty.
void MultipointObject::writeShape(Shape& shape) const
{
    shape.parts.assign(1, Part{});
    shape.parts[0].vertices = points_.vertices;
    shape.parts[0].curves.assign(points_.segmentCount(), Curve{});
}

// The vertices of all parts are joined into one list in their order, so the bounds between parts
// are lost.
void MultipointObject::readShape(const Shape& shape)
{
    points_.clear();
    for (const Part& p : shape.parts)
        for (const Vertex& v : p.vertices)
            points_.vertices.push_back(v);
    // Points have no edges, but the part routines edit curves along with vertices and need one
    // curve for each segment.
    points_.curves.assign(points_.segmentCount(), Curve{});
}

HRESULT MultipointObject::get_GeometryCount(LONG* count)
{
    COM_FAULT_POINT("IGeometryCollection::get_GeometryCount");
    if (!count)
        return E_POINTER;
    *count = curvecollection::clampCount(points_.vertices.size());
    return S_OK;
}

HRESULT MultipointObject::get_Geometry(LONG index, IGeometry** part)
{
    COM_FAULT_POINT("IGeometryCollection::get_Geometry");
    if (!part)
        return E_POINTER;
    *part = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= points_.vertices.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    com::Ptr<IPoint> p;
    const HRESULT hr =
        newPoint(points_.vertices[static_cast<std::size_t>(index)], spatialReference_, zAware_, mAware_, &p);
    if (FAILED(hr))
        return hr;
    *part = com::Ptr<IGeometry>(p).Detach();
    return S_OK;
}

HRESULT MultipointObject::AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after)
{
    COM_FAULT_POINT("IGeometryCollection::AddGeometry");
    Shape shape;
    if (!exportShapeOf(part, shape))
        return E_POINTER;
    if (shape.type != esriGeometryPoint)
        return failWith(E_INVALIDARG, u"Only points can be parts of a multipoint.", IGeometryCollection::iid);
    LONG b = -1, a = -1;
    if (!variantIndex(before, b) || !variantIndex(after, a))
        return failWith(E_INVALIDARG, u"The before and after indexes must be integers.",
                        IGeometryCollection::iid);
    // `before` wins over `after`, and with neither the point goes to the end. With 4 points, after
    // 3 gives 4 and appends.
    std::size_t at = points_.vertices.size();
    if (b >= 0)
        at = static_cast<std::size_t>(b);
    else if (a >= 0)
        at = static_cast<std::size_t>(a) + 1;
    // insertVertex() would quietly move an index past the end back to the end, so it has to be
    // refused here.
    if (at > points_.vertices.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    insertVertex(points_, at, shape.parts[0].vertices[0]);
    changed();
    return S_OK;
}

// The vertices are exported before any is inserted, so a multipoint given itself reads from a copy
// and not from the list that is growing.
HRESULT MultipointObject::AddGeometryCollection(IGeometryCollection* parts)
{
    COM_FAULT_POINT("IGeometryCollection::AddGeometryCollection");
    Shape shape;
    if (!exportShapeOf(parts, shape))
        return E_POINTER;
    for (const Part& p : shape.parts)
        for (const Vertex& v : p.vertices)
            insertVertex(points_, points_.vertices.size(), v);
    changed();
    return S_OK;
}

HRESULT MultipointObject::RemoveGeometries(LONG index, LONG count)
{
    COM_FAULT_POINT("IGeometryCollection::RemoveGeometries");
    if (index < 0 || count < 0 || static_cast<std::size_t>(index) > points_.vertices.size())
        return curvecollection::badIndex(IGeometryCollection::iid);
    // removeVertices() cuts a count that runs past the end and does nothing for an index equal to
    // the number of points.
    removeVertices(points_, static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    changed();
    return S_OK;
}

HRESULT MultipointObject::GeometriesChanged()
{
    COM_FAULT_POINT("IGeometryCollection::GeometriesChanged");
    changed();
    return S_OK;
}

HRESULT MultipointObject::ConstructDivideEqual(ICurve* curve, LONG count)
{
    COM_FAULT_POINT("IConstructMultipoint::ConstructDivideEqual");
    Shape shape;
    if (!exportShapeOf(curve, shape))
        return E_POINTER;
    if (count < 1)
        return failWith(E_INVALIDARG, u"At least one point is needed.", IConstructMultipoint::iid);
    // The parts one after the other, gaps left out.
    double total = 0.0;
    for (const Part& p : shape.parts)
        total += partLength(p);
    Part made;
    for (LONG i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the first and last points on the two ends: a length of 10 and
        // a count of 5 give 0, 2.5, 5, 7.5 and 10. A single point goes to the start, which also
        // avoids dividing by zero.
        double d = count == 1 ? 0.0 : total * static_cast<double>(i) / static_cast<double>(count - 1);
        Vertex v;
        for (std::size_t k = 0; k < shape.parts.size(); ++k) {
            const double length = partLength(shape.parts[k]);
            // With parts of length 4 and 6, a distance of 7.5 lands 3.5 into the second. The last
            // part takes whatever remains, so a distance that rounding leaves slightly too long
            // still gives its end point.
            if (d <= length || k + 1 == shape.parts.size()) {
                v = pointAlongPart(shape.parts[k], d, esriNoExtension);
                break;
            }
            d -= length;
        }
        insertVertex(made, made.vertices.size(), v);
    }
    points_ = std::move(made);
    changed();
    return S_OK;
}

}  // namespace aoengine
