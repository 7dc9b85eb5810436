// Creation of the geometry classes by CLSID and by shape type.  The classes
// register themselves when the engine library loads.
#include "arcobjects/engine/geometry/envelopeobject.h"
#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/geometryenvironment.h"
#include "arcobjects/engine/geometry/materialobjects.h"
#include "arcobjects/engine/geometry/multipatchobjects.h"
#include "arcobjects/engine/geometry/multipointobject.h"
#include "arcobjects/engine/geometry/pointobject.h"
#include "arcobjects/engine/geometry/polycurveobjects.h"
#include "arcobjects/engine/geometry/segmentobjects.h"
#include "arcobjects/engine/geometry/spatialreferenceobjects.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"

namespace aoengine {

namespace {

// Builds a T, lets importShape fill it from the shape, and hands out the interface asked for. The
// reference that the caller must release is the one QueryInterface adds on success.
template <class T>
HRESULT makeWithShape(const geom::Shape& shape, ISpatialReference* reference, REFIID iid, void** out)
{
    com::Ptr<T> object = com::make<T>();
    // The import comes before out is touched, so a shape that T refuses returns its error while
    // out still holds the null that createGeometry put there.
    const HRESULT hr = object->importShape(shape);
    if (FAILED(hr))
        return hr;
    // A null reference means that none was given: the setter is skipped and the object keeps
    // whatever importShape left it with.
    if (reference)
        object->putref_SpatialReference(reference);
    return object->QueryInterface(iid, out);
}

// The constructor does the whole work: building one Registrar ties each CLSID to its class. The
// fifteen geometry classes from Point to Triangles also appear in the switch of createGeometry, so
// a new geometry class needs an entry in both places. The vector, material, environment,
// coordinate system and unit classes are registered here but not created by shape type.
struct Registrar {
    Registrar()
    {
        com::registerClassOf<PointObject>(CLSID_Point);
        com::registerClassOf<EnvelopeObject>(CLSID_Envelope);
        com::registerClassOf<MultipointObject>(CLSID_Multipoint);
        com::registerClassOf<PolylineObject>(CLSID_Polyline);
        com::registerClassOf<PolygonObject>(CLSID_Polygon);
        com::registerClassOf<PathObject>(CLSID_Path);
        com::registerClassOf<RingObject>(CLSID_Ring);
        com::registerClassOf<LineObject>(CLSID_Line);
        com::registerClassOf<CircularArcObject>(CLSID_CircularArc);
        com::registerClassOf<EllipticArcObject>(CLSID_EllipticArc);
        com::registerClassOf<BezierCurveObject>(CLSID_BezierCurve);
        com::registerClassOf<MultiPatchObject>(CLSID_MultiPatch);
        com::registerClassOf<TriangleStripObject>(CLSID_TriangleStrip);
        com::registerClassOf<TriangleFanObject>(CLSID_TriangleFan);
        com::registerClassOf<TrianglesObject>(CLSID_Triangles);
        com::registerClassOf<Vector3DObject>(CLSID_Vector3D);
        com::registerClassOf<GeometryMaterialObject>(CLSID_GeometryMaterial);
        com::registerClassOf<GeometryMaterialListObject>(CLSID_GeometryMaterialList);
        com::registerClassOf<GeneralMultiPatchCreatorObject>(CLSID_GeneralMultiPatchCreator);
        com::registerClassOf<GeometryEnvironmentObject>(CLSID_GeometryEnvironment);
        com::registerClassOf<UnknownCoordinateSystemObject>(CLSID_UnknownCoordinateSystem);
        com::registerClassOf<ProjectedCoordinateSystemObject>(CLSID_ProjectedCoordinateSystem);
        com::registerClassOf<GeographicCoordinateSystemObject>(CLSID_GeographicCoordinateSystem);
        com::registerClassOf<LinearUnitObject>(CLSID_LinearUnit);
    }
};

// Constructed during the dynamic initialisation of the library, before any code looks a class up.
// Nothing refers to it by name. C++ does not fix the order of such initialisation across source
// files, so registerClassOf must not depend on another file's globals being built already.
const Registrar registrar;

}  // namespace

// Chooses the class from shape.type at run time and leaves the making to makeWithShape, which is
// instantiated once for each class. On an unlisted type or a failed import the caller gets an
// error code and a null out.
HRESULT createGeometry(const geom::Shape& shape, ISpatialReference* reference, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    switch (shape.type) {
    case esriGeometryPoint: return makeWithShape<PointObject>(shape, reference, iid, out);
    case esriGeometryEnvelope: return makeWithShape<EnvelopeObject>(shape, reference, iid, out);
    case esriGeometryMultipoint: return makeWithShape<MultipointObject>(shape, reference, iid, out);
    case esriGeometryPolyline: return makeWithShape<PolylineObject>(shape, reference, iid, out);
    case esriGeometryPolygon: return makeWithShape<PolygonObject>(shape, reference, iid, out);
    case esriGeometryPath: return makeWithShape<PathObject>(shape, reference, iid, out);
    case esriGeometryRing: return makeWithShape<RingObject>(shape, reference, iid, out);
    case esriGeometryLine: return makeWithShape<LineObject>(shape, reference, iid, out);
    case esriGeometryCircularArc: return makeWithShape<CircularArcObject>(shape, reference, iid, out);
    case esriGeometryEllipticArc: return makeWithShape<EllipticArcObject>(shape, reference, iid, out);
    case esriGeometryBezier3Curve: return makeWithShape<BezierCurveObject>(shape, reference, iid, out);
    case esriGeometryMultiPatch: return makeWithShape<MultiPatchObject>(shape, reference, iid, out);
    case esriGeometryTriangleStrip: return makeWithShape<TriangleStripObject>(shape, reference, iid, out);
    case esriGeometryTriangleFan: return makeWithShape<TriangleFanObject>(shape, reference, iid, out);
    case esriGeometryTriangles: return makeWithShape<TrianglesObject>(shape, reference, iid, out);
    // Types that name no concrete class, such as esriGeometryNull or esriGeometryAny, end here;
    // out is already null by then.
    default: return failWith(E_INVALIDARG, u"No geometry class for this geometry type.", IGeometry::iid);
    }
}

// Creates through the same switch as filled shapes do, so both ways agree on which types exist.
HRESULT GeometryEnvironmentObject::CreateEmptyGeometryByType(esriGeometryType type, IGeometry** geometry)
{
    COM_FAULT_POINT("IGeometryFactory::CreateEmptyGeometryByType");
    if (!geometry)
        return E_POINTER;
    // A shape with its type set and no parts added stands for the empty geometry of that type.
    geom::Shape empty;
    empty.type = type;
    return createGeometry(empty, nullptr, geometry);
}

}  // namespace aoengine
