// The host's geometry model: the base interface every host geometry offers,
// its kind codes and its type codes.
//
// Ownership: a geometry made by ORXGeometryTools, or one the host hands out
// as a copy (a line form, an end point), belongs to the caller until a
// feature, aggregate, donut or face takes it; otherwise the caller ends it
// with ORXGeometryTools::releaseGeometry or IORXGeometry::destroy.  A
// geometry reached through another one (a part, a boundary, a segment) is
// lent and ends with its owner.
#pragma once

#include <cstdint>

class IORXGeometry;
class IORXGeometryVisitor;
class IORXGeometryVisitorConst;

// Codes of IORXGeometry::castTo.  One object answers several kinds: a
// polygon is an area, an area with one boundary and a polygon; an arc is a
// curve, a segment and an arc.
enum ORXGeometryKind : int {
    kORXNull = 0,
    kORXArea = 1,        // polygons, ellipses and donuts
    kORXSimpleArea = 2,  // an area with one boundary: polygon, ellipse
    kORXDonut = 3,
    kORXEllipse = 4,
    kORXPolygon = 5,
    kORXCurve = 6,  // lines, arcs, paths
    kORXPath = 7,
    kORXSegment = 8,  // an arc or a line
    kORXArc = 9,
    kORXLine = 10,
    kORXPoint = 11,
    kORXRaster = 12,
    kORXText = 13,
    kORXAggregate = 14,  // every aggregate: generic, multi-area, multi-curve, multipoint
    kORXMultiArea = 15,
    kORXMultiCurve = 16,
    kORXMultiPoint = 17,
    kORXFace = 19,
    kORXSurface = 20,  // faces, triangle strips and fans, meshes
    kORXTriangleStrip = 21,
    kORXTriangleFan = 22,
    kORXMultiSurfacePart = 28,  // a surface that a multi-surface can hold
    kORXMultiSurface = 30,
    kORXOffersArea = 36,      // answers IORXKind36::getArea
    kORXCurveWithLineA = 38,  // curves that have a line form (IORXCurve::asLine)
    kORXCurveWithLineB = 39,
    kORXArcWithAxes = 261,  // an arc that knows its centre, axes and angles
    // Solids and the further 3D kinds.  They have no code of their own in the
    // plug-in's vocabulary; the host gives them these.
    kORXBoundarySolid = 300,
    kORXCompositeSurface = 301,
    kORXMultiSolid = 302,
    kORXCompositeSolid = 303,
    kORXMesh = 304,
    kORXSolid = 305,  // any solid
};

// Codes of IORXGeometry::isOfKind that sort a geometry by its type rather
// than its class (every other code asks the same as castTo).
enum ORXTypeClass : int {
    kORXTypeClassAggregate = 14,  // every aggregate
    kORXTypeClassArea = 15,       // polygons, ellipses, donuts
    kORXTypeClassLine = 16,       // lines, arcs, paths
    kORXTypeClassPoint = 17,      // a single point
    kORXTypeClassUntyped = 18,    // the null geometry: no type of its own
};

// Codes of IORXGeometry::getTypeCode; the same values as the classic
// geometry types of a host feature.
enum ORXGeometryType : unsigned {
    kORXTypeNone = 0,  // the null geometry and kinds with no classic form
    kORXTypePoint = 1,
    kORXTypeLine = 2,
    kORXTypeArea = 4,
    kORXTypeDonut = 8,
    kORXTypeAggregate = 512,
};

// Version answered by the plug-in's geometry visitors (IORXGeometryVisitor
// and IORXGeometryVisitorConst) and by its curve and segment visitors.
inline constexpr int kORXGeometryVisitorVersion = 8;
inline constexpr int kORXCurveVisitorVersion = 2;

class IORXGeometry {
public:
    // Non-null when this object is of the kind; the same object then serves
    // as that kind: the answer is this object seen through the kind's
    // interface (IORXArc for kORXArc, IORXArea for kORXArea ...), so
    // static_cast<IORXArc*>(g->castTo(kORXArc)) is the arc.
    virtual void* castTo(int kind) = 0;
    const void* castTo(int kind) const { return const_cast<IORXGeometry*>(this)->castTo(kind); }
    // The same question under the name some callers use.
    int isKind(int kind) const { return castTo(kind) != nullptr; }
    // Codes of ORXTypeClass, or any castTo code.
    virtual int isOfKind(int code) const = 0;
    // Non-zero for geometries that are collections of members (aggregates).
    virtual int isCollectionCandidate() const = 0;
    // One of ORXGeometryType.
    virtual unsigned getTypeCode() const = 0;

    // The visit that matches this geometry's class; answers the visit's status.
    virtual int acceptGeometryVisitor(IORXGeometryVisitor& visitor) = 0;
    virtual int acceptGeometryVisitorConst(IORXGeometryVisitorConst& visitor) const = 0;

    // 2 or 3: 3 when any coordinate carries a Z.
    virtual int getDimension() const = 0;
    // True when any vertex carries a measure.
    virtual bool hasMeasures() const = 0;
    // True when per-vertex values of that name are held (by this geometry or
    // any of its members).
    virtual bool hasVertexValues(const char* name) const = 0;
    // Reverses the order of the vertices (and of the members).
    virtual void reverse() = 0;
    // A deep copy, the caller's.
    virtual IORXGeometry* clone() const = 0;

    // 0 and the box when the geometry has coordinates; non-zero otherwise.
    virtual int getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const = 0;
    // As above with Z; a geometry without Z reports 0 for both Z limits.
    virtual int getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                                 double& maxZ) const = 0;

    // Ends this geometry and everything it owns.
    virtual void destroy() = 0;

protected:
    virtual ~IORXGeometry() = default;
};
