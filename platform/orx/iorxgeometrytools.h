// The host's geometry tools: makers of every geometry kind, conversions,
// checks and releases.  One instance serves the whole plug-in (the plug-in
// statics hold it; IORXSession::getGeometryTools gives it too).
//
// What a maker returns is the caller's.  A maker that is handed geometries
// (points, curves, areas) takes them only when it returns a geometry; when
// it returns null they stay the caller's.
#pragma once

#include <cstdint>

#include "orx/iorxgeometry.h"
#include "orx/iorxgeometry3d.h"
#include "orx/iorxgeometryappearance.h"
#include "orx/iorxgeometryareas.h"
#include "orx/iorxgeometrycollections.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxgeometrykinds.h"
#include "orx/iorxgeometrytext.h"

class IORXFeature;

// Options of ORXGeometryTools::convertGeometry (may be combined).
enum ORXConvertOption : unsigned {
    // Arcs become lines, ellipses polygons bounded by lines, and paths with
    // arcs lines (members of aggregates, boundaries of donuts and faces too).
    kORXConvertArcsToLines = 16,
    // An aggregate whose members are all points, all curves or all areas
    // becomes a multipoint, multi-curve or multi-area; a general aggregate
    // of one member becomes that member.
    kORXConvertAggregates = 256,
    // Surfaces are readied for writing: open face boundaries are closed.
    kORXConvertPrepare3D = 0x40000,
};

class ORXGeometryTools {
public:
    // Points.  Z NaN makes a point without Z.
    virtual IORXPoint* createPoint() = 0;
    virtual IORXPoint* createPoint(double x, double y) = 0;
    virtual IORXPoint* createPoint2D(double x, double y) = 0;
    virtual IORXPoint* createPoint3D(double x, double y, double z) = 0;

    // Lines.  z may be null (no Z); null arrays with a count above 0 give null.
    virtual IORXLine* createLine() = 0;
    virtual IORXLine* createLineFromArrays(unsigned count, const double* x, const double* y,
                                           const double* z) = 0;
    virtual IORXLine* createLineXY(unsigned count, const double* x, const double* y) = 0;
    virtual IORXLine* createLineXYZ(unsigned count, const double* x, const double* y, const double* z) = 0;
    virtual IORXPath* createPath() = 0;

    // An arc by centre, axes and angles (degrees).  The end points, when
    // given, become the arc's first and last vertices (with their Z and
    // measures); otherwise they follow from the angles.  Null for a missing
    // centre, axes that are not positive and finite, a secondary axis above
    // the primary one, angles that are not finite, or a sweep beyond a whole
    // turn.  The arc takes the three points when it is made.
    virtual IORXArc* createArc(IORXPoint* centre, double rotation, double primaryAxis, double secondaryAxis,
                               double startAngle, double sweepAngle, IORXPoint* startPoint,
                               IORXPoint* endPoint) = 0;
    // The circular arc from `from` through `mid` to `to`.  Null when the
    // three lie on one line or two of them coincide (except from == to: the
    // whole circle through mid, counter-clockwise).  Takes the points.
    virtual IORXArc* createArcByThreePoints(IORXPoint* from, IORXPoint* mid, IORXPoint* to) = 0;
    virtual IORXEllipse* createEllipse(IORXPoint* centre, double primaryAxis, double secondaryAxis,
                                       double rotation, int flags) = 0;

    // Areas.  The boundary is the given curve, closed by a straight segment
    // when its ends differ.
    // The ellipse bounded by an arc of a whole turn; null for any other arc.
    virtual IORXArea* createAreaFromArc(IORXArc* arc) = 0;
    // A curve becomes a polygon, an area stays itself; null for other kinds.
    virtual IORXArea* createAreaFromGeometry(IORXGeometry* geometry) = 0;
    virtual IORXArea* createAreaFromLine(IORXLine* line) = 0;
    // A donut with the simple area as its outer boundary (a donut stays itself).
    virtual IORXDonut* createDonutFromArea(IORXArea* area) = 0;
    // A polygon copied from a closed curve or an area with one boundary; null
    // otherwise.  The given geometry stays the caller's.
    virtual IORXSimpleArea* makeSimpleArea(const IORXGeometry& geometry) = 0;

    // Aggregates.
    virtual IORXAggregate* createAggregate() = 0;
    virtual IORXMultiPoint* createMultiPoint() = 0;
    virtual IORXMultiCurve* createMultiCurve() = 0;
    virtual IORXMultiArea* createMultiArea() = 0;

    // Texts: the text takes the location (null gives null); text is UTF-8.
    virtual IORXText* createText(IORXGeometry* location, const char* text, double size, double rotation) = 0;
    virtual IORXGeometry* createNullGeometry() = 0;

    // Surfaces and solids.
    virtual IORXFace* createFace(IORXArea* area, int mode) = 0;
    // The first area is the outer boundary, the others are holes (simple areas).
    virtual IORXFace* createFaceFromAreas(unsigned count, IORXArea* const* areas, int mode) = 0;
    virtual IORXFace* createFaceFromCurve(IORXCurve* curve, int mode) = 0;
    virtual IORXTriangleStrip* createTriangleStripFromArrays(unsigned count, const double* x, const double* y,
                                                             const double* z) = 0;
    virtual IORXTriangleFan* createTriangleFanFromArrays(unsigned count, const double* x, const double* y,
                                                         const double* z) = 0;
    virtual IORXMesh* createMesh() = 0;
    virtual IORXMultiSurface* createMultiSurface() = 0;
    virtual IORXCompositeSurface* createCompositeSurface() = 0;
    virtual IORXBoundarySolid* createBoundarySolid() = 0;
    virtual IORXMultiSolid* createMultiSolid() = 0;
    virtual IORXCompositeSolid* createCompositeSolid() = 0;
    virtual IORXAppearance* createAppearance() = 0;
    virtual IORXTexture* createTexture() = 0;

    // Conversions.
    // Takes the geometry and answers the converted one: the same object when
    // the conversion changes it in place (always for kORXConvertPrepare3D)
    // or leaves it as it is; otherwise a new geometry, the given one being
    // destroyed.  Null in, null out.
    virtual IORXGeometry* convertGeometry(IORXGeometry* geometry, unsigned options) = 0;
    // Moves the members of `source` (taken in every case) into `target`:
    // nested aggregates are flattened when `nested`, donuts become their
    // boundaries when `splitDonuts`, paths their segments when `splitPaths`,
    // arcs lines when `strokeArcs`; null members are dropped when `dropNull`
    // and members without vertices when `dropEmpty`.  A source that is not
    // an aggregate becomes one member.  0 on success; non-zero for a null
    // source or a member the target refuses.
    virtual int flattenAggregate(IORXGeometry* source, IORXAggregate& target, bool nested, bool splitDonuts,
                                 bool splitPaths, bool strokeArcs, bool dropNull, bool dropEmpty) = 0;
    // The feature's shape as a geometry object, the caller's: a copy of the
    // geometry it holds, else one built from its classic coordinates.  Null
    // for a feature without either.
    virtual IORXGeometry* getFeatureGeometry(IORXFeature& feature, int copy) = 0;
    // Takes the feature's geometry out and gives it to the caller.
    virtual IORXGeometry* removeGeometry(IORXFeature& feature, bool detach) = 0;
    // The fraction of the sweep at which a three-point arc's interior point
    // lies (0.5 for other arcs).
    virtual double getArcMidPointFraction(const IORXArc& arc) = 0;
    // True when the geometry (or every member of an aggregate) can become a
    // multipatch: a surface, solid or multi-surface, or an area, curve or
    // point as the flags allow.
    virtual bool checkGeometryKinds(const IORXGeometry& geometry, bool acceptAreas, bool acceptCurves,
                                    bool acceptPoints) = 0;
    // Readies a 3D geometry for writing: closes face boundaries, orients
    // outer face boundaries counter-clockwise and holes clockwise, splits mesh
    // faces into triangles, drops members without vertices.  0 on success.
    virtual int prepareForWriting(IORXGeometry& geometry, bool closeRings, bool orientFaces,
                                  bool triangulateMeshes, bool dropEmpty) = 0;
    virtual int prepareGeometry(IORXGeometry& geometry, int mode) = 0;
    // A face copied from a face, a mesh part or an area; null otherwise.
    virtual IORXFace* resolveFace(const IORXGeometry& geometry) = 0;
    // A copy of a triangle strip or fan; null otherwise.
    virtual IORXSurface* resolveTriangles(const IORXGeometry& geometry) = 0;
    virtual IORXGeometry* copyGeometry(const IORXGeometry& geometry) = 0;
    // Ends the making of a surface part; 0 on success.
    virtual int finishSurfacePart(IORXSurface& surface) = 0;
    // True for points and multipoints.
    virtual bool isPointGeometry(const IORXGeometry& geometry) = 0;

    // Releases (null allowed).  A geometry that belongs to another one (a
    // member, a boundary, a text's location) is not destroyed.
    virtual void releaseGeometry(IORXGeometry* geometry) = 0;
    virtual void releaseAppearance(IORXAppearance* appearance) = 0;
    virtual void releaseTexture(IORXTexture* texture) = 0;

protected:
    virtual ~ORXGeometryTools() = default;
};
