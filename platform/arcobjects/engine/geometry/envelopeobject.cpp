/*
 * Answers the IEnvelope and IArea calls from one stored box, box_. Readers check their output
 * pointer first and return E_POINTER on null, so nothing is written in that case. Writers change
 * box_ first and then call changed(), so the notification comes when the new extent is already in
 * place; a call that fails its argument check leaves the box as it was and sends none. Union and
 * Intersect fetch the other envelope's box through otherBox before they touch their own.
 */
#include "arcobjects/engine/geometry/envelopeobject.h"

#include <algorithm>

namespace aoengine {

HRESULT EnvelopeObject::get(const char* name, double value, double* out)
{
    COM_FAULT_POINT(name);
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// field is a reference into box_, so the assignment changes the envelope itself. The value is
// stored as given and is not ordered against the opposite edge.
HRESULT EnvelopeObject::put(const char* name, double& field, double value)
{
    COM_FAULT_POINT(name);
    field = value;
    changed();
    return S_OK;
}

// There is no test for emptiness here: after PutCoords has stored NaN edges the width is NaN,
// whereas get_Area gives 0 for an empty box.
HRESULT EnvelopeObject::get_Width(double* width)
{
    COM_FAULT_POINT("IEnvelope::get_Width");
    if (!width)
        return E_POINTER;
    *width = box_.xmax - box_.xmin;
    return S_OK;
}

HRESULT EnvelopeObject::get_Height(double* height)
{
    COM_FAULT_POINT("IEnvelope::get_Height");
    if (!height)
        return E_POINTER;
    *height = box_.ymax - box_.ymin;
    return S_OK;
}

HRESULT EnvelopeObject::QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax)
{
    COM_FAULT_POINT("IEnvelope::QueryCoords");
    if (!xMin || !yMin || !xMax || !yMax)
        return E_POINTER;
    *xMin = box_.xmin;
    *yMin = box_.ymin;
    *xMax = box_.xmax;
    *yMax = box_.ymax;
    return S_OK;
}

// Corners may come in either order: (10, 0, 2, 5) is stored as x 2 to 10 and y 0 to 5. The Z and M
// ranges are left alone.
HRESULT EnvelopeObject::PutCoords(double xMin, double yMin, double xMax, double yMax)
{
    COM_FAULT_POINT("IEnvelope::PutCoords");
    // NaN corners give an empty envelope; others are kept sorted.
    box_.xmin = std::isnan(xMax) ? xMin : std::min(xMin, xMax);
    box_.xmax = std::isnan(xMin) ? xMax : std::max(xMin, xMax);
    box_.ymin = std::isnan(yMax) ? yMin : std::min(yMin, yMax);
    box_.ymax = std::isnan(yMin) ? yMax : std::max(yMin, yMax);
    // A single NaN blanks all four edges, so x can't stay valid while y is unknown.
    if (std::isnan(xMin) || std::isnan(xMax) || std::isnan(yMin) || std::isnan(yMax))
        box_.xmin = box_.ymin = box_.xmax = box_.ymax = geom::kNaN;
    changed();
    return S_OK;
}

HRESULT EnvelopeObject::QueryWKSCoords(WKSEnvelope* coords)
{
    COM_FAULT_POINT("IEnvelope::QueryWKSCoords");
    if (!coords)
        return E_POINTER;
    *coords = WKSEnvelope{box_.xmin, box_.ymin, box_.xmax, box_.ymax};
    return S_OK;
}

HRESULT EnvelopeObject::PutWKSCoords(WKSEnvelope* coords)
{
    COM_FAULT_POINT("IEnvelope::PutWKSCoords");
    if (!coords)
        return E_POINTER;
    // The edges are copied as they come; the sorting done in PutCoords does not take place here.
    box_.xmin = coords->XMin;
    box_.ymin = coords->YMin;
    box_.xmax = coords->XMax;
    box_.ymax = coords->YMax;
    changed();
    return S_OK;
}

// Goes through a whole Shape to reach the box behind the interface pointer. box is written only on
// success, and callers turn any failure into E_POINTER.
bool EnvelopeObject::otherBox(IEnvelope* other, geom::Box& box)
{
    geom::Shape shape;
    if (!exportShapeOf(other, shape))
        return false;
    box = shape.box;
    return true;
}

HRESULT EnvelopeObject::Union(IEnvelope* other)
{
    COM_FAULT_POINT("IEnvelope::Union");
    geom::Box box;
    if (!otherBox(other, box))
        return E_POINTER;
    box_.add(box);
    changed();
    return S_OK;
}

HRESULT EnvelopeObject::Intersect(IEnvelope* other)
{
    COM_FAULT_POINT("IEnvelope::Intersect");
    geom::Box box;
    if (!otherBox(other, box))
        return E_POINTER;
    // Emptiness is tested first because comparisons with NaN are false, so NaN edges would slip
    // past the four range tests. Those tests are strict, so boxes that merely touch still
    // intersect: x 0 to 10 with x 10 to 20 leaves 10 to 10, a box of zero width.
    if (box_.isEmpty() || box.isEmpty() || box.xmin > box_.xmax || box.xmax < box_.xmin ||
        box.ymin > box_.ymax || box.ymax < box_.ymin) {
        // Replaces the whole box, Z and M ranges included, while the overlap branch narrows just x
        // and y.
        box_ = geom::Box{};
    } else {
        box_.xmin = std::max(box_.xmin, box.xmin);
        box_.ymin = std::max(box_.ymin, box.ymin);
        box_.xmax = std::min(box_.xmax, box.xmax);
        box_.ymax = std::min(box_.ymax, box.ymax);
    }
    changed();
    return S_OK;
}

HRESULT EnvelopeObject::Expand(double dx, double dy, VARIANT_BOOL asRatio)
{
    COM_FAULT_POINT("IEnvelope::Expand");
    // An empty box has no centre or edges to move, so the call succeeds without reaching
    // changed().
    if (box_.isEmpty())
        return S_OK;
    if (asRatio != VARIANT_FALSE) {
        // Written as a negated >= so that a NaN ratio is refused along with negative ones. Zero is
        // accepted and shrinks the box to its centre.
        if (!(dx >= 0.0) || !(dy >= 0.0))
            return failWith(E_INVALIDARG, u"An envelope cannot be scaled by a negative ratio.",
                            IEnvelope::iid);
        // Centre and half sizes are worked out before any edge is written, since they depend on
        // the old edges. For x 0 to 10 and dx 1.5, cx is 5 and hw is 7.5, giving -2.5 to 12.5.
        const double cx = 0.5 * (box_.xmin + box_.xmax), cy = 0.5 * (box_.ymin + box_.ymax);
        const double hw = 0.5 * (box_.xmax - box_.xmin) * dx, hh = 0.5 * (box_.ymax - box_.ymin) * dy;
        box_.xmin = cx - hw;
        box_.xmax = cx + hw;
        box_.ymin = cy - hh;
        box_.ymax = cy + hh;
    } else {
        // The distance applies to both sides, so the width grows by twice dx.
        box_.xmin -= dx;
        box_.xmax += dx;
        box_.ymin -= dy;
        box_.ymax += dy;
        // A negative distance can push the edges past each other; they then meet at their
        // midpoint. For x 0 to 10 and dx -6 the edges become 6 and 4, and both end at 5. Each axis
        // collapses on its own.
        if (box_.xmin > box_.xmax)
            box_.xmin = box_.xmax = 0.5 * (box_.xmin + box_.xmax);
        if (box_.ymin > box_.ymax)
            box_.ymin = box_.ymax = 0.5 * (box_.ymin + box_.ymax);
    }
    changed();
    return S_OK;
}

HRESULT EnvelopeObject::get_Area(double* area)
{
    COM_FAULT_POINT("IArea::get_Area");
    if (!area)
        return E_POINTER;
    *area = box_.isEmpty() ? 0.0 : (box_.xmax - box_.xmin) * (box_.ymax - box_.ymin);
    return S_OK;
}

HRESULT EnvelopeObject::get_Centroid(IPoint** centroid)
{
    COM_FAULT_POINT("IArea::get_Centroid");
    if (!centroid)
        return E_POINTER;
    geom::Vertex c;
    // For an empty box the vertex keeps its default coordinates and a point is still produced.
    if (!box_.isEmpty()) {
        c.x = 0.5 * (box_.xmin + box_.xmax);
        c.y = 0.5 * (box_.ymin + box_.ymax);
    }
    return newPoint(c, spatialReference_, false, false, centroid);
}

// Same centre as get_Centroid, but written into the caller's existing point instead of a new one.
HRESULT EnvelopeObject::QueryCentroid(IPoint* centroid)
{
    COM_FAULT_POINT("IArea::QueryCentroid");
    if (!centroid)
        return E_POINTER;
    geom::Vertex c;
    if (!box_.isEmpty()) {
        c.x = 0.5 * (box_.xmin + box_.xmax);
        c.y = 0.5 * (box_.ymin + box_.ymax);
    }
    return writeVertex(centroid, c);
}

}  // namespace aoengine
