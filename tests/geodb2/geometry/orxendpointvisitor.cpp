// The end-point visitor over every host geometry kind and every visit slot.
#include <gtest/gtest.h>

#include <cmath>

#include "geometryfakes.h"
#include "geometrysamples.h"
#include "geometry/orxendpointvisitor.h"
#include "orx/host/geometrycore.h"

using namespace geomtest;

namespace {

// Sends an end-point visitor through geometries with acceptGeometryVisitorConst and checks the
// point it then holds. A visitor is made for one end, 0 for the start and 1 for the end, and its
// point is either borrowed from the geometry or owned by the visitor. Expectations are optional:
// an empty one means the visitor must hold null, and a NaN Z means the found point must have no Z.
// Samples of the host's kinds, fakes of further kinds and incomplete geometries all pass through
// the same visit.
void expectPoint(const IORXPoint* found, const std::optional<XYZ>& expected)
{
    if (!expected) {
        EXPECT_EQ(found, nullptr);
        return;
    }
    // A fatal failure leaves only this helper. That keeps the reads below off a null pointer while
    // the caller's loop goes on.
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->getX(), expected->x, 1e-9);
    EXPECT_NEAR(found->getY(), expected->y, 1e-9);
    // NaN equals nothing, itself included, so a missing Z has to be checked through hasZ and not
    // by comparing values.
    if (std::isnan(expected->z)) {
        EXPECT_FALSE(found->hasZ());
    } else {
        EXPECT_EQ(found->getZ(), expected->z);
    }
}

TEST(ORXEndPointVisitor, FindsTheFirstAndLastPointOfEveryHostKind)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        for (int32_t end : {0, 1}) {
            SCOPED_TRACE(end == 0 ? "start" : "end");
            ORXEndPointVisitor visitor(end, tools());
            // Status 0 is expected for every sample, whether or not it has a point to find.
            EXPECT_EQ(g->acceptGeometryVisitorConst(visitor), 0);
            expectPoint(visitor.getFoundPoint(), end == 0 ? s.first : s.last);
        }
    }
}

TEST(ORXEndPointVisitor, PointsOfPointsAndMultipointsAreBorrowed)
{
    Owned point(tools().createPoint2D(1, 2));
    ORXEndPointVisitor visitor(0, tools());
    point->acceptGeometryVisitorConst(visitor);
    // Compared by address: the borrowed point must be the geometry itself, not a copy with equal
    // coordinates.
    EXPECT_EQ(visitor.getBorrowedPoint(), point->castTo(kORXPoint));
    EXPECT_EQ(visitor.getOwnedPoint(), nullptr);

    Owned multi(tools().createMultiPoint());
    auto* m = static_cast<IORXAggregate*>(multi->castTo(kORXAggregate));
    m->appendPart(tools().createPoint2D(1, 1));
    m->appendPart(tools().createPoint2D(2, 2));
    ORXEndPointVisitor last(1, tools());
    multi->acceptGeometryVisitorConst(last);
    // End 1 must lead to the last member, index 1 of two, again as the very same object.
    EXPECT_EQ(last.getBorrowedPoint(), m->getPart(1)->castTo(kORXPoint));

    // A line's point is the visitor's own, and a new visit ends it.
    const long before = orxhost::GeometryObject::liveCount();
    Owned line(lineOf({{0, 0, NAN}, {1, 1, NAN}}));
    line->acceptGeometryVisitorConst(visitor);
    ASSERT_NE(visitor.getOwnedPoint(), nullptr);
    // The same visitor held a borrowed point from its first visit. It must let go of that one, or
    // it would hold two results at once.
    EXPECT_EQ(visitor.getBorrowedPoint(), nullptr);
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), before + 2);  // the line and the found point
    point->acceptGeometryVisitorConst(visitor);
    EXPECT_EQ(visitor.getOwnedPoint(), nullptr);
    // The owned point is freed by the new visit and not only when the visitor ends, so of the two
    // extra objects just the line remains.
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), before + 1);
}

TEST(ORXEndPointVisitor, FailuresAndEmptyGeometries)
{
    Owned bareFace(tools().createFace(squareArea(0, 0, 1), 1));
    auto* face = static_cast<IORXFace*>(bareFace->castTo(kORXFace));
    // takeArea leaves the face without its area and hands the area over, so it has to be released
    // here.
    tools().releaseGeometry(face->takeArea());
    Owned hollowSolid(tools().createBoundarySolid());
    FakeKindF kindF;
    FakeSolidB noBoundary(false);
    Fake3DB noForm(false);
    Fake3DA noTemporary(false);
    // Both points are given even though the flag is false, so a visitor that ignored the flag
    // would return a point and fail the test.
    FakeKindE noEnds(false, {1, 2, 3}, {4, 5, 6});
    FakeKindC emptyC;
    FakeKindC failingC;
    {
        // This face lacks its area just like bareFace. As a member of kind C it shows that a
        // member's status 1 becomes the status of the whole.
        IORXFace* f = tools().createFace(squareArea(0, 0, 1), 1);
        tools().releaseGeometry(f->takeArea());
        failingC.appendPart(f);
    }
    // Status 1 is a failed visit and 0 a visit that finds nothing. Either way the found point must
    // be null.
    struct Case {
        const char* name;
        // Only a reference is kept, so the objects above must live as long as the table.
        const IORXGeometry& geometry;
        int status;
    } cases[] = {
        {"face without an area", *bareFace.g, 1},
        {"boundary solid without a surface", *hollowSolid.g, 1},
        {"kind F", kindF, 1},
        {"solid kind B without a boundary solid", noBoundary, 1},
        {"3D kind B without a form", noForm, 1},
        {"3D kind A without a temporary", noTemporary, 0},
        {"kind E without ends", noEnds, 0},
        {"kind C without members", emptyC, 0},
        {"kind C whose member fails", failingC, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t end : {0, 1}) {
            ORXEndPointVisitor visitor(end, tools());
            EXPECT_EQ(c.geometry.acceptGeometryVisitorConst(visitor), c.status);
            EXPECT_EQ(visitor.getFoundPoint(), nullptr);
        }
    }
}

TEST(ORXEndPointVisitor, TheFurtherKindsGiveTheirEnds)
{
    FakeKindE kindE(true, {1, 2, 3}, {4, 5, 6});
    FakeKindA kindA(true, {-1, -2, -3}, {-4, -5, -6});
    FakeCurveA curveA({0, 1, NAN}, {2, 3, NAN});
    FakeCurveB curveB({5, 5, 1}, {6, 6, 2});
    FakeSolidA solidA({1, 1, 1}, {2, 2, 2});
    FakeSurfaceA surfaceA({3, 3, 3}, {4, 4, 4});
    FakeSolidB solidB(true);  // one outer face at x 4, z 2
    Fake3DA kind3DA(true);    // a temporary multipoint (7 8 9) (10 11 12)
    Fake3DB kind3DB(true);
    FakeKindC kindC;
    // The one member with a point stands between two that give none. The search from either end
    // must pass over the empty member and arrive at (8, 8).
    kindC.appendPart(tools().createNullGeometry());
    kindC.appendPart(tools().createPoint2D(8, 8));
    kindC.appendPart(tools().createLine());
    struct Case {
        const char* name;
        const IORXGeometry& geometry;
        // Two rows have equal ends: kind C, where a single point serves as both, and solid kind B,
        // whose face is left at the point where it was entered.
        XYZ first, last;
    } cases[] = {
        {"kind E", kindE, {1, 2, 3}, {4, 5, 6}},
        {"kind A", kindA, {-1, -2, -3}, {-4, -5, -6}},
        {"curve kind A", curveA, {0, 1, NAN}, {2, 3, NAN}},
        {"curve kind B", curveB, {5, 5, 1}, {6, 6, 2}},
        {"solid kind A", solidA, {1, 1, 1}, {2, 2, 2}},
        {"surface kind A", surfaceA, {3, 3, 3}, {4, 4, 4}},
        {"solid kind B", solidB, {4, 0, 2}, {4, 0, 2}},
        {"3D kind A", kind3DA, {7, 8, 9}, {10, 11, 12}},
        {"3D kind B", kind3DB, {7, 8, 9}, {10, 11, 12}},
        {"kind C", kindC, {8, 8, NAN}, {8, 8, NAN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t end : {0, 1}) {
            ORXEndPointVisitor visitor(end, tools());
            EXPECT_EQ(c.geometry.acceptGeometryVisitorConst(visitor), 0);
            expectPoint(visitor.getFoundPoint(), end == 0 ? c.first : c.last);
        }
    }
}

}  // namespace
