// The point class.
#pragma once

#include "arcobjects/engine/geometry/geometrybase.h"

#include <typeinfo>

namespace aoengine {

class PointObject final : public GeometryObject<PointObject, IPoint, IZAware, IMAware, IPointIDAware, IClone,
                                                ITopologicalOperator3, IRelationalOperator, ITransform2D> {
public:
    // Provided, so that a new point's memory is not zeroed before its
    // members take their first values.
    PointObject() noexcept {}

    HRESULT QueryCoords(double* x, double* y) override;
    HRESULT PutCoords(double x, double y) override;
    HRESULT get_X(double* x) override;
    HRESULT put_X(double x) override;
    HRESULT get_Y(double* y) override;
    HRESULT put_Y(double y) override;
    HRESULT get_Z(double* z) override;
    HRESULT put_Z(double z) override;
    HRESULT get_M(double* m) override;
    HRESULT put_M(double m) override;
    HRESULT get_ID(LONG* id) override;
    HRESULT put_ID(LONG id) override;

    esriGeometryType geometryType() const { return esriGeometryPoint; }
    esriGeometryDimension dimension() const { return esriGeometry0Dimension; }
    void writeShape(geom::Shape& shape) const;
    void readShape(const geom::Shape& shape);

    const geom::Vertex& vertex() const { return vertex_; }
    bool vertexValue(geom::Vertex& vertex) const
    {
        vertex = vertex_;
        return true;
    }
    // Takes the vertex and the awareness, as readShape does from a shape of
    // one vertex: decoded points are made without a shape in between.
    void takeVertex(const geom::Vertex& vertex, bool zAware, bool mAware, bool idAware)
    {
        zAware_ = zAware;
        mAware_ = mAware;
        idAware_ = idAware;
        vertex_ = vertex;
        awarenessChanged();
        changed();
    }
    bool shapeIsEmpty() const { return vertex_.isEmpty(); }
    // A released point made new again (com::Object), its reference already
    // let go: the writers make and drop one for every vertex.
    void reuseAsNew() noexcept
    {
        resetAsNew();
        vertex_ = geom::Vertex{};
    }

private:
    [[gnu::noinline]] HRESULT queryCoordsWatched(double* x, double* y);
    HRESULT getValue(std::string_view name, double value, double* out);
    [[gnu::noinline]] HRESULT putWatched(std::string_view name, double& coordinate, double value);

    geom::Vertex vertex_;
};

// The engine's own point behind an interface, found by its type rather
// than by a query: every line the writers build reads two of them.  Null
// for any other object.  The type is compared by the address of its type
// information alone, with no call: the class's information is this
// library's one copy.
inline const PointObject* enginePoint(IPoint* point)
{
    return point && &typeid(*point) == &typeid(PointObject) ? static_cast<const PointObject*>(point)
                                                            : nullptr;
}

// The slot takes a new point holding the vertex, and hands it out.
HRESULT handOutNewPoint(com::Ptr<PointObject>& slot, const geom::Vertex& vertex, ISpatialReference* reference,
                        bool zAware, bool mAware, IPoint** out);

// handOutPoint where the point in the slot is missing, held by another or
// given another reference.
HRESULT handOutPointOtherwise(com::Ptr<PointObject>& slot, const geom::Vertex& vertex,
                              ISpatialReference* reference, bool zAware, bool mAware, IPoint** out);

// Hands out the point in the slot again, holding the vertex, when no one
// else holds it; otherwise the slot takes a new point.  Inline, and
// without a call when the point holds the reference already: a reader
// asks for an end point of every segment.
inline HRESULT handOutPoint(com::Ptr<PointObject>& slot, const geom::Vertex& vertex,
                            ISpatialReference* reference, bool zAware, bool mAware, IPoint** out)
{
    if (!out)
        return E_POINTER;
    PointObject* point = slot.GetInterfacePtr();
    if (!point || point->refCount() != 1 || !point->holdsReference(reference))
        return handOutPointOtherwise(slot, vertex, reference, zAware, mAware, out);
    point->takeVertex(vertex, zAware, mAware, false);
    point->AddRef();
    *out = point;
    return S_OK;
}

}  // namespace aoengine
