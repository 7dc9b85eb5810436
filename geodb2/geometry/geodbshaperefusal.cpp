#include "geometry/geodbshaperefusal.h"

#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"

#include "arcobjects/annotation.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "com/ptr.h"
#include "orx/iorxlogfile.h"

#include <cmath>

bool reportKnownShapeRefusal(IORXLogFile* log, HRESULT hr, const std::string& name)
{
    if (hr == fdo::E_SHAPE_TYPE_MISMATCH || hr == fdo::E_SHAPE_AWARENESS_MISMATCH) {
        logNumberedMessage(log, kORXError, kShapeDoesNotFitClass, name);
        return true;
    }
    if (hr == fdo::E_SHAPE_OUT_OF_DOMAIN) {
        logNumberedMessage(log, kORXError, kShapeOutsideSpatialDomain, name);
        return true;
    }
    return false;
}

namespace {

bool finitePoint(IPoint* point)
{
    double x = 0.0, y = 0.0;
    return !point || FAILED(point->QueryCoords(&x, &y)) || (std::isfinite(x) && std::isfinite(y));
}

}  // namespace

bool hasOnlyFiniteVertices(IGeometry* shape)
{
    if (com::Ptr<IPointCollection> points = com::Ptr<IPointCollection>(shape)) {
        LONG count = 0;
        if (FAILED(points->get_PointCount(&count)))
            return true;  // nothing can be asked, so nothing is refused here
        for (LONG i = 0; i < count; ++i) {
            com::Ptr<IPoint> point;
            if (SUCCEEDED(points->get_Point(i, &point)) && !finitePoint(point))
                return false;
        }
        return true;
    }
    // A point of NaN coordinates is the empty point; an infinite one is not.
    com::Ptr<IPoint> point(shape);
    VARIANT_BOOL empty = VARIANT_FALSE;
    if (!point || (SUCCEEDED(point->get_IsEmpty(&empty)) && empty == VARIANT_TRUE))
        return true;
    return finitePoint(point);
}

bool reportNonFiniteShape(IORXLogFile* log, IGeometry* shape, const std::string& name)
{
    if (!shape || hasOnlyFiniteVertices(shape))
        return false;
    logNumberedMessage(log, kORXError, kShapeCoordinateNotFinite, name);
    return true;
}

uint32_t storeShapeInElement(IORXLogFile* log, IUnknown* target, IGeometry* shape)
{
    com::Ptr<IElement> element(target);
    if (!element)
        throw com::ComError(E_POINTER);
    const HRESULT hr = element->put_Geometry(shape);
    if (SUCCEEDED(hr))
        return 0;
    return logNumberedMessage(log, kORXError, kElementShapeNotStored, int64ToString(static_cast<int32_t>(hr)),
                              getComErrorTextOf(shape, IGeometry::iid));
}
