/*
 * Carries a single-part shape between its source and the place it is stored. The setters only
 * record a shape or a target with its geometry type; the work happens later, when a derived
 * converter builds a part, passes it to attachNewGeometry and calls storePart, which picks the
 * store method from the target that is set. The store methods answer 0 for success and 1 for a
 * failure they have logged. Messages go to the log given at construction.
 */
#include "geometry/geodbatomicgeometry.h"

#include "core/comresult.h"
#include "core/status.h"
#include "geometry/geodbshaperefusal.h"
#include "core/geodbmessages.h"
#include "core/tabledescription.h"

#include "core/numberconversion.h"
#include "core/numberedmessages.h"

#include "arcobjects/annotation.h"
#include "arcobjects/cim.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometrymultipatch.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/row.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

// Leaves description_ null, so the Z and M queries answer 0 and attachNewGeometry assigns a null
// spatial reference.
GeodbAtomicGeometry::GeodbAtomicGeometry(IORXLogFile* log, GeodbReaderSettings* settings)
    : log_(log), readerSettings_(settings)
{
}

GeodbAtomicGeometry::GeodbAtomicGeometry(IORXLogFile* log, const TableDescription* description)
    : log_(log), description_(description)
{
}

GeodbAtomicGeometry::~GeodbAtomicGeometry() = default;

// Both members are set before checkSourceType runs, because that check takes no arguments and can
// judge the shape only through them.
uint32_t GeodbAtomicGeometry::setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType)
{
    shape_ = shape;
    geometryType_ = geometryType;
    return failedAsOne(checkSourceType());
}

uint32_t GeodbAtomicGeometry::setTargetFeatureBuffer(com::Ptr<IFeatureBuffer> buffer, int32_t geometryType)
{
    targetFeatureBuffer_ = buffer;
    geometryType_ = geometryType;
    return 0;
}

uint32_t GeodbAtomicGeometry::setTargetElement(com::Ptr<IUnknown> element, int32_t geometryType)
{
    targetElement_ = element;
    geometryType_ = geometryType;
    return 0;
}

uint32_t GeodbAtomicGeometry::setTargetObject(com::Ptr<IUnknown> object, int32_t geometryType)
{
    targetObject_ = object;
    geometryType_ = geometryType;
    return 0;
}

uint32_t GeodbAtomicGeometry::setTargetCollection(com::Ptr<IGeometryCollection> collection,
                                                  int32_t geometryType)
{
    targetCollection_ = collection;
    geometryType_ = geometryType;
    return 0;
}

// The targets are tried in a fixed order, so a feature buffer wins over an element and an element
// over an object. A target collection is not consulted here; with nothing else set the call logs
// an error and answers 1.
uint32_t GeodbAtomicGeometry::storePart(const std::string& name)
{
    if (targetFeatureBuffer_)
        return storeInFeatureBuffer(name);
    if (targetElement_)
        return storeInElement();
    if (targetObject_)
        return storeInObject();
    if (log_)
        log_->logMessageNum(kUnexpectedObject, kORXError);
    return 1;
}

uint32_t GeodbAtomicGeometry::storeInFeatureBuffer(const std::string& name)
{
    // Compares pointers, not contents: the vertex check is skipped only for the very shape its
    // maker marked as finite.
    if (shape_.GetInterfacePtr() != finiteShape_ && reportNonFiniteShape(log_, shape_, name))
        return 1;
    const HRESULT hr = targetFeatureBuffer_->putref_Shape(shape_);
    if (SUCCEEDED(hr))
        return 0;
    // A refusal that reportKnownShapeRefusal recognises needs no second message, so the general
    // one with the HRESULT is kept for the rest.
    if (!reportKnownShapeRefusal(log_, hr, name))
        // The feature buffer refused, so the error text is the buffer's.
        logNumberedMessage(log_, kORXError, kShapeNotStored, int64ToString(hr),
                           getComErrorText(targetFeatureBuffer_, IID_IFeatureBuffer));
    return 1;
}

// An annotation graphic takes the part as its geometry.
uint32_t GeodbAtomicGeometry::storeInElement()
{
    return storeShapeInElement(log_, targetElement_, shape_);
}

// A CIM text graphic takes the shape as its own; other objects take none.
uint32_t GeodbAtomicGeometry::storeInObject()
{
    com::Ptr<ICIMTextGraphic> graphic(targetObject_);
    if (!graphic) {
        logNumberedMessage(log_, kORXError, kUnexpectedObject);
        return 1;
    }
    const HRESULT hr = graphic->put_Shape(shape_);
    if (SUCCEEDED(hr))
        return 0;
    logNumberedMessage(log_, kORXError, kShapeNotStored, int64ToString(hr),
                       getComErrorText(graphic, IID_ICIMTextGraphic));
    return 1;
}

uint32_t GeodbAtomicGeometry::hasZ() const
{
    return description_ ? description_->hasZ : 0;
}

uint32_t GeodbAtomicGeometry::hasM() const
{
    return description_ ? description_->hasM : 0;
}

uint32_t GeodbAtomicGeometry::shapeFlag3() const
{
    return description_ ? description_->reservedFlag : 0;
}

// A feature that already has coordinates keeps its dimension. A failed query leaves the flag
// false, and so the dimension unchanged.
void GeodbAtomicGeometry::applyZDimension(IORXFeature& feature)
{
    if (feature.numCoords() != 0)
        return;
    com::Ptr<IZAware> zAware(shape_);
    VARIANT_BOOL aware = VARIANT_FALSE;
    noteComResult(zAware->get_ZAware(&aware), log_);
    if (aware)
        feature.setDimension(3);
}

void GeodbAtomicGeometry::attachNewGeometry(com::Ptr<IGeometry> geometry)
{
    shape_ = geometry;
    // The finite mark belongs to the previous shape and must go with it, or storeInFeatureBuffer
    // could skip the check for this one.
    finiteShape_ = nullptr;
    com::Ptr<ISpatialReference> reference = description_ ? description_->spatialReference : nullptr;
    if (shape_)
        noteComResult(shape_->putref_SpatialReference(reference), log_);
}
