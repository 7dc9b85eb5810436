// Points and curves of the host's geometry model: points, lines (runs of
// vertices), arcs (circular and elliptic, by centre and angles or through
// three points) and paths (runs of segments).
//
// An operation that takes a geometry (appendPoint, appendPart ...) takes it
// only when it succeeds; after a non-zero answer it is still the caller's.
//
// Angles are in degrees; a positive sweep runs counter-clockwise.  Elliptic
// angles are parametric: the point at angle t is the centre plus the
// rotation of (primary * cos t, secondary * sin t).  A NaN Z or measure is
// a missing one.  X and Y are kept as given, NaN included (an unknown
// extent is a ring of NaN vertices); such vertices have no place in a
// bounding box.
#pragma once

#include <string>
#include <vector>

#include "orx/iorxgeometry.h"
#include "orx/iorxvisitor.h"

class IORXLine;
class IORXSegmentIterator;

class IORXPoint : public IORXGeometry {
public:
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    // NaN when the point has no Z.
    virtual double getZ() const = 0;
    virtual bool hasZ() const = 0;
    virtual bool hasM() const = 0;
    // 0 and the measure when the point has one; non-zero (value untouched) otherwise.
    virtual int getMeasure(double& measure) const = 0;
    // NaN removes the measure.  Non-zero for an infinite value.
    virtual int setMeasure(double measure) = 0;
    // NaN removes the Z.  Non-zero for an infinite value.
    virtual int setZ(double z) = 0;
    virtual void setXY(double x, double y) = 0;
};

class IORXCurve : public IORXGeometry {
public:
    // Copies the first (last) vertex, with its Z and measure, into the given
    // point.  0 on success; non-zero for a curve without vertices.
    virtual int getStartPoint(IORXPoint& into) const = 0;
    virtual int getEndPoint(IORXPoint& into) const = 0;
    // Moves the first (last) vertex to the point's place and gives it the
    // point's Z and measure.  0 on success.
    virtual int setStartPoint(const IORXPoint& point) = 0;
    virtual int setEndPoint(const IORXPoint& point) = 0;
    // The curve as a line of vertices (arcs stroked from start to end), the
    // caller's.
    virtual IORXLine* asLine() const = 0;
    virtual int acceptCurveVisitor(IORXCurveVisitor* visitor) = 0;
    // True when the first and last vertices are at the same place.
    virtual bool isClosed() const = 0;
    virtual double getLength() const = 0;
};

class IORXSegment : public IORXCurve {
public:
    virtual int acceptSegmentVisitor(IORXSegmentVisitor* visitor) = 0;
};

// Further segment kinds of the segment visitor; the host makes none.
class IORXSegmentKindA : public IORXSegment {};
class IORXSegmentKindB : public IORXSegment {};

class IORXLine : public IORXSegment {
public:
    virtual unsigned numPoints() const = 0;
    // The vertex, lent; null past the end.
    virtual const IORXPoint* getPoint(unsigned index) const = 0;
    // Copies vertex `index` into the point; non-zero past the end.
    virtual int copyPoint(unsigned index, IORXPoint& into) const = 0;
    // The line takes the point.  Non-zero for a null point.
    virtual int appendPoint(IORXPoint* point) = 0;
    // Inserts before `index` (numPoints() appends); takes the point.
    virtual int insertPoint(unsigned index, IORXPoint* point) = 0;
    // Takes the vertex out and gives it to the caller; null past the end.
    virtual IORXPoint* removePoint(unsigned index) = 0;
    // One measure per vertex (NaN for none); non-zero when the count differs.
    virtual int setMeasures(const double* measures, unsigned count) = 0;
    // Per-vertex values under a name (texture coordinates, normals ...): one
    // per vertex; non-zero when the count differs or the name is empty.
    virtual int setNamedVertexValues(const char* name, const double* values, unsigned count) = 0;
    // 0 and one value per vertex when values of that name are held.
    virtual int getVertexValues(const char* name, std::vector<double>& values) const = 0;
    // The names of the per-vertex values held, in the order they were set.
    virtual std::vector<std::string> getVertexValueNames() const = 0;
};

// Arc kinds of IORXArc::getArcKind.
enum ORXArcKind : int {
    kORXArcByCentre = 1,       // centre, axes and angles
    kORXArcByThreePoints = 3,  // start, interior and end point
};

class IORXArc : public IORXSegment {
public:
    virtual int getArcKind() const = 0;
    // Non-zero when the arc can give its end points (always, for this host).
    virtual int hasEndPoints() const = 0;
    // Everything at once: centre, rotation, axes, start and sweep angles and
    // both end points.  0 on success.
    virtual int getArcParameters(IORXPoint& centre, double& rotation, double& primaryAxis,
                                 double& secondaryAxis, double& startAngle, double& sweepAngle,
                                 IORXPoint& startPoint, IORXPoint& endPoint) const = 0;
    // The same without the end points.
    virtual int getCentreParameters(IORXPoint& centre, double& rotation, double& primaryAxis,
                                    double& secondaryAxis, double& startAngle, double& sweepAngle) const = 0;
    // The arc's axes and angles (the questions of kind kORXArcWithAxes).
    virtual int getAxesAndAngles(double& rotation, double& primaryAxis, double& secondaryAxis,
                                 double& startAngle, double& sweepAngle) const = 0;
    // The interior point: the one given for a three-point arc, else the point
    // half-way along the sweep.  0 on success.
    virtual int getInteriorPoint(IORXPoint& into) const = 0;
    // The centre (with the centre's Z).  0 on success.
    virtual int getCentrePoint(IORXPoint& into) const = 0;
    virtual int isClockwise() const = 0;
    // Non-zero when both axes are equal.
    virtual int isCircular() const = 0;
    virtual double getPrimaryAxis() const = 0;
    virtual double getSecondaryAxis() const = 0;
    virtual double getRotation() const = 0;
    virtual double getStartAngle() const = 0;
    virtual double getSweepAngle() const = 0;
    // 0 and the measures of the end points when both have one.
    virtual int getMeasures(double& startMeasure, double& endMeasure) const = 0;
    // Takes the point as the arc's interior point (its Z and measure are
    // used when stroking).  0 on success; a point that is not on the arc
    // between its ends is refused (non-zero).
    virtual int setMidPoint(IORXPoint* point) = 0;
};

class IORXSegmentIterator {
public:
    // The next segment, lent; null at the end.
    virtual IORXSegment* next() = 0;
    virtual void reset() = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IORXSegmentIterator() = default;
};

class IORXPath : public IORXCurve {
public:
    virtual unsigned numSegments() const = 0;
    // The segment, lent; null past the end.
    virtual IORXSegment* getSegment(unsigned index) = 0;
    virtual const IORXSegment* getSegment(unsigned index) const = 0;
    // Appends a segment (an arc or a line) or every segment of a path, which
    // the path takes.  A part that does not start where the path ends is
    // joined by a straight segment.  Non-zero for a null part.
    virtual int appendPart(IORXCurve* part) = 0;
    // Extends the path by a straight segment to the point, which it takes.
    virtual int extendToPoint(IORXPoint* point) = 0;
    // The caller's; ends with the path or with destroy().
    virtual IORXSegmentIterator* getSegmentIterator() = 0;
};

// Further curve kinds of the curve visitor; the host makes none.  They are
// known to the plug-in only through their line form.
class IORXCurveKindA : public IORXCurve {};
class IORXCurveKindB : public IORXCurve {};
