// Points and envelopes as the plug-in creates and uses them.
#include "geometrytesting.h"

#include "com/fault.h"
#include "com/live.h"

#include <vector>

using namespace geomtest;

namespace {

// Building a com::Ptr for one interface from a pointer to another asks the object for that
// interface, so whether the temporary is null is the answer being tested. One missing interface
// does not stop the rest from being checked.
TEST(Point, CreatedThroughTheRegistryAnswersItsInterfaces)
{
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    ASSERT_TRUE(p);
    com::Ptr<IGeometry> g(p);
    // Starts as the null type, so a getter that answers S_OK without writing its result still
    // fails the next check.
    esriGeometryType type = esriGeometryNull;
    EXPECT_EQ(g->get_GeometryType(&type), S_OK);
    EXPECT_EQ(type, esriGeometryPoint);
    EXPECT_TRUE(com::Ptr<IZAware>(p));
    EXPECT_TRUE(com::Ptr<IMAware>(p));
    EXPECT_TRUE(com::Ptr<IClone>(p));
    EXPECT_TRUE(com::Ptr<ITransform2D>(p));
    EXPECT_FALSE(com::Ptr<ISegment>(p));  // E_NOINTERFACE leaves the pointer null
}

TEST(Point, NewPointIsEmptyWithNaNCoordinates)
{
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(p->get_IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, VARIANT_TRUE);
    // Zero is a finite start value: isnan can hold below only if each getter really wrote a NaN.
    double x = 0, z = 0, m = 0;
    p->get_X(&x);
    p->get_Z(&z);
    p->get_M(&m);
    EXPECT_TRUE(std::isnan(x));
    EXPECT_TRUE(std::isnan(z));
    EXPECT_TRUE(std::isnan(m));
    // Setting only X leaves it empty; Y completes it.
    p->put_X(1.0);
    p->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    p->put_Y(2.0);
    p->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_FALSE);
}

TEST(Point, CloneIsEqualAndAwarenessCountsInEquality)
{
    com::Ptr<IPoint> a = point(1, 2, 3, 4);
    com::Ptr<IClone> copy;
    ASSERT_EQ(com::Ptr<IClone>(a)->Clone(&copy), S_OK);
    EXPECT_TRUE(isEqual(a, copy));
    // Asks the clone itself for IPoint and makes no further copy, so put_Z changes the object
    // behind copy and leaves a as it was.
    com::Ptr<IPoint> b(copy);
    b->put_Z(5);
    // Z does not count while neither is Z-aware ...
    EXPECT_TRUE(isEqual(a, b));
    com::Ptr<IZAware>(a)->put_ZAware(VARIANT_TRUE);
    com::Ptr<IZAware>(b)->put_ZAware(VARIANT_TRUE);
    // ... and does once both are.
    EXPECT_FALSE(isEqual(a, b));
    VARIANT_BOOL same = VARIANT_FALSE;
    // Identity asks whether both pointers lead to the same object, not whether the values match: a
    // is identical to itself but not to its clone, which compared equal right after cloning.
    com::Ptr<IClone>(a)->IsIdentical(com::Ptr<IClone>(a), &same);
    EXPECT_EQ(same, VARIANT_TRUE);
    com::Ptr<IClone>(a)->IsIdentical(com::Ptr<IClone>(b), &same);
    EXPECT_EQ(same, VARIANT_FALSE);
}

TEST(Point, RotateAboutAnOrigin)
{
    com::Ptr<IPoint> p = point(2, 1);
    com::Ptr<IPoint> origin = point(1, 1);
    ASSERT_EQ(com::Ptr<ITransform2D>(p)->Rotate(origin, kPi / 2), S_OK);
    // (2, 1) lies one unit to the right of the origin (1, 1); a quarter turn counter-clockwise
    // puts it one unit above, at (1, 2). The small tolerance is there because pi / 2 has no exact
    // double, so its cosine is not quite zero.
    expectPoint(p, 1, 2, 1e-15);
    // A null origin and an angle that is no number are told apart by their result codes.
    EXPECT_EQ(com::Ptr<ITransform2D>(p)->Rotate(nullptr, 1.0), E_POINTER);
    EXPECT_EQ(com::Ptr<ITransform2D>(p)->Rotate(origin, kNaN), E_INVALIDARG);
}

TEST(Point, FaultPointsAnswerTheArmedResult)
{
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    // Armed without a count, the fault is used up by one call: the first put_X answers E_FAIL and
    // the second goes through. The journal lists the call by the same name that arms it.
    com::faults().arm("IPoint::put_X", E_FAIL, u"refused");
    EXPECT_EQ(p->put_X(1.0), E_FAIL);
    EXPECT_EQ(p->put_X(1.0), S_OK);
    EXPECT_TRUE(com::journal().contains("IPoint::put_X"));
}

// The references a point or a line holds (its spatial reference, the end
// points a line handed out) are let go at its last release, whoever still
// holds an end point; made without the journal, as a translation makes them.
TEST(Point, PointsAndLinesLetGoOfWhatTheyHoldAtTheirLastRelease)
{
    // Keeping an end point makes sense for a line alone, so six of the eight combinations are run.
    struct Case {
        bool line;
        bool withReference;
        bool endKept;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false},
                 {true, true, false},   {true, true, true},   {true, false, true}};
    com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    ASSERT_TRUE(reference);
    // COM offers no getter for a reference count, but Release returns what is left. After a
    // matching AddRef that is the count as it stood, and 1 means that the local pointer is the
    // sole holder.
    const auto referenceCount = [&] {
        reference->AddRef();
        return reference->Release();
    };
    // Taken after the reference was created, so the baseline includes it and the comparisons below
    // measure points, lines and their ends alone.
    const long before = com::liveObjects();
    com::journal().enable(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "line " << c.line << ", reference " << c.withReference << ", end kept " << c.endKept);
        // Declared outside the inner block so that an end point can outlive the line it came from.
        com::Ptr<IPoint> kept;
        {
            // The block's end releases geometry, line, curve and from together. Without it they
            // would still be counted as live in the check that follows.
            com::Ptr<IGeometry> geometry;
            if (c.line) {
                com::Ptr<ILine> line = create<ILine>(CLSID_Line);
                ASSERT_EQ(line->PutCoords(point(1, 2), point(3, 4)), S_OK);
                geometry = line;
            } else {
                geometry = point(1, 2);
            }
            if (c.withReference)
                ASSERT_EQ(geometry->putref_SpatialReference(reference), S_OK);
            if (c.line) {
                com::Ptr<ICurve> curve(geometry);
                com::Ptr<IPoint> from;
                // The end is asked for even when it is not kept, so that the line has handed one
                // out and must let go of it as well.
                ASSERT_EQ(curve->get_FromPoint(&from), S_OK);
                if (c.endKept)
                    kept = from;
            }
        }
        // A kept end point is an object of its own and accounts for the one extra; the line behind
        // it must already be gone.
        EXPECT_EQ(com::liveObjects(), before + (c.endKept ? 1 : 0));
        if (kept) {
            expectPoint(kept, 1, 2);
            com::Ptr<ISpatialReference> held;
            ASSERT_EQ(kept->get_SpatialReference(&held), S_OK);
            // The end still answers with the line's spatial reference although the line was
            // released. Without one it must answer null.
            EXPECT_EQ(held.GetInterfacePtr(), c.withReference ? reference.GetInterfacePtr() : nullptr);
        }
        kept = nullptr;
        EXPECT_EQ(com::liveObjects(), before);
        EXPECT_EQ(referenceCount(), 1u);
    }
    com::journal().enable(true);
}

// What a new point or line shows before anything is set.
struct NewState {
    // These defaults are the reverse of what a new object should show, so a field that stayed
    // unfilled would fail the test instead of passing unnoticed.
    bool empty = false;
    bool zAware = true, mAware = true, idAware = true;
    bool hasReference = true;
    bool anyCoordinate = true;  // a finite X, Y, Z or M anywhere
};

// Reads back what a holder can set on a point or a line. A shape that answers ICurve is taken as a
// line and judged by its two end points; anything else is taken as a point and judged by its own
// coordinates.
NewState stateOf(IGeometry* geometry)
{
    NewState state;
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(geometry->get_IsEmpty(&flag), S_OK);
    state.empty = flag == VARIANT_TRUE;
    EXPECT_EQ(com::Ptr<IZAware>(geometry)->get_ZAware(&flag), S_OK);
    state.zAware = flag == VARIANT_TRUE;
    EXPECT_EQ(com::Ptr<IMAware>(geometry)->get_MAware(&flag), S_OK);
    state.mAware = flag == VARIANT_TRUE;
    EXPECT_EQ(com::Ptr<IPointIDAware>(geometry)->get_PointIDAware(&flag), S_OK);
    state.idAware = flag == VARIANT_TRUE;
    com::Ptr<ISpatialReference> reference;
    EXPECT_EQ(geometry->get_SpatialReference(&reference), S_OK);
    state.hasReference = reference != nullptr;
    std::vector<com::Ptr<IPoint>> points;
    if (com::Ptr<ICurve> curve{geometry}) {
        points.resize(2);
        EXPECT_EQ(curve->get_FromPoint(&points[0]), S_OK);
        EXPECT_EQ(curve->get_ToPoint(&points[1]), S_OK);
    } else {
        points.emplace_back(geometry);
    }
    state.anyCoordinate = false;
    for (const com::Ptr<IPoint>& p : points) {
        // The results of the four getters are not checked; the NaN seeds make a getter that writes
        // nothing count as having no coordinate.
        double v[4] = {kNaN, kNaN, kNaN, kNaN};
        p->get_X(&v[0]);
        p->get_Y(&v[1]);
        p->get_Z(&v[2]);
        p->get_M(&v[3]);
        for (double value : v)
            state.anyCoordinate = state.anyCoordinate || std::isfinite(value);
    }
    return state;
}

// Classes made by the million hand a released object out again: it must
// show nothing of what its last holder set.  Made without the journal, as
// a translation makes them.
TEST(Point, PointsAndLinesMadeAfterOthersWereReleasedAreNew)
{
    com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    ASSERT_TRUE(reference);
    const long before = com::liveObjects();
    com::journal().enable(false);
    for (const bool line : {false, true}) {
        SCOPED_TRACE(line ? "line" : "point");
        const CLSID& clsid = line ? CLSID_Line : CLSID_Point;
        for (int round = 0; round < 3; ++round) {
            com::Ptr<IGeometry> used = create<IGeometry>(clsid);
            ASSERT_TRUE(used);
            // From here to the release, the object is given a reference, all three awareness flags
            // and coordinates, which are the things stateOf looks at, so that any leftover would
            // show.
            ASSERT_EQ(used->putref_SpatialReference(reference), S_OK);
            ASSERT_EQ(com::Ptr<IZAware>(used)->put_ZAware(VARIANT_TRUE), S_OK);
            ASSERT_EQ(com::Ptr<IMAware>(used)->put_MAware(VARIANT_TRUE), S_OK);
            ASSERT_EQ(com::Ptr<IPointIDAware>(used)->put_PointIDAware(VARIANT_TRUE), S_OK);
            if (line)
                ASSERT_EQ(com::Ptr<ILine>(used)->PutCoords(point(1, 2, 3, 4), point(5, 6, 7, 8)), S_OK);
            else
                ASSERT_EQ(com::Ptr<IPoint>(used)->PutCoords(1, 2), S_OK);
            // The release must come before the next create, or there would be no released object
            // to hand out again.
            used = nullptr;
            // An object kept aside for reuse must not count as live, so the number drops back at
            // once.
            EXPECT_EQ(com::liveObjects(), before);
            com::Ptr<IGeometry> made = create<IGeometry>(clsid);
            ASSERT_TRUE(made);
            EXPECT_EQ(com::liveObjects(), before + 1);
            const NewState state = stateOf(made);
            EXPECT_TRUE(state.empty);
            EXPECT_FALSE(state.zAware || state.mAware || state.idAware);
            EXPECT_FALSE(state.hasReference);
            EXPECT_FALSE(state.anyCoordinate);
        }
    }
    com::journal().enable(true);
    EXPECT_EQ(com::liveObjects(), before);
    reference->AddRef();
    EXPECT_EQ(reference->Release(), 1u) << "every point and line let go of the reference";
}

// A released point or line kept for reuse keeps its spatial reference for
// its next holder, who sees none until giving one: the same one again, a
// other one or none.  A reference that only kept objects still hold is let
// go when live objects are counted, so that the counts stay exact.
TEST(Point, ARecycledPointOrLineHoldsOnlyTheReferenceItsNewHolderGives)
{
    enum class Next { Same, Other, None };
    // Taken before the two references exist, unlike in the tests above: the count at the end of a
    // round then also shows that both references are gone.
    const long before = com::liveObjects();
    com::journal().enable(false);
    for (const bool line : {false, true}) {
        for (const Next next : {Next::Same, Next::Other, Next::None}) {
            SCOPED_TRACE(::testing::Message()
                         << (line ? "line" : "point") << ", next " << static_cast<int>(next));
            const CLSID& clsid = line ? CLSID_Line : CLSID_Point;
            com::Ptr<ISpatialReference> first = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
            com::Ptr<ISpatialReference> other = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
            ASSERT_TRUE(first && other);
            com::Ptr<IGeometry> used = create<IGeometry>(clsid);
            ASSERT_EQ(used->putref_SpatialReference(first), S_OK);
            used = nullptr;
            com::Ptr<IGeometry> made = create<IGeometry>(clsid);
            ASSERT_TRUE(made);
            // A plain pointer that holds no count of its own; first and other outlive its use. For
            // Next::None it stays null, which is also the reference expected back, although the
            // holder before had set first.
            ISpatialReference* given = next == Next::Same    ? first.GetInterfacePtr()
                                       : next == Next::Other ? other.GetInterfacePtr()
                                                             : nullptr;
            if (given) {
                ASSERT_EQ(made->putref_SpatialReference(given), S_OK);
            }
            com::Ptr<ISpatialReference> held;
            ASSERT_EQ(made->get_SpatialReference(&held), S_OK);
            EXPECT_EQ(held.GetInterfacePtr(), given);
            // All local holders are dropped before counting. After that, nothing but an object
            // kept for reuse could still hold one of the references, and the count must come out
            // as if none did.
            held = nullptr;
            made = nullptr;
            first = nullptr;
            other = nullptr;
            EXPECT_EQ(com::liveObjects(), before);
        }
    }
    com::journal().enable(true);
}

TEST(Envelope, ComesFromTheGeometryEnvironmentAndKeepsItsCorners)
{
    com::Ptr<IGeometryFactory> factory = create<IGeometryFactory>(CLSID_GeometryEnvironment);
    ASSERT_TRUE(factory);
    com::Ptr<IGeometry> g;
    ASSERT_EQ(factory->CreateEmptyGeometryByType(esriGeometryEnvelope, &g), S_OK);
    com::Ptr<IEnvelope> e(g);
    ASSERT_TRUE(e);
    VARIANT_BOOL empty = VARIANT_FALSE;
    e->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    e->put_XMin(1);
    e->put_YMin(2);
    e->put_XMax(4);
    e->put_YMax(6);
    double w = 0, h = 0, area = 0;
    e->get_Width(&w);
    e->get_Height(&h);
    com::Ptr<IArea>(e)->get_Area(&area);
    // The corners set one by one are (1, 2) and (4, 6), so the width is 4 - 1 = 3, the height 6 -
    // 2 = 4 and the area 12.
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(area, 12);
    // PutCoords sorts the corners.
    e->PutCoords(5, 5, -1, 0);
    double xmin, ymin, xmax, ymax;
    e->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    // Each axis is sorted by itself: x from 5 and -1, y from 5 and 0.
    EXPECT_EQ(xmin, -1);
    EXPECT_EQ(ymin, 0);
    EXPECT_EQ(xmax, 5);
    EXPECT_EQ(ymax, 5);
}

TEST(Envelope, UnionIntersectAndExpand)
{
    com::Ptr<IEnvelope> a = create<IEnvelope>(CLSID_Envelope);
    com::Ptr<IEnvelope> b = create<IEnvelope>(CLSID_Envelope);
    a->PutCoords(0, 0, 2, 2);
    b->PutCoords(1, 1, 3, 4);
    com::Ptr<IClone> copy;
    // Union changes the envelope it is called on, so it works on a clone; a is still needed
    // unchanged for Intersect.
    com::Ptr<IClone>(a)->Clone(&copy);
    com::Ptr<IEnvelope> u(copy);
    u->Union(b);
    double xmin, ymin, xmax, ymax;
    u->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    // The union of (0, 0)-(2, 2) and (1, 1)-(3, 4) is (0, 0)-(3, 4); one side taken from each
    // input is checked.
    EXPECT_EQ(xmin, 0);
    EXPECT_EQ(ymax, 4);
    a->Intersect(b);
    a->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    EXPECT_EQ(xmin, 1);
    EXPECT_EQ(ymin, 1);
    EXPECT_EQ(xmax, 2);
    EXPECT_EQ(ymax, 2);
    a->Expand(2, 2, VARIANT_TRUE);  // doubled about the centre
    a->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    // Before the call a spans 1 to 2 in x, with its centre at 1.5. Twice the width of 1 reaches
    // one unit to either side, from 0.5 to 2.5.
    EXPECT_EQ(xmin, 0.5);
    EXPECT_EQ(xmax, 2.5);
    // Disjoint envelopes intersect to an empty one.
    b->PutCoords(10, 10, 11, 11);
    a->Intersect(b);
    VARIANT_BOOL empty = VARIANT_FALSE;
    a->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
}

TEST(Envelope, OfAPointIsThePoint)
{
    com::Ptr<IPoint> p = point(3, 4);
    com::Ptr<IEnvelope> e;
    ASSERT_EQ(p->get_Envelope(&e), S_OK);
    double xmin, ymin, xmax, ymax;
    e->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    // A point's envelope has no extent: both corners fall on (3, 4), yet it holds coordinates and
    // is not the empty envelope.
    EXPECT_EQ(xmin, 3);
    EXPECT_EQ(xmax, 3);
    EXPECT_EQ(ymin, 4);
    EXPECT_EQ(ymax, 4);
    // QueryEnvelope fills the caller's envelope.
    com::Ptr<IEnvelope> mine = create<IEnvelope>(CLSID_Envelope);
    EXPECT_EQ(p->QueryEnvelope(mine), S_OK);
    EXPECT_TRUE(isEqual(mine, e));
}

}  // namespace
