// The host's geometry tools and the operations of the kinds: rings,
// donuts, faces, meshes, conversions, flattening, texts and resources.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometrysamples.h"
#include "orx/host/geometryappearance.h"
#include "orx/host/featurejson.h"
#include "orx/host/geometrycore.h"
#include "orx/host/geometryjson.h"
#include "orx/host/hostfeature.h"

using namespace geomtest;

namespace {

// Sums the cross products of neighbouring vertices and halves the total: positive for a
// counter-clockwise ring, negative for a clockwise one. The loop does not join the last vertex to
// the first, so the ring has to be closed. A counter-clockwise square from 0 to 10 gives 0 + 100 +
// 100 + 0 = 200, hence 100.
double signedAreaOf(const IORXSimpleArea& area)
{
    IORXLine* line = area.getBoundary()->asLine();
    double twice = 0;
    // Written as i + 1 < count because the count is unsigned: count - 1 would wrap round to a huge
    // number for an empty line.
    for (unsigned i = 0; i + 1 < line->numPoints(); ++i) {
        const IORXPoint* a = line->getPoint(i);
        const IORXPoint* b = line->getPoint(i + 1);
        twice += a->getX() * b->getY() - b->getX() * a->getY();
    }
    // asLine gives the caller a line to end, and it must outlive the loop because the points read
    // there are lent by it.
    line->destroy();
    return twice / 2;
}

// The result is another view of the same geometry, not a new object, so it is not released. It is
// null when the geometry is no simple area.
IORXSimpleArea* simple(IORXGeometry* g)
{
    return static_cast<IORXSimpleArea*>(g->castTo(kORXSimpleArea));
}

TEST(GeometryTools, OrientRingsReallyReversesBoundaries)
{
    Owned donut(tools().createDonutFromArea(squareArea(0, 0, 10)));  // counter-clockwise
    auto* d = static_cast<IORXDonut*>(donut->castTo(kORXDonut));
    d->addInnerBoundary(tools().createAreaFromLine(
        lineOf({{2, 2, NAN}, {2, 4, NAN}, {4, 4, NAN}, {4, 2, NAN}, {2, 2, NAN}})));  // clockwise
    d->addInnerBoundary(squareArea(6, 6, 2));                                         // counter-clockwise

    // Holes must run against the outer ring. The outer ring and the first hole have to turn for
    // this, while the second hole already runs counter-clockwise and must be left alone.
    ASSERT_EQ(d->orientRings(kORXOuterClockwise), 0);
    EXPECT_LT(signedAreaOf(*d->getOuterBoundary()), 0);
    EXPECT_GT(signedAreaOf(*d->getInnerBoundary(0)), 0);
    EXPECT_GT(signedAreaOf(*d->getInnerBoundary(1)), 0);
    // The vertices themselves run the other way: the second vertex changed.
    auto* outer = static_cast<IORXLine*>(d->getOuterBoundary()->getBoundary()->castTo(kORXLine));
    // The outer ring began (0, 0), (10, 0), (10, 10). Run backwards it goes from (0, 0) to (0,
    // 10), so a mere change of a stored direction flag would not pass.
    EXPECT_EQ(outer->getPoint(1)->getX(), 0);
    EXPECT_EQ(outer->getPoint(1)->getY(), 10);

    ASSERT_EQ(d->orientRings(kORXOuterCounterClockwise), 0);
    EXPECT_GT(signedAreaOf(*d->getOuterBoundary()), 0);
    EXPECT_LT(signedAreaOf(*d->getInnerBoundary(1)), 0);
    // A code that names no orientation is refused.
    EXPECT_NE(d->orientRings(7), 0);
    // The size does not depend on the direction of the rings: 100 for the outer square less 4 for
    // each of the two holes.
    EXPECT_EQ(d->getAreaSize(), 100 - 4 - 4);

    // A whole-turn ellipse turns by its sweep.
    Owned ellipse(tools().createEllipse(tools().createPoint2D(0, 0), 3, 1, 0, 0));
    auto* e = static_cast<IORXEllipse*>(ellipse->castTo(kORXEllipse));
    e->orientRings(kORXOuterClockwise);
    // An ellipse has no vertices to reverse, so its direction is the sign of the sweep: a full
    // clockwise turn is -360 degrees.
    EXPECT_EQ(e->getBoundaryArc()->getSweepAngle(), -360);
}

// The area is asked for its size and orientation first, and then its ring is edited through the
// line interface. A result remembered from before the edit would give the wrong size, or leave a
// ring that now runs the other way.
TEST(GeometryTools, ARingChangedAfterItsAreaWasAskedIsOrientedAsItIsNow)
{
    struct Case {
        const char* name;
        std::function<void(IORXLine&)> change;
        double size;
    };
    // The ring starts as (0, 0), (0, 10), (10, 10), (10, 0). Without the corner (0, 10) half the
    // square is left, 50. The added corner (-10, 5) and the ends moved to (0, -10) each attach a
    // triangle of 50, giving 150. Mirroring and reversing keep the 100 but change the direction.
    const std::vector<Case> cases{
        {"mirrored, now counter-clockwise",
         [](IORXLine& ring) { orxhost::editGeometryVertices(ring, [](orxhost::Vertex& v) { v.x = -v.x; }); },
         100},
        {"a corner removed", [](IORXLine& ring) { ring.removePoint(1)->destroy(); }, 50},
        {"a corner added", [](IORXLine& ring) { ring.insertPoint(1, tools().createPoint2D(-10, 5)); }, 150},
        {"its ends moved",
         [](IORXLine& ring) {
             // Both ends get the same position so that the ring stays closed. The line copies the
             // point and does not take it, which is why one point serves twice and is ended here.
             IORXPoint* end = tools().createPoint2D(0, -10);
             ring.setStartPoint(*end);
             ring.setEndPoint(*end);
             end->destroy();
         },
         150},
        {"reversed", [](IORXLine& ring) { ring.reverse(); }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clockwise, so that orienting it clockwise leaves it as it is.
        Owned area(tools().createAreaFromLine(
            lineOf({{0, 0, NAN}, {0, 10, NAN}, {10, 10, NAN}, {10, 0, NAN}, {0, 0, NAN}})));
        auto* a = static_cast<IORXArea*>(area->castTo(kORXArea));
        ASSERT_EQ(a->orientRings(kORXOuterClockwise), 0);
        // Asking for the size before the change is part of the test: it gives the area the chance
        // to keep a value that the change then makes stale.
        EXPECT_EQ(a->getAreaSize(), 100);
        c.change(*static_cast<IORXLine*>(simple(area.g)->getBoundary()->castTo(kORXLine)));
        EXPECT_EQ(a->getAreaSize(), c.size);
        ASSERT_EQ(a->orientRings(kORXOuterClockwise), 0);
        // The result must be clockwise in all five cases, whether the change turned the ring round
        // or left its direction alone.
        EXPECT_LT(signedAreaOf(*simple(area.g)), 0);
    }
}

TEST(GeometryTools, AreasFromCurvesAreClosed)
{
    // Three vertices become four because the first is repeated at the end. The triangle with legs
    // 4 and 3 has an area of 6.
    Owned open(tools().createAreaFromLine(lineOf({{0, 0, NAN}, {4, 0, NAN}, {4, 3, NAN}})));
    ASSERT_NE(open.g, nullptr);
    auto* ring = static_cast<IORXLine*>(simple(open.g)->getBoundary()->castTo(kORXLine));
    EXPECT_EQ(ring->numPoints(), 4u);
    EXPECT_TRUE(ring->isClosed());
    EXPECT_EQ(static_cast<IORXArea*>(open->castTo(kORXArea))->getAreaSize(), 6);

    // Too little to bound anything: refused, the line stays the caller's.
    IORXLine* single = lineOf({{1, 1, NAN}});
    EXPECT_EQ(tools().createAreaFromLine(single), nullptr);
    IORXLine* empty = tools().createLine();
    EXPECT_EQ(tools().createAreaFromGeometry(empty), nullptr);
    IORXGeometry* point = tools().createPoint2D(0, 0);
    EXPECT_EQ(tools().createAreaFromGeometry(point), nullptr);
    // The braced list needs one common element type, hence the casts. Releasing all three here is
    // right because each refusal left its geometry with the caller.
    for (IORXGeometry* g : {static_cast<IORXGeometry*>(single), static_cast<IORXGeometry*>(empty), point})
        tools().releaseGeometry(g);

    // An area handed in stays itself; a path is closed with a straight segment.
    IORXArea* area = squareArea(0, 0, 1);
    // The same pointer comes back, so there is still one geometry and it gets one release.
    EXPECT_EQ(tools().createAreaFromGeometry(area), area);
    tools().releaseGeometry(area);
    IORXPath* path = tools().createPath();
    // The half circle runs from (1, 0) to (-1, 0), so closing it adds a second segment along the
    // diameter.
    path->appendPart(circularArc(0, 0, 1, 0, 180));
    Owned half(tools().createAreaFromGeometry(path));
    EXPECT_EQ(static_cast<IORXPath*>(simple(half.g)->getBoundary()->castTo(kORXPath))->numSegments(), 2u);
}

TEST(GeometryTools, MakeSimpleAreaCopiesAndNeverTakes)
{
    Owned line(square(0, 0, 2));
    // The source goes in by reference and stays with its holder, so line and area are ended
    // separately. Were the line taken, it would be ended twice.
    Owned area(tools().makeSimpleArea(*line.g));
    ASSERT_NE(area.g, nullptr);
    EXPECT_NE(area->castTo(kORXPolygon), nullptr);
    EXPECT_NE(simple(area.g)->getBoundary(), line->castTo(kORXCurve));
    Owned ellipse(tools().createEllipse(tools().createPoint2D(0, 0), 2, 1, 0, 0));
    // An ellipse is copied as an ellipse and not turned into a polygon.
    Owned copy(tools().makeSimpleArea(*ellipse.g));
    EXPECT_NE(copy->castTo(kORXEllipse), nullptr);
    Owned donut(tools().createDonutFromArea(squareArea(0, 0, 1)));
    // A donut is no simple area and an empty line bounds nothing. Both give null and stay with
    // their holders.
    EXPECT_EQ(tools().makeSimpleArea(*donut.g), nullptr);
    Owned empty(tools().createLine());
    EXPECT_EQ(tools().makeSimpleArea(*empty.g), nullptr);
}

TEST(GeometryTools, DonutsTakeOnlySimpleHoles)
{
    Owned donut(tools().createDonutFromArea(squareArea(0, 0, 10)));
    auto* d = static_cast<IORXDonut*>(donut->castTo(kORXDonut));
    // The donut is not wrapped in another one, and its holder remains the single owner.
    EXPECT_EQ(tools().createDonutFromArea(d), d);  // a donut stays itself
    IORXDonut* other = tools().createDonutFromArea(squareArea(1, 1, 1));
    EXPECT_NE(d->addInnerBoundary(other), 0);
    // The refused donut was not taken and has to be released here.
    tools().releaseGeometry(other);
    EXPECT_NE(d->addInnerBoundary(nullptr), 0);
    EXPECT_EQ(d->addInnerBoundary(squareArea(1, 1, 1)), 0);
    // The two refused calls left nothing behind: just the accepted square is counted, and asking
    // for a hole past the last one gives null.
    EXPECT_EQ(d->numInnerBoundaries(), 1u);
    EXPECT_EQ(d->getInnerBoundary(1), nullptr);
}

TEST(GeometryTools, FlattenAggregateTakesTheSourceInEveryCase)
{
    // Builds a new tree for each call, since flattenAggregate takes its source. The tree holds a
    // point, an inner aggregate with a ring and an empty line, a donut with one hole, and a path
    // of a line and an arc.
    auto nested = [] {
        IORXAggregate* inner = tools().createAggregate();
        inner->appendPart(square(0, 0, 1));
        inner->appendPart(tools().createLine());  // empty
        IORXAggregate* outer = tools().createAggregate();
        outer->appendPart(tools().createPoint2D(9, 9));
        outer->appendPart(inner);
        IORXDonut* donut = tools().createDonutFromArea(squareArea(0, 0, 10));
        donut->addInnerBoundary(squareArea(1, 1, 1));
        outer->appendPart(donut);
        IORXPath* path = tools().createPath();
        path->appendPart(lineOf({{0, 0, NAN}, {1, 0, NAN}}));
        // The arc has its centre at (1, 1) and starts at -90 degrees, which is (1, 0), the end of
        // the line before it. The path therefore needs no joining piece and splits into exactly
        // two members.
        path->appendPart(circularArc(1, 1, 1, -90, 90));
        outer->appendPart(path);
        return outer;
    };
    struct Case {
        const char* name;
        // The flags stand in the order of the call's arguments, except that the call has one more
        // between strokeArcs and dropEmpty, which is true throughout this test.
        bool nested, splitDonuts, splitPaths, strokeArcs, dropEmpty;
        // With donuts and paths split, the donut gives two polygons, outer ring first, and the
        // path gives a line and an arc. With strokeArcs and split paths that arc becomes a line
        // too, while the donut stays whole.
        std::vector<int> kinds;  // of the target's members, in order
    } cases[] = {
        {"as the writer asks", true, false, false, false, true, {kORXPoint, kORXLine, kORXDonut, kORXPath}},
        {"keeping empty members",
         true,
         false,
         false,
         false,
         false,
         {kORXPoint, kORXLine, kORXLine, kORXDonut, kORXPath}},
        {"nested aggregates kept",
         false,
         false,
         false,
         false,
         true,
         {kORXPoint, kORXAggregate, kORXDonut, kORXPath}},
        {"donuts and paths split",
         true,
         true,
         true,
         false,
         true,
         {kORXPoint, kORXLine, kORXPolygon, kORXPolygon, kORXLine, kORXArc}},
        {"arcs stroked", true, false, true, true, true, {kORXPoint, kORXLine, kORXDonut, kORXLine, kORXLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned target(tools().createAggregate());
        auto* t = static_cast<IORXAggregate*>(target->castTo(kORXAggregate));
        ASSERT_EQ(tools().flattenAggregate(nested(), *t, c.nested, c.splitDonuts, c.splitPaths, c.strokeArcs,
                                           true, c.dropEmpty),
                  0);
        // Fatal, because the loop below indexes the expected kinds by the target's count.
        ASSERT_EQ(t->partCount(), c.kinds.size());
        for (unsigned i = 0; i < t->partCount(); ++i)
            EXPECT_NE(t->getPart(i)->castTo(c.kinds[i]), nullptr) << i;
    }
    // A member the target refuses fails the call; the source is taken anyway.
    Owned points(tools().createMultiPoint());
    // The multipoint can take the leading point but not the line that follows. No pointer to the
    // source is kept here, so the call itself has to end it even though it fails.
    EXPECT_NE(tools().flattenAggregate(nested(), *static_cast<IORXAggregate*>(points->castTo(kORXAggregate)),
                                       true, false, false, false, true, true),
              0);
    // A single geometry becomes one member; a null source fails.
    Owned one(tools().createAggregate());
    auto* o = static_cast<IORXAggregate*>(one->castTo(kORXAggregate));
    EXPECT_EQ(
        tools().flattenAggregate(tools().createPoint2D(1, 1), *o, true, false, false, false, true, true), 0);
    EXPECT_EQ(o->partCount(), 1u);
    EXPECT_NE(tools().flattenAggregate(nullptr, *o, true, false, false, false, true, true), 0);
    // An aggregate cannot be flattened into itself; this is reported as an error.
    EXPECT_NE(tools().flattenAggregate(o, *o, true, false, false, false, true, true), 0);
}

TEST(GeometryTools, ConvertGeometryNormalisesAndStrokes)
{
    {
        IORXAggregate* points = tools().createAggregate();
        points->appendPart(tools().createPoint2D(0, 0));
        points->appendPart(tools().createPoint2D(1, 1));
        // The source is handed over and just the result is held, whether it is a new object, as it
        // may be here, or the same one given back, as in the mixed case below.
        Owned converted(tools().convertGeometry(points, kORXConvertAggregates));
        EXPECT_NE(converted->castTo(kORXMultiPoint), nullptr);
        EXPECT_EQ(static_cast<IORXAggregate*>(converted->castTo(kORXAggregate))->partCount(), 2u);
    }
    {
        IORXAggregate* mixed = tools().createAggregate();
        mixed->appendPart(tools().createPoint2D(0, 0));
        mixed->appendPart(square(0, 0, 1));
        Owned converted(tools().convertGeometry(mixed, kORXConvertAggregates));
        EXPECT_EQ(converted.g, mixed);  // stays as it is
        EXPECT_EQ(converted->castTo(kORXMultiPoint), nullptr);
    }
    {
        Owned line(tools().convertGeometry(circularArc(0, 0, 1, 0, 90), kORXConvertArcsToLines));
        EXPECT_NE(line->castTo(kORXLine), nullptr);
        // More than two points shows that the arc was followed by short chords and not replaced by
        // the straight line between its ends.
        EXPECT_GT(static_cast<IORXLine*>(line->castTo(kORXLine))->numPoints(), 2u);
        Owned polygon(tools().convertGeometry(tools().createEllipse(tools().createPoint2D(0, 0), 2, 1, 0, 0),
                                              kORXConvertArcsToLines));
        ASSERT_NE(polygon->castTo(kORXPolygon), nullptr);
        EXPECT_NE(simple(polygon.g)->getBoundary()->castTo(kORXLine), nullptr);
    }
    {
        IORXMultiCurve* curves = tools().createMultiCurve();
        curves->appendPart(circularArc(0, 0, 1, 0, 90));
        // The flags combine. The multicurve itself is already of a fitting kind and comes back as
        // the same object, but its arc has been exchanged for a line inside it, so the curves
        // pointer can still be used.
        Owned converted(tools().convertGeometry(curves, kORXConvertArcsToLines | kORXConvertAggregates));
        EXPECT_EQ(converted.g, curves);
        EXPECT_NE(curves->getPart(0)->castTo(kORXLine), nullptr);
    }
    {
        IORXFace* face = squareFace(0, 1);
        Owned same(tools().convertGeometry(face, kORXConvertPrepare3D));
        EXPECT_EQ(same.g, face);
    }
    // A null geometry gives null.
    EXPECT_EQ(tools().convertGeometry(nullptr, kORXConvertAggregates), nullptr);
}

TEST(GeometryTools, FacesGainHolesAndGiveUpTheirArea)
{
    // The first area is the outer boundary and the rest are holes, so three areas make a donut
    // with two holes. The face takes them all on success.
    IORXArea* areas[] = {squareArea(0, 0, 10), squareArea(1, 1, 1), squareArea(5, 5, 1)};
    Owned face(tools().createFaceFromAreas(3, areas, 1));
    auto* f = static_cast<IORXFace*>(face->castTo(kORXFace));
    auto* donut = static_cast<IORXDonut*>(f->getArea()->castTo(kORXDonut));
    ASSERT_NE(donut, nullptr);
    EXPECT_EQ(donut->numInnerBoundaries(), 2u);

    Owned simpleFace(squareFace(0, 0));
    auto* s = static_cast<IORXFace*>(simpleFace->castTo(kORXFace));
    // The face held a plain area before. To carry a hole, that area has to become a donut inside
    // the same face.
    EXPECT_EQ(s->addInnerBoundary(squareArea(0.25, 0.25, 0.5), 1), 0);
    EXPECT_NE(s->getArea()->castTo(kORXDonut), nullptr);
    // The area passes to the caller and the face is left without one, until setArea hands it back.
    IORXArea* taken = s->takeArea();
    EXPECT_EQ(s->getArea(), nullptr);
    EXPECT_EQ(s->setArea(taken, 2), 0);

    // A hole that is not a simple area is refused and stays the caller's.
    IORXArea* bad[] = {squareArea(0, 0, 10), tools().createDonutFromArea(squareArea(1, 1, 1))};
    // One unfit hole refuses the whole call. The first area, which would have been fit, is not
    // taken either, so both are released below.
    EXPECT_EQ(tools().createFaceFromAreas(2, bad, 1), nullptr);
    for (IORXArea* a : bad)
        tools().releaseGeometry(a);
    EXPECT_EQ(tools().createFaceFromAreas(0, nullptr, 1), nullptr);

    // The open line of three vertices is closed on the way, and its Z values are kept, which makes
    // the face three-dimensional.
    Owned fromCurve(tools().createFaceFromCurve(lineOf({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}), 1));
    ASSERT_NE(fromCurve.g, nullptr);
    EXPECT_EQ(fromCurve->getDimension(), 3);
}

TEST(GeometryTools, MeshesSplitIntoTrianglesAndParts)
{
    Owned mesh(tools().createMesh());
    auto* m = static_cast<IORXMesh*>(mesh->castTo(kORXMesh));
    const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1}, z[] = {0, 0, 0, 0};
    ASSERT_EQ(m->addVertices(4, x, y, z), 0);
    EXPECT_FALSE(m->hasVertexValues("orx_vertex_normal_x"));
    const double nx[] = {0}, ny[] = {0}, nz[] = {1};
    m->addVertexNormals(1, nx, ny, nz);
    const double u[] = {0, 1}, v[] = {0, 1};
    // The third and fourth components are left out by passing null. Reading them back later gives
    // NaN for q, and the mesh does not claim to have values under that name.
    m->addTextureCoordinates(2, u, v, nullptr, nullptr);
    EXPECT_TRUE(m->hasVertexValues("orx_vertex_normal_z"));
    EXPECT_TRUE(m->hasVertexValues("orx_texture_coordinate_v"));
    EXPECT_FALSE(m->hasVertexValues("orx_texture_coordinate_q"));  // no q given
    // Vertices, normals and texture coordinates are indexed separately. The four corners share the
    // single normal 0 and use the two texture coordinates 0 and 1 in turn.
    const uint32_t quad[] = {0, 1, 2, 3}, normals[] = {0, 0, 0, 0}, textures[] = {0, 1, 1, 0};
    ASSERT_EQ(m->addFace(quad, 4, normals, textures, 3), 0);
    const uint32_t outside[] = {0, 1, 9};
    EXPECT_NE(m->addFace(outside, 3, nullptr, nullptr, 0), 0);
    // The texture indices stand in for normal indices here: they contain a 1, and the mesh has
    // just normal 0.
    EXPECT_NE(m->addFace(quad, 4, textures, nullptr, 0), 0);  // no normal 1
    // The two refused faces left no trace: the largest face is still the quad.
    EXPECT_EQ(m->verticesPerFace(), 4u);

    // The quad 0, 1, 2, 3 is cut from its first corner into the triangles 0, 1, 2 and 0, 2, 3, and
    // the normals, texture indices and appearance reference have to follow.
    ASSERT_EQ(m->prepareTriangles(), 0);
    EXPECT_EQ(m->faceCount(), 2u);
    EXPECT_EQ(m->verticesPerFace(), 3u);
    IORXMeshFace* face = m->createFaceIterator();
    // The iterator starts in front of the first face, so next has to succeed before anything is
    // read.
    ASSERT_TRUE(face->next());
    std::vector<uint32_t> indices;
    // This getter reports success with 1, unlike addFace, where success is 0. The index list is
    // closed, so a triangle gives four entries with the first repeated.
    ASSERT_EQ(face->getVertexIndices(indices), 1);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 0}));
    int32_t reference = 0;
    EXPECT_TRUE(face->getAppearanceReference(reference));
    EXPECT_EQ(reference, 3);
    EXPECT_TRUE(face->hasTextureIndices());
    ASSERT_TRUE(face->next());
    face->getTextureIndices(indices);
    // The second triangle uses corners 0, 2 and 3 of the quad, whose texture indices are 0, 1 and
    // 0; the closing entry repeats the first 0.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 0, 0}));
    EXPECT_FALSE(face->next());
    // select works after next has run out, and it refuses index 2 because there are two faces.
    EXPECT_TRUE(face->select(0));
    EXPECT_FALSE(face->select(2));
    m->destroyFaceIterator(face);
    m->createFaceIterator();  // left to the mesh to end

    double tu, tv, tw, tq;
    ASSERT_EQ(m->getTextureCoordinate(1, tu, tv, tw, tq), 0);
    EXPECT_TRUE(std::isnan(tq));
    EXPECT_NE(m->getTextureCoordinate(2, tu, tv, tw, tq), 0);

    // The mesh is prepared before the part iterator is asked for; the walk then yields one part
    // for each triangle.
    m->prepareParts();
    IORXPartIterator* parts = m->createPartIterator();
    int count = 0;
    while (IORXGeometry* part = parts->next()) {
        ++count;
        // The part belongs to the iteration and is not released here, whereas the resolved face is
        // a geometry of its own and is. Each triangle is half of the unit square, hence 0.5.
        Owned resolved(tools().resolveFace(*part));
        ASSERT_NE(resolved.g, nullptr);
        EXPECT_EQ(static_cast<IORXArea*>(static_cast<IORXFace*>(resolved->castTo(kORXFace))->getArea())
                      ->getAreaSize(),
                  0.5);
    }
    EXPECT_EQ(count, 2);
    m->destroyPartIterator(parts);
}

TEST(GeometryTools, CheckGeometryKindsAcceptsWhatCanBeAMultipatch)
{
    struct Case {
        const char* sample;
        // The expected answer when areas and curves are allowed and points are not, as passed in
        // the call below. A null geometry and an empty aggregate fail as well: having no forbidden
        // member is not enough.
        bool defaultAnswer;  // areas and curves, no points
    } cases[] = {{"face", true},         {"mesh", true},           {"triangle_fan", true},
                 {"multisurface", true}, {"boundary_solid", true}, {"multisolid", true},
                 {"polygon", true},      {"line", true},           {"point", false},
                 {"text", false},        {"null", false},          {"empty_aggregate", false},
                 {"aggregate", false},   {"multiarea", true}};
    const std::vector<Sample> all = samples();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        auto s = std::find_if(all.begin(), all.end(), [&](const Sample& x) { return x.name == c.sample; });
        Owned g(s->make());
        EXPECT_EQ(tools().checkGeometryKinds(*g.g, true, true, false), c.defaultAnswer);
    }
    Owned point(tools().createPoint2D(0, 0));
    EXPECT_TRUE(tools().checkGeometryKinds(*point.g, false, false, true));
    Owned polygon(squareArea(0, 0, 1));
    // The polygon is refused although curves and points are allowed, because the flag for areas is
    // off.
    EXPECT_FALSE(tools().checkGeometryKinds(*polygon.g, false, true, true));
}

TEST(GeometryTools, PrepareForWritingOrientsFacesAndTriangulatesMeshes)
{
    Owned ms(tools().createMultiSurface());
    auto* m = static_cast<IORXMultiSurface*>(ms->castTo(kORXMultiSurface));
    // The multisurface takes the face and the mesh below, but both are changed in place, so these
    // pointers can be used afterwards to look at the outcome.
    IORXFace* clockwise = tools().createFace(
        tools().createAreaFromLine(lineOf({{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}})), 1);
    m->appendPart(clockwise);
    IORXMesh* mesh = tools().createMesh();
    const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1}, z[] = {0, 0, 0, 0};
    mesh->addVertices(4, x, y, z);
    const uint32_t quad[] = {0, 1, 2, 3};
    mesh->addFace(quad, 4, nullptr, nullptr, 0);
    m->appendPart(mesh);
    m->appendPart(tools().createTriangleFanFromArrays(0, nullptr, nullptr, nullptr));
    // The fan without vertices is accepted as a part at first, so its later absence is the work of
    // prepareForWriting and not of a refused append.
    ASSERT_EQ(m->partCount(), 3u);
    ASSERT_EQ(tools().prepareForWriting(*ms.g, true, true, true, true), 0);
    EXPECT_EQ(m->partCount(), 2u);  // the empty fan went
    // The ring was given clockwise, with a signed area of -1, and now has to be positive. The quad
    // of the mesh must likewise have become triangles.
    EXPECT_GT(signedAreaOf(*simple(clockwise->getArea())), 0);
    EXPECT_EQ(mesh->verticesPerFace(), 3u);
}

TEST(GeometryTools, LinesKeepNamedValuesInStepWithTheirVertices)
{
    Owned g(lineOf({{0, 0, NAN}, {1, 0, NAN}, {2, 0, NAN}}));
    auto* line = static_cast<IORXLine*>(g->castTo(kORXLine));
    const double u[] = {0.0, 0.5, 1.0};
    // The number of values has to equal the number of vertices, and the name must not be empty;
    // both calls fail without setting anything.
    EXPECT_NE(line->setNamedVertexValues("orx_texture_coordinate_u", u, 2), 0);
    EXPECT_NE(line->setNamedVertexValues("", u, 3), 0);
    ASSERT_EQ(line->setNamedVertexValues("orx_texture_coordinate_u", u, 3), 0);
    EXPECT_TRUE(g->hasVertexValues("orx_texture_coordinate_u"));
    EXPECT_FALSE(g->hasVertexValues("orx_vertex_normal_x"));

    // Taking out the vertex at x = 0 also drops its value 0.0, leaving 0.5 and 1.0. The reversal
    // turns them into 1.0 and 0.5. Putting the same point back at the front does not restore its
    // old value: its place holds NaN.
    IORXPoint* centre = line->removePoint(0);
    ASSERT_NE(centre, nullptr);
    line->reverse();
    ASSERT_EQ(line->insertPoint(0, centre), 0);
    std::vector<double> values;
    ASSERT_EQ(line->getVertexValues("orx_texture_coordinate_u", values), 0);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(std::isnan(values[0]));  // the new vertex has none
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[2], 0.5);
    // The positions moved in the same way as the values: x is now 0, 2, 1.
    EXPECT_EQ(line->getPoint(1)->getX(), 2);
    EXPECT_EQ(line->removePoint(3), nullptr);
    EXPECT_NE(line->insertPoint(9, nullptr), 0);

    const double measures[] = {1, 2, 3};
    EXPECT_EQ(line->setMeasures(measures, 3), 0);
    EXPECT_TRUE(g->hasMeasures());
    EXPECT_NE(line->setMeasures(measures, 2), 0);
}

TEST(GeometryTools, PathsJoinTheirPartsEndToEnd)
{
    Owned g(tools().createPath());
    auto* path = static_cast<IORXPath*>(g->castTo(kORXPath));
    ASSERT_EQ(path->appendPart(lineOf({{0, 0, NAN}, {1, 0, NAN}})), 0);
    // The line ends at (1, 0), so there is a gap of 1 in front of the arc. It is filled by a
    // straight segment, which makes three.
    ASSERT_EQ(path->appendPart(circularArc(2, 1, 1, -90, 90)), 0);  // starts at (2, 0)
    EXPECT_EQ(path->numSegments(), 3u);                             // joined by a straight piece
    // The arc ends at (3, 1), and the first extension adds a new line from there. The second
    // lengthens that line by a vertex, so the count goes to 4 and stays.
    ASSERT_EQ(path->extendToPoint(tools().createPoint2D(3, 5)), 0);
    ASSERT_EQ(path->extendToPoint(tools().createPoint2D(4, 5)), 0);
    EXPECT_EQ(path->numSegments(), 4u);  // one line grows
    IORXPath* tail = tools().createPath();
    tail->appendPart(lineOf({{4, 5, NAN}, {9, 9, NAN}}));
    // The tail starts at (4, 5), where the path ends, so no joining piece is needed and its one
    // segment brings the count to 5.
    ASSERT_EQ(path->appendPart(tail), 0);
    EXPECT_EQ(path->numSegments(), 5u);
    EXPECT_NE(path->appendPart(nullptr), 0);
    // A path cannot be appended to itself, and a null part is refused too.
    EXPECT_NE(path->appendPart(path), 0);

    IORXSegmentIterator* it = path->getSegmentIterator();
    unsigned n = 0;
    while (it->next())
        ++n;
    EXPECT_EQ(n, 5u);
    it->destroy();
    path->getSegmentIterator();  // left to the path to end

    // getEndPoint writes into a point supplied by the caller, which therefore has to be made and
    // ended here.
    IORXPoint* end = tools().createPoint();
    path->getEndPoint(*end);
    EXPECT_EQ(end->getX(), 9);
    end->destroy();
    EXPECT_FALSE(path->isClosed());
}

TEST(GeometryTools, TextsConvertBetweenEncodings)
{
    // The literal is split after \x9f because a hex escape runs on over all hex digits that
    // follow, and the next letter, e, is one.
    Owned g(tools().createText(tools().createPoint2D(0, 0),
                               "Stra\xc3\x9f"
                               "e",
                               2.5, 30));
    auto* text = static_cast<IORXText*>(g->castTo(kORXText));
    std::string bytes;
    ASSERT_EQ(text->getTextEncoded("utf-16le", bytes), 1);
    // The length is given because the text contains zero bytes, at which the string would
    // otherwise end. Six characters take two bytes each, low byte first, and the two UTF-8 bytes
    // c3 9f have become the single unit df 00.
    EXPECT_EQ(bytes, std::string("S\0t\0r\0a\0\xdf\0e\0", 12));
    // This getter returns 1 on success, so 0 means that the encoding is not known.
    EXPECT_EQ(text->getTextEncoded("latin-7", bytes), 0);
    const char gamma[] = "\x93\x03";
    // The length counts bytes, not characters. The bytes 93 03 are the unit 0393, which is ce 93
    // in UTF-8, the form in which getText returns it.
    ASSERT_EQ(text->setTextString(gamma, 2, "utf-16le"), 0);
    EXPECT_EQ(text->getText(), "\xce\x93");
    EXPECT_NE(text->setTextString("\xff\xfe", 2, "utf-8"), 0);
    EXPECT_NE(text->setTextString("abc", 3, "utf-16le"), 0);  // odd length
    // The refused calls, one with malformed UTF-8 and one with half a unit too many, have left the
    // earlier text in place.
    EXPECT_EQ(text->getText(), "\xce\x93");
    EXPECT_EQ(text->getHeight(), 2.5);
    EXPECT_NE(text->setTextSize(-1), 0);
    EXPECT_NE(text->setRotation(NAN), 0);
    text->setFontName("Arial");
    text->setBold(true);
    EXPECT_EQ(text->getFontName(), "Arial");
    EXPECT_TRUE(text->isBold());
    EXPECT_FALSE(text->isItalic());

    IORXGeometry* location = tools().createPoint2D(1, 1);
    EXPECT_EQ(tools().createText(location, "\xc3", 1, 0), nullptr);  // malformed UTF-8
    EXPECT_EQ(tools().createText(location, "ok", -2, 0), nullptr);
    // Both failed calls left the location with the caller, which is why one point could be offered
    // twice and is released once.
    tools().releaseGeometry(location);
    EXPECT_EQ(tools().createText(nullptr, "ok", 1, 0), nullptr);
}

// The geometry of a feature holding a classic shape given as JSON.
IORXGeometry* geometryOfShape(const char* shape)
{
    // The feature is a local that ends with this function, so the geometry returned must not
    // depend on it.
    orxhost::HostFeature feature;
    std::string error;
    // A non-fatal check, since the fatal ones return without a value and can be used just in
    // functions returning void.
    EXPECT_TRUE(orxhost::featureFromJson(
        orxhost::Json{{"feature_type", "t"}, {"shape", orxhost::Json::parse(shape)}}, feature, error))
        << error;
    return tools().getFeatureGeometry(feature, 1);
}

// The rings of a classic shape, in order, as geometries: those of every
// part end to end for a single-part type, each ring an area of a donut,
// rings outside the vertices or without any left out, Z only in 3D.
TEST(GeometryTools, FeatureGeometryTakesEveryRingOfTheShape)
{
    using orxhost::ShapePart;
    // Seven vertices: 0 to 3 form a closed triangle, 4 to 6 an open one that has to be closed when
    // an area is made from it. Each has a Z, so a Z that slips into a 2D result would show.
    const std::vector<orxhost::ShapeVertex> square{{0, 0, 1}, {9, 0, 2}, {9, 9, 3}, {0, 0, 1},
                                                   {1, 1, 4}, {2, 1, 5}, {2, 2, 6}};
    struct Case {
        const char* name;
        uint32_t type;
        int32_t dimension;
        // A ring is a start and a count. {4, 2} takes vertices 4 and 5, {4, 0} is empty, {6, 9}
        // would need vertices up to 14 and {8, 1} starts past the end. In the donut case just {0,
        // 4} and {4, 3} remain, the outer ring and one hole.
        std::vector<ShapePart> parts;
        const char* geometry;
    } cases[] = {
        {"line of two parts",
         kORXFeatureLine,
         2,
         {ShapePart{kORXFeatureLine, {{0, 2}}}, ShapePart{kORXFeatureLine, {{4, 2}}}},
         R"({"type": "line", "vertices": [[0,0],[9,0],[1,1],[2,1]]})"},
        {"area closed, a ring out of range left out",
         kORXFeatureArea,
         3,
         {ShapePart{kORXFeatureArea, {{4, 3}, {6, 9}}}},
         R"({"type": "polygon", "boundary": {"type": "line", "vertices": [[1,1,4],[2,1,5],[2,2,6],[1,1,4]]}})"},
        {"points",
         kORXFeaturePoint,
         2,
         {ShapePart{kORXFeaturePoint, {{1, 2}}}},
         R"({"type": "multipoint", "parts": [{"type": "point", "x": 9, "y": 0}, {"type": "point", "x": 9, "y": 9}]})"},
        {"donut of parts, empty and outside rings left out",
         kORXFeatureDonut,
         2,
         {ShapePart{kORXFeatureDonut, {{0, 4}, {4, 0}}}, ShapePart{kORXFeatureDonut, {{8, 1}, {4, 3}}}},
         R"({"type": "donut",
             "outer": {"type": "polygon", "boundary": {"type": "line", "vertices": [[0,0],[9,0],[9,9],[0,0]]}},
             "inner": [{"type": "polygon", "boundary": {"type": "line", "vertices": [[1,1],[2,1],[2,2],[1,1]]}}]})"},
        {"no ring in range",
         kORXFeatureLine,
         2,
         {ShapePart{kORXFeatureLine, {{7, 1}}}},
         R"({"type": "null"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orxhost::HostFeature feature;
        feature.setShape(orxhost::ClassicShape{c.type, c.dimension, square, c.parts});
        Owned g(tools().getFeatureGeometry(feature, 1));
        ASSERT_NE(g.g, nullptr);
        // Comparing the JSON checks kind, vertex order, closing vertex and the presence of Z in
        // one step.
        EXPECT_EQ(orxhost::geometryToJson(*g.g), orxhost::Json::parse(c.geometry));
    }
}

TEST(GeometryTools, FeatureGeometryFromClassicShapesAndHeldGeometries)
{
    // In the JSON too, a ring is a start and a count. The donut without parts has twelve vertices
    // closing after the fourth, eighth and twelfth, so it is cut into an outer ring and two holes.
    struct Case {
        const char* name;
        const char* shape;
        int kind;
        unsigned parts;  // of an aggregate, or holes of a donut
    } cases[] = {
        {"point", R"({"type": 1, "vertices": [[3, 4]]})", kORXPoint, 0},
        {"line", R"({"type": 2, "dimension": 3, "vertices": [[0, 0, 1], [1, 1, 2]]})", kORXLine, 0},
        {"area", R"({"type": 4, "vertices": [[0, 0], [4, 0], [4, 3], [0, 0]]})", kORXPolygon, 0},
        {"donut", R"({"type": 8, "vertices": [[0,0],[9,0],[9,9],[0,0],[1,1],[2,1],[2,2],[1,1]],
                   "parts": [{"type": 8, "rings": [[0, 4], [4, 4]]}]})",
         kORXDonut, 1},
        // Without parts a donut's rings end where they close.
        {"donut rings", R"({"type": 8, "vertices": [[0,0],[9,0],[9,9],[0,0],[1,1],[2,1],[2,2],[1,1],
                                               [5,5],[6,5],[6,6],[5,5]]})",
         kORXDonut, 2},
        {"aggregate", R"({"type": 512, "vertices": [[0,0],[1,1],[2,2],[5,5],[6,5],[6,6],[5,5]],
                       "parts": [{"type": 1, "rings": [[0, 1]]}, {"type": 2, "rings": [[1, 2]]},
                                 {"type": 4, "rings": [[3, 4]]}]})",
         kORXAggregate, 3},
        {"nothing", R"({"type": 0, "vertices": []})", kORXNull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned g(geometryOfShape(c.shape));
        ASSERT_NE(g.g, nullptr);
        EXPECT_NE(g->castTo(c.kind), nullptr);
        if (c.kind == kORXAggregate) {
            EXPECT_EQ(static_cast<IORXAggregate*>(g->castTo(kORXAggregate))->partCount(), c.parts);
        } else if (c.kind == kORXDonut) {
            EXPECT_EQ(static_cast<IORXDonut*>(g->castTo(kORXDonut))->numInnerBoundaries(), c.parts);
        } else if (c.kind == kORXLine) {
            EXPECT_EQ(g->getDimension(), 3);
        }
    }
    // A single point keeps its coordinates; its Z only in three dimensions.
    struct PointCase {
        const char* shape;
        // NaN stands for a point that must come out without a Z.
        double z;
    } points[] = {{R"({"type": 1, "vertices": [[3, 4]]})", std::nan("")},
                  {R"({"type": 1, "dimension": 3, "vertices": [[3, 4, 5]]})", 5.0}};
    for (const PointCase& c : points) {
        SCOPED_TRACE(c.shape);
        Owned g(geometryOfShape(c.shape));
        auto* point = static_cast<IORXPoint*>(g->castTo(kORXPoint));
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->getX(), 3.0);
        EXPECT_EQ(point->getY(), 4.0);
        EXPECT_EQ(point->hasZ(), !std::isnan(c.z));
        if (!std::isnan(c.z)) {
            EXPECT_EQ(point->getZ(), c.z);
        }
    }
    orxhost::HostFeature holding;
    IORXGeometry* held = squareArea(0, 0, 2);
    holding.setGeometry(held);
    // While the feature keeps its geometry, it hands out a copy, which the caller owns and ends.
    Owned copy(tools().getFeatureGeometry(holding, 1));
    EXPECT_NE(copy.g, held);
    EXPECT_NE(copy->castTo(kORXPolygon), nullptr);
    // Removal passes on the very object that was set, so the feature must give it up; otherwise it
    // would be ended twice.
    Owned removed(tools().removeGeometry(holding, true));
    EXPECT_EQ(removed.g, held);
    EXPECT_FALSE(holding.hasGeometry());
    // Classic coordinates are the geometry taken away.
    orxhost::HostFeature classic;
    std::string error;
    ASSERT_TRUE(orxhost::featureFromJson(
        orxhost::Json{{"feature_type", "t"},
                      {"shape", orxhost::Json::parse(R"({"type": 512, "vertices": [[0,0],[1,1]],
                         "parts": [{"type": 1, "rings": [[0, 1]]}, {"type": 1, "rings": [[1, 1]]}]})")}},
        classic, error));
    // Here no geometry object was held: one is built from the coordinates, a member for each of
    // the two parts, and the coordinates leave the feature with it.
    Owned taken(tools().removeGeometry(classic, true));
    ASSERT_NE(taken->castTo(kORXAggregate), nullptr);
    EXPECT_EQ(static_cast<IORXAggregate*>(taken->castTo(kORXAggregate))->partCount(), 2u);
    EXPECT_EQ(classic.numCoords(), 0u);
    // The temporary holder lives until the end of the statement and so keeps the multipoint alive
    // during the call. A multipoint counts as a point geometry even without members.
    EXPECT_TRUE(tools().isPointGeometry(*Owned(tools().createMultiPoint()).g));
    EXPECT_FALSE(tools().isPointGeometry(*removed.g));
}

TEST(GeometryTools, ResourcesHoldWhatIsAddedAndHandOutCopies)
{
    orxhost::Resources resources;
    IORXAppearance* appearance = tools().createAppearance();
    // Colour components and alpha run from 0 to 1; 1.5 and -0.1 are refused with a status other
    // than 0.
    EXPECT_NE(appearance->setDiffuseColor(1.5, 0, 0), 0);
    EXPECT_EQ(appearance->setDiffuseColor(1, 0.5, 0), 0);
    EXPECT_NE(appearance->setAlpha(-0.1), 0);
    EXPECT_EQ(appearance->setAlpha(0.25), 0);
    // The reference setters answer the other way round from the colour setters: 1 means set, and 0
    // that this reference is not accepted.
    EXPECT_EQ(appearance->setTextureReference(0), 0);
    IORXTexture* texture = tools().createTexture();
    EXPECT_EQ(texture->setRasterReference(5), 1);
    int32_t textureRef = 0, appearanceRef = 0;
    // The texture has to be added first, because this call is what yields the reference that the
    // appearance then stores.
    ASSERT_EQ(resources.addTexture(texture, textureRef), 0);
    EXPECT_EQ(appearance->setTextureReference(textureRef), 1);
    ASSERT_EQ(resources.addAppearance(appearance, appearanceRef), 0);
    // Textures and appearances must not share a reference, so that a number names one resource.
    EXPECT_NE(appearanceRef, textureRef);

    IORXAppearance* copy = resources.getAppearance(appearanceRef);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, appearance);
    double r, g, b, a;
    int32_t ref = 0;
    EXPECT_TRUE(copy->getDiffuseColor(r, g, b));
    // The copy carries the colour, the alpha and the texture reference of the original. The
    // refused values tried above have left no trace in it.
    EXPECT_EQ(g, 0.5);
    EXPECT_TRUE(copy->getAlpha(a));
    EXPECT_EQ(a, 0.25);
    EXPECT_TRUE(copy->getTextureReference(ref));
    EXPECT_EQ(ref, textureRef);
    tools().releaseAppearance(copy);
    IORXTexture* textureCopy = resources.getTexture(textureRef);
    EXPECT_TRUE(textureCopy->getRasterReference(ref));
    EXPECT_EQ(ref, 5);
    tools().releaseTexture(textureCopy);

    EXPECT_EQ(resources.getAppearance(999), nullptr);
    // The reference exists but belongs to a texture, so asking for a raster under it gives null.
    EXPECT_EQ(resources.getRaster(textureRef), nullptr);
    EXPECT_NE(resources.addAppearance(nullptr, ref), 0);
    IORXGeometry* notRaster = tools().createPoint2D(0, 0);
    // A geometry that is no raster is refused and stays with the caller, who releases it below.
    EXPECT_NE(resources.addRaster(notRaster, ref), 0);
    tools().releaseGeometry(notRaster);
    // The copies are released by now, but the resources still hold the originals, so the count of
    // live objects cannot be zero.
    EXPECT_GT(orxhost::liveAppearanceCount(), 0);
}

}  // namespace
