// The writing spatial feature's measure step: a `geodb_measures` list
// handed to points, lines, paths, areas with holes and aggregates of an
// M-aware class, the lists that are refused, and the rows a multipoint
// gives a point class when each row is an object of its own.
#include "dataset/geodbspatialfeature.h"

#include "core/tabledescription.h"

#include "datasettesting.h"

#include "core/writersettings.h"

#include "orx/iorxgeometryall.h"

#include <cmath>
#include <functional>

using namespace dstest;

namespace {

using Maker = std::function<IORXGeometry*(ORXGeometryTools&)>;

// Splits the pairs into separate x and y arrays because createLineXY takes one array for each.
// Vertices keep the order given, and that order decides which measure each one gets.
IORXLine* lineOf(ORXGeometryTools& tools, std::vector<std::pair<double, double>> xy)
{
    std::vector<double> xs, ys;
    for (auto [x, y] : xy) {
        xs.push_back(x);
        ys.push_back(y);
    }
    return tools.createLineXY(static_cast<unsigned>(xs.size()), xs.data(), ys.data());
}

// The ring is closed by repeating the first corner, so a square has five vertices and takes five
// measures. It runs clockwise: up the left side, across the top, then down the right.
IORXArea* squareOf(ORXGeometryTools& tools, double x, double y, double size)
{
    return tools.createAreaFromLine(
        lineOf(tools, {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}}));
}

// Fixture for writing one feature at a time and reading the measures back from the class. The
// tests share `write` and `storedMeasures`, and each test gets its own geodatabase.
class MeasureStep : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    // Writes one feature into a new row of the class through the spatial
    // feature, as the direct path does; the status.
    uint32_t write(com::Ptr<IFeatureClass> featureClass, int32_t kind, bool hasM, IORXFeature& feature,
                   const std::function<void()>& beforeWriting = {})
    {
        // This description, not the feature class, supplies the table name and the M flag. Callers
        // must therefore pass a `hasM` that matches the class, and messages name "Measured"
        // whatever the class is called.
        TableDescription description;
        description.name = ORXObsoleteStringImp("Measured");
        description.hasM = hasM ? 1 : 0;
        // Built afresh on each call, so nothing held in this object carries over from one feature
        // to the next; only the log and the settings are shared.
        GeodbSpatialFeature writing(&log, description, kind, &writer);
        com::Ptr<IFeature> row;
        EXPECT_EQ(featureClass->CreateFeature(&row), S_OK);
        EXPECT_EQ(writing.setRow(com::Ptr<IRow>(row)), 0u);
        // Runs after the first row has been created and set. A fault armed here leaves that row
        // alone and can only hit what writeFeature does itself.
        if (beforeWriting)
            beforeWriting();
        return writing.writeFeature(feature);
    }

    // The measures of every stored shape, in row order.
    static std::vector<std::vector<double>> storedMeasures(IFeatureClass* featureClass)
    {
        // Each row adds one entry, even when its shape yields no measures, so the size of the
        // result is also the row count.
        std::vector<std::vector<double>> out;
        com::Ptr<IFeatureCursor> cursor;
        EXPECT_EQ(featureClass->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
        com::Ptr<IFeature> row;
        while (cursor->NextFeature(&row) == S_OK && row) {
            com::Ptr<IGeometry> shape;
            row->get_Shape(&shape);
            std::vector<double> measures;
            // A shape without a point collection leaves this pointer null and the count at zero; a
            // single point is then picked up by the IPoint branch further down.
            com::Ptr<IPointCollection> points(shape);
            LONG count = 0;
            if (points)
                points->get_PointCount(&count);
            for (LONG i = 0; i < count; ++i) {
                com::Ptr<IPoint> p;
                points->get_Point(i, &p);
                double m = 0;
                p->get_M(&m);
                measures.push_back(m);
            }
            if (com::Ptr<IPoint> p{shape}) {
                double m = 0;
                p->get_M(&m);
                measures.push_back(m);
            }
            out.push_back(measures);
            // Cleared so that the loop condition tests only what the next fetch hands back, not
            // the row already read.
            row = nullptr;
        }
        return out;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    GeodbWriterSettings writer{&log};
};

// Each list has one value per vertex of the source geometry, counted part by part. A list that is
// used up must also disappear from the feature's attributes.
TEST_F(MeasureStep, ListsReachEveryVertexInWritingOrder)
{
    struct Case {
        const char* name;
        esriGeometryType shape;
        int32_t kind;
        Maker make;
        const char* measures;
        std::vector<double> stored;
    } cases[] = {
        {"line",
         esriGeometryPolyline,
         3,
         [](ORXGeometryTools& t) {
             return lineOf(t, {{0, 0}, {1, 1}, {2, 0}});
         },
         "10,20,30",
         {10, 20, 30}},
        {"path of two lines",
         esriGeometryPolyline,
         3,
         [](ORXGeometryTools& t) {
             // The lines meet at (2,0), so five source vertices become four stored ones. The list
             // still needs five values: the joint keeps 3 from the end of the first line, and the
             // 4 for the start of the second is dropped.
             IORXPath* path = t.createPath();
             path->appendPart(lineOf(t, {{0, 0}, {1, 1}, {2, 0}}));
             path->appendPart(lineOf(t, {{2, 0}, {3, 3}}));
             return path;
         },
         "1,2,3,4,5",
         {1, 2, 3, 5}},
        {"polygon",
         esriGeometryPolygon,
         5,
         [](ORXGeometryTools& t) { return squareOf(t, 0, 0, 10); },
         "1,2,3,4,5",
         {1, 2, 3, 4, 5}},
        {"donut",
         esriGeometryPolygon,
         5,
         [](ORXGeometryTools& t) {
             // The outer ring takes the first five values and the hole the next five. The hole is
             // drawn counter-clockwise, opposite to the outer square.
             IORXDonut* donut = t.createDonutFromArea(squareOf(t, 0, 0, 10));
             donut->addInnerBoundary(
                 t.createAreaFromLine(lineOf(t, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}})));
             return donut;
         },
         "1,2,3,4,5,6,7,8,9,10",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"multi-area",
         esriGeometryPolygon,
         5,
         [](ORXGeometryTools& t) {
             IORXMultiArea* areas = t.createMultiArea();
             areas->appendPart(squareOf(t, 0, 0, 10));
             areas->appendPart(squareOf(t, 20, 0, 5));
             return areas;
         },
         "1,2,3,4,5,6,7,8,9,10",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"multi-curve",
         esriGeometryPolyline,
         3,
         [](ORXGeometryTools& t) {
             // These parts do not touch, so no vertex is merged, unlike in the path: 1 and 2 go to
             // the first line, 3 to 5 to the second.
             IORXMultiCurve* curves = t.createMultiCurve();
             curves->appendPart(lineOf(t, {{0, 0}, {1, 1}}));
             curves->appendPart(lineOf(t, {{5, 0}, {6, 1}, {7, 0}}));
             return curves;
         },
         "1,2,3,4,5",
         {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The index in the table makes the name (M0, M1 and so on), giving each case its own
        // class. That is why exactly one row is expected below.
        com::Ptr<IFeatureClass> featureClass = makeFeatureClass(
            workspace, u16(std::string("M") + std::to_string(&c - cases)), {c.shape, false, true});
        orxhost::HostFeature feature;
        feature.setFeatureType("Measured");
        IORXGeometry* geometry = c.make(orxhost::geometryTools());
        feature.setGeometryType(geometry->getTypeCode());
        feature.setGeometry(geometry);
        feature.setAttribute("geodb_measures", c.measures);
        ASSERT_EQ(write(featureClass, c.kind, true, feature), 0u) << orxhost::test::describe(log);
        EXPECT_EQ(attribute(feature, "geodb_measures"), "<absent>");
        const auto stored = storedMeasures(featureClass);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0], c.stored);
    }
}

TEST_F(MeasureStep, RefusedListsAndListsLeftAlone)
{
    com::Ptr<IFeatureClass> measured =
        makeFeatureClass(workspace, u"Lines", {esriGeometryPolyline, false, true});
    com::Ptr<IFeatureClass> plain =
        makeFeatureClass(workspace, u"Plain", {esriGeometryPolyline, false, false});
    ORXGeometryTools& tools = orxhost::geometryTools();
    // `message` 0 means that no message is looked for, not that the log must be empty.
    // `attributeStays` is compared with whether the list is still on the feature after the write.
    struct Case {
        const char* name;
        const char* measures;
        bool ownMeasures;
        bool classHasM;
        uint32_t status;
        uint32_t message;
        bool attributeStays;
    } cases[] = {
        {"too many", "1,2,3,4,5", false, true, kTooManyMeasures, kTooManyMeasures, true},
        {"too few", "1,2", false, true, kTooFewMeasures, kTooFewMeasures, true},
        {"an empty piece", "1,,3,4", false, true, kUnsuitableObject, kUnsuitableObject, true},
        {"own measures kept", "7,7,7,7", true, true, 0, 0, true},
        {"class without M", "1,2,3,4", false, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        orxhost::HostFeature feature;
        feature.setFeatureType("Measured");
        // Four vertices, against which the lists are judged: five values are one too many and two
        // are too few, while "1,,3,4" has four pieces but an empty second one.
        IORXLine* line = lineOf(tools, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
        // Measures already on the line win over the list: 1 to 4 must be stored, not the sevens.
        if (c.ownMeasures) {
            const double own[] = {1, 2, 3, 4};
            ASSERT_EQ(line->setMeasures(own, 4), 0);
        }
        feature.setGeometryType(line->getTypeCode());
        feature.setGeometry(line);
        feature.setAttribute("geodb_measures", c.measures);
        EXPECT_EQ(write(c.classHasM ? measured : plain, 3, c.classHasM, feature), c.status)
            << orxhost::test::describe(log);
        if (c.message)
            EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, kORXError))
                << orxhost::test::describe(log);
        EXPECT_EQ(attribute(feature, "geodb_measures") != "<absent>", c.attributeStays);
    }
    // Only the last row is checked, so the case order matters: "own measures kept" must stay the
    // last case that writes to this class. The one after it goes to the plain class.
    const auto stored = storedMeasures(measured);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back(), (std::vector<double>{1, 2, 3, 4}));  // the line's own
}

TEST_F(MeasureStep, AMultipointGivesAPointClassOneRowPerPointOutsideAnInsertCursor)
{
    com::Ptr<IFeatureClass> points = makeFeatureClass(workspace, u"Wells", {esriGeometryPoint, false, true});
    ORXGeometryTools& tools = orxhost::geometryTools();
    // The second pass leaves `geodb_type` unset, and the multipoint must be split into rows just
    // the same.
    for (const char* type : {"geodb_multipoint", ""}) {
        SCOPED_TRACE(type);
        orxhost::HostFeature feature;
        feature.setFeatureType("Wells");
        if (*type)
            feature.setAttribute("geodb_type", type);
        IORXMultiPoint* many = tools.createMultiPoint();
        // The measures sit on the points themselves here, 5, 6 and 7, with no `geodb_measures`
        // list involved.
        for (int i = 0; i < 3; ++i) {
            IORXPoint* p = tools.createPoint2D(i, i * 2);
            p->setMeasure(5 + i);
            many->appendPart(p);
        }
        feature.setGeometryType(512);
        feature.setGeometry(many);
        ASSERT_EQ(write(points, 1, true, feature), 0u) << orxhost::test::describe(log);
    }
    // Two passes of three points give six rows. They are read before the refused feature below, so
    // whatever row that one leaves behind cannot disturb the comparison.
    const auto stored = storedMeasures(points);
    EXPECT_EQ(stored, (std::vector<std::vector<double>>{{5}, {6}, {7}, {5}, {6}, {7}}));
    // The log is not cleared between the passes, so this count covers both writes, although each
    // had its own GeodbSpatialFeature.
    EXPECT_EQ(log.count(901902), 1u);  // once per table

    // A new row that cannot be made fails the feature.
    orxhost::HostFeature refused;
    refused.setFeatureType("Wells");
    // Two points are the fewest that need another row: the first can use the row `write` has
    // already set, and the second makes the writing call CreateFeature, where the armed fault
    // strikes.
    IORXMultiPoint* two = tools.createMultiPoint();
    two->appendPart(tools.createPoint2D(0, 0));
    two->appendPart(tools.createPoint2D(1, 1));
    refused.setGeometryType(512);
    refused.setGeometry(two);
    refused.setAttribute("geodb_type", "geodb_multipoint");
    EXPECT_EQ(write(points, 1, true, refused,
                    [] { com::faults().arm("IFeatureClass::CreateFeature", E_FAIL, u"full", 1); }),
              1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901968, kORXError, {"Measured"}, false))
        << orxhost::test::describe(log);
}

}  // namespace
