/*
 * Converts triangle fans and strips between engine geometry and host geometry. One base class does
 * the work for both, steered by a constant record that names the host kind, engine class,
 * interface and messages; the derived classes add only the source type check and the call that
 * creates the host part. Reading collects the points into coordinate arrays and makes a host part
 * from them. Writing makes an empty engine geometry, fills it vertex by vertex, then stores it or
 * adds it to a collection.
 */
#include "geometry/geodbtrianglegeometry.h"

#include "core/comresult.h"
#include "core/status.h"
#include "geometry/geodbpointgeometry.h"

#include "core/numberconversion.h"
#include "core/numberedmessages.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrymultipatch.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <vector>

namespace {

// The base class reaches whatever differs between fan and strip through these records, so the
// entries of one record must belong to the same kind.
const TriangleSurfaceKind kFan{kORXTriangleFan, &CLSID_TriangleFan, &ITriangleFan::iid, kNotAFanGeometry,
                               kFanCoordinateNotSet};
const TriangleSurfaceKind kStrip{kORXTriangleStrip, &CLSID_TriangleStrip, &ITriangleStrip::iid,
                                 kNotAStripGeometry, kStripCoordinateNotSet};
// Stands for "all points" in readPoints; it cannot clash with a real count, which is never
// negative.
constexpr long kWholeSurface = -1;

// The points of a fan or strip, through the kind's own interface first.
com::Ptr<IPointCollection> pointsOf(const com::Ptr<IGeometry>& shape, const IID& iid)
{
    if (!shape)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IUnknown> specific;
    const HRESULT hr = shape->QueryInterface(iid, reinterpret_cast<void**>(&specific));
    // Lacking the kind's own interface is no error: the points are then asked of the shape itself,
    // which lets the fan converter also read a shape of separate triangles. Other failures are
    // thrown.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        throw com::ComError(hr);
    com::Ptr<IPointCollection> points(specific ? specific : com::Ptr<IUnknown>(shape));
    if (!points)
        throw com::ComError(E_POINTER, nullptr);
    return points;
}

bool isNullGeometry(const IORXGeometry* geometry)
{
    // A missing geometry is not a null geometry: for a null pointer the answer is false, and
    // callers deal with that case themselves.
    return geometry && geometry->isKind(kORXNull);
}

}  // namespace

// Reads `count` points from `first` on, or the whole surface for kWholeSurface, and replaces the
// caller's geometry with the new host part.
uint32_t GeodbTriangleSurfaceGeometry::readPoints(IORXGeometry*& geometry, long first, long count)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    com::Ptr<IPointCollection> points = pointsOf(shape_, *kind_.engineInterface);
    if (count == kWholeSurface) {
        LONG all = 0;
        noteComResult(points->get_PointCount(&all), log_);
        count = all;
    }
    std::vector<double> x(count), y(count), z(count);
    for (long i = 0; i < count; ++i) {
        com::Ptr<IPoint> point;
        noteComResult(points->get_Point(static_cast<LONG>(first + i), &point), log_);
        // Thrown before the caller's geometry is released, so that geometry is still intact when a
        // point is missing.
        if (!point)
            throw com::ComError(E_POINTER, nullptr);
        noteComResult(point->QueryCoords(&x[i], &y[i]), log_);
        noteComResult(point->get_Z(&z[i]), log_);
    }
    IORXGeometry* part = makeHostPart(*tools, static_cast<unsigned>(count), x.data(), y.data(), z.data());
    // The old geometry goes only once its replacement has been made; from here on the caller's
    // pointer holds the new part.
    tools->releaseGeometry(geometry);
    geometry = part;
    exhausted_ = 1;
    return 0;
}

uint32_t GeodbTriangleSurfaceGeometry::readGeometry(IORXGeometry*& geometry, GeodbNameValueList&)
{
    return readPoints(geometry, 0, kWholeSurface);
}

uint32_t GeodbTriangleSurfaceGeometry::checkGeometry(IORXGeometry& geometry, const IORXString& name)
{
    // A null geometry passes the check because writeGeometryParts can store it without building a
    // part.
    if (isNullGeometry(&geometry) || geometry.isKind(kind_.hostKind))
        return 0;
    return logNumberedMessage(log_, kORXError, kind_.wrongKind, std::string(name.data(), name.length()));
}

uint32_t GeodbTriangleSurfaceGeometry::checkFeatureGeometry(IORXFeature& feature, const IORXString& name)
{
    // Unlike a null geometry, a feature with no geometry object at all is refused here with the
    // wrong-kind message.
    const IORXGeometry* geometry = feature.getGeometry();
    if (geometry && (isNullGeometry(geometry) || geometry->isKind(kind_.hostKind)))
        return 0;
    return logNumberedMessage(log_, kORXError, kind_.wrongKind, std::string(name.data(), name.length()));
}

void GeodbTriangleSurfaceGeometry::newPart()
{
    // Must run before buildFromGeometry, which adds its points to the current shape and would
    // otherwise add them to the previous part.
    attachNewGeometry(createEsriObject<IGeometry>(*kind_.engineClass));
}

uint32_t GeodbTriangleSurfaceGeometry::writeGeometryParts(IORXGeometry& geometry, const std::string& name)
{
    // A null geometry skips the building and goes straight to storePart. A failed build returns
    // before storing, so a half-filled part is not stored.
    if (!isNullGeometry(&geometry)) {
        newPart();
        if (buildFromGeometry(geometry, name))
            return 1;
    }
    return failedAsOne(storePart(name));
}

uint32_t GeodbTriangleSurfaceGeometry::writeFeatureGeometryParts(IORXFeature& feature)
{
    IORXGeometry* geometry = feature.getGeometry();
    const std::string name = feature.getFeatureType() ? feature.getFeatureType() : "";
    // No geometry is treated as a null one is: nothing is built and storePart alone decides the
    // result.
    if (!geometry)
        return storePart(name);
    return writeGeometryParts(*geometry, name);
}

// Adds the part to the target collection instead of storing it by name. The part is filled
// completely first, so a failed build leaves the collection unchanged.
uint32_t GeodbTriangleSurfaceGeometry::addPartFromGeometry(IORXGeometry& geometry, const std::string& name)
{
    newPart();
    if (buildFromGeometry(geometry, name))
        return 1;
    if (!targetCollection_)
        throw com::ComError(E_POINTER, nullptr);
    const HRESULT hr = targetCollection_->AddGeometry(shape_, nullptr, nullptr);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kPointNotAdded, int64ToString(hr),
                                  getComErrorText(shape_, IGeometry::iid));
    return 0;
}

uint32_t GeodbTriangleSurfaceGeometry::addPartFromFeature(IORXFeature& feature, IORXCoordinateList&)
{
    IORXGeometry* geometry = feature.getGeometry();
    if (!geometry)
        return 1;
    return addPartFromGeometry(*geometry, feature.getFeatureType() ? feature.getFeatureType() : "");
}

uint32_t GeodbTriangleSurfaceGeometry::buildFromFeature(IORXFeature& feature, IORXCoordinateList&)
{
    IORXGeometry* geometry = feature.getGeometry();
    // A feature without geometry fails here with no message, whereas writeFeatureGeometryParts
    // hands that case to storePart.
    if (!geometry)
        return 1;
    return buildFromGeometry(*geometry, feature.getFeatureType() ? feature.getFeatureType() : "");
}

uint32_t GeodbTriangleSurfaceGeometry::setPointCoordinates(com::Ptr<IPoint> point, double x, double y,
                                                           double z)
{
    // Shared by the three axes: logs the kind's own message with the axis, the result code and the
    // engine's error text, and gives the value to return.
    auto refused = [&](const char* axis, HRESULT hr) {
        return logNumberedMessage(log_, kORXError, kind_.coordinateNotSet, axis, "1", int64ToString(hr),
                                  getComErrorText(point, IPoint::iid));
    };
    HRESULT hr = point->put_X(x);
    if (FAILED(hr))
        return refused("x", hr);
    hr = point->put_Y(y);
    if (FAILED(hr))
        return refused("y", hr);
    // Without Z the point is finished: it stays unaware of Z and the z passed in is ignored.
    if (!hasZ())
        return 0;
    com::Ptr<IZAware> zAware(point);
    if (!zAware)
        throw com::ComError(E_POINTER, nullptr);
    // Awareness is switched on before the value is put, since the engine regards a point's Z as
    // meaningful only on a Z-aware point.
    hr = zAware->put_ZAware(VARIANT_TRUE);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kZAwarenessNotSet, int64ToString(hr),
                                  getComErrorText(point, IPoint::iid));
    // A vertex without a height (NaN) is stored at 0.0, so that a Z-aware point does not carry an
    // undefined Z.
    hr = point->put_Z(std::isnan(z) ? 0.0 : z);
    return FAILED(hr) ? refused("z", hr) : 0;
}

uint32_t GeodbTriangleSurfaceGeometry::buildFromGeometry(IORXGeometry& geometry, const std::string&)
{
    // The cast asks for the converter's own host kind; a geometry of another kind gives null and
    // ends the build with 1, without a message.
    const auto* surface = static_cast<const IORXTriangleSurface*>(geometry.castTo(kind_.hostKind));
    if (!surface)
        return 1;
    com::Ptr<IPointCollection> points = pointsOf(shape_, *kind_.engineInterface);
    // The surface itself is made Z-aware before it receives points, matching the awareness that
    // setPointCoordinates gives each of them.
    if (hasZ())
        noteComResult(com::Ptr<IZAware>(shape_)->put_ZAware(VARIANT_TRUE), log_);
    // Vertices are added in host order, which must be kept because the order alone defines the
    // triangles: 5 vertices make 3 triangles. Each vertex gets a point object of its own.
    for (unsigned i = 0; i < surface->vertexCount(); ++i) {
        com::Ptr<IPoint> point = createEsriObject<IPoint>(CLSID_Point);
        if (!point)
            return 1;
        double x = 0, y = 0, z = 0;
        surface->getVertex(i, x, y, z);
        if (setPointCoordinates(point, x, y, z))
            return 1;
        noteComResult(points->AddPoint(point, nullptr, nullptr), log_);
    }
    return 0;
}

GeodbTriangleFanGeometry::GeodbTriangleFanGeometry(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbTriangleSurfaceGeometry(kFan, log, settings)
{
}

// For reading one triangle out of a set of separate triangles; the index counts from 0 and is not
// used when the source is a fan.
GeodbTriangleFanGeometry::GeodbTriangleFanGeometry(IORXLogFile* log, GeodbReaderSettings* settings,
                                                   uint32_t index)
    : GeodbTriangleSurfaceGeometry(kFan, log, settings), triangleIndex_(index)
{
}

GeodbTriangleFanGeometry::GeodbTriangleFanGeometry(IORXLogFile* log, const TableDescription* description)
    : GeodbTriangleSurfaceGeometry(kFan, log, description)
{
}

uint32_t GeodbTriangleFanGeometry::checkSourceType()
{
    // Separate triangles are accepted too, because a single triangle is the same as a fan of three
    // points.
    if (geometryType_ == esriGeometryTriangleFan || geometryType_ == esriGeometryTriangles)
        return 0;
    return logNumberedMessage(log_, kORXError, kUnexpectedObject);
}

uint32_t GeodbTriangleFanGeometry::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    // Each triangle owns three consecutive points, so index 2 starts at point 6 and reads points
    // 6, 7 and 8.
    if (geometryType_ == esriGeometryTriangles)
        return readPoints(geometry, 3L * triangleIndex_, 3);
    return GeodbTriangleSurfaceGeometry::readGeometry(geometry, pairs);
}

IORXGeometry* GeodbTriangleFanGeometry::makeHostPart(ORXGeometryTools& tools, unsigned count, const double* x,
                                                     const double* y, const double* z)
{
    return tools.createTriangleFanFromArrays(count, x, y, z);
}

GeodbTriangleStripGeometry::GeodbTriangleStripGeometry(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbTriangleSurfaceGeometry(kStrip, log, settings)
{
}

GeodbTriangleStripGeometry::GeodbTriangleStripGeometry(IORXLogFile* log, const TableDescription* description)
    : GeodbTriangleSurfaceGeometry(kStrip, log, description)
{
}

uint32_t GeodbTriangleStripGeometry::checkSourceType()
{
    // Only a strip is accepted; single triangles are left to the fan converter.
    if (geometryType_ == esriGeometryTriangleStrip)
        return 0;
    return logNumberedMessage(log_, kORXError, kUnexpectedObject);
}

IORXGeometry* GeodbTriangleStripGeometry::makeHostPart(ORXGeometryTools& tools, unsigned count,
                                                       const double* x, const double* y, const double* z)
{
    // The same arrays mean other triangles than in a fan. Points 0 to 4 give 0-1-2, 1-2-3 and
    // 2-3-4 as a strip, but 0-1-2, 0-2-3 and 0-3-4 as a fan, so the two creation calls are not
    // interchangeable.
    return tools.createTriangleStripFromArrays(count, x, y, z);
}
