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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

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

constexpr LONG kFiniteCheckBlock = 512;

bool finitePoint(IPoint* point)
{
    double x = 0.0, y = 0.0;
    return !point || FAILED(point->QueryCoords(&x, &y)) || (std::isfinite(x) && std::isfinite(y));
}

// A point's x and y side by side, taken and summed two lanes at a time.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));
static_assert(sizeof(WKSPoint) == sizeof(Lanes) && offsetof(WKSPoint, Y) == sizeof(double));

// Whether every coordinate of the block is finite.  x - x is 0 for a
// finite x and NaN for an infinite or NaN one, and a NaN stays NaN through
// the sums: one test for the block instead of two for each vertex.
bool blockFinite(const WKSPoint* block, LONG n)
{
    Lanes sum = {0.0, 0.0};
    for (const WKSPoint *p = block, *end = block + n; p != end; ++p) {
        Lanes xy;
        std::memcpy(&xy, p, sizeof xy);
        sum += xy - xy;
    }
    return sum[0] == 0.0 && sum[1] == 0.0;
}

// Vertex by vertex, for a collection that cannot hand out its coordinates
// in blocks.
bool eachPointFinite(IPointCollection* points, LONG from, LONG count)
{
    for (LONG i = from; i < count; ++i) {
        com::Ptr<IPoint> point;
        if (SUCCEEDED(points->get_Point(i, &point)) && !finitePoint(point))
            return false;
    }
    return true;
}

}  // namespace

bool hasOnlyFiniteVertices(IGeometry* shape)
{
    // A point, the shape read most, is asked for first.  A point of NaN
    // coordinates is the empty point; an infinite one is not.
    if (com::Ptr<IPoint> point = com::Ptr<IPoint>(shape)) {
        VARIANT_BOOL empty = VARIANT_FALSE;
        if (SUCCEEDED(point->get_IsEmpty(&empty)) && empty == VARIANT_TRUE)
            return true;
        return finitePoint(point);
    }
    com::Ptr<IPointCollection> points(shape);
    if (!points)
        return true;
    LONG count = 0;
    if (FAILED(points->get_PointCount(&count)))
        return true;  // nothing can be asked, so nothing is refused here
    // The coordinates come in blocks: a point object per vertex would cost
    // more than the rest of a polygon's conversion.
    std::array<WKSPoint, kFiniteCheckBlock> block;
    for (LONG from = 0; from < count; from += kFiniteCheckBlock) {
        const LONG n = std::min<LONG>(kFiniteCheckBlock, count - from);
        if (FAILED(points->QueryWKSPoints(from, n, block.data())))
            return eachPointFinite(points, from, count);
        if (!blockFinite(block.data(), n))
            return false;
    }
    return true;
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
