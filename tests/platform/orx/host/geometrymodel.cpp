// The host geometry model: the kind lattice, type codes, visitor dispatch,
// ownership of members and bounding boxes, over every kind the host makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometrysamples.h"
#include "orx/host/geometrycore.h"
#include "orx/iorxraster.h"

using namespace geomtest;

namespace {

// The interface each castTo code hands out, seen as the geometry again.
const IORXGeometry* asGeometry(int code, void* p)
{
    // The void pointer has to go back to exactly the interface its code stands for before it is
    // converted up to IORXGeometry. With several base classes the interfaces can sit at different
    // addresses, so a cast through the wrong type would give a shifted pointer, and the comparison
    // with the original geometry would mean nothing.
    switch (code) {
    case kORXNull: return static_cast<IORXGeometryKindD*>(p);
    case kORXArea: return static_cast<IORXArea*>(p);
    case kORXSimpleArea: return static_cast<IORXSimpleArea*>(p);
    case kORXDonut: return static_cast<IORXDonut*>(p);
    case kORXEllipse: return static_cast<IORXEllipse*>(p);
    case kORXPolygon: return static_cast<IORXPolygon*>(p);
    case kORXCurve: return static_cast<IORXCurve*>(p);
    case kORXPath: return static_cast<IORXPath*>(p);
    case kORXSegment: return static_cast<IORXSegment*>(p);
    // Two codes share one interface here: the answer for either is read back as an IORXArc.
    case kORXArc:
    case kORXArcWithAxes: return static_cast<IORXArc*>(p);
    case kORXLine: return static_cast<IORXLine*>(p);
    case kORXPoint: return static_cast<IORXPoint*>(p);
    case kORXText: return static_cast<IORXText*>(p);
    case kORXRaster: return static_cast<IORXRaster*>(p);
    case kORXAggregate: return static_cast<IORXAggregate*>(p);
    case kORXMultiArea: return static_cast<IORXMultiArea*>(p);
    case kORXMultiCurve: return static_cast<IORXMultiCurve*>(p);
    case kORXMultiPoint: return static_cast<IORXMultiPoint*>(p);
    case kORXFace: return static_cast<IORXFace*>(p);
    case kORXSurface:
    case kORXMultiSurfacePart: return static_cast<IORXSurface*>(p);
    case kORXTriangleStrip: return static_cast<IORXTriangleStrip*>(p);
    case kORXTriangleFan: return static_cast<IORXTriangleFan*>(p);
    case kORXMultiSurface: return static_cast<IORXMultiSurface*>(p);
    case kORXBoundarySolid: return static_cast<IORXBoundarySolid*>(p);
    case kORXCompositeSurface: return static_cast<IORXCompositeSurface*>(p);
    case kORXMultiSolid: return static_cast<IORXMultiSolid*>(p);
    case kORXCompositeSolid: return static_cast<IORXCompositeSolid*>(p);
    case kORXMesh: return static_cast<IORXMesh*>(p);
    case kORXSolid: return static_cast<IORXSolid*>(p);
    default: return nullptr;  // kORXOffersArea is no geometry interface
    }
}

// Records the names of the visits made.
class Recorder : public IORXGeometryVisitorConst, public IORXGeometryVisitor {
public:
    // The names are joined by commas in the order of the visits, so comparing the whole string
    // checks which visits were made, how many and in what order.
    std::string visits;
    // Both visitor bases declare this same signature, so one override answers for the two
    // protocols.
    int getVersion() const override { return kORXGeometryVisitorVersion; }
    // clang-format off
#define RECORD(Name, Type)                                              \
  int visit##Name(const Type&) override { return note(#Name); }         \
  int visit##Name(Type&) override { return note(#Name); }
  // Each entry expands to two overrides, one taking a const reference for the const protocol and
  // one a plain reference for the other. RECORD(Arc, IORXArc) gives visitArc(const IORXArc&) and
  // visitArc(IORXArc&), and both record "Arc": the first argument is what lands in the string, not
  // the type.
  RECORD(Aggregate, IORXAggregate) RECORD(Point, IORXPoint) RECORD(MultiPoint, IORXMultiPoint)
  RECORD(Arc, IORXArc) RECORD(Line, IORXLine) RECORD(Path, IORXPath) RECORD(MultiCurve, IORXMultiCurve)
  RECORD(MultiArea, IORXMultiArea) RECORD(Polygon, IORXPolygon) RECORD(Donut, IORXDonut)
  RECORD(Text, IORXText) RECORD(GeometryKindC, IORXGeometryKindC) RECORD(Ellipse, IORXEllipse)
  RECORD(GeometryKindD, IORXGeometryKindD) RECORD(Raster, IORXRaster) RECORD(Face, IORXFace)
  RECORD(TriangleStrip, IORXTriangleStrip) RECORD(TriangleFan, IORXTriangleFan)
  RECORD(SolidKindA, IORXSolidKindA) RECORD(SolidKindB, IORXSolidKindB)
  RECORD(BoundarySolid, IORXBoundarySolid) RECORD(CompositeSurface, IORXCompositeSurface)
  RECORD(SurfaceKindA, IORXSurfaceKindA) RECORD(MultiSurface, IORXMultiSurface)
  RECORD(MultiSolid, IORXMultiSolid) RECORD(CompositeSolid, IORXCompositeSolid)
  RECORD(3DKindA, IORX3DKindA) RECORD(Mesh, IORXMesh) RECORD(GeometryKindE, IORXGeometryKindE)
  RECORD(GeometryKindF, IORXGeometryKindF) RECORD(CurveKindA, IORXCurveKindA)
  RECORD(CurveKindB, IORXCurveKindB) RECORD(GeometryKindA, IORXGeometryKindA) RECORD(3DKindB, IORX3DKindB)
#undef RECORD
        // clang-format on
        int status = 0;

private:
    // The name is added before the status is returned, so a visit that is made to fail still shows
    // in the record. Two polygons read "Polygon,Polygon", with no comma in front of the first.
    int note(const char* name)
    {
        visits += visits.empty() ? name : std::string(",") + name;
        return status;
    }
};

// Asks each sample for the full list of codes, not just for the ones it should answer, so a kind
// too many fails as surely as a kind missing. castTo and isKind are held to the same set and so
// cannot drift apart.
TEST(GeometryModel, CastToAnswersExactlyTheKindsOfEachClass)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        // A fatal check, because the lines below call through the pointer.
        ASSERT_NE(g.g, nullptr);
        for (int code : allKindCodes()) {
            void* answer = g->castTo(code);
            EXPECT_EQ(answer != nullptr, s.kinds.count(code) == 1) << "kind " << code;
            EXPECT_EQ(g->isKind(code) != 0, s.kinds.count(code) == 1) << "kind " << code;
            // The answer to kORXOffersArea is checked for being there and no further: asGeometry
            // has no cast for it and would return null.
            if (answer && code != kORXOffersArea) {
                // The interface handed out must belong to the very object that was asked, not to a
                // copy or a helper object.
                EXPECT_EQ(asGeometry(code, answer), g.g) << "kind " << code;
            }
        }
        EXPECT_EQ(g->getTypeCode(), s.typeCode);
        EXPECT_EQ(g->isCollectionCandidate() != 0, s.kinds.count(kORXAggregate) == 1);
    }
}

TEST(GeometryModel, EachKindDispatchesToOneVisitOfBothProtocols)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        // One recorder for each protocol, so that a visit sent to the wrong one cannot be hidden
        // by the other's record. A second visit would append a comma and another name and break
        // the equality.
        Recorder constVisits, visits;
        // Recorder derives from both visitor interfaces; the cast states which of its two bases is
        // handed over.
        EXPECT_EQ(g->acceptGeometryVisitorConst(static_cast<IORXGeometryVisitorConst&>(constVisits)), 0);
        EXPECT_EQ(g->acceptGeometryVisitor(static_cast<IORXGeometryVisitor&>(visits)), 0);
        EXPECT_EQ(constVisits.visits, s.visit);
        EXPECT_EQ(visits.visits, s.visit);
    }
}

// Records curve and segment visits.
class CurveRecorder : public IORXCurveVisitor, public IORXSegmentVisitor {
public:
    // No separator is written here, unlike in Recorder: two visits to a line would read "LineLine"
    // and so differ from the single name expected.
    std::string visits;
    int getVersion() const override { return kORXCurveVisitorVersion; }
    int visitArc(IORXArc*) override { return note("Arc"); }
    int visitLine(IORXLine*) override { return note("Line"); }
    int visitPath(IORXPath*) override { return note("Path"); }
    int visitCurveKindA(IORXCurveKindA*) override { return note("CurveKindA"); }
    int visitCurveKindB(IORXCurveKindB*) override { return note("CurveKindB"); }
    int visitSegmentKindA(IORXSegmentKindA*) override { return note("SegmentKindA"); }
    int visitSegmentKindB(IORXSegmentKindB*) override { return note("SegmentKindB"); }

private:
    int note(const char* name)
    {
        visits += name;
        return 0;
    }
};

// The same expected name serves the curve visitor, the segment visitor and the geometry visitors
// of the test above, so the protocols have to agree on what a sample is.
TEST(GeometryModel, CurvesAndSegmentsDispatchToTheirVisits)
{
    const std::vector<Sample> all = samples();
    for (const char* name : {"line", "arc_by_centre", "path"}) {
        SCOPED_TRACE(name);
        auto s = std::find_if(all.begin(), all.end(), [&](const Sample& x) { return x.name == name; });
        Owned g(s->make());
        CurveRecorder curves;
        EXPECT_EQ(static_cast<IORXCurve*>(g->castTo(kORXCurve))->acceptCurveVisitor(&curves), 0);
        EXPECT_EQ(curves.visits, s->visit);
        // castTo answers null for a curve that is not a segment, and the segment half is then
        // skipped. A fresh recorder keeps the earlier curve visit out of the comparison.
        if (auto* segment = static_cast<IORXSegment*>(g->castTo(kORXSegment))) {
            CurveRecorder segments;
            EXPECT_EQ(segment->acceptSegmentVisitor(&segments), 0);
            EXPECT_EQ(segments.visits, s->visit);
        }
    }
}

TEST(GeometryModel, ForEachStopsAtTheFirstFailingVisit)
{
    Owned donut(tools().createDonutFromArea(squareArea(0, 0, 10)));
    auto* d = static_cast<IORXDonut*>(donut->castTo(kORXDonut));
    // The holes start at x = 1, 4 and 7 with side 1, so they lie apart from one another inside the
    // outer square of side 10.
    for (int i = 0; i < 3; ++i)
        d->addInnerBoundary(squareArea(1 + 3 * i, 1, 1));
    Recorder recorder;
    ORXGeometryVisitorAction<IORXSimpleArea> all(static_cast<IORXGeometryVisitorConst&>(recorder));
    // The return value tells whether the walk was stopped: false means that it ran through all
    // three holes.
    EXPECT_FALSE(d->forEachInnerBoundary(all));
    EXPECT_EQ(recorder.visits, "Polygon,Polygon,Polygon");
    recorder.visits.clear();
    // With a status other than 0 the first visit ends the walk, so the record holds one name
    // instead of three and the action keeps the 3 for the caller to read.
    recorder.status = 3;
    ORXGeometryVisitorAction<IORXSimpleArea> failing(static_cast<IORXGeometryVisitor&>(recorder));
    EXPECT_TRUE(d->forEachInnerBoundary(failing));
    EXPECT_EQ(failing.status(), 3);
    EXPECT_EQ(recorder.visits, "Polygon");
    // The recorder still answers 3, so applying the action to the single outer boundary reports a
    // stop as well.
    EXPECT_TRUE(d->applyToOuterBoundary(failing));

    Owned multi(tools().createMultiArea());
    auto* m = static_cast<IORXMultiArea*>(multi->castTo(kORXMultiArea));
    m->appendPart(squareArea(0, 0, 1));
    m->appendPart(tools().createEllipse(tools().createPoint2D(0, 0), 1, 1, 0, 0));
    recorder.status = 0;
    recorder.visits.clear();
    // The two walks below write into the same record. Going over the members as areas and then as
    // general parts must give the same pair in the same order, hence "Polygon,Ellipse" twice.
    ORXGeometryVisitorAction<IORXArea> areas(static_cast<IORXGeometryVisitorConst&>(recorder));
    EXPECT_FALSE(m->forEachArea(areas));
    ORXGeometryVisitorAction<IORXGeometry> parts(static_cast<IORXGeometryVisitorConst&>(recorder));
    EXPECT_FALSE(m->forEachPart(parts));
    EXPECT_EQ(recorder.visits, "Polygon,Ellipse,Polygon,Ellipse");
}

TEST(GeometryModel, AcceptPassesTheVisitStatusBack)
{
    Owned g(tools().createPoint2D(0, 0));
    Recorder failing;
    // A value other than 0 and 1 shows that the visitor's own status comes back, not merely a yes
    // or no made from it.
    failing.status = 7;
    EXPECT_EQ(g->acceptGeometryVisitorConst(failing), 7);
}

TEST(GeometryModel, TypeClassesSortGeometriesByType)
{
    // The columns are the answers expected for the five type classes, compared as integers, so
    // isOfKind has to return exactly 1 or 0. The text and face rows are all zero: those geometries
    // belong to none of the five.
    struct Case {
        const char* sample;
        int point, untyped, area, line, aggregate;
    } cases[] = {
        {"point", 1, 0, 0, 0, 0},         {"null", 0, 1, 0, 0, 0},    {"polygon", 0, 0, 1, 0, 0},
        {"donut", 0, 0, 1, 0, 0},         {"ellipse", 0, 0, 1, 0, 0}, {"line", 0, 0, 0, 1, 0},
        {"arc_by_centre", 0, 0, 0, 1, 0}, {"path", 0, 0, 0, 1, 0},    {"multipoint", 0, 0, 0, 0, 1},
        {"aggregate", 0, 0, 0, 0, 1},     {"text", 0, 0, 0, 0, 0},    {"face", 0, 0, 0, 0, 0},
    };
    // The samples are kept in a variable because the iterators found below point into it. Calling
    // samples() separately for the begin and the end would mix iterators of two different vectors.
    const std::vector<Sample> all = samples();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        auto s = std::find_if(all.begin(), all.end(), [&](const Sample& x) { return x.name == c.sample; });
        ASSERT_NE(s, all.end());
        Owned g(s->make());
        EXPECT_EQ(g->isOfKind(kORXTypeClassPoint), c.point);
        EXPECT_EQ(g->isOfKind(kORXTypeClassUntyped), c.untyped);
        EXPECT_EQ(g->isOfKind(kORXTypeClassArea), c.area);
        EXPECT_EQ(g->isOfKind(kORXTypeClassLine), c.line);
        EXPECT_EQ(g->isOfKind(kORXTypeClassAggregate), c.aggregate);
        // isOfKind also accepts a plain kind code and then has to agree with isKind.
        EXPECT_EQ(g->isOfKind(kORXText), g->isKind(kORXText));
    }
}

TEST(GeometryModel, ClonesAreDeepAndCounted)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        // Counted after the original exists, so a later rise can come only from the clone.
        const long before = orxhost::GeometryObject::liveCount();
        Owned copy(g->clone());
        // The count is checked just for geometries that hostObject recognises. It has to grow, but
        // by no fixed number, since a clone with members can add several objects.
        if (orxhost::hostObject(g.g)) {
            EXPECT_GT(orxhost::GeometryObject::liveCount(), before);
        }
        Recorder visits;
        // The visit shows that the copy still dispatches as the same concrete kind, which equal
        // type codes alone would not prove.
        copy->acceptGeometryVisitorConst(visits);
        EXPECT_EQ(visits.visits, s.visit);
        EXPECT_EQ(copy->getTypeCode(), g->getTypeCode());
        EXPECT_EQ(copy->getDimension(), g->getDimension());
    }
}

TEST(GeometryModel, ReleasingALentMemberLeavesItWithItsOwner)
{
    Owned aggregate(tools().createAggregate());
    Owned other(tools().createAggregate());
    auto* a = static_cast<IORXAggregate*>(aggregate->castTo(kORXAggregate));
    a->appendPart(tools().createPoint2D(4, 5));
    // Taken after the point has joined the aggregate, so that a release which really ended the
    // member would show as one object fewer.
    const long live = orxhost::GeometryObject::liveCount();

    IORXGeometry* lent = a->getPart(0);
    tools().releaseGeometry(lent);  // a borrower's mistake
    // Both ways of ending a geometry are tried on the member. Neither may have an effect while the
    // aggregate owns it; otherwise the aggregate would be left with a dangling pointer.
    lent->destroy();
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), live);
    EXPECT_EQ(static_cast<IORXPoint*>(a->getPart(0)->castTo(kORXPoint))->getX(), 4);

    // A member cannot be handed to a second owner either.
    EXPECT_NE(static_cast<IORXAggregate*>(other->castTo(kORXAggregate))->appendPart(lent), 0);

    // Once taken out it is the caller's and ends normally.
    IORXGeometry* taken = a->removeLastPart();
    // Taking the part out hands over the same object that was lent. This is checked before the
    // release because the count below is about that object.
    ASSERT_EQ(taken, lent);
    tools().releaseGeometry(taken);
    // The same releaseGeometry call that did nothing above now ends the point: what counts is
    // whether the geometry has an owner, not who calls.
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), live - 1);
}

// A line holds its vertices as values: a point it lends is made when asked
// for, follows every change of its vertex and is valid until that vertex
// is taken out, when it is the point handed over.
TEST(GeometryModel, ALinesLentPointsFollowTheirVertices)
{
    Owned g(lineOf({{0, 0, NAN}, {1, 0, NAN}, {2, 0, NAN}}));
    auto* line = static_cast<IORXLine*>(g->castTo(kORXLine));
    // The count includes the line but no points, since its three vertices are plain values. The
    // later counts are measured against it.
    const long made = orxhost::GeometryObject::liveCount();
    const IORXPoint* lent = line->getPoint(1);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(line->getPoint(1), lent);
    EXPECT_EQ(line->getPoint(3), nullptr);
    // Two requests for vertex 1 made one object, and the request past the last vertex made none.
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), made + 1);
    tools().releaseGeometry(const_cast<IORXPoint*>(lent));  // a borrower's mistake
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), made + 1);

    // The line keeps the vertex of a point it takes, not the point.
    ASSERT_EQ(line->insertPoint(0, tools().createPoint3D(-1, 0, 5)), 0);
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), made + 1);
    // The insertion at the front moved the lent vertex from index 1 to index 2, and its point
    // moved along with it.
    EXPECT_EQ(line->getPoint(2), lent);
    // One vertex with a Z is enough to make the whole line three-dimensional; the other three
    // still have none.
    EXPECT_EQ(g->getDimension(), 3);
    line->reverse();  // 2, 1, 0, -1
    const double measures[] = {1, 2, 3, 4};
    ASSERT_EQ(line->setMeasures(measures, 4), 0);
    // After the reversal the x values are 2, 1, 0 and -1, and this turns them into 12, 11, 10 and
    // 9. The lent point stands at index 1 and so has to read 11, with the second measure, 2.
    ASSERT_TRUE(orxhost::editGeometryVertices(*g.g, [](orxhost::Vertex& v) { v.x += 10; }));
    Owned end(tools().createPoint2D(7, 7));
    // The end point is copied into the last vertex and stays with its holder. It replaces the
    // whole position: x goes from 9 to 7, and the Z of 5 that came with the inserted point is
    // gone.
    ASSERT_EQ(line->setEndPoint(*static_cast<IORXPoint*>(end->castTo(kORXPoint))), 0);
    EXPECT_EQ(line->getPoint(1), lent);
    EXPECT_EQ(lent->getX(), 11);
    double m = 0;
    ASSERT_EQ(lent->getMeasure(m), 0);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(line->getPoint(3)->getX(), 7);
    EXPECT_FALSE(line->getPoint(3)->hasZ());

    IORXPoint* taken = line->removePoint(1);
    EXPECT_EQ(taken, lent);
    EXPECT_EQ(line->numPoints(), 3u);
    // Taking out the vertex at 11 leaves 12, 10 and 7. Asking for index 1 lends a further point,
    // which the last count includes.
    EXPECT_EQ(line->getPoint(1)->getX(), 10);
    tools().releaseGeometry(taken);
    IORXPoint* first = line->removePoint(0);  // never lent: made now
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getX(), 12);
    tools().releaseGeometry(first);
    EXPECT_EQ(orxhost::GeometryObject::liveCount(), made + 3);  // two lent since, the end
}

TEST(GeometryModel, TextLocationIsLentAndSurvivesARelease)
{
    Owned text(tools().createText(tools().createPoint2D(1, 1), "x", 1, 0));
    auto* t = static_cast<IORXText*>(text->castTo(kORXText));
    // The text owns its location, so this release must do nothing and the next getLocation must
    // still find a usable point.
    tools().releaseGeometry(t->getLocation());
    EXPECT_EQ(static_cast<IORXPoint*>(t->getLocation()->castTo(kORXPoint))->getY(), 1);
}

TEST(GeometryModel, TypedAggregatesRefuseOtherMembers)
{
    struct Case {
        // A lambda without captures converts to this pointer type only if its return type matches
        // exactly. That is why the entries below spell out IORXAggregate* instead of letting the
        // derived type be deduced.
        IORXAggregate* (*make)();
        const char* name;
        bool point, line, area;
    } cases[] = {
        {[]() -> IORXAggregate* { return tools().createMultiPoint(); }, "multipoint", true, false, false},
        {[]() -> IORXAggregate* { return tools().createMultiCurve(); }, "multicurve", false, true, false},
        {[]() -> IORXAggregate* { return tools().createMultiArea(); }, "multiarea", false, false, true},
        {[]() -> IORXAggregate* { return tools().createAggregate(); }, "aggregate", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IORXAggregate* a = c.make();
        Owned hold(a);
        IORXGeometry* members[] = {tools().createPoint2D(0, 0), square(0, 0, 1), squareArea(0, 0, 1)};
        const bool wanted[] = {c.point, c.line, c.area};
        for (int i = 0; i < 3; ++i) {
            // A status of 0 means that the aggregate now owns the member. On any other status it
            // must be ended here, or it would leak.
            const int status = a->appendPart(members[i]);
            EXPECT_EQ(status == 0, wanted[i]);
            if (status != 0)
                members[i]->destroy();  // refused members stay the caller's
        }
        IORXGeometry* null = tools().createNullGeometry();
        // A null geometry is refused even by the general aggregate, which takes all three other
        // members, and so it is ended by hand. A null pointer is refused too.
        EXPECT_NE(a->appendPart(null), 0);
        null->destroy();
        EXPECT_NE(a->appendPart(nullptr), 0);
    }
}

TEST(GeometryModel, BoundingBoxesSkipCoordinatesThatAreNotNumbers)
{
    double minX, maxX, minY, maxY, minZ, maxZ;
    {
        // A vertex whose x or y is not finite drops out as a whole: the -1 does not become the
        // minimum x, because its y is infinite. That leaves (2, 3, 9) and (0, 0, 4), and from them
        // the ranges 0 to 2, 0 to 3 and 4 to 9.
        Owned line(lineOf({{NAN, 1, kNone}, {2, 3, 9}, {-1, INFINITY, kNone}, {0, 0, 4}}));
        ASSERT_EQ(line->getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ), 0);
        EXPECT_EQ(minX, 0);
        EXPECT_EQ(maxX, 2);
        EXPECT_EQ(minY, 0);
        EXPECT_EQ(maxY, 3);
        EXPECT_EQ(minZ, 4);
        EXPECT_EQ(maxZ, 9);
    }
    {
        // The extent of a table without one: a ring of NaN vertices has no box.
        const double nan[5] = {NAN, NAN, NAN, NAN, NAN};
        Owned area(tools().createAreaFromLine(tools().createLineXY(5, nan, nan)));
        ASSERT_NE(area.g, nullptr);
        EXPECT_NE(area->getBoundingBox(minX, maxX, minY, maxY), 0);
        auto* boundary = static_cast<IORXSimpleArea*>(area->castTo(kORXSimpleArea))->getBoundary();
        // The area was still made from the line, with its five vertices and no closing one added;
        // it is just the box that cannot be given.
        EXPECT_EQ(static_cast<IORXLine*>(boundary->castTo(kORXLine))->numPoints(), 5u);
    }
    {
        Owned empty(tools().createAggregate());
        EXPECT_NE(empty->getBoundingBox(minX, maxX, minY, maxY), 0);
        Owned null(tools().createNullGeometry());
        EXPECT_NE(null->getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ), 0);
    }
    {
        // A quarter circle's box holds the arc, not just its end points.
        Owned arc(circularArc(0, 0, 1, 45, 90));
        ASSERT_EQ(arc->getBoundingBox(minX, maxX, minY, maxY), 0);
        // The arc runs from 45 to 135 degrees, and both ends have a y of about 0.707. The value 1
        // is reached in between, at 90 degrees. It is checked more loosely than the minimum x,
        // which is the arc's end point itself.
        EXPECT_NEAR(maxY, 1.0, 1e-3);
        EXPECT_NEAR(minX, -std::sqrt(0.5), 1e-12);
        Owned point(tools().createPoint2D(1, 2));
        ASSERT_EQ(point->getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ), 0);
        // A flat point still succeeds in the 3D call and reports 0 for both Z limits.
        EXPECT_EQ(minZ, 0);
        EXPECT_EQ(maxZ, 0);
    }
}

TEST(GeometryModel, DimensionsAndMeasures)
{
    Owned flat(tools().createPoint2D(1, 2));
    Owned high(tools().createPoint3D(1, 2, NAN));  // a NaN Z is no Z
    EXPECT_EQ(flat->getDimension(), 2);
    EXPECT_EQ(high->getDimension(), 2);
    auto* p = static_cast<IORXPoint*>(high->castTo(kORXPoint));
    // Setting a Z that is not finite is refused with 1 and a finite one is accepted with 0; only
    // the accepted one raises the dimension to 3.
    EXPECT_EQ(p->setZ(INFINITY), 1);
    EXPECT_EQ(p->setZ(3), 0);
    EXPECT_EQ(high->getDimension(), 3);
    // The starting value shows that a failed getMeasure leaves its output untouched.
    double m = -1;
    EXPECT_NE(p->getMeasure(m), 0);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(p->setMeasure(-INFINITY), 1);
    EXPECT_FALSE(high->hasMeasures());
    p->setMeasure(2.5);
    EXPECT_EQ(p->getMeasure(m), 0);
    EXPECT_EQ(m, 2.5);
    EXPECT_TRUE(high->hasMeasures());
}

}  // namespace
