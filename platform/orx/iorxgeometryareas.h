// Areas of the host's geometry model: polygons (one closed boundary curve),
// ellipses (a boundary arc of a whole turn), donuts (an outer boundary with
// holes) and the geometries that offer an area form.
#pragma once

#include "orx/iorxgeometry.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxvisitor.h"

class IORXSimpleArea;

// Ring orientations of IORXArea::orientRings.
enum ORXRingOrientation : int {
    kORXOuterClockwise = 0,         // outer boundaries clockwise, holes counter-clockwise
    kORXOuterCounterClockwise = 1,  // outer boundaries counter-clockwise, holes clockwise
};

class IORXArea : public IORXGeometry {
public:
    // Reverses the boundaries that run against the orientation; 0 on success,
    // non-zero for an unknown orientation.
    virtual int orientRings(int orientation) = 0;
    // The enclosed area (holes subtracted), always positive.
    virtual double getAreaSize() const = 0;
};

// An area with one boundary.
class IORXSimpleArea : public IORXArea {
public:
    // The boundary curve, lent.
    virtual IORXCurve* getBoundary() = 0;
    virtual const IORXCurve* getBoundary() const = 0;
};

class IORXPolygon : public IORXSimpleArea {
public:
    // Applies the action to the boundary curve; answers the action's answer.
    virtual bool applyToBoundary(IORXAction<IORXCurve>& action) = 0;
};

class IORXEllipse : public IORXSimpleArea {
public:
    virtual double getRotation() const = 0;
    virtual double getPrimaryAxis() const = 0;
    virtual double getSecondaryAxis() const = 0;
    // 0 and the centre (with its Z).
    virtual int getCentrePoint(IORXPoint& into) const = 0;
    // The boundary: an arc of a whole counter-clockwise turn starting at the
    // end of the primary axis, lent.
    virtual IORXArc* getBoundaryArc() = 0;
    virtual const IORXArc* getBoundaryArc() const = 0;
    virtual bool applyToBoundaryArc(IORXAction<IORXArc>& action) = 0;
};

class IORXDonut : public IORXArea {
public:
    // Lent; null only while the donut is being built.
    virtual IORXSimpleArea* getOuterBoundary() = 0;
    virtual const IORXSimpleArea* getOuterBoundary() const = 0;
    virtual unsigned numInnerBoundaries() const = 0;
    // Lent; null past the end.
    virtual IORXSimpleArea* getInnerBoundary(unsigned index) = 0;
    virtual const IORXSimpleArea* getInnerBoundary(unsigned index) const = 0;
    // Adds a hole.  The donut takes a simple area (0); anything else is
    // refused (non-zero) and stays the caller's.
    virtual int addInnerBoundary(IORXArea* area) = 0;
    virtual bool applyToOuterBoundary(IORXAction<IORXSimpleArea>& action) = 0;
    // Applies the action to each hole in order until it answers true.
    virtual bool forEachInnerBoundary(IORXAction<IORXSimpleArea>& action) = 0;
};

// A geometry that offers an area form (kind kORXOffersArea): the ellipse.
class IORXKind36 {
public:
    // A copy of the geometry as an area, the caller's; null when it has none.
    virtual IORXArea* getArea() const = 0;

protected:
    ~IORXKind36() = default;
};
