// The geometry environment: empty geometries by type.
#pragma once

#include "arcobjects/geometryfactory.h"
#include "com/object.h"

namespace aoengine {

class GeometryEnvironmentObject : public com::Object<GeometryEnvironmentObject, IGeometryFactory> {
public:
    HRESULT CreateEmptyGeometryByType(esriGeometryType type, IGeometry** geometry) override;
};

}  // namespace aoengine
