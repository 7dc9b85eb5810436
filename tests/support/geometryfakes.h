// Geometries of the visitor kinds the host itself makes none of, for
// testing the plug-in's visitors on every visit slot.  They live on the
// stack; what they hand out is made by the host's tools.
#pragma once

#include <vector>

#include "geometrysamples.h"

namespace geomtest {

// Neutral answers for the methods the kinds have in common, so that a derived fake adds only its
// const visit and what that visit should find. Mutators do nothing and queries report failure or
// nothing there.
template <class Interface>
class Fake : public Interface {
public:
    explicit Fake(int kind) : kind_(kind) {}
    // Answers for the one kind it was built with. Most fakes pass -1, which matches none of the
    // codes 0 to 40 and so leaves the visit as the way to recognise them. The pointer is turned
    // into Interface* before it becomes void*, so the receiver must read it back as that type.
    void* castTo(int kind) override { return kind == kind_ ? static_cast<Interface*>(this) : nullptr; }
    int isOfKind(int) const override { return 0; }
    int isCollectionCandidate() const override { return 0; }
    unsigned getTypeCode() const override { return kORXTypeNone; }
    // Returns 1 without visiting: the fakes dispatch only to const visitors.
    int acceptGeometryVisitor(IORXGeometryVisitor&) override { return 1; }
    int getDimension() const override { return 3; }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char*) const override { return false; }
    void reverse() override {}
    // There is no copy to give, so code that is tested with a fake must cope with a null clone.
    IORXGeometry* clone() const override { return nullptr; }
    // Returns 1, the failure value here, and leaves the caller's numbers as they were.
    int getBoundingBox(double&, double&, double&, double&) const override { return 1; }
    int getBoundingBox3D(double&, double&, double&, double&, double&, double&) const override { return 1; }
    // Must stay empty: a delete here would be applied to an object on the stack.
    void destroy() override {}

private:
    int kind_;
};

// A collection of host geometries (visited as kind C).
class FakeKindC final : public Fake<IORXGeometryKindC> {
public:
    FakeKindC() : Fake(-1) {}
    // Appended parts belong to the fake and are released here. A part must therefore come from the
    // host's tools, be appended only once and not be released by the test.
    ~FakeKindC() override
    {
        for (IORXGeometry* p : parts_)
            tools().releaseGeometry(p);
    }
    // Each concrete class has this override because the visit method is chosen by the type of
    // *this; the base template cannot name the right slot.
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitGeometryKindC(*this);
    }
    unsigned partCount() const override { return static_cast<unsigned>(parts_.size()); }
    // An index past the end gives null, so an empty collection answers null for part 0.
    IORXGeometry* getPart(unsigned i) override { return i < parts_.size() ? parts_[i] : nullptr; }
    const IORXGeometry* getPart(unsigned i) const override { return i < parts_.size() ? parts_[i] : nullptr; }
    int appendPart(IORXGeometry* part) override
    {
        parts_.push_back(part);
        return 0;
    }
    // Returns null and leaves the parts in place; together with the iterator methods below it
    // means that the parts can be reached only through partCount and getPart.
    IORXGeometry* removeLastPart() override { return nullptr; }
    IORXPartIterator* createPartIterator() override { return nullptr; }
    void destroyPartIterator(IORXPartIterator*) override {}
    bool forEachPart(IORXAction<IORXGeometry>&) override { return false; }

private:
    std::vector<IORXGeometry*> parts_;
};

// Start and end coordinates when it has them (kinds E and A).
template <class Interface>
class FakeEnds : public Fake<Interface> {
public:
    // hasEnds is kept apart from the coordinates: the getters below hand out start and end with a
    // success code even when it is false. A visitor that skips hasStartEndCoordinates would thus
    // report ends a test can notice.
    FakeEnds(bool hasEnds, XYZ start, XYZ end) : Fake<Interface>(-1), has_(hasEnds), start_(start), end_(end)
    {
    }
    bool hasStartEndCoordinates() const override { return has_; }
    int getStartCoordinates(double& x, double& y, double& z) const override { return give(start_, x, y, z); }
    int getEndCoordinates(double& x, double& y, double& z) const override { return give(end_, x, y, z); }

private:
    static int give(const XYZ& p, double& x, double& y, double& z)
    {
        // A NaN z is passed on unchanged, leaving it to the caller to read it as "no z".
        x = p.x, y = p.y, z = p.z;
        return 0;
    }
    bool has_;
    XYZ start_, end_;
};

class FakeKindE final : public FakeEnds<IORXGeometryKindE> {
public:
    using FakeEnds::FakeEnds;
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitGeometryKindE(*this);
    }
};

class FakeKindA final : public FakeEnds<IORXGeometryKindA> {
public:
    using FakeEnds::FakeEnds;
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitGeometryKindA(*this);
    }
    // Makes a new point on each call and keeps no pointer to it, so the caller has to release it.
    // With ends placed away from (0, 0), a test can see whether a visitor used this form or the
    // ends.
    IORXGeometry* asGeometry() const override { return tools().createPoint2D(0, 0); }
};

// Has no ends and no other form, only the visit itself.
class FakeKindF final : public Fake<IORXGeometryKindF> {
public:
    FakeKindF() : Fake(-1) {}
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitGeometryKindF(*this);
    }
};

// A curve known only by its ends and its line form.
template <class Interface, bool B>
class FakeCurve final : public Fake<Interface> {
public:
    // Unlike the fakes built with -1, this one answers castTo for kORXCurve.
    FakeCurve(XYZ start, XYZ end) : Fake<Interface>(kORXCurve), start_(start), end_(end) {}
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        // With if constexpr the branch not taken is not instantiated, so *this need only fit the
        // visit method of its own kind.
        if constexpr (B) {
            return v.visitCurveKindB(*this);
        } else {
            return v.visitCurveKindA(*this);
        }
    }
    // Writes into a point the caller owns and returns 0, so nothing has to be released. The
    // setters below refuse with 1, and the ends stay as constructed.
    int getStartPoint(IORXPoint& into) const override { return fill(start_, into); }
    int getEndPoint(IORXPoint& into) const override { return fill(end_, into); }
    int setStartPoint(const IORXPoint&) override { return 1; }
    int setEndPoint(const IORXPoint&) override { return 1; }
    // A new host line with the same two ends on each call, owned by the caller.
    IORXLine* asLine() const override { return lineOf({start_, end_}); }
    int acceptCurveVisitor(IORXCurveVisitor*) override { return 1; }
    // Stays false even when start and end are equal, and the length below stays 0 whatever the
    // ends are.
    bool isClosed() const override { return false; }
    double getLength() const override { return 0; }

private:
    static int fill(const XYZ& p, IORXPoint& into)
    {
        into.setXY(p.x, p.y);
        // Called for a NaN z too, so a 2D end reaches the point as a NaN height and not as a
        // missing call.
        into.setZ(p.z);
        return 0;
    }
    XYZ start_, end_;
};
using FakeCurveA = FakeCurve<IORXCurveKindA, false>;
using FakeCurveB = FakeCurve<IORXCurveKindB, true>;

// A solid (kind A) or surface (kind A) with its own ends and a converted form.
class FakeSolidA final : public Fake<IORXSolidKindA> {
public:
    FakeSolidA(XYZ start, XYZ end) : Fake(-1), start_(start), end_(end) {}
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitSolidKindA(*this);
    }
    // No converted form is offered, so the ends can come only from getStartPoint and getEndPoint.
    IORXBoundarySolid* asBoundarySolid() const override { return nullptr; }
    int getStartPoint(IORXPoint& into) const override { return fill(start_, into); }
    int getEndPoint(IORXPoint& into) const override { return fill(end_, into); }

private:
    static int fill(const XYZ& p, IORXPoint& into)
    {
        into.setXY(p.x, p.y);
        into.setZ(p.z);
        return 0;
    }
    XYZ start_, end_;
};

class FakeSurfaceA final : public Fake<IORXSurfaceKindA> {
public:
    FakeSurfaceA(XYZ start, XYZ end) : Fake(-1), start_(start), end_(end) {}
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitSurfaceKindA(*this);
    }
    bool getAppearanceReference(int32_t&, int) const override { return false; }
    // Setting and removing an appearance are refused with 1, while prepare below reports success
    // with 0 so that a caller goes on to the ends.
    int setAppearanceReference(int32_t, int) override { return 1; }
    int removeAppearanceReference(int) override { return 1; }
    int prepare() override { return 0; }
    // As there is no face form, a visitor has to use the surface's own ends.
    IORXFace* asFace() const override { return nullptr; }
    int getStartPoint(IORXPoint& into) const override { return fill(start_, into); }
    int getEndPoint(IORXPoint& into) const override { return fill(end_, into); }

private:
    static int fill(const XYZ& p, IORXPoint& into)
    {
        into.setXY(p.x, p.y);
        into.setZ(p.z);
        return 0;
    }
    XYZ start_, end_;
};

// Kinds that hand out a boundary solid or an equivalent geometry (or none).
class FakeSolidB final : public Fake<IORXSolidKindB> {
public:
    explicit FakeSolidB(bool hasForm) : Fake(-1), has_(hasForm) {}
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitSolidKindB(*this);
    }
    IORXBoundarySolid* asBoundarySolid() const override
    {
        if (!has_)
            return nullptr;
        IORXBoundarySolid* solid = tools().createBoundarySolid();
        // The face starts and ends at its corner (4, 0, 2), which is the point to expect from this
        // solid. The face passes to the solid, and the solid to the caller, who gets a new one on
        // each call.
        solid->appendOuterSurface(squareFace(4, 2));
        return solid;
    }

private:
    bool has_;
};

// As with the fake curves, B selects the visit slot and the aliases below pair it with the
// matching interface.
template <class Interface, bool B>
class Fake3D final : public Fake<Interface> {
public:
    explicit Fake3D(bool hasForm) : Fake<Interface>(-1), has_(hasForm) {}
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        if constexpr (B) {
            return v.visit3DKindB(*this);
        } else {
            return v.visit3DKindA(*this);
        }
    }
    // A multipoint: what is found in it is a borrowed point of a temporary.
    IORXGeometry* asGeometry() const override
    {
        if (!has_)
            return nullptr;
        // The start to find is (7, 8, 9) and the end (10, 11, 12). Both points belong to this
        // multipoint, so a visitor must copy the coordinates before it releases the multipoint.
        IORXMultiPoint* m = tools().createMultiPoint();
        m->appendPart(tools().createPoint3D(7, 8, 9));
        m->appendPart(tools().createPoint3D(10, 11, 12));
        return m;
    }

private:
    bool has_;
};
using Fake3DA = Fake3D<IORX3DKindA, false>;
using Fake3DB = Fake3D<IORX3DKindB, true>;

}  // namespace geomtest
