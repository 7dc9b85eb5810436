// The triangle fan and strip converters: engine fans, strips and triangle
// lists read into host fans and strips, host fans and strips written as
// parts of a multipatch with the table's Z, and what each refuses.
#include "geometry/geodbtrianglegeometry.h"

#include "core/tabledescription.h"

#include "datasettesting.h"

#include "arcobjects/geometrymultipatch.h"
#include "orx/iorxgeometryall.h"

#include <cmath>

using namespace dstest;

namespace {

// Runs the fan and strip converters in both directions and compares vertices. Points are held as
// plain triples, so a surface built from a list can be read back and checked against that list
// with one comparison. Reading goes from an engine surface through setSourceGeometry and
// readGeometry to a host geometry; writing goes from a host geometry through setTargetCollection
// and addPartFromGeometry to a part of a new multipatch. Host geometries come from the shared
// tools, and a test gives back the ones it received.
struct Xyz {
    double x, y, z;
    // The defaulted comparison is exact, and a NaN is unequal even to itself, so an expected list
    // must hold no NaN by the time it is compared.
    bool operator==(const Xyz&) const = default;
};

// The class named by kind must offer both the point collection and the Z-awareness interface, as
// the one object is asked for each.
com::Ptr<IGeometry> surface(REFCLSID kind, const std::vector<Xyz>& points)
{
    com::Ptr<IPointCollection> collection = create<IPointCollection>(kind);
    // Set before the points go in, so that their Z values belong to the geometry from the start.
    com::Ptr<IZAware>(collection)->put_ZAware(VARIANT_TRUE);
    for (const Xyz& p : points)
        EXPECT_EQ(collection->AddPoint(point(p.x, p.y, p.z), nullptr, nullptr), S_OK);
    return com::Ptr<IGeometry>(collection);
}

// Host and kind must name the same interface, since the static_cast cannot check it. A null
// geometry, or one that castTo answers with null, gives an empty list, so a wrong kind shows as a
// failed comparison and not as a crash.
template <class Host>
std::vector<Xyz> verticesOf(const IORXGeometry* geometry, int kind)
{
    std::vector<Xyz> out;
    const auto* host = geometry ? static_cast<const Host*>(geometry->castTo(kind)) : nullptr;
    if (!host)
        return out;
    for (unsigned i = 0; i < host->vertexCount(); ++i) {
        Xyz v{};
        host->getVertex(i, v.x, v.y, v.z);
        out.push_back(v);
    }
    return out;
}

// zAware is an output and is overwritten whatever it held; the points come back in their stored
// order.
std::vector<Xyz> pointsOf(IGeometry* part, bool& zAware)
{
    std::vector<Xyz> out;
    VARIANT_BOOL aware = VARIANT_FALSE;
    com::Ptr<IZAware>(part)->get_ZAware(&aware);
    // VARIANT_TRUE is -1, so the flag is tested against VARIANT_FALSE and not against 1.
    zAware = aware != VARIANT_FALSE;
    com::Ptr<IPointCollection> points(part);
    LONG count = 0;
    points->get_PointCount(&count);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IPoint> p;
        points->get_Point(i, &p);
        Xyz v{};
        p->get_X(&v.x);
        p->get_Y(&v.y);
        p->get_Z(&v.z);
        out.push_back(v);
    }
    return out;
}

// Each vertex has a Z of its own, so a swapped or dropped vertex changes the list. Five vertices
// make three triangles as a fan or strip, but as a triangle list only one whole triangle with two
// points left over.
const std::vector<Xyz> kFive = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}, {-1, 0.5, 5}};

class TriangleGeometry : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();

    // The host tools take three parallel arrays, so the triples are split up first. The caller
    // gives the fan back with releaseGeometry.
    IORXGeometry* hostFan(const std::vector<Xyz>& vertices)
    {
        std::vector<double> x, y, z;
        for (const Xyz& v : vertices) {
            x.push_back(v.x);
            y.push_back(v.y);
            z.push_back(v.z);
        }
        return tools.createTriangleFanFromArrays(static_cast<unsigned>(x.size()), x.data(), y.data(),
                                                 z.data());
    }
    // Strip counterpart of hostFan, with the same duty to release the result.
    IORXGeometry* hostStrip(const std::vector<Xyz>& vertices)
    {
        std::vector<double> x, y, z;
        for (const Xyz& v : vertices) {
            x.push_back(v.x);
            y.push_back(v.y);
            z.push_back(v.z);
        }
        return tools.createTriangleStripFromArrays(static_cast<unsigned>(x.size()), x.data(), y.data(),
                                                   z.data());
    }

    // Writes the host surface as a new part of a multipatch; the status and
    // the part written.
    uint32_t writePart(GeodbAtomicGeometry& converter, IORXGeometry& host, com::Ptr<IGeometry>& part)
    {
        // A new multipatch for each call, so whatever part it holds afterwards can only come from
        // this write.
        com::Ptr<IGeometryCollection> multipatch = create<IGeometryCollection>(CLSID_MultiPatch);
        (void)converter.setTargetCollection(multipatch, esriGeometryMultiPatch);
        const uint32_t status = converter.addPartFromGeometry(host, "Buildings");
        LONG count = 0;
        multipatch->get_GeometryCount(&count);
        // A refused write may leave no part. The output then keeps what the caller passed in,
        // which is why callers set a used pointer to null first.
        if (count > 0)
            multipatch->get_Geometry(count - 1, &part);
        return status;
    }
};

TEST_F(TriangleGeometry, FansStripsAndTrianglesRead)
{
    GeodbTriangleFanGeometry fan(&log, &settings);
    ASSERT_EQ(fan.setSourceGeometry(surface(CLSID_TriangleFan, kFive), esriGeometryTriangleFan), 0u);
    IORXGeometry* read = nullptr;
    GeodbNameValueList pairs;
    ASSERT_EQ(fan.readGeometry(read, pairs), 0u);
    EXPECT_EQ(verticesOf<IORXTriangleFan>(read, kORXTriangleFan), kFive);
    EXPECT_TRUE(pairs.empty());
    // One source gives one geometry: once it is read, the converter must say that nothing is left.
    EXPECT_NE(fan.isExhausted(), 0u);
    tools.releaseGeometry(read);

    GeodbTriangleStripGeometry strip(&log, &settings);
    ASSERT_EQ(strip.setSourceGeometry(surface(CLSID_TriangleStrip, kFive), esriGeometryTriangleStrip), 0u);
    // Nulled so that the released fan cannot be mistaken for the strip.
    read = nullptr;
    ASSERT_EQ(strip.readGeometry(read, pairs), 0u);
    EXPECT_EQ(verticesOf<IORXTriangleStrip>(read, kORXTriangleStrip), kFive);
    tools.releaseGeometry(read);

    // A list of seven points holds two whole triangles, each read as a fan.
    std::vector<Xyz> seven = kFive;
    seven.push_back({9, 9, 9});
    seven.push_back({8, 8, 8});
    const com::Ptr<IGeometry> triangles = surface(CLSID_Triangles, seven);
    for (uint32_t k : {0u, 1u}) {
        // The third argument picks the triangle: 0 takes points 0 to 2 and 1 takes points 3 to 5.
        // Point 6 belongs to no whole triangle.
        GeodbTriangleFanGeometry one(&log, &settings, k);
        ASSERT_EQ(one.setSourceGeometry(triangles, esriGeometryTriangles), 0u);
        read = nullptr;
        ASSERT_EQ(one.readGeometry(read, pairs), 0u);
        // The range is half open. For k = 1 it runs from index 3 up to but not including 6: (0, 1,
        // 4), (-1, 0.5, 5) and (9, 9, 9).
        EXPECT_EQ(verticesOf<IORXTriangleFan>(read, kORXTriangleFan),
                  std::vector<Xyz>(seven.begin() + 3 * k, seven.begin() + 3 * k + 3));
        tools.releaseGeometry(read);
    }

    // Neither reads into a feature, and a strip is no list of triangles.
    orxhost::HostFeature feature;
    EXPECT_EQ(fan.readGeometryIntoFeature(feature), 1u);
    // The refusal must also leave the feature as it was, so the status alone is not enough.
    EXPECT_EQ(feature.numCoords(), 0u);
    GeodbTriangleStripGeometry wrong(&log, &settings);
    EXPECT_EQ(wrong.setSourceGeometry(triangles, esriGeometryTriangles), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901966, kORXError));
}

TEST_F(TriangleGeometry, WrittenWithTheTablesZ)
{
    TableDescription flat;
    GeodbTriangleFanGeometry fan(&log, &flat);
    IORXGeometry* host = hostFan(kFive);
    com::Ptr<IGeometry> part;
    ASSERT_EQ(writePart(fan, *host, part), 0u) << orxhost::test::describe(log);
    tools.releaseGeometry(host);
    bool zAware = true;
    const std::vector<Xyz> flatPoints = pointsOf(part, zAware);
    ASSERT_EQ(flatPoints.size(), kFive.size());
    // Only X and Y are compared; what Z reads as in the part for this table is left open.
    for (size_t i = 0; i < kFive.size(); ++i)
        EXPECT_TRUE(flatPoints[i].x == kFive[i].x && flatPoints[i].y == kFive[i].y) << i;

    TableDescription raised;
    raised.hasZ = 1;
    GeodbTriangleStripGeometry strip(&log, &raised);
    std::vector<Xyz> withGap = kFive;
    // NaN marks the third vertex as having no Z. The other four heights must come through
    // unchanged.
    withGap[2].z = std::nan("");
    host = hostStrip(withGap);
    // Reset so that the fan's part from above cannot pass for the strip's if nothing is written.
    part = nullptr;
    ASSERT_EQ(writePart(strip, *host, part), 0u) << orxhost::test::describe(log);
    tools.releaseGeometry(host);
    withGap[2].z = 0.0;  // a missing Z is written as 0
    EXPECT_EQ(pointsOf(part, zAware), withGap);
    EXPECT_TRUE(zAware);
}

TEST_F(TriangleGeometry, RefusalsAreReported)
{
    TableDescription raised;
    raised.hasZ = 1;
    const orxhost::HostString name("Buildings");
    // Both shapes and both converters serve all the cases below, so a failed write must leave them
    // fit for the next one.
    IORXGeometry* fanShape = hostFan(kFive);
    IORXGeometry* stripShape = hostStrip(kFive);
    GeodbTriangleFanGeometry fan(&log, &raised);
    GeodbTriangleStripGeometry strip(&log, &raised);
    EXPECT_EQ(fan.checkGeometry(*fanShape, name), 0u);
    // A refused check answers with the message number itself, whereas the refused write further
    // down answers 1.
    EXPECT_EQ(fan.checkGeometry(*stripShape, name), 402064u);
    EXPECT_TRUE(orxhost::test::logged(log, 402064, kORXError, {"Buildings"}));
    EXPECT_EQ(strip.checkGeometry(*fanShape, name), 402065u);
    EXPECT_TRUE(orxhost::test::logged(log, 402065, kORXError, {"Buildings"}));
    // A null geometry is neither fan nor strip, yet it is no mismatch: the check accepts it with
    // status 0.
    IORXGeometry* nothing = tools.createNullGeometry();
    EXPECT_EQ(strip.checkGeometry(*nothing, name), 0u);
    tools.releaseGeometry(nothing);
    com::Ptr<IGeometry> part;
    EXPECT_EQ(writePart(fan, *stripShape, part), 1u) << "a strip is no fan";

    // One engine failure per row: the call that fails, the converter and shape to write, and the
    // message with its leading parameters. The number -2147467259 is E_FAIL, 0x80004005, read as a
    // signed 32-bit value.
    struct Case {
        const char* fault;
        GeodbAtomicGeometry* converter;
        IORXGeometry* shape;
        uint32_t message;
        std::vector<std::string> parameters;  // the first ones; the error text is the object's
        int times;
    } cases[] = {
        {"IPoint::put_X", &fan, fanShape, 402062, {"x", "1", "-2147467259"}, 1},
        {"IPoint::put_Y", &strip, stripShape, 402063, {"y", "1", "-2147467259"}, 1},
        {"IPoint::put_Z", &strip, stripShape, 402063, {"z", "1", "-2147467259"}, 1},
        // The part is made Z-aware first; the first point's refusal counts.
        {"IZAware::put_ZAware", &fan, fanShape, 901864, {"-2147467259"}, 2},
        {"IGeometryCollection::AddGeometry", &fan, fanShape, 901861, {"-2147467259"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Drops the records of the case before, since exactly one record of the message is
        // expected.
        log.clear();
        com::faults().arm(c.fault, E_FAIL, u"refused", c.times);
        part = nullptr;
        EXPECT_NE(writePart(*c.converter, *c.shape, part), 0u);
        const auto records = log.messages(c.message);
        ASSERT_EQ(records.size(), 1u) << orxhost::test::describe(log);
        EXPECT_EQ(records[0]->severity, kORXError);
        // A record must hold at least as many parameters as its case names, three or one here; the
        // ones after them are not compared.
        EXPECT_EQ(std::vector<std::string>(records[0]->params.begin(),
                                           records[0]->params.begin() + c.parameters.size()),
                  c.parameters);
        // Disarmed by name, so that a failure count not used up cannot reach the next case.
        com::faults().disarm(c.fault);
    }
    tools.releaseGeometry(fanShape);
    tools.releaseGeometry(stripShape);
}

}  // namespace
