// The multipoint class.
#pragma once

#include "arcobjects/engine/geometry/partobjects.h"

namespace aoengine {

// To the shared collection code a multipoint is always one part, even when empty, which is why
// partCount() is fixed at 1, partAt() ignores its index and addPart() refuses.
class MultipointObject
    : public CurveCollection<MultipointObject, IMultipoint, IPointCollection, IGeometryCollection,
                             IConstructMultipoint, ITopologicalOperator3, IRelationalOperator, ITransform2D,
                             IZAware, IMAware, IPointIDAware, IClone> {
public:
    ~MultipointObject() override;
    esriGeometryType geometryType() const { return esriGeometryMultipoint; }
    esriGeometryDimension dimension() const { return esriGeometry0Dimension; }
    std::size_t partCount() const { return 1; }
    geom::Part& partAt(std::size_t) { return points_; }
    bool addPart(geom::Part) { return false; }
    void writeShape(geom::Shape& shape) const;
    void readShape(const geom::Shape& shape);

    // IGeometryCollection: the points, handed out as copies.
    HRESULT get_GeometryCount(LONG* count) override;
    HRESULT get_Geometry(LONG index, IGeometry** part) override;
    HRESULT AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after) override;
    HRESULT AddGeometryCollection(IGeometryCollection* parts) override;
    HRESULT RemoveGeometries(LONG index, LONG count) override;
    HRESULT GeometriesChanged() override;
    // IConstructMultipoint
    HRESULT ConstructDivideEqual(ICurve* curve, LONG count) override;

private:
    // The vertices are the points in collection order. The curves between them mean nothing for a
    // multipoint but must stay in step, one for each segment, since insertVertex() and
    // removeVertices() update both lists together.
    geom::Part points_;
};

}  // namespace aoengine
