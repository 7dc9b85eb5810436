// The host's visitor protocols.  A geometry's accept operation calls the
// one visit that matches its class and answers that visit's status (0 goes
// on, anything else is a failure the caller passes back).  The visit
// operations keep the host's slot order, which the plug-in's visitors rely
// on.
#pragma once

#include "orx/iorxgeometry.h"

// Declares the double-dispatch protocols through which code works on a geometry, curve or path
// segment according to its concrete class, and the adapter that runs such a visitor over a
// collection. The accept operation of an object picks the visit, the visitor does the work, and an
// int status travels back the same way. A forEach walk understands only a bool, so
// ORXGeometryVisitorAction sits between the two: it passes each member to the visitor, keeps the
// status and turns it into stop or go on. After the walk the caller reads the status from the
// action. The geometry classes are only named here, because the visits take them by reference or
// pointer.
class IORXAggregate;
class IORXPoint;
class IORXMultiPoint;
class IORXArc;
class IORXLine;
class IORXPath;
class IORXMultiCurve;
class IORXMultiArea;
class IORXPolygon;
class IORXDonut;
class IORXText;
class IORXGeometryKindC;
class IORXEllipse;
class IORXGeometryKindD;
class IORXRaster;
class IORXFace;
class IORXTriangleStrip;
class IORXTriangleFan;
class IORXSolidKindA;
class IORXSolidKindB;
class IORXBoundarySolid;
class IORXCompositeSurface;
class IORXSurfaceKindA;
class IORXMultiSurface;
class IORXMultiSolid;
class IORXCompositeSolid;
class IORX3DKindA;
class IORXMesh;
class IORXGeometryKindE;
class IORXGeometryKindF;
class IORXCurveKindA;
class IORXCurveKindB;
class IORXGeometryKindA;
class IORX3DKindB;
class IORXCurve;
class IORXSegment;
class IORXSegmentKindA;
class IORXSegmentKindB;

// Visits a geometry that may change.
class IORXGeometryVisitor {
public:
    // Being virtual, the destructor takes part in the slot order too, so its place ahead of the
    // visits matters as much as theirs.
    virtual ~IORXGeometryVisitor() = default;
    virtual int getVersion() const = 0;
    // All visits from here on are pure, so a visitor must implement each of them, even for kinds
    // it does not handle, before it can be created. A visit inserted between existing ones would
    // shift the slots after it.
    virtual int visitAggregate(IORXAggregate& geometry) = 0;
    virtual int visitPoint(IORXPoint& geometry) = 0;
    virtual int visitMultiPoint(IORXMultiPoint& geometry) = 0;
    virtual int visitArc(IORXArc& geometry) = 0;
    virtual int visitLine(IORXLine& geometry) = 0;
    virtual int visitPath(IORXPath& geometry) = 0;
    virtual int visitMultiCurve(IORXMultiCurve& geometry) = 0;
    virtual int visitMultiArea(IORXMultiArea& geometry) = 0;
    virtual int visitPolygon(IORXPolygon& geometry) = 0;
    virtual int visitDonut(IORXDonut& geometry) = 0;
    virtual int visitText(IORXText& geometry) = 0;
    virtual int visitGeometryKindC(IORXGeometryKindC& geometry) = 0;
    virtual int visitEllipse(IORXEllipse& geometry) = 0;
    virtual int visitGeometryKindD(IORXGeometryKindD& geometry) = 0;
    // A raster arrives here as a geometry like the others. An implementation that uses its
    // properties or bands needs the full IORXRaster definition, as this header only names the
    // class.
    virtual int visitRaster(IORXRaster& geometry) = 0;
    virtual int visitFace(IORXFace& geometry) = 0;
    virtual int visitTriangleStrip(IORXTriangleStrip& geometry) = 0;
    virtual int visitTriangleFan(IORXTriangleFan& geometry) = 0;
    virtual int visitSolidKindA(IORXSolidKindA& geometry) = 0;
    virtual int visitSolidKindB(IORXSolidKindB& geometry) = 0;
    virtual int visitBoundarySolid(IORXBoundarySolid& geometry) = 0;
    virtual int visitCompositeSurface(IORXCompositeSurface& geometry) = 0;
    virtual int visitSurfaceKindA(IORXSurfaceKindA& geometry) = 0;
    virtual int visitMultiSurface(IORXMultiSurface& geometry) = 0;
    virtual int visitMultiSolid(IORXMultiSolid& geometry) = 0;
    virtual int visitCompositeSolid(IORXCompositeSolid& geometry) = 0;
    virtual int visit3DKindA(IORX3DKindA& geometry) = 0;
    virtual int visitMesh(IORXMesh& geometry) = 0;
    virtual int visitGeometryKindE(IORXGeometryKindE& geometry) = 0;
    virtual int visitGeometryKindF(IORXGeometryKindF& geometry) = 0;
    virtual int visitCurveKindA(IORXCurveKindA& geometry) = 0;
    virtual int visitCurveKindB(IORXCurveKindB& geometry) = 0;
    virtual int visitGeometryKindA(IORXGeometryKindA& geometry) = 0;
    virtual int visit3DKindB(IORX3DKindB& geometry) = 0;
};

// Visits a geometry without changing it.
class IORXGeometryVisitorConst {
public:
    virtual ~IORXGeometryVisitorConst() = default;
    virtual int getVersion() const = 0;
    // The visits repeat the order of IORXGeometryVisitor with const parameters, and a change to
    // one list belongs in the other as well. The two interfaces are unrelated types, so neither
    // visitor can be passed where the other is expected.
    virtual int visitAggregate(const IORXAggregate& geometry) = 0;
    virtual int visitPoint(const IORXPoint& geometry) = 0;
    virtual int visitMultiPoint(const IORXMultiPoint& geometry) = 0;
    virtual int visitArc(const IORXArc& geometry) = 0;
    virtual int visitLine(const IORXLine& geometry) = 0;
    virtual int visitPath(const IORXPath& geometry) = 0;
    virtual int visitMultiCurve(const IORXMultiCurve& geometry) = 0;
    virtual int visitMultiArea(const IORXMultiArea& geometry) = 0;
    virtual int visitPolygon(const IORXPolygon& geometry) = 0;
    virtual int visitDonut(const IORXDonut& geometry) = 0;
    virtual int visitText(const IORXText& geometry) = 0;
    virtual int visitGeometryKindC(const IORXGeometryKindC& geometry) = 0;
    virtual int visitEllipse(const IORXEllipse& geometry) = 0;
    virtual int visitGeometryKindD(const IORXGeometryKindD& geometry) = 0;
    virtual int visitRaster(const IORXRaster& geometry) = 0;
    virtual int visitFace(const IORXFace& geometry) = 0;
    virtual int visitTriangleStrip(const IORXTriangleStrip& geometry) = 0;
    virtual int visitTriangleFan(const IORXTriangleFan& geometry) = 0;
    virtual int visitSolidKindA(const IORXSolidKindA& geometry) = 0;
    virtual int visitSolidKindB(const IORXSolidKindB& geometry) = 0;
    virtual int visitBoundarySolid(const IORXBoundarySolid& geometry) = 0;
    virtual int visitCompositeSurface(const IORXCompositeSurface& geometry) = 0;
    virtual int visitSurfaceKindA(const IORXSurfaceKindA& geometry) = 0;
    virtual int visitMultiSurface(const IORXMultiSurface& geometry) = 0;
    virtual int visitMultiSolid(const IORXMultiSolid& geometry) = 0;
    virtual int visitCompositeSolid(const IORXCompositeSolid& geometry) = 0;
    virtual int visit3DKindA(const IORX3DKindA& geometry) = 0;
    virtual int visitMesh(const IORXMesh& geometry) = 0;
    virtual int visitGeometryKindE(const IORXGeometryKindE& geometry) = 0;
    virtual int visitGeometryKindF(const IORXGeometryKindF& geometry) = 0;
    virtual int visitCurveKindA(const IORXCurveKindA& geometry) = 0;
    virtual int visitCurveKindB(const IORXCurveKindB& geometry) = 0;
    virtual int visitGeometryKindA(const IORXGeometryKindA& geometry) = 0;
    virtual int visit3DKindB(const IORX3DKindB& geometry) = 0;
};

// Visits the curve kinds (IORXCurve::acceptCurveVisitor); the visited curve
// is handed in by pointer and may be changed or replaced by the visitor.
class IORXCurveVisitor {
public:
    virtual ~IORXCurveVisitor() = default;
    virtual int getVersion() const = 0;
    // The pointer itself is passed by value: changes made through it reach the curve, but
    // assigning to the parameter does not reach the caller.
    virtual int visitArc(IORXArc* curve) = 0;
    virtual int visitLine(IORXLine* curve) = 0;
    virtual int visitPath(IORXPath* curve) = 0;
    virtual int visitCurveKindA(IORXCurveKindA* curve) = 0;
    virtual int visitCurveKindB(IORXCurveKindB* curve) = 0;
};

// Visits the segment kinds of a path (IORXSegment::acceptSegmentVisitor).
class IORXSegmentVisitor {
public:
    virtual ~IORXSegmentVisitor() = default;
    virtual int getVersion() const = 0;
    // Same signature as in IORXCurveVisitor, as is visitLine, so a class deriving from both
    // interfaces serves both with one override. A path has no visit here, only its segments do.
    virtual int visitArc(IORXArc* segment) = 0;
    virtual int visitLine(IORXLine* segment) = 0;
    virtual int visitSegmentKindA(IORXSegmentKindA* segment) = 0;
    virtual int visitSegmentKindB(IORXSegmentKindB* segment) = 0;
};

// What a forEach... operation applies to each member; answering true stops
// the walk, and the forEach... operation then answers true as well.
template <class T>
class IORXAction {
public:
    virtual ~IORXAction() = default;
    // The member is passed as non-const, so an action may change it during the walk.
    virtual bool apply(T& member) = 0;
};

// Makes each member accept a visitor; stops at the first visit that answers
// non-zero (and keeps that status).
template <class T>
class ORXGeometryVisitorAction : public IORXAction<T> {
public:
    // Keeps only the address, so the visitor must outlive the action. The other pointer stays
    // null, which is how apply later knows which accept to call. A visitor class that implements
    // both interfaces must be cast to one of them, or the constructor call is ambiguous.
    explicit ORXGeometryVisitorAction(IORXGeometryVisitor& visitor) : visitor_(&visitor) {}
    // The visitor is not const here although the geometry is, because its visits are non-const and
    // may gather results in it.
    explicit ORXGeometryVisitorAction(IORXGeometryVisitorConst& visitor) : constVisitor_(&visitor) {}

    // Both accept calls are compiled whichever visitor is set, so T must offer both operations.
    bool apply(T& member) override
    {
        // With three members whose visits answer 0, 5 and 0, the first call returns false and the
        // walk goes on, the second stores 5 and returns true, and the third member is not visited.
        status_ = visitor_ ? member.acceptGeometryVisitor(*visitor_)
                           : member.acceptGeometryVisitorConst(*constVisitor_);
        return status_ != 0;
    }
    // Gives the status of the latest apply, or 0 when no member was visited. Nothing resets it
    // between walks, so an action reused on an empty collection still reports the earlier result.
    int status() const { return status_; }

private:
    // Exactly one of the two pointers is set by the constructors, and apply relies on that when it
    // dereferences constVisitor_ without a check. Neither visitor is owned.
    IORXGeometryVisitor* visitor_ = nullptr;
    IORXGeometryVisitorConst* constVisitor_ = nullptr;
    int status_ = 0;
};
