// The point converter: geodatabase points (and the first point of a
// multipoint) to host points and feature coordinates, and host points and
// feature coordinates to geodatabase points with the table's Z and M.
#include "geometry/geodbpointgeometry.h"

#include "core/tabledescription.h"

#include "arcobjects/fdoerrors.h"

#include "datasettesting.h"

#include <cmath>
#include <limits>

using namespace dstest;

namespace {

// Takes points through the converter in both directions and compares coordinates, Z and measure at
// the far end. Reading needs a source geometry first; the full reads then exhaust the converter
// after one point. Writing needs a target first, either a feature buffer, whose shape is fetched
// back for comparison, or a collection that grows by one point per call. The table description
// tells the converter which of Z and M to write, while the feature class behind the buffer has its
// own flags, and the engine refuses a shape that does not suit them. Refused writes return 1 and
// log a message, but the checks return the message number.
class PointGeometry : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();
};

// Points are added in the order listed, which decides which one counts as the first. An empty list
// gives a multipoint without points.
com::Ptr<IGeometry> multipoint(std::initializer_list<std::pair<double, double>> xy)
{
    com::Ptr<IPointCollection> points = create<IPointCollection>(CLSID_Multipoint);
    for (auto [x, y] : xy)
        points->AddPoint(point(x, y), nullptr, nullptr);
    return com::Ptr<IGeometry>(points);
}

TEST_F(PointGeometry, EmptyPointsAreNoGeometry)
{
    com::Ptr<IGeometry> emptyPoint = create<IGeometry>(CLSID_Point);
    // A point without coordinates, a multipoint without points and an ordinary point. Empty
    // sources are accepted with status 0, so a caller learns of them from isEmpty, not from an
    // error.
    for (auto [shape, type] :
         {std::pair{emptyPoint, esriGeometryPoint}, std::pair{multipoint({}), esriGeometryMultipoint},
          std::pair{com::Ptr<IGeometry>(point(1, 2)), esriGeometryPoint}}) {
        GeodbPointGeometry converter(&log, &settings);
        ASSERT_EQ(converter.setSourceGeometry(shape, type), 0u);
        VARIANT_BOOL empty = VARIANT_FALSE;
        shape->get_IsEmpty(&empty);
        // The expected answer is taken from the shape itself, so both must agree on what empty
        // means.
        EXPECT_EQ(converter.isEmpty(), empty != VARIANT_FALSE);
    }
    EXPECT_TRUE(GeodbPointGeometry(&log, &settings).isEmpty()) << "no source shape at all";
}

TEST_F(PointGeometry, ReadsPointsIntoFeatures)
{
    // Only Z raises the dimension to 3. A measure leaves it at 2 and travels as the text of an
    // attribute, so 4.0 arrives as "4".
    struct Case {
        const char* name;
        std::optional<double> z, m;
        int32_t dimension;
        double expectedZ;
        const char* measures;
    } cases[] = {
        {"2D", {}, {}, 2, 0.0, "<absent>"},
        {"Z", 7.5, {}, 3, 7.5, "<absent>"},
        {"M", {}, 12.25, 2, 0.0, "12.25"},
        {"ZM", -3.0, 4.0, 3, -3.0, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeodbPointGeometry converter(&log, &settings);
        ASSERT_EQ(
            converter.setSourceGeometry(com::Ptr<IGeometry>(point(1.5, -2.5, c.z, c.m)), esriGeometryPoint),
            0u);
        EXPECT_FALSE(converter.isEmpty());
        EXPECT_EQ(converter.isExhausted(), 0u);
        orxhost::HostFeature feature;
        // The feature starts with dimension 2 and no coordinates, so a 3 found afterwards was set
        // by the read.
        feature.setDimension(2);
        ASSERT_EQ(converter.readGeometryIntoFeature(feature), 0u);
        // A point has just one part, so a single read finishes it.
        EXPECT_EQ(converter.isExhausted(), 1u);
        EXPECT_EQ(feature.getGeometryType(), 1u);
        EXPECT_EQ(feature.getDimension(), c.dimension);
        // Z starts at 99, a value no case expects, so a coordinate left unset cannot pass as the
        // 7.5 or -3 of the cases with Z.
        double x = 0, y = 0, z = 99;
        ASSERT_EQ(feature.getCoordinate3D(0, x, y, z), 0);
        EXPECT_EQ(x, 1.5);
        EXPECT_EQ(y, -2.5);
        if (c.dimension == 3) {
            EXPECT_EQ(z, c.expectedZ);
        }
        EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_point");
        EXPECT_EQ(attribute(feature, "geodb_feature_is_simple"), "yes");
        EXPECT_EQ(attribute(feature, "geodb_measures"), c.measures);
    }
}

// A feature that already holds a coordinate is not switched to dimension 3, although the point
// read has a Z of 3. The new coordinate is appended, which makes two, both in the dimension the
// feature had.
TEST_F(PointGeometry, FeatureWithCoordinatesKeepsItsDimension)
{
    GeodbPointGeometry converter(&log, &settings);
    EXPECT_EQ(converter.setSourceGeometry(com::Ptr<IGeometry>(point(1, 2, 3.0)), esriGeometryPoint), 0u);
    orxhost::HostFeature feature;
    feature.setDimension(2);
    feature.addCoordinate(9, 9, 0);
    EXPECT_EQ(converter.readGeometryIntoFeature(feature), 0u);
    EXPECT_EQ(feature.getDimension(), 2);
    EXPECT_EQ(feature.numCoords(), 2u);
}

TEST_F(PointGeometry, ReadsHostPointsWithZAndMeasure)
{
    GeodbPointGeometry converter(&log, &settings);
    EXPECT_EQ(converter.setSourceGeometry(com::Ptr<IGeometry>(point(10, 20, 30.0, 40.0)), esriGeometryPoint),
              0u);
    // The pointer goes in pointing at another geometry and must come out pointing at the point
    // read. Only that new geometry is released at the end.
    IORXGeometry* geometry = tools.createPoint2D(0, 0);  // replaced by the read
    GeodbNameValueList pairs;
    ASSERT_EQ(converter.readGeometry(geometry, pairs), 0u);
    const auto* hostPoint = static_cast<const IORXPoint*>(geometry->castTo(kORXPoint));
    ASSERT_NE(hostPoint, nullptr);
    EXPECT_EQ(hostPoint->getX(), 10);
    EXPECT_EQ(hostPoint->getY(), 20);
    EXPECT_EQ(hostPoint->getZ(), 30);
    // The measure is asked for with a status of its own: 0 says that the point has one.
    double m = 0;
    EXPECT_EQ(hostPoint->getMeasure(m), 0);
    EXPECT_EQ(m, 40);
    // Names and values alternate in the list, so these two strings are one pair. The measure is
    // not among the pairs, because the host point carries it itself.
    EXPECT_EQ(pairs, (GeodbNameValueList{"geodb_feature_is_simple", "yes"}));
    EXPECT_EQ(converter.isExhausted(), 1u);
    tools.releaseGeometry(geometry);

    GeodbPointGeometry flat(&log, &settings);
    EXPECT_EQ(flat.setSourceGeometry(com::Ptr<IGeometry>(point(1, 2)), esriGeometryPoint), 0u);
    IORXGeometry* plain = nullptr;
    ASSERT_EQ(flat.readPoint(plain), 0u);
    // A source without Z gives a host point whose Z is NaN, not 0, so a missing height stays
    // distinct from sea level.
    EXPECT_TRUE(std::isnan(static_cast<const IORXPoint*>(plain->castTo(kORXPoint))->getZ()));
    // Unlike readGeometry, readPoint does not exhaust the converter.
    EXPECT_EQ(flat.isExhausted(), 0u);
    tools.releaseGeometry(plain);
}

TEST_F(PointGeometry, MultipointGivesItsFirstPoint)
{
    GeodbPointGeometry converter(&log, &settings);
    // Of (5, 6) and (7, 8) only the first is read. The second is passed over without an error.
    ASSERT_EQ(converter.setSourceGeometry(multipoint({{5, 6}, {7, 8}}), esriGeometryMultipoint), 0u);
    orxhost::HostFeature feature;
    EXPECT_EQ(converter.readGeometryIntoFeature(feature), 0u);
    double x = 0, y = 0;
    feature.getCoordinate(0, x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST_F(PointGeometry, OtherShapesAreRefused)
{
    GeodbPointGeometry converter(&log, &settings);
    com::Ptr<IGeometry> line = create<IGeometry>(CLSID_Polyline);
    // The refusal already comes when the source is set, so no read is needed to find it out. It
    // depends on the type, since the polyline here is empty.
    EXPECT_EQ(converter.setSourceGeometry(line, esriGeometryPolyline), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901966, kORXError));
}

class PointWriting : public PointGeometry {
protected:
    void SetUp() override
    {
        PointGeometry::SetUp();
        // The workspace and the spatial reference must be in place before useClass, which creates
        // its class in that workspace. Tests that need Z or M call useClass again.
        workspace = makeGeodatabase(dir.path());
        description.spatialReference = wgs84();
        useClass(false, false);
    }

    // The target: a buffer of a class with the description's Z and M.
    void useClass(bool hasZ, bool hasM)
    {
        description.hasZ = hasZ;
        description.hasM = hasM;
        // The name grows with the flags, giving Points, PointsZ, PointsM or PointsZM. The set-up
        // has already created Points in this workspace, so a later class with Z or M must have
        // another name.
        const std::u16string name = std::u16string(u"Points") + (hasZ ? u"Z" : u"") + (hasM ? u"M" : u"");
        com::Ptr<IFeatureClass> featureClass =
            makeFeatureClass(workspace, name, {esriGeometryPoint, hasZ, hasM, wgs84()});
        // The old buffer is let go before its pointer is filled again through its address.
        buffer = nullptr;
        ASSERT_EQ(featureClass->CreateFeatureBuffer(&buffer), S_OK);
    }

    // Fetches the shape back from the buffer, so the tests see what was stored and not what the
    // converter meant to store. The result is null if the buffer has no point.
    com::Ptr<IPoint> stored()
    {
        com::Ptr<IGeometry> shape;
        buffer->get_Shape(&shape);
        return com::Ptr<IPoint>(shape);
    }

    // Members are destroyed in reverse order, so the buffer and the workspace are released before
    // the directory that holds the geodatabase.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureBuffer> buffer;
    TableDescription description;
    orxhost::HostString name{"Points"};
};

// A missing Z and a missing measure are treated differently: the height becomes 0, the measure
// stays NaN.
TEST_F(PointWriting, ZAwareTableGetsZeroForAMissingZ)
{
    useClass(true, true);
    GeodbPointGeometry converter(&log, &description);
    EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
    IORXPoint* hostPoint = tools.createPoint2D(3, 4);
    ASSERT_EQ(converter.checkGeometry(*hostPoint, name), 0u);
    ASSERT_EQ(converter.writeGeometryParts(*hostPoint, "Points"), 0u);
    tools.releaseGeometry(hostPoint);
    com::Ptr<IPoint> point = stored();
    ASSERT_TRUE(point);
    // Both start away from the value expected, Z at 1 and M at 0, so a getter that leaves them
    // alone fails the test.
    double z = 1, m = 0;
    VARIANT_BOOL zAware = VARIANT_FALSE, mAware = VARIANT_FALSE;
    com::Ptr<IZAware>(point)->get_ZAware(&zAware);
    com::Ptr<IMAware>(point)->get_MAware(&mAware);
    point->get_Z(&z);
    point->get_M(&m);
    EXPECT_TRUE(zAware);
    EXPECT_EQ(z, 0.0);
    EXPECT_TRUE(mAware);
    EXPECT_TRUE(std::isnan(m));  // made M-aware, no measure given
}

TEST_F(PointWriting, FlatTableDropsTheZ)
{
    // The description still has the flags of the set-up, without Z and M. A feature of dimension 3
    // passes the check all the same, and its Z of 3 is dropped on writing without an error.
    GeodbPointGeometry converter(&log, &description);
    EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
    orxhost::HostFeature feature;
    feature.setFeatureType("Points");
    feature.setGeometryType(1);
    feature.setDimension(3);
    feature.addCoordinate(1, 2, 3);
    ASSERT_EQ(converter.checkFeatureGeometry(feature, name), 0u);
    ASSERT_EQ(converter.writeFeatureGeometryParts(feature), 0u);
    com::Ptr<IPoint> point = stored();
    // Starts as true, so the false expected below has to come from the stored point.
    VARIANT_BOOL zAware = VARIANT_TRUE;
    com::Ptr<IZAware>(point)->get_ZAware(&zAware);
    EXPECT_FALSE(zAware);
    double x = 0, y = 0;
    point->QueryCoords(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST_F(PointWriting, MeasureComesFromTheFeature)
{
    useClass(false, true);
    GeodbPointGeometry converter(&log, &description);
    EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
    orxhost::HostFeature feature;
    feature.setGeometryType(1);
    feature.addCoordinate(1, 2, 0);
    // The coordinate has no place for a measure, so it comes from the same attribute that reading
    // fills. A plain number is enough for a single point.
    feature.setAttributeReal("geodb_measures", 6.5);
    ASSERT_EQ(converter.writeFeatureGeometryParts(feature), 0u);
    double m = 0;
    stored()->get_M(&m);
    EXPECT_EQ(m, 6.5);
}

TEST_F(PointWriting, ChecksRefuseWhatIsNoPoint)
{
    GeodbPointGeometry converter(&log, &description);
    IORXGeometry* null = tools.createNullGeometry();
    // A null geometry passes the check, since a row may have no shape. A line is refused.
    EXPECT_EQ(converter.checkGeometry(*null, name), 0u);
    tools.releaseGeometry(null);

    const double xs[2] = {0, 1}, ys[2] = {0, 1};
    IORXLine* line = tools.createLineXY(2, xs, ys);
    EXPECT_EQ(converter.checkGeometry(*line, name), 901883u);
    tools.releaseGeometry(line);

    orxhost::HostFeature arc;
    arc.setGeometryType(1);
    arc.addCoordinate(0, 0, 0);
    // By its geometry type and its one coordinate this feature would pass as a point. The
    // geodb_type attribute says that the coordinate belongs to an arc, and that decides.
    arc.setAttribute("geodb_type", "geodb_arc");
    EXPECT_EQ(converter.checkFeatureGeometry(arc, name), 901883u);
    EXPECT_TRUE(orxhost::test::logged(log, 901883, kORXError, {"Points"}));
}

TEST_F(PointWriting, RefusedShapesGiveTheirMessages)
{
    // Two different results share message 901812, because both mean that the shape does not suit
    // the class. A result without a message of its own, such as E_FAIL, ends in the general
    // 901833.
    struct Case {
        HRESULT hr;
        uint32_t message;
    } cases[] = {
        {fdo::E_SHAPE_TYPE_MISMATCH, 901812},
        {fdo::E_SHAPE_AWARENESS_MISMATCH, 901812},
        {fdo::E_SHAPE_OUT_OF_DOMAIN, 901813},
        {E_FAIL, 901833},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GeodbPointGeometry converter(&log, &description);
        EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
        // The fault is armed afresh for each case and strikes when the converter hands the
        // finished shape to the buffer.
        com::faults().arm("IFeature::putref_Shape", c.hr, u"refused");
        IORXPoint* hostPoint = tools.createPoint2D(3, 4);
        EXPECT_EQ(converter.writeGeometryParts(*hostPoint, "Points"), 1u);
        tools.releaseGeometry(hostPoint);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, kORXError));
    }
    EXPECT_TRUE(orxhost::test::logged(log, 901812, kORXError, {"Points"}));
    // The text is the refusing feature buffer's.
    EXPECT_TRUE(orxhost::test::logged(log, 901833, kORXError, {"-2147467259", "refused"}));
}

// The engine's own refusals reach the message that names their reason: a
// shape without the class's Z values does not fit it (901812), one beyond
// the spatial reference's domain lies outside it (901813).
TEST_F(PointWriting, EngineRefusalsGiveTheMessageOfTheirReason)
{
    com::Ptr<ISpatialReference> globe = wgs84();
    // Narrows the domain to -180 to 180 in x and -90 to 90 in y. The point (1000, 4) then lies
    // outside by its x alone.
    ASSERT_EQ(globe->SetDomain(-180, 180, -90, 90), S_OK);
    struct Case {
        const char16_t* name;
        bool classHasZ;
        com::Ptr<ISpatialReference> reference;
        double x;
        uint32_t message;
    } cases[] = {
        {u"PointsZ", true, wgs84(), 3, 901812},
        {u"Globe", false, globe, 1000, 901813},
    };
    description.hasZ = false;  // the converter writes shapes without Z
    // Here the class and the description are set apart, which useClass would not do. PointsZ wants
    // a Z that the converter does not write; Globe wants none, so its point can fail only by the
    // domain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        com::Ptr<IFeatureClass> featureClass =
            makeFeatureClass(workspace, c.name, {esriGeometryPoint, c.classHasZ, false, c.reference});
        buffer = nullptr;
        ASSERT_EQ(featureClass->CreateFeatureBuffer(&buffer), S_OK);
        GeodbPointGeometry converter(&log, &description);
        EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
        IORXPoint* hostPoint = tools.createPoint2D(c.x, 4);
        EXPECT_EQ(converter.writeGeometryParts(*hostPoint, "Points"), 1u);
        tools.releaseGeometry(hostPoint);
        EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, {"Points"}));
    }
}

TEST_F(PointWriting, CoordinateRefusalIsReported)
{
    GeodbPointGeometry converter(&log, &description);
    EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
    // This refusal comes while the point is being filled, not while it is stored, and has its own
    // message, 901832 instead of 901833.
    com::faults().arm("IPoint::put_Y", E_FAIL, u"no y");
    IORXPoint* hostPoint = tools.createPoint2D(3, 4);
    EXPECT_EQ(converter.writeGeometryParts(*hostPoint, "Points"), 1u);
    tools.releaseGeometry(hostPoint);
    EXPECT_TRUE(orxhost::test::logged(log, 901832, kORXError, {"-2147467259"}));
}

// A point whose coordinates are not finite is refused (902461), whether
// the converter makes a point per row or fills one again; the finite rows
// around it are stored with their own coordinates.
TEST_F(PointWriting, PointsThatAreNotFiniteAreRefusedRowByRow)
{
    const double kInfinity = std::numeric_limits<double>::infinity();
    // One row fails by x and one by y, with infinities of both signs. Each stands between finite
    // rows, so a refusal that spoiled the row after it would show.
    struct Row {
        double x, y;
        uint32_t status;
    } rows[] = {{1, 2, 0}, {kInfinity, 2, 1}, {3, 4, 0}, {5, -kInfinity, 1}, {6, 7, 0}};
    // Both rounds write to the same buffer, each with one converter for all five rows. In the
    // second round the same point is filled again, so nothing of a refused row may remain in it.
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "filled again" : "made per row");
        GeodbPointGeometry converter(&log, &description);
        if (reused)
            converter.reusePoint();
        EXPECT_EQ(converter.setTargetFeatureBuffer(buffer, esriGeometryPoint), 0u);
        size_t refused = 0;
        for (const Row& row : rows) {
            IORXPoint* hostPoint = tools.createPoint2D(row.x, row.y);
            EXPECT_EQ(converter.writeGeometryParts(*hostPoint, "Points"), row.status) << row.x;
            tools.releaseGeometry(hostPoint);
            refused += row.status;
            // The log is not cleared between the rounds, so the second starts from the two
            // messages of the first. After its second refused row the count is 2 + 2 = 4.
            EXPECT_EQ(log.messages(902461).size(), refused + (reused ? 2 : 0));
            // A refused row stores nothing new, so there is nothing of its own to compare.
            if (row.status)
                continue;
            double x = 0, y = 0;
            stored()->QueryCoords(&x, &y);
            EXPECT_EQ(x, row.x);
            EXPECT_EQ(y, row.y);
        }
    }
}

// The fixture has a buffer, but this converter is never given it. The write must fail with a
// single message, the same number that a source of the wrong type gives.
TEST_F(PointWriting, WithoutATargetNothingIsStored)
{
    GeodbPointGeometry converter(&log, &description);
    IORXPoint* hostPoint = tools.createPoint2D(3, 4);
    EXPECT_EQ(converter.writeGeometryParts(*hostPoint, "Points"), 1u);
    tools.releaseGeometry(hostPoint);
    EXPECT_EQ(log.messages(901966).size(), 1u);
}

TEST_F(PointWriting, PointsAreAppendedToAMultipoint)
{
    com::Ptr<IGeometryCollection> target = create<IGeometryCollection>(CLSID_Multipoint);
    GeodbPointGeometry converter(&log, &description);
    // For a multipoint the target is the collection, not a buffer, and each call adds one point to
    // what is already there.
    EXPECT_EQ(converter.setTargetCollection(target, esriGeometryMultipoint), 0u);
    IORXPoint* first = tools.createPoint2D(1, 1);
    IORXPoint* second = tools.createPoint2D(2, 2);
    EXPECT_EQ(converter.addPartFromGeometry(*first, "Points"), 0u);
    EXPECT_EQ(converter.addPartFromGeometry(*second, "Points"), 0u);
    tools.releaseGeometry(first);
    tools.releaseGeometry(second);
    LONG count = 0;
    // The points are counted through another interface of the same object. Both host points have
    // been released by now, and the multipoint must still hold its two.
    com::Ptr<IPointCollection>(target)->get_PointCount(&count);
    EXPECT_EQ(count, 2);
}

}  // namespace
