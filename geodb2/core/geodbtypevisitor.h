// The type keyword of a host geometry: the host calls the visit that matches
// the geometry's class, and the visit stores the geodb_ keyword of that
// class.  The geometry writers compare the keyword to choose the shape to
// build.
#pragma once

#include <string>
#include <string_view>

#include "orx/iorxgeometryall.h"

// Reduces the host's many geometry classes to a few keywords by double dispatch. Each visit only
// stores a pointer to one of the constants below, so a visitor can be reused: the last visit wins,
// and before the first one the constructor's keyword stands. Callers then read the choice as a
// view through keyword() or as a string through getKeyword().
class GeodbTypeVisitor : public IORXGeometryVisitorConst {
public:
    // Apart from geodb_undefined, these texts repeat constants of namespace kw and must stay
    // identical to them, since the utility centre translates keywords by exact text.
    static constexpr const char* kAnnotation = "geodb_annotation";
    static constexpr const char* kArc = "geodb_arc";
    static constexpr const char* kEllipse = "geodb_ellipse";
    static constexpr const char* kMultipatch = "geodb_multipatch";
    static constexpr const char* kMultipoint = "geodb_multipoint";
    static constexpr const char* kPoint = "geodb_point";
    static constexpr const char* kPolygon = "geodb_polygon";
    static constexpr const char* kPolyline = "geodb_polyline";
    static constexpr const char* kRaster = "geodb_raster";
    // Not a keyword of namespace kw: it marks a geometry without a dataset kind, and
    // kindFromKeyword returns false for it.
    static constexpr const char* kUndefined = "geodb_undefined";

    // The pointer is kept, not the text, so a keyword passed in must outlive the visitor; a string
    // literal does. Null counts as undefined.
    explicit GeodbTypeVisitor(const char* keyword = kUndefined) : chosen_(keyword ? keyword : kUndefined) {}

    // The keyword as a text, made when first asked for: a visit only
    // chooses it, and most callers compare it (keyword()).
    const std::string& getKeyword() const
    {
        // Compares contents, so the string is rebuilt only after the choice has changed. The
        // returned reference is to this one member: a later visit followed by another call changes
        // the text seen through it.
        if (keyword_ != chosen_)
            keyword_ = chosen_;
        return keyword_;
    }
    // Costs no allocation. After a visit the view refers to a static constant, so it stays valid
    // when the next visit chooses another keyword.
    std::string_view keyword() const { return chosen_; }

    int getVersion() const override { return kORXGeometryVisitorVersion; }
    // The parts of an aggregate are not visited, so it is undefined even when all of them are of
    // one kind.
    int visitAggregate(const IORXAggregate&) override { return store(kUndefined); }
    int visitPoint(const IORXPoint&) override { return store(kPoint); }
    int visitMultiPoint(const IORXMultiPoint&) override { return store(kMultipoint); }
    // A single arc keeps its own keyword, while the other curve classes, paths and multicurves
    // among them, become polylines.
    int visitArc(const IORXArc&) override { return store(kArc); }
    // Stores geodb_polyline, not geodb_line, so a two-point line is handled like any longer path.
    int visitLine(const IORXLine&) override { return store(kPolyline); }
    int visitPath(const IORXPath&) override { return store(kPolyline); }
    int visitMultiCurve(const IORXMultiCurve&) override { return store(kPolyline); }
    int visitMultiArea(const IORXMultiArea&) override { return store(kPolygon); }
    int visitPolygon(const IORXPolygon&) override { return store(kPolygon); }
    // A donut shares the keyword of a polygon without holes; code that needs the holes must look
    // at the geometry itself.
    int visitDonut(const IORXDonut&) override { return store(kPolygon); }
    int visitText(const IORXText&) override { return store(kAnnotation); }
    int visitGeometryKindC(const IORXGeometryKindC&) override { return store(kUndefined); }
    int visitEllipse(const IORXEllipse&) override { return store(kEllipse); }
    int visitGeometryKindD(const IORXGeometryKindD&) override { return store(kUndefined); }
    int visitRaster(const IORXRaster&) override { return store(kRaster); }
    // From single faces to composite solids, surfaces and volumes share the multipatch keyword, so
    // it does not tell whether a shape is closed.
    int visitFace(const IORXFace&) override { return store(kMultipatch); }
    int visitTriangleStrip(const IORXTriangleStrip&) override { return store(kMultipatch); }
    int visitTriangleFan(const IORXTriangleFan&) override { return store(kMultipatch); }
    int visitSolidKindA(const IORXSolidKindA&) override { return store(kMultipatch); }
    int visitSolidKindB(const IORXSolidKindB&) override { return store(kMultipatch); }
    int visitBoundarySolid(const IORXBoundarySolid&) override { return store(kMultipatch); }
    int visitCompositeSurface(const IORXCompositeSurface&) override { return store(kMultipatch); }
    int visitSurfaceKindA(const IORXSurfaceKindA&) override { return store(kMultipatch); }
    int visitMultiSurface(const IORXMultiSurface&) override { return store(kMultipatch); }
    int visitMultiSolid(const IORXMultiSolid&) override { return store(kMultipatch); }
    int visitCompositeSolid(const IORXCompositeSolid&) override { return store(kMultipatch); }
    int visit3DKindA(const IORX3DKindA&) override { return store(kMultipatch); }
    int visitMesh(const IORXMesh&) override { return store(kMultipatch); }
    int visitGeometryKindE(const IORXGeometryKindE&) override { return store(kUndefined); }
    int visitGeometryKindF(const IORXGeometryKindF&) override { return store(kUndefined); }
    int visitCurveKindA(const IORXCurveKindA&) override { return store(kPolyline); }
    int visitCurveKindB(const IORXCurveKindB&) override { return store(kPolyline); }
    int visitGeometryKindA(const IORXGeometryKindA&) override { return store(kUndefined); }
    int visit3DKindB(const IORX3DKindB&) override { return store(kMultipatch); }

private:
    // The common end of the visits. It returns 0 even for kUndefined, so callers learn of an
    // unsupported geometry from the keyword and not from the visit's result.
    int store(const char* keyword)
    {
        chosen_ = keyword;
        return 0;
    }

    const char* chosen_;
    // Mutable because the const getter fills it on demand.
    mutable std::string keyword_;
};
