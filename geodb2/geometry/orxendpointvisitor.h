// Finds the first or the last point of any host geometry.  The point and
// path converters run it before they write: it tells a geometry that has
// content from one that has none, and gives the point to write.
#pragma once

#include <cstdint>

#include "orx/iorxgeometryall.h"

class ORXEndPointVisitor : public IORXGeometryVisitorConst {
public:
    enum End : int32_t { kStart = 0, kEnd = 1 };

    ORXEndPointVisitor(int32_t end, ORXGeometryTools& tools) : end_(end), tools_(tools) {}
    ORXEndPointVisitor(const ORXEndPointVisitor&) = delete;
    ORXEndPointVisitor& operator=(const ORXEndPointVisitor&) = delete;
    ~ORXEndPointVisitor() override { dropPoint(); }

    // A point of the visited geometry itself (points and multipoints); null
    // when the visit made its own point.
    const IORXPoint* getBorrowedPoint() const { return borrowed_; }
    // A point the visitor made and keeps.
    const IORXPoint* getOwnedPoint() const { return owned_; }
    // The borrowed point when set, else the owned one; null when none was found.
    const IORXPoint* getFoundPoint() const { return borrowed_ ? borrowed_ : owned_; }

    int getVersion() const override { return kORXGeometryVisitorVersion; }
    int visitAggregate(const IORXAggregate& g) override;
    int visitPoint(const IORXPoint& g) override;
    int visitMultiPoint(const IORXMultiPoint& g) override;
    int visitArc(const IORXArc& g) override { return startCurve(g); }
    int visitLine(const IORXLine& g) override;
    int visitPath(const IORXPath& g) override;
    int visitMultiCurve(const IORXMultiCurve& g) override;
    int visitMultiArea(const IORXMultiArea& g) override;
    int visitPolygon(const IORXPolygon& g) override;
    int visitDonut(const IORXDonut& g) override;
    int visitText(const IORXText& g) override;
    int visitGeometryKindC(const IORXGeometryKindC& g) override;
    int visitEllipse(const IORXEllipse& g) override;
    int visitGeometryKindD(const IORXGeometryKindD&) override;
    int visitRaster(const IORXRaster& g) override;
    int visitFace(const IORXFace& g) override;
    int visitTriangleStrip(const IORXTriangleStrip& g) override { return startTriangles(g); }
    int visitTriangleFan(const IORXTriangleFan& g) override { return startTriangles(g); }
    int visitSolidKindA(const IORXSolidKindA& g) override;
    int visitSolidKindB(const IORXSolidKindB& g) override;
    int visitBoundarySolid(const IORXBoundarySolid& g) override;
    int visitCompositeSurface(const IORXCompositeSurface& g) override;
    int visitSurfaceKindA(const IORXSurfaceKindA& g) override;
    int visitMultiSurface(const IORXMultiSurface& g) override;
    int visitMultiSolid(const IORXMultiSolid& g) override;
    int visitCompositeSolid(const IORXCompositeSolid& g) override;
    int visit3DKindA(const IORX3DKindA& g) override;
    int visitMesh(const IORXMesh& g) override;
    int visitGeometryKindE(const IORXGeometryKindE& g) override { return startCoordinates(g); }
    int visitGeometryKindF(const IORXGeometryKindF&) override;
    int visitCurveKindA(const IORXCurveKindA& g) override { return startCurve(g); }
    int visitCurveKindB(const IORXCurveKindB& g) override { return startCurve(g); }
    int visitGeometryKindA(const IORXGeometryKindA& g) override { return startCoordinates(g); }
    int visit3DKindB(const IORX3DKindB& g) override;

private:
    bool found() const { return borrowed_ || owned_; }
    void dropPoint();
    void own(IORXPoint* point);
    // Member walks: from the first member onwards, or from the last backwards.
    template <class Get>
    int visitMembers(unsigned count, Get member);
    int visitOne(const IORXGeometry* member);
    // Visits a geometry the visitor made and releases it, keeping what was
    // found in it.
    int visitTemporary(IORXGeometry* temporary);
    // The first or last point of a geometry that gives its end points, or of
    // one that gives its vertices.
    template <class WithEnds>
    int takeEndPoint(const WithEnds& g);
    template <class WithVertices>
    int takeEndVertex(const WithVertices& g);
    int startCurve(const IORXCurve& curve);
    int startTriangles(const IORXTriangleSurface& surface);
    int startCoordinates(const IORXGeometryKindE& geometry);

    int32_t end_;
    ORXGeometryTools& tools_;
    IORXPoint* owned_ = nullptr;
    const IORXPoint* borrowed_ = nullptr;
};

// Whether a geometry has a point to start from (it has content): 0 with
// `found` set, 1 without the host's geometry tools, or the visit's failure.
[[nodiscard]] uint32_t findStartPoint(const IORXGeometry& geometry, bool& found);
