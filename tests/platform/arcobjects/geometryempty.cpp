// Empty shapes and NaN coordinates answer without failing or crashing.
#include "geometrytesting.h"

using namespace geomtest;

namespace {

// One body serves all kinds of shape. The calls every geometry has come first, then each further
// interface is asked for and its block skipped by kinds that lack it.
TEST(EmptyAndNaN, EmptyShapesOfEveryKindAnswerTheCommonCalls)
{
    for (REFCLSID clsid : {CLSID_Point, CLSID_Multipoint, CLSID_Polyline, CLSID_Polygon, CLSID_Path,
                           CLSID_Ring, CLSID_Line, CLSID_CircularArc, CLSID_EllipticArc, CLSID_BezierCurve,
                           CLSID_MultiPatch, CLSID_Envelope, CLSID_TriangleStrip}) {
        com::Ptr<IGeometry> g = create<IGeometry>(clsid);
        ASSERT_TRUE(g);
        VARIANT_BOOL empty = VARIANT_FALSE;
        EXPECT_EQ(g->get_IsEmpty(&empty), S_OK);
        EXPECT_EQ(empty, VARIANT_TRUE);
        com::Ptr<IEnvelope> box;
        // An empty shape still hands out an envelope object, which is itself empty, so callers
        // need not expect a null box.
        ASSERT_EQ(g->get_Envelope(&box), S_OK);
        box->get_IsEmpty(&empty);
        EXPECT_EQ(empty, VARIANT_TRUE);
        // The pointer is null when the shape does not offer the interface, so this block runs just
        // for the curves among the kinds.
        if (com::Ptr<ICurve> curve{g}) {
            double length = -1;
            EXPECT_EQ(curve->get_Length(&length), S_OK);
            EXPECT_EQ(length, 0);
            com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
            // There is no point half-way along nothing. The call succeeds all the same and leaves
            // the point empty, without made-up coordinates.
            EXPECT_EQ(curve->QueryPoint(esriNoExtension, 0.5, VARIANT_TRUE, p), S_OK);
            p->get_IsEmpty(&empty);
            EXPECT_EQ(empty, VARIANT_TRUE);
        }
        if (com::Ptr<ITopologicalOperator> topo{g}) {
            // Simplifying an empty shape is no error, and the result counts as simple.
            EXPECT_EQ(topo->Simplify(), S_OK);
            VARIANT_BOOL simple = VARIANT_FALSE;
            EXPECT_EQ(topo->get_IsSimple(&simple), S_OK);
            EXPECT_EQ(simple, VARIANT_TRUE);
        }
        if (com::Ptr<IRelationalOperator> relation{g}) {
            // The result starts as true so that Contains has to write the expected false. Disjoint
            // then has to turn it back to true.
            VARIANT_BOOL result = VARIANT_TRUE;
            EXPECT_EQ(relation->Contains(point(0, 0), &result), S_OK);
            EXPECT_EQ(result, VARIANT_FALSE);
            EXPECT_EQ(relation->Disjoint(point(0, 0), &result), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
        }
        if (com::Ptr<ITransform2D> turn{g}) {
            // Turning a shape without points has nothing to move and still succeeds.
            EXPECT_EQ(turn->Rotate(point(0, 0), 1.0), S_OK);
        }
    }
}

// Counts and areas of an empty polygon are 0, and its points are empty objects instead of null
// pointers. The values start at -1 to show that they were written.
TEST(EmptyAndNaN, EmptyPolygonHasNoRings)
{
    com::Ptr<IPolygon> polygon = create<IPolygon>(CLSID_Polygon);
    LONG n = -1;
    EXPECT_EQ(polygon->get_ExteriorRingCount(&n), S_OK);
    EXPECT_EQ(n, 0);
    double area = -1;
    com::Ptr<IArea>(polygon)->get_Area(&area);
    EXPECT_EQ(area, 0);
    com::Ptr<IPoint> centroid;
    ASSERT_EQ(com::Ptr<IArea>(polygon)->get_Centroid(&centroid), S_OK);
    VARIANT_BOOL empty = VARIANT_FALSE;
    centroid->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    com::Ptr<IPoint> from;
    ASSERT_EQ(polygon->get_FromPoint(&from), S_OK);
    from->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    EXPECT_EQ(polygon->put_FromPoint(point(1, 1)), E_FAIL);  // nothing to move
}

// The middle vertex has no usable x, so it is passed over as a whole and the line behaves as if it
// ran from (0,0) straight to (10,0).
TEST(EmptyAndNaN, NaNVerticesAreLeftOutOfRelationsAndBoxes)
{
    com::Ptr<IGeometry> line = shapeOf(CLSID_Polyline, {ringOf({{0, 0}, {kNaN, 5}, {10, 0}}, CLSID_Path)});
    com::Ptr<IEnvelope> box;
    line->get_Envelope(&box);
    double ymax = -1;
    box->get_YMax(&ymax);
    // The y of 5 belongs to the vertex that is left out, so it must not raise the top of the box.
    EXPECT_EQ(ymax, 0);
    VARIANT_BOOL result = VARIANT_FALSE;
    // The point (5,0) lies on the direct connection of the two remaining vertices.
    EXPECT_EQ(com::Ptr<IRelationalOperator>(line)->Contains(point(5, 0), &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    com::Ptr<IEllipticArc> ellipse = create<IEllipticArc>(CLSID_EllipticArc);
    double a = 0, b = 0, q = 0;
    EXPECT_EQ(ellipse->GetAxes(&a, &b, &q), S_OK);
    // An empty ellipse has no axes. The call succeeds and says so with NaN instead of 0.
    EXPECT_TRUE(std::isnan(a));
    com::Ptr<IConstructMultipoint> divide = create<IConstructMultipoint>(CLSID_Multipoint);
    // Dividing an empty curve into three parts is also accepted.
    EXPECT_EQ(divide->ConstructDivideEqual(com::Ptr<ICurve>(create<IGeometry>(CLSID_Polyline)), 3), S_OK);
}

// A null argument gives E_POINTER, while an object of an unsuitable kind or an index out of range
// gives E_INVALIDARG.
TEST(EmptyAndNaN, NullArgumentsArePointerErrors)
{
    com::Ptr<IPoint> p = point(1, 1);
    EXPECT_EQ(p->QueryCoords(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(p->get_Envelope(nullptr), E_POINTER);
    com::Ptr<IGeometryCollection> polygon = create<IGeometryCollection>(CLSID_Polygon);
    VARIANT none = missing();
    EXPECT_EQ(polygon->AddGeometry(nullptr, &none, &none), E_POINTER);
    EXPECT_EQ(polygon->AddGeometry(com::Ptr<IGeometry>(p), &none, &none), E_INVALIDARG);
    com::Ptr<IGeometry> part;
    // Both additions were refused, so the polygon has no parts and even index 0 is out of range.
    EXPECT_EQ(polygon->get_Geometry(0, &part), E_INVALIDARG);
    VARIANT_BOOL result;
    EXPECT_EQ(com::Ptr<IRelationalOperator>(p)->Within(nullptr, &result), E_POINTER);
    // Comparing with null is the exception: the question has an answer, which is that they are not
    // equal.
    EXPECT_EQ(com::Ptr<IClone>(p)->IsEqual(nullptr, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
}

}  // namespace
