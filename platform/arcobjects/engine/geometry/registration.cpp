// Creation of the geometry classes by CLSID and by shape type.  The classes
// register themselves when the engine library loads.
#include "arcobjects/engine/geometry/envelopeobject.h"
#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/geometryenvironment.h"
#include "arcobjects/engine/geometry/pointobject.h"
#include "arcobjects/engine/geometry/spatialreferenceobjects.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"

namespace aoengine {

namespace {

template <class T>
HRESULT makeWithShape(const geom::Shape& shape, ISpatialReference* reference, REFIID iid, void** out)
{
    com::Ptr<T> object = com::make<T>();
    const HRESULT hr = object->importShape(shape);
    if (FAILED(hr)) return hr;
    if (reference) object->putref_SpatialReference(reference);
    return object->QueryInterface(iid, out);
}

struct Registrar {
    Registrar()
    {
        com::registerClassOf<PointObject>(CLSID_Point);
        com::registerClassOf<EnvelopeObject>(CLSID_Envelope);
        com::registerClassOf<GeometryEnvironmentObject>(CLSID_GeometryEnvironment);
        com::registerClassOf<UnknownCoordinateSystemObject>(CLSID_UnknownCoordinateSystem);
        com::registerClassOf<ProjectedCoordinateSystemObject>(CLSID_ProjectedCoordinateSystem);
        com::registerClassOf<GeographicCoordinateSystemObject>(CLSID_GeographicCoordinateSystem);
        com::registerClassOf<LinearUnitObject>(CLSID_LinearUnit);
    }
};

const Registrar registrar;

} // namespace

HRESULT createGeometry(const geom::Shape& shape, ISpatialReference* reference, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    switch (shape.type) {
    case esriGeometryPoint: return makeWithShape<PointObject>(shape, reference, iid, out);
    case esriGeometryEnvelope: return makeWithShape<EnvelopeObject>(shape, reference, iid, out);
    default: return failWith(E_INVALIDARG, u"No geometry class for this geometry type.", IGeometry::iid);
    }
}

HRESULT GeometryEnvironmentObject::CreateEmptyGeometryByType(esriGeometryType type, IGeometry** geometry)
{
    COM_FAULT_POINT("IGeometryFactory::CreateEmptyGeometryByType");
    if (!geometry) return E_POINTER;
    geom::Shape empty;
    empty.type = type;
    return createGeometry(empty, nullptr, geometry);
}

} // namespace aoengine
