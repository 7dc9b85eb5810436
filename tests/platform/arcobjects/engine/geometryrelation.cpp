// Exact relations of the spatial filters, against answers worked out by hand.
#include "geometrytesting.h"

#include "arcobjects/engine/geometry/relation.h"
#include "arcobjects/engine/geometry/shapecodec.h"

#include <vector>

using namespace geomtest;

namespace {

enum { kIntersects = 1, kEnvelopeIntersects = 2, kTouches = 4, kOverlaps = 5, kCrosses = 6, kWithin = 7, kContains = 8, kRelation = 9 };

std::vector<uint8_t> stored(IGeometry* g)
{
    std::vector<uint8_t> blob;
    EXPECT_EQ(aoengine::encodeShape(g, blob), S_OK);
    return blob;
}

bool relate(IGeometry* query, IGeometry* target, int relation, const char16_t* description = nullptr)
{
    const std::vector<uint8_t> blob = stored(target);
    bool result = false;
    EXPECT_EQ(aoengine::relateShapes(query, blob.data(), blob.size(), relation, description, result), S_OK);
    return result;
}

com::Ptr<IEnvelope> box(double x0, double y0, double x1, double y1)
{
    com::Ptr<IEnvelope> e = create<IEnvelope>(CLSID_Envelope);
    e->PutCoords(x0, y0, x1, y1);
    return e;
}

TEST(Relation, PointsAndEnvelopes)
{
    com::Ptr<IEnvelope> square = box(0, 0, 10, 10);
    com::Ptr<IPoint> inside = point(5, 5), edge = point(10, 5), outside = point(11, 5);
    // The envelope as the filter geometry, the stored point as target.
    EXPECT_TRUE(relate(square, inside, kIntersects));
    EXPECT_TRUE(relate(square, inside, kContains));
    EXPECT_FALSE(relate(square, inside, kWithin));
    EXPECT_TRUE(relate(inside, square, kWithin));
    EXPECT_TRUE(relate(square, edge, kIntersects));
    EXPECT_TRUE(relate(square, edge, kTouches));
    EXPECT_FALSE(relate(square, edge, kContains));  // a boundary point is not contained
    EXPECT_FALSE(relate(square, outside, kIntersects));
    EXPECT_TRUE(relate(square, inside, kRelation, u"T*****FF*"));  // contains as a pattern
    EXPECT_TRUE(relate(inside, point(5, 5), kRelation, u"T*F**FFF*"));  // equal points
    EXPECT_FALSE(relate(inside, point(5, 5), kRelation, u"TFFFTFFFT"));  // a point has no boundary
}

TEST(Relation, EmptyGeometriesRelateToNothing)
{
    com::Ptr<IEnvelope> square = box(0, 0, 10, 10);
    com::Ptr<IPoint> empty = create<IPoint>(CLSID_Point);
    EXPECT_FALSE(relate(square, empty, kIntersects));
    EXPECT_FALSE(relate(empty, square, kWithin));
    EXPECT_FALSE(relate(square, empty, kEnvelopeIntersects));
    com::Ptr<IPoint> nanPoint = point(kNaN, 1);
    EXPECT_FALSE(relate(square, nanPoint, kIntersects));
}

TEST(Relation, BadRequestsAreRefused)
{
    com::Ptr<IPoint> p = point(1, 1);
    const std::vector<uint8_t> blob = stored(p);
    bool result = true;
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), kRelation, u"TFF", result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), kRelation, u"TFFFTFFFX", result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), kRelation, nullptr, result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), 42, nullptr, result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(nullptr, blob.data(), blob.size(), kIntersects, nullptr, result), E_POINTER);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), 3, kIntersects, nullptr, result), E_INVALIDARG);
    EXPECT_FALSE(result);
}

} // namespace
