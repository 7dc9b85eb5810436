// The host's areas: polygons, ellipses and donuts.
#pragma once

#include <vector>

#include "orx/host/geometrybase.h"
#include "orx/host/geometrycurves.h"

namespace orxhost {

// The signed area enclosed by a closed run of vertices
// (positive counter-clockwise); NaN when a vertex is not finite.
double signedArea(const std::vector<Vertex>& ring);
// The same sign rule for a curve. Where the area comes from the curve's vertices, an open curve is
// measured as if its ends were joined.
double signedArea(const IORXCurve& boundary);

// An area inside one closed curve. Direction, dimension, measures and box are all read from that
// curve, so the polygon keeps no state of its own that could fall out of step with it.
class Polygon final : public GeometryBase<IORXPolygon> {
public:
    // Takes the boundary, which must be closed.
    explicit Polygon(IORXCurve* boundary) : boundary_(boundary) {}
    Polygon(const Polygon& other);

    void* castTo(int kind) override;
    // An ellipse gives the same code, so castTo is needed to tell the two apart.
    unsigned getTypeCode() const override { return kORXTypeArea; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitPolygon(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitPolygon(*this);
    }
    int getDimension() const override { return boundary_->getDimension(); }
    bool hasMeasures() const override { return boundary_->hasMeasures(); }
    bool hasVertexValues(const char* name) const override { return boundary_->hasVertexValues(name); }
    // Turns the ring round, which also undoes the direction set by an earlier orientRings.
    void reverse() override { boundary_->reverse(); }
    IORXGeometry* clone() const override { return new Polygon(*this); }
    Box box() const override { return boxOf(*boundary_); }
    void editVertices(const VertexEdit& edit) override
    {
        (void)editGeometryVertices(*boundary_, edit);  // a boundary of another maker stays as it is
    }

    int orientRings(int orientation) override;
    double getAreaSize() const override;
    // The curve still belongs to the polygon; replaceBoundary is the way to take it out.
    IORXCurve* getBoundary() override { return boundary_.get(); }
    const IORXCurve* getBoundary() const override { return boundary_.get(); }
    // The action works on the held curve itself, not on a copy, and its answer is returned as it
    // is.
    bool applyToBoundary(IORXAction<IORXCurve>& action) override { return action.apply(*boundary_); }

    // Puts a new boundary in place and gives the old one to the caller.
    IORXCurve* replaceBoundary(IORXCurve* boundary)
    {
        // The order matters: the old curve must be released before reset puts the new one in. The
        // new one has to be closed, as for the constructor.
        IORXCurve* old = boundary_.release();
        boundary_.reset(boundary);
        return old;
    }

private:
    // Used without a null test throughout, so the constructor and replaceBoundary must be given a
    // real curve.
    Member<IORXCurve> boundary_;
};

// An area inside one arc that sweeps a whole turn. Axes, rotation and centre are read from the arc
// at each call, so a change made through getBoundaryArc shows here at once.
class Ellipse final : public GeometryBase<IORXEllipse>, public IORXKind36 {
public:
    // Takes the boundary arc, which must sweep a whole turn.
    explicit Ellipse(Arc* boundary) : boundary_(boundary) {}
    Ellipse(const Ellipse& other);

    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeArea; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitEllipse(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitEllipse(*this);
    }
    int getDimension() const override { return boundary_->getDimension(); }
    bool hasMeasures() const override { return boundary_->hasMeasures(); }
    void reverse() override { boundary_->reverse(); }
    IORXGeometry* clone() const override { return new Ellipse(*this); }
    // The boundary is a host Arc by type, so it can be edited directly, where a polygon has to
    // allow for a curve of another maker.
    void editVertices(const VertexEdit& edit) override { boundary_->editVertices(edit); }
    Box box() const override { return boxOf(*boundary_); }

    int orientRings(int orientation) override;
    double getAreaSize() const override;
    IORXCurve* getBoundary() override { return boundary_.get(); }
    const IORXCurve* getBoundary() const override { return boundary_.get(); }
    double getRotation() const override { return boundary_->getRotation(); }
    double getPrimaryAxis() const override { return boundary_->getPrimaryAxis(); }
    double getSecondaryAxis() const override { return boundary_->getSecondaryAxis(); }
    int getCentrePoint(IORXPoint& into) const override { return boundary_->getCentrePoint(into); }
    // The same object that getBoundary gives, seen as an arc.
    IORXArc* getBoundaryArc() override { return boundary_.get(); }
    const IORXArc* getBoundaryArc() const override { return boundary_.get(); }
    bool applyToBoundaryArc(IORXAction<IORXArc>& action) override { return action.apply(*boundary_); }

    // A new ellipse at each call, not this one, so the caller has to end it.
    IORXArea* getArea() const override { return new Ellipse(*this); }

private:
    // Held as the host's own Arc, which spares the accessors a cast. It must not be null, as no
    // method tests for it.
    Member<Arc> boundary_;
};

// An area with an outer boundary and any number of holes, each of them a simple area with its own
// curve. Measures and vertex values count as present as soon as one part has them.
class Donut final : public GeometryBase<IORXDonut> {
public:
    // Takes the outer boundary.
    explicit Donut(IORXSimpleArea* outer) : outer_(outer) {}
    Donut(const Donut& other);

    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeDonut; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitDonut(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitDonut(*this); }
    int getDimension() const override;
    bool hasMeasures() const override;
    bool hasVertexValues(const char* name) const override;
    void reverse() override;
    IORXGeometry* clone() const override { return new Donut(*this); }
    Box box() const override;
    void editVertices(const VertexEdit& edit) override;

    int orientRings(int orientation) override;
    double getAreaSize() const override;
    // Null once releaseAll has given the parts away.
    IORXSimpleArea* getOuterBoundary() override { return outer_.get(); }
    const IORXSimpleArea* getOuterBoundary() const override { return outer_.get(); }
    unsigned numInnerBoundaries() const override { return static_cast<unsigned>(inner_.size()); }
    // Holes are numbered from 0, so with two holes an index of 2 gives null.
    IORXSimpleArea* getInnerBoundary(unsigned index) override;
    const IORXSimpleArea* getInnerBoundary(unsigned index) const override;
    // Gives 0 when the area is taken, and 1 when it is null, already owned or not a simple area.
    int addInnerBoundary(IORXArea* area) override;
    bool applyToOuterBoundary(IORXAction<IORXSimpleArea>& action) override;
    bool forEachInnerBoundary(IORXAction<IORXSimpleArea>& action) override;

    // Put new boundaries in place and give the old ones to the caller.
    IORXSimpleArea* replaceOuter(IORXSimpleArea* outer);
    IORXSimpleArea* replaceInner(unsigned index, IORXSimpleArea* inner);
    // Gives every boundary to the caller, the outer one first.
    std::vector<IORXSimpleArea*> releaseAll();

private:
    // May become empty through releaseAll, unlike the boundary of a polygon or ellipse.
    Member<IORXSimpleArea> outer_;
    // Kept in the order of adding, which is also the index. No entry may be null, since the loops
    // over the holes do not test for it.
    std::vector<Member<IORXSimpleArea>> inner_;
};

// Orients one boundary: counter-clockwise when `counterClockwise`.
void orientBoundary(IORXSimpleArea& area, bool counterClockwise);

}  // namespace orxhost
