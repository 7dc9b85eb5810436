/*
 * Reads and writes the one vertex a point holds, and hands points out of a slot so that one object
 * can serve many requests. Handing out goes through three stages: handOutPoint in the header
 * reuses a point nobody else holds whose reference already matches, handOutPointOtherwise reuses
 * one after changing its reference, and handOutNewPoint replaces the point in the slot. Reuse
 * rests on the reference count, so a point still held by a caller does not change under it.
 */
#include "arcobjects/engine/geometry/pointobject.h"

namespace aoengine {

HRESULT PointObject::getValue(std::string_view name, double value, double* out)
{
    COM_FAULT_POINT(name);
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT PointObject::QueryCoords(double* x, double* y)
{
    // Without a call while no fault point is watched: a reader asks it of
    // every vertex.
    if (com::faultPointsWatched() || !x || !y)
        return queryCoordsWatched(x, y);
    *x = vertex_.x;
    *y = vertex_.y;
    return S_OK;
}

// Takes over from QueryCoords when a fault point is watched or a pointer is null. Both pointers
// are checked before either is written, so a null y leaves x untouched too.
HRESULT PointObject::queryCoordsWatched(double* x, double* y)
{
    COM_FAULT_POINT("IPoint::QueryCoords");
    if (!x || !y)
        return E_POINTER;
    *x = vertex_.x;
    *y = vertex_.y;
    return S_OK;
}

HRESULT PointObject::PutCoords(double x, double y)
{
    COM_FAULT_POINT("IPoint::PutCoords");
    vertex_.x = x;
    vertex_.y = y;
    changed();
    return S_OK;
}

HRESULT PointObject::get_X(double* x)
{
    return getValue("IPoint::get_X", vertex_.x, x);
}
HRESULT PointObject::get_Y(double* y)
{
    return getValue("IPoint::get_Y", vertex_.y, y);
}
HRESULT PointObject::get_Z(double* z)
{
    return getValue("IPoint::get_Z", vertex_.z, z);
}
HRESULT PointObject::get_M(double* m)
{
    return getValue("IPoint::get_M", vertex_.m, m);
}

// The coordinate setters leave for the watched path by a tail call, so that
// their common path, taken for every vertex a writer makes, has no frame.
HRESULT PointObject::put_X(double x)
{
    if (com::detail::gFaultPointsWatched.load(std::memory_order_acquire) != 0) [[unlikely]]
        return putWatched("IPoint::put_X", vertex_.x, x);
    vertex_.x = x;
    changed();
    return S_OK;
}

HRESULT PointObject::put_Y(double y)
{
    if (com::detail::gFaultPointsWatched.load(std::memory_order_acquire) != 0) [[unlikely]]
        return putWatched("IPoint::put_Y", vertex_.y, y);
    vertex_.y = y;
    changed();
    return S_OK;
}

// Serves put_X and put_Y alike: the coordinate is a reference into vertex_, so the assignment
// lands in the member the caller named.
HRESULT PointObject::putWatched(std::string_view name, double& coordinate, double value)
{
    COM_FAULT_POINT(name);
    coordinate = value;
    changed();
    return S_OK;
}

HRESULT PointObject::put_Z(double z)
{
    COM_FAULT_POINT("IPoint::put_Z");
    vertex_.z = z;
    return S_OK;
}

HRESULT PointObject::put_M(double m)
{
    COM_FAULT_POINT("IPoint::put_M");
    vertex_.m = m;
    return S_OK;
}

HRESULT PointObject::get_ID(LONG* id)
{
    COM_FAULT_POINT("IPoint::get_ID");
    if (!id)
        return E_POINTER;
    *id = vertex_.id;
    return S_OK;
}

HRESULT PointObject::put_ID(LONG id)
{
    COM_FAULT_POINT("IPoint::put_ID");
    vertex_.id = id;
    return S_OK;
}

void PointObject::writeShape(geom::Shape& shape) const
{
    // Whatever parts the shape had are dropped. The result is one part with one vertex, even when
    // that vertex is empty.
    shape.parts.assign(1, geom::Part{});
    shape.parts[0].vertices.push_back(vertex_);
}

HRESULT handOutNewPoint(com::Ptr<PointObject>& slot, const geom::Vertex& vertex, ISpatialReference* reference,
                        bool zAware, bool mAware, IPoint** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    slot = com::make<PointObject>();
    slot->takeVertex(vertex, zAware, mAware, false);
    if (reference)
        (void)slot->putref_SpatialReference(reference);  // only a test's fault refuses it, as on any creation
    IPoint* point = slot.GetInterfacePtr();
    // One count belongs to the slot and one to the caller. While the caller keeps its own, the
    // count is 2 and the next request makes a new point instead of reusing this one.
    point->AddRef();
    *out = point;
    return S_OK;
}

HRESULT handOutPointOtherwise(com::Ptr<PointObject>& slot, const geom::Vertex& vertex,
                              ISpatialReference* reference, bool zAware, bool mAware, IPoint** out)
{
    PointObject* point = slot.GetInterfacePtr();
    // A count of 1 means that the slot alone holds the point, so its vertex can be overwritten
    // unseen.
    if (!point || point->refCount() != 1)
        return handOutNewPoint(slot, vertex, reference, zAware, mAware, out);
    point->takeVertex(vertex, zAware, mAware, false);
    point->holdSpatialReference(reference);
    point->AddRef();
    *out = point;
    return S_OK;
}

void PointObject::readShape(const geom::Shape& shape)
{
    // Reset first, so that a shape without parts or vertices leaves a default vertex and not the
    // former one.
    vertex_ = geom::Vertex{};
    if (!shape.parts.empty() && !shape.parts[0].vertices.empty())
        vertex_ = shape.parts[0].vertices[0];
}

}  // namespace aoengine
