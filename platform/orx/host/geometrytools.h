// The host's geometry tools, and the arc tracing behind a feature's
// generateArc.
#pragma once

#include <utility>
#include <vector>

#include "orx/iorxgeometryall.h"

namespace orxhost {

// Declares no data members, so whatever state the methods need comes through their arguments, from
// the base class or from outside the object. The class is final and its methods are marked
// override, so a signature changed in ORXGeometryTools stops compiling here until it is matched.
class GeometryTools final : public ORXGeometryTools {
public:
    IORXPoint* createPoint() override;
    IORXPoint* createPoint(double x, double y) override;
    // Takes the same two doubles as the createPoint overload above, so the compiler can't point
    // out a caller that picked the other one.
    IORXPoint* createPoint2D(double x, double y) override;
    IORXPoint* createPoint3D(double x, double y, double z) override;
    IORXLine* createLine() override;
    // The pointers carry no length, so count is the only size the callee is given: with a count of
    // 3, the elements are x[0] to x[2], and likewise for y and z.
    IORXLine* createLineFromArrays(unsigned count, const double* x, const double* y,
                                   const double* z) override;
    IORXLine* createLineXY(unsigned count, const double* x, const double* y) override;
    IORXLine* createLineXYZ(unsigned count, const double* x, const double* y, const double* z) override;
    IORXPath* createPath() override;
    // Takes a sweep, whereas traceArc takes an end angle. In degrees, a start of 350 with a sweep
    // of 20 matches an end of 370 or 10 there. A negative sweep can't simply be added: 90 with -30
    // gives 60, which traceArc reads as going round counter-clockwise for 330.
    IORXArc* createArc(IORXPoint* centre, double rotation, double primaryAxis, double secondaryAxis,
                       double startAngle, double sweepAngle, IORXPoint* startPoint,
                       IORXPoint* endPoint) override;
    IORXArc* createArcByThreePoints(IORXPoint* from, IORXPoint* mid, IORXPoint* to) override;
    // Rotation follows the axes here but precedes them in createArc. All are doubles, so a
    // mixed-up order compiles without complaint.
    IORXEllipse* createEllipse(IORXPoint* centre, double primaryAxis, double secondaryAxis, double rotation,
                               int flags) override;
    IORXArea* createAreaFromArc(IORXArc* arc) override;
    IORXArea* createAreaFromGeometry(IORXGeometry* geometry) override;
    IORXArea* createAreaFromLine(IORXLine* line) override;
    IORXDonut* createDonutFromArea(IORXArea* area) override;
    IORXSimpleArea* makeSimpleArea(const IORXGeometry& geometry) override;
    IORXAggregate* createAggregate() override;
    IORXMultiPoint* createMultiPoint() override;
    IORXMultiCurve* createMultiCurve() override;
    IORXMultiArea* createMultiArea() override;
    IORXText* createText(IORXGeometry* location, const char* text, double size, double rotation) override;
    IORXGeometry* createNullGeometry() override;
    IORXFace* createFace(IORXArea* area, int mode) override;
    // The const protects the array of pointers, not the areas: the callee may still change each
    // area it is given.
    IORXFace* createFaceFromAreas(unsigned count, IORXArea* const* areas, int mode) override;
    IORXFace* createFaceFromCurve(IORXCurve* curve, int mode) override;
    // In a strip each vertex after the second adds a triangle, so 5 vertices make 3.
    IORXTriangleStrip* createTriangleStripFromArrays(unsigned count, const double* x, const double* y,
                                                     const double* z) override;
    // A fan makes as many triangles as a strip of the same count, but they all share the first
    // vertex.
    IORXTriangleFan* createTriangleFanFromArrays(unsigned count, const double* x, const double* y,
                                                 const double* z) override;
    IORXMesh* createMesh() override;
    IORXMultiSurface* createMultiSurface() override;
    IORXCompositeSurface* createCompositeSurface() override;
    IORXBoundarySolid* createBoundarySolid() override;
    IORXMultiSolid* createMultiSolid() override;
    IORXCompositeSolid* createCompositeSolid() override;
    IORXAppearance* createAppearance() override;
    IORXTexture* createTexture() override;

    IORXGeometry* convertGeometry(IORXGeometry* geometry, unsigned options) override;
    // The five adjacent flags are interchangeable to the compiler, so check their order at every
    // call.
    int flattenAggregate(IORXGeometry* source, IORXAggregate& target, bool nested, bool splitDonuts,
                         bool splitPaths, bool strokeArcs, bool dropNull, bool dropEmpty) override;
    IORXGeometry* getFeatureGeometry(IORXFeature& feature, int copy) override;
    IORXGeometry* removeGeometry(IORXFeature& feature, bool detach) override;
    double getArcMidPointFraction(const IORXArc& arc) override;
    bool checkGeometryKinds(const IORXGeometry& geometry, bool acceptAreas, bool acceptCurves,
                            bool acceptPoints) override;
    // The geometry comes by non-const reference, so it can be changed in place; pass a copy from
    // copyGeometry if the original must stay as it is.
    int prepareForWriting(IORXGeometry& geometry, bool closeRings, bool orientFaces, bool triangulateMeshes,
                          bool dropEmpty) override;
    int prepareGeometry(IORXGeometry& geometry, int mode) override;
    IORXFace* resolveFace(const IORXGeometry& geometry) override;
    IORXSurface* resolveTriangles(const IORXGeometry& geometry) override;
    IORXGeometry* copyGeometry(const IORXGeometry& geometry) override;
    int finishSurfacePart(IORXSurface& surface) override;
    bool isPointGeometry(const IORXGeometry& geometry) override;
    // The pointer is passed by value, so the caller's own variable still holds the old address
    // afterwards. The same goes for the two release methods below.
    void releaseGeometry(IORXGeometry* geometry) override;
    void releaseAppearance(IORXAppearance* appearance) override;
    void releaseTexture(IORXTexture* texture) override;
};

// The process's geometry tools.
GeometryTools& geometryTools();

// The vertices (x, y) of an elliptic arc around (cx, cy) with semi-axes a
// and b, rotated by rotationDeg, running counter-clockwise from startDeg to
// endDeg (an end below the start goes round to it; at most one whole turn).
// Empty when the parameters are not finite or an axis is not positive.
std::vector<std::pair<double, double>> traceArc(double cx, double cy, double a, double b, double startDeg,
                                                double endDeg, double rotationDeg);

}  // namespace orxhost
