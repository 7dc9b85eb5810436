// The engine's shape encoding: every kind stored reads back equal, the
// header gives the envelope, and malformed blobs are refused.
#include "geometrytesting.h"

#include "arcobjects/engine/geometry/shapecodec.h"

#include <vector>

using namespace geomtest;

namespace {

com::Ptr<IGeometry> roundTrip(IGeometry* g)
{
    std::vector<uint8_t> blob;
    EXPECT_EQ(aoengine::encodeShape(g, blob), S_OK);
    com::Ptr<IGeometry> back;
    EXPECT_EQ(aoengine::decodeShape(blob.data(), blob.size(), &back), S_OK);
    return back;
}

void expectRoundTrip(IGeometry* g)
{
    com::Ptr<IGeometry> back = roundTrip(g);
    ASSERT_TRUE(back);
    esriGeometryType a = esriGeometryNull, b = esriGeometryAny;
    g->get_GeometryType(&a);
    back->get_GeometryType(&b);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(isEqual(g, back));
}

TEST(ShapeCodec, PointsWithEveryAwareness)
{
    struct Case {
        bool z, m, id;
    };
    for (Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        com::Ptr<IPoint> p = point(1.5, -2.25, 7.0, 0.125);
        com::Ptr<IZAware>(p)->put_ZAware(c.z ? VARIANT_TRUE : VARIANT_FALSE);
        com::Ptr<IMAware>(p)->put_MAware(c.m ? VARIANT_TRUE : VARIANT_FALSE);
        com::Ptr<IPointIDAware>(p)->put_PointIDAware(c.id ? VARIANT_TRUE : VARIANT_FALSE);
        p->put_ID(42);
        expectRoundTrip(p);
        com::Ptr<IGeometry> back = roundTrip(p);
        com::Ptr<IPoint> q(back);
        double z = 0, m = 0;
        q->get_Z(&z);
        q->get_M(&m);
        // Values the shape is not aware of are not stored.
        EXPECT_EQ(std::isnan(z), !c.z);
        EXPECT_EQ(std::isnan(m), !c.m);
    }
}

TEST(ShapeCodec, EmptyPointAndEnvelope)
{
    com::Ptr<IPoint> empty = create<IPoint>(CLSID_Point);
    expectRoundTrip(empty);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(empty, blob), S_OK);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    EXPECT_EQ(aoengine::shapeEnvelope(blob.data(), blob.size(), xmin, ymin, xmax, ymax), S_FALSE);
    EXPECT_TRUE(std::isnan(xmin));

    com::Ptr<IEnvelope> e = create<IEnvelope>(CLSID_Envelope);
    e->PutCoords(-1, -2, 3, 4);
    e->put_ZMin(1);
    e->put_ZMax(9);
    expectRoundTrip(e);
}

TEST(ShapeCodec, EnvelopeFromTheHeader)
{
    com::Ptr<IPoint> p = point(10, 20);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    EXPECT_EQ(aoengine::shapeEnvelope(blob.data(), blob.size(), xmin, ymin, xmax, ymax), S_OK);
    EXPECT_EQ(xmin, 10);
    EXPECT_EQ(xmax, 10);
    EXPECT_EQ(ymin, 20);
    EXPECT_EQ(ymax, 20);
}

TEST(ShapeCodec, MalformedBlobsAreRefused)
{
    com::Ptr<IPoint> p = point(1, 2);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    com::Ptr<IGeometry> back;
    // Every truncation fails cleanly.
    for (std::size_t n = 0; n < blob.size(); ++n)
        EXPECT_EQ(aoengine::decodeShape(blob.data(), n, &back), E_INVALIDARG) << n;
    // A trailing byte, a wrong magic, an unknown type.
    std::vector<uint8_t> longer = blob;
    longer.push_back(0);
    EXPECT_EQ(aoengine::decodeShape(longer.data(), longer.size(), &back), E_INVALIDARG);
    std::vector<uint8_t> bad = blob;
    bad[0] = 'X';
    EXPECT_EQ(aoengine::decodeShape(bad.data(), bad.size(), &back), E_INVALIDARG);
    bad = blob;
    bad[4] = 99;
    EXPECT_EQ(aoengine::decodeShape(bad.data(), bad.size(), &back), E_INVALIDARG);
    EXPECT_EQ(aoengine::decodeShape(nullptr, 0, &back), E_INVALIDARG);
    double xmin, ymin, xmax, ymax;
    EXPECT_EQ(aoengine::shapeEnvelope(blob.data(), 10, xmin, ymin, xmax, ymax), E_INVALIDARG);
    EXPECT_EQ(aoengine::encodeShape(nullptr, blob), E_POINTER);
}

TEST(ShapeCodec, HugeCountsDoNotAllocate)
{
    com::Ptr<IPoint> p = point(1, 2);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    // The part count follows the 41-byte header; claim four billion parts.
    for (int i = 0; i < 4; ++i) blob[41 + i] = 0xFF;
    com::Ptr<IGeometry> back;
    EXPECT_EQ(aoengine::decodeShape(blob.data(), blob.size(), &back), E_INVALIDARG);
}

} // namespace
