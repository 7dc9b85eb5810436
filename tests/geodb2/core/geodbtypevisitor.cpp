// The type keyword visitor over every host geometry kind and every visit slot.
#include <gtest/gtest.h>

#include "geometryfakes.h"
#include "geometrysamples.h"
#include "core/geodbtypevisitor.h"

using namespace geomtest;

namespace {

// Sends a visitor through the geometry's accept call and returns the keyword the visit left
// behind, which the tests compare with the expected type keyword. The samples cover the host's
// kinds, and the fakes reach visit slots beyond them. The last test drives the visitor directly to
// show that its state is replaced by each visit and needs no reset in between.
std::string keywordOf(const IORXGeometry& g)
{
    // A new visitor for each geometry means that no keyword can be left over from an earlier one.
    // As it starts undefined, an undefined result here does not prove that the visit set it; the
    // last test shows that from another start.
    GeodbTypeVisitor visitor(GeodbTypeVisitor::kUndefined);
    EXPECT_EQ(g.acceptGeometryVisitorConst(visitor), 0);
    EXPECT_EQ(visitor.keyword(), visitor.getKeyword()) << "the keyword compared is the one as a text";
    return visitor.getKeyword();
}

TEST(GeodbTypeVisitor, EveryHostKindGetsItsKeyword)
{
    for (const Sample& s : samples()) {
        // The trace names the sample when a check inside keywordOf fails, which by itself knows no
        // name.
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        EXPECT_EQ(keywordOf(*g.g), s.keyword);
    }
}

TEST(GeodbTypeVisitor, TheFurtherVisitSlotsGetTheirKeywords)
{
    FakeKindC kindC;
    FakeKindE kindE(true, {0, 0, 0}, {1, 1, 1});
    FakeKindF kindF;
    FakeKindA kindA(true, {0, 0, 0}, {1, 1, 1});
    FakeCurveA curveA({0, 0, 0}, {1, 1, 1});
    FakeCurveB curveB({0, 0, 0}, {1, 1, 1});
    FakeSolidA solidA({0, 0, 0}, {1, 1, 1});
    FakeSolidB solidB(true);
    FakeSurfaceA surfaceA({0, 0, 0}, {1, 1, 1});
    Fake3DA kind3DA(true);
    Fake3DB kind3DB(true);
    struct Case {
        const char* name;
        // A reference to one of the fakes above, so they must be locals that live as long as the
        // table.
        const IORXGeometry& geometry;
        const char* keyword;
    } cases[] = {
        {"kind C", kindC, "geodb_undefined"},
        {"kind E", kindE, "geodb_undefined"},
        {"kind F", kindF, "geodb_undefined"},
        {"kind A", kindA, "geodb_undefined"},
        {"curve kind A", curveA, "geodb_polyline"},
        {"curve kind B", curveB, "geodb_polyline"},
        {"solid kind A", solidA, "geodb_multipatch"},
        {"solid kind B", solidB, "geodb_multipatch"},
        {"surface kind A", surfaceA, "geodb_multipatch"},
        {"3D kind A", kind3DA, "geodb_multipatch"},
        {"3D kind B", kind3DB, "geodb_multipatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keywordOf(c.geometry), c.keyword);
    }
}

TEST(GeodbTypeVisitor, StartsFromItsGivenKeywordAndAnswersVersion8)
{
    // Without an argument the visitor starts with the undefined keyword, so asking it before a
    // visit is allowed.
    GeodbTypeVisitor unvisited;
    EXPECT_EQ(unvisited.getKeyword(), "geodb_undefined");
    EXPECT_EQ(unvisited.getVersion(), 8);
    // A visit of an undefined slot overwrites whatever the visitor started with.
    GeodbTypeVisitor visitor("geodb_point");
    Owned aggregate(tools().createAggregate());
    aggregate->acceptGeometryVisitorConst(visitor);
    EXPECT_EQ(visitor.getKeyword(), "geodb_undefined");
    // One visitor serves several geometries in turn.
    Owned arc(circularArc(0, 0, 1, 0, 45));
    Owned ellipse(tools().createEllipse(tools().createPoint2D(0, 0), 2, 1, 0, 0));
    arc->acceptGeometryVisitorConst(visitor);
    EXPECT_EQ(visitor.getKeyword(), "geodb_arc");
    ellipse->acceptGeometryVisitorConst(visitor);
    EXPECT_EQ(visitor.getKeyword(), "geodb_ellipse") << "the text follows the later visit";
    EXPECT_EQ(visitor.keyword(), "geodb_ellipse");
}

}  // namespace
