/*
 * Converts one geodatabase point to a host point or feature, and fills a geodatabase point from
 * either. Reading takes the point from the source shape, asks for Z and M only where the point is
 * aware of them, and then marks the source as exhausted. Writing runs in a fixed order: newPoint
 * supplies the point object, setCoordinates fills X, Y and Z, setMeasure fills M, and the result
 * is either stored as the shape or appended to a target collection. The shape and the point being
 * written are normally two interfaces of one object, so they must be replaced together. Status
 * results are 0 for success and nonzero for failure, while a missing source point or target
 * collection throws.
 */
#include "geometry/geodbpointgeometry.h"

#include "core/comresult.h"
#include "core/status.h"
#include "core/geodbmessages.h"
#include "geometry/geodbawareness.h"
#include "geometry/orxendpointvisitor.h"

#include "core/geodbtypevisitor.h"
#include "core/orxobsoletestringimp.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Stands for "no value" in Z and measures. setCoordinates turns a NaN Z into 0, whereas setMeasure
// writes NaN through as the absent measure.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A null pointer answers false: a feature that has no geometry object is judged by its type, not
// taken as a null geometry.
bool isNullGeometry(const IORXGeometry* geometry)
{
    return geometry && geometry->isKind(kORXNull);
}

// Shapes tagged as these are not points, whatever their coordinates.
bool isNonPointKeyword(std::string_view keyword)
{
    return keyword == "geodb_arc" || keyword == "geodb_ellipse" || keyword == "geodb_dimension";
}

}  // namespace

GeodbPointGeometry::~GeodbPointGeometry() = default;

uint32_t GeodbPointGeometry::setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType)
{
    // The reader is used again for another shape, so the read state of the last one must not carry
    // over.
    exhausted_ = 0;
    finiteShape_ = nullptr;
    return GeodbAtomicGeometry::setSourceGeometry(std::move(shape), geometryType);
}

// After this isEmpty answers true until setSourceGeometry supplies another shape.
void GeodbPointGeometry::releaseSource()
{
    shape_ = nullptr;
    finiteShape_ = nullptr;
    exhausted_ = 0;
}

// A multipoint is accepted because sourcePoint can take its first point.
uint32_t GeodbPointGeometry::checkSourceType()
{
    if (geometryType_ == esriGeometryPoint || geometryType_ == esriGeometryMultipoint)
        return 0;
    return logNumberedMessage(log_, kORXError, kUnexpectedObject);
}

// An empty point (or a multipoint without points) is no geometry, never a
// point at NaN.
bool GeodbPointGeometry::isEmpty()
{
    if (!shape_)
        return true;
    VARIANT_BOOL empty = VARIANT_FALSE;
    if (FAILED(shape_->get_IsEmpty(&empty)))
        return false;  // read as it stands; a failing shape fails later with its own message
    return empty != VARIANT_FALSE;
}

// The point itself, or the first point of a multipoint.
com::Ptr<IPoint> GeodbPointGeometry::sourcePoint() const
{
    // This stays null when the shape is not itself a point, and that is what sends a multipoint to
    // the collection below.
    com::Ptr<IPoint> point(shape_);
    if (point)
        return point;
    com::Ptr<IPointCollection> points(shape_);
    noteComResult(points->get_Point(0, &point), log_);
    if (!point)
        throw com::ComError(E_POINTER, nullptr);
    return point;
}

// Builds the host point first and replaces the caller's geometry last, so a failure return leaves
// the geometry passed in untouched.
uint32_t GeodbPointGeometry::readPoint(IORXGeometry*& geometry)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    com::Ptr<IPoint> point = sourcePoint();
    double x = 0.0;
    double y = 0.0;
    noteComResult(point->QueryCoords(&x, &y), log_);
    IORXPoint* hostPoint = nullptr;
    if (isZAware(point)) {
        double z = 0.0;
        noteComResult(point->get_Z(&z), log_);
        hostPoint = tools->createPoint3D(x, y, z);
    } else {
        hostPoint = tools->createPoint2D(x, y);
    }
    if (!hostPoint)
        return 1;
    if (isMAware(point)) {
        // Starts as NaN rather than 0, because 0 is a valid measure.
        double m = kNaN;
        noteComResult(point->get_M(&m), log_);
        hostPoint->setMeasure(m);
    }
    // The old geometry is released only now that its replacement exists; ownership of the new
    // point passes to the caller.
    if (geometry)
        tools->releaseGeometry(geometry);
    geometry = hostPoint;
    return 0;
}

uint32_t GeodbPointGeometry::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    if (readPoint(geometry))
        return 1;
    exhausted_ = 1;
    // The list is flat: a name is followed directly by its value, so these two entries must stay
    // together and in this order.
    pairs.emplace_back("geodb_feature_is_simple");
    pairs.emplace_back("yes");
    return 0;
}

// Fills the feature directly, without making a host point. A Z-aware point shape at (3, 4) with Z
// 5 sets an empty feature to dimension 3 and then adds (3, 4, 5); the dimension has to be set
// before the coordinate goes in.
uint32_t GeodbPointGeometry::readGeometryIntoFeature(IORXFeature& feature)
{
    com::Ptr<IPoint> point = sourcePoint();
    const bool zAware = isZAware(point);
    // A point shape is its own point: its awareness is known already.
    if (static_cast<IGeometry*>(point.GetInterfacePtr()) != shape_.GetInterfacePtr())
        applyZDimension(feature);
    else if (zAware && feature.numCoords() == 0)
        feature.setDimension(3);
    feature.setGeometryType(kORXTypePoint);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    noteComResult(point->QueryCoords(&x, &y), log_);
    if (zAware)
        noteComResult(point->get_Z(&z), log_);
    feature.addCoordinate(x, y, z);
    feature.setAttribute("geodb_type", "geodb_point");
    if (isMAware(point)) {
        double m = kNaN;
        noteComResult(point->get_M(&m), log_);
        // buildFromFeature reads this same attribute back as a number, so the name must match
        // there.
        feature.setAttribute("geodb_measures", doubleToString(m).c_str());
    }
    exhausted_ = 1;
    feature.setAttribute("geodb_feature_is_simple", "yes");
    return 0;
}

uint32_t GeodbPointGeometry::rejectGeometry(const IORXString& name)
{
    return logNumberedMessage(log_, kORXError, kNotAPointGeometry, std::string(name.data(), name.length()));
}

// Passes a null geometry, and otherwise needs both a point type and a keyword that does not claim
// another shape. A point tagged "geodb_ellipse" is therefore rejected although its type code is a
// point's.
uint32_t GeodbPointGeometry::checkGeometry(IORXGeometry& geometry, const IORXString& name)
{
    if (isNullGeometry(&geometry))
        return 0;
    GeodbTypeVisitor visitor(GeodbTypeVisitor::kUndefined);
    if (const int status = geometry.acceptGeometryVisitorConst(visitor))
        return static_cast<uint32_t>(status);
    if (geometry.getTypeCode() == kORXTypePoint && !isNonPointKeyword(visitor.keyword()))
        return 0;
    return rejectGeometry(name);
}

// Applies the same rule as checkGeometry, with the keyword taken from the geodb_type attribute
// instead of a visitor.
uint32_t GeodbPointGeometry::checkFeatureGeometry(IORXFeature& feature, const IORXString& name)
{
    if (isNullGeometry(feature.getGeometry()))
        return 0;
    ORXObsoleteStringImp type;
    feature.getAttribute("geodb_type", type);
    if (feature.getGeometryType() == kORXTypePoint && !isNonPointKeyword(type.str()))
        return 0;
    return rejectGeometry(name);
}

// A point kept for the rows of one buffer is filled again rather than made
// anew (the insert takes each row's shape as it stands): it keeps its
// awareness, and every coordinate it is aware of is set for each row.
void GeodbPointGeometry::newPoint()
{
    if (reusesPoint_ && point_)
        return;
    attachNewGeometry(createEsriObject<IGeometry>(CLSID_Point));
    point_ = com::Ptr<IPoint>(shape_);
    // The flags describe one point object, so they start over with each new one.
    zAwareSet_ = mAwareSet_ = false;
}

// A reused point keeps its awareness: it is set once.
uint32_t GeodbPointGeometry::makeAware(Awareness which)
{
    // The flag counts only for a reused point. Otherwise the point may come from a shape handed
    // in, about which the flag says nothing.
    bool& set = which == Awareness::Z ? zAwareSet_ : mAwareSet_;
    if (reusesPoint_ && set)
        return 0;
    const HRESULT hr = which == Awareness::Z ? com::Ptr<IZAware>(point_)->put_ZAware(VARIANT_TRUE)
                                             : com::Ptr<IMAware>(shape_)->put_MAware(VARIANT_TRUE);
    if (FAILED(hr))
        return which == Awareness::Z
                   ? logNumberedMessage(log_, kORXError, kZAwarenessNotSet, int64ToString(hr),
                                        getComErrorText(point_, IPoint::iid))
                   : logNumberedMessage(log_, kORXError, kMAwarenessNotSet, int64ToString(hr),
                                        getComErrorText(shape_, IGeometry::iid));
    // Set only after the call succeeded, so a failed attempt is made again for the next row.
    set = true;
    return 0;
}

uint32_t GeodbPointGeometry::setCoordinates(double x, double y, double z)
{
    // The point made here, or the shape given to fill.
    if (!reusesPoint_ || !point_)
        point_ = com::Ptr<IPoint>(shape_);
    // Null here means that there is no shape or that the shape is not a point.
    if (!point_)
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(E_POINTER), "");
    // Cleared before anything is written and set again only for finite X and Y, so a failure
    // halfway or a NaN coordinate leaves no shape marked as finite.
    finiteShape_ = nullptr;
    HRESULT hr = point_->put_X(x);
    if (SUCCEEDED(hr))
        hr = point_->put_Y(y);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(hr),
                                  getComErrorText(point_, IPoint::iid));
    // The point is the shape stored: its vertex is what was just set.
    if (std::isfinite(x) && std::isfinite(y) &&
        static_cast<IGeometry*>(point_.GetInterfacePtr()) == shape_.GetInterfacePtr())
        finiteShape_ = shape_.GetInterfacePtr();
    if (!hasZ())
        return 0;
    // A missing Z becomes 0 in a table with Z: (3, 4, NaN) is stored as (3, 4, 0). On a reused
    // point this also overwrites the Z of the row before.
    if (std::isnan(z))
        z = 0.0;
    // Awareness comes before the value, since a point holds a Z properly only once it is Z-aware.
    if (makeAware(Awareness::Z))
        return 1;
    hr = point_->put_Z(z);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kCoordinateNotSet, int64ToString(hr),
                                  getComErrorText(point_, IPoint::iid));
    return 0;
}

// Needs point_ to be set, so setCoordinates runs first. Awareness is set even without a value,
// which keeps the shape in line with a table that has measures.
uint32_t GeodbPointGeometry::setMeasure(bool hasValue, double measure, const std::string& name)
{
    if (!hasM())
        return 0;
    if (makeAware(Awareness::M))
        return 1;
    // A point filled again has the measure of the row before to lose.
    if (!hasValue && !reusesPoint_)
        return 0;
    // If one row has measure 12.5 and the next has none, the reused point gets NaN here instead of
    // keeping 12.5.
    const HRESULT hr = point_->put_M(hasValue ? measure : kNaN);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kMeasureNotSet, name, int64ToString(hr),
                                  getComErrorText(shape_, IGeometry::iid));
    return 0;
}

uint32_t GeodbPointGeometry::buildFromGeometry(IORXGeometry& geometry, const std::string& name)
{
    const auto* point = static_cast<const IORXPoint*>(geometry.castTo(kORXPoint));
    if (!point)
        return 1;
    const double z = hasZ() ? point->getZ() : kNaN;
    if (setCoordinates(point->getX(), point->getY(), z))
        return 1;
    double measure = kNaN;
    // getMeasure returns 0 when it succeeds, the reverse of getAttributeReal in buildFromFeature.
    const bool hasMeasure = point->getMeasure(measure) == 0;
    return failedAsOne(setMeasure(hasMeasure, measure, name));
}

// Uses only the first coordinate, so the list must hold at least one.
uint32_t GeodbPointGeometry::buildFromFeature(IORXFeature& feature, IORXCoordinateList& list)
{
    const double z = hasZ() ? list.getZ(0) : kNaN;
    if (setCoordinates(list.getX(0), list.getY(0), z))
        return 1;
    double measure = kNaN;
    const bool hasMeasure = hasM() && feature.getAttributeReal("geodb_measures", measure) != 0;
    return failedAsOne(setMeasure(hasMeasure, measure, feature.getFeatureType()));
}

uint32_t GeodbPointGeometry::writeGeometryParts(IORXGeometry& geometry, const std::string& name)
{
    if (isNullGeometry(&geometry)) {
        shape_ = nullptr;  // no point: not the one of the row before either
        point_ = nullptr;
        finiteShape_ = nullptr;
    } else {
        ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
        if (!tools)
            return 1;
        newPoint();
        ORXEndPointVisitor visitor(ORXEndPointVisitor::kStart, *tools);
        if (geometry.acceptGeometryVisitorConst(visitor))
            return 1;
        // The const_cast only fits the signature: buildFromGeometry reads the point through a
        // const pointer.
        if (const IORXPoint* found = visitor.getFoundPoint()) {
            if (buildFromGeometry(const_cast<IORXPoint&>(*found), name))
                return 1;
        } else if (reusesPoint_) {
            // newPoint returns early while point_ is set, so dropping it is what forces a fresh
            // object, with its awareness flags reset.
            point_ = nullptr;  // an empty point, as a new one is
            newPoint();
        }
    }
    return failedAsOne(storePart(name));
}

uint32_t GeodbPointGeometry::writeFeatureGeometryParts(IORXFeature& feature)
{
    if (!isNullGeometry(feature.getGeometry())) {
        newPoint();
        IORXCoordinateList* list = feature.getCoordinateList(1, 0);
        // The status is held back until the list is released, so a failed build does not leak it.
        uint32_t status = 0;
        if (list && list->hasCoordinates())
            status = buildFromFeature(feature, *list);
        if (list)
            feature.releaseCoordinateList(list);
        if (status)
            return 1;
    }
    return storePart(feature.getFeatureType());
}

// Adds the point with no position given, which puts it at the end; parts therefore keep the order
// in which they are added.
uint32_t GeodbPointGeometry::appendToCollection()
{
    com::Ptr<IPointCollection> points(targetCollection_);
    if (!points)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IPoint> point(shape_);
    const HRESULT hr = points->AddPoint(point, nullptr, nullptr);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kPointNotAdded, int64ToString(hr),
                                  getComErrorText(shape_, IGeometry::iid));
    return 0;
}

// Appends to the collection instead of storing a shape. A failed build returns before the append,
// so the collection gains no half-filled point.
uint32_t GeodbPointGeometry::addPartFromGeometry(IORXGeometry& geometry, const std::string& name)
{
    newPoint();
    if (buildFromGeometry(geometry, name))
        return 1;
    return appendToCollection();
}

// Adds one point per call, taken from the start of the list, which the caller must not pass empty.
uint32_t GeodbPointGeometry::addPartFromFeature(IORXFeature& feature, IORXCoordinateList& list)
{
    newPoint();
    if (buildFromFeature(feature, list))
        return 1;
    return appendToCollection();
}
